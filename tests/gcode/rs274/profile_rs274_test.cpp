// The profile programs of every controller run through rs274 (those of
// Mach and GBRL as LinuxCNC would take them, AsLinuxCnc): each must run
// without an error, and from the tool-centre moves it computes (after cutter
// compensation) the tool must stay clear of the shape on the profile's side,
// trace the shape at the tool radius on every pass, keep its leads on that
// side, and cut at the depths asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/math_functions.h"
#include "gcode/gcode_writers.h"
#include "gcode_fixture.h"
#include "rs274_geometry.h"
#include "support/rs274.h"

using namespace morv;
using namespace morv::test;

namespace {

// A closed counter-clockwise shape: the chain the slot holds.
struct Shape {
    const char* name;
    ElementList chain;
};

std::vector<Shape> Shapes(double k) {
    std::vector<Shape> s;
    s.push_back({"square", Polygon({{0, 0}, {2 * k, 0}, {2 * k, 2 * k}, {0, 2 * k}})});
    s.push_back({"rectangle", Polygon({{0, 0}, {3 * k, 0}, {3 * k, 1.5 * k}, {0, 1.5 * k}})});
    s.push_back({"stadium",
                 {Line(0, 0, 2 * k, 0), Arc(2 * k, 0, 2 * k, 1.5 * k, 2 * k, 0.75 * k, -180),
                  Line(2 * k, 1.5 * k, 0, 1.5 * k), Arc(0, 1.5 * k, 0, 0, 0, 0.75 * k, -180)}});
    s.push_back({"circle", {Arc(k, 0, k, 0, 0, 0, -360)}});
    s.push_back({"concave L", Polygon({{0, 0}, {2 * k, 0}, {2 * k, k}, {k, k}, {k, 2 * k}, {0, 2 * k}})});
    s.push_back({"notch", {Line(0, 0, 3 * k, 0), Line(3 * k, 0, 3 * k, 2 * k), Line(3 * k, 2 * k, 2 * k, 2 * k),
                           Arc(2 * k, 2 * k, k, 2 * k, 1.5 * k, 2 * k, 180), Line(k, 2 * k, 0, 2 * k),
                           Line(0, 2 * k, 0, 0)}});
    return s;
}

// The tool centre's path on the level z, as points.
std::vector<P2> Trace(const Rs274Run& run, double z, double step, double tol) {
    std::vector<P2> pts;
    for (const Rs274Move& m : run.moves) {
        if (m.kind == Rs274Move::Kind::Traverse || std::fabs(m.from.z - z) > tol || std::fabs(m.to.z - z) > tol) {
            continue;
        }
        for (const Rs274Point& p : Rs274Path(m, step)) pts.push_back({p.x, p.y});
    }
    return pts;
}

struct Case {
    int controller;
    int shape;
    bool inside;
    int strategy;
    int milltype;
    bool metric;
    double ztop, depth, step;
    int seg, pct;
};

std::string Describe(const Case& c, const std::vector<Shape>& shapes) {
    std::ostringstream s;
    s << "controller " << c.controller << ", " << shapes[static_cast<std::size_t>(c.shape)].name
      << (c.inside ? " inside" : " outside") << ", strategy " << c.strategy << (c.milltype ? ", climb" : ", conventional")
      << (c.metric ? ", mm" : ", inch") << ", depth " << c.depth << " step " << c.step << " top " << c.ztop
      << ", segment " << c.seg << " at " << c.pct << " %";
    return s.str();
}

class Rs274Profile : public GcodeTest {
protected:
    // The program of one case; "" when generation failed (failure added).
    std::string Program(const Case& c, const std::vector<Shape>& shapes, double tooldia) {
        settings.SaveSetting("Options", "Controller", std::to_string(c.controller));
        settings.SaveSetting("Options", "Metric", c.metric ? "True" : "False");
        settings.SaveSetting("Options", "AbsIJ", "True");  // controller 2 gets relative centres all the same
        settings.SaveSetting("Constraint", "SafeZ", c.metric ? "20" : "1");
        settings.SaveSetting("Constraint", "TPlane", c.metric ? "2" : "0.1");
        ShapeSlots[2].grp = {Chain(shapes[static_cast<std::size_t>(c.shape)].chain, true)};
        ShapeSlots[2].hand = 0;
        ShapeSlots[2].active = true;
        MQEntry& e = Entry(0, c.inside ? opOffsetIn : opOffsetOut, 2);
        e.tooldia = tooldia;
        e.tmetric = c.metric;
        e.ztop = c.ztop;
        e.depth = c.depth;
        e.step = c.step;
        e.lilocompstrat = static_cast<int16_t>(c.strategy);
        e.milltype = static_cast<int16_t>(c.milltype);
        e.liloseg = c.seg;
        e.lilopos = static_cast<int16_t>(c.pct);
        if (c.metric) {
            e.feed = 500;
            e.Plunge = 150;
        }
        GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_TRUE(r.ok) << r.message;
        warnings = r.warnings;
        return r.program;
    }
    std::vector<std::string> warnings;  // the last program's
};

// Checks one program's run; returns "" or what is wrong.
std::string CheckRun(const Rs274Run& run, const Case& c, const ElementList& chain, double r) {
    std::ostringstream bad;
    if (!run.Ok()) return "interpreter: " + run.errors;
    const double tol = c.metric ? 0.005 : 0.0005;
    const std::vector<P2> shape = Dense(chain);
    if (run.units != std::vector<std::string>{c.metric ? "CANON_UNITS_MM" : "CANON_UNITS_INCHES"}) {
        bad << "unit calls differ; ";
    }
    // Clear of the shape and on the profile's side, at every point of every
    // feed move at or below the material top: leads, plunges and the
    // contour. (Leads cut at the safe height cut nothing.)
    for (const Rs274Move& m : run.moves) {
        if (m.kind == Rs274Move::Kind::Traverse) {
            if ((std::fabs(m.to.x - m.from.x) > tol || std::fabs(m.to.y - m.from.y) > tol) &&
                std::min(m.from.z, m.to.z) < c.ztop - tol) {
                bad << "rapid across at Z" << m.to.z << "; ";
            }
            continue;
        }
        for (const Rs274Point& p : Rs274Path(m, r / 8)) {
            if (p.z > c.ztop + tol) continue;
            const P2 q{p.x, p.y};
            const double d = PolyDist(q, shape, true);
            if (d < r - tol) bad << "gouge at " << p.x << " " << p.y << " (" << d << "); ";
            if (Inside(q, shape) != c.inside) bad << "wrong side at " << p.x << " " << p.y << "; ";
        }
    }
    // The depths asked, and on each the whole shape traced at the tool
    // radius (where the tool can reach: not into corners on its side).
    std::set<double> levels;
    for (const Rs274Move& m : run.moves) {
        if (m.kind != Rs274Move::Kind::Traverse && m.to.z < c.ztop - tol) levels.insert(std::round(m.to.z * 1e4) / 1e4);
    }
    std::set<double> want;
    for (double z : PassLevels(c.ztop, c.depth, c.step)) want.insert(std::round(z * 1e4) / 1e4);
    if (levels != want) bad << "cutting levels differ; ";
    for (double z : want) {
        const std::vector<P2> trace = Trace(run, z, r / 8, tol);
        if (trace.size() < 2) {
            bad << "nothing cut at Z" << z << "; ";
            continue;
        }
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const P2 a = shape[i], b = shape[(i + 1) % shape.size()];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len == 0) continue;
            const double side = c.inside ? 1 : -1;  // counter-clockwise: inside is left
            const P2 at{(a.x + b.x) / 2 - side * r * (b.y - a.y) / len, (a.y + b.y) / 2 + side * r * (b.x - a.x) / len};
            if (PolyDist(at, shape, true) < r - tol) continue;  // the tool cannot stand there
            if (PolyDist(at, trace, false) > 4 * tol) {
                bad << "not traced at Z" << z << " near " << at.x << " " << at.y << "; ";
                break;
            }
        }
    }
    return bad.str();
}

}  // namespace

