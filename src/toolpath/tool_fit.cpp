#include "toolpath/tool_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "core/chain_functions.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "toolpath/decimal.h"
#include "toolpath/element_index.h"
#include "toolpath/hand.h"
#include "toolpath/offset_engine.h"

namespace morv {

namespace {

bool Live(const ChainElement& e) { return e.cut && !e.skip && !(e.p1.x == e.p2.x && e.p1.y == e.p2.y && e.isline); }

Point3 Middle(const ChainElement& e) { return e.isline ? LineMidPoint(e.p1, e.p2) : ArcMidPoint(e.p1, e.center, e.sweep); }

// Points along an element, its ends included.
std::vector<Point3> Samples(const ChainElement& e) {
    constexpr int kPieces = 8;
    std::vector<Point3> pts;
    for (int k = 0; k <= kPieces; ++k) {
        const double f = static_cast<double>(k) / kPieces;
        if (e.isline) {
            pts.push_back({e.p1.x + f * (e.p2.x - e.p1.x), e.p1.y + f * (e.p2.y - e.p1.y), 0});
        } else {
            pts.push_back(ArcPoint(e.p1, e.center, e.sweep * f));
        }
    }
    return pts;
}

struct Box {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    void Add(const Point3& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Box Grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

Box BoxOf(const ChainElement& e) {
    Box b;
    b.Add(e.p1);
    b.Add(e.p2);
    if (!e.isline) {
        // The whole circle: cheap, and never too small.
        const double r = std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y);
        b.Add({e.center.x - r, e.center.y - r, 0});
        b.Add({e.center.x + r, e.center.y + r, 0});
    }
    return b;
}

// The box of the points of an element: an arc's points along it, grown by
// as much as it bulges beyond the chords between them.
Box SpanBoxOf(const ChainElement& e) {
    if (e.isline) return BoxOf(e);
    Box b;
    for (const Point3& p : Samples(e)) b.Add(p);
    const double r = std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y);
    const double bulge = r * (1 - std::cos(DtR(std::min(std::fabs(e.sweep), 360.0)) / 16));
    return b.Grown(bulge + 1e-12 * (r + std::fabs(e.center.x) + std::fabs(e.center.y)));
}

// The larger side of the chain's box, its arcs' whole circles in it.
double Extent(const ElementList& chain) {
    Box all;
    for (const ChainElement& e : chain) {
        const Box b = BoxOf(e);
        all.Add({b.x0, b.y0, 0});
        all.Add({b.x1, b.y1, 0});
    }
    return chain.empty() ? 0 : std::max(all.x1 - all.x0, all.y1 - all.y0);
}

// The larger side of the box of the chain's elements themselves: their ends
// and points along its arcs (not their whole circles, which a nearly flat
// arc of a drawing's polyline makes millions wide).
double Span(const ElementList& chain) {
    Box all;
    for (const ChainElement& e : chain)
        for (const Point3& p : Samples(e)) all.Add(p);
    return chain.empty() ? 0 : std::max(all.x1 - all.x0, all.y1 - all.y0);
}

// The elements of the offset by the cells of a grid they may touch, so that
// each element of the chain looks only at the offset elements near it.
class OffsetIndex {
public:
    OffsetIndex(const Group& offset, double cell) : index_(cell) {
        for (const GroupChain& c : offset) {
            for (const ChainElement& e : c.elements) {
                const Box b = SpanBoxOf(e);
                index_.Add(e, b.x0, b.y0, b.x1, b.y1);
            }
        }
    }

