// The wizards that ship with the program, read as the parameter window does
// with their default values: every shape they write draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "probe_run.h"

namespace {

using nlohmann::json;

// A text as one shell word in single quotes.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(ProbeWizard, EveryShippedWizardDrawsInBothUnits) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(MORV_WIZARDS)) {
        if (e.path().extension() != ".mvz") continue;
        ++files;
        for (const char* unit : {"", "--metric "}) {
            json w = morv::test::RunProbe("wizard", unit + Quoted(e.path().string()));
            EXPECT_EQ(w["fault"], "") << e.path();
            ASSERT_FALSE(w["texts"].empty()) << e.path();
            for (const auto& text : w["texts"]) {
                json s = morv::test::RunProbe("sdl", unit + Quoted(text.get<std::string>()));
                EXPECT_EQ(s["result"], 0) << e.path() << "\n" << text.get<std::string>() << "\n" << s["message"];
                EXPECT_GT(s["slot"]["nsegs"].get<int>(), 0) << e.path();
            }
        }
    }
    EXPECT_GE(files, 3);
}

// The bolt circle does what its description says: the holes as full
// circles to cut in the first slot, their centres as points to drill (and
// nothing else) in the next.
TEST(ProbeWizard, TheBoltCircleGivesCirclesToCutAndCentresToDrill) {
    json w = morv::test::RunProbe("wizard", Quoted(std::string(MORV_WIZARDS) + "/boltcircle.mvz"));
    ASSERT_EQ(w["texts"].size(), 2u);
    json holes = morv::test::RunProbe("sdl", Quoted(w["texts"][0].get<std::string>()));
    EXPECT_EQ(holes["slot"]["nclosed"], 6);
    EXPECT_EQ(holes["slot"]["npoints"], 0);
    json centres = morv::test::RunProbe("sdl", Quoted(w["texts"][1].get<std::string>()));
    EXPECT_EQ(centres["slot"]["npoints"], 6);
    EXPECT_EQ(centres["slot"]["nsegs"], 6);  // points only: the drilling cycles take it
    EXPECT_NEAR(centres["slot"]["maxx"].get<double>(), 2, 1e-9);  // on the 4 in circle
}

// Texts go out as JSON whatever bytes they hold: control characters escaped,
// bytes that are not UTF-8 as U+FFFD.
TEST(ProbeWizard, AnyBytesOfATextGiveJson) {
    const auto path = std::filesystem::temp_directory_path() / ("morv_probe_bytes_" + std::to_string(::getpid()) + ".mvz");
    std::ofstream(path, std::ios::binary) << "<wizard><title>A&#1;B\"\\\xe9</title>"
                                             "<SDL><shape>D1</shape></SDL></wizard>";
    const json w = morv::test::RunProbe("wizard", Quoted(path.string()));
    std::filesystem::remove(path);
    EXPECT_EQ(w["title"], "A\u0001B\"\\\ufffd");
}

}  // namespace