// Every shape, inside and outside, each lead strategy, climb and
// conventional, inch and millimetres, at several depths and lead positions.
TEST_F(Rs274Profile, ProgramsRunAndCutBesideTheShape) {
    MORV_NEED_RS274();
    std::vector<Case> cases;
    const int segs[] = {1, 2, 3};
    const int pcts[] = {0, 50, 30};
    int n = 0;
    for (int half : {0, 1}) {
        for (bool metric : {false, true}) {
            for (int shape = 0; shape < 6; ++shape) {
                for (bool inside : {false, true}) {
                    for (int strategy = 0; strategy < 3; ++strategy) {
                        for (int milltype : {0, 1}) {
                            // Every controller, in turn.
                            Case c{(2 * half + n) % 4, shape, inside, strategy, milltype, metric, 0, 0, 0, segs[n % 3],
                                   pcts[(n / 3) % 3]};
                            ++n;
                            const double k = metric ? 25.4 : 1;
                            // Several depths: one pass, passes with a short
                            // last one, and a top below zero.
                            switch (n % 3) {
                            case 0: c.depth = 0.1 * k; c.step = 0.25 * k; break;
                            case 1: c.depth = 0.5 * k; c.step = 0.2 * k; break;
                            default: c.ztop = -0.1 * k; c.depth = 0.4 * k; c.step = 0.15 * k; break;
                            }
                            cases.push_back(c);
                        }
                    }
                }
            }
        }
    }
    struct Job {
        Case c;
        std::string program;
        double r;
        ElementList chain;
        std::future<Rs274Run> run;
    };
    std::vector<Job> jobs;
    for (const Case& c : cases) {
        const double k = c.metric ? 25.4 : 1;
        const std::vector<Shape> shapes = Shapes(k);
        const double dia = c.metric ? 6 : 0.25;
        std::string program = Program(c, shapes, dia);
        if (program.empty()) {
            ADD_FAILURE() << Describe(c, shapes);
            continue;
        }
        jobs.push_back({c, program, dia / 2, shapes[static_cast<std::size_t>(c.shape)].chain, {}});
    }
    // The interpreter runs take most of the time: four at once.
    for (std::size_t start = 0; start < jobs.size(); start += 4) {
        const std::size_t end = std::min(jobs.size(), start + 4);
        for (std::size_t i = start; i < end; ++i) {
            const bool metric = jobs[i].c.metric;
            jobs[i].run = std::async(std::launch::async, [&program = jobs[i].program, metric] {
                return RunRs274(AsLinuxCnc(program), {{3, metric ? 6 : 0.25, metric}});
            });
        }
        for (std::size_t i = start; i < end; ++i) {
            const Rs274Run run = jobs[i].run.get();
            const std::string problem = CheckRun(run, jobs[i].c, jobs[i].chain, jobs[i].r);
            EXPECT_EQ(problem, "") << Describe(jobs[i].c, Shapes(jobs[i].c.metric ? 25.4 : 1)) << "\n"
                                   << jobs[i].program;
        }
    }
}

