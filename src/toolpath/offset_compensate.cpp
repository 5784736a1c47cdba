// Loop extraction, shape compensation with its pocket passes, and the driver
// that offsets the chains of the group being edited.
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

namespace {

// A Decimal sum with a whole number `w` (an origin's coordinate), as
// operator+ makes it, without its general path (which a value of more than
// 18 decimals takes, as most of an offset's are): the exact sum at the
// value's scale s (w has none) is below 2^127 for |w| below 2^32 (w 10^s <
// 2^32 10^28 < 2^126, the value below 2^96), and is rounded once, halves to
// even, to the largest scale whose coefficient fits 96 bits, as every
// Decimal sum is (kept whole at s where it fits). Where the rounding carries
// to 2^96 (one more digit must go) or w is not such a number, operator+
// itself. (Checked against operator+ on tens of millions of values, halves
// included.)
class WholeShift {
public:
    explicit WholeShift(const Decimal& w)
        : w_(w), whole_(w.Scale() == 0 && w.Coefficient() < (UInt128(1) << 32)) {}
    Decimal operator()(const Decimal& v) const {
        using namespace decimal_detail;
        if (!whole_) return v + w_;
        const int s = v.Scale();
        const UInt128 m = w_.Coefficient() * kPow10Wide[static_cast<std::size_t>(s)], c = v.Coefficient();
        UInt128 r = 0;
        bool neg = false;
        if (v.IsNegative() == w_.IsNegative()) r = c + m, neg = v.IsNegative();
        else if (c >= m) r = c - m, neg = v.IsNegative();
        else r = m - c, neg = w_.IsNegative();
        const auto high = static_cast<uint64_t>(r >> 64), low = static_cast<uint64_t>(r);
        if ((high >> 32) == 0) return Decimal::FromParts(r, s, neg && r != 0);
        const FitByLeadingZeros& fit = kFitByLeadingZeros[static_cast<unsigned>(std::countl_zero(high))];
        const unsigned drop = fit.drop + static_cast<unsigned>(high > fit.over);
        if (drop > static_cast<unsigned>(s)) return v + w_;
        const Pow10Reciprocal& dv = kReciprocals[drop];
        uint64_t q1 = 0, rem = 0;
        uint64_t q0 = DivPow10(high, low, dv, q1, rem);
        q1 += __builtin_add_overflow(q0, RoundsUp(q0, rem, dv.value), &q0);
        if ((q1 >> 32) != 0) return v + w_;
        return Decimal::FromParts((UInt128(q1) << 64) | q0, s - static_cast<int>(drop), neg);
    }

private:
    Decimal w_;
    bool whole_;
};

// The elements of `list` moved by (dx, dy) in Decimal: exactly where the sum
// fits 28 digits, as it does but for coordinates a hair from zero (a line's
// centre, which nothing reads, stays).
void MoveBy(ProfileList& list, const Decimal& dx, const Decimal& dy) {
    if (dx.IsZero() && dy.IsZero()) return;
    const WholeShift byX(dx), byY(dy);
    // An element mostly starts where the one before it ended, to the digit:
    // the sums made for that end serve its start.
    DecPoint endWas, endMoved;
    bool after = false;
    for (ProfileElement& e : list) {
        if (after && e.seg.p1.x.Identical(endWas.x) && e.seg.p1.y.Identical(endWas.y)) {
            e.seg.p1 = endMoved;
        } else {
            e.seg.p1.x = byX(e.seg.p1.x);
            e.seg.p1.y = byY(e.seg.p1.y);
        }
        endWas = e.seg.p2;
        e.seg.p2.x = byX(e.seg.p2.x);
        e.seg.p2.y = byY(e.seg.p2.y);
        endMoved = e.seg.p2;
        after = true;
        if (e.isline) continue;
        e.center.x = byX(e.center.x);
        e.center.y = byY(e.center.y);
    }
}

// DecEqualAt(p, q, 9) where p and q are the same to the digit, as an
// element's start mostly is the end before it.
bool MeetsAt9(const DecPoint& p, const DecPoint& q) {
    return (p.x.Identical(q.x) && p.y.Identical(q.y)) || DecEqualAt(p, q, 9);
}

// Whether a point whose nearest doubles are (px, py) is clearly not the
// start, whose nearest doubles are (sx, sy), at 8 decimals: values equal at 8
// decimals lie within 1e-8 of each other, their nearest doubles within that
// and a few 1e-16 of their magnitudes.
bool ClearlyAwayFromStart(double px, double py, double sx, double sy) {
    const auto apart = [](double a, double b) { return std::fabs(a - b) > 1e-8 + 1e-14 * (std::fabs(a) + std::fabs(b)); };
    return apart(px, sx) || apart(py, sy);
}

// DecEqualAt(p, start, 8), where (sx, sy) are the nearest doubles of start.
bool BackAtStart(const DecPoint& p, const DecPoint& start, double sx, double sy) {
    if (ClearlyAwayFromStart(p.x.ToDouble(), p.y.ToDouble(), sx, sy)) return false;
    return DecEqualAt(p, start, 8);
}

// Whether ExtractLoop takes all of `chain` (of at least two elements) as
// one loop, as it clearly does where every element starts at the end before
// it to the digit and none but the last comes clearly back to the start;
// `converted` holds the chain's elements as AppendChainElements makes them.
// False where that is not clear.
bool ClearlyOneLoop(const ProfileList& chain, const ElementList& converted) {
    const Point3& start = converted.front().p1;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const DecPoint &p = chain[i].seg.p1, &end = chain[i - 1].seg.p2;
        if (!p.x.Identical(end.x) || !p.y.Identical(end.y)) return false;
        const Point3& e = converted[i].p2;
        if (i + 1 < chain.size() && !ClearlyAwayFromStart(e.x, e.y, start.x, start.y)) return false;
    }
    return true;
}

}  // namespace

void ExtractLoop(ProfileList& loop, ProfileList& rest) {
    MORV_TRACE("ExtractLoop");
    loop.clear();
    if (rest.empty()) return;
    const DecPoint start = rest.front().seg.p1;
    const double sx = start.x.ToDouble(), sy = start.y.ToDouble();
    DecPoint end = start;
    if (rest.size() == 1) {
        loop.swap(rest);
        rest.clear();
        return;
    }
    // Whether the loop closes with element k, which ends at `end`: back at
    // its start at 8 decimals, but not where the elements after it run on
    // from that end, joint to joint to the digit, back to the start itself
    // before they come back to that end (the offset of a strip a hair wider
    // than twice the distance, run through and back a hair apart, passes
    // its start so and closes further on; two loops that touch there each
    // come back to their own start).
    const auto closesAt = [&](std::size_t k) {
        if (!BackAtStart(end, start, sx, sy)) return false;
        const auto same = [](const DecPoint& p, const DecPoint& q) { return p.x.Identical(q.x) && p.y.Identical(q.y); };
        if (same(end, start)) return true;
        const DecPoint* at = &end;
        for (std::size_t j = k + 1; j < rest.size() && same(rest[j].seg.p1, *at); ++j) {
            at = &rest[j].seg.p2;
            if (same(*at, start)) return false;
            if (same(*at, end)) return true;
        }
        return true;
    };
    // The leading run of elements that each start at the running end: mostly
    // the whole list (a single loop), which then changes places with `loop`.
    std::size_t lead = 0;
    bool closed = false;
    for (; lead < rest.size() && !closed; ++lead) {
        if (!MeetsAt9(rest[lead].seg.p1, end)) break;
        end = rest[lead].seg.p2;
        closed = lead != 0 && closesAt(lead);
    }
    if (lead == rest.size()) {
        loop.swap(rest);
        rest.clear();
        return;
    }
    const auto leadEnd = rest.begin() + static_cast<std::ptrdiff_t>(lead);
    if (closed) {
        loop.assign(std::make_move_iterator(rest.begin()), std::make_move_iterator(leadEnd));
        rest.erase(rest.begin(), leadEnd);
        return;
    }
    // An element that does not start at the running end is passed over and
    // stays in `rest`.
    loop.reserve(rest.size());
    loop.assign(std::make_move_iterator(rest.begin()), std::make_move_iterator(leadEnd));
    std::size_t w = 0;
    for (std::size_t i = lead; i < rest.size(); ++i) {
        if (!closed && MeetsAt9(rest[i].seg.p1, end)) {
            end = rest[i].seg.p2;
            loop.push_back(std::move(rest[i]));
            closed = closesAt(i);
            continue;
        }
        if (w != i) rest[w] = std::move(rest[i]);
        ++w;
    }
    rest.resize(w);
}

bool ClosesIntoLoops(const ProfileList& chain) {
    MORV_TRACE("ClosesIntoLoops");
    // Mostly the loops follow each other, each element starting at the end
    // before it: one pass tells.
    bool closed = true;
    std::size_t first = 0;
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (closed) {
            first = i;
            sx = chain[i].seg.p1.x.ToDouble();
            sy = chain[i].seg.p1.y.ToDouble();
        } else if (!MeetsAt9(chain[i].seg.p1, chain[i - 1].seg.p2)) {
            closed = false;
            break;
        }
        closed = i != first && BackAtStart(chain[i].seg.p2, chain[first].seg.p1, sx, sy);
    }
    if (closed || chain.empty()) return true;
    // Else the loops as ExtractLoop takes them apart.
    ProfileList rest = chain, loop;
    while (!rest.empty()) {
        ExtractLoop(loop, rest);
        if (!DecEqualAt(loop.front().seg.p1, loop.back().seg.p2, 8)) return false;
    }
    return true;
}

namespace {

// `from` as chain elements (AppendChainElements), moved from the engine's
// frame into the group's: by (dx, dy), in Decimal, before the conversion.
// (A list no longer needed is moved where it lies: a pocket's passes, all
// of them, may be hundreds of thousands of elements.)
void ToGroupElements(ProfileList&& from, ElementList& into, const Decimal& dx, const Decimal& dy) {
    MoveBy(from, dx, dy);
    AppendChainElements(from, into);
}

void ToGroupElements(const ProfileList& from, ElementList& into, const Decimal& dx, const Decimal& dy) {
    if (dx.IsZero() && dy.IsZero()) return AppendChainElements(from, into);
    ToGroupElements(ProfileList(from), into, dx, dy);
}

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

}  // namespace

