#include "view/display_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/math_functions.h"
#include "core/tracer.h"

#include "view/recording_gl_sink.h"
#include "view_fixtures.h"

using namespace morv;
using namespace morv::test;

namespace {
class DisplayLists : public ::testing::Test {
protected:
    void SetUp() override { UseTestGrid(); }
    // What a frame draws of a slot's list, in a window 40 units high over
    // 400 pixels about the origin; and what a selection pass over it does.
    std::vector<GlShape> Geometry(int slot) const { return DrawnList(gl, GeometryList(slot), kWide); }
    std::vector<GlShape> Picked(uint32_t id) const { return PickedList(gl, id, kWide); }
    RecordingGlSink gl;
    ViewState view;  // the view the lists are built for
    static constexpr ShownWindow kWide{-40, 40, -20, 20, 400};
};

bool IsRed(const GlShape& s) { return s.r == 1 && s.g == 0 && s.b == 0; }

// The name each shape of a selection pass was drawn under.
std::vector<uint32_t> Names(const std::vector<GlShape>& shapes) {
    std::vector<uint32_t> names;
    for (const GlShape& s : shapes) names.push_back(s.names.empty() ? 0 : s.names.back());
    return names;
}

const GlShape* WithZ(const std::vector<GlShape>& shapes, double z) {
    for (const GlShape& s : shapes)
        if (!s.vertices.empty() && s.vertices[0].z == z) return &s;
    return nullptr;
}

// A point as OpenGL takes it.
GlVertex AsDrawn(double x, double y, double z = 0) { return {GlFloat(x), GlFloat(y), z}; }
}  // namespace

TEST_F(DisplayLists, GroupElementsArePickedOneToNInChainOrderAndBoxLinesFollow) {
    Cgrp = {ChainOf({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)}),
            ChainOf({Line(3, 3, 4, 4)}),
            ChainOf({Line(5, 5, 6, 5), Arc(6, 5, 6, 4, 90)})};
    Cgrp[1].elements[0].selected = true;
    view.selectionBox = true;
    PlotGroup(gl, view, 2);
    std::vector<int32_t> ids;
    for (auto& c : Cgrp)
        for (auto& e : c.elements) ids.push_back(e.pickid);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(view.maxElementId, 7);
    // A selection pass names every element, in their order, whatever their
    // kind (the selected line is drawn in a run of its own).
    EXPECT_EQ(Names(Picked(GeometryList(2))), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Names(Picked(BoxList(2))), (std::vector<uint32_t>{8, 9, 10, 11}));
    EXPECT_EQ(ShapeSlots[2].selminx, 3);
    EXPECT_EQ(ShapeSlots[2].selmaxy, 4);
    // One arrow a drawn element, entry 0 unused; a line's arrow at its middle.
    ASSERT_EQ(view.segArrows[2].size(), 8u);
    EXPECT_EQ(view.segArrows[2][1].pos, (Point3{0.5, 0, 0}));
    EXPECT_DOUBLE_EQ(view.segArrows[2][1].angle, 180 + 90);  // end->start points along -X
}

// A second view (the contour preview) building the same slot from another
// group, with its own switches, leaves the first view's arrows, highest pick
// number and lists as they were.
TEST_F(DisplayLists, EachViewCollectsItsOwnArrowsAndPickNumbers) {
    Cgrp = {ChainOf({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 0)})};
    PlotGroup(gl, view, 2);
    const SlotArrows arrows = view.segArrows;
    ViewState preview;
    preview.selectionBox = true;
    RecordingGlSink previewGl;
    Cgrp = {ChainOf({Line(5, 5, 6, 5)})};
    Cgrp[0].elements[0].selected = true;
    PlotGroup(previewGl, preview, 2);
    EXPECT_EQ(preview.maxElementId, 1);
    EXPECT_EQ(preview.segArrows[2].size(), 2u);
    EXPECT_EQ(Names(PickedList(previewGl, BoxList(2), kWide)).size(), 4u);
    EXPECT_EQ(view.maxElementId, 3);
    ASSERT_EQ(view.segArrows[2].size(), 4u);
    EXPECT_EQ(view.segArrows[2][3].pos, arrows[2][3].pos);
    EXPECT_TRUE(Picked(BoxList(2)).empty());  // no selection box in the first view
}

