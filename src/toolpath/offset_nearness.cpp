// Distance checks: how near an offset comes to its source elements in double.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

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

// Whether a point lies within an arc's span, seen from its centre.
//
// Where NearSource made the span's bounds, a point whose direction lies more
// than 1e-9 radians from both is decided by the cross products with them:
// the angles below and the bounds (the start's direction turned by the
// sweep) are within 1e-14 radians of the exact directions, the products
// within a few 1e-16 of |p - c|, so both ways agree there.
bool WithinSpan(const FlatElement& e, double px, double py) {
    if (e.span != 0) {
        const double vx = px - e.cx, vy = py - e.cy;
        const double bound = 1e-9 * (std::fabs(vx) + std::fabs(vy));
        const double fromLo = e.lox * vy - e.loy * vx, toHi = vx * e.hiy - vy * e.hix;
        if (std::fabs(fromLo) > bound && std::fabs(toHi) > bound)
            return e.span == 1 ? fromLo > 0 && toHi > 0 : fromLo > 0 || toHi > 0;
    }
    const double ap = std::atan2(py - e.cy, px - e.cx);
    double turned = (e.a1 - ap) * (e.sweep > 0 ? 1 : -1);
    turned = std::fmod(std::fmod(turned, 2 * kPi) + 2 * kPi, 2 * kPi);
    return turned <= std::fabs(e.sweep);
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

namespace {

double Square(double x, double y) { return x * x + y * y; }

// The squared distance of a point from the segment (x1, y1, x2, y2).
double SquaredDistance(double x, double y, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0, 1.0) : 0;
    const double ax = x - x1 - t * dx, ay = y - y1 - t * dy;
    return ax * ax + ay * ay;
}

// Whether the point c lies clearly to one side of the line through a and b
// (1 left, -1 right; 0 where rounding may decide): the sign of the cross
// product where it exceeds the bound on its rounding error.
int Side(double ax, double ay, double bx, double by, double cx, double cy) {
    const double l = (bx - ax) * (cy - ay), r = (by - ay) * (cx - ax), det = l - r;
    const double bound = 1e-15 * (std::fabs(l) + std::fabs(r));
    return det > bound ? 1 : det < -bound ? -1 : 0;
}

// Whether the points c and d lie clearly farther than `apart` from the line
// through a and b (`len` apart, as ChordBound has it), on the same side:
// each cross product beyond `apart` times the length, and beyond the bound
// on its rounding error.
[[gnu::always_inline]] inline bool Beside(double ax, double ay, double bx, double by, double len, double cx, double cy, double dx, double dy,
            double apart) {
    if (!(len > 0)) return false;
    const double ux = bx - ax, uy = by - ay;
    const double need = apart * len * (1 + 1e-12);
    const auto beyond = [&](double px, double py) {
        const double l = ux * (py - ay), r = uy * (px - ax), det = l - r;
        const double bound = need + 1e-15 * (std::fabs(l) + std::fabs(r));
        return det > bound ? 1 : det < -bound ? -1 : 0;
    };
    const int c = beyond(cx, cy);
    return c != 0 && c == beyond(dx, dy);
}

// The distance between the segments a-b and c-d, up to rounding; 0 where
// they may cross.
double SegmentsApart(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const int c = Side(ax, ay, bx, by, cx, cy), d = Side(ax, ay, bx, by, dx, dy);
    const int a = Side(cx, cy, dx, dy, ax, ay), b = Side(cx, cy, dx, dy, bx, by);
    if (!((c != 0 && c == d) || (a != 0 && a == b))) return 0;
    return std::sqrt(std::min({SquaredDistance(ax, ay, cx, cy, dx, dy), SquaredDistance(bx, by, cx, cy, dx, dy),
                               SquaredDistance(cx, cy, ax, ay, bx, by), SquaredDistance(dx, dy, ax, ay, bx, by)}));
}

// Whether no point of `f` can lie nearer than `nearer` to any element of a
// run of the source whose points all lie within `reach` of its `chord`
// (from x1, y1 to x2, y2, `len` long; `size` the largest magnitude of its
// ends with the reach added), clearly beyond rounding: ClearOf's chords
// beside each other, for all the run's elements at once. Where both ends of
// the run's chord lie beyond the limit, f's slack and the reach on one side
// of the line of f's chord, every point of the run lies beyond the limit
// and f's slack from that line, and every point of f (within its slack of
// the line) beyond the limit from them; likewise where both ends of f's
// chord lie so far on one side of the run's chord's line (f's points beyond
// the limit and the reach from it, the run's within the reach of it). The
// limit is ClearOf's, with the run's size among the sizes; a reach that is
// not a number passes nothing over. `fFirst` says which way round to try
// first (the way that last passed a run over).
[[gnu::always_inline]] inline bool RunClearOf(const FlatElement& f, const ChordBound& fb, const std::array<double, 4>& chord,
                                              double reach, double len, double size, double nearer, bool& fFirst) {
    const double largest = std::max(fb.size, size);
    if (!(largest < 1e100) || !(fb.slack < 1e100)) return false;
    const double apart = nearer + 1e-11 * (1 + largest) + fb.slack + reach;
    // (Written out each way round, as ChordsBeside.)
    if (fFirst) {
        if (Beside(chord[0], chord[1], chord[2], chord[3], len, f.x1, f.y1, f.x2, f.y2, apart)) return true;
        if (Beside(f.x1, f.y1, f.x2, f.y2, fb.len, chord[0], chord[1], chord[2], chord[3], apart)) {
            fFirst = false;
            return true;
        }
    } else {
        if (Beside(f.x1, f.y1, f.x2, f.y2, fb.len, chord[0], chord[1], chord[2], chord[3], apart)) return true;
        if (Beside(chord[0], chord[1], chord[2], chord[3], len, f.x1, f.y1, f.x2, f.y2, apart)) {
            fFirst = true;
            return true;
        }
    }
    return false;
}

}  // namespace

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

