#include "sdl/process_cad.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/slot_plotter.h"
#include "core/tracer.h"
#include "child_process.h"
#include "platform/memory_settings_store.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "view/display_lists.h"
#include "view/recording_gl_sink.h"

namespace morv {
namespace {

// Builds the slot's lists on a recording sink, as the main view would, and
// remembers what it was asked to draw.
struct RecordingPlotter : ISlotPlotter {
    std::vector<int> slots;
    std::vector<std::size_t> sizes;
    void PlotSlot(int slot) override {
        slots.push_back(slot);
        sizes.push_back(WorkChain.size());
        RecordingGlSink gl;
        ViewState view;
        PlotChain(gl, view, slot);
    }
};

class ProcessCADTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.plotter = &plotter;
        hooks.showStatus = [this](const std::string& m) { status = m; };
    }
    int16_t Run(const char* text, int slot = 2) { return ProcessCAD(text, slot, hooks); }
    const ShapeSlot& Slot() const { return ShapeSlots[2]; }
    // The shape's own elements, after the construction ones.
    ElementList Shape() const {
        ElementList out;
        for (const ChainElement& e : Slot().chain)
            if (!(e.skip && !e.cut)) out.push_back(e);
        return out;
    }

    RecordingPlotter plotter;
    std::string status;
    CadHooks hooks;
};