// A frame draws each arc with chords no more than a quarter pixel off it,
// never finer than a degree: few for a small arc, more as the view zooms in.
TEST_F(DisplayLists, ArcsAreDividedByTheirSizeOnTheScreen) {
    view.cline = false;
    struct Case {
        double radius, sweep;
        ShownWindow window;
        std::size_t chords;
    };
    // 10 pixels a unit: radius 1 is 10 pixels, 2 acos(1 - 0.025) = 25.7
    // degrees a chord; at 10,000 pixels a unit the degree is the limit.
    const ShownWindow coarse{-40, 40, -20, 20, 400}, fine{-0.02, 0.02, -0.01, 0.01, 200};
    for (Case c : {Case{1, 90, coarse, 4}, Case{1, -90, coarse, 4}, Case{1, 360, coarse, 15},
                   Case{1, 0.5, coarse, 1}, Case{1, 90, fine, 90}, Case{0.001, 360, coarse, 4},
                   Case{1, 1e12, fine, 3600}}) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.sweep);
        Cgrp = {ChainOf({Arc(c.radius, 0, 0, 0, c.sweep)})};
        PlotGroup(gl, view, 0);
        auto shapes = DrawnList(gl, GeometryList(0), c.window);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].prim, GlPrim::Lines);
        const std::vector<GlVertex>& v = shapes[0].vertices;
        ASSERT_EQ(v.size(), 2 * c.chords);
        const ChainElement& e = Cgrp[0].elements[0];
        EXPECT_EQ(v.front(), AsDrawn(e.p1.x, e.p1.y));
        EXPECT_EQ(v.back(), AsDrawn(e.p2.x, e.p2.y));
        // The chords join up, and every vertex lies on the circle.
        for (std::size_t k = 1; k + 1 < v.size(); k += 2) EXPECT_EQ(v[k], v[k + 1]);
        for (const GlVertex& p : v) EXPECT_NEAR(std::hypot(p.x, p.y), c.radius, 1e-6 * c.radius);
    }
    // -90 turns counter-clockwise: from (1, 0) the second vertex lies above.
    Cgrp = {ChainOf({Arc(1, 0, 0, 0, -90)})};
    PlotGroup(gl, view, 0);
    EXPECT_GT(Geometry(0)[0].vertices[1].y, 0);
    EXPECT_EQ(ArcChords(HUGE_VAL, 90), 90);
    EXPECT_EQ(ArcChords(std::nan(""), 90), 1);
}

TEST_F(DisplayLists, ArcsOutOfViewAndArcsOfNoSweepAreLeftOut) {
    view.cline = false;
    Cgrp = {ChainOf({Arc(1, 0, 0, 0, 90)}), ChainOf({Arc(101, 0, 100, 0, 90)})};
    PlotGroup(gl, view, 0);
    auto shapes = Geometry(0);
    ASSERT_EQ(shapes.size(), 1u);
    for (const GlVertex& p : shapes[0].vertices) EXPECT_LT(p.x, 2);
    // The slot's limits still take in both.
    EXPECT_EQ(ShapeSlots[0].maxx, 101);
    ElementArrays list;
    list.AddArc(Stroke::Cut, 1, 1, 0, 0, -1, 0, 0, std::nan(""), 0);
    RecordingGlSink frame;
    list.Draw(frame, kWide);
    EXPECT_TRUE(Shapes(frame.calls).empty());
}

