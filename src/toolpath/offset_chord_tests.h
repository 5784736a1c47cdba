// Whether two elements in double may come near each other, told from their chords and bounds
// (BoundOf): the tests ClearOf makes of two elements and NearSource's look-ups make of an
// element and a run of the source. Inline, for both.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/math_functions.h"
#include "toolpath/offset_flat_element.h"

namespace morv::offset_detail {

inline double Square(double x, double y) { return x * x + y * y; }

// The squared distance of a point from the segment (x1, y1, x2, y2).
inline double SquaredDistance(double x, double y, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0, 1.0) : 0;
    const double ax = x - x1 - t * dx, ay = y - y1 - t * dy;
    return ax * ax + ay * ay;
}

// Whether the point c lies clearly to one side of the line through a and b
// (1 left, -1 right; 0 where rounding may decide): the sign of the cross
// product where it exceeds the bound on its rounding error.
inline int Side(double ax, double ay, double bx, double by, double cx, double cy) {
    const double l = (bx - ax) * (cy - ay), r = (by - ay) * (cx - ax), det = l - r;
    const double bound = 1e-15 * (std::fabs(l) + std::fabs(r));
    return det > bound ? 1 : det < -bound ? -1 : 0;
}

// Whether the points c and d lie clearly farther than `apart` from the line
// through a and b (`len` apart, as ChordBound has it), on the same side:
// each cross product beyond `apart` times the length, and beyond the bound
// on its rounding error.
[[gnu::always_inline]] inline bool Beside(double ax, double ay, double bx, double by, double len, double cx, double cy,
                                          double dx, double dy, double apart) {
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
inline double SegmentsApart(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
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
[[gnu::always_inline]] inline bool RunClearOf(const FlatElement& f, const ChordBound& fb,
                                              const std::array<double, 4>& chord, double reach, double len, double size,
                                              double nearer, bool& fFirst) {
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

// ClearOf after its chords-beside tests: a line e behind the span of an
// arc f seen from its centre, the chords' distance, and e's circle. (Each
// test passes over only what none of the points the nearness test takes
// comes near, so their order does not matter: the span test, quicker than
// the chords' distance and deciding most of what the chords beside each
// other leave, goes first.)
inline bool ClearOfRest(const FlatElement& f, const ChordBound& fb, const FlatElement& e, const ChordBound& eb,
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
        const double r = std::max(f.r, std::sqrt(Square(f.x2 - f.cx, f.y2 - f.cy))) +
                         1e-12 * (f.r + std::fabs(f.cx) + std::fabs(f.cy));
        lo = std::max(lo, apart - r), hi = std::min(hi, apart + r);
    }
    const auto gap = [&](double r) { return r > hi ? r - hi : lo > r ? lo - r : 0.0; };
    return std::min(gap(e.r), gap(e.r2)) > limit;
}

}  // namespace morv::offset_detail
