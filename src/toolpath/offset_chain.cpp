// Offsetting one sub-path: element offsets, corner joins, gap closing and the
// choice of the pieces on the extreme crossing level.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/exact_sign.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shape.h"
#include "toolpath/offset_sort.h"

namespace morv {

namespace {

// Elements whose ends agree to this many decimals have no length to offset.
// Small enough for tiny elements (a circle of radius 1e-7 is offset like any
// other), large enough that no direction is taken from rounding noise.
constexpr int kDegenerateDecimals = 10;

// An arc that has no radius at one of its ends cannot be offset.
bool ZeroRadiusArc(const ProfileElement& e) {
    return !e.isline && (DecEqualAt(e.center, e.seg.p1, kDegenerateDecimals) ||
                         DecEqualAt(e.center, e.seg.p2, kDegenerateDecimals));
}

// Appends to ProfWork the join arc about the corner C from `from` to `to`,
// its sweep not yet made.
ProfileElement& NewJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& from, const DecPoint& to) {
    en.AdjTchain();
    ProfileElement& j = en.ProfWork[static_cast<std::size_t>(en.ProfWorkTop)];
    j.cut = true;
    j.center = c;
    j.seg.p1 = from;
    j.seg.p2 = to;
    return j;
}

// The same with its sweep.
ProfileElement& AppendJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& from, const DecPoint& to) {
    ProfileElement& j = NewJoin(en, c, from, to);
    j.sweep = DecGetAngle(to.x, to.y, c.x, c.y, from.x, from.y);
    return j;
}

// Works out the sweep of a join left due, as AppendJoin does.
void SettleSweep(ProfileElement& j) {
    j.sweep = DecGetAngle(j.seg.p2.x, j.seg.p2.y, j.center.x, j.center.y, j.seg.p1.x, j.seg.p1.y);
    j.sweepDue = false;
}

// A Decimal with n decimals lies below 1e9 in magnitude when its
// coefficient lies below 10^(9 + n).
bool BelowBillion(const DecPoint& p) {
    const auto& pow10 = decimal_detail::kPow10Wide;
    return p.x.Coefficient() < pow10[static_cast<std::size_t>(9 + p.x.Scale())] &&
           p.y.Coefficient() < pow10[static_cast<std::size_t>(9 + p.y.Scale())];
}

// Whether a join that runs backwards is short, its ends within 1e-5 of each
// other in x and in y: it lies at a corner that turns by less than 1e-5 over
// the distance, where the offsets beside it fold back over each other by
// less than a thousandth of that. Dead joins (ends equal at 5 decimals, the
// offsets left to meet at the corner) are of that size too, but told by
// their rounded ends, which leaves some a hair apart across a rounding
// bound: the offsets beside those need not cross each other, and then
// nothing cuts the fold out.
bool ShortFold(const ProfileElement& j) {
    static const Decimal kFold(1e-5);
    return Abs(j.seg.p2.x - j.seg.p1.x) < kFold && Abs(j.seg.p2.y - j.seg.p1.y) < kFold;
}

int SourceWinding(const ProfileList& chain, double x, double y);

// A join of nearly half a turn turns as the chain turns at its corner c,
// arriving by `in` and leaving by `out`: left (counter-clockwise, a negative
// sweep) or right. Its sweep worked out from its ends may say otherwise only
// where the turn is a cusp or within their rounding of one.
//
// Where the chain runs straight back along itself (a spike of no width),
// nothing at the corner tells: the chain as a whole does. Where the point
// just beyond the tip lies outside the chain (a spike out of it), the tip
// turns as the chain does (`clockwise`), as a spike's two ends must for
// its offset to go round it; where it lies inside (a slit cut into the
// chain), the other way. (Without the chain, as the chain does.)
void TurnAsTheChain(ProfileElement& j, const ProfileElement& in, const ProfileElement& out, const DecPoint& c,
                    bool clockwise, const ProfileList* chain) {
    static const Decimal kNearlyHalf = 179.9;
    if (!(Abs(j.sweep) > kNearlyHalf)) return;
    std::optional<bool> turn = TurnsLeft(in, out, c);
    if (!turn && chain != nullptr) {
        // Beyond the tip: on along the way the chain arrives.
        const double x = c.x.ToDouble(), y = c.y.ToDouble();
        double dx = 0, dy = 0;
        if (in.isline) {
            dx = (in.seg.p2.x - in.seg.p1.x).ToDouble(), dy = (in.seg.p2.y - in.seg.p1.y).ToDouble();
        } else {
            const double rx = x - in.center.x.ToDouble(), ry = y - in.center.y.ToDouble();
            dx = in.sweep > 0 ? ry : -ry, dy = in.sweep > 0 ? -rx : rx;  // positive sweeps run clockwise
        }
        const double l = std::hypot(dx, dy), step = 1e-7 * (1 + std::fabs(x) + std::fabs(y));
        if (l > 0) turn = (SourceWinding(*chain, x + step * dx / l, y + step * dy / l) != 0) == clockwise;
    }
    const bool left = turn.value_or(!clockwise);
    if (left && j.sweep > 0) j.sweep = j.sweep - 360;
    else if (!left && j.sweep < 0) j.sweep = j.sweep + 360;
}

// Whether a corner join about c from the engine's LastEnd to the start of
// the next offset element clearly runs backwards (its sweep turns the way
// the distance's sign does) and clearly turns by less than 179.9 degrees
// (so that TurnAsTheChain leaves it), told without its sweep from (ax, ay)
// and (bx, by), the directions in which a positive distance moved LastEnd
// and moves that start from c (units in double within 2^-52 of the
// engine's). Both ends lie at c + d n for their unit n (d the distance),
// each rounded by less than 1e-27 (|c| + |d|): the join's exact cross
// product is d^2 (b x a) within 1e-15 d^2 and 4e-27 |d| (|c| + |d|), far
// below the 1e-12 d^2 asked of it where c lies below 1e9 and |d| within
// 1e-3 and 1e9; so are the Decimal steps' roundings of it. The sweep takes
// that product's sign (the arctangent of a quotient beyond 1e-12 is not
// zero), and with the dot product above -0.999 d^2 it lies more than two
// degrees from a half turn.
bool ClearlyFolds(const OffsetRunState& en, const DecPoint& c, double ax, double ay, double bx, double by) {
    if (!en.DeferFoldSweeps || !BelowBillion(c)) return false;
    const double d = en.OffsetDist.ToDouble();
    if (!(std::fabs(d) >= 1e-3 && std::fabs(d) <= 1e9)) return false;
    const double cross = bx * ay - by * ax, dot = bx * ax + by * ay;
    return std::fabs(cross) > 1e-12 && dot > -0.999 && (cross > 0) == (d > 0);
}

// The corner join in front of the next offset element: an arc about the
// corner C from LastEnd to the element's offset start S.
//
// Both ends lie at the offset distance from C, in the offset direction of the
// source elements meeting there, so the join turns as the path turns at C. It
// runs backwards over the offset (a concave corner for this side) exactly when
// it turns towards the offset side: clockwise for a positive distance (to the
// right), counter-clockwise for a negative one. The sign of its sweep tells,
// whatever became of the elements before it: an arc that collapsed to a point
// or through its centre has no direction or the opposite one, and the
// direction of a join leaving a cusp equals the one the cusp arrives from.
//
// A join whose ends agree at 5 decimals (where the path runs on tangent) is
// dead, and no later step reads its sweep: it is left at zero where working
// it out cannot fail. With every point below 1e9 no difference or product of
// the angle overflows, and neither does its quotient: with the ends at most
// 1.5e-5 apart and the radius r, the cross product is at most 1.5e-5 r and
// the dot product at least 0.85 r^2 for r of 1e-4 or more (a quotient below
// 0.2); for a smaller r the cross product is below 1.5e-9 and a dot product
// below 1e-18 is not divided by.
//
// At a cusp (a corner turning by half a turn, or so nearly that the ends'
// rounding may tell either way) the join turns the way the chain turns at C,
// decided from the source elements `in` and `out` meeting there.
//
// Where the join clearly runs backwards (ClearlyFolds), and is not short,
// its sweep is left due (while the engine defers them).
void CornerJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& s, const ProfileElement* in,
                const ProfileElement& out, double nx, double ny) {
    const bool dead = DecEqualAt(en.LastEnd, s, 5);
    if (dead && BelowBillion(c) && BelowBillion(en.LastEnd) && BelowBillion(s)) {
        NewJoin(en, c, en.LastEnd, s).skip = true;
        en.LastEnd = s;
        return;
    }
    if (!dead && en.DeferFoldSweeps && en.LastEndCorner != nullptr && *en.LastEndCorner == c &&
        ClearlyFolds(en, c, en.LastEndNormalX, en.LastEndNormalY, nx, ny)) {
        ProfileElement& j = NewJoin(en, c, en.LastEnd, s);
        j.compsw = !(j.skip = en.IsShortFold(j));
        if (j.skip) SettleSweep(j);
        else j.sweepDue = true, j.sweep = Sgn(en.OffsetDist);
        en.LastEnd = j.seg.p2;
        return;
    }
    ProfileElement& j = AppendJoin(en, c, en.LastEnd, s);
    if (in != nullptr) TurnAsTheChain(j, *in, out, c, en.ChainHand == 1, en.OffsetSource);
    if (dead) j.skip = true;
    else if (Sgn(j.sweep) == Sgn(en.OffsetDist)) j.compsw = !(j.skip = en.IsShortFold(j));
    en.LastEnd = j.seg.p2;
}

// An element in double, for measuring distances.
// A line has its ends only; centre, radius, sweep and angles are an arc's.
struct FlatElement {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cx = 0, cy = 0, r = 0;
    double sweep = 0;  // radians, positive clockwise
    double a1 = 0;     // the direction of the start from the centre, radians
    double r2 = 0;     // the radius at the end (made by NearSource only)
    // Made by NearSource only: the span's bounds as directions, counter-
    // clockwise from `lo` to `hi`, and whether it is narrower than a half
    // turn (1) or wider (2); 0 where the bounds do not decide (see
    // WithinSpan).
    double lox = 0, loy = 0, hix = 0, hiy = 0;
    int span = 0;
    bool line = true;
    // Made by NearSource only: the box of the points near which the
    // element can be found (ArcBox for an arc, its ends' for a line).
    std::array<double, 4> box{};
};