namespace {

// ClearOf's first tests, the chords beside each other (which pass over
// nearly every element beside a smooth outline), made without a call;
// `eFirst` tells which of the two to try first (the one that last passed
// over an element, as the one that did goes on doing so along an offset).
[[gnu::always_inline]] inline bool ChordsBeside(const FlatElement& f, const ChordBound& fb, const FlatElement& e,
                                                const ChordBound& eb, double nearer, bool& eFirst) {
    const double size = std::max(fb.size, eb.size);
    if (!(size < 1e100) || !(fb.slack + eb.slack < 1e100)) return false;
    const double apart = nearer + 1e-11 * (1 + size) + fb.slack + eb.slack;
    // (Written out each way round: as calls they cost as much as the tests.)
    if (eFirst) {
        if (Beside(f.x1, f.y1, f.x2, f.y2, fb.len, e.x1, e.y1, e.x2, e.y2, apart)) return true;
        if (Beside(e.x1, e.y1, e.x2, e.y2, eb.len, f.x1, f.y1, f.x2, f.y2, apart)) {
            eFirst = false;
            return true;
        }
    } else {
        if (Beside(e.x1, e.y1, e.x2, e.y2, eb.len, f.x1, f.y1, f.x2, f.y2, apart)) return true;
        if (Beside(f.x1, f.y1, f.x2, f.y2, fb.len, e.x1, e.y1, e.x2, e.y2, apart)) {
            eFirst = true;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// ClearOf after its chords-beside tests: a line e behind the span of an
// arc f seen from its centre, the chords' distance, and e's circle. (Each
// test passes over only what none of the points the nearness test takes
// comes near, so their order does not matter: the span test, quicker than
// the chords' distance and deciding most of what the chords beside each
// other leave, goes first.)
bool ClearOfRest(const FlatElement& f, const ChordBound& fb, const FlatElement& e, const ChordBound& eb,
                 double nearer) {
    const double fSlack = fb.slack, size = std::max(fb.size, eb.size);
    if (!(size < 1e100)) return false;
    // Beyond this, rounding (of the test, of the points it takes, of the
    // bounds here) cannot bring a point nearer than `nearer`.
    const double limit = nearer + 1e-11 * (1 + size);
    if (!f.line && fb.cone && e.line) {
        // Where e lies behind both bounds of f's span, seen from f's centre
        // (each of its points v from there has v.u <= t for both bounds'
        // directions u, and so v.u <= 1.5 t for every direction u between
        // them, a quarter turn at the most), the points of f's circle within
        // its span lie at least sqrt(r^2 - 3 r t) from it; f's end lies
        // `off` from the end its sweep gives.
        double t = 0;
        for (const auto& [qx, qy] : {std::pair(e.x1 - f.cx, e.y1 - f.cy), std::pair(e.x2 - f.cx, e.y2 - f.cy)})
            t = std::max({t, qx * fb.ux1 + qy * fb.uy1, qx * fb.ux2 + qy * fb.uy2});
        t += 1e-12 * (1 + size);
        const double away = std::sqrt(std::max(0.0, f.r * f.r - 3 * f.r * t));
        if (away - fb.off - 1e-12 * (f.r + std::fabs(f.cx) + std::fabs(f.cy)) > limit) return true;
    }
    // The chords' distance.
    if (fSlack + eb.slack < 1e100 &&
        SegmentsApart(f.x1, f.y1, f.x2, f.y2, e.x1, e.y1, e.x2, e.y2) - fSlack - eb.slack > limit)
        return true;
    if (e.line) return false;
    // The test finds no point near an arc farther than `nearer` from its
    // circle at either end's radius: how far from its centre f may lie.
    double lo = 0, hi = std::numeric_limits<double>::infinity();
    if (fSlack < 1e100) {
        lo = std::sqrt(SquaredDistance(e.cx, e.cy, f.x1, f.y1, f.x2, f.y2)) - fSlack;
        hi = std::sqrt(std::max(Square(f.x1 - e.cx, f.y1 - e.cy), Square(f.x2 - e.cx, f.y2 - e.cy))) + fSlack;
    }
    if (!f.line) {
        const double apart = std::sqrt(Square(f.cx - e.cx, f.cy - e.cy));
        const double r = std::max(f.r, std::sqrt(Square(f.x2 - f.cx, f.y2 - f.cy))) + 1e-12 * (f.r + std::fabs(f.cx) + std::fabs(f.cy));
        lo = std::max(lo, apart - r), hi = std::min(hi, apart + r);
    }
    const auto gap = [&](double r) { return r > hi ? r - hi : lo > r ? lo - r : 0.0; };
    return std::min(gap(e.r), gap(e.r2)) > limit;
}

}  // namespace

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

// How often the cutting elements of the chain wind about the point.
int SourceWinding(const ProfileList& chain, double x, double y) { return NearSource(chain, 0, false).Winding(x, y); }

// The point a share t of the way along an element, in double.
std::pair<double, double> PointAlong(const FlatElement& f, double t) {
    if (f.line) return {f.x1 + (f.x2 - f.x1) * t, f.y1 + (f.y2 - f.y1) * t};
    const double a = f.a1 - f.sweep * t;
    return {f.cx + f.r * std::cos(a), f.cy + f.r * std::sin(a)};
}

// The middle of an element, in double.
std::pair<double, double> Middle(const FlatElement& f) { return PointAlong(f, 0.5); }

namespace {

// A box holding ArcBox of an arc of up to a quarter turn (its BoundOf `fb`
// with its span's bounds), made without its angles: the points of its
// circle within its span widened by ArcBox's 1e-6 radians (w wide) lie
// within r (1 - cos(w / 2)) <= r w^2 / 8 of the chord between the ends of
// that widened span, whose ends lie within r 1e-6 of the arc's start and
// of the end its sweep gives, itself `off` from the arc's end: within all
// of that of the arc's chord, and so within its ends' box grown by as much.
// ArcBox's rounding (of the start's angle and radius, of the points it
// takes) lies far inside 1e-14 of the sizes, and its margin is added. Else
// ArcBox itself.
std::array<double, 4> ArcBoxWithin(const FlatElement& f, const ChordBound& fb) {
    const double width = std::fabs(f.sweep) + 2e-6, size = std::fabs(f.cx) + std::fabs(f.cy) + f.r;
    if (f.line || !fb.cone || !(width <= kPi / 2) || !(size < 1e100) || !std::isfinite(f.a1) || !(fb.off < 1e100))
        return ArcBox(f);
    const double margin = 1e-9 + 1e-12 * size;
    const double grow = (f.r * width * width / 8 + 1.000001e-6 * f.r + fb.off + 1e-14 * size) * (1 + 1e-9) + margin;
    return {std::min(f.x1, f.x2) - grow, std::min(f.y1, f.y2) - grow, std::max(f.x1, f.x2) + grow,
            std::max(f.y1, f.y2) + grow};
}

}  // namespace

// The first point of the offset (of the start and the middle of every
// element; with `alongElements`, of any point along them) that lies nearer
// to the source's cutting elements than the distance, if any.
std::optional<std::pair<double, double>> CutInAt(const ProfileList& offset, const NearSource& near,
                                                 bool alongElements, std::vector<FlatElement>* flat) {
    if (flat != nullptr) flat->clear();
    if (near.Empty()) return std::nullopt;
    if (flat != nullptr) flat->reserve(offset.size());
    FlatElement f;
    const DecPoint* lastEnd = nullptr;
    for (const ProfileElement& p : offset) {
        f = Flat(p, lastEnd ? &f : nullptr, lastEnd);
        lastEnd = &p.seg.p2;
        // (Its box, as the look-up takes it, kept for Finish: an arc's holds
        // its ArcBox.)
        const ChordBound bound = BoundOf(f);
        f.box = f.line ? ElementBox(f) : ArcBoxWithin(f, bound);
        if (const auto at = near.FirstNear(f, alongElements, f.box, &bound)) {
            if (flat != nullptr) flat->clear();
            return at;
        }
        if (flat != nullptr && !p.skip && p.cut) flat->push_back(f);
    }
    return std::nullopt;
}

bool CutsIntoSource(const ProfileList& offset, const NearSource& near, bool alongElements,
                    std::vector<FlatElement>* flat) {
    return CutInAt(offset, near, alongElements, flat).has_value();
}

namespace {

// The points of the element f where it may come nearest to the element e,
// each given to `tried` until it says true: where two elements come
// nearest, one of them is at an end (f's ends, or the point of f nearest to
// an end of e), or the two cross, or both are at inner points on a line
// square to both (through an arc's centre square to a line, the foot of the
// centre on the line; between two arcs, on the line of their centres).
template <class Tried>
bool NearestCandidates(const FlatElement& f, const FlatElement& e, Tried tried) {
    const auto onArc = [&](double x, double y) { return f.line || WithinSpan(f, x, y); };
    // The points of f at its circle in the direction (ux, uy) from its
    // centre and the other way.
    const auto across = [&](double ux, double uy) {
        const double l = std::hypot(ux, uy);
        if (!(l > 0) || f.line) return false;
        for (const double s : {1.0, -1.0}) {
            const double x = f.cx + s * f.r * ux / l, y = f.cy + s * f.r * uy / l;
            if (onArc(x, y) && tried(x, y)) return true;
        }
        return false;
    };
    // The point of f nearest to (x, y).
    const auto nearestTo = [&](double x, double y) {
        if (f.line) {
            const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((x - f.x1) * dx + (y - f.y1) * dy) / len2, 0.0, 1.0) : 0;
            return tried(f.x1 + t * dx, f.y1 + t * dy);
        }
        const double ux = x - f.cx, uy = y - f.cy, l = std::hypot(ux, uy);
        if (l > 0) {
            const double px = f.cx + f.r * ux / l, py = f.cy + f.r * uy / l;
            if (onArc(px, py) && tried(px, py)) return true;
        }
        return false;  // else an end of f is nearest: tried already
    };
    // Where the line through (ax, ay) and (bx, by) meets the circle of
    // centre (cx, cy) and radius r: the points with their share along the
    // line.
    const auto lineCircle = [](double ax, double ay, double bx, double by, double cx, double cy, double r, auto found) {
        const double dx = bx - ax, dy = by - ay, a = dx * dx + dy * dy;
        if (!(a > 0)) return false;
        const double fx = ax - cx, fy = ay - cy, b = fx * dx + fy * dy, c = fx * fx + fy * fy - r * r;
        const double disc = b * b - a * c;
        if (!(disc >= 0)) return false;
        const double root = std::sqrt(disc);
        for (const double t : {(-b - root) / a, (-b + root) / a})
            if (found(ax + t * dx, ay + t * dy, t)) return true;
        return false;
    };
    const auto inUnit = [](double t) { return t >= 0 && t <= 1; };
    if (tried(f.x1, f.y1) || tried(f.x2, f.y2) || nearestTo(e.x1, e.y1) || nearestTo(e.x2, e.y2)) return true;
    if (f.line && e.line) {
        // Where they cross.
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, ex = e.x2 - e.x1, ey = e.y2 - e.y1;
        const double den = dx * ey - dy * ex;
        if (den == 0) return false;
        const double t = ((e.x1 - f.x1) * ey - (e.y1 - f.y1) * ex) / den;
        const double u = ((e.x1 - f.x1) * dy - (e.y1 - f.y1) * dx) / den;
        return inUnit(t) && inUnit(u) && tried(f.x1 + t * dx, f.y1 + t * dy);
    }
    if (f.line) {
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len2 = dx * dx + dy * dy;
        if (len2 > 0) {
            const double t = ((e.cx - f.x1) * dx + (e.cy - f.y1) * dy) / len2;
            if (inUnit(t) && tried(f.x1 + t * dx, f.y1 + t * dy)) return true;
        }
        return lineCircle(f.x1, f.y1, f.x2, f.y2, e.cx, e.cy, e.r,
                          [&](double x, double y, double t) { return inUnit(t) && tried(x, y); });
    }
    if (e.line) {
        if (across(e.y2 - e.y1, e.x1 - e.x2)) return true;
        return lineCircle(e.x1, e.y1, e.x2, e.y2, f.cx, f.cy, f.r,
                          [&](double x, double y, double t) { return inUnit(t) && onArc(x, y) && tried(x, y); });
    }
    if (across(e.cx - f.cx, e.cy - f.cy)) return true;
    // Where the two circles cross.
    const double dx = e.cx - f.cx, dy = e.cy - f.cy, d = std::hypot(dx, dy);
    if (!(d > 0) || d > f.r + e.r || d < std::fabs(f.r - e.r)) return false;
    const double along = (d * d + f.r * f.r - e.r * e.r) / (2 * d), h = std::sqrt(std::max(0.0, f.r * f.r - along * along));
    const double mx = f.cx + along * dx / d, my = f.cy + along * dy / d;
    for (const double s : {1.0, -1.0}) {
        const double x = mx - s * h * dy / d, y = my + s * h * dx / d;
        if (onArc(x, y) && tried(x, y)) return true;
    }
    return false;
}

}  // namespace

namespace {

// How many elements of a run (`count` elements from `e`, the largest size
// and slack of their bounds `size` and `slack`), from its first on, have
// both ends on one side of the line of f's chord, beyond the distance as
// ChordsBeside takes it (all of them: the run lies beside f): ChordsBeside
// passes each of those over by its test of e's ends beside f's line, whose
// `apart` (from that element's size and slack) is no larger than the one
// taken here, and whose cross products and their bounds are these.
[[gnu::always_inline]] inline std::size_t EndsBeside(const FlatElement& f, const ChordBound& fb, const FlatElement* e,
                                                     std::size_t count, double size, double slack, double nearer) {
    const double largest = std::max(fb.size, size);
    if (!(largest < 1e100) || !(fb.slack + slack < 1e100) || !(fb.len > 0)) return 0;
    const double apart = nearer + 1e-11 * (1 + largest) + fb.slack + slack;
    const double ux = f.x2 - f.x1, uy = f.y2 - f.y1;
    const double need = apart * fb.len * (1 + 1e-12);
    const auto beyond = [&](double px, double py) {
        const double l = ux * (py - f.y1), r = uy * (px - f.x1), det = l - r;
        const double bound = need + 1e-15 * (std::fabs(l) + std::fabs(r));
        return det > bound ? 1 : det < -bound ? -1 : 0;
    };
    const int side = beyond(e[0].x1, e[0].y1);
    if (side == 0) return 0;
    for (std::size_t k = 0; k < count; ++k) {
        // (An end where the element before ends was told already.)
        if (k > 0 && !(e[k].x1 == e[k - 1].x2 && e[k].y1 == e[k - 1].y2) && beyond(e[k].x1, e[k].y1) != side)
            return k;
        if (beyond(e[k].x2, e[k].y2) != side) return k;
    }
    return count;
}

}  // namespace

// Every point TooNear or TooNearAlong can find near the source lies near an
// element that VisitNear gives for f's box (each such point lies within its
// box grown by the distance, and nearer than the distance to its chord's
// reach), and near none that ClearOf passes over: those left are asked, in
// the order VisitNear gives them.
double NearSource::AskFor(const FlatElement& f, const std::array<double, 4>& b, const ChordBound* bound) const {
    asked_.clear();
    if (src_.empty()) return 0;
    if (b[2] < minx_ || b[0] > maxx_ || b[3] < miny_ || b[1] > maxy_) return 0;
    const double nearer = distance_ * (1 - 1e-7) - slack_;
    if (!(nearer > 0)) return 0;
    if (bounds_.empty()) {
        bounds_.reserve(src_.size());
        for (const FlatElement& e : src_) bounds_.push_back(BoundOf(e));
    }
    const ChordBound fb = bound != nullptr ? *bound : BoundOf(f);
    bool eFirst = true, runFFirst = false;
    // (Made inline: called for every element near f's box, it cost as much
    // as the chords' tests as a call.)
    const auto ask = [&](std::size_t k) __attribute__((always_inline)) {
        const FlatElement& e = src_[k];
        const ChordBound& eb = bounds_[k];
        if (!ChordsBeside(f, fb, e, eb, nearer, eFirst) && !ClearOfRest(f, fb, e, eb, nearer))
            asked_.push_back(static_cast<uint32_t>(k));
        return false;
    };
    if (!runsWanted_) {
        VisitNear(b, nearer, ask);
        return nearer;
    }
    // The elements of an offset one after another lie near each other: the
    // leaf runs near a disk about one of them, a few of its lengths (or a
    // twentieth of the distance) wide, serve those whose boxes lie within
    // it. A leaf run VisitNear takes for f's box lies among them, and each
    // is tested as VisitNear tests it; their elements are taken in the same
    // order (those it would pass over higher up come no nearer than the
    // distance, and ClearOf or the test passes over them).
    // (Square roots of the sums of the squares: where those overflow, no
    // leaf is passed over.)
    // The disk lies ahead of f, the way its chord runs, f's box still
    // within it: the elements after it, running on that way, stay within
    // it twice as long. (Where f's box would not lie within it, the disk
    // is taken about f.)
    const double x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2, half = std::sqrt(Square(b[2] - b[0], b[3] - b[1])) / 2;
    const auto within = [&] { return std::sqrt(Square(x - leavesX_, y - leavesY_)) + half <= leavesR_ * (1 - 1e-9); };
    if (!within()) {
        const double r = half + std::max(8 * half, 0.05 * nearer);
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len = std::sqrt(Square(dx, dy));
        const double ahead = len > 0 && len < 1e100 ? 0.75 * (r - half) / len : 0;
        CollectLeaves(x + ahead * dx, y + ahead * dy, r, nearer);
        if (!within()) CollectLeaves(x, y, r, nearer);
    }
    const double limit = nearer + half + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer) + half);
    if (leafBounds_.size() != runs_.size()) {
        leafBounds_.assign(runs_.size(), {0, 0});
        const auto larger = [](double m, double v) { return std::isnan(v) || std::isnan(m) ? std::numeric_limits<double>::infinity() : std::max(m, v); };
        for (std::size_t at = 0; at < runs_.size(); ++at) {
            const Run& run = runs_[at];
            if (run.left != 0) continue;
            for (uint32_t k = run.first; k < run.last; ++k)
                leafBounds_[at] = {larger(leafBounds_[at][0], bounds_[k].size), larger(leafBounds_[at][1], bounds_[k].slack)};
        }
    }
    for (const Leaf& leaf : leaves_) {
        if (PassedOver(leaf, b, x, y, limit)) continue;
        const uint32_t at = leaf.at;
        const Run& run = runs_[at];
        // (Where the runs near an offset are mostly those of its own
        // source, long beside the distance, the runs' test passes next to
        // none over: it is made while it passed over about one in five of
        // the last few dozen it was tried on, and on one leaf in 32
        // besides, to see when it would again. A run it would pass over lies
        // farther than the distance from f: its elements' own tests find no
        // point near either.)
        if (runScore_ > 0 || (runSkips_++ & 31) == 0) {
            if (RunClearOf(f, fb, run.chord, run.reach, run.len, run.size, nearer, runFFirst)) {
                runScore_ = std::min(runScore_ + 4, 64);
                continue;
            }
            runScore_ = std::max(runScore_ - 1, 0);
        }
        // (Its elements whose ends lie beside f's line would each be passed
        // over: those before the first that does not are left out.)
        const std::size_t beside =
            EndsBeside(f, fb, &src_[run.first], run.last - run.first, leafBounds_[at][0], leafBounds_[at][1], nearer);
        for (uint32_t k = run.first + static_cast<uint32_t>(beside); k < run.last; ++k) {
            const std::array<double, 4>& g = boxes_[k];
            if (!(b[2] < g[0] || b[0] > g[2] || b[3] < g[1] || b[1] > g[3])) ask(k);
        }
    }
    return nearer;
}