void OffsetEngine::MultiLoopCheck(ProfileList& chain) {
    MORV_TRACE("MultiLoopCheck");
    // The loops of a closed offset that enclose nothing are dropped; the
    // first loop with an area leads. Its chain elements, made for that, are
    // kept. (Mostly the offset is one loop, and its chain elements tell.)
    const bool closedSide = OffsetSide < osLeft;
    const auto convert = [this](const ProfileList& from, ElementList& into) {
        into.clear();
        if (!OriginX.IsZero() || !OriginY.IsZero()) return ToGroupElements(from, into, OriginX, OriginY);
        // (With the doubles the offset's nearness check made of it where
        // kept.)
        if (LastOutput != nullptr && !LastOutput->flat.empty()) AppendChainElements(from, into, *LastOutput);
        else AppendChainElements(from, into);
    };
    // A loop with no area, or one that turns against a sub-path offset
    // inwards that encloses no holes (SourceSense): what lies inside such a
    // sub-path and farther from it than the distance has none either, and
    // such a loop is a sliver where offsets from either side of a strip a
    // hair narrower than twice the distance overlap.
    const auto dropped = [&](const ElementList& loop) {
        const int sense = LoopSense(loop);
        return sense == 0 || sense == -SourceSense;
    };
    ProfileList rest;
    bool converted = false;
    if (closedSide && chain.size() >= 2) {
        convert(chain, LoopElements);
        converted = ClearlyOneLoop(chain, LoopElements);
    }
    if (!converted) {
        rest = std::move(chain);
        ExtractLoop(chain, rest);
    }
    LoopConverted = closedSide;
    if (closedSide) {
        if (!converted) convert(chain, LoopElements);
        while (!chain.empty() && dropped(LoopElements)) {
            ExtractLoop(chain, rest);
            convert(chain, LoopElements);
        }
    }
    ProfileList loop;
    ElementList elements;
    while (!rest.empty()) {
        ExtractLoop(loop, rest);
        convert(loop, elements);
        if (closedSide && dropped(elements)) continue;
        if (OffsetSide == osPocket || OffsetSide == osInnerPocket) SplitOutlines.push_front(PocketOutline);
        // (Where the row is offset again, as a pocket's loop or a later
        // pass to one side, it is measured against this row's source.)
        SplitMeasures.push_front(Measuring);
        InsertRow(OffsetRow);
        GroupChain& row = Chains[static_cast<std::size_t>(OffsetRow)];
        row.elements = std::move(elements);
        const ChainElement& first = row.elements.front();
        ChainElement& last = row.elements.back();
        row.closed = row.elements.size() >= 3 && first.p1.x == last.p2.x && first.p1.y == last.p2.y;
        // A pocket's loop goes on to be pocketed, however few its elements
        // (a circle, two arcs): it encloses an area, and it closes as
        // ExtractLoop closed it (its end is put on its start).
        if (OffsetSide == osPocket || OffsetSide == osInnerPocket) {
            if (!DecEqualAt(loop.front().seg.p1, loop.back().seg.p2, 8)) {
                const auto at = InGroup({loop.back().seg.p2.x.ToDouble(), loop.back().seg.p2.y.ToDouble()});
                Fail(err::InvalidArgument, "A pass of a pocket does not close near X " + CoordinateText(at.first) +
                                               " Y " + CoordinateText(at.second));
            }
            last.p2.x = first.p1.x, last.p2.y = first.p1.y;
            row.closed = true;
        }
        row.offres = 1;
        row.selected = true;
    }
}

namespace {

// More passes than this would keep the program busy for minutes.
constexpr int kMaxPocketPasses = 100000;
// The shares of the step a later pass of a pocket is made with once more,
// one after the other, where it cannot be trimmed at the step itself: a
// hair short first, then a little shorter (where the pass before left a
// joint of nearly tangent flat arcs that the offset at a hair short meets
// just as badly). Each leaves the pass within the stepover.
const std::array<Decimal, 4>& ShorterSteps() {
    static const std::array<Decimal, 4> shares{Decimal::Parse("0.9999"), Decimal::Parse("0.995"),
                                               Decimal::Parse("0.98"), Decimal::Parse("0.95")};
    return shares;
}
// The share of the tool's radius a first offset of a closed chain is made
// with once more where it cannot be trimmed at the radius itself.
const Decimal kHairFarther = Decimal::Parse("1.0001");

// A pass of a pocket that comes nearer to the outline than the tool's radius
// at `at`: the pocket is refused there.
[[noreturn]] void RefusePassAt(const std::pair<double, double>& at) {
    Fail(err::InvalidArgument, "The offset of a chain crosses itself near X " + CoordinateText(at.first) + " Y " +
                                   CoordinateText(at.second) + " where it cannot be trimmed");
}

// The largest side of the box of a chain: of its ends and the quarter points
// its arcs pass, or (`circles`) of its ends and its arcs' whole circles.
struct ChainBox {
    double minx, miny, maxx, maxy;
};

ChainBox BoxOfChain(const ProfileList& chain, bool circles) {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool any = false;
    auto add = [&](double x, double y) {
        if (!any) {
            minx = maxx = x;
            miny = maxy = y;
            any = true;
        }
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    };
    for (const ProfileElement& e : chain) {
        add(e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble());
        add(e.seg.p2.x.ToDouble(), e.seg.p2.y.ToDouble());
        if (!e.isline) {
            const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
            const double dx = e.seg.p1.x.ToDouble() - cx, dy = e.seg.p1.y.ToDouble() - cy, r = std::hypot(dx, dy);
            if (circles) {
                add(cx - r, cy - r);
                add(cx + r, cy + r);
            } else {
                // (A degree of slack would take in the quarter points of
                // flat arcs near them, far outside the chain: the rounding
                // of the directions is below 1e-12 degrees.)
                ForArcQuarterPoints(cx, cy, r, std::atan2(dy, dx) * kRadToDeg, e.sweep.ToDouble(), add, 1e-6);
            }
        }
    }
    return {minx, miny, maxx, maxy};
}

Decimal ChainExtent(const ProfileList& chain, bool circles) {
    const ChainBox b = BoxOfChain(chain, circles);
    return Decimal(std::max(b.maxx - b.minx, b.maxy - b.miny));
}

// Whether an offset into the closed chain by `distance` clearly leaves
// nothing: its box (of its ends and the quarter points its arcs pass) is
// narrower than twice the distance, beyond the rounding of its doubles.
// Every point inside the chain then lies nearer than the distance to it
// (the way across the box to its nearer side leaves the chain). Such an
// offset, where the chain is many short elements, folds over on itself
// everywhere: every element's offset crosses most of the others', and
// their meetings grow as the square of the elements.
bool ClearlyLeavesNothing(const ProfileList& chain, double distance) {
    const ChainBox b = BoxOfChain(chain, false);
    const double largest = std::max({std::fabs(b.minx), std::fabs(b.miny), std::fabs(b.maxx), std::fabs(b.maxy)});
    return std::min(b.maxx - b.minx, b.maxy - b.miny) < 2 * distance * (1 - 1e-9) - 1e-14 * largest;
}

// Whether every coordinate of the chain has a magnitude below 1e18 (most
// are told by a coefficient below 2^64; a row moved near the origin may
// hold one of 28 digits, such as 53.99...9897 for 1e-14 less 54): the
// extent of such a chain never overflows.
bool ModestCoordinates(const ProfileList& chain) {
    const auto small = [](const Decimal& v) { return (v.Coefficient() >> 64) == 0 || std::fabs(v.ToDouble()) < 1e18; };
    const auto modest = [&](const DecPoint& p) { return small(p.x) && small(p.y); };
    return std::all_of(chain.begin(), chain.end(), [&](const ProfileElement& e) {
        return modest(e.seg.p1) && modest(e.seg.p2) && modest(e.center);
    });
}

}  // namespace

namespace {

// Whether the chain is one sub-path from its first element to its last (as
// SubPaths below would find it): every element cuts, and none but the last
// comes back to the start.
// (An end whose x is clearly not the start's is not compared: their rough
// doubles, each within three units in the last place of its value, 7e-16 of
// it, lie within 1.4e-15 of the value of each other where the values are
// equal, and 1e-15 of the sum of their magnitudes is more than that.)
bool WholeSubPath(const ProfileList& chain) {
    if (chain.empty()) return false;
    const DecPoint& start = chain.front().seg.p1;
    const double startX = start.x.ToDoubleRough();
    for (std::size_t k = 0; k < chain.size(); ++k) {
        if (!chain[k].cut) return false;
        if (k + 1 == chain.size()) continue;
        const double x = chain[k].seg.p2.x.ToDoubleRough();
        if (std::fabs(x - startX) > 1e-15 * (std::fabs(x) + std::fabs(startX))) continue;
        if (chain[k].seg.p2 == start) return false;
    }
    return true;
}

// Whether the chain is one closed run of cutting elements (that may come
// back to its start before its end).
bool ClosedCuttingRun(const ProfileList& chain) {
    return !chain.empty() && chain.back().seg.p2 == chain.front().seg.p1 &&
           std::all_of(chain.begin(), chain.end(), [](const ProfileElement& e) { return e.cut; });
}

// The sub-paths of a chain: runs of cutting elements from the first one
// after a jump, each ending where it comes back to its start, before a jump,
// or with the chain.
std::vector<ProfileList> SubPaths(const ProfileList& chain) {
    std::vector<ProfileList> subs;
    ProfileList sub;
    bool inside = false;
    DecPoint start;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const ProfileElement& e = chain[k];
        if (!inside && e.cut) {
            inside = true;
            start = e.seg.p1;
            sub.reserve(chain.size() - k);
        }
        if (inside) {
            if (e.seg.p2 == start) {
                sub.push_back(e);
                inside = false;
            } else if (!e.cut) {
                inside = false;
            } else {
                sub.push_back(e);
            }
        }
        if (!inside && !sub.empty()) subs.push_back(std::exchange(sub, {}));
    }
    if (!sub.empty()) subs.push_back(std::move(sub));
    return subs;
}

}  // namespace

