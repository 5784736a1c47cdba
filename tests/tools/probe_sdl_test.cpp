// Runs morv-probe sdl as a user would and reads its JSON.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "probe_run.h"

namespace {

using nlohmann::json;

// Runs shape programs through the probe and compares the printed slot and elements with worked
// geometry. Probe expects exit 0, which refused shapes also give, so their error is read from the
// JSON. The out-of-memory test needs the exit status and standard error, and therefore opens its
// own pipe.
json Probe(const std::string& args, const std::string& input = "") { return morv::test::RunProbe("sdl", args, input); }

void ExpectElement(const json& e, const char* kind, double x1, double y1, double x2, double y2) {
    EXPECT_EQ(e["kind"], kind);
    EXPECT_NEAR(e["x1"].get<double>(), x1, 1e-9);
    EXPECT_NEAR(e["y1"].get<double>(), y1, 1e-9);
    EXPECT_NEAR(e["x2"].get<double>(), x2, 1e-9);
    EXPECT_NEAR(e["y2"].get<double>(), y2, 1e-9);
}

TEST(ProbeSdl, LineAndArc) {
    // The line goes up at the starting heading of 90 and turns right to 0. The arc then bends
    // right about the origin, and the heading 0 - 90 is reported as 270.
    json j = Probe("'D10,90 A90,10'");
    EXPECT_EQ(j["result"], 0);
    EXPECT_EQ(j["message"], "Shape OK, enter a command...");
    const json& s = j["slot"];
    EXPECT_EQ(s["heading"], 270);
    EXPECT_EQ(s["endx"], 10);
    EXPECT_EQ(s["endy"], 0);
    EXPECT_NEAR(s["minx"].get<double>(), 0, 1e-6);
    EXPECT_NEAR(s["miny"].get<double>(), 0, 1e-6);
    EXPECT_NEAR(s["maxx"].get<double>(), 10, 1e-6);
    EXPECT_NEAR(s["maxy"].get<double>(), 10, 1e-6);
    EXPECT_EQ(s["nopen"], 1);
    EXPECT_EQ(s["nsegs"], 2);
    ASSERT_EQ(j["elements"].size(), 2u);
    ExpectElement(j["elements"][0], "line", 0, 0, 0, 10);
    ExpectElement(j["elements"][1], "arc", 0, 10, 10, 0);
    EXPECT_EQ(j["elements"][1]["cx"], 0);
    EXPECT_EQ(j["elements"][1]["cy"], 0);
    EXPECT_EQ(j["elements"][1]["sweep"], 90);
    EXPECT_EQ(j["elements"][1]["cut"], true);
}

TEST(ProbeSdl, HeadingsCurvesAndReflection) {
    // A negative sweep bends left, which puts the centre at (-10, 0) and turns the heading from 90
    // to 180.
    json a = Probe("A-90,10");
    ExpectElement(a["elements"][0], "arc", 0, 0, -10, 10);
    EXPECT_EQ(a["elements"][0]["cx"], -10);
    EXPECT_EQ(a["slot"]["heading"], 180);

    // H turns to the right of the current heading: 90 + 300 = 390, wrapped to 30.
    EXPECT_EQ(Probe("H-300")["slot"]["heading"], 30);

    json v = Probe("V10,3");
    ASSERT_EQ(v["elements"].size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(v["elements"][i]["kind"], "jump");
        EXPECT_EQ(v["elements"][i]["skip"], true);
        EXPECT_EQ(v["elements"][i]["cut"], false);
    }
    ExpectElement(v["elements"][1], "jump", 0, 0, 0, 10);
    // This equals 2 * atan(5 / 3), the sweep over a chord of 10 whose centre lies 3 from the
    // chord's middle.
    EXPECT_NEAR(v["elements"][2]["sweep"].get<double>(), 118.0725, 1e-4);
    EXPECT_EQ(v["slot"]["heading"], 90);

    // The path up and right to (10, 10) is mirrored across the line from its start to its end, and
    // returns through (10, 0) to close.
    json r = Probe("'D10 H90 D10 %'", "");
    const json& el = r["elements"];
    ASSERT_EQ(el.size(), 5u);
    ExpectElement(el[0], "jump", 0, 0, 10, 10);
    ExpectElement(el[4], "line", 10, 0, 0, 0);
    EXPECT_EQ(r["slot"]["heading"], 180);
    EXPECT_EQ(r["slot"]["nclosed"], 1);
}

TEST(ProbeSdl, StandardInputAndFailures) {
    // The A lacks its degrees, and the valid D5 before it leaves no element either.
    json j = Probe("-", "D5A");
    EXPECT_EQ(j["result"], 40);
    EXPECT_EQ(j["message"], "Enter the degrees of arc");
    EXPECT_TRUE(j["elements"].empty());

    json m = Probe("--metric 'J5! D2 W90,3@'");
    EXPECT_EQ(m["result"], 0);
    EXPECT_EQ(m["elements"][0]["jumpflag"], 2);
}

// A build that runs out of memory is the command's failure: a message and
// a non-zero exit, never a result printed as if the shape had been built.
TEST(ProbeSdl, RunningOutOfMemoryIsAFailureWithItsMessage) {
    if (!morv::test::kAddressSpaceLimited) GTEST_SKIP() << "a sanitizer's shadow memory has no fixed size";
    // The order of the redirections matters: standard error joins the pipe before standard output
    // is discarded.
    const std::string cmd = "ulimit -v 200000; " + std::string(MORV_PROBE) + " sdl 'R{D1H1},999000' 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) err.append(buf, n);
    const int rc = pclose(p);
    // A probe ended by a signal has no exit status to read below.
    ASSERT_TRUE(WIFEXITED(rc)) << err;
    EXPECT_EQ(WEXITSTATUS(rc), 1) << err;
    EXPECT_NE(err.find("morv-probe: Out of memory"), std::string::npos) << err;
}

}  // namespace
