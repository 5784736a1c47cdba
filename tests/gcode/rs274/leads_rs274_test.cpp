// Leads where the tool has little room, through the RS274/NGC interpreter:
// at cusps, on arcs, at inside corners, with tools within 1 % of a slot's
// width, with stock to leave under every lead strategy and at depth 0. Every
// move of the tool centre at or below the material top keeps the radius
// and the stock to leave from the chain, on the cutting side; every program
// runs. Where no lead can fit anywhere, the entry is refused with a plain
// message (never one sending the user to choices that all fail), naming
// the largest tool that gets its leads.
#include <gtest/gtest.h>

#include <algorithm>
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

// A closed counter-clockwise shape in millimetres and the tools cut with it.
struct LeadShape {
    const char* name;
    ElementList chain;
    std::vector<double> tools;
    bool inside;
    double stock;
    // No entry move a controller takes can land the tool at depth: refused
    // but for leads cut at the safe height, naming the tool that would do.
    bool refused = false;
};

std::vector<LeadShape> LeadShapes() {
    // A 30 square whose top side is a half circle bulging into it, tangent
    // to both sides: two cusps.
    const ElementList cusps = {Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180),
                               Line(0, 30, 0, 0)};
    // A stadium 10 wide: straights of 30, ends of radius 5.
    const ElementList stadium = {Line(0, 0, 30, 0), Arc(30, 0, 30, 10, 30, 5, -180), Line(30, 10, 0, 10),
                                 Arc(0, 10, 0, 0, 0, 5, -180)};
    // A 40 by 30 part with a 10 by 10 notch in its top.
    const ElementList notch = Polygon({{0, 0}, {40, 0}, {40, 30}, {25, 30}, {25, 20}, {15, 20}, {15, 30}, {0, 30}});
    // Two 20 squares joined by a bar 6 wide and 10 long.
    const ElementList dumbbell = Polygon({{0, 0}, {20, 0}, {20, 7}, {30, 7}, {30, 0}, {50, 0}, {50, 20}, {30, 20},
                                          {30, 13}, {20, 13}, {20, 20}, {0, 20}});
    // A slot 3 wide into a plate.
    const ElementList slot = Polygon({{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}});
    return {
        {"cusps inside", cusps, {6}, true, 0},
        {"cusps outside", cusps, {6}, false, 0.5},
        {"stadium", stadium, {9, 9.5, 9.9, 9.99}, true, 0},
        {"notch with stock", notch, {6}, false, 0.5},
        {"dumbbell with stock", dumbbell, {6}, false, 0.5},
        {"slot", slot, {2.97}, false, 0},
        // The tool's centre has a circle of .05 to go round: an entry move
        // longer than its radius (as a controller wants) cannot reach it at
        // depth; above the work it comes down onto that circle.
        {"circle of 20", {Arc(10, 0, 10, 0, 0, 0, -360)}, {19.9}, true, 0, true},
    };
}

struct LeadCase {
    int shape;
    double tool;
    int seg;
    int pct;
    int strategy;
    int controller;
    bool metric;
    bool atTop;  // depth 0 at a material top of 0 (a plasma machine)
};

std::string Describe(const LeadCase& c, const std::vector<LeadShape>& shapes) {
    std::ostringstream s;
    s << shapes[static_cast<std::size_t>(c.shape)].name << ", tool " << c.tool << ", segment " << c.seg << " at "
      << c.pct << " %, strategy " << c.strategy << ", controller " << c.controller << (c.metric ? ", mm" : ", inch")
      << (c.atTop ? ", depth 0" : "");
    return s.str();
}

class Rs274Leads : public Rs274Fixture {
protected:
    GcodeResult Generate(const LeadCase& c, const LeadShape& s) {
        ProfileSpec p{.chain = s.chain,
                      .inside = s.inside,
                      .tool = c.tool,
                      .stock = s.stock,
                      .strategy = c.strategy,
                      .milltype = (c.seg + c.pct) % 2,
                      .seg = c.seg,
                      .pct = c.pct};
        if (c.atTop) p.depth = p.step = 0;
        ProfileOn(c.controller, c.metric, p);
        settings.SaveSetting("Constraint", "EquipType", c.atTop ? "1" : "0");
        return GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    }
};

}  // namespace

TEST_F(Rs274Leads, LeadsKeepTheirRoomOnTheCuttingSide) {
    MORV_NEED_RS274();
    const std::vector<LeadShape> shapes = LeadShapes();
    std::vector<LeadCase> cases;
    int n = 0;
    for (int shape = 0; shape < static_cast<int>(shapes.size()); ++shape) {
        const LeadShape& s = shapes[static_cast<std::size_t>(shape)];
        for (double tool : s.tools) {
            for (int seg = 1; seg <= static_cast<int>(s.chain.size()); ++seg) {
                for (int pct : {0, 50, 100}) {
                    ++n;
                    // Strategies, controllers and units in turn, each
                    // controller in both units.
                    cases.push_back({shape, tool, seg, pct, n % 3, n % 4, (n / 4) % 2 == 0, n % 5 == 0});
                    // With stock to leave, a start at a vertex (an inside
                    // corner) under every lead strategy.
                    if (s.stock > 0 && pct == 0) {
                        for (int k = 1; k < 3; ++k) {
                            cases.push_back({shape, tool, seg, pct, (n + k) % 3, (n + k) % 4, (n / 4) % 2 == 1, false});
                        }
                    }
                }
            }
        }
    }
    struct Job {
        LeadCase c;
        std::string program;
        std::future<Rs274Run> run;
    };
    std::vector<Job> jobs;
    for (const LeadCase& c : cases) {
        const GcodeResult r = Generate(c, shapes[static_cast<std::size_t>(c.shape)]);
        if (shapes[static_cast<std::size_t>(c.shape)].refused && c.strategy != lsAtSafeZ) {
            EXPECT_EQ(r.message.rfind("Queue entry 0 (Offset In): No lead fits beside the shape at segment 1: nor at "
                                      "any other segment or percentage; choose a smaller tool: the largest tool that "
                                      "gets its leads is ",
                                      0),
                      0u)
                << Describe(c, shapes) << ": " << r.message;
            continue;
        }
        EXPECT_TRUE(r.ok) << Describe(c, shapes) << ": " << r.message;
        if (r.ok) jobs.push_back({c, r.program, {}});
    }
    for (std::size_t start = 0; start < jobs.size(); start += 4) {
        const std::size_t end = std::min(jobs.size(), start + 4);
        for (std::size_t i = start; i < end; ++i) {
            jobs[i].run = std::async(std::launch::async, [&job = jobs[i]] {
                const double k = job.c.metric ? 1 : 1 / 25.4;
                return RunRs274(AsLinuxCnc(job.program), {{3, job.c.tool * k, job.c.metric}});
            });
        }
        for (std::size_t i = start; i < end; ++i) {
            const LeadCase& c = jobs[i].c;
            const LeadShape& s = shapes[static_cast<std::size_t>(c.shape)];
            const double k = c.metric ? 1 : 1 / 25.4;
            const double stock = c.controller == ctGeneric ? 0 : s.stock;
            EXPECT_EQ(CheckLeads(jobs[i].run.get(), Scaled(s.chain, k), s.inside, (c.tool / 2 + stock) * k, 0,
                                 c.metric ? 0.005 : 0.0002),
                      "")
                << Describe(c, shapes) << "\n"
                << jobs[i].program;
        }
    }
}
