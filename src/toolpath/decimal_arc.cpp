#include "toolpath/decimal_arc.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/tracer.h"
#include "toolpath/decimal_angles.h"
#include "toolpath/decimal_geometry_internal.h"

namespace morv {

using namespace geometry_detail;

namespace {

// The radius of an arc from its centre to one of its points, in double.
[[gnu::always_inline]] inline Decimal Radius(Decimal cx, Decimal cy, Decimal x, Decimal y) {
    return std::fabs(std::sqrt(Pow(Minus(x, cx), 2) + Pow(Minus(y, cy), 2)));
}

// The squared distance from the centre (cx, cy) to (x, y), in Decimal: one
// rounding at 28 digits, where the root of the radius carries 15.
[[gnu::always_inline]] inline Decimal SquaredRadius(const Decimal& cx, const Decimal& cy, const Decimal& x,
                                                    const Decimal& y) {
    const Decimal dx = Minus(x, cx), dy = Minus(y, cy);
    return Plus(Times(dx, dx), Times(dy, dy));
}

// Degrees in a radian, for directions worked out in double.
constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

}  // namespace

namespace geometry_detail {

bool PointOnArcExact(const Decimal& cx, const Decimal& cy, const Decimal& x1, const Decimal& y1, const Decimal& x2,
                     const Decimal& y2, const Decimal& sweep, const Decimal& px, const Decimal& py) {
    MORV_TRACE("DecPointOnArc");
    const bool clockwise = sweep >= 0;
    if (Abs(x1 - px) < kDecEndTolerance && Abs(y1 - py) < kDecEndTolerance) return true;
    if (Abs(x2 - px) < kDecEndTolerance && Abs(y2 - py) < kDecEndTolerance) return true;
    double a1 = DecGetAbsAngle(x1, y1, cx, cy);
    // A direction of exactly 360 is 0; for the start this must happen before
    // the end angle is formed from it, or start and end would describe
    // different turns of the circle.
    if (a1 == 360) a1 = 0;
    Decimal a3 = a1 + (-1) * sweep;  // the end angle, a Decimal
    const int wrap = a3 < 0 ? 1 : a3 >= 360 ? -1 : 0;
    if (wrap != 0) a3 = a3 + 360 * wrap;
    const auto inside = [&](double a2, const auto& a3) {
        if (wrap > 0) return (0 <= a2 && a2 <= a1) || (a3 <= a2 && a2 < 360);
        if (wrap < 0) return (a1 <= a2 && a2 <= 360) || (0 <= a2 && a2 <= a3);
        if (clockwise) return a3 <= a2 && a2 <= a1;
        return a1 <= a2 && a2 <= a3;
    };
    // The point's direction in double from the exact differences lies within
    // about 1e-11 degrees of DecGetAbsAngle's (whose constants and
    // conversions carry 15 digits). Where it is further than the slack below
    // from every bound of the span (and the point is not so near the centre
    // that the direction is ill-defined), the bounds order it as they would
    // order the exact direction.
    constexpr double kSlack = 1e-8;
    const double dx = (px - cx).ToDouble(), dy = (py - cy).ToDouble();
    if (QuickPathsAllowed() && (std::fabs(dx) > 1e-12 || std::fabs(dy) > 1e-12)) {
        double quick = std::atan2(dy, dx) * kDegreesPerRadian;
        if (quick < 0) quick += 360;
        const double a3d = a3.ToDouble();
        if (std::fabs(dx) > 1e-15 && quick > kSlack && quick < 360 - kSlack && std::fabs(quick - a1) > kSlack &&
            std::fabs(quick - a3d) > kSlack)
            return inside(quick, a3d);
    }
    double a2 = DecGetAbsAngle(px, py, cx, cy);
    if (a2 == 360) a2 = 0;
    return inside(a2, a3);
}

}  // namespace geometry_detail

namespace {

// Where QuickOnArc answers: coordinates below kQuickCoordinate (no
// difference of the exact test can overflow), a rise from the centre below
// kQuickRise (DecGetAbsAngle's quotient of rise by run, the run at least
// 1e-18, stays below the largest Decimal), and the start and the point at
// least kQuickRadius from the centre (DecGetAbsAngle's direction, which takes
// a run below 1e-18 as none, then lies within 1e-10 degrees of the exact one).
constexpr double kQuickCoordinate = 1e15;
constexpr double kQuickRise = 1e10;
constexpr double kQuickRadius = 1e-6;

// atan(k / 32) for k = 0 .. 32, each the nearest double.
constexpr std::array<double, 33> kAtanOf32nds = {
    0, 0.031239833430268277, 0.06241880999595735, 0.09347678115858947,
    0.12435499454676144, 0.15499674192394097, 0.18534794999569476, 0.21535769969773805,
    0.24497866312686414, 0.27416745111965879, 0.30288486837497142, 0.3310960767041321,
    0.35877067027057225, 0.38588266939807375, 0.41241044159738732, 0.43833655985795783,
    0.46364760900080609, 0.48833395105640554, 0.51238946031073773, 0.5358112379604637,
    0.55859931534356244, 0.58075635356767041, 0.60228734613496415, 0.6231993299340659,
    0.64350110879328437, 0.66320299270609329, 0.68231655487474807, 0.70085440788445019,
    0.71882999962162453, 0.7362574289814281, 0.75315128096219441, 0.7695264804056583,
    0.78539816339744828};

// The direction of (dx, dy) in degrees, [0, 360]: within 1e-13 degrees of
// the exact direction of the two doubles, as the library's atan2 is (the
// tests of QuickOnArc and ClearlyOffNear allow far more for it). Made here
// rather than by atan2, which costs some three times as much, asked of
// every meeting's point: the smaller magnitude over the larger, q in [0,
// 1], within half a unit in the last place; atan q as atan c (c = k / 32,
// the nearest, a correctly rounded double) plus atan r, r = (q - c) / (1 +
// q c), |r| at most 1/64 with its roundings, from the series to r^7 (the
// rest below 1e-17); the sum within 4e-16 of atan q, and the octant's pi /
// 2 and pi and the degrees within a few units in the last place more.
// (Checked against the exact directions on 40 million pairs, near each
// k / 32 too: within 4.8e-14 degrees, as atan2's within 4.6e-14.)
// Magnitudes below 1e-150 or above 1e150, and NaN, go to atan2.
[[gnu::always_inline]] inline double Direction(double dx, double dy) {
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    const bool steep = ay > ax;
    const double big = steep ? ay : ax, small = steep ? ax : ay;
    if (!(big > 1e-150 && big < 1e150 && small <= big)) [[unlikely]] {
        const double a = std::atan2(dy, dx) * kDegreesPerRadian;
        return a < 0 ? a + 360 : a;
    }
    const double q = small / big;
    const int k = static_cast<int>(q * 32 + 0.5);
    const double c = k * (1.0 / 32);
    const double r = (q - c) / (1 + q * c), r2 = r * r;
    double a = kAtanOf32nds[static_cast<std::size_t>(k)] + (r + r * r2 * (-1.0 / 3 + r2 * (1.0 / 5 - r2 * (1.0 / 7))));
    constexpr double kHalfPiNearest = 1.57079632679489661923, kPiNearest = 3.14159265358979323846;
    if (steep) a = kHalfPiNearest - a;
    if (dx < 0) a = kPiNearest - a;
    if (dy < 0) a = -a;
    const double degrees = a * kDegreesPerRadian;
    return degrees < 0 ? degrees + 360 : degrees;
}

// How far the direction from (cx, cy) to (x, y), taken from the nearest
// doubles of exact coordinates, may lie from the exact direction, in
// degrees: each difference is off by at most 2^-52 of the coordinates'
// magnitudes, which turns the direction by that over the distance r (in
// radians); the bound is 75 times that. (From doubles within three units
// in the last place of the coordinates, as ToDoubleRough gives them, each
// difference is off by at most 3.5 times 2^-52 of their magnitudes: the
// bound is still 20 times that.)
double DirectionSlack(double cx, double cy, double x, double y, double r) {
    return 1e-12 * (std::fabs(cx) + std::fabs(cy) + std::fabs(x) + std::fabs(y)) / r;
}

}  // namespace

namespace geometry_detail {

// The radii of the arc at its start and at its end in double, and whether
// they differ beyond the rounding of their doubles: by more than 1e-12 of
// 1 plus the radius and 1e-14 of `size`, 1 plus the sum of the magnitudes of
// the arc's centre and ends (the search's pair filter takes them for apart
// only below half of the first, MayLieOffOneCircle: the rounding of the
// radii either takes lies far within the second).
bool EndsOffOneCircle(const DecArc& arc, double& start, double& end, double& size) {
    const double cx = arc.NearCx(), cy = arc.NearCy();
    const double sx = arc.NearX1() - cx, sy = arc.NearY1() - cy, ex = arc.NearX2() - cx, ey = arc.NearY2() - cy;
    start = std::sqrt(sx * sx + sy * sy);
    end = std::sqrt(ex * ex + ey * ey);
    size = 1 + std::fabs(cx) + std::fabs(cy) + std::fabs(arc.NearX1()) + std::fabs(arc.NearY1()) +
           std::fabs(arc.NearX2()) + std::fabs(arc.NearY2());
    return size < 1e15 && std::fabs(start - end) > 1e-12 * (1 + start) + 1e-14 * size;
}

// Whether the circle through the arc's start, of radius `start`, may meet

}  // namespace geometry_detail

DecArc::DecArc(const Decimal& cx, const Decimal& cy, const Decimal& x1, const Decimal& y1, const Decimal& x2,
               const Decimal& y2, const Decimal& sweep)
    : cx(cx), cy(cy), x1(x1), y1(y1), x2(x2), y2(y2), sweep(sweep) {
    // (Rough doubles of the coordinates, within three units in the last
    // place: the quick tests' bounds allow for them, and the ends of the
    // offset's elements have wide coefficients, whose nearest doubles take
    // a call each.)
    cxd_ = cx.ToDoubleRough();
    cyd_ = cy.ToDoubleRough();
    x1d_ = x1.ToDoubleRough();
    y1d_ = y1.ToDoubleRough();
    x2d_ = x2.ToDoubleRough();
    y2d_ = y2.ToDoubleRough();
    sweepd_ = sweep.ToDouble();
    // (The radius only bounds the slack and the quick test's reach: within
    // an ulp of the exact one is as good.)
    const double dx = x1d_ - cxd_, dy = y1d_ - cyd_, r = std::sqrt(dx * dx + dy * dy);
    start_ = Direction(dx, dy);
    startSlack_ = DirectionSlack(cxd_, cyd_, x1d_, y1d_, r);
    quick_ = std::max({std::fabs(cxd_), std::fabs(cyd_), std::fabs(x1d_), std::fabs(y1d_), std::fabs(x2d_),
                       std::fabs(y2d_)}) < kQuickCoordinate &&
             std::fabs(dy) < kQuickRise && r >= kQuickRadius && std::fabs(sweepd_) < 1e6;
}

void DecArc::MakeStartRadius() const {
    startRadius_ = Radius(cx, cy, x1, y1);
    nearStartRadius_ = startRadius_.ToDouble();
    haveStartRadius_ = true;
}

void DecArc::MakeStartSquaredRadius() const {
    startSquared_ = SquaredRadius(cx, cy, x1, y1);
    haveStartSquared_ = true;
}

void DecArc::MakeEndSquaredRadius() const {
    endSquared_ = SquaredRadius(cx, cy, x2, y2);
    haveEndSquared_ = true;
}

void DecArc::MakeEndRadius() const {
    endRadius_ = Radius(cx, cy, x2, y2);
    haveEndRadius_ = true;
}

// The exact test takes a point when it lies within 5e-11 of an end (in x and
// in y), and otherwise when its direction a2 lies in the span from the start's
// direction a1 turning by the sweep to a3 = a1 - sweep: a1 and a2 from
// DecGetAbsAngle, within about 1e-12 degrees of the exact directions (its
// constants carry 15 digits), a3 rounded with 15 digits, as a2 is where it
// meets a3. Turned from the start in the arc's sense, the span is [0, |sweep|]
// (every direction for a whole turn or more). Here the same in double: where
// the point lies further than every error above (kAngleSlack) and the
// uncertainty of both directions in double from the bounds of the span, the
// span decides; outside it, the point must also be clearly away from both
// ends.
int DecArc::QuickOnArc(double px, double py) const {
    constexpr double kAngleSlack = 1e-8;
    if (!quick_ || !QuickPathsAllowed()) return -1;
    // The larger difference stands for the distance from the centre: never
    // more than it, so the slack below only grows.
    const double dx = px - cxd_, dy = py - cyd_, r = std::max(std::fabs(dx), std::fabs(dy));
    if (!(std::fabs(px) < kQuickCoordinate && std::fabs(py) < kQuickCoordinate && std::fabs(dy) < kQuickRise &&
          r >= kQuickRadius))
        return -1;
    const double slack = kAngleSlack + startSlack_ + DirectionSlack(cxd_, cyd_, px, py, r);
    const double at = Direction(dx, dy);
    double turned = sweepd_ >= 0 ? start_ - at : at - start_;
    if (turned < 0) turned += 360;
    const double span = std::fabs(sweepd_);
    if (turned >= slack && turned <= span - slack) return 1;
    if (!(turned >= span + slack && turned <= 360 - slack)) return -1;
    // Clearly away from an end: more than 5e-11 apart in x or in y, with the
    // rounding of the doubles and of their difference allowed for.
    const auto awayFrom = [&](double x, double y) {
        const double tol = kBeyondEndTolerance + 1e-15 * (std::fabs(x) + std::fabs(y) + std::fabs(px) + std::fabs(py));
        return std::fabs(px - x) > tol || std::fabs(py - y) > tol;
    };
    return awayFrom(x1d_, y1d_) && awayFrom(x2d_, y2d_) ? 0 : -1;
}

// As QuickOnArc tells 0, for every point (px, py) within err of (x, y):
// their differences from the centre, as QuickOnArc makes them, lie within
// `reach` of those made here (err and the rounding of both subtractions),
// so their directions within `turn` of this one (an angle of at most
// 1.01 reach sqrt(2) / rmin radians where reach is below a hundredth of
// the least distance rmin, and the rounding of both directions, far below
// 1e-12 degrees); the slack QuickOnArc allows each of them is at most the
// one made here from the largest coordinates and rmin; and each lies
// beyond QuickOnArc's tolerance from both ends by more than err.
bool DecArc::ClearlyOffNear(double x, double y, double err) const {
    constexpr double kAngleSlack = 1e-8;  // QuickOnArc's
    if (!quick_ || !QuickPathsAllowed() || !(err >= 0)) return false;
    const double ex = x - cxd_, ey = y - cyd_;
    const double reach = err + 2.3e-16 * (std::fabs(x) + std::fabs(y) + std::fabs(cxd_) + std::fabs(cyd_) + 2 * err);
    const double rmin = std::max(std::fabs(ex), std::fabs(ey)) - reach;
    if (!(std::fabs(x) + err < kQuickCoordinate && std::fabs(y) + err < kQuickCoordinate &&
          std::fabs(ey) + reach < kQuickRise && rmin >= kQuickRadius && reach < 0.01 * rmin))
        return false;
    const double sizes = std::fabs(x) + std::fabs(y) + 2 * err;
    const double slack = kAngleSlack + startSlack_ + 1e-12 * (std::fabs(cxd_) + std::fabs(cyd_) + sizes) / rmin;
    const double turn = 1.01 * std::sqrt(2.0) * reach / rmin * kDegreesPerRadian + 1e-12;
    double turned = sweepd_ >= 0 ? start_ - Direction(ex, ey) : Direction(ex, ey) - start_;
    if (turned < 0) turned += 360;
    if (!(turned >= std::fabs(sweepd_) + slack + turn && turned <= 360 - slack - turn)) return false;
    const auto awayFrom = [&](double ax, double ay) {
        const double tol = kBeyondEndTolerance + 1e-15 * (std::fabs(ax) + std::fabs(ay) + sizes);
        return std::fabs(x - ax) - err > 1.001 * tol || std::fabs(y - ay) - err > 1.001 * tol;
    };
    return awayFrom(x1d_, y1d_) && awayFrom(x2d_, y2d_);
}

bool DecPointOnArc(const DecArc& arc, const Decimal& px, const Decimal& py) {
    return OnArc(arc, px, py, px.ToDouble(), py.ToDouble());
}

bool DecPointOnArc(Decimal cx, Decimal cy, Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal sweep, Decimal px,
                   Decimal py) {
    return DecPointOnArc(DecArc(cx, cy, x1, y1, x2, y2, sweep), px, py);
}

}  // namespace morv