std::optional<std::pair<double, double>> NearSource::AlongAsked(const FlatElement& f, double nearer) const {
    std::optional<std::pair<double, double>> at;
    for (const uint32_t k : asked_) {
        if (NearestCandidates(f, src_[k], [&](double x, double y) {
                if (!NearElement(k, x, y, nearer)) return false;
                at = std::make_pair(x, y);
                return true;
            }))
            return at;
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> NearSource::TooNearAlong(const FlatElement& f) const {
    return AlongAsked(f, AskFor(f, ElementBox(f)));
}

std::optional<std::pair<double, double>> NearSource::FirstNear(const FlatElement& f, bool along) const {
    return FirstNear(f, along, ElementBox(f));
}

std::optional<std::pair<double, double>> NearSource::FirstNear(const FlatElement& f, bool along,
                                                               const std::array<double, 4>& box,
                                                               const ChordBound* bound) const {
    const double nearer = AskFor(f, box, bound);
    if (asked_.empty()) return std::nullopt;
    const auto nearAny = [&](double x, double y) {
        return std::any_of(asked_.begin(), asked_.end(), [&](uint32_t k) { return NearElement(k, x, y, nearer); });
    };
    if (nearAny(f.x1, f.y1)) return std::make_pair(f.x1, f.y1);
    const auto [mx, my] = Middle(f);
    if (nearAny(mx, my)) return std::make_pair(mx, my);
    if (!along) return std::nullopt;
    return AlongAsked(f, nearer);
}

std::pair<double, double> UnitDirection(const ProfileElement& e, bool atEnd) {
    const DecPoint& p = atEnd ? e.seg.p2 : e.seg.p1;
    double dx = 0, dy = 0;
    if (e.isline) {
        dx = (e.seg.p2.x - e.seg.p1.x).ToDouble(), dy = (e.seg.p2.y - e.seg.p1.y).ToDouble();
    } else {
        const double rx = (p.x - e.center.x).ToDouble(), ry = (p.y - e.center.y).ToDouble();
        dx = e.sweep > 0 ? ry : -ry, dy = e.sweep > 0 ? -rx : rx;
    }
    const double l = std::hypot(dx, dy);
    return l > 0 ? std::pair(dx / l, dy / l) : std::pair(0.0, 0.0);
}

bool HasCusp(const ProfileList& chain, bool closed) {
    const ProfileElement* first = nullptr;
    const ProfileElement* before = nullptr;
    const auto turnsBack = [&](const ProfileElement& in, const ProfileElement& out) {
        const auto [ax, ay] = UnitDirection(in, true);
        const auto [bx, by] = UnitDirection(out, false);
        return ax * bx + ay * by < -0.999;
    };
    for (const ProfileElement& e : chain) {
        if (e.skip) continue;
        if (before != nullptr && turnsBack(*before, e)) return true;
        if (first == nullptr) first = &e;
        before = &e;
    }
    return closed && before != nullptr && before != first && turnsBack(*before, *first);
}

}  // namespace offset_detail

std::vector<FlatElement>* OffsetEngine::KeptFlat(const ProfileList& source) const {
    if (&source == FactsChain) return &Facts->flat;
    return &source == FlatChain ? ChainFlat : nullptr;
}

std::optional<ProfileList> OffsetEngine::CheckedAgainstSource(const ProfileList& source, ProfileList result,
                                                              bool voided, const ProfileList& pieces,
                                                              const std::vector<std::pair<double, double>>* probes,
                                                              bool bridgeGaps,
                                                              std::vector<FlatElement>* resultFlat) const {
    if (resultFlat != nullptr) resultFlat->clear();
    const double distance = Abs(OffsetDist).ToDouble();
    std::vector<FlatElement>* kept = KeptFlat(source);
    NearSource::Kept* keptNear = &source == FactsChain ? &Facts->near : nullptr;
    // The check allowing `slack` for rounding: true where the result keeps
    // the distance; else `loops` takes the loops of the pieces that do, or
    // nothing.
    std::optional<ProfileList> loops;
    const auto check = [&](double slack) {
        if (!voided) {
            const NearSource near(source, distance, probes == nullptr || probes->size() > kFewProbes, kept, slack,
                                  false, keptNear);
            const bool cuts = probes != nullptr ? std::any_of(probes->begin(), probes->end(), [&](const auto& p) {
                return near.TooNear(p.first, p.second);
            })
                                                : CutsIntoSource(result, near, true, resultFlat);
            if (!cuts) return true;
        }
        if (resultFlat != nullptr) resultFlat->clear();
        const NearSource near(source, distance, true, kept, slack, false, keptNear);
        loops.reset();
        if (!pieces.empty()) loops = PiecesAtDistance(pieces, near, OffsetSide == osOut, distance, nullptr, bridgeGaps);
        if (loops && CutsIntoSource(*loops, near, true)) loops.reset();
        return false;
    };
    if (check(1e-9)) return result;
    // A later pass of a pocket is held to the pass before it, not to the
    // outline (the first pass keeps the tool off the part): where the ends
    // found where the offsets of flat arcs and lines meet nearly tangent lie
    // off their elements by some 1e-8 after thousands of passes of a small
    // step, it is checked again allowing 1e-7; anything that cuts in further
    // still refuses the pocket. (Not at once: a sliver past a crossing that
    // keeps the distance to within 1e-7 would be kept, and end nowhere.)
    if (!loops && OffsetSide == osInnerPocket && check(1e-7)) return result;
    return loops;
}

}  // namespace morv