// An element in double; `before` (with its end, `beforeEnd`) is the element
// before it in a chain, whose end, where it is exactly this one's start, is
// not converted again.
FlatElement Flat(const ProfileElement& e, const FlatElement* before = nullptr, const DecPoint* beforeEnd = nullptr) {
    FlatElement f;
    if (before != nullptr && e.seg.p1.x.Identical(beforeEnd->x) && e.seg.p1.y.Identical(beforeEnd->y)) {
        f.x1 = before->x2, f.y1 = before->y2;
    } else {
        f.x1 = e.seg.p1.x.ToDouble(), f.y1 = e.seg.p1.y.ToDouble();
    }
    f.x2 = e.seg.p2.x.ToDouble(), f.y2 = e.seg.p2.y.ToDouble();
    f.line = e.isline;
    if (f.line) return f;
    f.cx = e.center.x.ToDouble(), f.cy = e.center.y.ToDouble();
    f.sweep = e.sweep.ToDouble() * kPi / 180;
    f.r = std::hypot(f.x1 - f.cx, f.y1 - f.cy);
    f.a1 = std::atan2(f.y1 - f.cy, f.x1 - f.cx);
    return f;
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

// The source's cutting elements in double, with a grid for finding the ones
// near a point: what the distance of an offset's points is measured against.
class NearSource {
public:
    // Without `grid`, every point tried meets every element (for a few
    // points, a grid costs more than it saves). `kept`, where given, holds
    // the source's elements in double as made here before (they do not
    // depend on the distance), or takes them. `slack`: how much nearer than
    // the distance (besides 1e-7 of it) a point may come for rounding.
    NearSource(const ProfileList& source, double distance, bool grid = true, std::vector<FlatElement>* kept = nullptr,
               double slack = 1e-9)
        : distance_(distance), slack_(slack), src_(kept != nullptr ? *kept : own_) {
        if (kept == nullptr || kept->empty()) Flatten(source, kept != nullptr ? *kept : own_);
        if (src_.empty()) return;
        boxes_.reserve(src_.size());
        // Each cell lists the elements whose box, grown by the distance,
        // covers it; a point meets only the elements of its cell.
        for (const FlatElement& e : src_) {
            const std::array<double, 4>& box = e.box;
            const std::array<double, 4> b{box[0] - distance, box[1] - distance, box[2] + distance, box[3] + distance};
            minx_ = std::min(minx_, b[0]), miny_ = std::min(miny_, b[1]);
            maxx_ = std::max(maxx_, b[2]), maxy_ = std::max(maxy_, b[3]);
            boxes_.push_back(b);
        }
        // A few elements are all tried, each by its box.
        if (src_.size() <= kFewElements || !grid) return;
        const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(src_.size()))), 1, 256);
        cell_ = std::max({(maxx_ - minx_) / side, (maxy_ - miny_) / side, 1e-9});
        // Where the distance is large beside the elements, each box covers
        // many cells: the cells grow until the lists hold a few entries per
        // element (else their memory grows as the square of the elements).
        const auto entries = [&] {
            double sum = 0;
            for (const auto& b : boxes_) sum += (std::floor((b[2] - b[0]) / cell_) + 2) * (std::floor((b[3] - b[1]) / cell_) + 2);
            return sum;
        };
        while (entries() > kCellsPerElement * static_cast<double>(boxes_.size())) cell_ *= 2;
        nx_ = static_cast<int>((maxx_ - minx_) / cell_) + 1, ny_ = static_cast<int>((maxy_ - miny_) / cell_) + 1;
        // The cells' lists one after the other: cell c's from first_[c] to
        // first_[c + 1].
        first_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) + 1, 0);
        auto eachCell = [&](std::size_t k, auto visit) {
            for (int i = At(boxes_[k][0], minx_, nx_); i <= At(boxes_[k][2], minx_, nx_); ++i)
                for (int j = At(boxes_[k][1], miny_, ny_); j <= At(boxes_[k][3], miny_, ny_); ++j) visit(Cell(i, j));
        };
        for (std::size_t k = 0; k < boxes_.size(); ++k) eachCell(k, [&](std::size_t c) { ++first_[c + 1]; });
        for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        cells_.resize(first_.back());
        std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
        for (std::size_t k = 0; k < boxes_.size(); ++k)
            eachCell(k, [&](std::size_t c) { cells_[fill[c]++] = static_cast<int>(k); });
    }

    bool Empty() const { return src_.empty(); }

    // Whether the point lies nearer to the source than the distance, beyond
    // rounding: the tool would cut into the shape there.
    bool TooNear(double x, double y) const {
        if (src_.empty() || x < minx_ || x > maxx_ || y < miny_ || y > maxy_) return false;
        const double nearer = distance_ * (1 - 1e-7) - slack_;
        if (first_.empty()) {
            for (std::size_t k = 0; k < src_.size(); ++k)
                if (NearElement(k, x, y, nearer)) return true;
            return false;
        }
        const std::size_t c = Cell(At(x, minx_, nx_), At(y, miny_, ny_));
        for (uint32_t m = first_[c]; m < first_[c + 1]; ++m)
            if (NearElement(static_cast<std::size_t>(cells_[m]), x, y, nearer)) return true;
        return false;
    }

    // How often the source winds about the point (counter-clockwise positive);
    // the point lies off the source.
    int Winding(double x, double y) const {
        double turned = 0;
        for (const FlatElement& e : src_) {
            const double ax = e.x1 - x, ay = e.y1 - y, bx = e.x2 - x, by = e.y2 - y;
            turned += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
            // An arc turns a whole turn more than its chord about the points
            // between the two: inside its circle, on the side of the chord
            // where the arc lies (the left for a clockwise arc).
            if (e.line || std::hypot(x - e.cx, y - e.cy) >= e.r) continue;
            const bool left = (e.x2 - e.x1) * (y - e.y1) - (e.y2 - e.y1) * (x - e.x1) > 0;
            if (left == (e.sweep > 0)) turned += e.sweep > 0 ? -2 * kPi : 2 * kPi;
        }
        return static_cast<int>(std::lround(turned / (2 * kPi)));
    }

    // The elements may be another's (kept): a copy would outlive them.
    NearSource(const NearSource&) = delete;
    NearSource& operator=(const NearSource&) = delete;

private:
    // Sources of at most this many elements get no grid.
    static constexpr std::size_t kFewElements = 16;
    // About how many cells the grid lists an element in, at the most.
    static constexpr double kCellsPerElement = 36;

    // The source's cutting elements in double, an arc with its radius at
    // its end and the bounds of its span.
    static void Flatten(const ProfileList& source, std::vector<FlatElement>& flat) {
        const DecPoint* lastEnd = nullptr;
        flat.reserve(source.size());
        for (const ProfileElement& e : source) {
            if (e.skip || !e.cut) continue;
            flat.push_back(Flat(e, flat.empty() ? nullptr : &flat.back(), lastEnd));
            lastEnd = &e.seg.p2;
        }
        for (FlatElement& e : flat) {
            e.box = {std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
            if (e.line) continue;
            e.box = ArcBox(e);
            e.r2 = std::hypot(e.x2 - e.cx, e.y2 - e.cy);
            // The span's bounds where it is clearly neither none, a half
            // turn nor a whole one.
            const double width = std::fabs(e.sweep);
            if (!(e.r > 0 && e.r < 1e100 && width > 1e-6 && std::fabs(width - kPi) > 1e-6 && width < 2 * kPi - 1e-6))
                continue;
            const double ux = (e.x1 - e.cx) / e.r, uy = (e.y1 - e.cy) / e.r;
            const double c = std::cos(e.sweep), s = std::sin(e.sweep);
            const double wx = ux * c + uy * s, wy = uy * c - ux * s;  // turned clockwise by the sweep
            const bool clockwise = e.sweep > 0;
            e.lox = clockwise ? wx : ux, e.loy = clockwise ? wy : uy;
            e.hix = clockwise ? ux : wx, e.hiy = clockwise ? uy : wy;
            e.span = width < kPi ? 1 : 2;
        }
    }

    // Whether the point lies nearer to element k than `nearer`.
    bool NearElement(std::size_t k, double x, double y, double nearer) const {
        const std::array<double, 4>& b = boxes_[k];
        if (x < b[0] || y < b[1] || x > b[2] || y > b[3]) return false;
        const FlatElement& e = src_[k];
        if (e.line) return NearerToLine(e, x, y, nearer);
        // An arc is known no better than its ends: where they lie at radii a
        // little apart, its offset, kept at the distance from either end's
        // circle, comes nearer to the other by as much. The passes of a
        // pocket offset the pass before them, and the cuts of flat arcs at
        // their nearly tangent neighbours move their ends off their circles
        // by up to some 1e-10 a pass (5e-8 after 1,400 passes on a circle of
        // radius 1e6; 3.6e-7 after 4,500 passes of a 0.01 step): up to 1e-3
        // of the distance is allowed for it, 1e-5 at the most a pocket's
        // 100,000 passes of a 0.01 step can drift. (The chains of a group
        // keep their ends to 10 decimals.) An end found on a circle of radius
        // 1e6 lies off it by some 1e-15 of its radius and the centre's place
        // besides (square roots are taken in double).
        const double known = std::fabs(e.r - e.r2) + 1e-14 * (e.r + std::fabs(e.cx) + std::fabs(e.cy));
        nearer -= std::clamp(known, 0.0, 1e-3 * std::fabs(nearer));
        // An arc is no nearer than its circle (at either end's radius):
        // clearly further than that needs no angles. The root of the sum of
        // the squares lies within 6e-16 of hypot and moves the test by no
        // more; with the rounding of the test itself this stays below the
        // slack: further than that is further for hypot too (an overflow
        // gives NaN, and hypot).
        const double ax = x - e.cx, ay = y - e.cy;
        const double root = std::sqrt(ax * ax + ay * ay);
        const double slack = 1e-14 * (root + e.r + e.r2 + std::fabs(nearer));
        if (std::min(std::fabs(root - e.r), std::fabs(root - e.r2)) - (nearer + 1e-12 * (root + e.r + e.r2)) > slack)
            return false;
        const double h = std::hypot(ax, ay);
        if (std::min(std::fabs(h - e.r), std::fabs(h - e.r2)) > nearer + 1e-12 * (h + e.r + e.r2)) return false;
        return NearerToArc(e, x, y, h, nearer);
    }

    int At(double v, double lo, int n) const { return std::clamp(static_cast<int>((v - lo) / cell_), 0, n - 1); }
    std::size_t Cell(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(ny_) + static_cast<std::size_t>(j);
    }

    double distance_;
    double slack_;
    std::vector<FlatElement> own_;  // the source's elements where none are kept
    const std::vector<FlatElement>& src_;
    std::vector<std::array<double, 4>> boxes_;  // each element's box grown by the distance
    std::vector<uint32_t> first_;  // where each cell's list starts in cells_
    std::vector<int> cells_;       // the elements of every cell
    double minx_ = 1e300, miny_ = 1e300, maxx_ = -1e300, maxy_ = -1e300, cell_ = 1;
    int nx_ = 1, ny_ = 1;
};

// How often the cutting elements of the chain wind about the point.
int SourceWinding(const ProfileList& chain, double x, double y) { return NearSource(chain, 0, false).Winding(x, y); }

// Up to this many points are tried against a source without a grid.
constexpr std::size_t kFewProbes = 4;

// The point a share t of the way along an element, in double.
std::pair<double, double> PointAlong(const FlatElement& f, double t) {
    if (f.line) return {f.x1 + (f.x2 - f.x1) * t, f.y1 + (f.y2 - f.y1) * t};
    const double a = f.a1 - f.sweep * t;
    return {f.cx + f.r * std::cos(a), f.cy + f.r * std::sin(a)};
}

// The middle of an element, in double.
std::pair<double, double> Middle(const FlatElement& f) { return PointAlong(f, 0.5); }

// Whether some point of the offset (the start and the middle of every
// element) lies nearer to the source's cutting elements than the distance.
bool CutsIntoSource(const ProfileList& offset, const NearSource& near) {
    if (near.Empty()) return false;
    FlatElement f;
    const DecPoint* lastEnd = nullptr;
    for (const ProfileElement& p : offset) {
        f = Flat(p, lastEnd ? &f : nullptr, lastEnd);
        lastEnd = &p.seg.p2;
        if (near.TooNear(f.x1, f.y1)) return true;
        const auto [mx, my] = Middle(f);
        if (near.TooNear(mx, my)) return true;
    }
    return false;
}

// Appends to `out` the elements of `in` but those whose ends agree to 10
// decimals, giving the next element the dropped one's start (the first
// element, when it was the last) so that the chain stays joined.
void DropShortPieces(ProfileList& in, ProfileList& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const ProfileElement& w = in[i];
        if (DecEqualAt(w.seg.p1, w.seg.p2, 10)) {
            if (i + 1 < in.size()) in[i + 1].seg.p1 = w.seg.p1;
            else if (!out.empty()) out.front().seg.p1 = w.seg.p1;
            continue;
        }
        out.push_back(w);
    }
}

// The longest dead end PiecesAtDistance drops, as a share of the distance:
// the interior of a reversed arc of radius d about a concave corner, swept
// by t radians, comes nearer to the source than d by about d t^2 / 8, within
// the rounding NearSource allows (1e-7 d) while t stays below 9e-4.
constexpr double kSliver = 1e-3;

