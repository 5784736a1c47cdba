// Runs morv-probe backplot as a user would and reads its JSON.
#include <gtest/gtest.h>

#include <string>

#include "probe_run.h"

using nlohmann::json;

TEST(ProbeBackPlot, PrintsTheMovesAndExtentsOfAProgram) {
    const json j = morv::test::RunProbe("backplot", "-", "G00 X0 Y0 Z1\nG01 X10 Y0 Z-1 F100\nG02 X20 Y0 I5 J0\nM30\n");
    EXPECT_EQ(j["lines"], 4);
    EXPECT_EQ(j["firstMotionLine"], 1);
    EXPECT_EQ(j["hasA"], false);
    EXPECT_EQ(j["skippedCount"], 0);
    ASSERT_EQ(j["moves"].size(), 3u);
    const json& arc = j["moves"][2];
    EXPECT_EQ(arc["line"], 3);
    EXPECT_EQ(arc["kind"], "cw");
    EXPECT_EQ(arc["start"], json({10, 0, -1, 0}));
    EXPECT_EQ(arc["end"], json({20, 0, -1, 0}));
    EXPECT_EQ(arc["centre"], json({15, 0}));
    EXPECT_EQ(arc["sweep"], 180);
    EXPECT_EQ(j["extents"]["maxX"], 20);
    EXPECT_NEAR(j["extents"]["maxY"].get<double>(), 5, 1e-12);
}

TEST(ProbeBackPlot, ReadsTheGoldenProgramWithoutSkippingAWord) {
    const json j = morv::test::RunProbe("backplot", std::string(MORV_TEST_DATA) + "/gcode/probe_project.tap");
    EXPECT_EQ(j["lines"], 68);
    EXPECT_EQ(j["skippedCount"], 0);
    EXPECT_EQ(j["firstMotionLine"], 16);
    EXPECT_GT(j["moves"].size(), 20u);
}