    // Calls f with every element whose cells meet the box, until f says stop;
    // returns whether it did.
    template <class F>
    bool Any(const Box& b, F f) const {
        return index_.Any(b.x0, b.y0, b.x1, b.y1, f);
    }

private:
    ElementIndex index_;
};

// For an element too short for a point clearly inside it (shorter than
// twice the tolerance): whether the offset passes within the tolerance of
// the point at the tool's radius from its middle, on the tool's side. An arc
// whose offset collapses (its radius below the tool's, on the tool's side)
// never passes.
bool PassesBy(const ChainElement& src, double side, double r, const OffsetIndex& offset, double tol) {
    const Point3 m = Middle(src);
    double nx = 0, ny = 0;  // the normal to the left of its way at its middle
    if (src.isline) {
        const double dx = src.p2.x - src.p1.x, dy = src.p2.y - src.p1.y, l = std::hypot(dx, dy);
        if (!(l > 0)) return true;  // no length: nothing to follow
        nx = -dy / l, ny = dx / l;
    } else {
        const double rho = std::hypot(src.p1.x - src.center.x, src.p1.y - src.center.y);
        const double clockwise = src.sweep > 0 ? 1 : -1;
        if (!(rho + side * clockwise * r > tol)) return false;
        const double ux = (m.x - src.center.x) / rho, uy = (m.y - src.center.y) / rho;
        // Turning clockwise, the left of the way points away from the centre.
        nx = clockwise * ux, ny = clockwise * uy;
    }
    const Point3 q{m.x + side * r * nx, m.y + side * r * ny, 0};
    const Box near = Box{q.x, q.y, q.x, q.y}.Grown(2 * tol);
    return offset.Any(near, [&](const ChainElement& e) { return ElementDistance(q, e) <= 2 * tol; });
}

// Whether some element of the offset lies on the offset of `src` (`side`
// +1: the tool on the left of its direction, -1 on the right) and within its
// span: a stretch of its offset is left.
bool KeepsOffset(const ChainElement& src, double side, double r, const OffsetIndex& offset, double tol) {
    const Box near = SpanBoxOf(src).Grown(r + 2 * tol);
    if (src.isline) {
        const double len = std::hypot(src.p2.x - src.p1.x, src.p2.y - src.p1.y);
        const double ux = (src.p2.x - src.p1.x) / len, uy = (src.p2.y - src.p1.y) / len;
        const auto across = [&](const Point3& q) { return (q.x - src.p1.x) * -uy + (q.y - src.p1.y) * ux; };
        const auto along = [&](const Point3& q) { return (q.x - src.p1.x) * ux + (q.y - src.p1.y) * uy; };
        if (!(len > 2 * tol)) return PassesBy(src, side, r, offset, tol);
        return offset.Any(near, [&](const ChainElement& e) {
            if (!e.isline || std::fabs(across(e.p1) - side * r) > tol || std::fabs(across(e.p2) - side * r) > tol)
                return false;
            for (const Point3& q : Samples(e)) {
                const double t = along(q);
                if (t > tol && t < len - tol) return true;
            }
            return false;
        });
    }
    // An arc's offset keeps its centre; its radius grows where the tool is
    // away from the centre, shrinks where it is towards it.
    const double radius = std::hypot(src.p1.x - src.center.x, src.p1.y - src.center.y);
    const double clockwise = src.sweep > 0 ? 1 : -1;
    const double offsetRadius = radius + side * clockwise * r;
    if (!(offsetRadius > tol)) return false;
    const double span = std::fabs(src.sweep);
    const double start = std::atan2(src.p1.y - src.center.y, src.p1.x - src.center.x);
    const double slack = RtD(tol / offsetRadius);
    // How far along the arc a point lies, in degrees from its start.
    const auto along = [&](const Point3& q) {
        double a = RtD(std::atan2(q.y - src.center.y, q.x - src.center.x) - start) * -clockwise;
        a = std::fmod(a, 360.0);
        return a < 0 ? a + 360 : a;
    };
    const auto onCircle = [&](const Point3& q) {
        return std::fabs(std::hypot(q.x - src.center.x, q.y - src.center.y) - offsetRadius) <= tol;
    };
    // (An arc too short for a point clearly inside its span: a join about a
    // corner the outline turns by a hair.)
    if (!(span > 2 * slack)) return PassesBy(src, side, r, offset, tol);
    return offset.Any(near, [&](const ChainElement& e) {
        if (e.isline || std::fabs(e.center.x - src.center.x) > tol || std::fabs(e.center.y - src.center.y) > tol ||
            !onCircle(e.p1) || !onCircle(e.p2))
            return false;
        if (span >= 360 - slack) return true;
        for (const Point3& q : Samples(e)) {
            const double a = along(q);
            if (a > slack && a < span - slack) return true;
        }
        return false;
    });
}

// Halfway between the nearest ends of the elements of two loops: where the
// offset falls apart, the neck the tool cannot pass.
Point3 Between(const GroupChain& a, const GroupChain& b) {
    std::vector<Point3> pb;
    for (const ChainElement& e : b.elements) pb.push_back(e.p1);
    std::sort(pb.begin(), pb.end(), [](const Point3& p, const Point3& q) { return p.x < q.x; });
    double best = HUGE_VAL;
    Point3 at{};
    for (const ChainElement& e : a.elements) {
        const Point3& p = e.p1;
        auto it = std::lower_bound(pb.begin(), pb.end(), p.x, [](const Point3& q, double x) { return q.x < x; });
        for (auto j = it; j != pb.end() && j->x - p.x < best; ++j) {
            const double d = std::hypot(j->x - p.x, j->y - p.y);
            if (d < best) best = d, at = {(p.x + j->x) / 2, (p.y + j->y) / 2, 0};
        }
        for (auto j = it; j != pb.begin() && p.x - (j - 1)->x < best;) {
            --j;
            const double d = std::hypot(j->x - p.x, j->y - p.y);
            if (d < best) best = d, at = {(p.x + j->x) / 2, (p.y + j->y) / 2, 0};
        }
    }
    return at;
}

// The direction of travel of an element at its start or its end, as an
// angle: a line's from its ends; an arc's from the angle of the point about
// its centre, turned a quarter the way the arc runs.
double TravelAngle(const ChainElement& e, bool atEnd) {
    if (e.isline) return std::atan2(e.p2.y - e.p1.y, e.p2.x - e.p1.x);
    const Point3& p = atEnd ? e.p2 : e.p1;
    return std::atan2(p.y - e.center.y, p.x - e.center.x) + (e.sweep > 0 ? -0.5 : 0.5) * std::numbers::pi;
}

// Whether the tool (`side` +1: on the left of the way) stays outside the
// arc: turning clockwise, the left of the way points away from the centre.
bool ToolOutsideArc(const ChainElement& e, double side) { return !e.isline && side * e.sweep > 0; }

// Where the chain runs straight back at a joint (a cusp: two circles, or a
// circle and a line, touching there), it turns neither way, and the
// controller tells the corner by the elements: where it leaves along an
// arc the tool stays outside of (two disks touching outside, cut outside),
// or leaves along a line after such an arc, it takes the joint as turning
// towards the tool and stops where the two offsets meet; otherwise (the tool
// inside the arc leaving, as in a crescent cut inside; two lines) it goes
// round the joint.
bool ControllerMeetsOffsets(const ChainElement& arriving, const ChainElement& leaving, double side) {
    if (!leaving.isline) return ToolOutsideArc(leaving, side);
    return ToolOutsideArc(arriving, side);
}

// Where the chain turns away from the tool (`side` +1: the tool on the left),
// the controller takes the tool round the joint at its radius, from beside
// the element arriving to beside the one leaving; where it turns sharply,
// that arc must keep the radius from the whole chain, as it must where the
// chain runs straight back and the controller goes round the joint.
// Returns the joint where the arc does not keep the radius: the chain is
// thinner than the tool there.
std::optional<Point3> CornerAwayTooNear(const ElementList& chain, double side, double r, double tol) {
    std::vector<const ChainElement*> live;
    for (const ChainElement& e : chain)
        if (Live(e)) live.push_back(&e);
    if (live.size() < 2) return std::nullopt;
    // The elements by place, made at the first joint that asks.
    std::optional<ElementIndex> index;
    const double keep = r - std::max(tol, 1e-6 * r);
    const auto tooNear = [&](const Point3& q, double slack) {
        if (!index) {
            index.emplace(std::max({r, Span(chain) / std::sqrt(static_cast<double>(live.size()) + 1), tol}));
            for (const ChainElement* e : live) {
                const Box b = SpanBoxOf(*e);
                index->Add(*e, b.x0, b.y0, b.x1, b.y1);
            }
        }
        return index->Any(q.x - r, q.y - r, q.x + r, q.y + r,
                          [&](const ChainElement& e) { return ElementDistance(q, e) < keep - slack; });
    };
    constexpr double kConcaveTolerance = 1e-9;
    constexpr double kSharp = std::numbers::pi / 3;
    constexpr int kSteps = 16;
    for (std::size_t i = 0; i < live.size(); ++i) {
        const ChainElement& a = *live[i];
        const ChainElement& b = *live[(i + 1) % live.size()];
        const double arrive = TravelAngle(a, true), leave = TravelAngle(b, false);
        double turn = std::remainder(leave - arrive, 2 * std::numbers::pi);
        const bool back = std::numbers::pi - std::fabs(turn) < kConcaveTolerance;
        if (back && ControllerMeetsOffsets(a, b, side)) continue;
        // Away from a tool on the left: a turn to the right; a slight one
        // (a curve drawn in short lines) keeps the tool beside its
        // elements' offsets, which the offset itself tells.
        if (!back && side * turn > -kSharp) continue;
        if (back) turn = -side * std::numbers::pi;
        // Round the joint from beside the arriving element, by the turn.
        // Where a gap lies between the two (ends within the closing
        // tolerance), the controller rounds the one point it is given: each
        // element lies up to the gap nearer.
        const Point3& P = b.p1;
        const double gap = std::hypot(b.p1.x - a.p2.x, b.p1.y - a.p2.y);
        const double from = arrive + side * 0.5 * std::numbers::pi;
        for (int k = 1; k < kSteps; ++k) {
            const double phi = from + turn * k / kSteps;
            const Point3 q{P.x + r * std::cos(phi), P.y + r * std::sin(phi), 0};
            if (tooNear(q, gap)) return P;
        }
    }
    return std::nullopt;
}

class EngineOffset : public IFitOffset {
public:
    Group Offset(const GroupChain& chain, bool inside, double radius) const override {
        GroupChain source = chain;
        source.closed = true;
        source.selected = false;
        source.offres = 0;
        source.pocketres = false;
        source.tabs.clear();
        OffsetOutcome out = engine_.Offset({source}, {Decimal(2 * radius), inside ? csIn : csOut, Decimal(50)});
        if (out.nothingLeft != nullptr) return {};
        return std::move(out.chains);
    }

private:
    // One engine for every check: the search for the largest tool offsets
    // one chain again and again, and the engine keeps what it knows of it.
    mutable OffsetEngine engine_;
};

// The fit at exactly `radius`.
ToolFit FitAt(const GroupChain& chain, bool inside, double radius, const IFitOffset& offsetter) {
    ToolFit fit;
    Group offset;
    try {
        offset = offsetter.Offset(chain, inside, radius);
    } catch (const MorvError& e) {
        fit.unchecked = e.Description();
        return fit;
    }
    if (offset.empty()) {
        fit.fits = false;
        fit.wholeShape = true;
        fit.where = Middle(chain.elements.front());
        return fit;
    }
    if (offset.size() > 1) {
        fit.fits = false;
        fit.where = Between(offset[0], offset[1]);
        return fit;
    }
    // A counter-clockwise chain has its inside on the left.
    const bool ccw = SignedArea2(chain.elements) > 0;
    const double side = (inside == ccw) ? 1 : -1;
    const double extent = Span(chain.elements);
    const double tol = 1e-7 * (1 + extent + radius);
    std::size_t count = 0;
    for (const GroupChain& c : offset) count += c.elements.size();
    const OffsetIndex index(offset, std::max({radius, extent / std::sqrt(static_cast<double>(count) + 1), tol}));
    for (const ChainElement& e : chain.elements) {
        if (!Live(e) || KeepsOffset(e, side, radius, index, tol)) continue;
        fit.fits = false;
        fit.where = Middle(e);
        return fit;
    }
    if (const std::optional<Point3> at = CornerAwayTooNear(chain.elements, side, radius, tol)) {
        fit.fits = false;
        fit.where = *at;
    }
    return fit;
}

}  // namespace

const IFitOffset& EngineFitOffset() {
    static const EngineOffset engine;
    return engine;
}

ToolFit CheckToolFollows(const GroupChain& chain, bool inside, double radius, const IFitOffset& offset) {
    MORV_TRACE("CheckToolFollows");
    const ToolFit fit = FitAt(chain, inside, radius, offset);
    if (fit.unchecked.empty()) return fit;
    // The offset fails at exactly this radius: a hair either side, far below
    // what a machine can tell apart, it may go through. A tool that fits
    // where a larger one fits, and does not where a smaller one does not.
    constexpr double kHair = 1e-5;
    const double hair = std::max(kHair * radius, 1e-9);
    const ToolFit larger = FitAt(chain, inside, radius + hair, offset);
    if (larger.unchecked.empty() && larger.fits) return larger;
    const ToolFit smaller = FitAt(chain, inside, radius - hair, offset);
    if (smaller.unchecked.empty() && !smaller.fits) return smaller;
    // At the very limit: a hair larger does not fit.
    if (larger.unchecked.empty() && smaller.unchecked.empty()) return larger;
    return fit;
}

double LargestToolThatFits(const GroupChain& chain, bool inside, double leave, double tooBig, double grain,
                           const IFitOffset& offset, const std::function<bool(double)>& alsoTakes) {
    MORV_TRACE("LargestToolThatFits");
    // Diameters k x grain: lo fits (or is 0), hi does not. What keeps a
    // tool out lies within the chain's box: no tool wider than it fits
    // where this one does not.
    double lo = 0, hi = std::ceil(std::min(tooBig, Extent(chain.elements) + grain) / grain - 1e-9);
    while (hi - lo > 1) {
        const double mid = std::floor((lo + hi) / 2);
        const double r = mid * grain / 2 + leave;
        const ToolFit fit = CheckToolFollows(chain, inside, r, offset);
        if (fit.fits && fit.unchecked.empty() && (!alsoTakes || alsoTakes(mid * grain))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo * grain;
}

}  // namespace morv