// Outlines of many short lines (in millimetres), led into at a vertex and
// inside a line, and corners that turn towards the tool, led into at the
// corner: the full lead arcs are written, and the tool stays clear of the
// outline.
TEST_F(Rs274Profile, FullLeadsAtVerticesAndInsideCorners) {
    MORV_NEED_RS274();
    const auto circle = CircleOfChords;
    const std::vector<Shape> shapes = {{"circle of 2000 lines", circle(10, 2000)},
                                       {"circle of 64 lines", circle(10, 64)},
                                       {"circle of 200 lines", circle(1, 200)},
                                       {"octagon", circle(10, 8)},
                                       {"concave L", Shapes(25.4)[4].chain}};
    int n = 0;
    for (int shape = 0; shape < 5; ++shape) {
        for (bool inside : {true, false}) {
            for (int pct : {0, 50}) {
                const int controller = n++ % 4;
                // The L's fourth segment starts at its corner that turns
                // towards a tool outside.
                const int seg = shape == 4 ? 4 : 1 + 37 * n;
                if (shape >= 3 && (pct != 0 || inside != (shape == 3))) continue;
                const Case c{controller, shape, inside, 2, 1, true, 0, 1, 2, seg, pct};
                SCOPED_TRACE(Describe(c, shapes));
                const std::string program = Program(c, shapes, 0.25);
                ASSERT_FALSE(program.empty());
                EXPECT_EQ(warnings, std::vector<std::string>{});
                const Rs274Run run = RunRs274(AsLinuxCnc(program), {{3, 0.25, true}});
                EXPECT_EQ(CheckRun(run, c, shapes[static_cast<std::size_t>(shape)].chain, 0.125), "");
            }
        }
    }
}