// More chords than a frame draws: every arc in view gets its share, at
// least one.
TEST_F(DisplayLists, ManyLargeArcsShareTheChordsOfAFrame) {
    ElementArrays list;
    for (int k = 0; k < 10; ++k) list.AddArc(Stroke::Cut, 1, 10 + k, 0, -10 - k, 0, 0, 0, 180, 0);
    list.AddArc(Stroke::Cut, 2, 0.01, 0, -0.01, 0, 0, 0, 180, 0);
    RecordingGlSink frame;
    list.Draw(frame, kWide, 100);
    auto shapes = Shapes(frame.calls);
    ASSERT_EQ(shapes.size(), 1u);
    const std::size_t chords = shapes[0].vertices.size() / 2;
    EXPECT_LE(chords, 100u);
    EXPECT_GE(chords, 80u);
    frame.calls.clear();
    list.Draw(frame, kWide);
    EXPECT_GT(Shapes(frame.calls)[0].vertices.size() / 2, 10 * 20u);  // radius 100 pixels and more: 21 and more
}

// The limits are those of the vertices at every whole degree of each arc
// (and its end), as a view drawing it in degree steps found them, though
// no such vertices are made any more.
TEST_F(DisplayLists, ArcLimitsAreThoseOfTheVerticesAtEveryDegree) {
    std::mt19937 random(62);
    std::uniform_real_distribution<double> coordinate(-50, 50), sweep(-800, 800);
    for (int n = 0; n < 300; ++n) {
        const double x1 = coordinate(random), y1 = coordinate(random), cx = coordinate(random) / 10;
        const double cy = coordinate(random) / 10;
        const double s = n % 10 == 0 ? std::round(sweep(random)) : n == 1 ? 9000 : sweep(random);
        const ChainElement e = Arc(x1, y1, cx, cy, s);
        LimitBox all, bounding;
        const int vertices = ArcVertexCount(s);
        for (int k = 0; k + 1 < vertices; ++k) {
            const Point3 p = ArcPoint(e.p1, e.center, s < 0 ? -k : k);
            all.Add(p.x, p.y);
        }
        all.Add(e.p2.x, e.p2.y);
        ForArcLimitVertices(x1, y1, e.p2.x, e.p2.y, cx, cy, s, [&](double x, double y) { bounding.Add(x, y); });
        SCOPED_TRACE(n);
        EXPECT_EQ(bounding.minX, all.minX);
        EXPECT_EQ(bounding.maxX, all.maxX);
        EXPECT_EQ(bounding.minY, all.minY);
        EXPECT_EQ(bounding.maxY, all.maxY);
    }
    EXPECT_EQ(ArcVertexCount(1e12), 3602);
    EXPECT_EQ(ArcVertexCount(std::nan("")), 1);
}

// A list holds its elements in a few dozen bytes each: no vertex per
// degree, no record per element in a driver.
TEST_F(DisplayLists, AListHoldsEachElementCompactly) {
    view.cline = false;
    for (bool arcs : {false, true}) {
        SCOPED_TRACE(arcs);
        constexpr int n = 20000;
        Cgrp.assign(n, GroupChain{});
        for (int k = 0; k < n; ++k)
            Cgrp[k].elements = {arcs ? Arc(k, 0, k + 0.25, 0, 180) : Line(k, 0, k + 0.5, 0)};
        PlotGroup(gl, view, 1);
        const ElementArrays* list = gl.Arrays(GeometryList(1));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Elements(), std::size_t{n});
        // two vertices of two floats and a colour each, a name; an arc's
        // eight numbers, colour and name
        EXPECT_LE(list->Bytes(), (arcs ? 72u : 28u) * n + 1000);
    }
}

