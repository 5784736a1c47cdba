#include "toolpath/decimal_hand.h"

#include <algorithm>
#include <cmath>

#include "core/math_functions.h"
#include "core/tracer.h"
#include "toolpath/exact_path.h"

namespace morv {

namespace {

// Twice the area between an arc and its chord, clockwise positive, in
// double: a clockwise arc bulges to the left of its chord, adding to a
// clockwise polygon; a counter-clockwise one takes away.
double ArcSegmentArea(const ProfileElement& e) {
    const double dx = (e.seg.p1.x - e.center.x).ToDouble(), dy = (e.seg.p1.y - e.center.y).ToDouble();
    const double phi = std::fabs(e.sweep.ToDouble()) * kPi / 180;
    const double term = (dx * dx + dy * dy) * (phi - std::sin(phi));
    return e.sweep > 0 ? term : -term;
}

// The hand of DecCalcHand from its sum made in double, where that decides
// it; 0 where the exact sum must.
//
// The exact sum rounds each step to 28 digits and each arc's area to 15, the
// double one each step to 16 and each point to 16 on its way in: with S the
// sum of the magnitudes of the terms (a term's factors taken as the sums of
// their magnitudes) and m the count of terms, the two lie apart by less
// than (6e-15 + 2.3e-16 m) S, and by a tiny amount below 1e-28 a step where
// a scale of 28 decimals cuts off digits. Beyond a margin of twice that the
// double sum has the exact sum's sign. With S and every coordinate below
// 1e27 no exact step overflows either, so the exact path would not fail.
int16_t QuickHand(const ProfileList& list, int16_t side, int32_t n) {
    double sum = 0, magnitude = 0, largest = 0;
    int32_t terms = 0;
    auto add = [&](double ax, double ay, double bx, double by) {
        sum += (ay + by) * (bx - ax);
        magnitude += (std::fabs(ay) + std::fabs(by)) * (std::fabs(ax) + std::fabs(bx));
        largest = std::max({largest, std::fabs(bx), std::fabs(by)});
        ++terms;
    };
    const DecPoint& start = list[0].seg.p1;
    const double sx = start.x.ToDouble(), sy = start.y.ToDouble();
    largest = std::max(std::fabs(sx), std::fabs(sy));
    double ax = sx, ay = sy;
    for (int32_t i = 0; i <= n; ++i) {
        const DecPoint& b = list[static_cast<std::size_t>(i)].seg.p2;
        const double bx = b.x.ToDouble(), by = b.y.ToDouble();
        add(ax, ay, bx, by);
        ax = bx, ay = by;
    }
    if (side == osLeft || side == osRight) add(ax, ay, sx, sy);
    // Mostly the chords' sum tells it alone, beyond a bound of every arc's
    // segment (the exact sum takes each as ArcSegmentArea makes it, rounded
    // to 15 digits): r^2 (phi - sin(phi)) lies below r^2 (min(phi^3 / 6,
    // phi + 1) + 1e-15 phi) however its double steps round, with r^2 below
    // (|dx| + |dy|)^2 for the differences of the ends from the centre in
    // double, each within 1e-15 of the sizes of its two doubles of the exact
    // one. Where every centre lies below 1e26 no exact step fails either.
    // (Flat arcs' segments are far below their chords' terms; where the
    // bounds leave it in doubt, the areas are made as below.)
    {
        double bounds = 0, far = largest;
        int32_t arcs = 0;
        for (const ProfileElement& e : list) {
            if (e.isline || e.sweep.IsZero()) continue;
            const double px = e.seg.p1.x.ToDouble(), py = e.seg.p1.y.ToDouble();
            const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
            const double r = (std::fabs(px - cx) + std::fabs(py - cy) +
                              1e-15 * (std::fabs(px) + std::fabs(cx) + std::fabs(py) + std::fabs(cy))) *
                             (1 + 1e-15);
            const double phi = std::fabs(e.sweep.ToDouble()) * kPi / 180;
            bounds += r * r * (std::min(phi * phi * phi / 6, phi + 1) + 1e-15 * phi) * (1 + 1e-13);
            far = std::max({far, std::fabs(px), std::fabs(py), std::fabs(cx), std::fabs(cy)});
            ++arcs;
        }
        const int32_t all = terms + arcs;
        if (magnitude + bounds < 1e26 && far < 1e26) {
            const double margin = (1.2e-14 + 5e-16 * all) * (magnitude + bounds) + 1e-26 * (all + 1) + bounds;
            if (sum > margin) return 1;
            if (sum < -margin) return -1;
        }
    }
    for (const ProfileElement& e : list) {
        if (e.isline || e.sweep.IsZero()) continue;
        const double area = ArcSegmentArea(e);
        sum += area;
        magnitude += std::fabs(area);
        ++terms;
    }
    if (!(magnitude < 1e27) || !(largest < 1e27)) return 0;
    const double margin = (1.2e-14 + 5e-16 * terms) * magnitude + 1e-26 * (terms + 1);
    if (sum > margin) return 1;
    if (sum < -margin) return -1;
    return 0;
}

}  // namespace

int16_t DecCalcHand(const ProfileList& list, int16_t side) {
    MORV_TRACE("DecCalcHand");
    const int32_t n = UBound(list);
    if (n == 0) return 1;
    if (QuickPathsAllowed())
        if (const int16_t hand = QuickHand(list, side, n)) return hand;
    Decimal sum = 0;
    const DecLine& first = list[0].seg;
    sum = sum + (first.p1.y + first.p2.y) * (first.p2.x - first.p1.x);
    for (int32_t i = 0; i < n; ++i) {
        const DecPoint& a = list[static_cast<std::size_t>(i)].seg.p2;
        const DecPoint& b = list[static_cast<std::size_t>(i) + 1].seg.p2;
        sum = sum + (a.y + b.y) * (b.x - a.x);
    }
    if (side == osLeft || side == osRight) {
        const DecPoint& last = list[static_cast<std::size_t>(n)].seg.p2;
        sum = sum + (last.y + first.p1.y) * (first.p1.x - last.x);
    }
    // The area between every arc and its chord: without it a circle of two
    // half arcs has no area at all.
    for (const ProfileElement& e : list) {
        if (e.isline || e.sweep.IsZero()) continue;
        sum = sum + Decimal(ArcSegmentArea(e));
    }
    return sum < 0 ? -1 : 1;
}

}  // namespace morv
