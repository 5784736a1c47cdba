// What every program must do, whatever its writer and controller, measured
// from the tool-centre moves the RS274/NGC interpreter computes (programs
// of Mach and GBRL as LinuxCNC would take them): no feed move comes nearer
// the shape than the tool's radius or onto the part's side of it; no rapid
// ends in material still there (the stock is a plate whose top is the
// entry's material top, and the tool has taken away what it passed through,
// down to where it passed); and the cut reaches the full depth and no lower.
// Among them: profiles and contours of full depth 0 at the material top on
// a plasma machine, and profiles whose tool-fit check cannot offset the
// outline at exactly the tool's radius.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/numtext.h"
#include "failing_fit_offset.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "rs274_fixture.h"
#include "support/rs274.h"
#include "toolpath/offset_engine.h"

using namespace morv;
using namespace morv::test;

namespace {

// A closed counter-clockwise shape in millimetres, the tool (mm) that
// follows it on both sides, and the segment the profile's leads start on.
struct Shape {
    const char* name;
    ElementList chain;
    double tool;
    int leadSegment;
};

std::vector<Shape> Shapes() {
    return {
        // Rounded corners and a concave half circle of radius 6 in the top.
        {"rounded with a notch",
         {Line(5, 0, 40, 0), Line(40, 0, 40, 25), Arc(40, 25, 35, 30, 35, 25, -90), Line(35, 30, 26, 30),
          Arc(26, 30, 14, 30, 20, 30, 180), Line(14, 30, 5, 30), Arc(5, 30, 0, 25, 5, 25, -90), Line(0, 25, 0, 5),
          Arc(0, 5, 5, 0, 5, 5, -90)},
         6, 1},
        // A slot 3 wide, with a tool that just fits it.
        {"slot", Polygon({{0, 0}, {8.5, 0}, {8.5, 10}, {11.5, 10}, {11.5, 0}, {20, 0}, {20, 16}, {0, 16}}), 2.5, 1},
        {"circle of 90 lines", Scaled(CircleOfChords(1, 90), 12), 4, 1},
        // A square whose top is a half circle bulging into it, tangent to
        // both sides: two cusps; the leads asked for at one of them.
        {"cusps", {Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180), Line(0, 30, 0, 0)}, 6, 3},
    };
}

// The writers whose programs are checked.
enum Kind { kProfileOut, kProfileIn, kContourOut, kContourIn, kDrill, kIndexed, kWrap };
const char* KindName(int k) {
    static const char* names[] = {"profile out", "profile in", "contour offset out", "contour offset in",
                                  "drilling",    "indexed",    "rotary wrap"};
    return names[k];
}

// How a case differs from the plain entry.
enum Variant {
    kPlain,
    kAtTheTop,       // a plasma machine: full depth 0, step 0, at a material top of 0
    kFitFailsThere,  // the tool-fit check's offset fails at exactly the tool's radius
};

struct Case {
    int kind;
    int shape;
    int controller;
    bool metric;
    bool absoluteTransit;
    int variant = kPlain;
};

std::string Describe(const Case& c, const std::vector<Shape>& shapes) {
    std::ostringstream s;
    s << KindName(c.kind) << " of " << shapes[static_cast<std::size_t>(c.shape)].name << ", controller "
      << c.controller << (c.metric ? ", mm" : ", inch") << (c.absoluteTransit ? ", absolute" : ", relative")
      << " transit plane";
    if (c.variant == kAtTheTop) s << ", plasma at the top";
    if (c.variant == kFitFailsThere) s << ", fit check failing at the tool's radius";
    return s.str();
}

// The material a plate of top `top` has left after the feed moves so far:
// a point's height is the lowest the tool came within its radius of it.
// Points at another rotary angle are other places (aScale turns degrees
// into lengths).
class Stock {
public:
    Stock(double top, double radius, double aScale) : top_(top), r_(radius), aScale_(aScale) {}

    void Cut(const Rs274Point& p) { cells_[Key(p)].push_back(p); }

    double HeightAt(const Rs274Point& q) const {
        double h = top_;
        const auto [cx, cy] = Cell(q);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto it = cells_.find({cx + dx, cy + dy});
                if (it == cells_.end()) continue;
                for (const Rs274Point& p : it->second) {
                    if (p.z < h && Apart(p, q) <= r_) h = p.z;
                }
            }
        }
        return h;
    }

