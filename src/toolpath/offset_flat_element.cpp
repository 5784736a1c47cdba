// An element in double: made of a chain's element, its boxes and bounds, and how near a point lies to it.
#include "toolpath/offset_flat_element.h"

#include <algorithm>
#include <cmath>

#include "core/math_functions.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_chord_tests.h"

namespace morv::offset_detail {

// An element in double; `before` (with its end, `beforeEnd`) is the element
// before it in a chain, whose end, where it is exactly this one's start, is
// not converted again.
FlatElement Flat(const ProfileElement& e, const FlatElement* before, const DecPoint* beforeEnd) {
    FlatElement f;
    FlatInto(f, e, before, beforeEnd);
    return f;
}

void FlatInto(FlatElement& f, const ProfileElement& e, const FlatElement* before, const DecPoint* beforeEnd) {
    if (before != nullptr && e.seg.p1.x.Identical(beforeEnd->x) && e.seg.p1.y.Identical(beforeEnd->y)) {
        f.x1 = before->x2, f.y1 = before->y2;
    } else {
        f.x1 = e.seg.p1.x.ToDouble(), f.y1 = e.seg.p1.y.ToDouble();
    }
    f.x2 = e.seg.p2.x.ToDouble(), f.y2 = e.seg.p2.y.ToDouble();
    f.line = e.isline;
    if (!f.line) FlatArcInto(f, e, e.center.x.ToDouble(), e.center.y.ToDouble());
}

void FlatArcInto(FlatElement& f, const ProfileElement& e, double cx, double cy) {
    f.cx = cx, f.cy = cy;
    f.sweep = e.sweep.ToDouble() * kPi / 180;
    f.r = std::hypot(f.x1 - f.cx, f.y1 - f.cy);
    f.a1 = std::atan2(f.y1 - f.cy, f.x1 - f.cx);
}

// Whether hypot(ax, ay) < limit. The sum of the squares lies within 3.4e-16
// of the square of the length, hypot within 2.3e-16 of the length: the
// squares decide outside a band of 1e-12 about the limit's square, within it
// hypot does (and outside the range where squares neither overflow nor lose
// digits).
bool ShorterThan(double ax, double ay, double limit) {
    if (limit > 1e-100 && limit < 1e100 && std::fabs(ax) < 1e100 && std::fabs(ay) < 1e100) {
        const double q = ax * ax + ay * ay, square = limit * limit;
        if (q > square * (1 + 1e-12)) return false;
        if (q < square * (1 - 1e-12) && q > 1e-200) return true;
    }
    return std::hypot(ax, ay) < limit;
}

// Whether the distance of a point from a line is below `limit`.
bool NearerToLine(const FlatElement& e, double px, double py, double limit) {
    const double dx = e.x2 - e.x1, dy = e.y2 - e.y1, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((px - e.x1) * dx + (py - e.y1) * dy) / len2, 0.0, 1.0) : 0;
    return ShorterThan(px - e.x1 - t * dx, py - e.y1 - t * dy, limit);
}

// Whether a point at h from an arc's centre lies nearer to the arc than
// `nearer`: within the arc's span the distance to its circle counts, else
// the distance to its ends. Where both say the same the span is not needed.
bool NearerToArc(const FlatElement& e, double px, double py, double h, double nearer) {
    const bool circle = std::fabs(h - e.r) < nearer;
    const bool ends = ShorterThan(px - e.x1, py - e.y1, nearer) || ShorterThan(px - e.x2, py - e.y2, nearer);
    if (circle == ends) return circle;
    return WithinSpan(e, px, py) ? circle : ends;
}