// The pieces of a closed offset that keep the distance from the source,
// joined into closed loops, of which those on the asked side of the source
// (outside or inside) are kept, each loop in the order of its first piece:
// the choice where the crossing levels mislead (where nearly tangent pieces
// meet at points merged from different crossings, the levels can disagree
// with the geometry). A piece lies wholly on one side of the distance, as it
// is cut wherever another offset element crosses it. Nothing when the pieces
// kept do not close into loops.
//
// Where the source runs along itself (a step back along an edge and on
// again), its offset runs along itself too: pieces at the distance lie on
// the wrong side of the source (the offset of the stretch run backwards,
// inside an outline offset outwards) and lines lie on one another. Where
// the pieces do not close into loops, they are tried again without those
// (`strict`): a piece on the wrong side lies on no loop of the offset, and
// of lines on one another the one that holds the others is enough.
std::optional<ProfileList> PiecesAtDistance(const ProfileList& pieces, const NearSource& near, bool outside,
                                            double distance, bool strict = false) {
    std::vector<int32_t> kept;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].compsw) continue;  // runs backwards over the offset
        // (Its middle and a point a third of the way along: a piece that
        // touches the distance at one point, where the offset of a part
        // exactly twice the distance wide closes up, has its middle there.)
        const FlatElement f = Flat(pieces[i]);
        const auto [mx, my] = Middle(f);
        const auto [tx, ty] = PointAlong(f, 1.0 / 3);
        if (near.TooNear(mx, my) || near.TooNear(tx, ty)) continue;
        if (strict && (near.Winding(mx, my) != 0) == outside) continue;
        kept.push_back(static_cast<int32_t>(i));
    }
    if (strict) {
        // Of lines lying on one another the same way, the one that holds the
        // others is kept (of equal ones the first): the search cuts them at
        // their crossings with others, not at each other's ends.
        std::vector<FlatElement> lines(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) lines[k] = Flat(pieces[static_cast<std::size_t>(kept[k])]);
        const auto holds = [&](const FlatElement& a, const FlatElement& b) {
            if (!a.line || !b.line) return false;
            const double dx = a.x2 - a.x1, dy = a.y2 - a.y1, l2 = dx * dx + dy * dy;
            const double tol = 1e-12 * (1 + std::fabs(a.x1) + std::fabs(a.y1) + std::fabs(a.x2) + std::fabs(a.y2));
            if (!(l2 > 0) || (b.x2 - b.x1) * dx + (b.y2 - b.y1) * dy <= 0) return false;
            const auto on = [&](double x, double y) {
                const double t = (x - a.x1) * dx + (y - a.y1) * dy;
                return std::fabs((x - a.x1) * dy - (y - a.y1) * dx) <= tol * std::sqrt(l2) && t >= -tol * std::sqrt(l2) &&
                       t <= l2 + tol * std::sqrt(l2);
            };
            return on(b.x1, b.y1) && on(b.x2, b.y2);
        };
        std::vector<bool> under(kept.size(), false);
        for (std::size_t i = 0; i < kept.size(); ++i)
            for (std::size_t j = 0; j < kept.size() && !under[i]; ++j)
                if (j != i && !under[j] && holds(lines[j], lines[i]) && (j < i || !holds(lines[i], lines[j])))
                    under[i] = true;
        std::size_t left = 0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (!under[i]) kept[left++] = kept[i];
        kept.resize(left);
    }
    // Once more, strictly, where the pieces do not close.
    const auto open = [&]() -> std::optional<ProfileList> {
        if (strict) return std::nullopt;
        return PiecesAtDistance(pieces, near, outside, distance, true);
    };
    // Follow every kept piece to the one that starts where it ends.
    std::multimap<std::pair<double, double>, int32_t> starts, ends;
    auto key = [](const DecPoint& p) { return std::make_pair(p.x.ToDouble(), p.y.ToDouble()); };
    for (int32_t i : kept) {
        const ProfileElement& p = pieces[static_cast<std::size_t>(i)];
        starts.emplace(key(p.seg.p1), i);
        ends.emplace(key(p.seg.p2), i);
    }
    // Dead ends: a piece that no kept piece continues, or that none leads
    // to, lies on no loop. Such pieces are the slivers that stay within the
    // rounding of the distance test (a short piece next to a reversed one,
    // a few tenths of a degree of arc about a concave corner): longer ones
    // mean the pieces do not close, and the offset is not found.
    std::vector<bool> dropped(pieces.size(), false);
    // Whether a piece not dropped starts (or ends) at p.
    auto linked = [&](const std::multimap<std::pair<double, double>, int32_t>& at, const DecPoint& p, bool start) {
        const auto [lo, hi] = at.equal_range(key(p));
        for (auto it = lo; it != hi; ++it) {
            const std::size_t k = static_cast<std::size_t>(it->second);
            if (!dropped[k] && (start ? pieces[k].seg.p1 : pieces[k].seg.p2) == p) return true;
        }
        return false;
    };
    for (bool again = true; again;) {
        again = false;
        for (int32_t i : kept) {
            const ProfileElement& p = pieces[static_cast<std::size_t>(i)];
            if (dropped[static_cast<std::size_t>(i)] ||
                (linked(starts, p.seg.p2, true) && linked(ends, p.seg.p1, false)))
                continue;
            const double chord = std::hypot((p.seg.p2.x - p.seg.p1.x).ToDouble(), (p.seg.p2.y - p.seg.p1.y).ToDouble());
            if (!(chord < kSliver * distance)) return open();  // an open end
            dropped[static_cast<std::size_t>(i)] = true;
            again = true;
        }
    }
    std::erase_if(kept, [&](int32_t i) { return dropped[static_cast<std::size_t>(i)]; });
    std::vector<bool> used(pieces.size(), false);
    ProfileList loops, loop;
    for (int32_t first : kept) {
        if (used[static_cast<std::size_t>(first)]) continue;
        const DecPoint start = pieces[static_cast<std::size_t>(first)].seg.p1;
        loop.clear();
        for (int32_t at = first;;) {
            used[static_cast<std::size_t>(at)] = true;
            loop.push_back(pieces[static_cast<std::size_t>(at)]);
            const DecPoint& end = loop.back().seg.p2;
            if (end == start) break;
            int32_t next = -1;
            const auto [lo, hi] = starts.equal_range(key(end));
            for (auto it = lo; it != hi; ++it) {
                const std::size_t k = static_cast<std::size_t>(it->second);
                if (!used[k] && !dropped[k] && pieces[k].seg.p1 == end && (next < 0 || it->second < next))
                    next = it->second;
            }
            if (next < 0) return open();  // an open end
            at = next;
        }
        const auto [mx, my] = Middle(Flat(loop.front()));
        if ((near.Winding(mx, my) != 0) == outside) continue;
        ProfileList joined;
        DropShortPieces(loop, joined);
        loops.insert(loops.end(), joined.begin(), joined.end());
    }
    return loops;
}

// Where the offset `result` of the closed `source` by `distance` (signed:
// positive to the right) misses a stretch of the true offset: a loop left
// out where the pieces' levels or a whole offset taken as it stands said
// nothing of it (where the outline touches itself at a cusp a hair across).
// Every source element's middle, moved by the distance to the offset side,
// lies on the true offset where the distance from the whole source keeps
// growing beyond it (a thousandth of the distance further on, no part of
// the source is nearer than half of that further): between the two points
// the true offset passes, and the result must pass within that. The first
// point missed, if any, on the asked side (`outside` the source or in it).
// (`kept` as NearSource takes it.)
std::optional<std::pair<double, double>> MissedOffset(const ProfileList& source, const ProfileList& result,
                                                      const Decimal& distance, bool outside,
                                                      std::vector<FlatElement>* kept) {
    constexpr double kBeyond = 1e-3;
    const double d = Abs(distance).ToDouble(), s = distance.IsNegative() ? -1 : 1;
    const NearSource farther(source, d * (1 + kBeyond / 2), true, kept);
    std::optional<NearSource> onResult;
    for (const ProfileElement& e : source) {
        if (e.skip || !e.cut) continue;
        const FlatElement f = Flat(e);
        const auto [mx, my] = Middle(f);
        // The normal to the right of the way the element runs at its middle.
        double nx = 0, ny = 0;
        if (f.line) {
            const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, l = std::hypot(dx, dy);
            if (!(l > 0)) continue;
            nx = dy / l, ny = -dx / l;
        } else {
            if (!(f.r > 0)) continue;
            const double ux = (mx - f.cx) / f.r, uy = (my - f.cy) / f.r;
            const double out = f.sweep > 0 ? -1 : 1;  // positive sweeps run clockwise: their right is inwards
            nx = out * ux, ny = out * uy;
            // (Towards the centre, an arc no wider than the distance collapses.)
            if (out * s < 0 && !(f.r > d * (1 + 2 * kBeyond))) continue;
        }
        const double px = mx + s * d * nx, py = my + s * d * ny;
        if (farther.TooNear(px + s * kBeyond * d * nx, py + s * kBeyond * d * ny)) continue;
        if (!onResult) onResult.emplace(result, 2 * kBeyond * d);
        // (Where the source runs back along itself, the side of an element
        // is not the side of the source: the point must lie outside it for
        // an offset outwards, inside for one inwards.)
        if (!onResult->TooNear(px, py) && (farther.Winding(px, py) == 0) == outside) return std::make_pair(px, py);
    }
    return std::nullopt;
}

// The sign of 4 d^2 |u|^2 - w^2, where w is the width of the chain's points
// across the direction u, measured along its normal and scaled by |u|
// (w = max - min of u x (p - o) over the starts and ends p of its elements):
// not negative exactly when the chain lies within a strip across u no wider
// than 2d. `of` turns a Decimal into the number type N.
template <class N, class Of>
int StripRoomSign(const std::vector<const ProfileElement*>& lines, const DecPoint& o, const DecPoint& u,
                  const Decimal& d, Of of) {
    const N ux = of(u.x), uy = of(u.y), ox = of(o.x), oy = of(o.y);
    const auto across = [&](const DecPoint& p) { return ux * (of(p.y) - oy) - uy * (of(p.x) - ox); };
    const N dd = of(d);
    const N room = (dd + dd) * (dd + dd) * (ux * ux + uy * uy);
    if constexpr (std::is_same_v<N, Approx>) {
        // The points at the largest and the smallest value, each value
        // within its bound of the exact one: the exact width lies within
        // twice the largest bound of their difference.
        double hi = -1e300, lo = 1e300, bound = 0;
        for (const ProfileElement* e : lines)
            for (const DecPoint* p : {&e->seg.p1, &e->seg.p2}) {
                const Approx w = across(*p);
                hi = std::max(hi, w.v), lo = std::min(lo, w.v), bound = std::max(bound, w.e);
            }
        const Approx difference = Approx(hi) - Approx(lo);
        const Approx width(difference.v, difference.e + 2 * bound);
        return SignOf(room - width * width);
    } else {
        bool any = false;
        N hi, lo;
        for (const ProfileElement* e : lines)
            for (const DecPoint* p : {&e->seg.p1, &e->seg.p2}) {
                const N w = across(*p);
                if (!any || SignOf(w - hi) > 0) hi = w;
                if (!any || SignOf(w - lo) < 0) lo = w;
                any = true;
            }
        const N width = hi - lo;
        return SignOf(room - width * width);
    }
}

// Whether an inward offset of the closed chain of lines `lines` by
// `distance` must leave nothing, decided exactly where NoRoomInside cannot
// tell beyond rounding: the chain lies within a strip no wider than twice
// the distance across one of the directions `across` (a square offset
// inwards by half its side). A disc of that radius inside a chain that does
// not touch itself lies within the strip, its centre on the strip's middle
// line: such centres enclose no area.
bool NoAreaInsideStrip(const std::vector<const ProfileElement*>& lines, const std::vector<DecPoint>& across,
                       const Decimal& distance) {
    for (const DecPoint& u : across) {
        if (u.x.IsZero() && u.y.IsZero()) continue;
        const DecPoint& o = lines.front()->seg.p1;
        int sign = StripRoomSign<Approx>(lines, o, u, distance, [](const Decimal& v) { return Approx::Of(v); });
        if (sign == kUnknownSign) {
            CommonScale scale;
            for (const ProfileElement* e : lines) scale.Add(e->seg.p1), scale.Add(e->seg.p2);
            scale.Add(u);
            scale.Add(distance);
            sign = StripRoomSign<BigInt>(lines, o, u, distance,
                                         [&](const Decimal& v) { return BigInt::ScaledInteger(v, scale.scale); });
        }
        if (sign >= 0) return true;
    }
    return false;
}