// Leads where the tool has little room: a 20 mm circle and a 20 mm square
// cut inside with a 10 mm tool (a 10 mm circle and a 10 mm square of room
// for the tool's centre), started at the quarters of a segment. Where no lead
// arc fits, the tool comes in straight and leaves square to the contour,
// after cutting again the stretch the entry passed over; every program
// runs, stays clear of the shape and cuts all of it.
TEST_F(Rs274Profile, LeadsFitTheRoomTheToolHas) {
    MORV_NEED_RS274();
    const std::vector<Shape> shapes = {{"20 mm circle", {Arc(10, 0, 10, 0, 0, 0, -360)}},
                                       {"20 mm circle of two arcs",
                                        {Arc(10, 0, -10, 0, 0, 0, -180), Arc(-10, 0, 10, 0, 0, 0, -180)}},
                                       {"20 mm square", Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}})}};
    int n = 0;
    for (int shape = 0; shape < 3; ++shape) {
        for (int seg = 1; seg <= (shape == 2 ? 4 : 2); ++seg) {
            for (int pct : {0, 25, 50, 75}) {
                if (shape == 2 && pct == 0) continue;  // a corner: the bisector's way, checked elsewhere
                ++n;
                const Case c{n % 4, shape, true, n % 3, n % 2, true, 0, 2, 1, seg, pct};
                SCOPED_TRACE(Describe(c, shapes));
                const std::string program = Program(c, shapes, 10);
                ASSERT_FALSE(program.empty());
                const Rs274Run run = RunRs274(AsLinuxCnc(program), {{3, 10, true}});
                EXPECT_EQ(CheckRun(run, c, shapes[static_cast<std::size_t>(shape)].chain, 5), "") << program;
            }
        }
    }
}