Decimal OffsetEngine::SignedDistance(int32_t hand, const PassWidths& widths, bool firstPass) const {
    const bool outer = OffsetSide == osOut || OffsetSide == osLeft;
    const Decimal& half = widths.half;
    const Decimal& step = widths.step;
    Decimal distance = outer ? -half : (!firstPass || OffsetSide == osInnerPocket ? step : half);
    if (hand != 1) distance = -distance;
    return distance;
}

void OffsetEngine::AppendToLoop(ProfileList& offset, bool firstPass) {
    ProfLoopConverted = false;
    const bool linked = !firstPass || OffsetSide == osInnerPocket;
    const std::size_t need = ProfLoop.size() + offset.size() + 1;
    if (need > ProfLoop.capacity()) ProfLoop.reserve(std::max(need, 2 * ProfLoop.capacity()));
    for (std::size_t j = 0; j < offset.size(); ++j) {
        ProfileElement& e = offset[j];
        if (linked && !ProfLoop.empty() && j == 0) {
            ProfileElement link;
            link.cut = true;
            link.isline = true;
            link.passkind = pkLater;
            link.seg.p1 = ProfLoop.back().seg.p2;
            link.seg.p2 = e.seg.p1;
            ProfLoop.push_back(link);
            e.passkind = pkLater;
        } else if (OffsetSide == osInnerPocket) {
            e.passkind = pkLater;
        } else if (OffsetSide == osPocket) {
            e.passkind = j == 0 ? pkFirst : pkLater;
        }
        ProfLoop.push_back(e);
    }
}

void OffsetEngine::PocketPasses(const ProfileList& first, const Decimal& extent, const PassWidths& widths,
                                const Decimal& toolDia, const Decimal& stepOver, int32_t hand,
                                const offset_detail::NearSource* outline) {
    // Every pass moves inwards by the step, so the passes end within the
    // extent over the step; more means they are not shrinking.
    const Decimal limit = extent / widths.step + 2;
    if (limit > kMaxPocketPasses)
        Fail(err::InvalidArgument, "The pocket needs too many passes: use a larger tool or stepover");
    ProfileList pass = first;
    Decimal passes = 0;
    do {
        passes = passes + 1;
        if (passes > limit) Fail(err::InvalidArgument, "The pocket passes do not come to an end");
        // (The pass before is the last of the path so far.)
        const std::size_t before = ProfLoop.size(), passBefore = before - std::min(before, pass.size());
        OffsetSide = osInnerPocket;
        CompShape(pass, toolDia, true, stepOver, hand);
        OffsetSide = osPocket;
        if (outline == nullptr || ProfLoop.size() == before) continue;
        // The pass and the link to it from the pass before keep the radius.
        LinkKeepsFromOutline(passBefore, before, *outline);
        const ProfileList added(ProfLoop.begin() + static_cast<std::ptrdiff_t>(before), ProfLoop.end());
        if (const auto at = offset_detail::CutInAt(added, *outline, true)) RefusePassAt(InGroup(*at));
    } while (!pass.empty());
    ProfLoop.back().passkind = pkLast;
}

void OffsetEngine::LinkKeepsFromOutline(std::size_t passBefore, std::size_t link,
                                        const offset_detail::NearSource& outline) {
    if (const auto at = offset_detail::KeepLinkFromOutline(ProfLoop, passBefore, link, outline))
        RefusePassAt(InGroup(*at));
}

ProfileList OffsetEngine::CompensateSubPath(ProfileList sub, const PassWidths& widths, const Decimal& toolDia,
                                            bool firstPass, const Decimal& stepOver, int32_t hand) {
    // A source outline that crosses itself has no inside and outside to
    // offset to: it is refused. (Later passes offset what an offset made.)
    const bool checked = firstPass && OffsetSide < osInnerPocket && CompDebug == stFull;
    // (Where the pocket this sub-path makes begins in ProfLoop: a later
    // pass goes on from the loop it was given, which leads it.)
    const std::size_t pocketFrom = firstPass ? ProfLoop.size() : 0;
    Facts = nullptr;
    bool asItStands = false;
    // (Whether the check keeps a copy of this sub-path made now, every field
    // of it, with facts made anew.)
    const uint64_t madeBefore = LastChecked != nullptr ? LastChecked->made : 0;
    SourceTouches = checked && RefuseCrossingSource(sub, &asItStands);
    const bool keptAsGiven = checked && Facts != nullptr && Facts->made != madeBefore;
    SourceSimple = checked && !SourceTouches;
    const int32_t h = OffsetSide == osInnerPocket ? hand : SourceHand(sub);
    OffsetDist = SignedDistance(h, widths, firstPass);
    ChainHand = h;
    // The passes of a pocket end within the extent of its chain. (Where the
    // extent of its arcs' circles would overflow, the offset fails.)
    const Decimal extent = !ModestCoordinates(sub) ? ChainExtent(sub, true)
                           : OffsetSide == osPocket ? ChainExtent(sub, false)
                                                    : Decimal();
    // A chain that encloses no area (it runs out and back along itself)
    // has no inside to offset into.
    const bool inward = OffsetSide == osIn || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    // The outline a pocket's passes keep the tool's radius from: this
    // sub-path on a first pass; where the pocket goes on from a loop a pass
    // split off, the outline of that pass's pocket, which the loop and the
    // first offset of it keep the radius from too.
    std::shared_ptr<const ProfileList> outline;
    if (OffsetSide == osPocket && CompDebug == stFull) {
        outline = !firstPass                  ? SplitOutline
                  : TouchingSource != nullptr ? TouchingSource
                                              : std::make_shared<const ProfileList>(sub);
        PocketOutline = outline;
    }
    std::optional<offset_detail::NearSource> nearOutline;
    if (outline != nullptr) nearOutline.emplace(*outline, Abs(widths.half).ToDouble());
    const bool goingOn = OffsetSide == osPocket && !firstPass && outline != nullptr;
    const auto keepsFromOutline = [&](const ProfileList& loop) {
        if (const auto at = offset_detail::CutInAt(loop, *nearOutline, true)) RefusePassAt(InGroup(*at));
    };
    if (goingOn) keepsFromOutline(sub);
    // (Of the chain Facts holds, as it found it before.)
    if (inward && Facts != nullptr && !Facts->sense) Facts->sense = LoopSense(sub);
    const int sense = !inward ? 0 : Facts != nullptr ? *Facts->sense : LoopSense(sub);
    if (OffsetSide == osPocket && firstPass) SimplePocket = SourceSimple;
    const bool noHoles = SourceSimple || (SimplePocket && (OffsetSide == osPocket || OffsetSide == osInnerPocket));
    SourceSense = noHoles ? sense : 0;
    if (inward && (sense == 0 || (ModestCoordinates(sub) && ClearlyLeavesNothing(sub, Abs(OffsetDist).ToDouble())))) {
        sub.clear();
    } else {
        OffsetsFacts = Facts != nullptr;
        // A later pass of a pocket that cannot be trimmed is made once more
        // a hair short of the step: a part drawn to round sizes, pocketed
        // with a round tool and stepover, may leave a strip exactly twice
        // the step wide beside the rest (between a wall and the wall of a
        // notch), and where the pass closes it up to a line its pieces run
        // over each other both ways. A hair short, the strip keeps a width;
        // the pass stays within the stepover. (Where it fails a hair short
        // too, it is made a little shorter: ShorterSteps.)
        //
        // A first offset of a closed chain that cannot be trimmed is made
        // once more a hair farther from it, which leaves the part that much
        // larger (or the pocket smaller) and cuts nothing more: where a slot
        // or strip is exactly the tool wide but for the bulges of edges
        // drawn as flat arcs, the offsets from either side overlap by a
        // hair at some places and leave a sliver a hair wide at others.
        // A hair farther, they overlap all along.
        const bool stepped = (OffsetSide == osPocket && !firstPass) || OffsetSide == osInnerPocket;
        const bool closedFirst = firstPass && (OffsetSide == osOut || OffsetSide == osIn || OffsetSide == osPocket);
        // (Where the check found that snapping the sub-path as it stands
        // changes nothing, its first offset takes its counts in place of
        // snapping it: every element is live.)
        if (asItStands) {
            SnappedLive = static_cast<int32_t>(sub.size());
            SnappedArcs = static_cast<int32_t>(
                std::count_if(sub.begin(), sub.end(), [](const ProfileElement& e) { return !e.isline; }));
        }
        if (!stepped && !closedFirst) {
            OffsetChain(sub);
        } else {
            // (The sub-path as given, for the next try: where the check
            // just kept it with its facts, as they hold it, unless they were
            // made again since (then the refusal stands); else a copy.)
            const SourceFacts* held = keptAsGiven ? Facts : nullptr;
            const uint64_t heldMade = held != nullptr ? held->made : 0;
            const ProfileList asGiven = held != nullptr ? ProfileList() : sub;
            const Decimal asked = OffsetDist;
            const std::span<const Decimal> shares = stepped ? std::span(ShorterSteps()) : std::span(&kHairFarther, 1);
            for (std::size_t k = 0;; ++k) {
                try {
                    OffsetChain(sub);
                    break;
                } catch (const MorvError& e) {
                    if (e.Number() != err::InvalidArgument || k == shares.size()) throw;
                    if (held != nullptr && (held != LastChecked.get() || held->made != heldMade)) throw;
                    sub = held != nullptr ? held->chain : asGiven;
                    OffsetDist = asked * shares[k];
                }
            }
        }
    }
    Facts = nullptr;
    if (OffsetSide == osInnerPocket && CompDebug == stFull) {
        offset_detail::DropBackSteps(sub);
        offset_detail::MergeSliverRuns(sub);
    }
    if (!sub.empty()) {
        if (TouchingSource != nullptr && firstPass && OffsetSide != osInnerPocket) CheckTouchingOffset(sub);
        // (Every loop of it, before the further ones go into rows of their own.)
        if (OffsetSide != osPocket && OffsetSide != osInnerPocket) MeasureResult(sub);
        MultiLoopCheck(sub);
        // A first pass out, in or to one side is all of the result where it
        // comes first: nothing links it, marks it or reads it again.
        if (OffsetSide != osInnerPocket) SubPathStarts.push_back(ProfLoop.size());
        const bool sole = firstPass && OffsetSide != osPocket && OffsetSide != osInnerPocket && ProfLoop.empty();
        if (sole) {
            ProfLoop.swap(sub);
            ProfLoopConverted = LoopConverted;
            sub.clear();
            return sub;
        }
        AppendToLoop(sub, firstPass);
    }
    if (goingOn && !sub.empty()) {
        // (The loop it goes on from leads the path, the link follows it.)
        LinkKeepsFromOutline(0, ProfLoop.size() - sub.size() - 1, *nearOutline);
        keepsFromOutline(sub);
    }
    if (OffsetSide == osPocket && !sub.empty())
        PocketPasses(sub, extent, widths, toolDia, stepOver, h, nearOutline ? &*nearOutline : nullptr);
    // (A pocket's passes and links; a later pass, the loop it goes on from
    // and the link to it too.)
    if ((OffsetSide == osPocket || (!firstPass && OffsetSide != osInnerPocket)) && pocketFrom < ProfLoop.size())
        MeasureResult(std::span(ProfLoop).subspan(pocketFrom));
    return sub;
}