// What NoRoomInside finds of a chain that does not depend on the distance:
// the width of its box and, where it came to them, the least of that and
// its widths across its longest lines (below 0 where not known), the pull,
// whether it has arcs, whether it is never taken (an element not cutting,
// too few elements), and whether it clearly does not touch itself (-1 where
// not known).
struct RoomFacts {
    double box = -1, acrossLines = -1, pull = 0;
    bool arcs = false, never = false;
    int8_t clearlySimple = -1;
};

// Whether an inward offset of the closed chain by `distance` must leave
// nothing. A point of such an offset lies inside a chain that does not touch
// itself, at the distance or more from all of it, so a disc of that radius
// about it lies inside the chain and within its box: a box narrower than the
// disc, beyond rounding, has no room for one. (A chain that touches itself
// may have parts whose inward side is outside; it is never taken here.)
// Where the box or the chain's width across one of its lines leaves room
// within rounding, a chain of lines known not to touch itself (`simple`) is
// decided exactly (NoAreaInsideStrip). What depends on the chain alone (its
// widths, whether it clearly does not touch itself) is taken from and kept
// in `facts` where given.
bool NoRoomInside(const ProfileList& chain, const Decimal& exactDistance, bool simple, RoomFacts* facts) {
    const double distance = exactDistance.ToDouble();
    // Whether the chain clearly does not touch itself, with the pull.
    const auto clearlySimple = [&](double pull) {
        if (facts != nullptr && facts->clearlySimple >= 0) return facts->clearlySimple == 1;
        ProfileList loop;
        for (const ProfileElement& e : chain)
            if (!e.skip) loop.push_back(e);
        const bool clear = ClearlySimpleLoop(loop, pull);
        if (facts != nullptr) facts->clearlySimple = clear ? 1 : 0;
        return clear;
    };
    // What is known of the chain decides but within rounding of no room.
    if (facts != nullptr && facts->box >= 0) {
        if (facts->never) return false;
        const double width = facts->acrossLines >= 0 ? std::min(facts->box, facts->acrossLines) : facts->box;
        if (2 * distance > width + 8 * facts->pull) return clearlySimple(facts->pull);
        if (facts->acrossLines >= 0 && (!simple || facts->arcs || !(2 * distance > width - 8 * facts->pull)))
            return false;
    }
    if (facts != nullptr) *facts = RoomFacts{.clearlySimple = facts->clearlySimple};
    double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
    auto add = [&](double x, double y) {
        minx = std::min(minx, x), miny = std::min(miny, y);
        maxx = std::max(maxx, x), maxy = std::max(maxy, y);
    };
    std::vector<FlatElement> flat;
    std::vector<const ProfileElement*> live;
    flat.reserve(chain.size());
    live.reserve(chain.size());
    bool arcs = false;
    for (const ProfileElement& e : chain) {
        if (e.skip) continue;
        if (!e.cut) {
            if (facts != nullptr) facts->box = 0, facts->never = true;
            return false;
        }
        live.push_back(&e);
        arcs = arcs || !e.isline;
        const FlatElement& f = flat.emplace_back(Flat(e));
        add(f.x1, f.y1);
        add(f.x2, f.y2);
        if (f.line) continue;
        // The quadrant points the arc passes (a degree of slack either way
        // only widens the box).
        ForArcQuarterPoints(f.cx, f.cy, f.r, f.a1 * 180 / kPi, f.sweep * 180 / kPi, add);
    }
    if (flat.size() < 2 || !(maxx >= minx && maxy >= miny)) {
        if (facts != nullptr) facts->box = 0, facts->never = true;
        return false;
    }
    const double size = std::max({std::fabs(minx), std::fabs(miny), std::fabs(maxx), std::fabs(maxy)});
    const double pull = 1e-4 + 1e-6 * size;
    double width = std::min(maxx - minx, maxy - miny);
    if (facts != nullptr) facts->box = width, facts->pull = pull, facts->arcs = arcs;
    if (!(2 * distance > width + 8 * pull)) {
        // The chain's width across the longest of its lines (a convex
        // polygon is narrowest across one of its sides); an arc counts with
        // its whole circle.
        std::vector<std::size_t> lines;
        for (std::size_t k = 0; k < flat.size(); ++k)
            if (flat[k].line) lines.push_back(k);
        const auto length = [&](std::size_t k) { return std::hypot(flat[k].x2 - flat[k].x1, flat[k].y2 - flat[k].y1); };
        const std::size_t tried = std::min<std::size_t>(lines.size(), 8);
        std::partial_sort(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(tried), lines.end(),
                          [&](std::size_t a, std::size_t b) { return length(a) > length(b); });
        for (std::size_t k = 0; k < tried; ++k) {
            const double len = length(lines[k]);
            if (!(len > 0)) break;
            const FlatElement& line = flat[lines[k]];
            const double nx = -(line.y2 - line.y1) / len, ny = (line.x2 - line.x1) / len;
            double lo = 1e300, hi = -1e300;
            for (const FlatElement& f : flat) {
                for (const double v : {f.x1 * nx + f.y1 * ny, f.x2 * nx + f.y2 * ny}) lo = std::min(lo, v), hi = std::max(hi, v);
                if (!f.line) {
                    const double c = f.cx * nx + f.cy * ny;
                    lo = std::min(lo, c - f.r), hi = std::max(hi, c + f.r);
                }
            }
            width = std::min(width, hi - lo);
        }
        if (facts != nullptr) facts->acrossLines = width;
        if (!(2 * distance > width + 8 * pull)) {
            if (!simple || arcs || !(2 * distance > width - 8 * pull)) return false;
            // Within rounding of no room: the box's sides and the lines
            // tried, exactly.
            std::vector<DecPoint> across{{Decimal(1), Decimal(0)}, {Decimal(0), Decimal(1)}};
            for (std::size_t k = 0; k < tried; ++k) {
                const DecLine& seg = live[lines[k]]->seg;
                across.push_back({seg.p2.x - seg.p1.x, seg.p2.y - seg.p1.y});
            }
            return NoAreaInsideStrip(live, across, exactDistance);
        }
    }
    return clearlySimple(pull);
}

// tan(1 degree -+ 1e-8 degrees).
const double kTanBelowDegree = std::tan((1 - 1e-8) * 3.14159265358979323846 / 180);
const double kTanAboveDegree = std::tan((1 + 1e-8) * 3.14159265358979323846 / 180);

// Whether the directions of p and q from the centre c (DecGetAbsAngle) are
// more than a degree apart; (px, py) is p - c in double. Directions in double
// from the exact differences come within about 1e-11 degrees of those; a gap
// clearly away from the bounds is decided on them, one near a bound, or a
// point too near the centre for a direction in double, on the exact ones.
//
// The gap of two directions lies between 1 and 359 degrees exactly when the
// angle between them is above a degree, and that angle, whose tangent is
// |cross| / dot of the two differences, is what the doubles decide where every
// point lies below 1e9 (where the exact directions cannot fail either: no
// sum, product or quotient of theirs comes near the largest Decimal). The
// doubles' products are off by a few 1e-16 of |p - c| |q - c|, far within the
// slack.
bool OppositeDirections(const DecPoint& p, double px, double py, const DecPoint& q, const DecPoint& c) {
    constexpr double kSlack = 1e-8, kDegrees = 180 / 3.14159265358979323846;
    const double qx = (q.x - c.x).ToDouble(), qy = (q.y - c.y).ToDouble();
    if (std::fabs(px) > 1e-15 && std::fabs(qx) > 1e-15 && BelowBillion(p) && BelowBillion(q) && BelowBillion(c)) {
        const double dot = px * qx + py * qy, cross = std::fabs(px * qy - py * qx);
        if (dot <= 0 || cross > kTanAboveDegree * dot) return true;
        if (cross < kTanBelowDegree * dot) return false;
    } else if (std::fabs(px) > 1e-15 && std::fabs(qx) > 1e-15) {
        double a = std::atan2(py, px) * kDegrees, b = std::atan2(qy, qx) * kDegrees;
        if (a < 0) a += 360;
        if (b < 0) b += 360;
        // An exact direction of 360 would be kept as it is.
        const double gap = std::fabs(a - b);
        if (a > kSlack && a < 360 - kSlack && b > kSlack && b < 360 - kSlack && std::fabs(gap - 1) > kSlack &&
            std::fabs(gap - 359) > kSlack)
            return gap > 1 && gap < 359;
    }
    const Decimal gap = Abs(Decimal(DecGetAbsAngle(p.x, p.y, c.x, c.y)) - Decimal(DecGetAbsAngle(q.x, q.y, c.x, c.y)));
    return gap > 1 && gap < 359;
}

// DecRootDistance of two points whose difference is (x, y) in double.
Decimal RootDistance(double x, double y) { return Decimal(std::sqrt(x * x + y * y)); }

}  // namespace

void OffsetEngine::LineOffset(const ProfileElement& element) {
    MORV_TRACE("LineOffset");
    const DecPoint& p1 = element.seg.p1;
    const DecPoint& p2 = element.seg.p2;
    ElementUnits units;
    ElementUnits& u = Unit != nullptr ? *Unit : units;
    if (!u.known) {
        const Decimal dx = p2.x - p1.x, dy = p2.y - p1.y;
        u.fx = dx.ToDouble(), u.fy = dy.ToDouble();
        const Decimal length = RootDistance(u.fx, u.fy);  // DecRootDistance(p2, p1)
        u.none = length.IsZero();
        if (!u.none) u.ux = dy / length, u.uy = -dx / length;
        const double run = std::hypot(u.fx, u.fy);
        if (run > 0) u.n0x = u.n1x = u.fy / run, u.n0y = u.n1y = -u.fx / run;
        u.known = true;
    }
    if (u.none) return;
    const double fdx = u.fx, fdy = u.fy;
    const Decimal nx = u.ux * OffsetDist;
    const Decimal ny = u.uy * OffsetDist;
    const DecPoint s{p1.x + nx, p1.y + ny};
    if (JoinNext) CornerJoin(*this, p1, s, LastSource, element, u.n0x, u.n0y);
    else LastEnd = s;
    AdjTchain();
    if (!JoinNext) StartNormalX = u.n0x, StartNormalY = u.n0y, StartNormalAt = ProfWorkTop;
    ProfileElement& e = ProfWork[static_cast<std::size_t>(ProfWorkTop)];
    e.seg.p1 = LastEnd;
    e.seg.p2 = {p2.x + nx, p2.y + ny};
    LastEndNormalX = u.n1x, LastEndNormalY = u.n1y, LastEndCorner = &p2;
    e.cut = true;
    e.skip = false;
    e.isline = true;
    // Both ends moved by the same (nx, ny), each sum off by less than 1e-19
    // below 1e9: ends of a line more than 2e-5 long in x or in y do not agree
    // at 5 decimals.
    const bool clearlyLong =
        (std::fabs(fdx) > 2e-5 || std::fabs(fdy) > 2e-5) && BelowBillion(e.seg.p1) && BelowBillion(e.seg.p2);
    if (!clearlyLong && DecEqualAt(e.seg.p1, e.seg.p2, 5)) e.skip = true;
}

