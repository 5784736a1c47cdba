#include "view/view_math.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(FitToBox, FitsTheLimitingDirectionWithAMarginAndNeverBelowFourUnits) {
    struct Case {
        SceneBox box;
        double aspect, scale, cx, cy;
    };
    const Case cases[] = {
        {{0, 10, 0, 1}, 2, 6.5, 5, 0.5},    // wider than the view: by width
        {{0, 1, 0, 1}, 1, 4.0, 0.5, 0.5},   // small: four units
        {{0, 0, 0, 5}, 1, 6.5, 0, 2.5},     // no width: by height
        {{0, 0, 0, 0}, 1.5, 4.0, 0, 0},     // nothing displayed
        {{-20, 20, -1, 1}, 1, 52, 0, 0},
    };
    for (const Case& c : cases) {
        ViewWindow v = FitToBox(c.box, c.aspect);
        EXPECT_DOUBLE_EQ(v.scale, c.scale);
        EXPECT_DOUBLE_EQ(v.centerX, c.cx);
        EXPECT_DOUBLE_EQ(v.centerY, c.cy);
    }
}

TEST(DisplayedSceneBox, IsTheUnionOfTheDisplayedUserSlots) {
    SlotTable slots;
    slots[1].display = true;
    slots[1].minx = -1, slots[1].maxx = 2, slots[1].miny = 0, slots[1].maxy = 3;
    slots[4].display = true;
    slots[4].minx = 0, slots[4].maxx = 5, slots[4].miny = -2, slots[4].maxy = 1;
    slots[10].display = true;  // the spare slot never counts
    slots[10].maxx = 100;
    SceneBox b = DisplayedSceneBox(slots);
    EXPECT_EQ(b.minX, -1);
    EXPECT_EQ(b.maxX, 5);
    EXPECT_EQ(b.minY, -2);
    EXPECT_EQ(b.maxY, 3);
}

TEST(GridLines, CountsLinesInDoublePrecision) {
    GridSpan cols = GridLines(-4, 26, 10);  // view x -3.7 .. 25.2
    EXPECT_EQ(cols.first, 0);
    EXPECT_EQ(cols.last, 2);
    GridSpan rows = GridLines(-2, 13, 10);  // view y -1.2 .. 12.8
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 1);
    // A small step far from the origin: the exact number of lines, no stall.
    GridSpan far = GridLines(1e7, 1e7 + 1, 0.001);
    EXPECT_NEAR(static_cast<double>(far.Count()), 1001, 1);
    // Steps that cannot draw anything.
    for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) EXPECT_EQ(GridLines(-5, 5, step).Count(), 0);
    EXPECT_GT(GridLines(-1e300, 1e300, 1e-300).Count(), kMaxGridLines);
}

TEST(PixelToDrawing, MapsLinearlyAlsoOutsideTheView) {
    ViewEdges e{-10, 10, -5, 5};
    EXPECT_EQ(PixelToDrawing(0, 0, 200, 100, e), (Point3{-10, 5, 0}));
    EXPECT_EQ(PixelToDrawing(200, 100, 200, 100, e), (Point3{10, -5, 0}));
    // Left of and above the view: beyond the edges, not mirrored into it.
    EXPECT_EQ(PixelToDrawing(-20, -10, 200, 100, e), (Point3{-12, 6, 0}));
}
