#include "view/renderer.h"

#include <gtest/gtest.h>

#include <memory>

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
        view.aspect = 2;
    }
    void Frame(double w = 400, double h = 200) {
        gl.calls.clear();
        RenderMain(gl, view, dmNone, w, h);
    }
    RecordingGlSink gl;
    ViewState view;  // the main view's
};

// A list of one cut line.
std::unique_ptr<const ElementArrays> ListOf(const ChainElement& e) {
    auto list = std::make_unique<ElementArrays>();
    list->AddLine(Stroke::Cut, 1, e.p1.x, e.p1.y, e.p2.x, e.p2.y, 0);
    return list;
}
}  // namespace

TEST_F(Renderer, WithNothingDisplayedTheFitShowsFourUnitsAboutTheOriginWithGridAndAxes) {
    view.autoScale = view.grid = view.axis = view.head = true;
    view.centerX = 7;
    Frame();
    EXPECT_EQ(view.scale, 4.0);
    EXPECT_EQ(view.left, -4);
    EXPECT_EQ(view.top, 2);
    auto shapes = Shapes(gl.calls);
    ASSERT_EQ(shapes.size(), 2u);  // grid, axes
    EXPECT_EQ(shapes[0].vertices[0].z, -0.9);
    EXPECT_EQ(shapes[1].vertices.size(), 4u);
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::CallList), 0);
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::PushMatrix), CountOps(gl.calls, GlCall::Op::PopMatrix));
}

TEST_F(Renderer, APendingPanMovesTheCentreOnceAndIsConsumed) {
    view.scale = 10;
    view.panX = 40;   // 40 of 400 pixels to the right
    view.panY = -20;  // 20 of 200 pixels up
    Frame();
    EXPECT_DOUBLE_EQ(view.centerX, -2);
    EXPECT_DOUBLE_EQ(view.centerY, -1);
    EXPECT_EQ(view.panX, 0);
    Frame();
    EXPECT_DOUBLE_EQ(view.centerX, -2);
}

TEST_F(Renderer, DisplayedSlotsDrawTheirListsUnderTheirNamesWithIndicators) {
    ShapeSlots[3].display = true;
    ShapeSlots[3].heading = 0;
    ShapeSlots[3].endx = 5;
    ShapeSlots[4].display = true;
    ShapeSlots[4].source = ssCAD;
    ShapeSlots[5].display = false;
    for (int slot : {3, 4, 5}) gl.NewArrays(GeometryList(slot), ListOf(Line(slot, 0, slot, 1)));
    view.head = view.arrows = view.segNr = true;
    view.segArrows[3] = {SegArrow{}, SegArrow{{1, 2, 0}, 30}, SegArrow{{3, 4, 0}, 60}};
    view.scale = 22;
    Frame();
    std::vector<uint32_t> called;
    std::vector<double> rotations;
    for (auto& c : gl.calls) {
        if (c.op == GlCall::Op::CallList) called.push_back(c.id);
        if (c.op == GlCall::Op::Rotate) rotations.push_back(c.v[0]);
    }
    // slot 3: heading, two arrows; slot 4 (a drawing): its lines only.
    EXPECT_EQ(called, (std::vector<uint32_t>{kListHeading, kListArrow, kListArrow}));
    EXPECT_EQ(rotations, (std::vector<double>{-90, 30, 60}));  // heading 0 points along +X
    std::vector<std::vector<uint32_t>> names;
    for (const GlShape& s : Shapes(gl.calls))
        if (s.vertices.size() == 2 && s.vertices[0].y == 0) names.push_back(s.names);
    EXPECT_EQ(names, (std::vector<std::vector<uint32_t>>{{3}, {4}}));
    auto texts = Texts(gl.calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "2");
    EXPECT_EQ(texts[1].at, (GlVertex{3, 4, -0.7}));
}

// Numbers and arrows that would stand outside the view are left out, as
// OpenGL would not show them.
TEST_F(Renderer, ChainNumbersStartAtOneAtEachChainStart) {
    ShapeSlots[0].display = true;
    view.chainNr = true;
    view.scale = 20;  // x -20 .. 20, y -10 .. 10
    Cgrp = {ChainOf({Line(1, 1, 2, 2)}), ChainOf({Line(5, 6, 7, 7)}), ChainOf({Line(50, 6, 7, 7)})};
    Frame();
    auto texts = Texts(gl.calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "2");
    EXPECT_EQ(texts[1].at, (GlVertex{5, 6, -0.6}));
    EXPECT_EQ(texts[1].font, GlFont::Helvetica12);
}