private:
    double Apart(const Rs274Point& p, const Rs274Point& q) const {
        const double da = (p.a - q.a) * aScale_;
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + da * da);
    }
    std::pair<long long, long long> Cell(const Rs274Point& p) const {
        // The rotary angle counts with the axis it is wrapped about, X.
        return {static_cast<long long>(std::floor((p.x + p.a * aScale_) / r_)),
                static_cast<long long>(std::floor(p.y / r_))};
    }
    std::pair<long long, long long> Key(const Rs274Point& p) const { return Cell(p); }

    double top_, r_, aScale_;
    std::map<std::pair<long long, long long>, std::vector<Rs274Point>> cells_;
};

struct Expect {
    double top = 0;
    double bottom = 0;
    double toolDia = 0;
    double clearance = 0;  // the tool's radius and the stock to leave
    double aScale = 0;     // degrees to lengths; 0 on a flat plate
    ElementList shape;     // the chain the feeds keep their clearance from, or none
    bool inside = false;
    double tol = 0;
};

// What is wrong with the run, or "".
std::string Check(const Rs274Run& run, const Expect& x) {
    if (!run.Ok()) return "interpreter: " + run.errors;
    std::ostringstream bad;
    const double radius = x.toolDia / 2;
    const std::vector<P2> shape = Dense(x.shape);
    Stock stock(x.top, radius, x.aScale);
    double lowest = HUGE_VAL;
    int faults = 0;
    for (std::size_t i = 0; i < run.moves.size(); ++i) {
        const Rs274Move& m = run.moves[i];
        if (faults > 5) break;
        const double step = radius / 8;
        if (m.kind == Rs274Move::Kind::Traverse) {
            // The tool's whole disc clears the material where the rapid
            // passes (its centre alone on a rotary axis).
            // The machine starts where the interpreter puts it: only where
            // the first move ends counts.
            const std::vector<Rs274Point> path = i == 0 ? std::vector<Rs274Point>{m.to} : Rs274Path(m, step);
            for (const Rs274Point& p : path) {
                double need = stock.HeightAt(p);
                for (int k = 0; k < 8 && x.aScale == 0; ++k) {
                    const double t = k * kPi / 4;
                    need = std::max(need, stock.HeightAt({p.x + 0.85 * radius * std::cos(t),
                                                          p.y + 0.85 * radius * std::sin(t), p.z, p.a}));
                }
                if (p.z < need - x.tol) {
                    bad << "rapid into the material at X" << p.x << " Y" << p.y << " A" << p.a << " Z" << p.z
                        << " (material at " << need << "); ";
                    ++faults;
                    break;
                }
            }
            continue;
        }
        for (const Rs274Point& p : Rs274Path(m, step)) {
            lowest = std::min(lowest, p.z);
            stock.Cut(p);
            // Above the material (a lead cut at the safe height) the feed
            // cuts nothing.
            if (shape.empty() || p.z > x.top + x.tol) continue;
            const P2 q{p.x, p.y};
            const double d = PolyDist(q, shape, true);
            if (d < x.clearance - x.tol || Inside(q, shape) != x.inside) {
                bad << (d < x.clearance - x.tol ? "gouge" : "wrong side") << " at X" << p.x << " Y" << p.y << " ("
                    << d << "); ";
                ++faults;
                break;
            }
        }
    }
    if (std::fabs(lowest - x.bottom) > x.tol) bad << "the lowest cut is at " << lowest << ", not " << x.bottom << "; ";
    return bad.str();
}

