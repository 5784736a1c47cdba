/*
 * Checks the sink that records GL calls instead of drawing: how lists are recorded and replayed,
 * and how Shapes and Texts turn a flat call sequence into primitives and labels with the state in
 * force when each was issued.
 */
#include "view/recording_gl_sink.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(RecordingGlSink, CompiledCallsGoIntoTheListAndReplaceAnEarlierOne) {
    RecordingGlSink s;
    s.NewList(3);
    s.Begin(GlPrim::Lines);
    s.Vertex(0, 0);
    s.Vertex(1, 1);
    s.End();
    s.EndList();
    s.NewList(3);
    s.Begin(GlPrim::Points);
    s.Vertex(2, 2);
    s.End();
    s.EndList();
    // Calls between NewList and EndList go to the list alone, so the direct record holds no
    // vertex.
    EXPECT_EQ(CountOps(s.calls, GlCall::Op::Vertex), 0);
    auto shapes = Shapes(s.List(3));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].prim, GlPrim::Points);
    s.CallList(3);
    s.CallList(9);  // no such list: draws nothing
    EXPECT_EQ(Shapes(s.Expanded()).size(), 1u);
    s.DeleteList(3);
    EXPECT_FALSE(s.HasList(3));
    // The CallList records remain, but lists are looked up when expanding, so the deleted one
    // yields nothing.
    EXPECT_TRUE(Shapes(s.Expanded()).empty());
}

TEST(RecordingGlSink, ShapesCarryColourStippleAndNames) {
    RecordingGlSink s;
    s.PushName(4);
    s.PushName(7);
    s.LineStipple(2, 0xAAAA);
    s.Enable(GlCap::LineStipple);
    s.Begin(GlPrim::LineStrip);
    s.Color(1, 0, 0);
    s.Vertex(0, 0);
    s.Vertex(1, 0);
    s.End();
    s.Disable(GlCap::LineStipple);
    s.PopName();
    s.RasterPos(5, 6, -0.6);
    s.BitmapText(GlFont::Helvetica12, "12");
    auto shapes = Shapes(s.calls);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_TRUE(shapes[0].stippled);
    EXPECT_EQ(shapes[0].stippleFactor, 2);
    EXPECT_EQ(shapes[0].stipplePattern, 0xAAAA);
    EXPECT_EQ(shapes[0].names, (std::vector<uint32_t>{4, 7}));
    EXPECT_EQ(shapes[0].r, 1);
    EXPECT_EQ(shapes[0].g, 0);
    auto texts = Texts(s.calls);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "12");
    EXPECT_EQ(texts[0].at, (GlVertex{5, 6, -0.6}));
}
