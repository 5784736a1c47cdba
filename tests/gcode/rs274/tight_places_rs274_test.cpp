// Profiles where the shape leaves the tool little room or is not quite what
// it seems, through the RS274/NGC interpreter: chains with a gap inside,
// cusps with stock to leave, a keyhole the tool just passes, crescents
// thinner than the tool, arcs leads on small arcs in inch. Each program is
// either refused with a message naming the place, or run by the
// interpreter with every move of the tool centre at or below the material
// top keeping the radius and the stock to leave from the chain, on the
// cutting side.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "gcode/gcode_writers.h"
#include "rs274_fixture.h"
#include "support/rs274.h"

using namespace morv;
using namespace morv::test;

namespace {

// The 30 square whose top is a half circle bulging into it (two cusps), the
// line after the arc starting `gap` below the arc's end.
ElementList CuspSquare(double gap = 0) {
    return {Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180), Line(0, 30 - gap, 0, 0)};
}

// A 40 by 20 part whose top is four half circles of radius 5 bulging out of
// it: cusps at (10, 20), (20, 20) and (30, 20).
ElementList Bumps() {
    return {Line(0, 0, 40, 0),
            Line(40, 0, 40, 20),
            Arc(40, 20, 30, 20, 35, 20, -180),
            Arc(30, 20, 20, 20, 25, 20, -180),
            Arc(20, 20, 10, 20, 15, 20, -180),
            Arc(10, 20, 0, 20, 5, 20, -180),
            Line(0, 20, 0, 0)};
}

// A 40 by 20 part whose top is two half circles of radius 10 bulging into
// it.
ElementList Scallops() {
    return {Line(0, 0, 40, 0), Line(40, 0, 40, 20), Arc(40, 20, 20, 20, 30, 20, 180), Arc(20, 20, 0, 20, 10, 20, 180),
            Line(0, 20, 0, 0)};
}

// A 40 square with a keyhole cut into it from its top: a neck 4 wide down to
// a round end of radius 5 about (20, 20).
ElementList Keyhole() {
    const double y = 20 + std::sqrt(21.0);
    const double a = std::atan2(y - 20, 2) * 180 / kPi;
    return {Line(0, 0, 40, 0),  Line(40, 0, 40, 40),
            Line(40, 40, 22, 40), Line(22, 40, 22, y),
            Arc(22, y, 18, y, 20, 20, 360 - 2 * (90 - a)), Line(18, y, 18, 40),
            Line(18, 40, 0, 40),  Line(0, 40, 0, 0)};
}

// A disk of radius 20 less a disk of radius 14 touching it inside at
// (20, 0): the chain from there, or from (-20, 0) (the circles in halves).
ElementList Crescent() { return {Arc(20, 0, 20, 0, 0, 0, -360), Arc(20, 0, 20, 0, 6, 0, 360)}; }
ElementList CrescentInHalves() {
    return {Arc(-20, 0, 20, 0, 0, 0, -180), Arc(20, 0, -8, 0, 6, 0, 180), Arc(-8, 0, 20, 0, 6, 0, 180),
            Arc(20, 0, -20, 0, 0, 0, -180)};
}

// Two disks of radius 10 touching outside at the origin, one chain: each
// circle whole, or in halves.
ElementList TwoDisks() { return {Arc(0, 0, 0, 0, -10, 0, -360), Arc(0, 0, 0, 0, 10, 0, -360)}; }
ElementList TwoDisksInHalves() {
    return {Arc(0, 0, -20, 0, -10, 0, -180), Arc(-20, 0, 0, 0, -10, 0, -180), Arc(0, 0, 20, 0, 10, 0, -180),
            Arc(20, 0, 0, 0, 10, 0, -180)};
}

struct Case {
    const char* name;
    ElementList chain;
    bool inside;
    double tool;
    double stock;
    int seg;
    int pct;
    int strategy;
    int controller;
    bool metric;
};

std::string Describe(const Case& c) {
    std::ostringstream s;
    s << c.name << ", tool " << c.tool << ", stock " << c.stock << ", segment " << c.seg << " at " << c.pct
      << " %, strategy " << c.strategy << ", controller " << c.controller << (c.metric ? ", mm" : ", inch");
    return s.str();
}

class Rs274TightPlaces : public Rs274Fixture {
protected:
    GcodeResult Generate(const Case& c) {
        ProfileOn(c.controller, c.metric, {.chain = c.chain,
                                           .inside = c.inside,
                                           .tool = c.tool,
                                           .stock = c.stock,
                                           .strategy = c.strategy,
                                           .seg = c.seg,
                                           .pct = c.pct});
        return GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    }

