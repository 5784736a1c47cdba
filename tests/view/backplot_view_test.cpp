/*
 * Parses short G-code programs, hands them to a back plot view and checks two things: the shapes
 * the view puts into its display lists, and the scale, centre and rotation it holds. A recording
 * sink stands in for OpenGL, so the lists are read back as plain data. The fixture keeps one
 * program, view and sink for a whole test. Opening another text replaces the program and refits
 * the view, but the sink keeps its old calls until it is reset.
 */
#include "view/backplot_view.h"

#include <gtest/gtest.h>

#include "platform/memory_settings_store.h"
#include "view/recording_gl_sink.h"

using namespace morv;

namespace {

const char* kSample = "G00 X0 Y0 Z1\r\nG01 X10 Y0 Z-1 F100\r\nG02 X20 Y0 I5 J0\r\nM30\r\n";

class BackPlot : public ::testing::Test {
protected:
    // Resize must come before Fit, because the fitted scale depends on the window's aspect. No
    // list is built here.
    void Open(const std::string& text, int w = 400, int h = 200) {
        program = ReadBackPlot(text);
        view.Resize(w, h);
        view.Fit(program);
    }
    std::vector<GlShape> ListShapes(uint32_t id) const { return Shapes(gl.List(id)); }

    BackPlotProgram program;
    BackPlotView view;
    BackPlotColours colours;
    RecordingGlSink gl;
};

}  // namespace

TEST_F(BackPlot, ModelListDrawsMovesByKindWithRapidsStippled) {
    Open(kSample);
    view.BuildModel(gl, program, colours);
    const std::vector<GlShape> s = ListShapes(kBackPlotModelList);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[0].stippled);
    EXPECT_EQ(s[0].stippleFactor, 3);
    EXPECT_EQ(s[0].stipplePattern, 0xAAAA);
    EXPECT_DOUBLE_EQ(s[0].b, 0);
    EXPECT_DOUBLE_EQ(s[0].r, 1);  // "Rapid" 255: red
    EXPECT_FALSE(s[1].stippled);
    EXPECT_DOUBLE_EQ(s[1].g, 1);  // "Line" 65280: green
    EXPECT_EQ(s[1].vertices.size(), 2u);
    EXPECT_DOUBLE_EQ(s[2].b, 1);  // "Arc": blue
    EXPECT_EQ(s[2].prim, GlPrim::LineStrip);
    ASSERT_EQ(s[2].vertices.size(), 182u);
    // Index 91 is the arc's top, 90 degrees round from (10, 0), so the vertices run about one to a
    // degree.
    EXPECT_NEAR(s[2].vertices[91].y, 5, 1e-9);
    EXPECT_EQ(s[2].vertices.back(), (GlVertex{20, 0, -1}));

    // Feeds in a row make one strip through their ends.
    Open("G01 X1\nG01 X2 Y1\nX3\nG00 X0\nG00 Y0\n");
    gl.Reset();
    view.BuildModel(gl, program, colours);
    const std::vector<GlShape> run = ListShapes(kBackPlotModelList);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].prim, GlPrim::LineStrip);
    // X3 has no G word of its own: it stays a feed and keeps Y1, which gives (3, 1).
    EXPECT_EQ(run[0].vertices, (std::vector<GlVertex>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}));
    EXPECT_EQ(run[1].prim, GlPrim::Lines);  // rapids: a stipple pattern each
    // Two separate pairs: (3, 1) to (0, 1), then (0, 1) to (0, 0).
    EXPECT_EQ(run[1].vertices.size(), 4u);
}

TEST_F(BackPlot, HighlightDrawsTheLinesMovesWideInTheHighlightColours) {
    Open("G00 Z1\nG81 G98 X1 Y1 Z-.5 R.1\nG80\nG01 X3\n");
    // The 1 counts program lines from 0, not moves: it is the G81 line, which alone makes four
    // moves.
    view.BuildHighlight(gl, program, 1, colours);
    std::vector<GlShape> s = ListShapes(kBackPlotHighlightList);
    ASSERT_EQ(s.size(), 4u);  // over, down to R, drill, back up
    for (const GlShape& shape : s) {
        EXPECT_EQ(shape.lineWidth, 3);
        const bool rapid = shape.stippled;
        EXPECT_DOUBLE_EQ(shape.b, rapid ? 0 : 1) << "HLrapid yellow, HLcut white";
    }
    EXPECT_FALSE(s[2].stippled);
    // Without this reset, the list from the G81 line could satisfy the HasList check below.
    gl.Reset();
    view.BuildHighlight(gl, program, 2, colours);  // G80 makes no move
    EXPECT_TRUE(ListShapes(kBackPlotHighlightList).empty());
    EXPECT_TRUE(gl.HasList(kBackPlotHighlightList));
}

TEST_F(BackPlot, ColoursComeFromTheSettingsAndUnreadableOnesKeepTheirDefault) {
    MemorySettingsStore s;
    // Differs from the default 255, so the result shows that the stored value was read. The other
    // two entries, a word and a negative number, must fall back.
    s.SaveSetting("BackPlot", "Rapid", "16711680");
    s.SaveSetting("BackPlot", "Line", "green");
    s.SaveSetting("BackPlot", "Arc", "-5");
    const BackPlotColours c = ReadBackPlotColours(s);
    EXPECT_EQ(c.rapid, 16711680);
    EXPECT_EQ(c.line, 65280);
    EXPECT_EQ(c.arc, 16711680);
    EXPECT_EQ(c.hlRapid, 65535);
}