// A drawing large enough that its list and its arrows are built side by
// side: every element named 1 to n in chain order, and the list, the
// arrows and the limits those of the same elements built a few at a time.
TEST_F(DisplayLists, ALargeGroupIsBuiltAsItsElementsAreOneByOne) {
    constexpr int n = 70000;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(-500, 500);
    Group large;
    for (int k = 0; k < n; k += 2) {
        const double x = at(random), y = at(random);
        ChainElement second = k % 6 == 0 ? Arc(x + 1, y, x + 1, y + 1, 90) : Line(x + 1, y, x + 1, y + 2);
        second.selected = k % 10 == 0;
        large.push_back(ChainOf({Line(x, y, x + 1, y), second}));
    }
    view.selectionBox = view.shapeBox = view.cline = true;
    Cgrp = large;
    PlotGroup(gl, view, 3);
    const SlotArrows arrows = view.segArrows;
    const ShapeSlot built = ShapeSlots[3];
    ASSERT_EQ(arrows[3].size(), std::size_t{n} + 1);
    std::size_t name = 0;
    bool inOrder = true;
    for (const GroupChain& c : Cgrp)
        for (const ChainElement& e : c.elements) inOrder = inOrder && e.pickid == static_cast<int32_t>(++name);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(view.maxElementId, n);
    const ElementArrays* list = gl.Arrays(GeometryList(3));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Elements(), std::size_t{n} + n / 2);  // and a jump before each chain
    // Chains a few at a time, in another slot: the same arrows.
    for (std::size_t first = 0; first < large.size(); first += 997) {
        Cgrp.assign(large.begin() + static_cast<std::ptrdiff_t>(first),
                    large.begin() + static_cast<std::ptrdiff_t>(std::min(large.size(), first + 3)));
        PlotGroup(gl, view, 4);
        for (std::size_t k = 1; k < view.segArrows[4].size(); ++k) {
            EXPECT_EQ(view.segArrows[4][k].pos, arrows[3][2 * first + k].pos);
            EXPECT_EQ(view.segArrows[4][k].angle, arrows[3][2 * first + k].angle);
        }
    }
    // The limits of all the elements: those of the pieces together.
    double minX = 1e300, maxX = -1e300, selMinX = 1e300, selMaxY = -1e300;
    for (std::size_t first = 0; first < large.size(); first += 5000) {
        Cgrp.assign(large.begin() + static_cast<std::ptrdiff_t>(first),
                    large.begin() + static_cast<std::ptrdiff_t>(std::min(large.size(), first + 5000)));
        PlotGroup(gl, view, 4);
        minX = std::min(minX, ShapeSlots[4].cutminx);
        maxX = std::max(maxX, ShapeSlots[4].cutmaxx);
        selMinX = std::min(selMinX, ShapeSlots[4].selminx);
        selMaxY = std::max(selMaxY, ShapeSlots[4].selmaxy);
    }
    EXPECT_EQ(built.cutminx, minX);
    EXPECT_EQ(built.cutmaxx, maxX);
    EXPECT_EQ(built.selminx, selMinX);
    EXPECT_EQ(built.selmaxy, selMaxY);
}

TEST_F(DisplayLists, AListOfMoreElementsThanAViewShowsIsRefusedWithAMessage) {
    EXPECT_NO_THROW(RequireShowable(kMaxListElements));
    try {
        RequireShowable(kMaxListElements + 1);
        ADD_FAILURE() << "no refusal";
    } catch (const MorvError& e) {
        EXPECT_NE(std::string(e.what()).find("5000001 elements"), std::string::npos) << e.what();
    }
}

TEST_F(DisplayLists, ALeadingJumpFromTheOriginOnlyWhenTheShapeStartsElsewhere) {
    view.cline = true;
    Cgrp = {ChainOf({Line(0, 0, 1, 1)})};
    PlotGroup(gl, view, 0);
    EXPECT_EQ(Geometry(0).size(), 1u);
    Cgrp = {ChainOf({Line(0, 1e-9, 1, 1)})};
    PlotGroup(gl, view, 0);
    auto shapes = Geometry(0);
    ASSERT_EQ(shapes.size(), 2u);
    const GlShape* jump = WithZ(shapes, -0.1);
    ASSERT_NE(jump, nullptr);
    EXPECT_TRUE(jump->stippled);
    EXPECT_EQ(jump->stippleFactor, 3);
    EXPECT_EQ(jump->vertices[0], AsDrawn(0, 0, -0.1));
    // A selection pass draws the jump under no name of its own.
    auto picked = Picked(GeometryList(0));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].names, (std::vector<uint32_t>{1}));
    EXPECT_TRUE(picked[1].names.empty());
}

