// The gear cutting and thread milling programs through the RS274/NGC
// interpreter: they run without an error for LinuxCNC, and every thread's
// helix keeps to the thread's radius about its centre and reaches its depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gcode/gcode_gear.h"
#include "gcode/gcode_thread.h"
#include "gcode_fixture.h"
#include "support/rs274.h"

using namespace morv;
using namespace morv::test;

class AssistantsRs274 : public GcodeTest {
protected:
    void SetUp() override {
        GcodeTest::SetUp();
        settings.SaveSetting("Options", "Controller", "1");
    }

    // A thread entry: an internal thread of the given pitch and diameters.
    MQEntry& Thread(int index, double tpiOrPitch, double major, double minor, double tool, double depth) {
        MQEntry& e = Entry(index, opThreadMill, 0);
        e.time = tpiOrPitch;
        e.ThreadMajDia = major;
        e.ThreadMinDia = minor;
        e.tooldia = tool;
        e.depth = depth;
        e.feed = 8;
        e.toolnr = 3;
        return e;
    }

    // Runs the program and checks each helix: every arc of it lies at
    // `radius` from one of the centres, and the arcs about each centre run
    // from Z 0 to -depth.
    void ExpectHelices(const std::vector<std::pair<double, double>>& centres, double radius, double depth,
                       double tool, bool metric, const std::string& what) {
        const std::string program = Generate();
        const Rs274Run run = RunRs274(program, {{3, tool, metric}});
        ASSERT_TRUE(run.Ok()) << what << ":\n" << run.errors << program;
        const double tol = metric ? 0.01 : 0.0005;
        for (const auto& [cx, cy] : centres) {
            double low = 1e9, high = -1e9;
            int arcs = 0;
            for (const Rs274Move& m : run.moves) {
                if (m.kind != Rs274Move::Kind::Arc) continue;
                if (std::hypot(m.centre.x - cx, m.centre.y - cy) > tol) continue;
                ++arcs;
                for (const Rs274Point& p : Rs274Path(m, radius / 10)) {
                    EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), radius, tol) << what;
                    low = std::min(low, p.z);
                    high = std::max(high, p.z);
                }
            }
            EXPECT_GT(arcs, 0) << what << " at " << cx << ", " << cy;
            EXPECT_NEAR(low, -depth, tol) << what;
            EXPECT_NEAR(high, 0, tol) << what;
        }
    }
};

TEST_F(AssistantsRs274, ThreadHelicesStayAtTheRadiusAndReachTheDepth) {
    MORV_NEED_RS274();
    for (const char* absIJ : {"False", "True"}) {
        settings.SaveSetting("Options", "AbsIJ", absIJ);
        const std::string mode = std::string(" AbsIJ ") + absIJ;
        // 1/2-13 UNC inside, at one position, in every combination of side,
        // hand and cut direction (external: the radius follows the minor
        // diameter).
        for (int side : {0, 1}) {
            for (int hand : {0, 1}) {
                for (int climb : {0, 1}) {
                    MQEntry& e = Thread(0, 13, 0.5, 0.4167, 0.25, 0.5);
                    e.CLoffside = static_cast<int16_t>(side);
                    e.CLpocketdir = static_cast<int16_t>(hand);
                    e.milltype = static_cast<int16_t>(climb);
                    e.scaleratio1 = 1;
                    e.scaleratio2 = -2;
                    const double radius = side == 0 ? (0.5 - 0.25) / 2 : (0.4167 + 0.25) / 2;
                    ExpectHelices({{1, -2}}, radius, 0.5, 0.25, false,
                                  "inch " + std::to_string(side) + std::to_string(hand) + std::to_string(climb) + mode);
                }
            }
        }
        // M10x1.5 at a point and at a circle's centre, in a metric program.
        settings.SaveSetting("Options", "Metric", "True");
        settings.SaveSetting("Constraint", "SafeZ", "20");
        settings.SaveSetting("Constraint", "TPlane", "2");
        ShapeSlots[4].grp = {Chain({Line(10, 10, 10, 10)}, false), Chain({Arc(45, 10, 45, 10, 40, 10, 360)}, true)};
        MQEntry& e = Thread(0, 1.5, 10, 8.376, 6, 12.2);
        e.ThreadType = tuMetric;
        e.tmetric = true;
        e.feed = 200;
        e.multistrat = 1;
        e.pshape = 4;
        ExpectHelices({{10, 10}, {40, 10}}, 2, 12.2, 6, true, "metric" + mode);
        settings.SaveSetting("Options", "Metric", "False");
        settings.SaveSetting("Constraint", "SafeZ", "1");
        settings.SaveSetting("Constraint", "TPlane", "0.1");
    }
}

TEST_F(AssistantsRs274, GearProgramRuns) {
    MORV_NEED_RS274();
    GearEntry(0, 7, 3, gpConstVolumeModified);
    const std::string program = Generate();
    const Rs274Run run = RunRs274(program, {{3, 1, false}});
    ASSERT_TRUE(run.Ok()) << run.errors << program;
    // Three passes over seven teeth: a plunge and a cut each.
    int feeds = 0;
    for (const Rs274Move& m : run.moves)
        if (m.kind == Rs274Move::Kind::Feed) ++feeds;
    EXPECT_EQ(feeds, 3 * 7 * 2);
}
