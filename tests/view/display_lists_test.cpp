#include "view/display_lists.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/tracer.h"

#include "view/recording_gl_sink.h"
#include "view_fixtures.h"

using namespace morv;
using namespace morv::test;

namespace {
class DisplayLists : public ::testing::Test {
protected:
    void SetUp() override { UseTestGrid(); }
    std::vector<GlShape> Geometry(int slot) const { return Shapes(gl.List(GeometryList(slot))); }
    RecordingGlSink gl;
};

bool IsRed(const GlShape& s) { return s.r == 1 && s.g == 0 && s.b == 0; }
}  // namespace

TEST_F(DisplayLists, GroupElementsArePickedOneToNInChainOrderAndBoxLinesFollow) {
    Cgrp = {ChainOf({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)}),
            ChainOf({Line(3, 3, 4, 4)}),
            ChainOf({Line(5, 5, 6, 5), Arc(6, 5, 6, 4, 90)})};
    Cgrp[1].elements[0].selected = true;
    ShowSelectionBox = true;
    PlotGroup(gl, 2);
    std::vector<int32_t> ids;
    for (auto& c : Cgrp)
        for (auto& e : c.elements) ids.push_back(e.pickid);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(MaxElementId, 7);
    std::vector<uint32_t> names;
    for (auto& s : Geometry(2)) names.push_back(s.names.back());
    EXPECT_EQ(names, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    auto boxes = Shapes(gl.List(BoxList(2)));
    ASSERT_EQ(boxes.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[i].names.back(), 8u + i);
    EXPECT_EQ(ShapeSlots[2].selminx, 3);
    EXPECT_EQ(ShapeSlots[2].selmaxy, 4);
    // One arrow a drawn element, entry 0 unused; a line's arrow at its middle.
    ASSERT_EQ(SegArrowList[2].size(), 8u);
    EXPECT_EQ(SegArrowList[2][1].pos, (Point3{0.5, 0, 0}));
    EXPECT_DOUBLE_EQ(SegArrowList[2][1].angle, 180 + 90);  // end->start points along -X
}

TEST_F(DisplayLists, ArcsAreDrawnInOneDegreeStepsPlusTheirEndPoint) {
    struct Case {
        double sweep;
        std::size_t vertices;
    };
    for (Case c : {Case{0.5, 2}, Case{-90, 92}, Case{360, 362}, Case{90.7, 92}}) {
        SCOPED_TRACE(c.sweep);
        Cgrp = {ChainOf({Arc(1, 0, 0, 0, c.sweep)})};
        ViewCline = false;
        PlotGroup(gl, 0);
        auto shapes = Geometry(0);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].prim, GlPrim::LineStrip);
        ASSERT_EQ(shapes[0].vertices.size(), c.vertices);
        const ChainElement& e = Cgrp[0].elements[0];
        EXPECT_EQ(shapes[0].vertices.back(), (GlVertex{e.p2.x, e.p2.y, 0}));
    }
    // -90 turns counter-clockwise: from (1, 0) the second vertex lies above.
    Cgrp = {ChainOf({Arc(1, 0, 0, 0, -90)})};
    PlotGroup(gl, 0);
    auto v = Geometry(0)[0].vertices;
    EXPECT_GT(v[1].y, 0);
    EXPECT_NEAR(v[90].x, 0, 1e-12);
    EXPECT_NEAR(v[90].y, 1, 1e-12);
}

TEST_F(DisplayLists, AHugeSweepIsDrawnWithBoundedWork) {
    EXPECT_EQ(ArcVertexCount(1e12), 3602);
    EXPECT_EQ(ArcVertexCount(std::nan("")), 1);
}

TEST_F(DisplayLists, ALeadingJumpFromTheOriginOnlyWhenTheShapeStartsElsewhere) {
    ViewCline = true;
    Cgrp = {ChainOf({Line(0, 0, 1, 1)})};
    PlotGroup(gl, 0);
    EXPECT_EQ(Geometry(0).size(), 1u);
    Cgrp = {ChainOf({Line(0, 1e-9, 1, 1)})};
    PlotGroup(gl, 0);
    auto shapes = Geometry(0);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(shapes[0].stippled);
    EXPECT_EQ(shapes[0].stippleFactor, 3);
    EXPECT_EQ(shapes[0].vertices[0].z, -0.1);
    EXPECT_TRUE(shapes[0].names.empty());  // jumps carry no pick name
}