// The same in inches, where the written numbers' last decimal is 25.4 times
// coarser against the outline: on lines a hundredth of an inch long the
// written lines turn by degrees against the exact ones, and lead arcs of
// a small tool span a few dozen steps of the last decimal. Written from the
// exact geometry, the arc met the contour as written at a slight corner
// turning away from the tool, which rs274 refuses ("Arc move in concave
// corner cannot be reached by the tool without gouging") in about a third
// of these cases; the program must run, stay clear of the outline and trace
// all of it, at a vertex and inside a segment, inside and outside.
TEST_F(Rs274Profile, InchLeadsOnFineOutlinesRun) {
    MORV_NEED_RS274();
    struct Outline {
        Shape shape;
        double tool;
        std::vector<bool> sides;  // inside: true
    };
    const double mm = 1 / 25.4;
    const std::vector<Outline> outlines = {
        {{"circle of 2000 lines, radius .4", CircleOfChords(0.4, 2000)}, 0.01, {true, false}},
        {{"circle of 2000 lines, radius 10", CircleOfChords(10, 2000)}, 0.25, {true, false}},
        {{"circle of 64 lines, radius .4", CircleOfChords(0.4, 64)}, 0.01, {true, false}},
        {{"circle of 64 lines, radius 10 mm", CircleOfChords(10 * mm, 64)}, 0.25 * mm, {true, false}},
        {{"circle of 2000 lines, radius 10 mm", CircleOfChords(10 * mm, 2000)}, 0.25 * mm, {true, false}},
        {{"octagon, radius 10 mm", CircleOfChords(10 * mm, 8)}, 0.25 * mm, {true}},
        {{"circle arc, radius .4", {Arc(0.4, 0, 0.4, 0, 0, 0, -360)}}, 0.01, {true, false}},
        {{"stadium", Shapes(0.1)[2].chain}, 0.01, {true, false}},
    };
    std::vector<Shape> shapes;
    for (const Outline& o : outlines) shapes.push_back(o.shape);
    struct Job {
        Case c;
        double tool;
        std::string program;
        std::future<Rs274Run> run;
    };
    std::vector<Job> jobs;
    int n = 0;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const std::size_t segments = outlines[i].shape.chain.size();
        for (bool inside : outlines[i].sides) {
            for (int pct : {0, 50}) {
                for (int k = 0; k < 4; ++k) {
                    ++n;
                    const int seg = 1 + static_cast<int>((37 * static_cast<std::size_t>(n)) % segments);
                    const Case c{n % 4, static_cast<int>(i), inside, 2, n % 3 == 0 ? 0 : 1, false, 0, 0.04, 0.08,
                                 seg, pct};
                    std::string program = Program(c, shapes, outlines[i].tool);
                    EXPECT_EQ(warnings, std::vector<std::string>{}) << Describe(c, shapes);
                    if (program.empty()) {
                        ADD_FAILURE() << Describe(c, shapes);
                        continue;
                    }
                    jobs.push_back({c, outlines[i].tool, std::move(program), {}});
                }
            }
        }
    }
    for (std::size_t start = 0; start < jobs.size(); start += 4) {
        const std::size_t end = std::min(jobs.size(), start + 4);
        for (std::size_t i = start; i < end; ++i) {
            jobs[i].run = std::async(std::launch::async, [&job = jobs[i]] {
                return RunRs274(AsLinuxCnc(job.program), {{3, job.tool, false}});
            });
        }
        for (std::size_t i = start; i < end; ++i) {
            Job& job = jobs[i];
            const std::string problem = CheckRun(job.run.get(), job.c,
                                                 shapes[static_cast<std::size_t>(job.c.shape)].chain, job.tool / 2);
            EXPECT_EQ(problem, "") << Describe(job.c, shapes);
        }
    }
}

// Why the lead arcs as written must never turn away from the tool where
// they meet the contour: rs274 refuses a line followed by an arc that holds
// the tool inside (G41 and G03) when the arc starts turned away from the
// tool by a little (less than about 0.05 rad: a corner it takes for a
// tangent), the size of the turn that it refuses depending on the unit; a
// tangent arc and one turned towards the tool run. No tool can gouge at a
// corner that turns away from it: the refusal is the interpreter's, and
// writing the leads tangent or turned towards the tool keeps clear of it.
TEST(Rs274LeadCorner, SlightCornerAwayFromTheToolBeforeAnArcIsRefused) {
    MORV_NEED_RS274();
    // A line along X to (1, 0), then a quarter arc of radius .0075 whose
    // start is turned by `turn` (rad, positive towards the tool on the
    // left); the tool's diameter .01, in the program's unit.
    const auto program = [](double turn, bool metric) {
        const double k = metric ? 25.4 : 1, R = 0.0075;
        const double cx = 1 - R * std::sin(turn), cy = R * std::cos(turn);
        std::ostringstream p;
        p.precision(6);
        p << std::fixed << (metric ? "G21" : "G20") << " G17 G90 G90.1\nG40\nG00 X" << -k << " Y" << 0.5 * k
          << "\nG41.1 D" << 0.01 * k << "\nG01 X0 Y0 F10\nG01 X" << k << " Y0\nG03 X" << (cx + R * std::cos(turn)) * k
          << " Y" << (cy + R * std::sin(turn)) * k << " I" << cx * k << " J" << cy * k << "\nG40\nG01 X" << 2 * k
          << " Y" << k << "\nM30\n";
        return p.str();
    };
    const std::string refused = "Arc move in concave corner cannot be reached by the tool without gouging";
    const struct {
        double turn;
        bool metric;
        bool runs;
    } cases[] = {{-0.01, false, false}, {-0.001, false, false}, {-0.03, true, false}, {-0.01, true, true},
                 {0, false, true},      {0.001, false, true},   {0.01, false, true},  {0.01, true, true}};
    for (const auto& c : cases) {
        const Rs274Run run = RunRs274(program(c.turn, c.metric));
        EXPECT_EQ(run.Ok(), c.runs) << c.turn << (c.metric ? " mm" : " inch") << ": " << run.errors;
        if (!c.runs) {
            EXPECT_NE(run.errors.find(refused), std::string::npos) << run.errors;
        }
    }
}

