#include "toolpath/hand.h"

#include <gtest/gtest.h>

#include "toolpath/chain_builders.h"

namespace morv {
namespace {

using test::Arc;
using test::Cut;
using test::Jump;

// A rectangle from a pen-up move: left side, top, right side, bottom.
ElementList Rectangle(double x0, double y0, double x1, double y1, bool clockwise) {
    if (clockwise)
        return {Jump(0, 0, x0, y0), Cut(x0, y0, x0, y1), Cut(x0, y1, x1, y1), Cut(x1, y1, x1, y0),
                Cut(x1, y0, x0, y0)};
    return {Jump(0, 0, x0, y1), Cut(x0, y1, x0, y0), Cut(x0, y0, x1, y0), Cut(x1, y0, x1, y1),
            Cut(x1, y1, x0, y1)};
}

TEST(CalcHand, RectanglesBothWays) {
    EXPECT_EQ(CalcHand(Rectangle(0, 0, 10, 5, true)), 1);
    EXPECT_EQ(CalcHand(Rectangle(0, 0, 10, 5, false)), -1);
}

TEST(CalcHand, ChainsBeyondTheClassicFarPointsKeepTheirHand) {
    // The old fixed far point at X = 100000 lay inside these rectangles.
    EXPECT_EQ(CalcHand(Rectangle(90000, 0, 300000, 5, true)), 1);
    EXPECT_EQ(CalcHand(Rectangle(90000, 0, 300000, 5, false)), -1);
    EXPECT_EQ(CalcHand(Rectangle(-300000, -250000, -150000, -120000, true)), 1);
    EXPECT_EQ(CalcHand(Rectangle(-300000, -250000, -150000, -120000, false)), -1);
}

TEST(CalcHand, OnlyTheLastElementCrossedFallsThroughToTheNextRay) {
    // Pass 1 from the middle of the left side would cross only the right
    // side, which is the last element: pass 2 (towards -X) crosses nothing,
    // pass 3 (towards +Y) crosses the top.
    ElementList ccw = {Cut(0, 10, 0, 0), Cut(0, 0, 10, 0), Cut(10, 10, 0, 10), Cut(10, 0, 10, 10)};
    // Reference is the left side (running down); the top runs to -X.
    EXPECT_EQ(CalcHand(ccw), -1);
}

TEST(CalcHand, ArcsCountByTheirTangentWhereCrossed) {
    // Clockwise: left side up, a half circle bulging right over the top to
    // the bottom-right, then back along the bottom. The +X ray from the
    // middle of the left side crosses the arc where it runs downwards.
    ElementList cw = {Jump(0, 0, 0, 0), Cut(0, 0, 0, 10), Cut(0, 10, 10, 10),
                      Arc(10, 10, 10, 0, 10, 5, 180), Cut(10, 0, 0, 0)};
    EXPECT_EQ(CalcHand(cw), 1);
    // The same run the other way.
    ElementList ccw = {Jump(0, 0, 0, 10), Cut(0, 10, 0, 0), Cut(0, 0, 10, 0),
                       Arc(10, 0, 10, 10, 10, 5, -180), Cut(10, 10, 0, 10)};
    EXPECT_EQ(CalcHand(ccw), -1);
}

TEST(CalcHand, NoCrossingFallsBackToTheTurningSum) {
    ElementList open = {Cut(0, 0, 1, 0), Cut(1, 0, 1, 1)};
    EXPECT_EQ(CalcHand(open), TurningSum(open) < 0 ? -1 : 1);
    EXPECT_EQ(CalcHand({Cut(0, 0, 0, 0), Cut(0, 0, 0, 0)}), 1);  // sum exactly 0
}

TEST(SignedArea2, LinesAndArcs) {
    // Counter-clockwise unit square: +2.
    EXPECT_NEAR(SignedArea2({Cut(0, 0, 1, 0), Cut(1, 0, 1, 1), Cut(1, 1, 0, 1), Cut(0, 1, 0, 0)}), 2, 1e-12);
    // D shape: bottom to the right, then counter-clockwise over the top.
    EXPECT_NEAR(SignedArea2({Cut(-1, 0, 1, 0), Arc(1, 0, -1, 0, 0, 0, -180)}), 3.14159265358979, 1e-9);
    // Clockwise full circle of radius 2: -2 * 4 pi.
    EXPECT_NEAR(SignedArea2({Arc(0, 0, 0, 0, 2, 0, 360)}), -8 * 3.14159265358979, 1e-9);
}

}  // namespace
}  // namespace morv