void OffsetEngine::CompShape(ProfileList& chain, const Decimal& toolDia, bool firstPass, const Decimal& stepOver,
                             int32_t hand) {
    MORV_TRACE("CompShape");
    if (OffsetSide != osInnerPocket) {
        ProfLoop.clear();
        ProfLoopConverted = false;
        SubPathStarts.clear();
        if (!firstPass) ProfLoop = chain;
    }
    // The stepover's share is read by pocket passes and by later passes only.
    // For the others it is made only where the product could overflow
    // (which fails): a diameter below 2^64 in its coefficient times a
    // stepover below 2^32 in its, over 100, stays below 1e27.
    const bool stepRead = !firstPass || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    const bool stepFits = (toolDia.Coefficient() >> 64) == 0 && (stepOver.Coefficient() >> 32) == 0;
    const PassWidths widths{toolDia / 2, stepRead || !stepFits ? toolDia * (stepOver / 100) : Decimal()};
    ProfileList lastPass;  // an inner pass: the loop of the last sub-path
    if (WholeSubPath(chain)) {
        lastPass = CompensateSubPath(std::move(chain), widths, toolDia, firstPass, stepOver, hand);
    } else {
        // A closed chain that comes back to its start before its end (a
        // circle traced over itself again and again) is one outline: it is
        // checked whole, once, before any of its loops is offset, and
        // refused where it crosses itself or passes a stretch twice the
        // same way (each loop alone would pass).
        if (firstPass && OffsetSide < osInnerPocket && CompDebug == stFull && ClosedCuttingRun(chain)) {
            RefuseCrossingSource(chain);
            Facts = nullptr;
        }
        for (ProfileList& sub : SubPaths(chain)) {
            ProfileList offset = CompensateSubPath(std::move(sub), widths, toolDia, firstPass, stepOver, hand);
            if (OffsetSide == osInnerPocket) lastPass = std::move(offset);
        }
    }
    if (OffsetSide == osInnerPocket) {
        chain = std::move(lastPass);
    } else {
        // Nothing reads ProfLoop once it is handed over.
        chain.swap(ProfLoop);
        ProfLoop.clear();
    }
}

namespace {

// A full circle as two half arcs about the same centre.
void AddHalfArcs(ProfileList& list, const ProfileElement& circle) {
    ProfileElement a = circle, b = circle;
    const DecPoint opposite{circle.center.x * 2 - circle.seg.p1.x, circle.center.y * 2 - circle.seg.p1.y};
    a.sweep = circle.sweep / 2;
    a.seg.p2 = opposite;
    b.sweep = circle.sweep / 2;
    b.seg.p1 = opposite;
    list.push_back(a);
    list.push_back(b);
}

bool FullCircle(const ChainElement& e) {
    return !e.isline && std::fabs(e.sweep) >= 360 && e.p1.x == e.p2.x && e.p1.y == e.p2.y;
}

bool ZeroRadius(const ChainElement& e) {
    return !e.isline && ((e.center.x == e.p1.x && e.center.y == e.p1.y) || (e.center.x == e.p2.x && e.center.y == e.p2.y));
}

// The centre of an arc whose numbers are held to 10 decimals (as the group
// holds every element: its ends, centre and sweep each rounded alone) and
// whose ends lie off one circle, by no more than that rounding allows
// (1e-9, and a millionth of its radius): moved along the chord onto its
// bisector, so that both ends lie on the circle, as they do on the arcs of
// a drawing's bulges, where that moves
// the arc by no more than 1e-9 (an arc of up to a half turn moves by about
// as far as its ends lay off one circle; a longer one's far side by as far
// as the centre moves, which over a short chord is far); elsewhere the
// centre as given. Where nearly tangent arcs meet, ends 1e-10 off the
// circle move the crossing of their offsets by that over the angle between
// them, past the ends of the short folds between them: each such fold is
// then cut out only by the search of the whole chain, tried twice. (An arc
// on its circle but for the rounding of doubles moves by no more than that
// rounding.)
Point3 CentreOnChord(const ChainElement& e) {
    const auto held = [](double v) { return RoundHalfEven(v, 10) == v; };
    if (!held(e.p1.x)) return e.center;  // (told first: most arcs' numbers are not held so)
    const double ax = e.p1.x - e.center.x, ay = e.p1.y - e.center.y, bx = e.p2.x - e.center.x,
                 by = e.p2.y - e.center.y;
    const double q1 = ax * ax + ay * ay, q2 = bx * bx + by * by, r1 = std::sqrt(q1);
    const double off = std::fabs(q1 - q2) / (2 * r1);  // (r1 - r2 times (r1 + r2) / 2 r1)
    const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y;
    const double chord = dx * dx + dy * dy;
    if (!(off > 0) || !(off <= 1e-9) || !(off <= 1e-6 * r1) || !(chord > 0)) return e.center;
    const double mx = (e.p1.x + e.p2.x) / 2, my = (e.p1.y + e.p2.y) / 2;
    // (Of the centre's run from the middle of the chord, the part along it.)
    const double t = ((e.center.x - mx) * dx + (e.center.y - my) * dy) / chord;
    if (std::fabs(e.sweep) > 180 && !(std::fabs(t) * std::sqrt(chord) <= 1e-9)) return e.center;
    if (!held(e.p1.y) || !held(e.p2.x) || !held(e.p2.y) || !held(e.center.x) || !held(e.center.y))
        return e.center;
    return {e.center.x - t * dx, e.center.y - t * dy, e.center.z};
}

constexpr std::size_t kKeptRow = std::size_t{1} << 15;

}  // namespace

// The chain an engine converted last (its elements, whether it is closed)
// and the list it gave: a preview or a pocket offsets one chain again and
// again. Chains of up to kKeptRow elements are kept (where ConvertRow is
// given a place to keep them).
struct ConvertedRow {
    ElementList elements;
    bool closed = false;
    ProfileList work;
    // Whether LoopsMeetingAtJoints found loops in the list moved to the
    // engine's origin (1) or none (0); -1 where it is not known.
    int8_t loopsAtJoints = -1;
};

namespace {

// Beyond this from the origin, a row is offset moved near it.
constexpr double kFarOut = 100;

// Where the engine's origin lies for offsetting `row`: the middle of its
// box, to whole units, where the box reaches beyond kFarOut; else the
// origin itself.
std::pair<Decimal, Decimal> OriginFor(const GroupChain& row) {
    if (row.elements.empty()) return {};
    // (From the first point on, without a test for the first in the loop;
    // a point not finite is told after it by the sum of every coordinate
    // times zero, which only infinities and NaN make NaN.)
    const Point3& start = row.elements.front().p1;
    double lowX = start.x, highX = start.x, lowY = start.y, highY = start.y, finite = 0;
    for (const ChainElement& e : row.elements)
        for (const Point3* p : {&e.p1, &e.p2}) {
            finite += (p->x + p->y) * 0;
            lowX = std::min(lowX, p->x), highX = std::max(highX, p->x);
            lowY = std::min(lowY, p->y), highY = std::max(highY, p->y);
        }
    if (std::isnan(finite)) return {};
    const double reach = std::max({std::fabs(lowX), std::fabs(highX), std::fabs(lowY), std::fabs(highY)});
    if (!(reach > kFarOut) || !(reach < 1e15)) return {};
    return {Decimal(std::round((lowX + highX) / 2)), Decimal(std::round((lowY + highY) / 2))};
}

// The cutting elements of a row as the engine takes them: a whole circle
// as two half arcs, elements of no length in a closed chain of three or more
// and arcs of no radius left out. (Equal doubles convert alike, the two
// zeros included.) True where `kept` holds the row's conversion.
bool ConvertRow(const GroupChain& row, ProfileList& work, ConvertedRow* kept) {
    const bool keep = kept != nullptr && row.elements.size() <= kKeptRow;
    if (keep && row.closed == kept->closed && row.elements == kept->elements) {
        work.reserve(row.elements.size() + 1);
        work.assign(kept->work.begin(), kept->work.end());
        return true;
    }
    work.reserve(row.elements.size() + 1);
    const bool dropRule = row.closed && row.elements.size() >= 3;
    // The end of the last element converted, and its Decimals.
    const Point3* end = nullptr;
    DecPoint endConverted;
    for (const ChainElement& e : row.elements) {
        const bool zeroLength = e.p1.x == e.p2.x && e.p1.y == e.p2.y;
        if (FullCircle(e) && !ZeroRadius(e)) {
            AddHalfArcs(work, ToProfileElement(e));
            end = nullptr;
            continue;
        }
        if ((dropRule && zeroLength) || ZeroRadius(e)) continue;
        ProfileElement& p = end != nullptr ? AppendProfileElement(work, e, *end, endConverted)
                                           : work.emplace_back(ToProfileElement(e));
        if (!e.isline) {
            const Point3 centre = CentreOnChord(e);
            if (centre.x != e.center.x || centre.y != e.center.y) p.center = {centre.x, centre.y};
        }
        end = &e.p2;
        endConverted = p.seg.p2;
    }
    if (keep) {
        kept->elements.clear();  // nothing kept unless both are
        kept->work = work;
        kept->elements = row.elements;
        kept->closed = row.closed;
        kept->loopsAtJoints = -1;
    }
    return keep;
}

}  // namespace