// A side of a square with an arc shorter than the program writes (4
// decimals): a join about a corner the outline turns by a hair (1e-7 long),
// and one of 3e-5. An arc whose ends are written alike is a whole circle to
// the controller: the tool cut a circle of radius 10 through the square.
// So short an arc is written as a line; the tool stays beside the shape.
TEST_F(Rs274Profile, ArcsShorterThanTheProgramWritesAreNoWholeCircles) {
    MORV_NEED_RS274();
    for (const double length : {1e-7, 3e-5}) {
        const double radius = 10, turn = length / radius, h = radius * std::sin(turn / 2);
        const double y = 1 - radius + radius * std::cos(turn / 2);
        // Counter-clockwise; the arc bulges out of the top side.
        const std::vector<Shape> shapes = {
            {"square with a short arc",
             {Line(0, 0, 2, 0), Line(2, 0, 2, 1), Line(2, 1, 1 + h, y),
              Arc(1 + h, y, 1 - h, y, 1, 1 - radius, -turn * 180 / std::acos(-1.0)), Line(1 - h, y, 0, 1),
              Line(0, 1, 0, 0)}}};
        for (bool inside : {true, false}) {
            for (int controller : {0, 1}) {
                const Case c{controller, 0, inside, 2, 0, false, 0, 0.1, 0.25, 1, 0};
                const std::string program = Program(c, shapes, 0.25);
                ASSERT_FALSE(program.empty());
                const Rs274Run run = RunRs274(AsLinuxCnc(program), {{3, 0.25, false}});
                EXPECT_EQ(CheckRun(run, c, shapes[0].chain, 0.125), "")
                    << length << (inside ? " inside" : " outside") << " controller " << controller << "\n"
                    << program;
            }
        }
    }
}

// A half circle of a radius below what the program writes (a slot's end a
// hair wider than the tool, offset): its centre is written at its ends, an
// arc of no radius that the controller refuses. It is written as a line.
TEST_F(Rs274Profile, ArcsOfARadiusBelowWhatTheProgramWritesGoStraight) {
    MORV_NEED_RS274();
    for (const double r : {2.4e-6, 4e-5}) {
        // Counter-clockwise; the half circle bulges out of the top side.
        const std::vector<Shape> shapes = {
            {"square with a tiny half circle",
             {Line(0, 0, 2, 0), Line(2, 0, 2, 1), Line(2, 1, 1 + r, 1), Arc(1 + r, 1, 1 - r, 1, 1, 1, -180),
              Line(1 - r, 1, 0, 1), Line(0, 1, 0, 0)}}};
        for (int controller : {0, 1}) {
            const Case c{controller, 0, false, 2, 0, false, 0, 0.1, 0.25, 1, 0};
            const std::string program = Program(c, shapes, 0.25);
            ASSERT_FALSE(program.empty());
            const Rs274Run run = RunRs274(AsLinuxCnc(program), {{3, 0.25, false}});
            EXPECT_EQ(CheckRun(run, c, shapes[0].chain, 0.125), "")
                << r << " controller " << controller << "\n"
                << program;
        }
    }
}
