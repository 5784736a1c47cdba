#include "sdl/process_cad.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/globals.h"
#include "core/slot_plotter.h"
#include "platform/memory_settings_store.h"

namespace morv {
namespace {

// Stands in for the parser: the text is the tokens themselves, separated by
// blanks, "," for the argument separator; "FAIL<n>" fails with code n.
int16_t TokenParse(std::string_view text, ShapeSlot& slot, std::vector<std::string>& tokens) {
    std::istringstream in{std::string(text)};
    std::string word;
    while (in >> word) {
        if (word.rfind("FAIL", 0) == 0) return static_cast<int16_t>(std::stoi(word.substr(4)));
        std::string t;
        for (char c : word) {
            if (c == ',') t += ArgSep;
            else if (c == '_') t += ' ';
            else t += c;
        }
        tokens.push_back(t);
        slot.active = true;
    }
    return 0;
}

struct RecordingPlotter : ISlotPlotter {
    std::vector<int> slots;
    std::vector<std::size_t> sizes;
    void PlotSlot(int slot) override {
        slots.push_back(slot);
        sizes.push_back(WorkChain.size());
    }
};

class ProcessCADTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProjectState();
        hooks.parse = TokenParse;
        hooks.plotter = &plotter;
        hooks.showStatus = [this](const std::string& m) { status = m; };
    }
    int16_t Run(const char* text, int slot = 2) { return ProcessCAD(text, slot, hooks); }

    RecordingPlotter plotter;
    std::string status;
    CadHooks hooks;
};

TEST_F(ProcessCADTest, BuildsTheSlot) {
    EXPECT_EQ(Run("TRA10,90 ARC90,10"), 0);
    const ShapeSlot& s = ShapeSlots[2];
    EXPECT_EQ(status, "Shape OK, enter a command...");
    EXPECT_EQ(s.result, 0);
    EXPECT_TRUE(s.active);
    ASSERT_EQ(s.chain.size(), 2u);
    EXPECT_EQ(s.chain, WorkChain);
    EXPECT_NEAR(s.heading, 270, 1e-9);
    EXPECT_EQ(s.nsegs, 2);
    EXPECT_EQ(s.nopen, 1);
    EXPECT_TRUE(s.hasgeom);
    EXPECT_EQ(plotter.slots, std::vector<int>{2});
}

TEST_F(ProcessCADTest, ConstructionElementsComeFirst) {
    EXPECT_EQ(Run("CRV0,1,10,3"), 0);
    const ShapeSlot& s = ShapeSlots[2];
    ASSERT_EQ(s.chain.size(), 3u);
    EXPECT_TRUE(s.chain[0].skip);
    EXPECT_TRUE(s.chain[1].skip);
    EXPECT_TRUE(s.chain[2].cut);
    EXPECT_EQ(s.nsegs, 1);  // construction is not counted
    EXPECT_EQ(DChain, WorkChain);
}

TEST_F(ProcessCADTest, ClosesAndHand) {
    EXPECT_EQ(Run("TRA10 HED90 TRA10 HED90 TRA10 &__"), 0);
    const ShapeSlot& s = ShapeSlots[2];
    EXPECT_EQ(s.chain.back().p2, (Point3{0, 0, 0}));
    EXPECT_EQ(s.nclosed, 1);
    EXPECT_EQ(s.hand, 1);
}

TEST_F(ProcessCADTest, FailuresKeepTheLastGoodShape) {
    ASSERT_EQ(Run("TRA5 HED90"), 0);
    const ShapeSlot good = ShapeSlots[2];
    const ElementList work = WorkChain;

    EXPECT_EQ(Run("TRA7 FAIL40"), 40);
    EXPECT_EQ(ShapeSlots[2].result, 40);
    EXPECT_TRUE(ShapeSlots[2].active);
    EXPECT_EQ(ShapeSlots[2].chain, good.chain);
    EXPECT_EQ(WorkChain, work);

    // Parsed, but no tangent exists: the pipeline's own code.
    EXPECT_EQ(Run("TRA7 TLN10,-5,0,3,0"), sdlcode::NoGeometry);
    EXPECT_EQ(status, "Shape cannot be drawn with these values");
    EXPECT_EQ(ShapeSlots[2].chain, good.chain);
    EXPECT_EQ(ShapeSlots[2].heading, good.heading);
    EXPECT_EQ(ShapeSlots[2].nsegs, good.nsegs);
    EXPECT_EQ(WorkChain, work);
    EXPECT_EQ(plotter.slots.size(), 1u);
}

TEST_F(ProcessCADTest, EmptyProgramEmptiesTheSlot) {
    ASSERT_EQ(Run("TRA5"), 0);
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(status, "Shape OK, enter a command...");
    EXPECT_FALSE(ShapeSlots[2].active);
    EXPECT_TRUE(ShapeSlots[2].chain.empty());
    EXPECT_TRUE(WorkChain.empty());
    EXPECT_EQ(ShapeSlots[2].nsegs, 0);
    EXPECT_EQ(plotter.sizes.back(), 0u);
}

TEST_F(ProcessCADTest, ReadsTheToleranceFromTheSettings) {
    MemorySettingsStore settings;
    settings.SaveSetting("Options", "DXFCOU", "0.5");
    hooks.settings = &settings;
    EXPECT_EQ(Run("LIN10,0 LIN10,10 LIN0.3,0"), 0);
    EXPECT_EQ(ShapeSlots[2].nclosed, 1);
}

TEST_F(ProcessCADTest, ARunUnderWayRefusesAnother) {
    int16_t inner = -1;
    hooks.parse = [&](std::string_view text, ShapeSlot& slot, std::vector<std::string>& tokens) {
        inner = ProcessCAD("TRA99", 3, hooks);
        return TokenParse(text, slot, tokens);
    };
    EXPECT_EQ(Run("TRA5"), 0);
    EXPECT_EQ(inner, 193);
    EXPECT_TRUE(ShapeSlots[3].chain.empty());
    EXPECT_EQ(ShapeSlots[2].chain.size(), 1u);
}

}  // namespace
}  // namespace morv