TEST_F(DisplayLists, DrawingLimitsAreMeasuredFromTheOriginInTheFirstAndThirdQuadrants) {
    ViewCline = false;
    Cgrp = {ChainOf({Line(2, 3, 10, 8)})};
    PlotGroup(gl, 1);
    const ShapeSlot& s = ShapeSlots[1];
    EXPECT_EQ((std::vector<double>{s.minx, s.miny, s.maxx, s.maxy}), (std::vector<double>{0, 0, 10, 8}));
    EXPECT_EQ(s.cutminx, 2);
    Cgrp = {ChainOf({Line(-10, 3, -2, 8)})};
    PlotGroup(gl, 1);
    EXPECT_EQ((std::vector<double>{s.minx, s.miny, s.maxx, s.maxy}), (std::vector<double>{-10, 3, -2, 8}));
    Cgrp = {ChainOf({Line(-10, -8, -2, -3)})};
    PlotGroup(gl, 1);
    EXPECT_EQ((std::vector<double>{s.minx, s.miny, s.maxx, s.maxy}), (std::vector<double>{-10, -8, 0, 0}));
}

TEST_F(DisplayLists, PointsSelectionAndColours) {
    ViewCline = false;
    ColDraw = 0x00FF00;
    ChainElement point = Line(2, 2, 2, 2);
    point.selected = true;
    ChainElement red = Line(0, 0, 1, 0);
    red.color = 255;
    ChainElement plain = Line(1, 0, 1, 1);
    ChainElement selected = Line(1, 1, 0, 1);
    selected.selected = true;
    Cgrp = {ChainOf({point}), ChainOf({red, plain, selected})};
    PlotGroup(gl, 0);
    auto s = Geometry(0);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].prim, GlPrim::Points);
    EXPECT_EQ(s[0].pointSize, 3);
    EXPECT_TRUE(IsRed(s[0]));
    EXPECT_TRUE(IsRed(s[1]));
    EXPECT_FALSE(s[1].stippled);
    EXPECT_EQ(s[2].g, 1);  // colour 0 takes the view's colour
    EXPECT_TRUE(IsRed(s[3]));
    EXPECT_TRUE(s[3].stippled);
    EXPECT_EQ(s[3].stippleFactor, 2);
    EXPECT_EQ(s[3].stipplePattern, 0xAAAA);
    EXPECT_EQ(ShapeSlots[0].selminx, 0);
    EXPECT_EQ(ShapeSlots[0].selmaxx, 2);
    EXPECT_EQ(ShapeSlots[0].selminy, 1);
    EXPECT_EQ(ShapeSlots[0].selmaxy, 2);
}

TEST_F(DisplayLists, NothingSelectedDrawsNoSelectionBoxAndAnEmptyGroupDropsBothLists) {
    ShowSelectionBox = ShowShapeBox = true;
    Cgrp = {ChainOf({Line(1, 1, 3, 2)})};
    PlotGroup(gl, 0);
    auto boxes = Shapes(gl.List(BoxList(0)));
    ASSERT_EQ(boxes.size(), 4u);  // the shape box alone
    EXPECT_EQ(boxes[0].r, 32.0 / 255);
    EXPECT_EQ(ShapeSlots[0].selmaxx, 0);
    Cgrp.clear();
    PlotGroup(gl, 0);
    EXPECT_FALSE(gl.HasList(GeometryList(0)));
    EXPECT_FALSE(gl.HasList(BoxList(0)));
    EXPECT_EQ(ShapeSlots[0].maxx, 0);
    EXPECT_EQ(ShapeSlots[0].cutmaxx, 3);  // kept
    EXPECT_TRUE(SegArrowList[0].empty());
}

