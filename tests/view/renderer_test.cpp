#include "view/renderer.h"

#include <gtest/gtest.h>

#include "view/display_lists.h"
#include "view/recording_gl_sink.h"
#include "view_fixtures.h"

using namespace morv;
using namespace morv::test;

namespace {
class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestGrid();
        ShapeSlots[0].display = false;
        GLAspect = 2;
    }
    void Frame(double w = 400, double h = 200) {
        gl.calls.clear();
        RenderMain(gl, w, h);
    }
    RecordingGlSink gl;
};
}  // namespace

TEST_F(Renderer, WithNothingDisplayedTheFitShowsFourUnitsAboutTheOriginWithGridAndAxes) {
    ViewAutoScale = ViewGrid = ViewAxis = ViewHead = true;
    ViewCenterX = 7;
    Frame();
    EXPECT_EQ(ViewScale, 4.0);
    EXPECT_EQ(ViewLeft, -4);
    EXPECT_EQ(ViewTop, 2);
    auto shapes = Shapes(gl.calls);
    ASSERT_EQ(shapes.size(), 2u);  // grid, axes
    EXPECT_EQ(shapes[0].vertices[0].z, -0.9);
    EXPECT_EQ(shapes[1].vertices.size(), 4u);
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::CallList), 0);
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::PushMatrix), CountOps(gl.calls, GlCall::Op::PopMatrix));
}

TEST_F(Renderer, APendingPanMovesTheCentreOnceAndIsConsumed) {
    ViewScale = 10;
    ViewPanX = 40;   // 40 of 400 pixels to the right
    ViewPanY = -20;  // 20 of 200 pixels up
    Frame();
    EXPECT_DOUBLE_EQ(ViewCenterX, -2);
    EXPECT_DOUBLE_EQ(ViewCenterY, -1);
    EXPECT_EQ(ViewPanX, 0);
    Frame();
    EXPECT_DOUBLE_EQ(ViewCenterX, -2);
}

TEST_F(Renderer, DisplayedSlotsCallTheirListsUnderTheirNamesWithIndicators) {
    ShapeSlots[3].display = true;
    ShapeSlots[3].heading = 0;
    ShapeSlots[3].endx = 5;
    ShapeSlots[4].display = true;
    ShapeSlots[4].source = ssCAD;
    ViewHead = ViewArrows = ViewSegNr = true;
    SegArrowList[3] = {SegArrow{}, SegArrow{{1, 2, 0}, 30}, SegArrow{{3, 4, 0}, 60}};
    ViewScale = 22;
    Frame();
    std::vector<uint32_t> called;
    std::vector<double> rotations;
    for (auto& c : gl.calls) {
        if (c.op == GlCall::Op::CallList) called.push_back(c.id);
        if (c.op == GlCall::Op::Rotate) rotations.push_back(c.v[0]);
    }
    // slot 3: geometry, heading, two arrows; slot 4 (a drawing): geometry only.
    EXPECT_EQ(called, (std::vector<uint32_t>{4, kListHeading, kListArrow, kListArrow, 5}));
    EXPECT_EQ(rotations, (std::vector<double>{-90, 30, 60}));  // heading 0 points along +X
    auto texts = Texts(gl.calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "2");
    EXPECT_EQ(texts[1].at, (GlVertex{3, 4, -0.7}));
}

TEST_F(Renderer, ChainNumbersStartAtOneAtEachChainStart) {
    ShapeSlots[0].display = true;
    ViewChainNr = true;
    Cgrp = {ChainOf({Line(1, 1, 2, 2)}), ChainOf({Line(5, 6, 7, 7)})};
    Frame();
    auto texts = Texts(gl.calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "2");
    EXPECT_EQ(texts[1].at, (GlVertex{5, 6, -0.6}));
    EXPECT_EQ(texts[1].font, GlFont::Helvetica12);
}

TEST_F(Renderer, GridLinesAreWholeStepsAndAHopelessGridIsLeftOut) {
    ViewGrid = true;
    GLAspect = 28.9 / 14.0;
    ViewScale = 14;
    ViewCenterX = (25.2 - 3.7) / 2;
    ViewCenterY = 5.8;  // y -1.2 .. 12.8
    Frame();
    auto grid = Shapes(gl.calls);
    ASSERT_EQ(grid.size(), 1u);
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < grid[0].vertices.size(); i += 2) {
        const GlVertex& a = grid[0].vertices[i];
        const GlVertex& b = grid[0].vertices[i + 1];
        if (a.y == b.y) ys.push_back(a.y);
        else xs.push_back(a.x);
    }
    EXPECT_EQ(ys, (std::vector<double>{0, 10}));
    EXPECT_EQ(xs, (std::vector<double>{0, 10, 20}));
    // A tiny step over a wide view, and a step of zero: no grid, no stall.
    for (float step : {1e-4f, 0.0f, -3.0f}) {
        GridSpacing = step;
        ViewScale = 1e6;
        Frame();
        EXPECT_TRUE(Shapes(gl.calls).empty());
    }
}

TEST_F(Renderer, IndicatorListsHoldTheirShapes) {
    ColHead = 255;
    BuildHeadingIndicator(gl);
    BuildOriginIndicator(gl);
    BuildSegArrows(gl);
    auto head = Shapes(gl.List(kListHeading));
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].vertices[0], (GlVertex{0, 1, -0.5}));
    EXPECT_EQ(head[0].r, 1);
    EXPECT_EQ(Shapes(gl.List(kListOrigin))[0].vertices.size(), 6u);
    EXPECT_EQ(Shapes(gl.List(kListArrow))[0].prim, GlPrim::LineStrip);
}

TEST_F(Renderer, ThePreviewDrawsOnlyItsSlotWithThePreviewList) {
    PathShape = 2;
    ShapeSlots[2].display = true;
    ShapeSlots[2].maxx = 20;
    ShapeSlots[2].maxy = 10;
    ShapeSlots[5].display = true;
    ViewAutoScale = true;
    CLAspect = 2;
    RenderNewCL(gl, 400, 200);
    std::vector<uint32_t> called;
    for (auto& c : gl.calls)
        if (c.op == GlCall::Op::CallList) called.push_back(c.id);
    EXPECT_EQ(called, (std::vector<uint32_t>{3, PreviewList(2)}));
    EXPECT_DOUBLE_EQ(CLViewScale, 13);
    EXPECT_EQ(ViewScale, 4.0);  // the main window is untouched
}
