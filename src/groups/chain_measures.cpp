/*
 * Measures lines and arcs from their end points, centre and signed sweep in degrees. AddToLimits
 * starts from an element's two ends and, for arcs, asks SweepPasses which axis directions the
 * curve crosses, since it can bulge beyond its ends there.
 */
#include "groups/chain_measures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"

namespace morv {

double ElementLength(const ChainElement& e) {
    if (e.isline) return std::sqrt((e.p2.y - e.p1.y) * (e.p2.y - e.p1.y) + (e.p2.x - e.p1.x) * (e.p2.x - e.p1.x));
    const double r =
        std::sqrt((e.center.x - e.p1.x) * (e.center.x - e.p1.x) + (e.center.y - e.p1.y) * (e.center.y - e.p1.y));
    return std::fabs(e.sweep) / 360 * 2 * kPi * r;
}

namespace {

// Whether the clockwise (sweep > 0) or counter-clockwise run of `sweep`
// degrees from angle `from` passes angle `to` (all in degrees).
bool SweepPasses(double from, double sweep, double to) {
    if (std::abs(sweep) >= 360) return true;
    // Measures the turn from the start to the target in the direction of travel, brought into 0 to
    // 360. From 10 with sweep 30 to 350: 10 - 350 = -340, plus 360 gives 20, within 30, so it
    // passes.
    double d = sweep > 0 ? from - to : to - from;
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360;
    return d <= std::abs(sweep);
}

}  // namespace

void AddToLimits(Limits& l, const ChainElement& e) {
    auto add = [&](double x, double y) {
        // The first point replaces the zero defaults; widening them instead would always pull the
        // origin into the rectangle.
        if (l.empty) {
            l = Limits{x, y, x, y, false};
            return;
        }
        l.minx = std::min(l.minx, x);
        l.maxx = std::max(l.maxx, x);
        l.miny = std::min(l.miny, y);
        l.maxy = std::max(l.maxy, y);
    };
    add(e.p1.x, e.p1.y);
    add(e.p2.x, e.p2.y);
    if (e.isline) return;
    const double r = std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y);
    // atan2 gives -180 to 180 while the axes run from 0 to 270; SweepPasses evens out the
    // difference.
    const double from = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x) * 180 / std::numbers::pi;
    static constexpr double kAxes[4][3] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {270, 0, -1}};
    for (const auto& a : kAxes) {
        if (SweepPasses(from, e.sweep, a[0])) add(e.center.x + r * a[1], e.center.y + r * a[2]);
    }
}

double GrpEleLen(int chain, int element) {
    MORV_TRACE("GrpEleLen");
    GroupChain& c = Cgrp[IndexIn(Cgrp, chain)];
    ChainElement& e = c.elements[IndexIn(c.elements, element)];
    e.elelen = ElementLength(e);
    return e.elelen;
}

}  // namespace morv