TEST_F(Renderer, GridLinesAreWholeStepsAndAHopelessGridIsLeftOut) {
    view.grid = true;
    view.aspect = 28.9 / 14.0;
    view.scale = 14;
    view.centerX = (25.2 - 3.7) / 2;
    view.centerY = 5.8;  // y -1.2 .. 12.8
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
        view.scale = 1e6;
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
    ShapeSlots[2].display = true;
    ShapeSlots[5].display = true;
    ViewState window;
    window.aspect = 2;
    window.autoScale = true;
    Cgrp = {ChainOf({Line(0, 0, 20, 10)})};
    PlotGroup(gl, window, 2);
    Group tabs = {ChainOf({Line(0, 0, 20, 0)})};
    PlotCLChain(gl, 2, tabs);
    gl.NewArrays(GeometryList(5), ListOf(Line(5, 5, 6, 6)));
    // What the main view shows is no concern of the preview's.
    view.grid = view.axis = view.chainNr = view.autoScale = true;
    gl.calls.clear();
    RenderNewCL(gl, window, 2, 400, 200);
    std::vector<double> widths;
    for (const GlShape& s : Shapes(gl.calls)) {
        EXPECT_EQ(s.names, (std::vector<uint32_t>{2}));
        widths.push_back(s.lineWidth);
    }
    EXPECT_EQ(widths, (std::vector<double>{1, 5}));  // the slot's line, then the preview's
    EXPECT_DOUBLE_EQ(window.scale, 13);
    EXPECT_EQ(view.scale, 4.0);  // the main window is untouched
}

// The selection rectangle a view's logic keeps, drawn over that view alone
// as a dotted closed strip through its corners: the main view's is given
// in the main view's state, the preview's in the preview's.
TEST_F(Renderer, EachViewDrawsTheSelectionRectangleItsLogicKeeps) {
    ShapeSlots[1].display = true;
    const Marquee dragged{true, {-1, -2, 0}, {3, 4, 0}};
    const std::vector<std::pair<double, double>> corners{{-1, -2}, {3, -2}, {3, 4}, {-1, 4}, {-1, -2}};
    auto rectangles = [&] {
        std::vector<std::vector<std::pair<double, double>>> found;
        for (const GlShape& s : Shapes(gl.calls)) {
            if (!s.stippled || s.stipplePattern != 0xAAAA) continue;
            found.emplace_back();
            for (const GlVertex& v : s.vertices) found.back().emplace_back(v.x, v.y);
        }
        return found;
    };
    ViewState preview;
    preview.aspect = 2;
    struct Case {
        bool mainDragged, previewDragged;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.mainDragged << c.previewDragged);
        preview.marquee = c.previewDragged ? dragged : Marquee{};
        view.marquee = c.mainDragged ? dragged : Marquee{};
        gl.calls.clear();
        RenderMain(gl, view, dmNone, 400, 200);
        EXPECT_EQ(rectangles(), c.mainDragged ? decltype(rectangles()){corners} : decltype(rectangles()){});
        gl.calls.clear();
        RenderNewCL(gl, preview, 1, 400, 200);
        EXPECT_EQ(rectangles(), c.previewDragged ? decltype(rectangles()){corners} : decltype(rectangles()){});
    }
}

// The drawing editor's rotation shows its centre over each displayed slot;
// no other mode does.
TEST_F(Renderer, TheRotationCentreIsMarkedInTheRotateModeOnly) {
    ShapeSlots[4].display = true;
    ShapeSlots[4].source = ssCAD;
    view.rotCenter = {2, 3, 0};
    for (const int mode : {dmNone, dmOrigin, dmMove, dmRotate, dmOrder}) {
        gl.calls.clear();
        RenderMain(gl, view, mode, 400, 200);
        std::vector<std::pair<double, double>> marks;
        std::pair<double, double> moved{0, 0};
        for (const GlCall& c : gl.calls) {
            if (c.op == GlCall::Op::Translate) moved = {c.v[0], c.v[1]};
            if (c.op == GlCall::Op::CallList && c.id == kListOrigin) marks.push_back(moved);
        }
        const decltype(marks) expected = mode == dmRotate ? decltype(marks){{2, 3}} : decltype(marks){};
        EXPECT_EQ(marks, expected) << "mode " << mode;
    }
}

// A selection pass draws the slots' elements that may lie under the pick
// region, each under its slot's and its own name, in the order of their
// names; a frame draws them all, a stroke to a call.
TEST_F(Renderer, APickPassDrawsTheElementsUnderTheRegionOneByOneUnderTheirNames) {
    ShapeSlots[1].display = true;
    view.shapeBox = true;
    view.cline = true;
    // A row of short lines 1 unit apart, the seventh selected, and an arc.
    Cgrp.clear();
    for (int k = 0; k < 20; ++k) Cgrp.push_back(ChainOf({Line(k - 10, 0, k - 9.5, 0)}));
    Cgrp[6].elements[0].selected = true;
    Cgrp.push_back(ChainOf({Arc(-4, 1, -4, 0.5, 180)}));
    PlotGroup(gl, view, 1);
    view.scale = 20;  // 10 pixels a unit over 200 pixels, x -20 .. 20
    const PickRegion at{(-3.7 + 20) * 10, 100, 6, 8};  // over the seventh line, at (-3.7, 0)
    gl.calls.clear();
    RenderMain(gl, view, dmNone, 400, 200, &at);
    std::vector<std::vector<uint32_t>> named;
    for (const GlShape& s : Shapes(gl.calls))
        if (s.vertices.size() > 1 && s.vertices[0].z == 0) named.push_back(s.names);
    // the selected line from -4 to -3.5, the arc beside it, the shape box's
    // bottom side (the last of its four)
    EXPECT_EQ(named, (std::vector<std::vector<uint32_t>>{{1, 7}, {1, 21}, {21, 25}}));
    Frame();
    EXPECT_LE(Shapes(gl.calls).size(), 8u);  // no shape per element
}
