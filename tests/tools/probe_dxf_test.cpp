// Runs morv-probe dxf as a user would and reads its JSON.
#include <gtest/gtest.h>

#include <string>

#include "probe_run.h"

namespace {

using nlohmann::json;

json Probe(const std::string& file, const std::string& options = "") {
    return morv::test::RunProbe("dxf", std::string(MORV_TEST_DATA) + "/dxf/" + file + " " + options);
}

TEST(ProbeDxf, SquareWithArc) {
    const json j = Probe("square_arc.dxf");
    EXPECT_EQ(j["layers"], json({"CUT", "0"}));
    EXPECT_EQ(j["entities"]["LINE"], 3);
    EXPECT_EQ(j["entities"]["ARC"], 1);
    EXPECT_TRUE(j["warnings"].empty());
    EXPECT_EQ(j["slot"]["nclosed"], 1);
    EXPECT_EQ(j["slot"]["nsegs"], 4);
    EXPECT_EQ(j["slot"]["maxy"], 10);
    ASSERT_EQ(j["chains"].size(), 1u);
    EXPECT_NEAR(j["chains"][0]["length"].get<double>(), 45.70796326794895, 1e-12);
    ASSERT_EQ(j["elements"].size(), 4u);
    EXPECT_EQ(j["elements"][0]["kind"], "line");

    const json twice = Probe("square_arc.dxf", "--scale 2");
    EXPECT_NEAR(twice["chains"][0]["length"].get<double>(), 2 * 45.70796326794895, 1e-12);
    // Lines only: the arc is left out and the outline stays open.
    EXPECT_EQ(Probe("square_arc.dxf", "--mask 1")["slot"]["nopen"], 1);
}

TEST(ProbeDxf, WarningsAreListedWithCounts) {
    const json j = Probe("circles_misc.dxf", "--mask 127");
    EXPECT_EQ(j["entities"]["SPLINE"], 1);
    EXPECT_EQ(j["entities"]["CIRCLE"], 2);
    bool text = false;
    for (const json& w : j["warnings"]) text |= w["text"] == "TEXT entities are not imported" && w["count"] == 1;
    EXPECT_TRUE(text);
}

// A layer named in Windows-1252 (an older drawing) comes out as UTF-8.
TEST(ProbeDxf, Latin1LayerNames) {
    const json j = Probe("latin1_layer.dxf");
    EXPECT_EQ(j["layers"], json({"C\u00f4T\u00e9"}));
    EXPECT_EQ(j["slot"]["nopen"], 1);
}

}  // namespace