TEST_F(DisplayLists, DrawingLimitsAreMeasuredFromTheOriginInTheFirstAndThirdQuadrants) {
    view.cline = false;
    Cgrp = {ChainOf({Line(2, 3, 10, 8)})};
    PlotGroup(gl, view, 1);
    const ShapeSlot& s = ShapeSlots[1];
    EXPECT_EQ((std::vector<double>{s.minx, s.miny, s.maxx, s.maxy}), (std::vector<double>{0, 0, 10, 8}));
    EXPECT_EQ(s.cutminx, 2);
    Cgrp = {ChainOf({Line(-10, 3, -2, 8)})};
    PlotGroup(gl, view, 1);
    EXPECT_EQ((std::vector<double>{s.minx, s.miny, s.maxx, s.maxy}), (std::vector<double>{-10, 3, -2, 8}));
    Cgrp = {ChainOf({Line(-10, -8, -2, -3)})};
    PlotGroup(gl, view, 1);
    EXPECT_EQ((std::vector<double>{s.minx, s.miny, s.maxx, s.maxy}), (std::vector<double>{-10, -8, 0, 0}));
}

TEST_F(DisplayLists, PointsSelectionAndColours) {
    view.cline = false;
    ColDraw = 0x00FF00;
    ChainElement point = Line(2, 2, 2, 2);
    point.selected = true;
    ChainElement red = Line(0, 0, 1, 0);
    red.color = 255;
    ChainElement plain = Line(1, 0, 1, 1);
    ChainElement selected = Line(1, 1, 0, 1);
    selected.selected = true;
    Cgrp = {ChainOf({point}), ChainOf({red, plain, selected})};
    PlotGroup(gl, view, 0);
    auto s = Geometry(0);
    // The plain lines in one array, each vertex in its line's colour; the
    // selected line red and dashed, 2 pixels of 4, from its start; the point
    // 3 pixels, red (selected).
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].prim, GlPrim::Lines);
    EXPECT_FALSE(s[0].stippled);
    EXPECT_EQ(s[0].rgba, (std::vector<uint32_t>{VertexColour(255), VertexColour(255), VertexColour(0x00FF00),
                                                VertexColour(0x00FF00)}));
    EXPECT_EQ(VertexColour(0x00FF00), 0xFF00FF00u);  // colour 0 takes the view's colour
    EXPECT_TRUE(IsRed(s[1]));
    EXPECT_EQ(s[1].prim, GlPrim::Lines);
    EXPECT_FALSE(s[1].stippled);
    ASSERT_EQ(s[1].vertices.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(s[1].vertices[i].x, GlFloat(1 - 0.2 * static_cast<double>(i / 2 * 2 + i % 2)));
        EXPECT_FLOAT_EQ(s[1].vertices[i].y, 1);
    }
    EXPECT_EQ(s[2].prim, GlPrim::Points);
    EXPECT_EQ(s[2].pointSize, 3);
    EXPECT_TRUE(IsRed(s[2]));
    EXPECT_FALSE(s[2].stippled);
    EXPECT_EQ(ShapeSlots[0].selminx, 0);
    EXPECT_EQ(ShapeSlots[0].selmaxx, 2);
    EXPECT_EQ(ShapeSlots[0].selminy, 1);
    EXPECT_EQ(ShapeSlots[0].selmaxy, 2);
}

// A selected chain of elements shorter than a dash shows whole dashes: the
// pattern runs on from element to element (a gear of tiny elements showed
// nothing when selected), of lines and of an arc's chords alike.
TEST_F(DisplayLists, ASelectedChainOfTinyElementsShowsItsDashes) {
    view.cline = false;
    std::vector<ChainElement> tiny;
    for (int i = 0; i < 400; ++i) tiny.push_back(Line(0.01 * i, 0, 0.01 * (i + 1), 0));  // 0.1 pixel each
    for (ChainElement& e : tiny) e.selected = true;
    ChainElement arc = Arc(5, 0, 5, -5, 90);  // a quarter of radius 5
    arc.selected = true;
    GroupChain gear;
    gear.elements = tiny;
    Cgrp = {gear, ChainOf({arc})};
    PlotGroup(gl, view, 0);
    double drawn = 0;
    std::size_t dashes = 0;
    for (const GlShape& s : Geometry(0)) {
        if (!IsRed(s)) continue;
        EXPECT_FALSE(s.stippled);
        for (std::size_t i = 0; i + 1 < s.vertices.size(); i += 2) {
            drawn += std::hypot(s.vertices[i + 1].x - s.vertices[i].x, s.vertices[i + 1].y - s.vertices[i].y);
            ++dashes;
        }
    }
    // 4 units of tiny lines and a quarter circle of about 7.85: half drawn,
    // in dashes of 0.2 units.
    const double length = 4 + 2.5 * kPi;
    EXPECT_NEAR(drawn, length / 2, 0.5);
    EXPECT_GT(dashes, 25u);
}

