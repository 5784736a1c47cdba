// Runs morv-probe backplot as a user would and reads its JSON.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "core/file_io.h"
#include "probe_run.h"
#include "view/backplot_program.h"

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

namespace {

// A file in the temporary folder, removed afterwards.
struct TempFile {
    explicit TempFile(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {}
    ~TempFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

}  // namespace

// A file beyond the readers' limit is refused with their message, before
// anything is read; the probe ends with its own message either way.
TEST(ProbeBackPlot, RefusesAFileBeyondTheReadersLimit) {
    TempFile big("morv_probe_big.ngc");
    std::ofstream(big.path) << "G1 X1\n";
    std::filesystem::resize_file(big.path, morv::kMaxReadBytes + 1);  // sparse: no disk used
    std::string err;
    EXPECT_EQ(morv::test::RunProbeStatus("backplot", big.path.string(), err), 1);
    EXPECT_NE(err.find("morv-probe: Path/File access error"), std::string::npos) << err;
    EXPECT_NE(err.find("is too large to read"), std::string::npos) << err;
}

// The JSON of 200,000 moves is written as it goes: the probe holds the
// program and its model, not a document of every move (which took some
// 200 MB).
TEST(ProbeBackPlot, WritesItsJsonAsItGoes) {
    if (!morv::test::kAddressSpaceLimited) GTEST_SKIP() << "a sanitizer's shadow memory has no fixed size";
    TempFile program("morv_probe_200k.ngc");
    {
        std::ofstream f(program.path);
        for (int i = 0; i < 200000; ++i) f << "G01 X" << i % 100 << ".0000 Y2.0000 Z-1.0000\n";
    }
    const std::string cmd = std::string(MORV_PROBE) + " backplot " + program.path.string() + " >/dev/null";
    EXPECT_TRUE(morv::test::InChild([] { return true; },
                                    [&] {
                                        if (std::system(cmd.c_str()) != 0) return false;
                                        rusage r{};
                                        getrusage(RUSAGE_CHILDREN, &r);
                                        return r.ru_maxrss < 80 * 1024;  // kilobytes
                                    }));
}

// A program of more lines than the back plot holds (here blank ones, which
// cost most for their size: a line start each) is refused with a message
// before its model takes memory; within the bound it is read.
TEST(ProbeBackPlot, RefusesAProgramOfMoreLinesThanTheBackPlotHolds) {
    TempFile program("morv_probe_lines.ngc");
    {
        std::ofstream f(program.path, std::ios::binary);
        const std::string lines(morv::kMaxBackPlotLines + 1, '\n');
        f.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    }
    std::string err;
    EXPECT_EQ(morv::test::RunProbeStatus("backplot", program.path.string(), err), 1);
    EXPECT_NE(err.find("morv-probe: The program has 10000001 lines: the back plot reads programs of up to "
                       "10000000 lines."),
              std::string::npos)
        << err;
    std::filesystem::resize_file(program.path, morv::kMaxBackPlotLines);
    EXPECT_EQ(morv::test::RunProbeStatus("backplot", program.path.string(), err), 0) << err;
}