// The box of the points NearerToArc can find near an arc: its ends, and the
// points of its circle (at the radius from its start, as the test takes it)
// whose directions lie within its span, the span widened by far more than
// the rounding of WithinSpan's angles. A whole circle, or one too large for
// that, gives the circle's box.
std::array<double, 4> ArcBox(const FlatElement& e) {
    const double cx = e.cx, cy = e.cy, r = e.r;
    const std::array<double, 4> circle{cx - r, cy - r, cx + r, cy + r};
    constexpr double kSlack = 1e-6;  // radians
    const double sweep = std::fabs(e.sweep);
    if (!(sweep + 2 * kSlack < 2 * kPi) || !(r < 1e100) || !std::isfinite(e.a1)) return circle;
    // Counter-clockwise from `from` to `to`; a positive sweep runs clockwise.
    const double from = (e.sweep > 0 ? e.a1 - sweep : e.a1) - kSlack;
    const double to = (e.sweep > 0 ? e.a1 : e.a1 + sweep) + kSlack;
    std::array<double, 4> b{std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
    auto add = [&](double x, double y) {
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    };
    add(cx + r * std::cos(from), cy + r * std::sin(from));
    add(cx + r * std::cos(to), cy + r * std::sin(to));
    for (double k = std::ceil(from / (kPi / 2)); k * (kPi / 2) <= to; k += 1) {
        const int q = static_cast<int>(std::fmod(std::fmod(k, 4) + 4, 4));
        add(cx + (q == 0 ? r : q == 2 ? -r : 0), cy + (q == 1 ? r : q == 3 ? -r : 0));
    }
    // The rounding of the points above.
    const double margin = 1e-9 + 1e-12 * (std::fabs(cx) + std::fabs(cy) + r);
    return {b[0] - margin, b[1] - margin, b[2] + margin, b[3] + margin};
}
// The box of ArcBox grown, made from the unit directions of the span's
// bounds: the start's, u, and u turned by the sweep, w (counter-clockwise
// from a to b, a positive sweep running clockwise), each within a few 1e-16
// of the exact ones (and of those ArcBox takes, its angles being within a
// few 1e-16 radians of the exact). The points ArcBox takes lie on the
// circle at the start's radius r within its span widened by 1e-6 radians
// (and their rounding): within r (1e-6 + 1e-15) of r a or r b about the
// centre, or quarter points within the span. Those are told by the cross
// products of a and b with the axis (a quarter point whose products lie
// within 1e-12 of zero is taken: the directions' rounding is far inside
// that), by the rule of a span narrower than a half turn (after a and
// before b) or wider (after a or before b). The box of the ends, of r a
// and r b about the centre and of the quarter points taken, grown by r
// (1e-6 + 1e-13), 1e-14 of the sizes for the rounding of both ways' points
// and ArcBox's margin, holds ArcBox's box.
std::array<double, 4> ArcBoxTurned(const FlatElement& e, double cosSweep, double sinSweep) {
    const double cx = e.cx, cy = e.cy, r = e.r, width = std::fabs(e.sweep);
    const double size = std::fabs(cx) + std::fabs(cy) + r;
    if (!(r > 0 && size < 1e100 && width + 2e-6 < 2 * kPi)) return ArcBox(e);
    const double ux = (e.x1 - cx) / r, uy = (e.y1 - cy) / r;
    const double wx = ux * cosSweep + uy * sinSweep, wy = uy * cosSweep - ux * sinSweep;  // turned by the sweep
    const bool clockwise = e.sweep > 0;
    const double ax = clockwise ? wx : ux, ay = clockwise ? wy : uy, bx = clockwise ? ux : wx, by = clockwise ? uy : wy;
    std::array<double, 4> b{std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
    const auto add = [&](double x, double y) {
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    };
    add(cx + r * ax, cy + r * ay);
    add(cx + r * bx, cy + r * by);
    // The quarter points +x, +y, -x, -y: the cross products of a with the
    // axis and of the axis with b.
    constexpr double kDoubt = 1e-12;
    const bool narrow = width < kPi;
    const auto passed = [&](double afterA, double beforeB) {
        return narrow ? afterA >= -kDoubt && beforeB >= -kDoubt : afterA >= -kDoubt || beforeB >= -kDoubt;
    };
    if (passed(-ay, by)) add(cx + r, cy);
    if (passed(ax, -bx)) add(cx, cy + r);
    if (passed(ay, -by)) add(cx - r, cy);
    if (passed(-ax, bx)) add(cx, cy - r);
    const double grow = r * (1e-6 + 1e-13) + 1e-14 * size + (1e-9 + 1e-12 * size);
    return {b[0] - grow, b[1] - grow, b[2] + grow, b[3] + grow};
}

namespace {

// ChordSlack of an arc of up to half a turn (`width` its sweep's size),
// its end lying `off` from the end its sweep gives.
double ArcChordSlack(const FlatElement& e, double width, double off) {
    const double slack = e.r * width * width / 8 + off + 1e-12 * (e.r + std::fabs(e.cx) + std::fabs(e.cy));
    return std::isfinite(slack) ? slack : std::numeric_limits<double>::infinity();
}

// How far an arc's end lies from the end its sweep gives (the point of its
// circle at its radius from its start, turned by its sweep), that point's
// direction from its centre being (ex, ey).
double EndOff(const FlatElement& e, double ex, double ey) {
    return std::hypot(e.cx + e.r * ex - e.x2, e.cy + e.r * ey - e.y2);
}

}  // namespace

double ChordSlack(const FlatElement& e) {
    if (e.line) return 0;
    const double width = std::fabs(e.sweep);
    if (!(width <= kPi) || !(e.r < 1e100)) return std::numeric_limits<double>::infinity();
    // The points of the arc at its radius from its start, between its start
    // and the end its sweep gives, lie within the bulge of the chord between
    // those two, r (1 - cos(sweep / 2)) <= r sweep^2 / 8; that end lies so
    // far from the element's end; the test's directions and radii are
    // rounded by far less than the last term.
    const double a = e.a1 - e.sweep;
    return ArcChordSlack(e, width, EndOff(e, std::cos(a), std::sin(a)));
}

double Magnitude(const FlatElement& e) {
    double m = std::max({std::fabs(e.x1), std::fabs(e.y1), std::fabs(e.x2), std::fabs(e.y2)});
    if (!e.line) m = std::max({m, std::fabs(e.cx), std::fabs(e.cy), std::fabs(e.r)});
    return m;
}

ChordBound BoundOf(const FlatElement& e) {
    if (e.line) {
        // (ChordSlack and Magnitude of a line.)
        ChordBound b{0, std::max({std::fabs(e.x1), std::fabs(e.y1), std::fabs(e.x2), std::fabs(e.y2)})};
        b.len = std::sqrt(Square(e.x2 - e.x1, e.y2 - e.y1));
        return b;
    }
    const double width = std::fabs(e.sweep);
    // (ChordSlack, with the end its sweep gives found once for both.)
    if (e.line || !(width <= kPi) || !(e.r < 1e100)) {
        ChordBound b{ChordSlack(e), Magnitude(e)};
        b.len = std::sqrt(Square(e.x2 - e.x1, e.y2 - e.y1));
        return b;
    }
    const double a = e.a1 - e.sweep, ex = std::cos(a), ey = std::sin(a), off = EndOff(e, ex, ey);
    ChordBound b{ArcChordSlack(e, width, off), Magnitude(e)};
    b.len = std::sqrt(Square(e.x2 - e.x1, e.y2 - e.y1));
    if (!(width <= kPi / 2) || !(e.r > 0)) return b;
    b.off = off;
    b.ux1 = (e.x1 - e.cx) / e.r, b.uy1 = (e.y1 - e.cy) / e.r, b.ux2 = ex, b.uy2 = ey;
    b.cone = std::isfinite(b.off) && std::isfinite(b.ux1) && std::isfinite(b.uy1);
    return b;
}

bool ClearOf(const FlatElement& f, const ChordBound& fb, const FlatElement& e, const ChordBound& eb, double nearer) {
    // Both ends of e's chord clearly beyond the distance (and rounding) on
    // one side of the line of f's (as beside a smooth outline's offset
    // outwards, where the outline bends away from each element's line), or
    // f's beside e's (inwards, where the offset bends away from the
    // outline's lines); else the rest.
    bool eFirst = true;
    return ChordsBeside(f, fb, e, eb, nearer, eFirst) || ClearOfRest(f, fb, e, eb, nearer);
}

std::array<double, 4> ElementBox(const FlatElement& e) {
    if (!e.line) return ArcBox(e);
    return {std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
}

// The point a share t of the way along an element, in double.
std::pair<double, double> PointAlong(const FlatElement& f, double t) {
    if (f.line) return {f.x1 + (f.x2 - f.x1) * t, f.y1 + (f.y2 - f.y1) * t};
    const double a = f.a1 - f.sweep * t;
    return {f.cx + f.r * std::cos(a), f.cy + f.r * std::sin(a)};
}

// The middle of an element, in double.
std::pair<double, double> Middle(const FlatElement& f) { return PointAlong(f, 0.5); }

}  // namespace morv::offset_detail