// Dashing a selected line stays bounded whatever the window: a line far
// out whose distance along it swallows a dash's length (a drawing of huge
// coordinates zoomed in on hung the view), a window many times wider than
// its pixels (dashes without end), a window of no finite size. Each draws
// its line as far as the window reaches.
TEST_F(DisplayLists, DashingASelectedLineEndsInAnyWindow) {
    struct Case {
        const char* what;
        double x1, x2;
        ShownWindow window;
        double reach;
    };
    const Case cases[] = {
        {"far out, zoomed in", -1e15, 1e15, {-1, 1, -1, 1, 500}, 1},
        {"window wider than its pixels", -1e6, 1e6, {-1e9, 1e9, -1, 1, 1000}, 1e6},
        {"window of no size", -5, 5, {NAN, NAN, -1, 1, 500}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementArrays list;
        list.AddLine(Stroke::Selected, 1, c.x1, 0, c.x2, 0, 0);
        RecordingGlSink frame;
        list.Draw(frame, c.window);
        std::size_t vertices = 0;
        double last = -HUGE_VAL;
        for (const GlShape& s : Shapes(frame.calls)) {
            vertices += s.vertices.size();
            for (const GlVertex& v : s.vertices) last = std::max(last, v.x);
        }
        EXPECT_GT(vertices, 0u);
        EXPECT_LE(vertices, 2 * 4000002u);
        EXPECT_GE(last, GlFloat(c.reach));
    }
}

TEST_F(DisplayLists, NothingSelectedDrawsNoSelectionBoxAndAnEmptyGroupDropsBothLists) {
    view.selectionBox = view.shapeBox = true;
    Cgrp = {ChainOf({Line(1, 1, 3, 2)})};
    PlotGroup(gl, view, 0);
    auto boxes = DrawnList(gl, BoxList(0), kWide);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].vertices.size(), 8u);  // the shape box alone
    EXPECT_EQ(boxes[0].r, 32.0 / 255);
    EXPECT_EQ(ShapeSlots[0].selmaxx, 0);
    Cgrp.clear();
    PlotGroup(gl, view, 0);
    EXPECT_FALSE(gl.HasList(GeometryList(0)));
    EXPECT_FALSE(gl.HasList(BoxList(0)));
    EXPECT_EQ(ShapeSlots[0].maxx, 0);
    EXPECT_EQ(ShapeSlots[0].cutmaxx, 3);  // kept
    EXPECT_TRUE(view.segArrows[0].empty());
}

// Drawing a group again drops its old list before the new one is built: a
// large drawing's list is never held twice.
TEST_F(DisplayLists, AListIsDroppedBeforeItIsBuiltAgain) {
    Cgrp = {ChainOf({Line(0, 0, 1, 1), Arc(1, 1, 2, 1, 180)})};
    PlotGroup(gl, view, 1);
    PlotGroup(gl, view, 1);
    std::vector<GlCall::Op> ops;
    for (const GlCall& c : gl.calls)
        if (c.id == GeometryList(1) && (c.op == GlCall::Op::NewArrays || c.op == GlCall::Op::DeleteList))
            ops.push_back(c.op);
    using enum GlCall::Op;
    EXPECT_EQ(ops, (std::vector<GlCall::Op>{DeleteList, NewArrays, DeleteList, NewArrays}));
    EXPECT_EQ(Geometry(1).size(), 2u);
}

TEST_F(DisplayLists, AChainWithoutElementsFailsAndLeavesNoOpenList) {
    Cgrp = {ChainOf({Line(0, 0, 1, 1)}), GroupChain{}};
    EXPECT_THROW(PlotGroup(gl, view, 0), MorvError);
    EXPECT_FALSE(gl.Compiling());
}