TEST_F(BackPlot, FitTakesTheExtentsHeightAndCentresOnThemWithTheOrigin) {
    Open("G00 X10 Y20\nG01 X30 Y21\n", 400, 200);
    // Wide box in a wide view: the width limits; the centre takes in 0.
    EXPECT_DOUBLE_EQ(view.scale, 20 * 1.7 / 2);
    EXPECT_DOUBLE_EQ(view.centerX, 15);
    EXPECT_DOUBLE_EQ(view.centerY, 10.5);
    Open("G00 X1 Y-40\nG01 X2 Y40\n", 400, 200);
    EXPECT_DOUBLE_EQ(view.scale, 80 * 1.7);
    Open("G00 X.1 Y.1\n");
    EXPECT_DOUBLE_EQ(view.scale, 3.0);
    Open("M30\n");
    EXPECT_DOUBLE_EQ(view.scale, 3.0);
    EXPECT_EQ(view.preset, 1);
}

TEST_F(BackPlot, DoubleClicksCycleThePresetViewsAndKeepTheZoom) {
    Open(kSample);
    view.scale = 7;
    view.centerX = 99;
    // Each row holds rotY first, then rotX. The third double click comes back to the unrotated
    // view, preset 1.
    const double rot[3][2] = {{-22.5, -45}, {0, -90}, {0, 0}};
    for (const auto& r : rot) {
        view.DoubleClick(program);
        EXPECT_EQ(view.rotY, r[0]);
        EXPECT_EQ(view.rotX, r[1]);
    }
    EXPECT_EQ(view.scale, 7);
    EXPECT_DOUBLE_EQ(view.centerX, 10);
    EXPECT_EQ(view.preset, 1);
}

TEST_F(BackPlot, DragsOrbitPanAndZoom) {
    Open(kSample, 400, 200);
    const double scale = view.scale;
    EXPECT_FALSE(view.MouseDown(1, 0, 100, 100));
    view.MouseMove(140, 80, 400, 200);
    // A quarter of a degree a pixel: 40 pixels right give 10, 20 pixels up give -5.
    EXPECT_EQ(view.rotY, 10);
    EXPECT_EQ(view.rotX, -5);
    view.MouseUp(1);
    EXPECT_FALSE(view.orbiting);

    const double cx = view.centerX, cy = view.centerY;
    view.MouseDown(2, 0, 100, 100);
    view.MouseMove(140, 120, 400, 200);
    // The window shows aspect * scale units across, here 2 * scale, and scale units down. The
    // centre moves against the mouse in X so that the drawing follows it; the sign turns in Y
    // because window y grows downwards.
    EXPECT_DOUBLE_EQ(view.centerX, cx - 2 * scale * 40 / 400);
    EXPECT_DOUBLE_EQ(view.centerY, cy + scale * 20 / 200);
    view.MouseUp(2);

    view.MouseDown(1, 1, 100, 100);
    view.MouseMove(100, 110, 400, 200);
    // The step depends on the direction of a move, not its length: 10 pixels down give 1.02, 5
    // pixels up give 0.98.
    EXPECT_DOUBLE_EQ(view.scale, scale * 1.02);
    view.MouseMove(100, 105, 400, 200);
    EXPECT_DOUBLE_EQ(view.scale, scale * 1.02 * 0.98);
    view.MouseUp(1);
    EXPECT_FALSE(view.zooming);
    EXPECT_TRUE(view.MouseDown(2, 1, 10, 10));  // right with Shift picks
    EXPECT_FALSE(view.panning);
}

TEST_F(BackPlot, PickFindsTheFirstMoveUnderTheMouseAndNothingBesideIt) {
    Open(kSample, 400, 200);
    // Top view: x = (X - centre) * W / (aspect * scale) + W / 2, y downwards.
    auto px = [&](double x) { return (x - view.centerX) * 400 / (view.aspect * view.scale) + 200; };
    auto py = [&](double y) { return 200 - ((y - view.centerY) * 200 / view.scale + 100); };
    EXPECT_EQ(view.Pick(program, px(5), py(0), 400, 200), 1);   // the feed
    EXPECT_EQ(view.Pick(program, px(15), py(5), 400, 200), 2);  // the arc's top
    EXPECT_EQ(view.Pick(program, px(15), py(-3), 400, 200), -1);
    // Turned to the side view, nothing is drawn where the arc's top was.
    view.rotX = -90;
    EXPECT_EQ(view.Pick(program, px(15), py(0), 400, 200), -1);
    // A view under 100 pixels still picks in a region of one pixel.
    Open(kSample, 60, 40);
    auto sx = [&](double x) { return (x - view.centerX) * 60 / (view.aspect * view.scale) + 30; };
    auto sy = [&](double y) { return 40 - ((y - view.centerY) * 40 / view.scale + 20); };
    EXPECT_EQ(view.Pick(program, sx(5), sy(0), 60, 40), 1);
}

TEST_F(BackPlot, FrameDrawsAxesModelAndHighlightInTheOrthographicView) {
    Open(kSample);
    gl.Reset();
    view.Render(gl, program);
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::CallList), 3);
    // An unmatched push would leave a matrix on the stack after each frame.
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::PushMatrix), CountOps(gl.calls, GlCall::Op::PopMatrix));
    view.axesOn = false;
    gl.Reset();
    view.Render(gl, program);
    EXPECT_EQ(CountOps(gl.calls, GlCall::Op::CallList), 2);
    gl.Reset();
    view.BuildAxes(gl, colours);
    const std::vector<GlText> t = Texts(gl.List(kBackPlotAxesList));
    // Two labels an axis, from the negative end of X to the positive end of Z.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].text, "-X");
    EXPECT_EQ(t[0].at, (GlVertex{-1.1, 0, 0}));
    EXPECT_EQ(t[5].at, (GlVertex{0, 0, 1.05}));
}