namespace {

// A chain and its elements selected or not.
void SelectChain(GroupChain& chain, bool state) {
    for (ChainElement& e : chain.elements) e.selected = state;
    chain.selected = state;
}

}  // namespace

void OffsetEngine::InsertRow(int32_t row) {
    if (row < 0 || row > static_cast<int32_t>(Chains.size())) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    groupEdits.push_back({GroupEdit::Inserted, row, {}, {}});
    try {
        Chains.insert(Chains.begin() + row, GroupChain{});
    } catch (...) {
        groupEdits.pop_back();
        throw;
    }
}

void OffsetEngine::RemoveRow(int32_t row) {
    groupEdits.push_back({GroupEdit::Removed, row, {}, {}});
    groupEdits.back().chain = std::move(Chains[static_cast<std::size_t>(row)]);
    Chains.erase(Chains.begin() + row);
}

void OffsetEngine::DeselectRow(int32_t row) {
    groupEdits.push_back({GroupEdit::Changed, row, Chains[static_cast<std::size_t>(row)], {}});
    SelectChain(Chains[static_cast<std::size_t>(row)], false);
}

void OffsetEngine::UndoGroupEdits() {
    for (auto edit = groupEdits.rbegin(); edit != groupEdits.rend(); ++edit) {
        const auto at = Chains.begin() + edit->row;
        switch (edit->kind) {
            case GroupEdit::Inserted: Chains.erase(at); break;
            case GroupEdit::Removed: Chains.insert(at, std::move(edit->chain)); break;
            case GroupEdit::Changed: *at = std::move(edit->chain); break;
            case GroupEdit::Reordered: {
                std::vector<GroupChain> before(Chains.size());
                for (std::size_t k = 0; k < Chains.size(); ++k)
                    before[static_cast<std::size_t>(edit->order[k])] = std::move(Chains[k]);
                Chains = std::move(before);
                break;
            }
        }
    }
    groupEdits.clear();
}

OffsetEngine::OffsetEngine(const OffsetOptions& options) {
    static_cast<OffsetOptions&>(*this) = options;
    CompDebug = options.stage;
}

namespace {

// Fails, naming the first chosen chain, where chains are chosen (results of
// offsets before aside) and none of them is of the kind the side takes (closed out, in and pocketed; open to
// the left and right): nothing would be offset, and the chains would come
// back as they were, as if they were the answer.
void RefuseWhereNoChainSuits(const Group& chains, const OffsetJob& job) {
    const bool closedSide = job.side == csOut || job.side == csIn || job.side == csPocket;
    const GroupChain* first = nullptr;
    for (const GroupChain& row : chains) {
        // (Results of offsets before are left alone whatever they are.)
        if ((job.selectedOnly && !row.selected) || row.pocketres || row.offres != 0) continue;
        if (row.closed == closedSide) return;
        if (first == nullptr) first = &row;
    }
    if (first == nullptr || first->elements.empty()) return;
    const Point3& at = first->elements.front().p1;
    Fail(err::InvalidArgument, std::string("The chain that starts near X ") + CoordinateText(at.x) + " Y " +
                                   CoordinateText(at.y) +
                                   (closedSide ? " is open: only closed chains are offset out or in or pocketed"
                                               : " is closed: only open chains are offset to the left or right"));
}

}  // namespace

OffsetOutcome OffsetEngine::Offset(Group chains, const OffsetJob& job) {
    MORV_TRACE("XlateGrpComp");
    if (Running) Fail(err::InvalidArgument, "An offset is already running");
    struct RunFlag {
        bool& running;
        explicit RunFlag(bool& r) : running(r) { running = true; }
        ~RunFlag() { running = false; }
    } run(Running);
    RefuseWhereNoChainSuits(chains, job);
    OffsetOutcome out;
    bool firstPass = false;
    Chains = std::move(chains);
    try {
        out.nothingLeft = CompensateGroup(job.toolDia, job.side, firstPass, job.stepOver, job.selectedOnly,
                                          job.keepSource, out.refusedAt, out.firstPass);
    } catch (...) {
        Chains.clear();
        throw;
    }
    out.chains = std::move(Chains);
    Chains.clear();
    return out;
}

ProfileList OffsetEngine::OffsetPath(ProfileList path, int16_t side, const Decimal& distance) {
    OriginX = OriginY = 0;
    OffsetSide = side;
    OffsetDist = distance;
    OffsetChain(path);
    return path;
}

SplitRecordList OffsetEngine::CrossingsOf(ProfileList work, const KnownPairs* pairs) {
    ProfWork = std::move(work);
    FindIntersects(nullptr, pairs);
    return Crossings;
}

namespace {

// The closed chain turned to start at a joint it passes once (where it has
// one): taken whole as one sub-path.
void StartAtJointPassedOnce(ProfileList& chain) {
    std::vector<std::pair<double, double>> starts;
    for (const ProfileElement& e : chain) starts.emplace_back(e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble());
    std::vector<std::pair<double, double>> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), starts[k]);
        if (hi - lo != 1) continue;
        std::rotate(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(k), chain.end());
        return;
    }
}

// The middle of an element a closed chain passes twice the same way (the
// same start, end, centre and sweep), if any: a stretch passed twice so
// crosses the chain (a circle traced over and over). Looked for where the
// chain comes back to its start and goes on: each loop from the start is
// offset on its own, and the check of a chain's crossings sees one loop.
std::optional<std::pair<double, double>> ElementPassedTwice(const ProfileList& chain) {
    std::vector<std::size_t> order(chain.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto key = [&](std::size_t k) {
        const ProfileElement& e = chain[k];
        return std::array<double, 4>{e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble(), e.seg.p2.x.ToDouble(),
                                     e.seg.p2.y.ToDouble()};
    };
    std::vector<std::array<double, 4>> keys(chain.size());
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = key(k);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const ProfileElement &a = chain[order[k - 1]], &b = chain[order[k]];
        if (keys[order[k - 1]] != keys[order[k]] || !a.cut || !b.cut || a.seg != b.seg || a.isline != b.isline) continue;
        if (!a.isline && (a.center != b.center || a.sweep != b.sweep)) continue;
        const auto& q = keys[order[k]];
        if (a.isline) return std::pair{(q[0] + q[2]) / 2, (q[1] + q[3]) / 2};
        // (An arc's middle: its start turned half its sweep about its centre.)
        const double cx = a.center.x.ToDouble(), cy = a.center.y.ToDouble();
        const double turn = -a.sweep.ToDouble() / 2 * std::numbers::pi / 180;
        const double ux = q[0] - cx, uy = q[1] - cy;
        return std::pair{cx + ux * std::cos(turn) - uy * std::sin(turn), cy + ux * std::sin(turn) + uy * std::cos(turn)};
    }
    return std::nullopt;
}

// Refuses an outline that crosses itself at `at` (in the group).
[[noreturn]] void RefuseAsCrossing(const std::pair<double, double>& at) {
    Fail(err::InvalidArgument, "A chain crosses itself near X " + FixedText(at.first, 4, true) + " Y " +
                                   FixedText(at.second, 4, true) + ": an outline that crosses itself cannot be offset");
}

// Joints of the closed chain (where an element ends exactly where the next
// starts) that lie within a hair of one another, 1e-11 of their magnitude
// and 1e-11, but not on one another (a shape program's arcs ending 1e-13
// off the joint of lines they meet), moved onto the one of fewer digits
// (else the one that comes first in the chain); whether any was. The joints are ordered by x, and each is
// tried against those after it within the hair in x.
bool JoinJointsAHairApart(ProfileList& chain) {
    const std::size_t n = chain.size();
    if (n < 3) return false;
    std::vector<std::size_t> joints;  // element k starts at joint k
    std::vector<std::pair<double, double>> at(n);
    for (std::size_t k = 0; k < n; ++k) {
        const ProfileElement& e = chain[k];
        const ProfileElement& before = chain[(k + n - 1) % n];
        if (!e.cut || !before.cut || !(before.seg.p2 == e.seg.p1)) continue;
        at[k] = {e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble()};
        joints.push_back(k);
    }
    std::sort(joints.begin(), joints.end(), [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
    const auto hair = [&](std::size_t k) {
        return 1e-11 * (1 + std::fabs(at[k].first) + std::fabs(at[k].second));
    };
    bool moved = false;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        for (std::size_t j = i + 1; j < joints.size() && at[joints[j]].first - at[joints[i]].first <= hair(joints[i]); ++j) {
            const std::size_t a = std::min(joints[i], joints[j]), b = std::max(joints[i], joints[j]);
            if (std::fabs(at[a].second - at[b].second) > hair(a) || chain[a].seg.p1 == chain[b].seg.p1) continue;
            // (Neighbouring joints are the ends of one element: a short one stays.)
            if (b - a == 1 || (a == 0 && b == n - 1)) continue;
            // (Onto the one of fewer digits, as drawn, where they differ.)
            const auto digits = [&](std::size_t k) { return chain[k].seg.p1.x.Scale() + chain[k].seg.p1.y.Scale(); };
            const std::size_t to = digits(b) < digits(a) ? b : a, from = to == a ? b : a;
            const DecPoint p = chain[to].seg.p1;
            chain[from].seg.p1 = p;
            chain[(from + n - 1) % n].seg.p2 = p;
            moved = true;
        }
    }
    return moved;
}

// Whether a closed chain of cutting elements comes back to its start
// before its last element.
bool PassesItsStartAgain(const ProfileList& chain) {
    if (chain.size() < 2) return false;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        if (!chain[k].cut) return false;
        if (chain[k].seg.p1 == chain.front().seg.p1) return true;
    }
    return false;
}

}  // namespace

namespace {

// `work` done, an overflow in it refused naming the chain that starts at
// `start`.
template <class Work>
void RefusingOverflow(const Point3& start, Work work) {
    try {
        work();
    } catch (const MorvError& e) {
        if (e.Number() != err::Overflow) throw;
        Fail(err::Overflow, "The offset of the chain that starts near X " + CoordinateText(start.x) + " Y " +
                                CoordinateText(start.y) +
                                " runs beyond the numbers the offset can hold: an element of it is too large (an "
                                "arc of a huge radius) or too far out");
    }
}

}  // namespace