class Rs274Property : public Rs274Fixture {
protected:
    // Writes the case's program; fills what its run must show. "" when the
    // program failed (a failure is added).
    std::string Program(const Case& c, const std::vector<Shape>& shapes, Expect& x) {
        const double k = c.metric ? 1 : 1 / 25.4;  // millimetres in program units
        const Shape& s = shapes[static_cast<std::size_t>(c.shape)];
        ResetQueue(MQ);
        settings.SaveSetting("Options", "Controller", std::to_string(c.controller));
        settings.SaveSetting("Options", "Metric", c.metric ? "True" : "False");
        settings.SaveSetting("Options", "AbsIJ", "True");
        settings.SaveSetting("Options", "4thsetup", "1");
        settings.SaveSetting("Constraint", "SafeZ", std::to_string(20 * k));
        settings.SaveSetting("Constraint", "TPprog", c.absoluteTransit ? "0" : "1");
        settings.SaveSetting("Constraint", "TPlane", std::to_string((c.absoluteTransit ? 7 : 2) * k));
        settings.SaveSetting("Constraint", "EquipType", c.variant == kAtTheTop ? "1" : "0");
        const ElementList chain = Scaled(s.chain, k);
        ShapeSlots[2].grp = {Chain(chain, true)};
        ShapeSlots[2].hand = 0;
        ShapeSlots[2].active = true;
        // The tool is given in millimetres whatever the program's unit.
        const double dia = (c.kind == kDrill ? 3 : s.tool) * k;
        x = Expect{5 * k, -1 * k, dia, dia / 2, 0, {}, false, c.metric ? 0.005 : 0.0002};
        const int op = c.kind == kProfileOut ? opOffsetOut
                       : c.kind == kProfileIn ? opOffsetIn
                       : c.kind == kDrill     ? opDrillStd + c.controller
                       : c.kind == kIndexed   ? opCenterLineA
                       : c.kind == kWrap      ? op4thAxis
                                              : opContour;
        MQEntry& e = Entry(0, op, 2);
        e.tooldia = s.tool;
        e.tmetric = true;
        e.feed = 500 * k;
        e.Plunge = 150 * k;
        // Passes at 0 and -1 below a top of 5: a step larger than the depth
        // left under the first pass.
        e.ztop = 5 * k;
        e.depth = 1 * k;
        e.step = 5 * k;
        e.lilocompstrat = static_cast<int16_t>(c.controller % 3);
        e.milltype = static_cast<int16_t>(c.controller % 2);
        e.liloseg = s.leadSegment;
        e.lilopos = 50;
        if (c.kind == kProfileOut || c.kind == kProfileIn) {
            x.shape = chain;
            x.inside = c.kind == kProfileIn;
        }
        if (c.kind == kContourOut || c.kind == kContourIn) {
            // The contour dialog's offset: the chains the tool's centre follows.
            Cgrp = {Chain(chain, true)};
            OffsetEngine engine;
            bool firstPass = true;
            engine.OffsetChosenChains(Decimal(dia), c.kind == kContourIn ? csIn : csOut, firstPass, Decimal(50), false,
                                false);
            e.GeomSrc = true;
            e.grp = Cgrp;
            Cgrp.clear();
            // 7 equal steps, rounded as the dialog rounds them, from the top
            // of 5 down to -1.
            e.depth = 6 * k;
            e.CLnsteps = 7;
            e.CLstepsize = RoundHalfEven(e.depth / 7, 4);
            e.CLfinalstep = 0;
            e.CLactiveramp = true;
            e.CLrampdist = 5 * k;
            e.CLactivetabs = true;
            e.CLtablen = 2 * k;
            e.CLtabheight = 1 * k;
            for (GroupChain& g : e.grp) {
                double len = 0;
                for (const ChainElement& el : g.elements) len += Distance(el.p1, el.p2);
                g.tabs = {len / 4, 3 * len / 4};
            }
            x.shape = chain;
            x.inside = c.kind == kContourIn;
        }
        if (c.kind == kDrill) {
            ShapeSlots[2].grp = {Chain({Line(5 * k, 5 * k, 5 * k, 5 * k)}, false),
                                 Chain({Line(10 * k, 5 * k, 10 * k, 5 * k)}, false),
                                 Chain({Line(5 * k, 12 * k, 5 * k, 12 * k)}, false)};
            e.retract = 6 * k;
            e.time = 0.5;
            e.step = 0.7 * k;  // the peck
        }
        if (c.kind == kIndexed) {
            e.scalestockdia = 2;
            e.scaleratio2 = 90;
            x.aScale = 1000;  // each position is another face
        }
        if (c.kind == kWrap) {
            e.scaleaxisunits = 360 * k;  // a degree a millimetre
            e.scaleratio2 = 1;
            x.aScale = k;
        }
        if (c.shape != 0 && c.kind == kProfileOut) {
            // Stock to leave, where the controller can take it.
            if (c.controller != ctGeneric) e.stockleave = 0.1 * k;
            x.clearance += e.stockleave;
        }
        if (c.variant == kAtTheTop) {
            // The cut is made at the top: one pass there.
            e.ztop = 0;
            e.depth = 0;
            e.step = 0;
            e.CLnsteps = e.CLstepsize = e.CLfinalstep = 0;
            x.top = x.bottom = 0;
        }
        if (c.variant == kFitFailsThere && c.shape == 1 && c.kind == kProfileOut) {
            // A tool wider than the slot, its check failing at its radius:
            // refused, as the check a hair aside finds, not written unchecked.
            MQEntry wide = e;
            wide.tooldia = 4;
            std::swap(wide, e);
            const FailingFitOffset atWide(
                {CompRadiusAsWritten(ToolUnitScale(c.metric, e.tmetric) * e.tooldia / 2 + e.stockleave)});
            const GcodeResult refused = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings, atWide);
            EXPECT_FALSE(refused.ok) << Describe(c, shapes) << "\n" << refused.program;
            EXPECT_NE(refused.message.find("cannot follow the shape near X"), std::string::npos) << refused.message;
            std::swap(wide, e);
        }
        // The radius the profile's fit check asks for, computed as it does:
        // the one the program gives the controller.
        const double toolDia = ToolUnitScale(c.metric, e.tmetric) * e.tooldia;
        const FailingFitOffset fitOffset(c.variant == kFitFailsThere
                                             ? std::vector<double>{CompRadiusAsWritten(toolDia / 2 + e.stockleave)}
                                             : std::vector<double>{-1});
        const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings, fitOffset);
        EXPECT_TRUE(r.ok) << Describe(c, shapes) << ": " << r.message;
        if (c.variant == kFitFailsThere) {
            EXPECT_EQ(fitOffset.failures, 1) << Describe(c, shapes);
        }
        return r.program;
    }
};

}  // namespace

