// Which way a loop turns and whether it encloses an area worth the name, in double.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_links.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_touching.h"

namespace morv {

namespace offset_detail {

// Which way a loop of a closed offset turns, and whether it encloses no area
// worth the name: its mean width (twice the area over the perimeter) below
// 1e-9. Such a loop runs out and back along itself, where the offset touches
// itself or collapses exactly; there is nothing to cut inside it. The loop's
// elements are taken in double, each point, centre and sweep its nearest
// double. The cross products are taken about the loop's first point: about
// the origin, their rounding grows with the square of the coordinates and
// swamps the area of a loop a hair across (a pass collapsing to a point
// leaves one 1e-7 long, whose area is 1e-22: its sense came from the
// rounding of products of 7.5).
class LoopArea {
public:
    void Line(double x1, double y1, double x2, double y2) {
        FromOrigin(x1, y1, x2, y2);
        twiceArea_ += x1 * y2 - x2 * y1;
        perimeter_ += std::hypot(x2 - x1, y2 - y1);
    }
    void Arc(double x1, double y1, double x2, double y2, double cx, double cy, double sweep) {
        const double r = std::hypot(x1 - cx, y1 - cy);
        FromOrigin(x1, y1, x2, y2);
        twiceArea_ += x1 * y2 - x2 * y1;
        const double phi = std::fabs(sweep) * kPi / 180;
        perimeter_ += r * phi;
        const double segment = r * r * (phi - std::sin(phi));
        twiceArea_ += sweep > 0 ? -segment : segment;
    }
    bool None() const { return std::fabs(twiceArea_) <= 1e-9 * perimeter_; }
    // 1 counter-clockwise, -1 clockwise, 0 for no area.
    int Sense() const { return None() ? 0 : twiceArea_ > 0 ? 1 : -1; }

private:
    // The ends relative to the first point given.
    void FromOrigin(double& x1, double& y1, double& x2, double& y2) {
        if (!haveOrigin_) ox_ = x1, oy_ = y1, haveOrigin_ = true;
        x1 -= ox_, y1 -= oy_, x2 -= ox_, y2 -= oy_;
    }
    double twiceArea_ = 0, perimeter_ = 0, ox_ = 0, oy_ = 0;
    bool haveOrigin_ = false;
};

// The way a loop turns where LoopArea would find that it clearly encloses
// an area, told without roots and sines: its cross products less every
// arc's segment (at most r^2 min(phi^3 / 6, phi + 1) with r bounded by |dx| +
// |dy|, and the rounding of phi - sin(phi)) and less the rounding of both
// sums, against the perimeter bounded the same way; else 0. The elements
// are given in double as LoopArea takes them, one after another, then
// Sense closes the loop across the hair its last end may lie from its
// start, as LoopArea's callers close it.
class ClearArea {
public:
    void Line(double x1, double y1, double x2, double y2) {
        Cross(x1, y1, x2, y2);
        perimeter_ += std::fabs(x2 - x1) + std::fabs(y2 - y1);
    }
    void Arc(double x1, double y1, double x2, double y2, double cx, double cy, double sweep) {
        Cross(x1, y1, x2, y2);
        const double r = std::fabs(x1 - cx) + std::fabs(y1 - cy);
        const double phi = std::fabs(sweep) * kPi / 180;
        perimeter_ += r * phi;
        segments_ += r * r * (std::min(phi * phi * phi / 6, phi + 1) + 1e-15 * phi);
    }
    // (`fx`, `fy`: the loop's first start; `lx`, `ly`: its last end.)
    int Sense(double fx, double fy, double lx, double ly) {
        const bool open = count_ > 0 && !(lx == fx && ly == fy);
        if (open) {
            const double a = lx * fy, b = fx * ly;
            cross_ += a - b;
            magnitude_ += std::fabs(a) + std::fabs(b);
            perimeter_ += std::fabs(fx - lx) + std::fabs(fy - ly);
        }
        // Every sum and product above and in LoopArea is rounded by at most
        // a few parts in 1e16 per term.
        const double rounding = (2 * static_cast<double>(count_ + (open ? 1 : 0)) + 8) * 2.3e-16;
        const double least = std::fabs(cross_) - segments_ * (1 + 1e-14) - 4 * rounding * (magnitude_ + segments_);
        if (!(least > 1e-9 * perimeter_ * (1 + 1e-14) * (1 + 4 * rounding))) return 0;
        return cross_ > 0 ? 1 : -1;
    }

private:
    void Cross(double x1, double y1, double x2, double y2) {
        const double a = x1 * y2, b = x2 * y1;
        cross_ += a - b;
        magnitude_ += std::fabs(a) + std::fabs(b);
        ++count_;
    }
    double cross_ = 0, magnitude_ = 0, segments_ = 0, perimeter_ = 0;
    std::size_t count_ = 0;
};

// The way a loop turns, as LoopArea tells it (0: no area). (Its elements
// in double, as `take` gives them to an area: ClearArea's first, LoopArea's
// where that cannot tell.)
int LoopSense(const ProfileList& loop) {
    // An element mostly starts exactly where the one before ends: that
    // point is converted once.
    const auto take = [&](auto& area) {
        const DecPoint* lastEnd = nullptr;
        double lastX = 0, lastY = 0;
        for (const ProfileElement& e : loop) {
            const bool joined =
                lastEnd != nullptr && e.seg.p1.x.Identical(lastEnd->x) && e.seg.p1.y.Identical(lastEnd->y);
            const double x1 = joined ? lastX : e.seg.p1.x.ToDouble(), y1 = joined ? lastY : e.seg.p1.y.ToDouble();
            const double x2 = e.seg.p2.x.ToDouble(), y2 = e.seg.p2.y.ToDouble();
            lastEnd = &e.seg.p2;
            lastX = x2, lastY = y2;
            if (e.isline) area.Line(x1, y1, x2, y2);
            else area.Arc(x1, y1, x2, y2, e.center.x.ToDouble(), e.center.y.ToDouble(), e.sweep.ToDouble());
        }
        return std::make_pair(lastX, lastY);
    };
    if (loop.empty()) return LoopArea().Sense();
    const double firstX = loop.front().seg.p1.x.ToDouble(), firstY = loop.front().seg.p1.y.ToDouble();
    ClearArea clear;
    const auto [endX, endY] = take(clear);
    if (const int sense = clear.Sense(firstX, firstY, endX, endY)) return sense;
    LoopArea area;
    take(area);
    // Closed across the hair its last end may lie from its start (a pass
    // collapsed to a line run out and back, its arc about a corner a point
    // a rounding long): without it the hair's cross product alone is area.
    area.Line(endX, endY, firstX, firstY);
    return area.Sense();
}

// The way the loop, converted to chain elements, turns where LoopArea would
// find that it clearly encloses an area (ClearArea); else 0.
int ClearSense(const ElementList& loop) {
    ClearArea clear;
    for (const ChainElement& e : loop) {
        if (e.isline) clear.Line(e.p1.x, e.p1.y, e.p2.x, e.p2.y);
        else clear.Arc(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep);
    }
    if (loop.empty()) return 0;
    return clear.Sense(loop.front().p1.x, loop.front().p1.y, loop.back().p2.x, loop.back().p2.y);
}

// The same of the loop converted to chain elements (AppendChainElements).
int LoopSense(const ElementList& loop) {
    if (const int sense = ClearSense(loop)) return sense;
    LoopArea area;
    for (const ChainElement& e : loop) {
        if (e.isline) area.Line(e.p1.x, e.p1.y, e.p2.x, e.p2.y);
        else area.Arc(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep);
    }
    if (!loop.empty()) area.Line(loop.back().p2.x, loop.back().p2.y, loop.front().p1.x, loop.front().p1.y);
    return area.Sense();
}

}  // namespace offset_detail

}  // namespace morv