void ExpectPoint(const Point3& p, double x, double y, double eps = 1e-9) {
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

TEST_F(ProcessCADTest, LineThenArcGivesTheWholeSlot) {
    EXPECT_EQ(Run("D10,90 A90,10"), 0);
    EXPECT_EQ(status, "Shape OK, enter a command...");
    const ShapeSlot& s = Slot();
    EXPECT_EQ(s.result, 0);
    EXPECT_TRUE(s.active);
    ASSERT_EQ(s.chain.size(), 2u);
    EXPECT_EQ(s.chain, WorkChain);
    ExpectPoint(s.chain[0].p1, 0, 0);
    ExpectPoint(s.chain[0].p2, 0, 10);
    ExpectPoint(s.chain[1].p2, 10, 0);
    ExpectPoint(s.chain[1].center, 0, 0);
    EXPECT_EQ(s.chain[1].sweep, 90);
    EXPECT_EQ(s.heading, 270);
    EXPECT_EQ(s.endx, 10);
    EXPECT_EQ(s.endy, 0);
    EXPECT_NEAR(s.minx, 0, 1e-6);
    EXPECT_NEAR(s.miny, 0, 1e-6);
    EXPECT_NEAR(s.maxx, 10, 1e-6);
    EXPECT_NEAR(s.maxy, 10, 1e-6);
    EXPECT_EQ(s.nsegs, 2);
    EXPECT_EQ(s.nopen, 1);
    EXPECT_EQ(s.nclosed, 0);
    EXPECT_TRUE(s.hasgeom);
    EXPECT_EQ(plotter.slots, std::vector<int>{2});
    EXPECT_EQ(ShapeTokens.size(), 2u);
}

TEST_F(ProcessCADTest, HeadingsAndCurves) {
    ASSERT_EQ(Run("A-90,10"), 0);
    ExpectPoint(Slot().chain[0].p2, -10, 10);
    ExpectPoint(Slot().chain[0].center, -10, 0);
    EXPECT_EQ(Slot().heading, 180);

    ASSERT_EQ(Run("H-300"), 0);
    EXPECT_EQ(Slot().heading, 30);

    ASSERT_EQ(Run("V10,3"), 0);
    ASSERT_EQ(Slot().chain.size(), 3u);  // two construction lines, then the arc
    EXPECT_TRUE(Slot().chain[0].skip && !Slot().chain[0].cut);
    EXPECT_TRUE(Slot().chain[1].skip && !Slot().chain[1].cut);
    EXPECT_NEAR(Slot().chain[2].sweep, 118.0725, 1e-4);
    EXPECT_EQ(Slot().heading, 90);
    EXPECT_EQ(Slot().nsegs, 1);  // construction is never counted
    // The construction elements stay in DChain alone.
    EXPECT_EQ(DChain, ElementList(WorkChain.begin(), WorkChain.begin() + 2));
}

TEST_F(ProcessCADTest, ReflectClosesTheSquare) {
    ASSERT_EQ(Run("D10 H90 D10 %"), 0);
    ElementList shape = Shape();
    ASSERT_EQ(shape.size(), 4u);
    EXPECT_EQ(shape.back().p2, (Point3{0, 0, 0}));
    EXPECT_EQ(Slot().heading, 180);
    EXPECT_EQ(Slot().nclosed, 1);
    EXPECT_EQ(Slot().hand, 1);  // up, right, down, back: clockwise
}

TEST_F(ProcessCADTest, CloseAndHand) {
    ASSERT_EQ(Run("M5,0 D10 H-90 D10 H-90 D10 &"), 0);
    EXPECT_EQ(Slot().chain.back().p2, (Point3{5, 0, 0}));
    EXPECT_EQ(Slot().nclosed, 1);
    EXPECT_EQ(Slot().hand, 0);

    // A D bounded by an arc: along the bottom, then counter-clockwise back
    // over the top.
    ASSERT_EQ(Run("M-1,0 H=0 D2 H=90 A-180,1"), 0);
    EXPECT_EQ(Slot().nclosed, 1);
    EXPECT_EQ(Slot().hand, 0);
    ASSERT_EQ(Run("M-1,0 H=0 D2 H=270 A180,1"), 0);  // the same under the bottom
    EXPECT_EQ(Slot().hand, 1);
}

TEST_F(ProcessCADTest, FailuresKeepTheLastGoodShape) {
    ASSERT_EQ(Run("D5 H90"), 0);
    const ShapeSlot good = Slot();
    const ElementList work = WorkChain;

    EXPECT_EQ(Run("D7 D5A"), 40);
    EXPECT_EQ(status, "Enter the degrees of arc");
    EXPECT_EQ(Slot().result, 40);
    EXPECT_TRUE(Slot().active);
    EXPECT_EQ(Slot().chain, good.chain);
    EXPECT_EQ(WorkChain, work);

    // Parsed, but the curve's values reach beyond any number: the
    // pipeline's own code, and nothing of the run is kept.
    std::string huge = "D" + std::string(308, '9') + " D" + std::string(308, '9');
    EXPECT_EQ(Run(huge.c_str()), sdlcode::NoGeometry);
    EXPECT_EQ(status, "Shape cannot be drawn with these values");
    EXPECT_EQ(Slot().chain, good.chain);
    EXPECT_EQ(Slot().heading, good.heading);
    EXPECT_EQ(Slot().nsegs, good.nsegs);
    EXPECT_EQ(Slot().endy, good.endy);
    EXPECT_EQ(WorkChain, work);
    EXPECT_EQ(plotter.slots.size(), 1u);
}

// Far out (1E+300) a step of the program is lost in the coordinates: the
// line or arc it draws would hold no length, or not the length asked. The
// build fails with the pipeline's own code, not "Shape OK", and keeps the
// last good shape; near the largest coordinate a drawing holds (1E+12),
// where each step is still held, the shape is built.
TEST_F(ProcessCADTest, StepsTheCoordinatesCannotHoldFail) {
    ASSERT_EQ(Run("D5 H90"), 0);
    const ElementList good = Slot().chain;
    const std::string far = "M1" + std::string(300, '0') + ",1" + std::string(300, '0');
    const struct {
        std::string program;
        int16_t code;
    } cases[] = {
        {far + " D1", sdlcode::NoGeometry},
        {far + " H45 D1", sdlcode::NoGeometry},
        {far + " A90,1", sdlcode::NoGeometry},
        {"M0,1" + std::string(17, '0') + " D2.5", sdlcode::NoGeometry},  // 1E+17: steps of 16
        {"M1000000000000,1000000000000 D1 H90 D.5 A90,2", sdlcode::Ok},
        {"M1000000000000,0 D.00001 H90 D0", sdlcode::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(Run(c.program.c_str()), c.code);
        if (c.code == sdlcode::Ok) {
            EXPECT_EQ(status, "Shape OK, enter a command...");
            continue;
        }
        EXPECT_EQ(status, "Shape cannot be drawn with these values");
        EXPECT_EQ(Slot().chain, good);
        ASSERT_EQ(Run("D5 H90"), 0);
    }
}

// A 220-byte program that doubles its chain at every mirror: without a
// bound it needs some 7 GB. It fails with its own code within a few hundred
// megabytes, and the slot keeps its last good shape.
TEST_F(ProcessCADTest, ShapesBeyondTheElementBoundFailWithinBoundedMemory) {
    ErrH.SetDestination(::testing::TempDir() + "process_cad_error.log");
    ASSERT_EQ(Run("D5 H90"), 0);
    const ElementList good = Slot().chain;
    std::string doubling;
    for (int i = 0; i < 22; ++i) doubling += "M20,0D10^&";
    EXPECT_TRUE(test::WithinAddressSpace(std::size_t{768} << 20, [&] {
        return Run(doubling.c_str()) == sdlcode::TooManyElements &&
               status == "Shape has too many elements to draw (more than 1000000)" &&
               Slot().result == sdlcode::TooManyElements && Slot().chain == good;
    }));
}

// Esc stops a long build; the slot keeps its last good shape.
TEST_F(ProcessCADTest, AStoppedBuildKeepsTheLastGoodShape) {
    ASSERT_EQ(Run("D5 H90"), 0);
    const ElementList good = Slot().chain;
    hooks.stop = [] { return true; };
    EXPECT_EQ(Run("R{D1H1},100000"), sdlcode::UserAbort);
    EXPECT_EQ(status, "User hit ESC");
    EXPECT_EQ(Slot().result, sdlcode::UserAbort);
    EXPECT_EQ(Slot().chain, good);
}

TEST_F(ProcessCADTest, EmptyProgramEmptiesTheSlot) {
    ASSERT_EQ(Run("D5"), 0);
    EXPECT_EQ(Run("/ only a comment"), 0);
    EXPECT_EQ(status, "Shape OK, enter a command...");
    EXPECT_FALSE(Slot().active);
    EXPECT_TRUE(Slot().chain.empty());
    EXPECT_TRUE(WorkChain.empty());
    EXPECT_EQ(Slot().nsegs, 0);
    EXPECT_EQ(plotter.sizes.back(), 0u);
}

TEST_F(ProcessCADTest, ReadsTheToleranceFromTheSettings) {
    MemorySettingsStore settings;
    settings.SaveSetting("Options", "DXFCOU", "0.5");
    hooks.settings = &settings;
    EXPECT_EQ(Run("E10,0 E10,10 E0.3,0"), 0);
    EXPECT_EQ(Slot().nclosed, 1);
}

TEST_F(ProcessCADTest, FaultsOfTheRunAreNeverASuccess) {
    ErrH.SetDestination(::testing::TempDir() + "process_cad_error.log");
    EXPECT_EQ(Run("D5", 11), sdlcode::RunFailed);
    struct Failing : ISlotPlotter {
        void PlotSlot(int) override { Fail(err::InvalidArgument, "no view"); }
    } failing;
    hooks.plotter = &failing;
    EXPECT_EQ(Run("D5"), sdlcode::RunFailed);
}

TEST_F(ProcessCADTest, ARunUnderWayRefusesAnother) {
    int16_t inner = -1;
    hooks.parse = [&](std::string_view text, ShapeSlot& slot, std::vector<std::string>& tokens) {
        inner = ProcessCAD("D99", 3, hooks);
        return ParseShape(text, slot, tokens);
    };
    EXPECT_EQ(Run("D5"), 0);
    EXPECT_EQ(inner, sdlcode::ParseBusy);
    EXPECT_TRUE(ShapeSlots[3].chain.empty());
    EXPECT_EQ(Slot().chain.size(), 1u);
}

}  // namespace
}  // namespace morv