void OffsetEngine::ArcOffset(const ProfileElement& element) {
    MORV_TRACE("ArcOffset");
    const DecPoint& p1 = element.seg.p1;
    const DecPoint& p2 = element.seg.p2;
    const DecPoint& c = element.center;
    ElementUnits units;
    ElementUnits& u = Unit != nullptr ? *Unit : units;
    if (!u.known) {
        const Decimal d1x = p1.x - c.x, d1y = p1.y - c.y, d2x = p2.x - c.x, d2y = p2.y - c.y;
        u.fx = d1x.ToDouble(), u.fy = d1y.ToDouble();
        u.r1 = RootDistance(u.fx, u.fy);
        const Decimal r2 = RootDistance(d2x.ToDouble(), d2y.ToDouble());
        u.ux = d1x / u.r1, u.uy = d1y / u.r1;
        u.vx = d2x / r2, u.vy = d2y / r2;
        // A positive distance moves the ends away from the centre of a
        // counter-clockwise arc (a negative sweep), towards that of a
        // clockwise one.
        const double toward = element.sweep > 0 ? -1 : 1, gx = d2x.ToDouble(), gy = d2y.ToDouble();
        const double h1 = std::hypot(u.fx, u.fy), h2 = std::hypot(gx, gy);
        if (h1 > 0) u.n0x = toward * u.fx / h1, u.n0y = toward * u.fy / h1;
        if (h2 > 0) u.n1x = toward * gx / h2, u.n1y = toward * gy / h2;
        u.known = true;
    }
    const double f1x = u.fx, f1y = u.fy;
    const Decimal& r1 = u.r1;
    Decimal o1x = OffsetDist * u.ux, o1y = OffsetDist * u.uy;
    Decimal o2x = OffsetDist * u.vx, o2y = OffsetDist * u.vy;
    if (element.sweep > 0) {
        o1x = -o1x;
        o1y = -o1y;
        o2x = -o2x;
        o2y = -o2y;
    }
    const DecPoint s{p1.x + o1x, p1.y + o1y};
    if (JoinNext) CornerJoin(*this, p1, s, LastSource, element, u.n0x, u.n0y);
    else LastEnd = s;
    AdjTchain();
    if (!JoinNext) StartNormalX = u.n0x, StartNormalY = u.n0y, StartNormalAt = ProfWorkTop;
    LastEndNormalX = u.n1x, LastEndNormalY = u.n1y, LastEndCorner = &p2;
    ProfileElement& a = ProfWork[static_cast<std::size_t>(ProfWorkTop)];
    a.cut = element.cut;
    a.skip = element.skip;
    a.isline = element.isline;
    a.center = c;
    a.sweep = element.sweep;
    a.seg.p1 = LastEnd;
    a.seg.p2 = {p2.x + o2x, p2.y + o2y};
    if (DecEqualAt(a.seg.p1, a.seg.p2, 5)) {
        if (DecEqualAt(a.seg.p1, a.seg.p2, kDegenerateDecimals)) {
            a.skip = true;
            return;
        }
        // A radius within a few millionths of the distance: the arc has all
        // but collapsed, yet its ends lie apart, and the joins about the
        // source ends must start and end exactly there (moving a join's end
        // onto the other's would bend the join off its radius). A line
        // bridges them, running backwards where the distance went through
        // the centre.
        const Decimal towardCentre = element.sweep > 0 ? OffsetDist : -OffsetDist;
        a.isline = true;
        a.center = {};
        a.sweep = Decimal();
        a.compsw = towardCentre > r1;
        return;
    }
    // An offset start on the other side of the centre: the distance went
    // through the centre and the arc runs backwards.
    if (OppositeDirections(p1, f1x, f1y, a.seg.p1, c)) a.compsw = true;
}

namespace {

// How many elements of a chain are live (not skipped), and how many of
// those are arcs.
struct LiveCount {
    int32_t live = 0;
    int32_t arcs = 0;
};

// Marks the elements without length or radius skipped and snaps every live
// element's start onto the previous live end (on a closed side also the
// first live start onto the last live end).
LiveCount SnapLiveElements(ProfileList& chain, bool closedSide) {
    DecPoint lastEnd;
    int32_t firstLive = -1;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ProfileElement& e = chain[i];
        if (DecEqualAt(e.seg.p1, e.seg.p2, kDegenerateDecimals) || ZeroRadiusArc(e)) e.skip = true;
        if (e.skip) continue;
        if (firstLive >= 0) e.seg.p1 = lastEnd;
        else firstLive = static_cast<int32_t>(i);
        lastEnd = e.seg.p2;
    }
    if (closedSide && firstLive >= 0) chain[static_cast<std::size_t>(firstLive)].seg.p1 = lastEnd;

    LiveCount n;
    for (const ProfileElement& e : chain) {
        if (e.skip) continue;
        ++n.live;
        if (!e.isline) ++n.arcs;
    }
    return n;
}

// Moves an end of an arc (its start, or its end with `atEnd`) to `to`, and
// where it moves by more than the engine's tolerance at the ends of an arc
// (5e-11), turns its sweep by the angle the end moved about its centre: the
// tests of whether a point lies on the arc take its span from its start
// turned by its sweep, and a stale sweep would leave the other end that far
// off the span (an arc joined past a dead join of up to 1e-5 would miss the
// crossings near its other end).
void MoveArcEnd(ProfileElement& arc, const DecPoint& to, bool atEnd) {
    static const Decimal kTolerance(1e-11);
    DecPoint& end = atEnd ? arc.seg.p2 : arc.seg.p1;
    if (Abs(to.x - end.x) > kTolerance || Abs(to.y - end.y) > kTolerance) {
        // Counter-clockwise positive; a positive sweep turns clockwise.
        const Decimal turned = DecGetAngle(end.x, end.y, arc.center.x, arc.center.y, to.x, to.y);
        arc.sweep = atEnd ? arc.sweep - turned : arc.sweep + turned;
    }
    end = to;
}

// The live elements of the offset chain, joined, into `out`: where an
// element does not start at the end before it, a line is moved onto the arc
// it meets (an arc after an arc is moved onto the one before), and a closed
// side ends where it starts.
void JoinedChain(const ProfileList& work, bool closedSide, ProfileList& out) {
    out.clear();
    out.reserve(work.size());
    for (const ProfileElement& w : work) {
        if (w.skip) continue;
        out.push_back(w);
        if (out.size() < 2) continue;
        ProfileElement& cur = out.back();
        ProfileElement& prev = out[out.size() - 2];
        if (prev.seg.p2 == cur.seg.p1) continue;
        if (cur.isline) cur.seg.p1 = prev.seg.p2;
        else if (prev.isline) prev.seg.p2 = cur.seg.p1;
        else {
            if (cur.sweepDue) SettleSweep(cur);
            MoveArcEnd(cur, prev.seg.p2, false);
        }
    }
    if (closedSide && !out.empty() && !(out.back().seg.p2 == out.front().seg.p1)) {
        if (out.back().isline) {
            out.back().seg.p2 = out.front().seg.p1;
        } else {
            if (out.back().sweepDue) SettleSweep(out.back());
            MoveArcEnd(out.back(), out.front().seg.p1, true);
        }
    }
}

// The pieces coloured for inspection: alternately yellow and blue, the
// first green and the last red.
ProfileList ColouredPieces(ProfileList pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].color = i % 2 == 0 ? kStageYellow : kStageBlue;
    if (!pieces.empty()) {
        pieces.front().color = kStageGreen;
        pieces.back().color = kStageRed;
    }
    return pieces;
}

}  // namespace

namespace {

bool SameOutline(const ProfileList& a, const ProfileList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const ProfileElement& x, const ProfileElement& y) {
               return x.skip == y.skip && x.cut == y.cut && x.isline == y.isline && x.seg == y.seg &&
                      x.center == y.center && x.sweep == y.sweep;
           });
}

}  // namespace

// The outline an engine checked last: where it crosses itself, and what its
// offsets found of it that does not depend on the distance.
struct SourceFacts {
    ProfileList chain;
    std::optional<std::pair<double, double>> crossing;
    bool touches = false;
    // DecCalcHand on a closed side (all give the same); 0 where not yet
    // known.
    int16_t hand = 0;
    // The chain as SnapLiveElements leaves it on a closed side, and its
    // count of live elements and arcs, where known.
    std::optional<ProfileList> snapped;
    int32_t live = 0, arcs = 0;
    // What offsetting takes of each element of the snapped chain.
    std::vector<ElementUnits> units;
    // What NoRoomInside found of the snapped chain.
    RoomFacts room;
    // The snapped chain's cutting elements in double, as the checks of its
    // offsets against it take them.
    std::vector<FlatElement> flat;
};

bool OffsetEngine::RefuseCrossingSource(const ProfileList& chain) {
    if (LastChecked == nullptr) LastChecked = {new SourceFacts{}, [](SourceFacts* f) { delete f; }};
    SourceFacts& last = *LastChecked;
    if (!SameOutline(chain, last.chain)) {
        last = SourceFacts{};  // nothing known while the check runs
        last.crossing = SelfCrossingOf(chain, last.touches);
        last.chain = chain;
    }
    Facts = keepOutlineFacts ? &last : nullptr;
    if (const auto& at = last.crossing)
        Fail(err::InvalidArgument, "A chain crosses itself near X " + FixedText(at->first, 4, true) + " Y " +
                                       FixedText(at->second, 4, true) + ": an outline that crosses itself cannot be offset");
    return last.touches;
}

// Snapped sub-paths of up to this many elements are kept with the facts
// (for longer ones snapping costs little beside the offset).
constexpr std::size_t kKeptSnapped = 4096;

int32_t OffsetEngine::SourceHand(const ProfileList& sub) {
    if (Facts == nullptr || OffsetSide >= osLeft) return DecCalcHand(sub, OffsetSide);
    if (Facts->hand == 0) Facts->hand = DecCalcHand(sub, OffsetSide);
    return Facts->hand;
}

std::optional<std::pair<double, double>> OffsetEngine::SelfCrossingOf(const ProfileList& chain, bool& touches) const {
    // The live elements, snapped, as the offset takes them; mostly the chain
    // is that already.
    const bool asItIs = !chain.empty() && std::all_of(chain.begin(), chain.end(), [&](const ProfileElement& e) {
        const ProfileElement& before = &e == &chain.front() ? chain.back() : *(&e - 1);
        return !e.skip && e.seg.p1 == before.seg.p2 && !DecEqualAt(e.seg.p1, e.seg.p2, kDegenerateDecimals) &&
               !ZeroRadiusArc(e);
    });
    ProfileList live;
    if (!asItIs) {
        live = chain;
        SnapLiveElements(live, true);
        std::erase_if(live, [](const ProfileElement& e) { return e.skip; });
    }
    return FindSelfCrossing(asItIs ? chain : live, &touches);
}

bool OffsetRunState::IsShortFold(const ProfileElement& j) {
    if (!ShortFold(j)) return false;
    HadShortFold = true;
    return IronFolds;
}

void OffsetEngine::OffsetElements(const ProfileList& chain) {
    ProfWorkTop = 0;
    ProfWorkEmpty = true;
    StartSaved = false;
    JoinNext = false;
    ProfWork.clear();
    ProfWork.reserve(2 * chain.size() + 1);  // every element and a join before it, and the closing join
    LastSource = FirstSource = nullptr;
    OffsetSource = OffsetSide < osLeft ? &chain : nullptr;
    LastEndCorner = nullptr;
    StartNormalAt = -1;
    HadShortFold = false;
    for (const ProfileElement& e : chain) {
        if (e.skip || !e.cut) continue;
        if (!StartSaved) {
            StartSaved = true;
            StartNormalAt = -1;
            PathStartIdx = ProfWorkTop;
            PathStart = e.seg.p1;
            FirstSource = &e;
        }
        Unit = Units != nullptr ? &Units[&e - chain.data()] : nullptr;
        if (e.isline) LineOffset(e);
        else ArcOffset(e);
        Unit = nullptr;
        LastSource = &e;
        if (!ProfWork.empty()) LastEnd = ProfWork[static_cast<std::size_t>(ProfWorkTop)].seg.p2;
        JoinNext = true;
        if (StartSaved && e.seg.p2 == PathStart) {
            StartSaved = false;
            // A sub-path of points alone (lines of no length) made no
            // element, and there is nothing to close.
            if (ProfWork.empty()) continue;
            const DecPoint first = ProfWork[static_cast<std::size_t>(PathStartIdx)].seg.p1;
            if (!DecEqualAt(first, LastEnd, 5)) {
                // The closing join about the corner where the sub-path closes
                // (where the sub-path's first element starts: its start
                // moved as the one of the element at StartNormalAt).
                if (DeferFoldSweeps && StartNormalAt == PathStartIdx && LastEndCorner == &e.seg.p2 &&
                    ClearlyFolds(*this, e.seg.p2, LastEndNormalX, LastEndNormalY, StartNormalX, StartNormalY)) {
                    ProfileElement& j = NewJoin(*this, e.seg.p2, LastEnd, first);
                    j.compsw = !(j.skip = IsShortFold(j));
                    if (j.skip) SettleSweep(j);
                    else j.sweepDue = true, j.sweep = Sgn(OffsetDist);
                    continue;
                }
                ProfileElement& j = AppendJoin(*this, e.seg.p2, LastEnd, first);
                TurnAsTheChain(j, e, *FirstSource, e.seg.p2, ChainHand == 1, OffsetSource);
                if (Sgn(j.sweep) == Sgn(OffsetDist)) j.compsw = !(j.skip = IsShortFold(j));
            }
        }
    }
}

