// The contour programs with ramps and holding tabs, for LinuxCNC
// (controller 1) and the standard interpreter (controller 2), run through
// rs274 without an error: the cuts land at the pass depths and no lower,
// every pass ramps down from the level above at the slope asked, and the
// tabs rise to their height over their centres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "gcode_fixture.h"
#include "support/rs274.h"
#include "toolpath/offset_engine.h"
#include "toolpath/pocket_order.h"

using namespace morv;
using namespace morv::test;

namespace {

double R4(double v) { return std::round(v * 1e4) / 1e4; }

bool Level(const Rs274Move& m) { return m.kind != Rs274Move::Kind::Traverse && m.from.z == m.to.z; }

// Whether the straight level move passes over (x, y).
bool Covers(const Rs274Move& m, double x, double y) {
    if (m.kind != Rs274Move::Kind::Feed) return false;
    const double dx = m.to.x - m.from.x, dy = m.to.y - m.from.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return false;
    const double t = ((x - m.from.x) * dx + (y - m.from.y) * dy) / (len * len);
    const double off = std::fabs((x - m.from.x) * dy - (y - m.from.y) * dx) / len;
    return t >= 0 && t <= 1 && off < 1e-6;
}

}  // namespace

class CenterLineRs274 : public GcodeTest {};

TEST_F(CenterLineRs274, RampsTabsAndDepths) {
    MORV_NEED_RS274();
    for (const char* controller : {"1", "2"}) {
        for (const char* absIJ : {"False", "True"}) {
            for (bool open : {false, true}) {
                settings.SaveSetting("Options", "Controller", controller);
                settings.SaveSetting("Options", "AbsIJ", absIJ);
                const std::string what = std::string("controller ") + controller + " AbsIJ " + absIJ +
                                         (open ? " open" : " closed");
                MQEntry& e = Contour(0, 0, 3);
                RampAndTabs(e, 1.5);
                e.GeomSrc = true;
                e.grp = {Rectangle()};
                if (open) e.grp[0].elements.pop_back();
                const std::string program = Generate();
                const Rs274Run run = RunRs274(program, {{3, 0.25, false}});
                ASSERT_TRUE(run.Ok()) << what << "\n" << run.errors << program;

                std::set<double> levels;
                double lowest = 0;
                int ramps = 0;
                for (std::size_t i = 0; i < run.moves.size(); ++i) {
                    const Rs274Move& m = run.moves[i];
                    if (m.kind == Rs274Move::Kind::Traverse) continue;
                    lowest = std::min(lowest, m.to.z);
                    if (Level(m)) levels.insert(R4(m.to.z));
                    // Every pass ramps from the chain's start: down by one
                    // step over 10.
                    const double run2d = std::hypot(m.to.x - m.from.x, m.to.y - m.from.y);
                    if (m.from.x == 0 && m.from.y == 0 && run2d > 0 && m.to.z < m.from.z) {
                        EXPECT_NEAR(m.from.z - m.to.z, 1, 1e-9) << what;
                        EXPECT_NEAR(run2d, 10, 1e-9) << what;
                        ++ramps;
                    }
                }
                EXPECT_EQ(ramps, 3) << what;
                EXPECT_EQ(lowest, -3) << what;
                EXPECT_EQ(levels, (std::set<double>{-1, -1.5, -2, -3})) << what;
                // Both tab tops stand at 1.5 above the bottom in the last two passes.
                for (const auto& [x, y] : {std::pair{50.0, 0.0}, std::pair{50.0, 50.0}}) {
                    int over = 0;
                    for (const Rs274Move& m : run.moves)
                        if (Level(m) && R4(m.to.z) == -1.5 && Covers(m, x, y)) ++over;
                    EXPECT_EQ(over, 2) << what << " tab at " << x << ", " << y;
                }
            }
        }
    }
}

// A pocket made "In to Out" or "Out to In" reaches the program in that
// order: the interpreter runs it without an error, no rapid move goes below
// the material's top, and the cut at depth steps from pass to pass in the
// order chosen (the square's passes 3 to 27 in from its outline).
TEST_F(CenterLineRs274, PocketPassesInTheDirectionChosen) {
    MORV_NEED_RS274();
    settings.SaveSetting("Options", "Controller", "1");
    const GroupChain square = Chain({Line(0, 0, 0, 60), Line(0, 60, 60, 60), Line(60, 60, 60, 0), Line(60, 0, 0, 0)}, true);
    GroupChain dumbbell = Chain({Line(0, 0, 0, 30), Line(0, 30, 30, 30), Line(30, 30, 30, 20), Line(30, 20, 40, 20),
                                 Line(40, 20, 40, 30), Line(40, 30, 70, 30), Line(70, 30, 70, 0), Line(70, 0, 40, 0),
                                 Line(40, 0, 40, 10), Line(40, 10, 30, 10), Line(30, 10, 30, 0), Line(30, 0, 0, 0)},
                                true);
    for (const GroupChain& shape : {square, dumbbell}) {
        for (int direction : {pdInToOut, pdOutToIn}) {
            const bool isSquare = &shape == &square;
            const std::string what = std::string(isSquare ? "square" : "dumbbell") +
                                     (direction == pdInToOut ? " in to out" : " out to in");
            Cgrp = {shape};
            OffsetEngine engine;
            bool firstPass = true;
            ASSERT_EQ(OffsetGroupInDirection(engine, Decimal(6), csPocket, firstPass, Decimal(50), false, false,
                                             direction),
                      nullptr)
                << what;
            MQEntry& e = Contour(0, 0, 1);
            e.GeomSrc = true;
            e.grp = Cgrp;
            const std::string program = Generate();
            const Rs274Run run = RunRs274(program, {{3, 0.25, false}});
            ASSERT_TRUE(run.Ok()) << what << "\n" << run.errors << program;
            std::vector<double> rings;
            for (const Rs274Move& m : run.moves) {
                if (m.kind == Rs274Move::Kind::Traverse) {
                    // Rapids leave the material straight up and cross over it.
                    const bool across = m.from.x != m.to.x || m.from.y != m.to.y;
                    EXPECT_GE(across ? std::min(m.from.z, m.to.z) : m.to.z, 0) << what << ": a rapid into the material";
                } else if (Level(m) && m.to.z == -1) {
                    rings.push_back(std::min({m.to.x, m.to.y, 60 - m.to.x, 60 - m.to.y}));
                }
            }
            if (!isSquare) continue;
            ASSERT_FALSE(rings.empty()) << what;
            EXPECT_DOUBLE_EQ(rings.front(), direction == pdInToOut ? 27 : 3) << what;
            EXPECT_DOUBLE_EQ(rings.back(), direction == pdInToOut ? 3 : 27) << what;
            for (std::size_t i = 1; i < rings.size(); ++i) {
                if (direction == pdInToOut) EXPECT_LE(rings[i], rings[i - 1] + 1e-9) << what << " move " << i;
                else EXPECT_GE(rings[i], rings[i - 1] - 1e-9) << what << " move " << i;
            }
        }
    }
}