// Drawing a group again drops its old list before the new one is built: a
// large drawing's list is never held twice.
TEST_F(DisplayLists, AListIsDroppedBeforeItIsBuiltAgain) {
    Cgrp = {ChainOf({Line(0, 0, 1, 1), Arc(1, 1, 2, 1, 180)})};
    PlotGroup(gl, 1);
    PlotGroup(gl, 1);
    std::vector<GlCall::Op> ops;
    for (const GlCall& c : gl.calls)
        if (c.id == GeometryList(1) && (c.op == GlCall::Op::NewList || c.op == GlCall::Op::DeleteList))
            ops.push_back(c.op);
    using enum GlCall::Op;
    EXPECT_EQ(ops, (std::vector<GlCall::Op>{DeleteList, NewList, DeleteList, NewList}));
    EXPECT_EQ(Geometry(1).size(), 2u);
}

TEST_F(DisplayLists, AChainWithoutElementsFailsAndLeavesNoOpenList) {
    Cgrp = {ChainOf({Line(0, 0, 1, 1)}), GroupChain{}};
    EXPECT_THROW(PlotGroup(gl, 0), MorvError);
    EXPECT_FALSE(gl.Compiling());
}

TEST_F(DisplayLists, FlatChainNamesAreIndicesAndJumpsAndWarpsFollowTheClineSwitch) {
    ChainElement jump = Line(0, 0, 1, 0, false);
    ChainElement construction = Arc(1, 0, 2, 0, 180, false);
    construction.skip = true;
    ChainElement warp = Arc(3, 0, 3.5, 0, 180, false);
    WorkChain = {jump, Line(1, 0, 1, 1), construction, warp, Arc(1, 1, 1, 0, 90)};
    ViewCline = true;
    ShowShapeBox = true;
    PlotChain(gl, 4);
    auto s = Geometry(4);
    // jump, line, construction warp arc, warp chord + arc, arc
    ASSERT_EQ(s.size(), 6u);
    EXPECT_TRUE(s[0].names.empty());
    EXPECT_EQ(s[1].names.back(), 1u);
    EXPECT_EQ(s[2].vertices[0].z, -0.2);
    EXPECT_EQ(s[3].vertices[0].z, -0.1);
    EXPECT_EQ(s[3].prim, GlPrim::Lines);
    EXPECT_EQ(s[5].names.back(), 4u);
    EXPECT_EQ(SegArrowList[4].size(), 3u);
    EXPECT_EQ(Shapes(gl.List(BoxList(4)))[0].names.back(), 6u);  // count + 1
    EXPECT_EQ(ShapeSlots[4].endx, WorkChain.back().p2.x);
    const double withCline = ShapeSlots[4].maxx;
    EXPECT_EQ(withCline, 4);  // the construction arc reaches x = 4
    ViewCline = false;
    PlotChain(gl, 4);
    EXPECT_EQ(Geometry(4).size(), 2u);
    EXPECT_NEAR(ShapeSlots[4].maxx, 2, 1e-12);
    // An empty chain drops the geometry list only.
    WorkChain.clear();
    PlotChain(gl, 4);
    EXPECT_FALSE(gl.HasList(GeometryList(4)));
    EXPECT_TRUE(gl.HasList(BoxList(4)));
}

TEST_F(DisplayLists, PreviewPiecesAreWideAndNumberedOverTheWholeList) {
    Group tabs = {ChainOf({Line(0, 0, 1, 0), Arc(1, 0, 1, 1, 90)}), ChainOf({Line(5, 5, 6, 6)})};
    PlotCLChain(gl, 3, tabs);
    auto s = Shapes(gl.List(PreviewList(3)));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].lineWidth, 5);
    EXPECT_EQ(tabs[1].elements[0].pickid, 3);
    EXPECT_EQ(ShapeSlots[3].maxx, 0);  // the slot is untouched
    tabs.clear();
    PlotCLChain(gl, 3, tabs);
    EXPECT_FALSE(gl.HasList(PreviewList(3)));
}

TEST(LongToRGB, SplitsRedGreenBlueFromTheLowByteUp) {
    Rgb c = LongToRGB(0x204080);
    EXPECT_DOUBLE_EQ(c.r, 0x80 / 255.0);
    EXPECT_DOUBLE_EQ(c.g, 0x40 / 255.0);
    EXPECT_DOUBLE_EQ(c.b, 0x20 / 255.0);
}