// Every writer on every controller, in both units, with the material top
// above 0 and the transit plane relative and absolute.
TEST_F(Rs274Property, NoGougeNoRapidIntoTheStockAndTheFullDepth) {
    MORV_NEED_RS274();
    const std::vector<Shape> shapes = Shapes();
    std::vector<Case> cases;
    int n = 0;
    for (int kind = kProfileOut; kind <= kWrap; ++kind) {
        const int shapeCount = kind >= kDrill ? 1 : static_cast<int>(shapes.size());
        for (int shape = 0; shape < shapeCount; ++shape) {
            for (int controller = 0; controller < 4; ++controller, ++n) {
                cases.push_back({kind, shape, controller, n % 2 == 0, n % 3 == 0});
            }
            // The variants on one controller each, in turn.
            if (kind <= kContourIn) {
                cases.push_back({kind, shape, (kind + shape) % 4, shape % 2 == 0, kind % 2 == 0, kAtTheTop});
            }
            if (kind <= kProfileIn) {
                cases.push_back({kind, shape, (kind + shape + 2) % 4, shape % 2 == 1, true, kFitFailsThere});
            }
        }
    }
    struct Job {
        Case c;
        Expect x;
        std::string program;
        std::future<Rs274Run> run;
    };
    std::vector<Job> jobs;
    for (const Case& c : cases) {
        Expect x;
        std::string program = Program(c, shapes, x);
        if (!program.empty()) jobs.push_back({c, x, std::move(program), {}});
    }
    // The interpreter runs take most of the time: four at once.
    for (std::size_t start = 0; start < jobs.size(); start += 4) {
        const std::size_t end = std::min(jobs.size(), start + 4);
        for (std::size_t i = start; i < end; ++i) {
            jobs[i].run = std::async(std::launch::async, [&job = jobs[i]] {
                return RunRs274(AsLinuxCnc(job.program), {{3, job.x.toolDia, job.c.metric}});
            });
        }
        for (std::size_t i = start; i < end; ++i) {
            EXPECT_EQ(Check(jobs[i].run.get(), jobs[i].x), "") << Describe(jobs[i].c, shapes) << "\n"
                                                                << jobs[i].program;
        }
    }
}

namespace {

// The shapes the last round's faults were found on, in millimetres, each
// closed: the tool (mm), the stock to leave and the segment the leads start
// on.
struct EdgeShape {
    const char* name;
    ElementList chain;
    double tool;
    double stock;
    int leadSegment;
    bool ownShape = false;  // the entry carries the chain; the slot holds a square beside it too
};

std::vector<EdgeShape> EdgeShapes() {
    const ElementList cusps = {Line(0, 0, 30, 0), Line(30, 0, 30, 30), Arc(30, 30, 0, 30, 15, 30, 180),
                               Line(0, 30, 0, 0)};
    ElementList gapped = cusps;
    gapped[3].p1.y = 29.99995;  // a gap inside the chain, after the arc
    return {
        {"cusps with a gap inside", gapped, 6, 0, 3},
        {"cusps with a wider gap inside", [&] { ElementList g = cusps; g[3].p1.y = 29.999; return g; }(), 6, 0, 3},
        // A disk of radius 20 less one of radius 14 touching it inside at (20, 0).
        {"crescent", {Arc(20, 0, 20, 0, 0, 0, -360), Arc(20, 0, 20, 0, 6, 0, 360)}, 6, 0, 1},
        // Two circles of radius 10 touching at the origin, one chain.
        {"figure 8", {Arc(0, 0, 0, 0, -10, 0, -360), Arc(0, 0, 0, 0, 10, 0, 360)}, 6, 0, 1},
        // Four half-circle bumps of radius 5 on a 40 by 20 part: cusps at (10, 20), (20, 20), (30, 20).
        {"bumps with stock",
         {Line(0, 0, 40, 0), Line(40, 0, 40, 20), Arc(40, 20, 30, 20, 35, 20, -180), Arc(30, 20, 20, 20, 25, 20, -180),
          Arc(20, 20, 10, 20, 15, 20, -180), Arc(10, 20, 0, 20, 5, 20, -180), Line(0, 20, 0, 0)},
         6, 0.5, 4},
        {"own shape beside another", cusps, 6, 0, 1, true},
    };
}

}  // namespace