void OffsetEngine::CutIntoPieces(const SearchShape* joinedShapes, const KnownPairs* pairs) {
    // The joined chain becomes the work list; the list it leaves behind
    // takes the pieces.
    ProfWork.swap(ProfOutput);
    ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
    ProfWorkEmpty = false;
    FindIntersects(joinedShapes, pairs);
    SortSplitsByElement(Crossings);
    DecomposeChain();
}

int32_t OffsetEngine::PieceLevels() {
    SortSplitsByPoint(PieceEnds);
    PieceDirectionsAndLevels(PieceEnds, ProfOutput, EndsPending);

    // The crossing level of every piece, walking the pieces in order. Every
    // piece has one start and one end record (as DecomposeChain makes them):
    // the level of the start of piece i goes to 2i, of its end to 2i + 1.
    ShortOrLong<int32_t, 2 * kShortListMax> levels(PieceEnds.size());
    std::fill_n(levels.data(), PieceEnds.size(), 0);
    for (const SplitRecord& r : PieceEnds) levels[2 * static_cast<std::size_t>(r.elem) + (r.flag ? 1 : 0)] = r.level;
    // A piece starts a run of pieces that go on into each other where more
    // than the end of one and the start of the next meet at its start: at a
    // crossing (or a touch). Along a run the level stays, and so does
    // whether it keeps the distance from the source.
    StartsAtCrossing.assign(ProfOutput.size(), 0);
    for (std::size_t first = 0; first < PieceEnds.size();) {
        std::size_t last = first + 1;
        while (last < PieceEnds.size() && PieceEnds[last].pt == PieceEnds[first].pt) ++last;
        if (last - first != 2 || PieceEnds[first].flag == PieceEnds[first + 1].flag)
            for (std::size_t k = first; k < last; ++k)
                if (!PieceEnds[k].flag) StartsAtCrossing[static_cast<std::size_t>(PieceEnds[k].elem)] = 1;
        first = last;
    }
    const int s = Sgn(OffsetDist);
    int32_t level = 100 * s;
    ProfOutput[0].color = level;
    int32_t extreme = level;
    for (std::size_t i = 1; i < ProfOutput.size(); ++i) {
        level += levels[2 * i] - levels[2 * i - 1];
        ProfOutput[i].color = level;
        extreme = s == 1 ? std::min(extreme, level) : std::max(extreme, level);
    }
    return extreme;
}

bool OffsetEngine::KeepLevel(int32_t level) {
    ProfWork.clear();
    ProfWorkEmpty = true;
    Probes.clear();
    for (std::size_t i = 0; i < ProfOutput.size(); ++i) {
        const ProfileElement& p = ProfOutput[i];
        if (p.color != level) continue;
        // The middle of the first kept piece of every run.
        if (Probes.empty() || StartsAtCrossing[i]) Probes.push_back(Middle(Flat(p)));
        if (p.compsw && CompDebug != stS3) {
            ProfWork.clear();
            ProfWorkEmpty = true;
            return false;
        }
        // As AdjTchain appends, the element filled at once.
        ProfWork.push_back(p);
        ProfWork.back().color = 0;
        ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
        ProfWorkEmpty = false;
    }
    return true;
}

namespace {

// Whether the line `cut` runs the way the line `was` does: the product of
// the nearest doubles of their exact differences above zero. Where the
// doubles of their ends tell that product's sign clearly, they decide:
// each difference of two such doubles lies within 3u (|a| + |b|) of the
// exact one (u = 2^-53), so that their product lies within 20u S T of the
// exact product (S and T the sums of the magnitudes of the lines' ends),
// and so does the product the exact differences make (within 4u S T and
// 1e-28 of each difference).
bool RunsAlong(const DecLine& cut, const DecLine& was) {
    const double x1 = cut.p1.x.ToDouble(), y1 = cut.p1.y.ToDouble(), x2 = cut.p2.x.ToDouble(),
                 y2 = cut.p2.y.ToDouble();
    const double u1 = was.p1.x.ToDouble(), v1 = was.p1.y.ToDouble(), u2 = was.p2.x.ToDouble(),
                 v2 = was.p2.y.ToDouble();
    const double s = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2);
    const double t = std::fabs(u1) + std::fabs(v1) + std::fabs(u2) + std::fabs(v2);
    const double quick = (x2 - x1) * (u2 - u1) + (y2 - y1) * (v2 - v1);
    const double bound = 1e-14 * s * t + 1e-26 * (s + t);
    if (std::fabs(quick) > bound) return quick > 0;
    const double along = (cut.p2.x - cut.p1.x).ToDouble() * (was.p2.x - was.p1.x).ToDouble() +
                         (cut.p2.y - cut.p1.y).ToDouble() * (was.p2.y - was.p1.y).ToDouble();
    return along > 0;
}

// Whether a chain running along `before` and turning at (px, py), where it
// crosses `after`, onto `after` turns clearly (the sine of the turn beyond
// a thousandth) to the right for a positive distance (`leftward` false),
// to the left for a negative one: as it turns where the two sides of a fold
// cross, the fold between them. The directions in double: a line's from its
// exact run, an arc's square to the run from its centre to the point, each
// far within that of its exact direction. (Where an arc's radius is no
// more than a millionth of the coordinates, nothing is told.)
bool TurnsAsAFold(const ProfileElement& before, const ProfileElement& after, double px, double py, bool leftward) {
    const auto travel = [&](const ProfileElement& e, double& tx, double& ty) {
        if (e.isline) {
            tx = (e.seg.p2.x - e.seg.p1.x).ToDouble(), ty = (e.seg.p2.y - e.seg.p1.y).ToDouble();
            return true;
        }
        const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
        const double rx = px - cx, ry = py - cy;
        if (!(std::hypot(rx, ry) > 1e-6 * (1 + std::fabs(px) + std::fabs(py) + std::fabs(cx) + std::fabs(cy))))
            return false;
        // Positive sweeps run clockwise.
        if (e.sweep > 0) tx = ry, ty = -rx;
        else tx = -ry, ty = rx;
        return true;
    };
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (!travel(before, ax, ay) || !travel(after, bx, by)) return false;
    const double cross = ax * by - ay * bx;
    if (!(std::fabs(cross) > 1e-3 * std::hypot(ax, ay) * std::hypot(bx, by))) return false;
    return (cross > 0) == leftward;
}

// The sign of the cross product of the directions of two lines, where the
// doubles of their exact runs tell it clearly (the product beyond 1e-9 of
// theirs); else 0.
int TurnSign(const DecLine& a, const DecLine& b) {
    const double ax = (a.p2.x - a.p1.x).ToDouble(), ay = (a.p2.y - a.p1.y).ToDouble();
    const double bx = (b.p2.x - b.p1.x).ToDouble(), by = (b.p2.y - b.p1.y).ToDouble();
    const double cross = ax * by - ay * bx;
    if (!(std::fabs(cross) > 1e-9 * std::hypot(ax, ay) * std::hypot(bx, by))) return 0;
    return cross > 0 ? 1 : -1;
}

// Where the lines through a and b meet, where a turns to b by less than a
// half turn the way `turn` tells (TurnSign); false elsewhere.
bool LinesMeetTurning(const DecLine& a, const DecLine& b, int turn, DecPoint& p) {
    if (turn == 0 || TurnSign(a, b) != turn) return false;
    const Decimal ax = a.p2.x - a.p1.x, ay = a.p2.y - a.p1.y, bx = b.p2.x - b.p1.x, by = b.p2.y - b.p1.y;
    const Decimal den = ax * by - ay * bx;
    if (den.IsZero()) return false;
    const Decimal t = ((b.p1.x - a.p1.x) * by - (b.p1.y - a.p1.y) * bx) / den;
    p = {a.p1.x + t * ax, a.p1.y + t * ay};
    return true;
}

// Joined chains of at least this many elements have their folds between
// lines cut out before anything else (PreTrimFolds).
constexpr std::size_t kPreTrimFrom = 256;

// Cuts out of the closed joined chain `joined` every fold between two lines
// that cross each other once (the fold not next to another), at that
// crossing: the line before it ends there, the line after it starts there.
// What is cut out is a loop of the chain (the rest of both lines and the
// fold) lying within the distance of the two source lines, which no part of
// the offset keeping the distance can enter; cutting it out leaves the
// crossings of the rest as they were but those with it. Where the offsets of
// many short lines overlap many of their neighbours (the inward offset of a
// circle drawn as thousands of lines), this leaves the search a chain that
// crosses itself little, where otherwise every line crosses most of the
// others. A line cut at both ends so that what is left of it runs backwards
// or has no length keeps both folds. False where nothing was cut.
//
// Where the chain is lines and folds alone, one after the other, and every
// fold is cut so, the source is a convex outline (every corner turns to the
// side of the offset), whose offset is what lies on the inner side of every
// offset line: each line from where the line before it that is kept meets
// it to where it meets the next, as far as the lines turn round once, each
// kept line to the next by less than a half turn. Where fewer than three
// lines are kept, or two kept lines turn by more (the lines leave no room
// between them), nothing is left (`nothing` is set, the chain unchanged)
// where `near` tells so of the ends and the middle of every line besides;
// else each fold is cut out alone as above.
template <class Near>
bool PreTrimFolds(ProfileList& joined, bool& nothing, const Near& near) {
    const std::size_t n = joined.size();
    nothing = false;
    if (n < 4) return false;
    std::vector<DecPoint> at(n);
    std::vector<uint8_t> cut(n, 0);
    // The point where lines a and b cross, where they cross once.
    const auto crossing = [&](std::size_t a, std::size_t b, DecPoint& p) {
        DecPoint other;
        return MeetAsTheSearchDoes(joined[std::min(a, b)], joined[std::max(a, b)], p, other) == 1;
    };
    bool any = false, alternating = n % 2 == 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!joined[k].compsw) {
            alternating = alternating && joined[k].isline && joined[(k + 1) % n].compsw;
            continue;
        }
        const std::size_t a = (k + n - 1) % n, b = (k + 1) % n;
        const ProfileElement& ea = joined[a];
        const ProfileElement& eb = joined[b];
        if (ea.compsw || eb.compsw || !ea.isline || !eb.isline || !crossing(a, b, at[k])) {
            alternating = false;
            continue;
        }
        cut[k] = 1;
        any = true;
    }
    if (!any) return false;
    // What is left of a line, from `from` to `to`, runs backwards.
    const auto runsBack = [&](std::size_t i, const DecPoint& from, const DecPoint& to) {
        return from == to || !RunsAlong(DecLine{from, to}, joined[i].seg);
    };
    if (alternating) {
        // The lines in chain order turn one way round once: what lies on the
        // inner side of all of them is found walking them in that order,
        // keeping a run of lines of which each meets the next on the inner
        // side of the rest.
        const std::size_t first = joined[0].compsw ? 1 : 0, lines = n / 2;
        const auto seg = [&](std::size_t m) -> const DecLine& { return joined[first + 2 * m].seg; };
        const int turn = TurnSign(seg(0), seg(1));
        // Whether p lies clearly on the inner side of line m.
        const auto inside = [&](std::size_t m, const DecPoint& p) {
            const DecLine& l = seg(m);
            const Decimal side = (l.p2.x - l.p1.x) * (p.y - l.p1.y) - (l.p2.y - l.p1.y) * (p.x - l.p1.x);
            return turn > 0 ? side > Decimal() : side < Decimal();
        };
        std::deque<std::size_t> run;
        bool stuck = turn == 0;
        DecPoint p;
        const auto meet = [&](std::size_t m, std::size_t k) {
            if (!LinesMeetTurning(seg(m), seg(k), turn, p)) stuck = true;
            return !stuck;
        };
        for (std::size_t m = 0; m < lines && !stuck; ++m) {
            while (run.size() >= 2 && meet(run[run.size() - 2], run.back()) && !inside(m, p)) run.pop_back();
            while (run.size() >= 2 && meet(run[0], run[1]) && !inside(m, p)) run.pop_front();
            run.push_back(m);
        }
        while (!stuck && run.size() >= 3 && meet(run[run.size() - 2], run.back()) && !inside(run.front(), p))
            run.pop_back();
        while (!stuck && run.size() >= 3 && meet(run[0], run[1]) && !inside(run.back(), p)) run.pop_front();
        if (turn != 0 && (stuck || run.size() < 3)) {
            nothing = std::all_of(joined.begin(), joined.end(), [&](const ProfileElement& e) {
                if (e.compsw) return true;
                const double x1 = e.seg.p1.x.ToDouble(), y1 = e.seg.p1.y.ToDouble();
                const double x2 = e.seg.p2.x.ToDouble(), y2 = e.seg.p2.y.ToDouble();
                return near.TooNear((x1 + x2) / 2, (y1 + y2) / 2) && near.TooNear(x1, y1) && near.TooNear(x2, y2);
            });
            if (nothing) return false;
        } else if (!stuck) {
            // In chain order from the first line kept, each line from where
            // the one before it meets it to where it meets the next.
            std::vector<std::size_t> kept(run.begin(), run.end());
            std::rotate(kept.begin(), std::min_element(kept.begin(), kept.end()), kept.end());
            std::vector<DecPoint> corner(kept.size());
            for (std::size_t i = 0; i < kept.size() && !stuck; ++i)
                if (meet(kept[i], kept[(i + 1) % kept.size()])) corner[i] = p;
            if (!stuck) {
                ProfileList out;
                out.reserve(kept.size());
                for (std::size_t i = 0; i < kept.size(); ++i) {
                    ProfileElement& e = out.emplace_back(joined[first + 2 * kept[i]]);
                    e.seg.p1 = corner[(i + kept.size() - 1) % kept.size()], e.seg.p2 = corner[i];
                }
                joined = std::move(out);
                return true;
            }
        }
    }
    // (Dropping a cut only lengthens what is left of a line: one pass.)
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
        if (joined[i].compsw || (!cut[before] && !cut[after])) continue;
        if (runsBack(i, cut[before] ? at[before] : joined[i].seg.p1, cut[after] ? at[after] : joined[i].seg.p2))
            cut[before] = cut[after] = 0;
    }
    ProfileList out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (cut[i]) continue;
        ProfileElement& e = out.emplace_back(joined[i]);
        if (cut[(i + n - 1) % n]) e.seg.p1 = at[(i + n - 1) % n];
        if (cut[(i + 1) % n]) e.seg.p2 = at[(i + 1) % n];
    }
    if (out.size() == n) return false;
    joined = std::move(out);
    return true;
}

}  // namespace