    // Each case refused naming a place, or cut keeping its room; returns
    // how many were refused.
    int ExpectSoundOrRefused(const std::vector<Case>& cases) {
        struct Job {
            const Case* c;
            std::string program;
            std::future<Rs274Run> run;
        };
        std::vector<Job> jobs;
        int refused = 0;
        for (const Case& c : cases) {
            const GcodeResult r = Generate(c);
            if (!r.ok) {
                ++refused;
                EXPECT_NE(r.message.find(" near X"), std::string::npos) << Describe(c) << ": " << r.message;
                continue;
            }
            jobs.push_back({&c, r.program, {}});
        }
        for (std::size_t start = 0; start < jobs.size(); start += 4) {
            const std::size_t end = std::min(jobs.size(), start + 4);
            for (std::size_t i = start; i < end; ++i) {
                jobs[i].run = std::async(std::launch::async, [&job = jobs[i]] {
                    const double k = job.c->metric ? 1 : 1 / 25.4;
                    return RunRs274(AsLinuxCnc(job.program), {{3, job.c->tool * k, job.c->metric}});
                });
            }
            for (std::size_t i = start; i < end; ++i) {
                const Case& c = *jobs[i].c;
                const double k = c.metric ? 1 : 1 / 25.4;
                EXPECT_EQ(CheckLeads(jobs[i].run.get(), Scaled(c.chain, k), c.inside, (c.tool / 2 + c.stock) * k, 0,
                                     c.metric ? 0.005 : 0.0002),
                          "")
                    << Describe(c) << "\n"
                    << jobs[i].program;
            }
        }
        return refused;
    }
};

// Every controller but the standard one (which takes no stock to leave) in
// both units.
template <class F>
void EachController(F f) {
    for (int controller : {ctMach, ctLinuxCNC, ctGBRL}) {
        for (bool metric : {true, false}) f(controller, metric);
    }
}

}  // namespace

// A chain whose joints or ends lie a hair apart is as closed as one whose
// joints meet: the leads keep to its cutting side all the same.
TEST_F(Rs274TightPlaces, ChainsWithAGapInsideKeepTheirLeadsOnTheCuttingSide) {
    MORV_NEED_RS274();
    std::vector<Case> cases;
    for (double gap : {5e-6, 5e-5}) {
        EachController([&](int controller, bool metric) {
            for (int strategy : {0, 2}) {
                cases.push_back({"cusp square with a gap", CuspSquare(gap), true, 6, 0, 3, 0, strategy, controller,
                                 metric});
            }
        });
        // The gap where the contour starts and ends.
        cases.push_back({"cusp square, gap at the start", CuspSquare(gap), true, 6, 0, 4, 0, 2, ctLinuxCNC, true});
        cases.push_back({"cusp square with a gap, outside", CuspSquare(gap), false, 6, 0.5, 3, 0, 2, ctMach, true});
    }
    EXPECT_EQ(ExpectSoundOrRefused(cases), 0);
}

// After G40 the controller leaves the tool at the last element's own offset
// end: a straight lead-out starts there, not where the offsets meet.
TEST_F(Rs274TightPlaces, StraightLeadOutsLeaveFromWhereTheControllerLeavesTheTool) {
    MORV_NEED_RS274();
    std::vector<Case> cases;
    EachController([&](int controller, bool metric) {
        for (int strategy : {0, 1, 2}) {
            cases.push_back({"bumps with stock", Bumps(), true, 6, 0.5, 4, 0, strategy, controller, metric});
        }
        cases.push_back({"keyhole", Keyhole(), false, 3.98, 0, 1, 0, 2, controller, metric});
    });
    for (int seg = 1; seg <= 8; ++seg) {
        for (int pct : {0, 50}) cases.push_back({"keyhole", Keyhole(), false, 3.98, 0, seg, pct, 2, ctLinuxCNC, true});
    }
    EXPECT_EQ(ExpectSoundOrRefused(cases), 0);
}

// Where the region is thinner than the tool, no compensated contour can
// follow it: refused, naming the place.
TEST_F(Rs274TightPlaces, RegionsThinnerThanTheToolAreRefused) {
    MORV_NEED_RS274();
    std::vector<Case> cases;
    for (double tool : {1.0, 3.0, 6.0}) {
        cases.push_back({"crescent", Crescent(), true, tool, 0, 1, 0, 2, ctLinuxCNC, true});
        cases.push_back({"crescent", Crescent(), true, tool, 0, 2, 50, 0, ctMach, false});
        for (int seg = 1; seg <= 4; ++seg) {
            cases.push_back({"crescent in halves", CrescentInHalves(), true, tool, 0, seg, 50, seg % 3,
                             seg % 2 == 0 ? ctLinuxCNC : ctGBRL, seg > 2});
        }
    }
    EXPECT_EQ(ExpectSoundOrRefused(cases), static_cast<int>(cases.size()));
}