void OffsetEngine::CompensateRefusingOverflow(ProfileList& chain, const Decimal& toolDia, bool firstPass,
                                              const Decimal& stepOver, const Point3& start) {
    // (A chain whose offset needs more memory than the machine has is
    // refused, naming it and why, in place of the bare allocation failure.)
    try {
        RefusingOverflow(start, [&] { CompShape(chain, toolDia, firstPass, stepOver, 0); });
    } catch (const std::bad_alloc&) {
        Fail(err::OutOfMemory, "The offset of the chain that starts near X " + FixedText(start.x, 4, true) + " Y " +
                                   FixedText(start.y, 4, true) +
                                   " needs more memory than the machine has: use a larger tool or stepover, or "
                                   "fewer elements");
    }
}

namespace {

// The most loops, and elements in all, a chain may have that is taken loop
// by loop (LoopsMeetingAtJoints); larger ones are offset whole.
constexpr std::size_t kMostLoopsAtJoints = 64;
constexpr std::size_t kMostElementsAtJoints = 4096;

}  // namespace

std::vector<ProfileList> OffsetEngine::LoopsMeetingAtJoints(const ProfileList& chain) {
    std::vector<ProfileList> loops = offset_detail::LoopsAtRepeatedJoints(chain);
    if (loops.size() < 2 || loops.size() > kMostLoopsAtJoints) return {};
    // Loops that cross one another make a chain that crosses itself: it is
    // refused as such, as offset whole it would be.
    RefuseCrossingSource(chain);
    Facts = nullptr;
    // Loops side by side that turn the same way, each enclosing an area:
    // nothing lies inside two of them, and what lies inside the chain
    // farther than a distance from it lies so inside one of them.
    const int sense = LoopSense(chain);
    for (const ProfileList& loop : loops)
        if (sense == 0 || LoopSense(loop) != sense) return {};
    // No element of one lies inside another (a loop inside another, or a
    // slit of one running into another from the joint): told by the
    // elements' middles.
    if (chain.size() > kMostElementsAtJoints) return {};
    for (std::size_t b = 0; b < loops.size(); ++b) {
        const offset_detail::NearSource inside(loops[b], 0, false);
        for (std::size_t a = 0; a < loops.size(); ++a) {
            if (a == b) continue;
            for (const ProfileElement& e : loops[a]) {
                const auto [x, y] = offset_detail::Middle(offset_detail::Flat(e));
                if (inside.Winding(x, y) != 0) return {};
            }
        }
    }
    return loops;
}

namespace {

// A closed list run the other way round: its last element first, each from
// its end to its start.
void ReverseLoop(ProfileList& loop) {
    std::reverse(loop.begin(), loop.end());
    for (ProfileElement& e : loop) {
        std::swap(e.seg.p1, e.seg.p2);
        e.sweep = -e.sweep;
    }
}

// Whether a loop turning `sense` (1 counter-clockwise, -1 clockwise) that
// leaves a joint along `loopOut` and comes back along `loopIn` lies
// outside the corner a chain turning the same way makes there, coming in
// along `in` and leaving along `out`: taken in there, neither crosses the
// other. (Told by the directions about the joint in rough doubles; rays
// that coincide, where the two touch along them, count as in order.)
bool FitsOutsideCorner(std::pair<double, double> in, std::pair<double, double> out,
                       std::pair<double, double> loopIn, std::pair<double, double> loopOut, int sense) {
    const auto angle = [](std::pair<double, double> d) { return std::atan2(d.second, d.first); };
    // Rays from the joint: back along what comes in, on along what leaves.
    const double rIn = angle({-in.first, -in.second}), rOut = angle(out);
    const double rLoopIn = angle({-loopIn.first, -loopIn.second}), rLoopOut = angle(loopOut);
    // Counter-clockwise from `from` to `to`, in [0, 2 pi).
    const auto turn = [](double from, double to) {
        return std::fmod(to - from + 4 * std::numbers::pi, 2 * std::numbers::pi);
    };
    // Clockwise loops have their inside on the right: the outside of the
    // chain's corner runs counter-clockwise from its ray on to its ray
    // back, and the loop's inside from its ray back to its ray on; the
    // other way for counter-clockwise ones.
    if (sense < 0) {
        const double a = turn(rOut, rLoopIn), b = turn(rOut, rLoopOut), c = turn(rOut, rIn);
        return a <= b && b <= c;
    }
    const double a = turn(rIn, rLoopOut), b = turn(rIn, rLoopIn), c = turn(rIn, rOut);
    return a <= b && b <= c;
}

// The closed `loop` put into the closed `chain` at a point where an element
// of each starts (exactly), the loop turned to start there, both turning
// `sense`; false where they have no such point. Where the chain passes the
// point more than once (loops about a hub), the loop goes in at the pass
// whose corner's outside holds it, so that the chain does not cross itself
// there.
bool PutInAtSharedJoint(ProfileList& chain, const ProfileList& loop, int sense) {
    using Key = std::pair<double, double>;
    std::vector<std::pair<Key, std::size_t>> starts;
    starts.reserve(loop.size());
    for (std::size_t k = 0; k < loop.size(); ++k)
        starts.push_back({{loop[k].seg.p1.x.ToDouble(), loop[k].seg.p1.y.ToDouble()}, k});
    std::sort(starts.begin(), starts.end());
    // The places where the loop may go in: (in the chain, in the loop).
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Key at{chain[i].seg.p1.x.ToDouble(), chain[i].seg.p1.y.ToDouble()};
        auto it = std::lower_bound(starts.begin(), starts.end(), std::pair<Key, std::size_t>{at, 0});
        for (; it != starts.end() && it->first == at; ++it)
            if (loop[it->second].seg.p1 == chain[i].seg.p1) places.emplace_back(i, it->second);
    }
    if (places.empty()) return false;
    std::pair<std::size_t, std::size_t> place = places.front();
    if (places.size() > 1) {
        const auto before = [](const ProfileList& list, std::size_t k) -> const ProfileElement& {
            return list[k == 0 ? list.size() - 1 : k - 1];
        };
        for (const auto& [i, m] : places) {
            using offset_detail::UnitDirection;
            if (FitsOutsideCorner(UnitDirection(before(chain, i), true), UnitDirection(chain[i], false),
                                  UnitDirection(before(loop, m), true), UnitDirection(loop[m], false), sense)) {
                place = {i, m};
                break;
            }
        }
    }
    const auto from = loop.begin() + static_cast<std::ptrdiff_t>(place.second);
    ProfileList turned(from, loop.end());
    turned.insert(turned.end(), loop.begin(), from);
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(place.first), turned.begin(), turned.end());
    return true;
}

}  // namespace

