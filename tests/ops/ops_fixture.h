#pragma once
// A fresh settings store with the start-up defaults and an empty tool
// library in a temporary folder, for the tests of the tool logic.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"
#include "test_chains.h"

namespace morv::test {

inline std::filesystem::path FreshTempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("morv-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Makes slot i a valid 10 x 10 square: one closed chain of four segments.
inline void SquareSlot(int i) {
    ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
    s.active = true;
    s.hasgeom = true;
    s.nclosed = 1;
    s.nsegs = 4;
    s.grp = {Chain({Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0)}, true)};
}

class OpsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTempDir("ops");
        SetupReg(settings, "/tmp/Morv.tap");
        ASSERT_TRUE(lib.Open((dir / "morv.db").string())) << lib.OpenError();
    }
    void TearDown() override {
        lib.Close();
        std::filesystem::remove_all(dir);
    }

    // A tool with the given number, type and description; other fields as a
    // 6 mm HSS two-flute end mill.
    ToolRecord Tool(double nr, int type = ttEndmill, const std::string& desc = "") {
        ToolRecord r;
        r.toolnr = nr;
        r.Type = type;
        r.Description = desc;
        r.Diameter = 6;
        r.ismetric = 1;
        r.Teeth = 2;
        r.ToothLoadMin = 0.025;
        r.ToothLoadMax = 0.25;
        r.PlungePct = 50;
        return r;
    }

    std::filesystem::path dir;
    MemorySettingsStore settings;
    ToolLibrary lib;
};

}  // namespace morv::test
