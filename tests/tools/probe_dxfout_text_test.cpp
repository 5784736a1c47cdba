// Runs morv-probe dxfout and text as a user would: a project's slots out as
// DXF (a program slot run for the export), and text in DejaVu Sans.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "probe_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ProbeDxfOut : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morv_probe_dxfout_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The probe project with a shape program "D10 A360,5" in slot 2,
        // whose flat chain a project file does not hold.
        std::string text = ReadAll(fs::path(MORV_TEST_DATA) / "gcode" / "probe_project.mvj");
        const std::string empty = "0,0,#FALSE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"";
        const std::size_t at = text.find(empty);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, empty.size(), "0,0,#TRUE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"D10 A360,5\"\r\n\"ZZ\"");
        project = (dir / "export.mvj").string();
        std::ofstream(project, std::ios::binary) << text;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string project;
};

TEST_F(ProbeDxfOut, ExportsDrawingAndProgramSlots) {
    const std::string out = (dir / "out.dxf").string();
    json j = morv::test::RunProbe("dxfout", project + " 0,2 " + out);
    // Slot 0: three lines and a half circle; slot 2: a line and a circle
    // that its group holds as two half arcs.
    EXPECT_EQ(j["entities"], (json{{"ARC", 3}, {"LINE", 4}})) << j.dump();
    const std::string text = ReadAll(out);
    EXPECT_EQ(text.rfind("0\r\nEOF\r\n"), text.size() - 8);
    EXPECT_NE(text.find("0\r\nLAYER\r\n2\r\n2\r\n"), std::string::npos);
}

TEST_F(ProbeDxfOut, RefusesBadSlotsAndLeavesNoFile) {
    const std::string out = (dir / "bad.dxf").string();
    const std::string cmd = std::string(MORV_PROBE) + " dxfout " + project + " 0,12 " + out + " >/dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(fs::exists(out));
}

TEST(ProbeText, DejaVuLettersAndSpaces) {
    json j = morv::test::RunProbe("text", "--metric 'DejaVu Sans' 72 'O O'");
    if (j["font"].get<std::string>().find("DejaVuSans.ttf") == std::string::npos)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    ASSERT_EQ(j["chains"].size(), 4u);
    for (const json& c : j["chains"]) EXPECT_TRUE(c["closed"].get<bool>());
    EXPECT_EQ(j["failed"], "");
    EXPECT_EQ(j["line_gap"], 0);
    // Two O's and a space, each 1612, 651 and 1612 font units wide.
    EXPECT_NEAR(j["next_x"].get<double>(), (1612.0 * 2 + 651) / 2048 * 25.4, 1e-9);
    EXPECT_EQ(j["family"], "DejaVu Sans");
    EXPECT_FALSE(j.contains("warning"));
    // A family that is not installed: the text is placed in another, which
    // the output names.
    j = morv::test::RunProbe("text", "'No Such Family Morv' 12 'O'");
    EXPECT_NE(j["warning"].get<std::string>().find("\"No Such Family Morv\" is not installed"), std::string::npos);
}

// A font whose glyph table runs past the end of its file: the probe says it
// is damaged and fails (it placed nothing and answered success).
TEST(ProbeText, ADamagedFontIsSaidAndFails) {
    const fs::path dir = fs::temp_directory_path() / ("morv-probe-font-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream in(std::string(MORV_TEST_DATA) + "/dxf/morv_fuzz_font.ttf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(font.substr(12 + 2 * 16, 4), "glyf");
    font[12 + 2 * 16 + 14] = '\x13';  // the glyph table 5012 bytes long, in a file of 804
    std::ofstream((dir / "damaged.ttf").string(), std::ios::binary) << font;
    std::ofstream((dir / "fonts.conf").string())
        << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir.string() << "</dir><cachedir>" << (dir / "cache").string()
        << "</cachedir></fontconfig>\n";
    const std::string cmd = "FONTCONFIG_FILE='" + (dir / "fonts.conf").string() + "' " + MORV_PROBE + " text MorvFuzz 12 A";
    int rc = 0;
    const std::string out = morv::test::ShellOutput(cmd, rc);
    EXPECT_NE(rc, 0) << out;
    const json j = json::parse(out);
    EXPECT_NE(j["error"].get<std::string>().find("damaged.ttf\" is damaged: its table \"glyf\" runs past the end"),
              std::string::npos)
        << out;
    fs::remove_all(dir);
}

}  // namespace