std::vector<OffsetEngine::RowsMeeting> OffsetEngine::GatherRowsMeetingAtCorners(bool selectedOnly) {
    // The box of the joints of each row that may meet another (a row of
    // more elements than a set may hold meets none).
    struct RowBox {
        double minx, miny, maxx, maxy;
        int32_t row;
    };
    std::vector<RowBox> boxes;
    if (Chains.size() < 2) return {};
    for (std::size_t r = 0; r < Chains.size(); ++r) {
        const GroupChain& row = Chains[r];
        if (!row.closed || row.offres != 0 || (selectedOnly && !row.selected) || row.elements.empty() ||
            row.elements.size() > kMostElementsAtJoints)
            continue;
        RowBox b{row.elements[0].p1.x, row.elements[0].p1.y, row.elements[0].p1.x, row.elements[0].p1.y,
                 static_cast<int32_t>(r)};
        bool finite = true;
        for (const ChainElement& e : row.elements) {
            finite = finite && std::isfinite(e.p1.x) && std::isfinite(e.p1.y);
            b.minx = std::min(b.minx, e.p1.x), b.maxx = std::max(b.maxx, e.p1.x);
            b.miny = std::min(b.miny, e.p1.y), b.maxy = std::max(b.maxy, e.p1.y);
        }
        if (finite) boxes.push_back(b);
    }
    if (boxes.size() < 2) return {};
    // Rows that meet share a joint, which lies in both their boxes: mostly
    // no two boxes touch (parts apart), told along X. (Past a budget of
    // pairs tried, every row's joints are sorted.)
    std::sort(boxes.begin(), boxes.end(), [](const RowBox& a, const RowBox& b) { return a.minx < b.minx; });
    std::vector<bool> touches(boxes.size(), false);
    std::size_t budget = 16 * boxes.size(), tried = 0;
    for (std::size_t i = 0; i < boxes.size() && tried <= budget; ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].minx <= boxes[i].maxx && ++tried <= budget; ++j)
            if (boxes[j].miny <= boxes[i].maxy && boxes[i].miny <= boxes[j].maxy) touches[i] = touches[j] = true;
    // The joints of the rows whose boxes touch, sorted: rows that meet
    // share one.
    struct Joint {
        double x, y;
        int32_t row;
        bool operator<(const Joint& o) const { return std::tie(x, y, row) < std::tie(o.x, o.y, o.row); }
    };
    std::vector<Joint> joints;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        if (!touches[k] && tried <= budget) continue;
        for (const ChainElement& e : Chains[static_cast<std::size_t>(boxes[k].row)].elements)
            joints.push_back({e.p1.x, e.p1.y, boxes[k].row});
    }
    if (joints.empty()) return {};
    std::sort(joints.begin(), joints.end());
    // The sets, as the first row of each row's set (rows of no set: -1).
    std::vector<int32_t> first(Chains.size(), -1);
    const auto root = [&](int32_t r) {
        while (first[static_cast<std::size_t>(r)] != r) r = first[static_cast<std::size_t>(r)];
        return r;
    };
    // Each corner where rows meet links them; the links a corner of k rows
    // adds are k - 1, noted at one of its rows.
    std::vector<std::pair<int32_t, int32_t>> links;
    for (std::size_t k = 0; k < joints.size();) {
        std::size_t end = k + 1;
        int32_t rows = 1;
        for (; end < joints.size() && joints[end].x == joints[k].x && joints[end].y == joints[k].y; ++end) {
            if (joints[end].row == joints[end - 1].row) continue;
            ++rows;
            const int32_t a = joints[k].row, b = joints[end].row;
            for (const int32_t r : {a, b})
                if (first[static_cast<std::size_t>(r)] < 0) first[static_cast<std::size_t>(r)] = r;
            const int32_t ra = root(a), rb = root(b);
            if (ra != rb) first[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
        if (rows > 1) links.emplace_back(joints[k].row, rows - 1);
        k = end;
    }
    if (links.empty()) return {};
    std::vector<std::vector<int32_t>> sets(Chains.size());
    for (std::size_t r = 0; r < Chains.size(); ++r)
        if (first[r] >= 0) sets[static_cast<std::size_t>(root(static_cast<int32_t>(r)))].push_back(static_cast<int32_t>(r));
    // A set whose rows meet at more corners than it takes to link them
    // (rows along a shared side, or round a hole they enclose) is left
    // out: only rows that meet at single corners make one outline.
    std::vector<int32_t> linksOf(Chains.size(), 0);
    for (const auto& [r, n] : links) linksOf[static_cast<std::size_t>(root(r))] += n;
    for (std::size_t r = 0; r < Chains.size(); ++r)
        if (!sets[r].empty() && linksOf[r] + 1 != static_cast<int32_t>(sets[r].size())) sets[r].clear();
    // Each set that makes one chain gathered at its first row.
    std::vector<int32_t> order;
    order.reserve(Chains.size());
    std::vector<bool> follows(Chains.size(), false);
    std::vector<RowsMeeting> leads;
    for (std::size_t r = 0; r < Chains.size(); ++r) {
        if (follows[r]) continue;
        const std::vector<int32_t>& set = sets[r];
        std::size_t elements = 0;
        for (const int32_t m : set) elements += Chains[static_cast<std::size_t>(m)].elements.size();
        std::optional<ProfileList> joined;
        if (set.size() >= 2 && set.size() <= kMostLoopsAtJoints && elements <= kMostElementsAtJoints) {
            // (Rows that cannot be joined, such as rows that cross one
            // another, are offset each on its own, as they were drawn; a
            // row that cannot be offset is refused as such.)
            try {
                joined = JoinRowsMeetingAtCorners(set);
            } catch (const MorvError&) {
                joined.reset();
            }
            Facts = nullptr;
        }
        if (joined)
            leads.push_back({static_cast<int32_t>(order.size()), static_cast<int32_t>(set.size() - 1), std::move(*joined)});
        order.push_back(static_cast<int32_t>(r));
        if (!joined) continue;
        for (std::size_t k = 1; k < set.size(); ++k) {
            order.push_back(set[k]);
            follows[static_cast<std::size_t>(set[k])] = true;
        }
    }
    if (leads.empty()) return {};
    bool moved = false;
    for (std::size_t k = 0; k < order.size() && !moved; ++k) moved = order[k] != static_cast<int32_t>(k);
    if (moved) {
        std::vector<GroupChain> reordered(Chains.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            reordered[k] = std::move(Chains[static_cast<std::size_t>(order[k])]);
        groupEdits.push_back({GroupEdit::Reordered, 0, {}, std::move(order)});
        Chains = std::move(reordered);
    }
    return leads;
}

std::optional<ProfileList> OffsetEngine::JoinRowsMeetingAtCorners(const std::vector<int32_t>& rows) {
    std::tie(OriginX, OriginY) = OriginFor(Chains[static_cast<std::size_t>(rows[0])]);
    std::vector<ProfileList> lists;
    int sense = 0;
    for (const int32_t r : rows) {
        ProfileList& list = lists.emplace_back();
        ConvertRow(Chains[static_cast<std::size_t>(r)], list, nullptr);
        MoveBy(list, -OriginX, -OriginY);
        const int turns = LoopSense(list);
        if (turns == 0) return {};
        if (sense == 0) sense = turns;
        else if (turns != sense) ReverseLoop(list);
    }
    // Each put in where it meets what is joined so far.
    ProfileList joined = std::move(lists[0]);
    lists.erase(lists.begin());
    while (!lists.empty()) {
        const std::size_t before = lists.size();
        std::erase_if(lists, [&](const ProfileList& list) { return PutInAtSharedJoint(joined, list, sense); });
        if (lists.size() == before) return {};
    }
    if (LoopsMeetingAtJoints(joined).empty()) return {};
    return joined;
}

void OffsetEngine::MeasureResult(std::span<const ProfileElement> result) const {
    using offset_measure::Side;
    if (Measuring == nullptr) return;
    const Side side = OffsetSide == osOut                         ? Side::Outside
                      : OffsetSide == osIn || OffsetSide == osPocket ? Side::Inside
                                                                   : Side::Either;
    const auto fault = Measuring->FirstFault(offset_measure::ElementsOf(result), MeasuredRadius, side);
    if (!fault) return;
    const auto at = InGroup({fault->x, fault->y});
    const std::string where = "near X " + FixedText(at.first, 4, true) + " Y " + FixedText(at.second, 4, true);
    if (fault->kind == offset_measure::Fault::TooNear)
        Fail(err::InvalidArgument, "The offset of a chain comes nearer to it than the tool's radius " + where +
                                       ": it is refused rather than cut");
    Fail(err::InvalidArgument, "The offset of a chain lies on the wrong side of it " + where +
                                   ": it is refused rather than cut");
}

void OffsetEngine::CheckTouchingOffset(const ProfileList& offset) const {
    const auto refuse = [this](const std::pair<double, double>& inEngine) {
        const auto at = InGroup(inEngine);
        Fail(err::InvalidArgument, "The offset of a chain that touches itself comes out wrong near X " +
                                       CoordinateText(at.first) + " Y " + CoordinateText(at.second) +
                                       ": draw the parts that meet as separate chains");
    };
    const offset_detail::NearSource near(*TouchingSource, Abs(OffsetDist).ToDouble());
    if (const auto at = offset_detail::CutInAt(offset, near, true)) refuse(*at);
    ProfileList rest = offset, loop;
    while (!rest.empty()) {
        ExtractLoop(loop, rest);
        const DecPoint& end = loop.back().seg.p2;
        if (!DecEqualAt(loop.front().seg.p1, end, 8)) refuse({end.x.ToDouble(), end.y.ToDouble()});
        // (Crossings are told of loops whose elements meet exactly.)
        bool exact = end == loop.front().seg.p1;
        for (std::size_t k = 1; exact && k < loop.size(); ++k) exact = loop[k].seg.p1 == loop[k - 1].seg.p2;
        if (exact)
            if (const auto at = FindSelfCrossing(loop)) refuse(*at);
    }
}

void OffsetEngine::RefuseCrossingRowsAfterTheFirst(bool selectedOnly) {
    const Decimal keptX = OriginX, keptY = OriginY;
    bool first = true;
    for (const GroupChain& row : Chains) {
        if ((selectedOnly && !row.selected) || !row.closed || row.offres != 0 || (OffsetSide == osPocket && row.pocketres))
            continue;
        if (std::exchange(first, false)) continue;
        ProfileList work;
        std::tie(OriginX, OriginY) = OriginFor(row);
        RefusingOverflow(row.elements.front().p1, [&] {
            ConvertRow(row, work, nullptr);
            MoveBy(work, -OriginX, -OriginY);
        });
        JoinJointsAHairApart(work);
        if (work.empty()) continue;
        // (As the row is taken when its turn comes: a chain that passes its
        // start again from a joint it passes once, else sub-path by
        // sub-path, a closed run of them whole too.)
        if (PassesItsStartAgain(work)) {
            if (const auto twice = ElementPassedTwice(work)) RefuseAsCrossing(InGroup(*twice));
            StartAtJointPassedOnce(work);
        }
        if (WholeSubPath(work)) {
            RefuseCrossingSource(work);
        } else {
            if (ClosedCuttingRun(work)) RefuseCrossingSource(work);
            for (const ProfileList& sub : SubPaths(work)) RefuseCrossingSource(sub);
        }
        Facts = nullptr;
    }
    OriginX = keptX, OriginY = keptY;
}

const char* OffsetEngine::CompensateGroup(const Decimal& toolDia, int16_t side, bool& firstPass,
                                          const Decimal& stepOver, bool selectedOnly, bool keepSource,
                                          Point3& refusedAt, std::optional<bool>& passOfLast) {
    if (side < csOut || side > csRight) Fail(err::InvalidArgument, "Unknown offset side");
    if (toolDia <= 0) Fail(err::InvalidArgument, "Enter a tool diameter greater than zero");
    if (side == csPocket && stepOver <= 0) Fail(err::InvalidArgument, "Enter a stepover percentage >= 1");
    OffsetSide = side;
    // (The caller's left and right are the engine's own codes of those sides.)
    if (OffsetSide == csRight) OffsetSide = osRight;
    if (OffsetSide == csLeft) OffsetSide = osLeft;
    OffsetRow = 0;
    OriginX = OriginY = 0;
    SimplePocket = false;
    PocketOutline.reset();
    SplitOutlines.clear();
    SplitMeasures.clear();
    SplitOutline.reset();
    bool selectResult = false;
    if (Chains.empty()) return nullptr;

    // Every change to the chains is noted, to be undone where the offsetting fails
    // (a chain mostly makes two notes: its source out, its result in).
    groupEdits.clear();
    groupEdits.reserve(4);
    // A chain that leaves nothing is answered once the group is back.
    const char* nothingLeft = nullptr;
    // A group of many chains (a nest of parts) reports how far it has come
    // a chain at a time, in place of each chain's own search.
    struct GroupProgress {
        IOffsetProgress*& searches;
        IOffsetProgress* const strip;
        GroupProgress(IOffsetProgress*& p, std::size_t rows)
            : searches(p), strip(rows > kGroupProgressRows ? p : nullptr) {
            if (strip == nullptr) return;
            searches = nullptr;
            strip->ShowProgress();
        }
        ~GroupProgress() {
            if (strip == nullptr) return;
            strip->HideProgress();
            searches = strip;
        }
    } groupProgress(progress, Chains.size());
    try {
        // Closed chains side by side that meet at a corner (a shape whose
        // outline comes back to its start and goes on, parts drawn corner to
        // corner) are offset out as one chain, as a chain that passes such a
        // corner twice is: each on its own would be offset round the corner
        // into the other. The first row of each set leads, the rest follow
        // it; the rows from here to a leader are all the edits come before.
        std::vector<RowsMeeting> meeting;
        if (OffsetSide == osOut && CompDebug == stFull) meeting = GatherRowsMeetingAtCorners(selectedOnly);
        // A chain that crosses itself is refused before any is offset: the
        // rows after the first are checked now as each is when its turn
        // comes (the first is, before its offset).
        if (CompDebug == stFull && (OffsetSide == osOut || OffsetSide == osIn || OffsetSide == osPocket))
            RefuseCrossingRowsAfterTheFirst(selectedOnly);
        const auto rowsWhenGathered = static_cast<int32_t>(Chains.size());
        std::size_t nextMeeting = 0;
        while (true) {
            if (groupProgress.strip != nullptr)
                groupProgress.strip->SetProgress(OffsetRow, static_cast<int32_t>(Chains.size()));
            const GroupChain& row = Chains[static_cast<std::size_t>(OffsetRow)];
            // (A row a pocket's pass split off comes next to the rows split
            // off before it: the outline its pocket keeps from.)
            SplitOutline.reset();
            std::shared_ptr<const offset_measure::SourceMeasure> splitMeasure;
            if (row.offres != 0 && !SplitOutlines.empty()) {
                SplitOutline = std::move(SplitOutlines.front());
                SplitOutlines.pop_front();
            }
            if (row.offres != 0 && !SplitMeasures.empty()) {
                splitMeasure = std::move(SplitMeasures.front());
                SplitMeasures.pop_front();
            }
            bool take = !(selectedOnly && !row.selected);
            if (take) {
                if (OffsetSide == osOut || OffsetSide == osIn) take = row.closed && row.offres == 0;
                else if (OffsetSide == osPocket) take = row.closed && !row.pocketres;
                else take = !row.closed && !row.pocketres;
            }
            ProfileList work;
            // (What is known of the row's list where it was converted before.)
            ConvertedRow* converted = nullptr;
            if (take) {
                if (keepOutlineFacts && LastConverted == nullptr)
                    LastConverted = {new ConvertedRow{}, [](ConvertedRow* r) { delete r; }};
                // (A loop a pass of this run split off stays where its
                // pocket's outline was offset.)
                if (SplitOutline == nullptr) std::tie(OriginX, OriginY) = OriginFor(row);
                RefusingOverflow(row.elements.front().p1, [&] {
                    if (ConvertRow(row, work, keepOutlineFacts ? LastConverted.get() : nullptr))
                        converted = LastConverted.get();
                    MoveBy(work, -OriginX, -OriginY);
                });
                // Joints of a closed chain that miss each other by rounding
                // are one joint.
                if (row.closed && OffsetSide != osLeft && OffsetSide != osRight && CompDebug == stFull &&
                    JoinJointsAHairApart(work))
                    converted = nullptr;
                // Nothing but points: there is nothing to offset.
                take = !work.empty();
            }
            // The rows offset with this one, as one chain with it.
            int32_t joinedRows = 0;
            if (take && nextMeeting < meeting.size()) {
                const int32_t shift = static_cast<int32_t>(Chains.size()) - rowsWhenGathered;
                while (nextMeeting < meeting.size() && meeting[nextMeeting].row + shift < OffsetRow) ++nextMeeting;
                if (nextMeeting < meeting.size() && meeting[nextMeeting].row + shift == OffsetRow) {
                    work = std::move(meeting[nextMeeting].chain);
                    joinedRows = meeting[nextMeeting].following;
                    converted = nullptr;
                    ++nextMeeting;
                }
            }
            if (!take) {
                ++OffsetRow;
            } else {
                refusedAt = row.elements.front().p1;
                // What every result of the row is measured against: the row
                // as given, with the rows offset with it, or where it is a
                // loop a pocket's pass split off, that pocket's outline.
                // (A later pass of an offset to one side is measured against
                // the source of its first where that ran in this offset.)
                std::shared_ptr<const offset_measure::SourceMeasure> measure;
                if (CompDebug == stFull && row.offres != 0) {
                    measure = std::move(splitMeasure);
                } else if (CompDebug == stFull) {
                    std::vector<offset_measure::Element> source;
                    for (int32_t k = 0; k <= joinedRows; ++k) {
                        const auto more =
                            offset_measure::ElementsOf(Chains[static_cast<std::size_t>(OffsetRow + k)].elements,
                                                       -OriginX.ToDouble(), -OriginY.ToDouble());
                        source.insert(source.end(), more.begin(), more.end());
                    }
                    measure = std::make_shared<const offset_measure::SourceMeasure>(std::move(source));
                }
                struct Measured {
                    std::shared_ptr<const offset_measure::SourceMeasure>& by;
                    ~Measured() { by.reset(); }
                } measuredBy{Measuring};
                Measuring = std::move(measure);
                MeasuredRadius = (toolDia / 2).ToDouble();
                if (row.offres != 0) {
                    RemoveRow(OffsetRow);
                    firstPass = false;
                } else {
                    firstPass = true;
                    if (keepSource) {
                        DeselectRow(OffsetRow);
                        selectResult = true;
                        ++OffsetRow;
                    } else {
                        selectResult = false;
                        RemoveRow(OffsetRow);
                    }
                    for (int32_t k = 0; k < joinedRows; ++k) {
                        if (keepSource) DeselectRow(OffsetRow++);
                        else RemoveRow(OffsetRow);
                    }
                }
                passOfLast = firstPass;
                // A source chain made of loops that meet at joints is
                // compensated loop by loop (inwards), each into a row.
                // Outwards it is offset whole, from a joint it passes once,
                // and the offset is checked against it.
                std::vector<ProfileList> pieces;
                TouchingSource.reset();
                // A chain that comes back to its start and goes on (a hole
                // drawn from the joint where it touches the outline) is
                // taken from a joint it passes once, as it is when drawn
                // from there: from its start, the loops would be offset each
                // on its own, the hole left out.
                if (joinedRows == 0 && firstPass && OffsetSide != osLeft && OffsetSide != osRight &&
                    CompDebug == stFull && PassesItsStartAgain(work)) {
                    if (const auto twice = ElementPassedTwice(work)) RefuseAsCrossing(InGroup(*twice));
                    StartAtJointPassedOnce(work);
                    converted = nullptr;
                }
                // (It depends on the list alone, moved to the origin as the
                // row was before.)
                if (joinedRows == 0 && firstPass && OffsetSide != osLeft && OffsetSide != osRight && CompDebug == stFull &&
                    (converted == nullptr || converted->loopsAtJoints != 0)) {
                    pieces = LoopsMeetingAtJoints(work);
                    if (converted != nullptr) converted->loopsAtJoints = pieces.empty() ? 0 : 1;
                }
                if (OffsetSide == osOut && (joinedRows > 0 || !pieces.empty())) {
                    pieces.clear();
                    StartAtJointPassedOnce(work);
                    TouchingSource = std::make_shared<const ProfileList>(work);
                } else if (!pieces.empty()) {
                    // (A loop's offset and passes keep the radius from all
                    // of the chain: a stretch of one loop may run into
                    // another from the joint, as a slit.)
                    TouchingSource = std::make_shared<const ProfileList>(std::move(work));
                }
                // (Mostly the chain is offset whole, as the one piece.)
                const std::span<ProfileList> each = pieces.empty() ? std::span<ProfileList>(&work, 1) : std::span(pieces);
                bool anything = false;
                const auto addResult = [&](ProfileList&& list, bool converted) {
                    InsertRow(OffsetRow);
                    GroupChain& result = Chains[static_cast<std::size_t>(OffsetRow)];
                    result.elements.clear();
                    if (converted) result.elements.swap(LoopElements);
                    else ToGroupElements(std::move(list), result.elements, OriginX, OriginY);
                    if (side == csPocket) result.pocketres = true;
                    if (selectResult) SelectChain(result, true);
                    ++OffsetRow;
                };
                for (ProfileList& piece : each) {
                    CompensateRefusingOverflow(piece, toolDia, firstPass, stepOver, refusedAt);
                    if (piece.empty()) continue;
                    anything = true;
                    // The result is ProfLoop, converted where it is one loop
                    // alone. What the sub-paths of a chain (loops one after
                    // the other, or parted by jumps) gave goes into a row
                    // each: one row is cut as one path, and the move from
                    // one to the next would run straight across the outline.
                    // (Read here alone, and emptied with its room kept for
                    // the next offset.)
                    struct Emptied {
                        std::vector<std::size_t>& starts;
                        ~Emptied() { starts.clear(); }
                    } emptied{SubPathStarts};
                    const std::vector<std::size_t>& starts = SubPathStarts;
                    if (!firstPass || starts.size() < 2 || ProfLoopConverted) {
                        addResult(std::move(piece), ProfLoopConverted);
                        continue;
                    }
                    for (std::size_t k = 0; k < starts.size(); ++k) {
                        const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : piece.size();
                        if (starts[k] >= to || to > piece.size()) continue;
                        addResult(ProfileList(piece.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                                              piece.begin() + static_cast<std::ptrdiff_t>(to)),
                                  false);
                    }
                }
                TouchingSource.reset();
                // A source chain always leaves something when offset outwards
                // or sideways; inwards it leaves nothing only when it is
                // narrower than the tool. Either way the user is told, and the
                // group is put back.
                if (!anything && firstPass) {
                    nothingLeft =
                        OffsetSide == osIn || OffsetSide == osPocket
                            ? "Nothing is left inside a chain: it is narrower than the tool or too intricate to offset"
                            : "The offset of a chain came out empty";
                    break;
                }
            }
            if (Chains.empty() || OffsetRow > static_cast<int32_t>(Chains.size()) - 1) break;
        }
    } catch (...) {
        UndoGroupEdits();
        throw;
    }
    if (nothingLeft != nullptr) UndoGroupEdits();
    groupEdits.clear();
    return nothingLeft;
}

}  // namespace morv
