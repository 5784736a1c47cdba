#pragma once
// What the files of the decimal geometry (decimal_*.cpp) share: inline
// sums, differences and products, the tolerances and bounds several of
// them take, and the point-on-arc test the intersections end with.
// Internal to src/toolpath/decimal_*.cpp.
#include <cmath>

#include "toolpath/decimal.h"
#include "toolpath/decimal_arc.h"
#include "toolpath/decimal_points.h"
#include "toolpath/exact_path.h"

namespace morv::geometry_detail {

// Sums, differences and products made inline (Decimal::InlineSum and the
// rest): in the steps the intersection tests take most often, where the
// operators' calls cost as much as their common cases. Elsewhere the
// operators, whose inlining is left to the compiler: each of these expands
// to a good deal of code.
[[gnu::always_inline]] inline Decimal Plus(const Decimal& a, const Decimal& b) { return Decimal::InlineSum(a, b); }
[[gnu::always_inline]] inline Decimal Minus(const Decimal& a, const Decimal& b) {
    return Decimal::InlineDifference(a, b);
}
[[gnu::always_inline]] inline Decimal Times(const Decimal& a, const Decimal& b) { return Decimal::InlineProduct(a, b); }

// (A rough double of t, within three units of its last place, clearly
// inside (0, 1) puts t there without the exact comparisons.)
inline bool InUnitRange(const Decimal& t) {
    const double rough = t.ToDoubleRough();
    return (QuickPathsAllowed() && rough > 1e-9 && rough < 1 - 1e-9) || (t >= 0 && t <= 1);
}

// Where a line or a circle crosses a circle at a small angle, the crossings
// lie close together (a half chord h small beside the radius r, of two
// circles the larger one, off which they move furthest) and move by
// about r^2 / h times the relative error of the radii: with radii rounded to
// 15 digits, by up to about 1.5e-14 r^2 / h. Where that may exceed 1e-10
// (h below 1.5e-4 r^2, so h^2 below this times r^4), the crossings are
// worked out again from the squared radii in Decimal, with one root of a
// small quantity at the end: within 1e-9 of the exact crossings wherever
// every coordinate lies below 1e9 (where the squares cannot overflow).
inline constexpr double kNearTangent = 2.25e-10;
inline constexpr double kNearTangentLimit = 1e9;

inline double Pow4(double x) { return x * x * x * x; }

// kEndTolerance as the Decimal it turns into wherever it meets one.
inline const Decimal kDecEndTolerance(kEndTolerance);

// DecPointOnArc's steps in Decimal (decimal_arc.cpp).
bool PointOnArcExact(const Decimal& cx, const Decimal& cy, const Decimal& x1, const Decimal& y1, const Decimal& x2,
                     const Decimal& y2, const Decimal& sweep, const Decimal& px, const Decimal& py);

// DecPointOnArc of the point (px, py), whose doubles (nearest, or within
// three units in the last place) are pxd and pyd: the arc's quick test
// where it tells, else the exact steps.
inline bool OnArc(const DecArc& arc, const Decimal& px, const Decimal& py, double pxd, double pyd) {
    const int quick = arc.QuickOnArc(pxd, pyd);
    if (quick >= 0) return quick == 1;
    return PointOnArcExact(arc.cx, arc.cy, arc.x1, arc.y1, arc.x2, arc.y2, arc.sweep, px, py);
}

// The radii of the arc at its start and at its end in double, and whether
// they differ beyond the rounding of their doubles: by more than 1e-12 of
// 1 plus the radius and 1e-14 of `size`, 1 plus the sum of the magnitudes of
// the arc's centre and ends (the search's pair filter takes them for apart
// only below half of the first, MayLieOffOneCircle: the rounding of the
// radii either takes lies far within the second).
bool EndsOffOneCircle(const DecArc& arc, double& start, double& end, double& size);

}  // namespace morv::geometry_detail
