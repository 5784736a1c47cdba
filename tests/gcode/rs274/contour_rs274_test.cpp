// The contour programs in depth passes, plain and at rotary index positions,
// for LinuxCNC (controller 1) and the standard interpreter (controller 2)
// run through rs274 without an error, and the tool reaches each depth asked
// and no lower.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "gcode_fixture.h"
#include "support/rs274.h"

using namespace morv;
using namespace morv::test;

// Generates a program for each combination of settings, runs it through the interpreter and judges
// only the moves that come back, not the program text. Both tests gather the levels at which the
// tool cuts without changing depth and compare that set with the expected one, so a missing, extra
// or too deep pass fails alike. The first test also counts the cuts and checks the rapids before
// them. Settings have to be saved before the program is generated.
class ContourRs274 : public GcodeTest {};

TEST_F(ContourRs274, DepthPassesReachTheDepthsAsked) {
    MORV_NEED_RS274();
    // Two open chains, so the tool has to leave the first and enter the second: a line, a half
    // circle about (1.5, 0.5) and a separate line, three elements in all.
    ShapeSlots[2].grp = {Chain({Line(0.5, 0, 1.5, 0), Arc(1.5, 0, 1.5, 1, 1.5, 0.5, -180)}, false),
                         Chain({Line(3, 1, 3, 0)}, false)};
    for (const char* controller : {"1", "2"}) {
        for (const char* absIJ : {"False", "True"}) {
            settings.SaveSetting("Options", "Controller", controller);
            settings.SaveSetting("Options", "AbsIJ", absIJ);
            for (int slot : {0, 2}) {
                for (int sequence : {0, 1}) {
                    for (int positions : {2, 3}) {
                        const std::string what = std::string("controller ") + controller + " AbsIJ " + absIJ +
                                                 " slot " + std::to_string(slot) + " sequence " +
                                                 std::to_string(sequence) + " positions " + std::to_string(positions);
                        MQEntry& e = Entry(0, opCenterLineA, slot);
                        e.depth = 0.5;
                        e.step = 0.2;
                        e.multistrat = static_cast<int16_t>(sequence);
                        // The expected number of cuts below grows in proportion to this value.
                        e.scalestockdia = positions;
                        e.scaleratio2 = 90;
                        const std::string program = Generate();
                        const Rs274Run run = RunRs274(program, {{3, 0.25, false}});
                        // A failed run ends the whole test here, so the message carries the
                        // combination and the program.
                        ASSERT_TRUE(run.Ok()) << what << "\n" << run.errors << program;
                        std::set<double> depths;
                        int cuts = 0;
                        for (std::size_t i = 0; i < run.moves.size(); ++i) {
                            const Rs274Move& m = run.moves[i];
                            if (m.kind == Rs274Move::Kind::Traverse) {
                                // A rapid stays above the level the next feed
                                // plunges to.
                                if (i + 1 < run.moves.size() && run.moves[i + 1].kind != Rs274Move::Kind::Traverse) {
                                    // Strictly above: a rapid that ends at the next cutting move's
                                    // final Z would already have done the plunge at rapid speed.
                                    EXPECT_GT(m.to.z, run.moves[i + 1].to.z) << what;
                                }
                                continue;
                            }
                            if (m.from.z == m.to.z) {
                                // Rounded to 4 decimals so that computed levels compare equal to
                                // the literals in the set.
                                depths.insert(std::round(m.to.z * 1e4) / 1e4);
                                ++cuts;
                            }
                        }
                        EXPECT_EQ(depths, (std::set<double>{-0.2, -0.4, -0.5})) << what;
                        // Three passes over the chain's elements at every position.
                        const int elements = slot == 0 ? 4 : 3;
                        // The set above hides repeats, so the count catches an element skipped or
                        // cut twice at one position. Slot 2 at 3 positions gives 3 * 3 * 3 = 27.
                        EXPECT_EQ(cuts, 3 * elements * positions) << what;
                    }
                }
            }
        }
    }
}

// The rotary wrap programs of every setup that has a writer run too, and cut
// at the depths asked on their depth axis.
TEST_F(ContourRs274, RotaryWrapRuns) {
    MORV_NEED_RS274();
    for (const char* controller : {"1", "2"}) {
        settings.SaveSetting("Options", "Controller", controller);
        for (const char* setup : {"0", "1", "2", "3", "5"}) {
            settings.SaveSetting("Options", "4thsetup", setup);
            Wrap(0, 0).multistrat = 1;
            const std::string program = Generate();
            const Rs274Run run = RunRs274(program, {{3, 0.25, false}});
            ASSERT_TRUE(run.Ok()) << controller << " " << setup << "\n" << run.errors << program;
            // Setup 5 is measured along X, the others along Z.
            const bool horizontal = std::string(setup) == "5";
            std::set<double> depths;
            for (const Rs274Move& m : run.moves) {
                if (m.kind != Rs274Move::Kind::Feed) continue;
                const double from = horizontal ? m.from.x : m.from.z, to = horizontal ? m.to.x : m.to.z;
                // A plunge or retract changes the depth coordinate and drops out, leaving only the
                // cuts at constant depth.
                if (from == to) depths.insert(std::round(to * 1e4) / 1e4);
            }
            EXPECT_EQ(depths, (std::set<double>{-0.1, -0.2})) << controller << " " << setup;
        }
    }
}