// A drawing in a slot that is not being edited is drawn as it is held: the
// same names, and its pick numbers and the editor's bound left alone.
TEST_F(DisplayLists, AHeldGroupIsDrawnWithoutRenumberingIt) {
    Group held = {ChainOf({Line(0, 0, 1, 0), Line(1, 0, 1, 1)})};
    held[0].elements[0].pickid = 40;
    view.maxElementId = 9;
    PlotHeldGroup(gl, view, 5, held);
    EXPECT_EQ(Names(Picked(GeometryList(5))), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(held[0].elements[0].pickid, 40);
    EXPECT_EQ(view.maxElementId, 9);
    EXPECT_EQ(ShapeSlots[5].maxx, 1);
}

TEST_F(DisplayLists, FlatChainNamesAreIndicesAndJumpsAndWarpsFollowTheClineSwitch) {
    ChainElement jump = Line(0, 0, 1, 0, false);
    ChainElement construction = Arc(1, 0, 2, 0, 180, false);
    construction.skip = true;
    ChainElement warp = Arc(3, 0, 3.5, 0, 180, false);
    WorkChain = {jump, Line(1, 0, 1, 1), construction, warp, Arc(1, 1, 1, 0, 90)};
    view.cline = true;
    view.shapeBox = true;
    PlotChain(gl, view, 4);
    auto s = Geometry(4);
    // the cut line, the cut arc, the jump, the warp's chord, both warp arcs
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].vertices.size(), 2u);
    EXPECT_EQ(s[1].vertices[0].z, 0);
    EXPECT_EQ(s[2].vertices[0].z, -0.1);
    EXPECT_EQ(s[3].vertices[0].z, -0.1);
    EXPECT_EQ(s[3].prim, GlPrim::Lines);
    EXPECT_EQ(s[3].vertices.size(), 2u);
    EXPECT_EQ(s[4].vertices[0].z, -0.2);
    EXPECT_TRUE(s[4].stippled);
    EXPECT_EQ(Names(Picked(GeometryList(4))), (std::vector<uint32_t>{1, 4, 0, 0, 0, 0}));
    EXPECT_EQ(view.segArrows[4].size(), 3u);
    EXPECT_EQ(Names(Picked(BoxList(4)))[0], 6u);  // count + 1
    EXPECT_EQ(ShapeSlots[4].endx, WorkChain.back().p2.x);
    const double withCline = ShapeSlots[4].maxx;
    EXPECT_EQ(withCline, 4);  // the construction arc reaches x = 4
    view.cline = false;
    PlotChain(gl, view, 4);
    EXPECT_EQ(Geometry(4).size(), 2u);
    EXPECT_NEAR(ShapeSlots[4].maxx, 2, 1e-12);
    // An empty chain drops the geometry list only.
    WorkChain.clear();
    PlotChain(gl, view, 4);
    EXPECT_FALSE(gl.HasList(GeometryList(4)));
    EXPECT_TRUE(gl.HasList(BoxList(4)));
}

TEST_F(DisplayLists, PreviewPiecesAreWideAndNumberedOverTheWholeList) {
    Group tabs = {ChainOf({Line(0, 0, 1, 0), Arc(1, 0, 1, 1, 90)}), ChainOf({Line(5, 5, 6, 6)})};
    PlotCLChain(gl, 3, tabs);
    auto s = DrawnList(gl, PreviewList(3), kWide);
    ASSERT_EQ(s.size(), 2u);  // the lines, the arc
    EXPECT_EQ(s[0].lineWidth, 5);
    EXPECT_EQ(s[1].lineWidth, 5);
    EXPECT_EQ(Names(Picked(PreviewList(3))), (std::vector<uint32_t>{1, 2, 3}));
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
    // A vertex's colour as OpenGL takes it: parts below 0 are 0.
    EXPECT_EQ(VertexColour(0x204080), 0xFF204080u);
    EXPECT_EQ(VertexColour(-1), 0xFF000000u);
}