bool OffsetEngine::TrimFolds(const ProfileList& source, const SearchShape* joinedShapes, KnownPairs* pairs) {
    const std::size_t n = ProfOutput.size();
    if (n < 4) return false;
    // Where two elements cross to cut out what lies between them: the fold
    // between the two on either side of it, or a run of elements holding
    // folds between two that come together across it (a lobe). `before` is
    // cut at its end, `after` at its start; the position of the point along
    // each of them.
    struct Cut {
        DecPoint at;
        NumSlot alongBefore, alongAfter;
        int32_t before = 0, after = 0;
        bool arcBefore = false, arcAfter = false;
    };
    ShortOrLong<uint8_t, kShortListMax> folds(n);
    std::fill_n(folds.data(), n, uint8_t{0});
    std::size_t foldCount = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!ProfOutput[k].compsw) continue;
        if (ProfOutput[(k + n - 1) % n].compsw || ProfOutput[(k + 1) % n].compsw) return false;
        folds[k] = 1;
        ++foldCount;
    }
    // Nothing else may meet: pairs that come near (mostly the two sides of
    // a join too short to keep them apart) are tested as the search tests
    // them, and must meet nowhere, but for lobes.
    std::vector<std::pair<int32_t, int32_t>> near;
    const bool mayMeet = MayMeetAwayFromJoints(ProfOutput, true, folds.data(), &near, joinedShapes);

    // Where it gives up, the search that follows takes over what this
    // learnt of its pairs, and the meetings of the pairs of `near` tested
    // (in `met`, as they are tested).
    const auto giveUp = [&] {
        if (pairs != nullptr) {
            pairs->mayMeet = std::move(near);
            pairs->folds.assign(folds.data(), folds.data() + n);
            pairs->known = true;
        }
        return false;
    };
    // (A fold whose sweep waits is tested with it worked out.)
    const auto asMade = [](const ProfileElement& e) {
        ProfileElement made = e;
        if (made.sweepDue) SettleSweep(made);
        return made;
    };
    // The elements a and b tested as the search tests the pair (a < b).
    const auto meet = [&](int32_t a, int32_t b, DecPoint& p1, DecPoint& p2) {
        const ProfileElement& ea = ProfOutput[static_cast<std::size_t>(a)];
        const ProfileElement& eb = ProfOutput[static_cast<std::size_t>(b)];
        return ea.sweepDue || eb.sweepDue ? MeetAsTheSearchDoes(asMade(ea), asMade(eb), p1, p2)
                                          : MeetAsTheSearchDoes(ea, eb, p1, p2);
    };
    // (At most one cut for every fold: a lobe leaves out at least one.)
    ShortOrLong<Cut, 8> cuts(foldCount);
    std::size_t cutCount = 0;
    // Of every element: the cuts at its start and at its end (-1 for
    // none) and whether a lobe leaves it out.
    struct Mark {
        int32_t cutAtStart, cutAtEnd;
        bool dropped;
    };
    ShortOrLong<Mark, kShortListMax> marks(n);
    std::fill_n(marks.data(), n, Mark{-1, -1, false});
    // Whether the cut lies clearly inside both elements it cuts (the search
    // takes a crossing near an end for the end), and which of them are
    // arcs. (Told as the cut is found, while its elements are at hand.)
    const auto placed = [&](Cut& cut) {
        const ProfileElement& b = ProfOutput[static_cast<std::size_t>(cut.before)];
        const ProfileElement& a = ProfOutput[static_cast<std::size_t>(cut.after)];
        const DecPoint& x = cut.at;
        const double px = x.x.ToDouble(), py = x.y.ToDouble();
        const double margin = 1e-9 * (1 + std::fabs(px) + std::fabs(py));
        for (const DecPoint* e : {&b.seg.p1, &b.seg.p2, &a.seg.p1, &a.seg.p2})
            if (std::hypot(e->x.ToDouble() - px, e->y.ToDouble() - py) <= margin) return false;
        cut.arcBefore = !b.isline, cut.arcAfter = !a.isline;
        return true;
    };
    // Cut c marked at the end of the element it cuts before and at the
    // start of the one after: false where one of them is left out or cut
    // there already.
    const auto marked = [&](std::size_t c) {
        Mark &atBefore = marks[static_cast<std::size_t>(cuts[c].before)];
        Mark &atAfter = marks[static_cast<std::size_t>(cuts[c].after)];
        if (atBefore.dropped || atAfter.dropped || atBefore.cutAtEnd >= 0 || atAfter.cutAtStart >= 0) return false;
        atBefore.cutAtEnd = atAfter.cutAtStart = static_cast<int32_t>(c);
        return true;
    };
    const auto last = static_cast<int32_t>(n) - 1;
    for (std::size_t k = 0; mayMeet && k < near.size(); ++k) {
        const auto [a, b] = near[k];
        DecPoint p1, p2;
        const int16_t found = meet(a, b, p1, p2);
        if (pairs != nullptr) pairs->met.push_back({a, b, found, p1, p2});
        if (found == 0) continue;
        // Two elements that are no neighbours and no folds, crossing once:
        // the chain runs from one of them (`before`) on through a lobe
        // back to the crossing and on along the other (`after`). Where it
        // turns at the crossing from `before` onto `after` as it turns
        // where the sides of a fold cross, the pieces of the lobe lie on
        // the level next to the rest, beyond the extreme one, as a fold's
        // do: the lobe, holding a fold, is cut out as a fold is.
        if (found != 1 || b == a + 1 || (a == 0 && b == last) || folds[static_cast<std::size_t>(a)] ||
            folds[static_cast<std::size_t>(b)] || cutCount == foldCount)
            return giveUp();
        const ProfileElement& ea = ProfOutput[static_cast<std::size_t>(a)];
        const ProfileElement& eb = ProfOutput[static_cast<std::size_t>(b)];
        const double px = p1.x.ToDouble(), py = p1.y.ToDouble();
        const bool leftward = OffsetDist.IsNegative();
        const bool forward = TurnsAsAFold(ea, eb, px, py, leftward);
        if (!forward && !TurnsAsAFold(eb, ea, px, py, leftward)) return giveUp();
        const int32_t before = forward ? a : b, after = forward ? b : a;
        bool holdsFold = false;
        for (int32_t e = (before + 1) % static_cast<int32_t>(n); e != after; e = (e + 1) % static_cast<int32_t>(n)) {
            Mark& mark = marks[static_cast<std::size_t>(e)];
            if (mark.dropped) return giveUp();
            mark.dropped = true;
            holdsFold = holdsFold || folds[static_cast<std::size_t>(e)];
        }
        if (!holdsFold) return giveUp();
        cuts[cutCount] = Cut{p1, {}, {}, before, after};
        if (!placed(cuts[cutCount++])) return giveUp();
    }
    // (Every lobe is known: what each leaves out too.)
    for (std::size_t c = 0; c < cutCount; ++c)
        if (!marked(c)) return giveUp();
    // Each fold outside a lobe: its sides cross once. Each fold inside one:
    // its sides meet nowhere (the lobe holds no crossing but its own).
    for (std::size_t k = 0; k < n; ++k) {
        if (!folds[k]) continue;
        const auto a = static_cast<int32_t>((k + n - 1) % n), b = static_cast<int32_t>((k + 1) % n);
        DecPoint x, other;
        const int16_t found = meet(std::min(a, b), std::max(a, b), x, other);
        if (marks[k].dropped) {
            if (found != 0) return giveUp();
            continue;
        }
        if (found != 1 || cutCount == foldCount) return giveUp();
        cuts[cutCount] = Cut{x, {}, {}, a, b};
        if (!marked(cutCount) || !placed(cuts[cutCount])) return giveUp();
        ++cutCount;
    }
    if (cutCount == 0) return giveUp();
    // Where each cut lies along the arcs it cuts.
    for (std::size_t c = 0; c < cutCount; ++c) {
        Cut& cut = cuts[c];
        bool atEnd = false;
        if (cut.arcBefore) cut.alongBefore = PositionAlong(ProfOutput[static_cast<std::size_t>(cut.before)], cut.at, atEnd);
        if (cut.arcAfter) cut.alongAfter = PositionAlong(ProfOutput[static_cast<std::size_t>(cut.after)], cut.at, atEnd);
    }
    // What keeping the level leaves, into ProfWork (free here): the elements
    // cut at the crossings (an arc's sweep, as the pieces' are made, the
    // difference of the positions of its ends), the folds and lobes left
    // out. An element cut at both ends must keep its direction, or the cuts
    // overlap.
    ProfWork.clear();
    ProfWork.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (folds[i] || marks[i].dropped) continue;
        const ProfileElement& was = ProfOutput[i];
        ProfileElement& e = ProfWork.emplace_back(was);
        e.color = 0;
        const int32_t atStart = marks[i].cutAtStart, atEnd = marks[i].cutAtEnd;
        if (atStart < 0 && atEnd < 0) continue;
        if (atStart >= 0) e.seg.p1 = cuts[static_cast<std::size_t>(atStart)].at;
        if (atEnd >= 0) e.seg.p2 = cuts[static_cast<std::size_t>(atEnd)].at;
        if (e.isline) {
            if (atStart >= 0 && atEnd >= 0 && !RunsAlong(e.seg, was.seg)) return giveUp();
            continue;
        }
        const NumSlot from = atStart >= 0 ? cuts[static_cast<std::size_t>(atStart)].alongAfter : NumSlot(0.0);
        const NumSlot to = atEnd >= 0 ? cuts[static_cast<std::size_t>(atEnd)].alongBefore : NumSlot(Abs(was.sweep));
        if (!(from < to)) return giveUp();
        const bool fromStart = !from.IsDecimal() && from.AsDouble() == 0 && to.IsDecimal();
        const Decimal diff = fromStart ? to.AsDecimal() : (to - from).AsDecimal();
        e.sweep = Sgn(diff) != Sgn(was.sweep) ? -diff : diff;
    }
    // With no crossing but the cuts', the rest of the chain is one loop
    // of pieces that keeps the distance from the source everywhere or
    // nowhere (anywhere it came nearer, another offset would cross it): one
    // point of it tells. (Not so where the source touches itself: there
    // all of it is tried.)
    Probes.assign(1, Middle(Flat(ProfWork.front())));
    ProfileList result;
    DropShortPieces(ProfWork, result);
    std::optional<ProfileList> checked =
        CheckedAgainstSource(source, std::move(result), false, {}, SourceTouches || PreTrimmedFolds ? nullptr : &Probes);
    if (!checked) return giveUp();
    ProfOutput = std::move(*checked);
    return true;
}