// Where the chain touches itself running straight back along an arc the
// tool stays outside of, the controller turns the joint where the two
// offsets meet, as at any inside corner: around two disks touching outside
// the program keeps the radius, wherever the leads are asked for.
TEST_F(Rs274TightPlaces, TouchingDisksAreCutAroundTheirJoint) {
    MORV_NEED_RS274();
    std::vector<Case> cases;
    EachController([&](int controller, bool metric) {
        for (int strategy : {0, 1, 2}) {
            cases.push_back({"two disks", TwoDisks(), false, 6, 0.5, 1, 50, strategy, controller, metric});
        }
    });
    for (double tool : {1.0, 3.0, 6.0, 12.0}) {
        for (int seg = 1; seg <= 4; ++seg) {
            for (int pct : {0, 50}) {
                cases.push_back({"two disks in halves", TwoDisksInHalves(), false, tool, 0, seg, pct, seg % 3,
                                 seg % 2 == 0 ? ctLinuxCNC : ctMach, seg > 2});
            }
        }
        cases.push_back({"two disks", TwoDisks(), false, tool, 0, 2, 0, 2, ctGBRL, true});
        cases.push_back({"two disks", TwoDisks(), false, tool, 0, 1, 0, 1, ctLinuxCNC, false});
    }
    EXPECT_EQ(ExpectSoundOrRefused(cases), 0);
}

// Leads cut at the safe height cut nothing: in a round hole of radius 15, a
// tool nearly as wide as the hole gets its full arc leads above the work,
// and comes down and leaves keeping the radius.
TEST_F(Rs274TightPlaces, LeadsAtSafeHeightNeedRoomOnlyWhereTheToolComesDown) {
    MORV_NEED_RS274();
    const ElementList hole = {Arc(15, 0, 15, 0, 0, 0, -360)};
    const ElementList holeInQuarters = {Arc(15, 0, 0, 15, 0, 0, -90), Arc(0, 15, -15, 0, 0, 0, -90),
                                        Arc(-15, 0, 0, -15, 0, 0, -90), Arc(0, -15, 15, 0, 0, 0, -90)};
    std::vector<Case> cases;
    EachController([&](int controller, bool metric) {
        for (double tool : {20.0, 25.0, 29.9}) {
            cases.push_back({"round hole", hole, true, tool, 0, 1, 0, lsAtSafeZ, controller, metric});
        }
        cases.push_back({"round hole in quarters", holeInQuarters, true, 25, 0.5, 3, 50, lsAtSafeZ, controller, metric});
    });
    EXPECT_EQ(ExpectSoundOrRefused(cases), 0);
}

// Programs the interpreter takes: a contour starting on an arc with a
// straight lead-out cut in passes at the safe height or on the first and
// last pass, and arc leads tangent to small arcs rounded to four decimals.
TEST_F(Rs274TightPlaces, ProgramsRunInTheInterpreter) {
    MORV_NEED_RS274();
    std::vector<Case> cases;
    EachController([&](int controller, bool metric) {
        for (int strategy : {0, 1}) {
            for (int seg = 1; seg <= 5; ++seg) {
                for (int pct : {0, 25, 50, 75}) {
                    cases.push_back({"scallops", Scallops(), true, 6, 0, seg, pct, strategy, controller, metric});
                }
            }
        }
        for (int seg = 1; seg <= 7; ++seg) {
            cases.push_back({"bumps outside", Bumps(), false, 6, 0, seg, 50, 2, controller, metric});
        }
    });
    EXPECT_EQ(ExpectSoundOrRefused(cases), 0);
}

// A stored chain may carry switches, lead kinds and dead elements the
// window never sets (a damaged or foreign project): the profile obeys none
// of them.
TEST_F(Rs274TightPlaces, FlagsOfAStoredChainAreNotObeyed) {
    MORV_NEED_RS274();
    ElementList flagged = Polygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    flagged[1].compsw = true;
    flagged[2].skip = true;
    flagged[3].leadkind = lkLeadOut;
    std::vector<Case> cases;
    EachController([&](int controller, bool metric) {
        for (int strategy : {0, 2}) {
            cases.push_back({"flagged rectangle", flagged, false, 6, 0, 1, 50, strategy, controller, metric});
            cases.push_back({"flagged rectangle", flagged, true, 6, 0.5, 2, 0, strategy, controller, metric});
        }
    });
    EXPECT_EQ(ExpectSoundOrRefused(cases), 0);
}
