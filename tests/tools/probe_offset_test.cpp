// Runs morv-probe offset on shape programs and reads the resulting group.
#include <gtest/gtest.h>

#include <vector>

#include "probe_run.h"

namespace {

using nlohmann::json;

// Checks offsets and pocketing on a square of side 6. Each test puts a mode and its numbers before
// the same quoted shape, and the probe must exit 0 even when it refuses the offset, so a refusal
// is read from the result and message fields.
json Offset(const std::string& args) { return morv::test::RunProbe("offset", args); }

const char* kSquare6 = "'D6,90 D6,90 D6,90 D6,90'";

TEST(ProbeOffset, OutAndInOfASquare) {
    json out = Offset(std::string("out 2 ") + kSquare6);
    EXPECT_EQ(out["result"], 0);
    EXPECT_EQ(out["message"], "");
    ASSERT_EQ(out["chains"].size(), 1u);
    // Four sides plus one joining element at each corner make 8.
    EXPECT_EQ(out["chains"][0]["elements"].size(), 8u);
    EXPECT_EQ(out["chains"][0]["closed"], true);
    json in = Offset(std::string("in 2 ") + kSquare6);
    const json& e = in["chains"][0]["elements"];
    ASSERT_EQ(e.size(), 4u);
    // A tool 2 wide keeps its centre 1 from the edge, so the square from 0 to 6 shrinks to 1 to 5.
    EXPECT_NEAR(e[0]["x1"].get<double>(), 1, 1e-9);
    EXPECT_NEAR(e[0]["y2"].get<double>(), 5, 1e-9);
}

TEST(ProbeOffset, PocketPassKinds) {
    json j = Offset(std::string("pocket 2 50 ") + kSquare6);
    ASSERT_EQ(j["chains"].size(), 1u);
    EXPECT_EQ(j["chains"][0]["passkind"].get<std::vector<int>>(), (std::vector<int>{1, 2, 2, 2, 2, 2, 2, 2, 3}));
}

TEST(ProbeOffset, RefusedInputSaysWhyAndKeepsTheShape) {
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case& c : {Case{"pocket 2 0 ", "Enter a stepover percentage >= 1"},
                          Case{"in 8 ", "Nothing is left inside a chain: no point of it lies farther than the "
                                        "tool's radius from its edge; use a smaller tool"}}) {
        SCOPED_TRACE(c.args);
        json j = Offset(std::string(c.args) + kSquare6);
        EXPECT_EQ(j["result"], 5);
        EXPECT_EQ(j["message"], c.message);
        ASSERT_EQ(j["chains"].size(), 1u);
        EXPECT_EQ(j["chains"][0]["elements"].size(), 4u);
        EXPECT_EQ(j["chains"][0]["passkind"].get<std::vector<int>>(), (std::vector<int>{0, 0, 0, 0}));
    }
}

}  // namespace