std::optional<ProfileList> OffsetEngine::CheckedAgainstSource(const ProfileList& source, ProfileList result,
                                                              bool voided, const ProfileList& pieces,
                                                              const std::vector<std::pair<double, double>>* probes) const {
    const double distance = Abs(OffsetDist).ToDouble();
    std::vector<FlatElement>* kept = &source == FactsChain ? &Facts->flat : nullptr;
    // The check allowing `slack` for rounding: true where the result keeps
    // the distance; else `loops` takes the loops of the pieces that do, or
    // nothing.
    std::optional<ProfileList> loops;
    const auto check = [&](double slack) {
        if (!voided) {
            const NearSource near(source, distance, probes == nullptr || probes->size() > kFewProbes, kept, slack);
            const bool cuts = probes != nullptr ? std::any_of(probes->begin(), probes->end(), [&](const auto& p) {
                return near.TooNear(p.first, p.second);
            })
                                                : CutsIntoSource(result, near);
            if (!cuts) return true;
        }
        const NearSource near(source, distance, true, kept, slack);
        loops.reset();
        if (!pieces.empty()) loops = PiecesAtDistance(pieces, near, OffsetSide == osOut, distance);
        if (loops && CutsIntoSource(*loops, near)) loops.reset();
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

void OffsetEngine::OffsetChain(ProfileList& chain) {
    MORV_TRACE("OffsetChain");
    // The result changes places with the chain, whose list ProfOutput keeps
    // for the next offset.
    const bool closedSide = OffsetSide < osLeft;
    // (Of a closed side's full offset: no stretch of the true offset
    // missing from it, else it fails naming the place.)
    const auto takeOutput = [this, closedSide](ProfileList& into) {
        if (closedSide && CompDebug == stFull && !ProfOutput.empty()) {
            std::vector<FlatElement>* kept = &into == FactsChain ? &Facts->flat : nullptr;
            if (const auto at = MissedOffset(into, ProfOutput, OffsetDist, OffsetSide == osOut, kept))
                Fail(err::InvalidArgument, "The offset of a chain crosses itself near X " + FixedText(at->first, 4, true) +
                                               " Y " + FixedText(at->second, 4, true) + " where it cannot be trimmed");
        }
        into.swap(ProfOutput);
        ProfOutput.clear();
    };
    // An offset taken as it stands, with nothing cut, keeps the distance
    // from a chain that does not touch itself; from one that does, it may
    // not (the offset of a slit running into the outline lies inside it,
    // crossing nothing): there the whole of it is tried, and where it comes
    // nearer, no loops of it are known to do better.
    const bool checkWhole = closedSide && CompDebug == stFull && SourceTouches;
    // Once more without cutting folds out first: where the offset so made
    // does not keep the distance.
    const auto withoutPreTrim = [&] {
        struct Restore {
            OffsetEngine& en;
            ~Restore() { en.NoFoldPreTrim = false; }
        } restore{*this};
        NoFoldPreTrim = true;
        PreTrimmedFolds = false;
        OffsetChain(chain);
    };
    const auto takeWholeOutput = [&](ProfileList& into) {
        if (checkWhole || PreTrimmedFolds) {
            std::optional<ProfileList> checked = CheckedAgainstSource(into, std::move(ProfOutput), false, {});
            if (!checked && PreTrimmedFolds) return withoutPreTrim();
            if (!checked) Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
            ProfOutput = std::move(*checked);
        }
        takeOutput(into);
    };
    // The sub-path as it was checked, snapped as before where that is known.
    const bool fromFacts = std::exchange(OffsetsFacts, false) && Facts != nullptr && closedSide;
    LiveCount n;
    if (fromFacts && Facts->snapped) {
        chain = *Facts->snapped;
        n = {Facts->live, Facts->arcs};
    } else {
        n = SnapLiveElements(chain, closedSide);
        if (fromFacts && chain.size() <= kKeptSnapped) {
            Facts->snapped = chain;
            Facts->live = n.live, Facts->arcs = n.arcs;
            Facts->units.assign(chain.size(), ElementUnits{});
        }
    }
    Units = fromFacts && Facts->snapped ? Facts->units.data() : nullptr;
    // (Until it returns or throws.)
    struct FactsChainSet {
        const ProfileList*& set;
        ~FactsChainSet() { set = nullptr; }
    } factsChain{FactsChain = fromFacts && Facts->snapped ? &chain : nullptr};
    const bool inward = OffsetSide == osIn || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    if ((inward && n.arcs == 0 && n.live < 3) ||
        (inward && CompDebug == stFull && NoRoomInside(chain, Abs(OffsetDist), SourceSimple && narrowStripsExactly,
                                                 fromFacts ? &Facts->room : nullptr))) {
        ProfWorkTop = 0;
        ProfWorkEmpty = true;
        StartSaved = false;
        JoinNext = false;
        ProfWork.clear();
        chain.clear();
        ProfOutput.clear();
        return;
    }

    // The folds of an outline of lines are mostly cut out unread: their
    // sweeps wait (the full steps on a closed side), until the search or
    // the stages ask for them. (Where arcs' offsets come near each other,
    // as often as not the search takes them all, and the waiting costs
    // more than it saves.)
    struct DeferSet {
        bool& set;
        ~DeferSet() { set = false; }
    } defer{DeferFoldSweeps = foldSweepsLater && closedSide && CompDebug == stFull && n.arcs == 0};
    OffsetElements(chain);
    DeferFoldSweeps = false;
    Units = nullptr;
    JoinedChain(ProfWork, closedSide, ProfOutput);
    auto reversed = std::count_if(ProfOutput.begin(), ProfOutput.end(), [](const ProfileElement& e) { return e.compsw; });
    // A long offset of lines: its folds cut out first, where they can be.
    PreTrimmedFolds = false;
    if (closedSide && CompDebug == stFull && !NoFoldPreTrim && n.arcs == 0 && reversed > 0 &&
        ProfOutput.size() >= kPreTrimFrom) {
        const NearSource near(chain, Abs(OffsetDist).ToDouble());
        bool nothing = false;
        PreTrimmedFolds = PreTrimFolds(ProfOutput, nothing, near);
        if (nothing) {
            ProfOutput.clear();
            chain.clear();
            return;
        }
    }
    if (PreTrimmedFolds)
        reversed = std::count_if(ProfOutput.begin(), ProfOutput.end(), [](const ProfileElement& e) { return e.compsw; });
    // The shapes of the joined chain's elements, for every test of which of
    // them may meet (up to the search): the chain stays as it is until the
    // search has run.
    ShortOrLong<SearchShape, kFewShapes> shapes(CompDebug == stS1 ? 0 : ProfOutput.size());
    if (CompDebug != stS1) MakeShapes(ProfOutput, shapes.data());
    // The shapes of joins made before their sweeps (MakeShapes takes them
    // from their ends), made again once the sweeps are known.
    const auto settleShapes = [&] {
        for (std::size_t k = 0; k < ProfOutput.size(); ++k) {
            if (!ProfOutput[k].sweepDue) continue;
            SettleSweep(ProfOutput[k]);
            MakeShapeAt(ProfOutput, k, shapes.data());
        }
    };
    // Without a piece running backwards the offset is mostly whole; but
    // where parts of the chain lie nearer each other than twice the
    // distance, their offsets may cross all the same (an inward offset of a
    // narrow waist between smooth sides): those are cut at their crossings
    // as well.
    if (CompDebug == stS1 ||
        (reversed == 0 && !MayMeetAwayFromJoints(ProfOutput, closedSide, nullptr, nullptr, shapes.data()))) {
        takeWholeOutput(chain);
        return;
    }
    if (reversed == static_cast<std::ptrdiff_t>(ProfOutput.size())) {
        ProfOutput.clear();
        chain.clear();
        return;
    }
    // Folds alone (as at the concave corners of an outline) are cut out
    // where they are.
    KnownPairs known;
    if (closedSide && CompDebug == stFull && trimFoldsAlone && TrimFolds(chain, shapes.data(), &known)) {
        if ((OffsetSide == osPocket || OffsetSide == osInnerPocket) && ProfOutput.size() == 1) ProfOutput.clear();
        takeOutput(chain);
        return;
    }

    settleShapes();

    // Where the offset runs backwards over itself: the pieces between its
    // crossings, of which those of the extreme crossing level are kept.
    bool voided = false;  // a piece of the chosen level runs backwards
    ProfileList pieces;   // every piece of the decomposition
    if (chain.size() != 1) {
        CutIntoPieces(shapes.data(), &known);
        // Nothing cut and nothing running backwards: the joined chain is
        // the offset.
        if (reversed == 0 && ProfOutput.size() == ProfWork.size() && CompDebug != stS2) {
            ProfWork.swap(ProfOutput);
            takeWholeOutput(chain);
            return;
        }
        if (CompDebug == stS2) {
            chain = ProfOutput = ColouredPieces(std::move(ProfOutput));
            return;
        }
        if (ProfOutput.empty()) {
            chain.clear();
            return;
        }
        const int32_t extreme = PieceLevels();
        if (CompDebug == stIfIdx) {
            for (ProfileElement& p : ProfOutput) p.color = p.color == extreme ? kStageWhite : kStageRed;
            chain = ProfOutput;
            return;
        }
        voided = !KeepLevel(extreme);
        pieces = std::move(ProfOutput);
    } else {
        ProfWork = ProfOutput;
        ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
        ProfWorkEmpty = false;
    }

    DropShortPieces(ProfWork, ProfOutput);
    // The last word on a trimmed closed offset: no part of it may come nearer
    // to the chain than the distance. Where the crossing levels of folded
    // pieces mislead the selection (a kept piece runs backwards, or the
    // result cuts into the chain or does not close into loops), the pieces
    // are chosen by their distance instead; if even these cut in or make no
    // loops, the offset fails rather than cut into the part.
    if (closedSide && CompDebug == stFull) {
        // (A level whose pieces leave a loop open: where a line touches an
        // arc, a crossing found a hair's breadth from the touch.)
        voided = voided || !ClosesIntoLoops(ProfOutput);
        std::optional<ProfileList> checked =
            CheckedAgainstSource(chain, std::move(ProfOutput), voided, pieces,
                                 pieces.empty() || SourceTouches || PreTrimmedFolds ? nullptr : &Probes);
        if (!checked && PreTrimmedFolds) return withoutPreTrim();
        if (!checked) {
            // Once more with the short backward joins taken as dead: where
            // the offsets beside them folded back over each other without
            // crossing, nothing cut the folds out.
            if (IronFolds || !HadShortFold) Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
            IronFolds = true;
            try {
                OffsetChain(chain);
            } catch (...) {
                IronFolds = false;
                throw;
            }
            IronFolds = false;
            return;
        }
        ProfOutput = std::move(*checked);
    }
    if ((OffsetSide == osPocket || OffsetSide == osInnerPocket) && ProfOutput.size() == 1) ProfOutput.clear();
    takeOutput(chain);
}

}  // namespace morv