// Shapes that touch themselves, have gaps inside or cusps with stock to
// leave, and entries that carry their own shape, on every controller, both
// units and every lead strategy, profiled inside and out: each is refused,
// naming the place (the writer's checks or the measure every program
// passes), or written and then cut clear of the shape as the interpreter
// runs it, the measure's controller model agreeing with the interpreter.
TEST_F(Rs274Property, EdgeShapesAreRefusedNamingThePlaceOrCutClear) {
    MORV_NEED_RS274();
    struct Job {
        std::string what;
        Expect x;
        std::string program;
        bool metric;
        std::future<Rs274Run> run;
    };
    std::vector<Job> jobs;
    int n = 0, refused = 0;
    for (const EdgeShape& s : EdgeShapes()) {
        for (int op : {opOffsetOut, opOffsetIn}) {
            for (int controller = 0; controller < 4; ++controller) {
                for (int strategy = 0; strategy < 3; ++strategy, ++n) {
                    const bool metric = n % 2 == 0;
                    const double k = metric ? 1 : 1 / 25.4;
                    MQEntry& e = ProfileOn(controller, metric,
                                           {.chain = s.chain,
                                            .inside = op == opOffsetIn,
                                            .tool = s.tool,
                                            .stock = s.stock,
                                            .strategy = strategy,
                                            .milltype = n / 2 % 2,
                                            .seg = s.leadSegment,
                                            .pct = 0,
                                            .depth = 1.5,
                                            .step = 1});
                    settings.SaveSetting("Options", "AbsIJ", n % 3 == 0 ? "True" : "False");
                    settings.SaveSetting("Constraint", "TPprog", "1");
                    const ElementList chain = Scaled(s.chain, k);
                    if (s.ownShape) {
                        ShapeSlots[2].grp.push_back(
                            Chain(Scaled(Polygon({{40, 0}, {50, 0}, {50, 10}, {40, 10}}), k), true));
                        e.GeomSrc = true;
                        e.grp = {Chain(chain, true)};
                    }
                    std::ostringstream what;
                    what << (op == opOffsetIn ? "profile in" : "profile out") << " of " << s.name << ", controller "
                         << controller << (metric ? ", mm" : ", inch") << ", strategy " << strategy;
                    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
                    if (!r.ok) {
                        ++refused;
                        EXPECT_TRUE(r.program.empty()) << what.str();
                        const bool named = r.message.find(" near X") != std::string::npos ||
                                           r.message.find("larger than the whole shape") != std::string::npos ||
                                           r.message.find("No lead fits") != std::string::npos ||
                                           r.message.find("must be exactly one closed chain") != std::string::npos;
                        EXPECT_TRUE(named) << what.str() << ": " << r.message;
                        continue;
                    }
                    const double dia = ToolUnitScale(metric, true) * s.tool;
                    Expect x{0, -1.5 * k, dia, dia / 2 + e.stockleave, 0, chain, op == opOffsetIn,
                             metric ? 0.005 : 0.0002};
                    jobs.push_back({what.str(), x, r.program, metric, {}});
                }
            }
        }
    }
    for (std::size_t start = 0; start < jobs.size(); start += 4) {
        const std::size_t end = std::min(jobs.size(), start + 4);
        for (std::size_t i = start; i < end; ++i) {
            jobs[i].run = std::async(std::launch::async, [&job = jobs[i]] {
                return RunRs274(AsLinuxCnc(job.program), {{3, job.x.toolDia, job.metric}});
            });
        }
        for (std::size_t i = start; i < end; ++i) {
            EXPECT_EQ(Check(jobs[i].run.get(), jobs[i].x), "") << jobs[i].what << "\n" << jobs[i].program;
        }
    }
    // Neither all refused nor all written: the shapes reach both outcomes.
    EXPECT_GT(refused, 0);
    EXPECT_GT(jobs.size(), 0u);
}
