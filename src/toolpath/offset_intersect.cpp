// The intersection search of the offsetting engine and the sorts of its split
// lists.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

#include "core/tracer.h"
#include "platform/memory_reuse.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shape.h"
#include "toolpath/offset_sort.h"

namespace morv {

namespace {

using Box = SearchBox;

// Whether two boxes overlap (touching counts), as the search lists pairs.
bool Overlap(const Box& a, const Box& b) {
    return !(b.minx > a.maxx || a.minx > b.maxx || b.miny > a.maxy || b.maxy < a.miny);
}

using Shape = SearchShape;

constexpr double kDegToRad = 3.14159265358979323846 / 180;

// Where a direction meets the diamond |x| + |y| = 1, counted 0 to 4
// counter-clockwise from +x: it orders directions as their angles do, and
// moves between a half and the whole of the angle (in radians) as it turns.
// (Inlined: a call cost a third of the work.)
[[gnu::always_inline]] inline double Diamond(double x, double y) {
    const double s = std::fabs(x) + std::fabs(y);
    if (y >= 0) return x >= 0 ? y / s : 1 - x / s;
    return x < 0 ? 2 - y / s : 3 + x / s;
}

// a - b turned into [0, 4] on the diamond.
double DiamondTurn(double a, double b) {
    const double d = a - b;
    return d < 0 ? d + 4 : d;
}

// The margin of an element's box and of the tests below: far above the
// rounding of the intersection primitives (whose points lie on both elements
// to about 1e-15 of their size) and above the 5e-11 of their end-point tests.
double Margin(double size) { return 1e-6 + size * 1e-9; }

// cos and sin of k quarter turns, k whole, as the box below takes them
// (k * 90 degrees in radians): the same calls on the same arguments, made
// once for each k of a few turns either way, a table that never changes.
struct CosSin {
    double cos, sin;
};

CosSin QuarterTurns(double k) {
    constexpr int kKept = 8;
    const auto make = [](double q) { return CosSin{std::cos(q * 90 * kDegToRad), std::sin(q * 90 * kDegToRad)}; };
    if (!(k >= -kKept && k <= kKept)) return make(k);
    static const std::array<CosSin, 2 * kKept + 1> kept = [&] {
        std::array<CosSin, 2 * kKept + 1> table{};
        for (int q = -kKept; q <= kKept; ++q) table[static_cast<std::size_t>(q + kKept)] = make(q);
        return table;
    }();
    return kept[static_cast<std::size_t>(k + kKept)];
}

// The element's box, grown by the margin. An arc covers the directions from
// its start turning by its sweep (what the on-arc test accepts), at both of
// its radii; a sweep of a whole turn or more covers the circle.
Shape MakeShape(double x1, double y1, double x2, double y2, double cx, double cy, double sweep, bool line) {
    Shape s;
    s.line = line;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.box = {std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)};
    s.cx = s.cy = s.r1 = s.r2 = s.sweep = s.spanFrom = s.spanWidth = 0;
    s.spanOnDiamond = false;
    s.turnFromEnds = false;
    if (!line) {
        s.cx = cx;
        s.cy = cy;
        s.r1 = std::hypot(s.x1 - s.cx, s.y1 - s.cy);
        s.r2 = std::hypot(s.x2 - s.cx, s.y2 - s.cy);
        s.sweep = sweep;
        const double a1 = std::atan2(s.y1 - s.cy, s.x1 - s.cx) / kDegToRad;
        const double lo = sweep > 0 ? a1 - sweep : a1, hi = sweep > 0 ? a1 : a1 - sweep;
        const bool whole = std::fabs(sweep) >= 359.999;
        // The directions of the ends, once for both radii.
        CosSin from{}, to{};
        if (!whole) {
            from = {std::cos(lo * kDegToRad), std::sin(lo * kDegToRad)};
            to = {std::cos(hi * kDegToRad), std::sin(hi * kDegToRad)};
            s.spanOnDiamond = std::fabs(sweep) > 1e-6 && std::fabs(sweep) < 360 - 1e-6;
            s.spanFrom = Diamond(from.cos, from.sin);
            s.spanWidth = DiamondTurn(Diamond(to.cos, to.sin), s.spanFrom);
        }
        // The quarter turns the span passes (at most five for a sweep
        // below a whole turn; more are taken one by one).
        std::array<CosSin, 5> quarters;
        std::size_t passed = 0;
        const double firstQuarter = std::ceil(lo / 90);
        bool morePassed = false;
        if (!whole) {
            for (double k = firstQuarter; k * 90 <= hi; k += 1) {
                if (passed == quarters.size()) {
                    morePassed = true;
                    break;
                }
                quarters[passed++] = QuarterTurns(k);
            }
        }
        // Equal radii give the same points twice.
        const std::array<double, 2> radii{s.r1, s.r2};
        for (std::size_t at = 0; at < (s.r2 == s.r1 ? 1u : 2u); ++at) {
            const double r = radii[at];
            if (whole) {
                s.box.Add(s.cx - r, s.cy - r);
                s.box.Add(s.cx + r, s.cy + r);
                continue;
            }
            s.box.Add(s.cx + r * from.cos, s.cy + r * from.sin);
            s.box.Add(s.cx + r * to.cos, s.cy + r * to.sin);
            for (std::size_t q = 0; q < passed; ++q) s.box.Add(s.cx + r * quarters[q].cos, s.cy + r * quarters[q].sin);
            if (morePassed) {
                for (double k = firstQuarter + static_cast<double>(passed); k * 90 <= hi; k += 1) {
                    const CosSin q = QuarterTurns(k);
                    s.box.Add(s.cx + r * q.cos, s.cy + r * q.sin);
                }
            }
        }
    }
    const Box& b = s.box;
    const double m = Margin(std::max({std::fabs(b.minx), std::fabs(b.miny), std::fabs(b.maxx), std::fabs(b.maxy)}));
    s.box = {b.minx - m, b.miny - m, b.maxx + m, b.maxy + m};
    return s;
}

// cos and sin of `degrees` turned to radians, as PairShape takes them: the
// same calls on the same argument. The sweeps of a chain's offsets mostly
// come again at its next offset (an arc's offset sweeps as the arc does, a
// join about a corner as the corner turns): the last few are kept, each by
// the bits of its argument.
CosSin TurnOf(double degrees) {
    struct Kept {
        uint64_t bits = 0;
        bool made = false;
        CosSin turn{};
    };
    constexpr std::size_t kKept = 64;
    thread_local std::array<Kept, kKept> kept;
    const auto bits = std::bit_cast<uint64_t>(degrees);
    Kept& k = kept[(bits ^ (bits >> 21) ^ (bits >> 42)) % kKept];
    if (!k.made || k.bits != bits) k = {bits, true, {std::cos(degrees * kDegToRad), std::sin(degrees * kDegToRad)}};
    return k.turn;
}

// The shape MakeShape makes, for the pair search, with fewer roots and
// angles: the radii as square roots of the sums of squares (within a few
// 1e-16 of hypot's), the span's far bound as the start's direction turned by
// the sweep (one sine and cosine instead of an arctangent and two of each,
// within a few 1e-16 of the direction the angles give), and the quarter
// turns it passes read from the diamond: those within the span and those
// within 1e-7 of either bound on it (where the width on the diamond is not
// to be trusted, a sweep of 1e-6 degrees or less, only the latter: such a
// span is narrower than 2e-8 there). A quarter turn taken in doubt only
// widens the box. The box and the span differ from MakeShape's by a few
// 1e-16 of the radius, far within the margin the tests keep. (`far`, where
// given: the far bound's direction, taken in place of the start's turned by
// the sweep; its caller vouches that it is that direction within as much.
// `turnFromEnds`: the shape's as DueJoinShape makes it. `r2`, where given:
// the radius at the end as made here, which the caller made already.)
// (The arc's shape made in the one shape returned, which the caller's
// place then holds without a copy.)
[[gnu::always_inline]] inline Shape ArcPairShape(double x1, double y1, double x2, double y2, double cx, double cy,
                                                 double sweep, const CosSin* far, bool turnFromEnds,
                                                 const double* r2 = nullptr) {
    Shape s;
    s.line = false;
    s.turnFromEnds = turnFromEnds;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    s.box = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    s.cx = cx, s.cy = cy;
    const double dx = x1 - cx, dy = y1 - cy;
    s.r1 = std::sqrt(dx * dx + dy * dy);
    s.r2 = r2 != nullptr ? *r2 : std::sqrt((x2 - cx) * (x2 - cx) + (y2 - cy) * (y2 - cy));
    s.sweep = sweep;
    s.spanOnDiamond = false;
    s.spanFrom = s.spanWidth = 0;
    const bool whole = std::fabs(sweep) >= 359.999;
    const std::array<double, 2> radii{s.r1, s.r2};
    const std::size_t count = s.r2 == s.r1 ? 1u : 2u;
    if (whole) {
        for (std::size_t at = 0; at < count; ++at) {
            s.box.Add(cx - radii[at], cy - radii[at]);
            s.box.Add(cx + radii[at], cy + radii[at]);
        }
    } else {
        // The start's direction (atan2 gives +x for a start at the centre),
        // and the far bound turned clockwise by the sweep.
        const CosSin start = s.r1 > 0 ? CosSin{dx / s.r1, dy / s.r1} : CosSin{1, 0};
        const CosSin turned = far != nullptr ? *far : [&] {
            const CosSin turn = TurnOf(sweep);
            const double c = turn.cos, sn = turn.sin;
            return CosSin{start.cos * c + start.sin * sn, start.sin * c - start.cos * sn};
        }();
        const CosSin from = sweep > 0 ? turned : start, to = sweep > 0 ? start : turned;
        s.spanOnDiamond = std::fabs(sweep) > 1e-6 && std::fabs(sweep) < 360 - 1e-6;
        s.spanFrom = Diamond(from.cos, from.sin);
        s.spanWidth = DiamondTurn(Diamond(to.cos, to.sin), s.spanFrom);
        // The span widened by kNearBound at both ends (a narrow one taken
        // as no wider than that).
        constexpr double kNearBound = 1e-7;
        const double widened = (s.spanOnDiamond ? s.spanWidth : 0) + 2 * kNearBound;
        std::array<bool, 4> passed{};
        for (int q = 0; q < 4; ++q) passed[static_cast<std::size_t>(q)] = DiamondTurn(q, s.spanFrom - kNearBound) <= widened;
        for (std::size_t at = 0; at < count; ++at) {
            const double r = radii[at];
            s.box.Add(cx + r * from.cos, cy + r * from.sin);
            s.box.Add(cx + r * to.cos, cy + r * to.sin);
            if (passed[0]) s.box.Add(cx + r, cy);
            if (passed[1]) s.box.Add(cx, cy + r);
            if (passed[2]) s.box.Add(cx - r, cy);
            if (passed[3]) s.box.Add(cx, cy - r);
        }
    }
    const Box& b = s.box;
    const double m = Margin(std::max({std::fabs(b.minx), std::fabs(b.miny), std::fabs(b.maxx), std::fabs(b.maxy)}));
    s.box = {b.minx - m, b.miny - m, b.maxx + m, b.maxy + m};
    return s;
}

[[gnu::always_inline]] inline Shape PairShapeTo(double x1, double y1, double x2, double y2, double cx, double cy,
                                                double sweep, bool line, const CosSin* far, bool turnFromEnds = false) {
    if (line) return MakeShape(x1, y1, x2, y2, 0, 0, 0, true);
    return ArcPairShape(x1, y1, x2, y2, cx, cy, sweep, far, turnFromEnds);
}

Shape PairShape(double x1, double y1, double x2, double y2, double cx, double cy, double sweep, bool line) {
    return PairShapeTo(x1, y1, x2, y2, cx, cy, sweep, line, nullptr);
}

// MakeShape's line, made where it is asked for: most elements are lines,
// and a call cost as much as the work.
[[gnu::always_inline]] inline Shape LineShape(double x1, double y1, double x2, double y2) {
    Shape s;
    s.line = true;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    s.cx = s.cy = s.r1 = s.r2 = s.sweep = s.spanFrom = s.spanWidth = 0;
    s.spanOnDiamond = false;
    s.turnFromEnds = false;
    const double minx = std::min(x1, x2), miny = std::min(y1, y2), maxx = std::max(x1, x2), maxy = std::max(y1, y2);
    const double m = Margin(std::max({std::fabs(minx), std::fabs(miny), std::fabs(maxx), std::fabs(maxy)}));
    s.box = {minx - m, miny - m, maxx + m, maxy + m};
    return s;
}

// Degrees turned between the directions u (a join's end from its centre)
// and v (its start), 0 to 180.
double TurnBetween(double ux, double uy, double vx, double vy) {
    return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy)) / kDegToRad;
}

// The size of an arc's sweep in degrees (of a join's shape made with the
// sign alone, the turn between its ends, made here as DueJoinShape would
// have made it: from the same doubles, the shape's own).
// (A call of its own: rarely asked, and inlined it lengthened the tests
// that ask it.)
[[gnu::noinline]] double SweepSize(const Shape& a) {
    if (a.turnFromEnds) [[unlikely]]
        return TurnBetween(a.x2 - a.cx, a.y2 - a.cy, a.x1 - a.cx, a.y1 - a.cy);
    return std::fabs(a.sweep);
}

// The shape of a join whose sweep waits (which holds its sign alone), from
// (x1, y1), its start in double: it turns from its end's direction to its
// start's, as DecGetAngle has it. Taken from the doubles of its ends, its
// span is off by no more than they are, far within the margins of the boxes
// and tests. Where the sweep's sign turns the start towards the end (the
// turn is the smaller one between them), the start turned by the sweep is
// the end's direction: that is taken as the far bound, within a few 1e-16
// of the turned start (no sine and cosine of the sweep). There, where the
// turn is clearly more than 1e-6 degrees (the ends' directions more than a
// right angle apart, or their cross product above 1e-7 of their dot
// product: 1e-7 radians at least, 5.7e-6 degrees), the shape is all that
// the turn's size would make it (a span on the diamond, not a whole turn):
// the sweep holds its sign alone and the turn is made where a test asks for
// it (SweepSize), mostly never. (Made where the elements' shapes are made,
// not through a call: an offset that joins at every corner has as many
// joins as other elements.)
[[gnu::always_inline]] inline Shape DueJoinShape(const ProfileElement& e, double x1, double y1) {
    const double x2 = e.seg.p2.x.ToDoubleRough(), y2 = e.seg.p2.y.ToDoubleRough();
    const double cx = e.center.x.ToDoubleRough(), cy = e.center.y.ToDoubleRough();
    const double ux = x2 - cx, uy = y2 - cy, sx = x1 - cx, sy = y1 - cy;
    const double cross = ux * sy - uy * sx;  // positive: the end lies clockwise of the start
    const bool clockwise = !e.sweep.IsNegative();
    const double r2 = std::sqrt(ux * ux + uy * uy);
    if (r2 > 0 && (clockwise ? cross > 0 : cross < 0)) {
        const CosSin far{ux / r2, uy / r2};
        const double dot = ux * sx + uy * sy;
        // (The radius at the end as ArcPairShape makes it, from the same
        // differences: not made again.)
        if (dot <= 0 || std::fabs(cross) > 1e-7 * dot)
            return ArcPairShape(x1, y1, x2, y2, cx, cy, clockwise ? 1.0 : -1.0, &far, true, &r2);
        const double turn = TurnBetween(ux, uy, sx, sy);
        return ArcPairShape(x1, y1, x2, y2, cx, cy, clockwise ? turn : -turn, &far, false, &r2);
    }
    const double turn = TurnBetween(ux, uy, sx, sy);
    return PairShape(x1, y1, x2, y2, cx, cy, clockwise ? turn : -turn, false);
}

// The shape of element e; `before` is the element before it, of shape
// `beforeShape` (or null): a start that is its end to the digit is not
// converted again.
[[gnu::always_inline]] inline Shape ElementShape(const ProfileElement& e, const ProfileElement* before,
                                               const Shape* beforeShape) {
    // Within a few units of the last place of the nearest doubles: far
    // within the margins of the boxes and tests.
    const auto value = [](const Decimal& d) { return d.ToDoubleRough(); };
    const bool joined = before != nullptr && e.seg.p1.x.Identical(before->seg.p2.x) && e.seg.p1.y.Identical(before->seg.p2.y);
    const double x1 = joined ? beforeShape->x2 : value(e.seg.p1.x), y1 = joined ? beforeShape->y2 : value(e.seg.p1.y);
    // (Lines first: most elements are lines.)
    if (e.isline && !e.sweepDue) [[likely]]
        return LineShape(x1, y1, value(e.seg.p2.x), value(e.seg.p2.y));
    if (e.sweepDue) return DueJoinShape(e, x1, y1);
    // (An arc's shape made here, not through a call: a third of the
    // elements of an offset of flat arcs are arcs.)
    return ArcPairShape(x1, y1, value(e.seg.p2.x), value(e.seg.p2.y), value(e.center.x), value(e.center.y),
                        value(e.sweep), nullptr, false);
}

double SegmentPointDistance(double x1, double y1, double x2, double y2, double px, double py) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - x1 - t * dx, py - y1 - t * dy);
}

bool SegmentsCross(const Shape& a, const Shape& b) {
    auto orient = [](double px, double py, double qx, double qy, double rx, double ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    const double d1 = orient(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1), d2 = orient(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2);
    const double d3 = orient(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1), d4 = orient(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Degrees turned from the start to the direction `at` in the arc's own
// sense, 0 to 360: fmod(fmod(t, 360) + 360, 360), the remainders taken only
// where they change the value (the first leaves every t below 360 in
// magnitude as it is, the second takes 360 off a sum below 720 exactly).
double Turned(const Shape& a, double at) {
    const double start = std::atan2(a.y1 - a.cy, a.x1 - a.cx) / kDegToRad;  // the direction of the start
    double turned = a.sweep > 0 ? start - at : at - start;
    if (!(std::fabs(turned) < 360)) turned = std::fmod(turned, 360.0);
    turned += 360.0;
    return turned < 360 ? turned : turned < 720 ? turned - 360 : std::fmod(turned, 360.0);
}

// How far a point lies from an arc: within the directions the arc turns
// through from its start (by its sweep, as the on-arc test takes it) from its
// circle (at the nearer of the radii of its ends), elsewhere from the nearer
// of its two ends.
double ArcPointDistance(const Shape& a, double px, double py) {
    const double ends = std::min(std::hypot(px - a.x1, py - a.y1), std::hypot(px - a.x2, py - a.y2));
    const double h = std::hypot(px - a.cx, py - a.cy);
    const double circle = std::min(std::fabs(h - a.r1), std::fabs(h - a.r2));
    const double sweep = SweepSize(a);
    if (sweep >= 360) return std::min(ends, circle);
    const double at = std::atan2(py - a.cy, px - a.cx) / kDegToRad;
    if (Turned(a, at) > sweep) return ends;
    return std::min(ends, circle);
}

// ArcPointDistance(a, px, py) <= limit, each distance taken only where the
// answer needs it (all of them are finite here: a minimum is within the
// limit when either side is).
//
// Whether the point lies beyond the directions the arc turns through is
// first read from the diamond: the span's bounds and the point's place there
// are off by a few 1e-16, the turn in degrees by far less than 1e-11 degrees
// (1.7e-13 on the diamond); a point more than 1e-9 from both bounds there
// lies on the same side of them both ways. Nearer, the turn decides.
bool ArcPointWithin(const Shape& a, double px, double py, double limit) {
    const auto endsWithin = [&] {
        return std::hypot(px - a.x1, py - a.y1) <= limit || std::hypot(px - a.x2, py - a.y2) <= limit;
    };
    // (A join's shape with the sign alone turns less than that too.)
    if (std::fabs(a.sweep) < 360) {
        constexpr double kClear = 1e-9;
        int beyond = -1;
        if (a.spanOnDiamond) {
            const double at = DiamondTurn(Diamond(px - a.cx, py - a.cy), a.spanFrom);
            if (at > kClear && at < a.spanWidth - kClear) beyond = 0;
            else if (at > a.spanWidth + kClear && at < 4 - kClear) beyond = 1;
        }
        if (beyond < 0) beyond = Turned(a, std::atan2(py - a.cy, px - a.cx) / kDegToRad) > SweepSize(a);
        if (beyond == 1) return endsWithin();
    }
    const double h = std::hypot(px - a.cx, py - a.cy);
    return std::min(std::fabs(h - a.r1), std::fabs(h - a.r2)) <= limit || endsWithin();
}

// Whether the two points where the circles of two arcs meet (or the one
// point where they come nearest) lie clearly off one arc or the other, so
// that the arc-arc test can report neither. The slack covers the rounding
// of those points, which grows as the square root of the rounding where the
// circles nearly touch.
// (The circles of radii ra and rb: the test takes those through the arcs'
// starts, and where they meet nowhere on both, those through their ends.)
[[gnu::always_inline]] inline bool ArcsMissEachOther(const Shape& a, const Shape& b, double d, double m, double ra, double rb) {
    const double dx = b.cx - a.cx, dy = b.cy - a.cy;
    if (d == 0) return true;  // concentric: the test reports nothing
    const double slack = m + 1e-7 * (ra + rb);
    const double along = (d * d + ra * ra - rb * rb) / (2 * d);
    const double h2 = ra * ra - along * along, h = h2 > 0 ? std::sqrt(h2) : 0;
    const double mx = a.cx + along * dx / d, my = a.cy + along * dy / d;
    const double ox = -dy * h / d, oy = dx * h / d;
    for (double sign : {1.0, -1.0}) {
        const double px = mx + sign * ox, py = my + sign * oy;
        if (ArcPointWithin(a, px, py, slack) && ArcPointWithin(b, px, py, slack)) return false;
    }
    return true;
}

// Whether the points where a segment's line meets an arc's circle (or the
// point where it comes nearest), taken on the segment, lie clearly off the
// arc, so that the line-arc test can report neither.
// (The circle of radius r: the test takes the one through the arc's end,
// and where it meets nothing on the arc, the one through its start.)
bool LineMissesArc(const Shape& l, const Shape& c, double m, double r) {
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, fx = l.x1 - c.cx, fy = l.y1 - c.cy;
    const double a = dx * dx + dy * dy;
    if (a <= 0.5e-16) return true;  // the test takes no segment this short
    const double b = 2 * (fx * dx + fy * dy), cc = fx * fx + fy * fy - r * r;
    const double disc = b * b - 4 * a * cc;
    const double slack = m + 1e-7 * (c.r1 + c.r2 + std::hypot(fx, fy) + std::sqrt(a));
    std::array<double, 2> ts{-b / (2 * a), -b / (2 * a)};
    if (disc > 0) ts = {(-b + std::sqrt(disc)) / (2 * a), (-b - std::sqrt(disc)) / (2 * a)};
    for (double t : ts) {
        t = std::clamp(t, 0.0, 1.0);
        if (ArcPointWithin(c, l.x1 + dx * t, l.y1 + dy * t, slack)) return false;
    }
    return true;
}

// Whether two elements lie clearly apart, so that no intersection test of
// the pair can report a point: segments further apart than the margin, a
// segment wholly inside or outside an arc's circles, circles that cannot meet.
// The margin of a pair: of the largest coordinate of their boxes.
double PairMargin(const Shape& a, const Shape& b) {
    return Margin(std::max({std::fabs(a.box.minx), std::fabs(a.box.maxx), std::fabs(a.box.miny), std::fabs(a.box.maxy),
                            std::fabs(b.box.minx), std::fabs(b.box.maxx), std::fabs(b.box.miny),
                            std::fabs(b.box.maxy)}));
}

// Whether the arc's ends may lie off one circle as far as the search's tests
// take them to (DecFindShortLineArcIntersects, DecFindArcArcIntersects: by
// more than 1e-12 of 1 plus the radius at its start and 1e-14 of the
// magnitudes of its centre and ends, in double): here by more than half of
// the first, which the rounding of the shape's radii cannot make up.
bool MayLieOffOneCircle(const Shape& c) { return !(std::fabs(c.r1 - c.r2) <= 0.5e-12 * (1 + c.r1)); }

bool SegmentsApart(const Shape& a, const Shape& b, double m) {
    if (SegmentsCross(a, b)) return false;
    const double d = std::min({SegmentPointDistance(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1),
                               SegmentPointDistance(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2),
                               SegmentPointDistance(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1),
                               SegmentPointDistance(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2)});
    return d > m;
}

// ClearlyApart of a segment and an arc clear of its circle through its end
// (of both circles, `circles`), the arc's ends lying off one circle
// (MayLieOffOneCircle): the search's test takes it about the circle through
// its start as well, and where it bulges from its chord by no more than
// that, by its chord (DecFindShortLineArcIntersects). (Apart from the
// common case.)
[[gnu::noinline]] bool LineApartFromArcOffOneCircle(const Shape& l, const Shape& c, double m, bool circles) {
    if (!circles && !LineMissesArc(l, c, m, c.r1)) return false;
    const double cdx = c.x2 - c.x1, cdy = c.y2 - c.y1, r = std::min(c.r1, c.r2);
    const bool chord = !(r > 0) || (cdx * cdx + cdy * cdy) / (8 * r) <= 2 * std::fabs(c.r1 - c.r2);
    return !chord || SegmentsApart(l, c, m);
}

// ClearlyApart of two arcs whose circles through their starts meet on
// neither, one or both with ends off one circle: the search's test takes
// the circles through their ends as well (DecFindArcArcIntersects). (Apart
// from the common case.)
[[gnu::noinline]] bool ArcsApartOffOneCircle(const Shape& a, const Shape& b, double d, double m, bool offA,
                                             bool offB) {
    const auto miss = [&](double ra, double rb) {
        return d > ra + rb + m || d < std::fabs(ra - rb) - m || ArcsMissEachOther(a, b, d, m, ra, rb);
    };
    return (!offA || miss(a.r2, b.r1)) && (!offB || miss(a.r1, b.r2)) && (!offA || !offB || miss(a.r2, b.r2));
}

bool ClearlyApart(const Shape& a, const Shape& b) {
    const double m = PairMargin(a, b);
    if (a.line && b.line) return SegmentsApart(a, b, m);
    if (a.line != b.line) {
        const Shape& l = a.line ? a : b;
        const Shape& c = a.line ? b : a;
        const double near = SegmentPointDistance(l.x1, l.y1, l.x2, l.y2, c.cx, c.cy);
        const double far = std::max(std::hypot(l.x1 - c.cx, l.y1 - c.cy), std::hypot(l.x2 - c.cx, l.y2 - c.cy));
        const bool circles = near > std::max(c.r1, c.r2) + m || far < std::min(c.r1, c.r2) - m;
        if (!circles && !LineMissesArc(l, c, m, c.r2)) return false;
        return !MayLieOffOneCircle(c) || LineApartFromArcOffOneCircle(l, c, m, circles);
    }
    const double d = std::hypot(b.cx - a.cx, b.cy - a.cy);
    if (!(d > a.r1 + b.r1 + m || d < std::fabs(a.r1 - b.r1) - m || ArcsMissEachOther(a, b, d, m, a.r1, b.r1)))
        return false;
    const bool offA = MayLieOffOneCircle(a), offB = MayLieOffOneCircle(b);
    return (!offA && !offB) || ArcsApartOffOneCircle(a, b, d, m, offA, offB);
}

// Whether two arcs lie on one circle (about one centre, their radii within
// the margin) and an end of either on the other: arcs of one circle that
// share a stretch or a point. The intersection test reports no point of
// theirs (ClearlyApart takes them for apart), but the crossing check must
// see them run along each other.
bool ArcsOfOneCircleMeet(const Shape& a, const Shape& b) {
    if (a.line || b.line || a.cx != b.cx || a.cy != b.cy) return false;
    const double m = PairMargin(a, b);
    if (std::fabs(a.r1 - b.r1) > m) return false;
    return ArcPointWithin(a, b.x1, b.y1, m) || ArcPointWithin(a, b.x2, b.y2, m) || ArcPointWithin(b, a.x1, a.y1, m) ||
           ArcPointWithin(b, a.x2, a.y2, m);
}

// Calls visit(i, j) for every pair of shapes whose boxes overlap, until it
// returns false; returns whether it never did. i is the shape of the smaller
// left edge (of equal edges the one listed first). A long list is sorted and
// swept along x; a short one is walked pair by pair, in the order of the
// first shape listed and then the second.
// (`boxOf(k)` gives the box of shape k. With `order`, the indices in the
// order swept, where the boxes were sorted.)
template <class BoxOf, class Visit>
bool ForOverlapping(std::size_t count, BoxOf boxOf, Visit visit, std::vector<int32_t>* order = nullptr) {
    const int32_t n = static_cast<int32_t>(count);
    if (order != nullptr) order->clear();
    if (count <= kFewShapes) {
        for (int32_t i = 0; i < n; ++i) {
            const Box& a = boxOf(static_cast<std::size_t>(i));
            for (int32_t j = i + 1; j < n; ++j) {
                const Box& b = boxOf(static_cast<std::size_t>(j));
                if (!Overlap(a, b)) continue;
                if (!(b.minx < a.minx ? visit(j, i) : visit(i, j))) return false;
            }
        }
        return true;
    }
    // The boxes in the order of their left edges (of equal edges, the one
    // listed first first), at hand.
    // (Made where kept: the room for them is not cleared first.)
    struct Sorted {
        Sorted() {}
        Sorted(const Box& b, int32_t k) : box(b), at(k) {}
        Box box;
        int32_t at;
    };
    std::vector<Sorted> sorted(count);
    // The same order from the edges' places in their range, as OrderByDouble
    // makes it, where the list is long and every edge is a number: fewer
    // passes than a sort on their bits. (`v` holds the boxes as listed.)
    const auto byPlaces = [&](std::vector<Sorted>& v) {
        double low = v[0].box.minx, high = low;
        for (const Sorted& s : v) {
            if (!std::isfinite(s.box.minx)) return false;
            low = std::min(low, s.box.minx), high = std::max(high, s.box.minx);
        }
        constexpr double kSteps = (1 << 22) - 1;
        const double steps = kSteps / (high - low), scale = high > low && std::isfinite(steps) ? steps : 0;
        std::vector<KeyedIndex> byPlace(count);
        for (std::size_t k = 0; k < count; ++k)
            byPlace[k] = {static_cast<uint64_t>(std::min(kSteps, (v[k].box.minx - low) * scale)),
                          static_cast<uint32_t>(k)};
        SortByNarrowKey(byPlace);
        std::vector<Sorted> placed(count);
        for (std::size_t k = 0; k < count; ++k) placed[k] = v[byPlace[k].at];
        // Each run of one place in the order of the edges, equal edges as
        // listed.
        for (std::size_t first = 0; first < count;) {
            std::size_t last = first + 1;
            while (last < count && byPlace[last].key == byPlace[first].key) ++last;
            if (last - first > 1)
                SortRun(placed.begin() + static_cast<std::ptrdiff_t>(first),
                        placed.begin() + static_cast<std::ptrdiff_t>(last), [](const Sorted& a, const Sorted& b) {
                            return a.box.minx < b.box.minx || (a.box.minx == b.box.minx && a.at < b.at);
                        });
            first = last;
        }
        v.swap(placed);
        return true;
    };
    // Up to a few hundred boxes a comparison sort costs less than the radix
    // sort's passes over its counts (a profile's many short searches); a long
    // list of few runs (SortByRuns) less still.
    constexpr std::size_t kRadixFrom = 512;
    for (int32_t i = 0; i < n; ++i) sorted[static_cast<std::size_t>(i)] = {boxOf(static_cast<std::size_t>(i)), i};
    if (count < kRadixFrom) {
        std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
            return a.box.minx < b.box.minx || (a.box.minx == b.box.minx && a.at < b.at);
        });
    } else if (!SortByRuns(sorted, [](const Sorted& s) { return s.box.minx; }) && !byPlaces(sorted)) {
        std::vector<KeyedIndex> byEdge(count);
        for (int32_t i = 0; i < n; ++i)
            byEdge[static_cast<std::size_t>(i)] = {OrderKey(boxOf(static_cast<std::size_t>(i)).minx),
                                                   static_cast<uint32_t>(i)};
        SortByKey(byEdge);
        for (std::size_t k = 0; k < count; ++k) sorted[k] = {boxOf(byEdge[k].at), static_cast<int32_t>(byEdge[k].at)};
    }
    if (order != nullptr) {
        order->resize(count);
        for (std::size_t k = 0; k < count; ++k) (*order)[k] = sorted[k].at;
    }
    for (std::size_t a = 0; a < sorted.size(); ++a) {
        const Box& ba = sorted[a].box;
        for (std::size_t b = a + 1; b < sorted.size(); ++b) {
            const Box& bb = sorted[b].box;
            if (bb.minx > ba.maxx) break;
            if (bb.miny > ba.maxy || bb.maxy < ba.miny) continue;
            if (!visit(sorted[a].at, sorted[b].at)) return false;
        }
    }
    return true;
}

template <class Visit>
bool ForOverlappingBoxes(const Shape* shapes, std::size_t count, Visit visit, std::vector<int32_t>* order = nullptr) {
    return ForOverlapping(
        count, [shapes](std::size_t k) -> const Box& { return shapes[k].box; }, visit, order);
}

// The direction in which an element leaves its start (`atEnd` false) or
// arrives at its end, from its shape (of no particular length).
[[gnu::always_inline]] inline std::pair<double, double> DirectionAt(const Shape& e, bool atEnd) {
    if (e.line) return {e.x2 - e.x1, e.y2 - e.y1};
    const double rx = (atEnd ? e.x2 : e.x1) - e.cx, ry = (atEnd ? e.y2 : e.y1) - e.cy;
    // Positive sweeps run clockwise.
    return e.sweep > 0 ? std::make_pair(ry, -rx) : std::make_pair(-ry, rx);
}

// Whether neighbours a and b, not both lines, meet at their joint at an
// angle (more than a thousandth of a radian either side of running on or
// running back). (The shapes' doubles are good to far better than that but
// on elements a few millionths of their coordinates long, where it only
// makes the search look further.) (Inlined where the search asks it of
// every joint.)
[[gnu::always_inline]] inline bool MeetAtAnAngle(const Shape& a, const Shape& b) {
    if (a.line && b.line) return false;
    const auto [ax, ay] = DirectionAt(a, true);
    const auto [bx, by] = DirectionAt(b, false);
    const double cross = ax * by - ay * bx;
    return cross * cross > 1e-6 * (ax * ax + ay * ay) * (bx * bx + by * by);
}

}  // namespace

// (Each shape made where it is kept, not copied there: a shape is made
// anew over the old one.)
void MakeShapes(const ProfileList& work, Shape* shapes) {
    for (std::size_t k = 0; k < work.size(); ++k)
        new (&shapes[k]) Shape(ElementShape(work[k], k > 0 ? &work[k - 1] : nullptr, k > 0 ? &shapes[k - 1] : nullptr));
}

void MakeShapeAt(const ProfileList& work, std::size_t k, Shape* shapes) {
    new (&shapes[k]) Shape(ElementShape(work[k], k > 0 ? &work[k - 1] : nullptr, k > 0 ? &shapes[k - 1] : nullptr));
}

bool ClearlySimpleLoop(const ProfileList& loop, double pull) {
    std::vector<Shape> shapes;
    shapes.reserve(loop.size());
    for (const ProfileElement& e : loop) {
        const double x1 = e.seg.p1.x.ToDouble(), y1 = e.seg.p1.y.ToDouble();
        const double x2 = e.seg.p2.x.ToDouble(), y2 = e.seg.p2.y.ToDouble();
        if (e.isline) {
            const double length = std::hypot(x2 - x1, y2 - y1);
            if (!(length > 4 * pull)) return false;
            const double ux = (x2 - x1) / length * pull, uy = (y2 - y1) / length * pull;
            shapes.push_back(MakeShape(x1 + ux, y1 + uy, x2 - ux, y2 - uy, 0, 0, 0, true));
            continue;
        }
        const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble(), sweep = e.sweep.ToDouble();
        const double r1 = std::hypot(x1 - cx, y1 - cy), r2 = std::hypot(x2 - cx, y2 - cy);
        if (!(r1 > 0 && r2 > 0)) return false;
        // The ends turned towards each other by the pull along the arc (a
        // clockwise arc turns its angle down).
        const double turn = pull / std::min(r1, r2) / kDegToRad, s = sweep > 0 ? 1.0 : -1.0;
        if (!(std::fabs(sweep) > 4 * turn) || std::fabs(sweep) >= 359.999) return false;
        const double a1 = std::atan2(y1 - cy, x1 - cx) - s * turn * kDegToRad;
        const double a2 = std::atan2(y2 - cy, x2 - cx) + s * turn * kDegToRad;
        shapes.push_back(MakeShape(cx + r1 * std::cos(a1), cy + r1 * std::sin(a1), cx + r2 * std::cos(a2),
                                   cy + r2 * std::sin(a2), cx, cy, sweep - 2 * s * turn, false));
    }
    // The shortened elements meet nothing away from their joints. Near a
    // joint, what the pull left out lies within the pull of it: no other
    // joint, and no element but the two that meet there, may come near it.
    const int32_t n = static_cast<int32_t>(loop.size());
    for (const ProfileElement& e : loop) {
        const double x = e.seg.p1.x.ToDouble(), y = e.seg.p1.y.ToDouble();
        Shape joint = MakeShape(x, y, x, y, 0, 0, 0, true);
        joint.box = {x - 2.5 * pull, y - 2.5 * pull, x + 2.5 * pull, y + 2.5 * pull};
        shapes.push_back(joint);
    }
    return ForOverlappingBoxes(shapes.data(), shapes.size(), [&](int32_t i, int32_t j) {
        const Shape& a = shapes[static_cast<std::size_t>(std::min(i, j))];
        const Shape& b = shapes[static_cast<std::size_t>(std::max(i, j))];
        if (std::max(i, j) < n) return ClearlyApart(a, b);
        if (std::min(i, j) >= n) return std::hypot(a.x1 - b.x1, a.y1 - b.y1) > 2.5 * pull;
        // Element k and the joint at the start of element m.
        const int32_t k = std::min(i, j), m = std::max(i, j) - n;
        if (k == m || k == (m + n - 1) % n) return true;
        const double d = a.line ? SegmentPointDistance(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1)
                                : ArcPointDistance(a, b.x1, b.y1);
        return d > 1.5 * pull;
    });
}

namespace {

// What one meeting of the search holds: its two records, the pieces and
// piece ends made of them, and their sorted copies.
constexpr std::size_t kBytesOfAMeeting = 12 * sizeof(SplitRecord);

// The most meetings (and candidate pairs) one search may hold: half the
// memory the machine has (a gigabyte where it does not say).
std::size_t MostMeetings() {
    const std::size_t memory = MachineMemory();
    return (memory != 0 ? memory / 2 : std::size_t{1} << 30) / kBytesOfAMeeting;
}

// The search would hold more than the machine's memory: refused as such,
// before it takes it (rather than fail for want of memory, naming nothing).
[[noreturn]] void RefuseTooManyMeetings(std::size_t most) {
    Fail(err::OutOfMemory,
         "The offset of a chain meets itself at more points than this computer's memory can hold "
         "(over " +
             std::to_string(most) + "): offset fewer, longer elements, or use another tool or stepover");
}

// The shapes of the elements of `work`: those given, or made here.
class ShapesOf {
public:
    ShapesOf(const ProfileList& work, const Shape* given) : made_(given != nullptr ? 0 : work.size()) {
        if (given == nullptr) MakeShapes(work, made_.data());
        shapes_ = given != nullptr ? given : made_.data();
    }
    const Shape& operator[](std::size_t k) const { return shapes_[k]; }
    const Shape* data() const { return shapes_; }

private:
    ShortOrLong<Shape, kFewShapes> made_;
    const Shape* shapes_;
};

// The pairs of CandidatePairs from the shapes of the elements of `work`
// (with `oneCircle`, arcs of one circle that meet too).
std::vector<std::pair<int32_t, int32_t>> PairsOfShapes(const ProfileList& work, const Shape* shapes,
                                                       bool oneCircle = false) {
    const int32_t n = static_cast<int32_t>(work.size());
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (n < 2) return pairs;
    pairs.reserve(2 * work.size() + 2);
    // A pair whose boxes overlap is kept when the elements are not clearly
    // apart; consecutive elements are always visited: their joint is recorded.
    // (Where most pairs overlap, as where a chain's offset folds over on
    // itself all about one point, the pairs may be more than memory holds.)
    const std::size_t most = MostMeetings();
    ForOverlappingBoxes(shapes, work.size(), [&](int32_t i, int32_t j) {
        if (std::abs(i - j) == 1 || !ClearlyApart(shapes[i], shapes[j]) ||
            (oneCircle && ArcsOfOneCircleMeet(shapes[i], shapes[j]))) {
            if (pairs.size() >= most) RefuseTooManyMeetings(most);
            pairs.emplace_back(std::min(i, j), std::max(i, j));
        }
        return true;
    });
    // The first and the last element always meet the search: their ends are
    // recorded whether they touch or not.
    const std::pair<int32_t, int32_t> ends(0, n - 1);
    if (work.size() <= kFewShapes) {
        // The pairs came in order, each once: the ends go after the pairs
        // of the first element unless they are there.
        const auto at = std::find_if(pairs.begin(), pairs.end(), [](const auto& p) { return p.first > 0; });
        if (at == pairs.begin() || *(at - 1) != ends) pairs.insert(at, ends);
        return pairs;
    }
    pairs.push_back(ends);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> CandidatePairs(const ProfileList& work) {
    ShortOrLong<Shape, kFewShapes> shapes(work.size());
    MakeShapes(work, shapes.data());
    return PairsOfShapes(work, shapes.data(), true);
}

// A box about element e as the exact tests take it, its ends and centre
// converted within three units in their last place: of a line's ends; of an
// arc's ends and of the quarter points of its circle that its span passes,
// told by cross products in double (a quarter point is taken where they
// leave it in doubt, the whole circle where they cannot tell whether the
// span turns less or more than a half turn). The ends, the centre and their
// differences are off by a few 1e-15 of the largest magnitude S among them;
// the doubts taken, 1e-12 S for a cross product with an axis and 1e-12 S^2
// for that of the ends, lie far above that. The box is grown by the margin
// of the search's boxes for S (1e-9 S at least, far above it again) and,
// for an arc, by how far its end lies off the circle through its start.
// (`at` holds e's start, end and centre so converted: x1, y1, x2, y2, cx,
// cy.)
Box ApartBox(const ProfileElement& e, const std::array<double, 6>& at) {
    const auto [x1, y1, x2, y2, cx, cy] = at;
    Box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // (The largest magnitudes as std::max of a list tells them, one value
    // after the other.)
    double size = std::max(std::max(std::max(std::fabs(x1), std::fabs(y1)), std::fabs(x2)), std::fabs(y2));
    if (e.isline) {
        // (The box's bounds are the ends': their largest magnitude is S.)
        const double m = Margin(size);
        return {b.minx - m, b.miny - m, b.maxx + m, b.maxy + m};
    }
    size = std::max(std::max(size, std::fabs(cx)), std::fabs(cy));
    const double ux = x1 - cx, uy = y1 - cy, vx = x2 - cx, vy = y2 - cy;
    const double r1 = std::sqrt(ux * ux + uy * uy), r2 = std::sqrt(vx * vx + vy * vy), r = std::max(r1, r2);
    const double off = std::fabs(r1 - r2);
    // The span counter-clockwise from a to b.
    const bool cw = e.sweep.Sign() > 0;
    const double ax = cw ? vx : ux, ay = cw ? vy : uy, bx = cw ? ux : vx, by = cw ? uy : vy;
    const double cab = ax * by - ay * bx, doubtAB = 1e-12 * size * size, doubt = 1e-12 * size;
    // The quarter points +x, +y, -x, -y, each told by the cross products
    // of a with the axis and of the axis with b. (One after the other, not
    // through lists walked in a loop.)
    const auto passed = [&](double crossA, double crossB) {
        const bool afterA = crossA >= -doubt, beforeB = crossB >= -doubt;
        return cab > doubtAB ? afterA && beforeB : cab < -doubtAB ? afterA || beforeB : true;
    };
    if (passed(-ay, by)) b.Add(cx + r, cy);
    if (passed(ax, -bx)) b.Add(cx, cy + r);
    if (passed(ay, -by)) b.Add(cx - r, cy);
    if (passed(-ax, bx)) b.Add(cx, cy - r);
    double largest = std::max(std::max(size, std::fabs(b.minx)), std::fabs(b.miny));
    largest = std::max(std::max(largest, std::fabs(b.maxx)), std::fabs(b.maxy));
    const double m = Margin(largest) + off;
    return {b.minx - m, b.miny - m, b.maxx + m, b.maxy + m};
}

std::vector<std::pair<int32_t, int32_t>> CandidatePairsApart(const ProfileList& work, const Box* boxes) {
    const std::size_t n = work.size();
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (n < 4) return pairs;
    // The shapes of the elements in such pairs, made where first needed
    // (as MakeShapes makes them: a start that is the end before it to the
    // digit converts alike).
    std::vector<int32_t> shapeOf(n, -1);
    std::vector<Shape> shapes;
    const auto shapeAt = [&](int32_t k) {
        int32_t& at = shapeOf[static_cast<std::size_t>(k)];
        if (at < 0) {
            at = static_cast<int32_t>(shapes.size());
            shapes.push_back(ElementShape(work[static_cast<std::size_t>(k)], nullptr, nullptr));
        }
        return static_cast<std::size_t>(at);
    };
    const auto last = static_cast<int32_t>(n) - 1;
    ForOverlapping(
        n, [&](std::size_t k) -> const Box& { return boxes[k]; },
        [&](int32_t i, int32_t j) {
            const int32_t a = std::min(i, j), b = std::max(i, j);
            if (b == a + 1 || (a == 0 && b == last)) return true;
            const std::size_t si = shapeAt(i), sj = shapeAt(j);
            if (!ClearlyApart(shapes[si], shapes[sj]) || ArcsOfOneCircleMeet(shapes[si], shapes[sj]))
                pairs.emplace_back(a, b);
            return true;
        });
    return pairs;
}

namespace {

// Whether MayMeetAwayFromJoints lists the pair a < b of a chain of n
// elements whose boxes overlap.
bool AwayFromJoints(const Shape* shapes, int32_t n, bool closed, const uint8_t* folds, int32_t a, int32_t b) {
    const int32_t last = n - 1;
    const auto fold = [&](int32_t k) { return folds != nullptr && folds[k] != 0; };
    // Neighbours meet at their joint, unless at an angle.
    if (b == a + 1 && !MeetAtAnAngle(shapes[a], shapes[b])) return false;
    if (closed && a == 0 && b == last && !MeetAtAnAngle(shapes[b], shapes[a])) return false;
    // The two sides of a fold (closed: also across the chain's start).
    if ((b == a + 2 && fold(a + 1)) || (closed && a == 0 && b == last - 1 && fold(last)) ||
        (closed && a == 1 && b == last && fold(0)))
        return false;
    return !ClearlyApart(shapes[a], shapes[b]);
}

// The same shape to the bit. (The doubles from the box to the sweep lie
// one after another.)
bool SameShape(const Shape& a, const Shape& b) {
    static_assert(offsetof(Shape, sweep) - offsetof(Shape, box) == sizeof(Box) + 8 * sizeof(double));
    return std::memcmp(&a.box, &b.box, offsetof(Shape, sweep) + sizeof(double) - offsetof(Shape, box)) == 0 &&
           std::memcmp(&a.spanFrom, &b.spanFrom, sizeof(double)) == 0 &&
           std::memcmp(&a.spanWidth, &b.spanWidth, sizeof(double)) == 0 && a.spanOnDiamond == b.spanOnDiamond &&
           a.line == b.line && a.turnFromEnds == b.turnFromEnds;
}

}  // namespace

bool MayMeetAwayFromJoints(const ProfileList& work, bool closed, const uint8_t* folds,
                           std::vector<std::pair<int32_t, int32_t>>* pairs, const SearchShape* workShapes,
                           std::vector<int32_t>* order) {
    const std::size_t n = work.size();
    if (order != nullptr) order->clear();
    if (n < 3) return false;
    const ShapesOf shapes(work, workShapes);
    // (The visit inlined in the sweep: most pairs it visits are neighbours
    // at their joint, told at once; a call each cost as much.)
    return !ForOverlappingBoxes(
               shapes.data(), n,
               [&](int32_t i, int32_t j) __attribute__((always_inline)) {
                   const int32_t a = std::min(i, j), b = std::max(i, j);
                   // (Neighbours meeting at their joint and the sides of a
                   // fold, most of the pairs visited, told here as
                   // AwayFromJoints tells them.)
                   if (b == a + 1 && !MeetAtAnAngle(shapes[static_cast<std::size_t>(a)], shapes[static_cast<std::size_t>(b)]))
                       return true;
                   if (b == a + 2 && folds != nullptr && folds[a + 1] != 0) return true;
                   if (!AwayFromJoints(shapes.data(), static_cast<int32_t>(n), closed, folds, a, b)) return true;
                   if (pairs == nullptr) return false;
                   pairs->emplace_back(a, b);
                   return true;
               },
               order) ||
           (pairs != nullptr && !pairs->empty());
}

std::optional<bool> MayMeetAwayFromJointsAgain(const ProfileList& work, const uint8_t* folds, const SearchShape* shapes,
                                               const std::vector<int32_t>& wasAt, const ListedChain& was,
                                               std::vector<std::pair<int32_t, int32_t>>& pairs) {
    const auto n = static_cast<int32_t>(work.size());
    const auto m = static_cast<int32_t>(was.size);
    // (The earlier sweep's order of the pairs is that of a sorted list.)
    if (work.size() <= kFewShapes || was.size <= kFewShapes || wasAt.size() != work.size() || was.order == nullptr ||
        was.order->size() != was.size || was.pairs == nullptr)
        return std::nullopt;
    const auto fold = [](const uint8_t* f, int32_t k) { return f != nullptr && f[k] != 0; };
    const auto finite = [](const Box& b) {
        return std::isfinite(b.minx) && std::isfinite(b.maxx) && std::isfinite(b.miny) && std::isfinite(b.maxy);
    };
    // Where each earlier element stands now (-1 where it was left out), the
    // elements changed (their shape or fold), and the places where pairs
    // near each other may stand otherwise than they stood: an element is
    // left out between k and k + 1 (the pairs k, k + 1, k - 1, k + 1 and
    // k, k + 2), or the fold of k is not as it was (k - 1, k + 1). Pairs a
    // < b further apart (b - a of 3 or more) and away from the chain's ends
    // (a above 1 or b below n - 2) are neither neighbours nor sides of a
    // fold in either chain: their earlier indices lie at least as far apart
    // and none of them can be the first or the last.
    std::vector<int32_t> nowAt(static_cast<std::size_t>(m), -1);
    std::vector<uint8_t> changed(work.size(), 0);
    std::vector<int32_t> changes;
    std::vector<std::pair<int32_t, int32_t>> near{{0, n - 1}, {0, n - 2}, {1, n - 1}, {1, n - 2}};
    for (int32_t k = 0, before = -1; k < n; ++k) {
        const int32_t w = wasAt[static_cast<std::size_t>(k)];
        if (w <= before || w >= m) return std::nullopt;
        if (w != before + 1 && k > 0) near.insert(near.end(), {{k - 1, k}, {k - 2, k}, {k - 1, k + 1}});
        before = w;
        nowAt[static_cast<std::size_t>(w)] = k;
        const bool foldAsWas = fold(folds, k) == fold(was.folds, w);
        if (!foldAsWas) near.emplace_back(k - 1, k + 1);
        if (!foldAsWas ||
            !((was.shapeTaken != nullptr && was.shapeTaken[k] != 0) || SameShape(shapes[k], was.shapes[w]))) {
            if (!finite(shapes[k].box)) return std::nullopt;
            changed[static_cast<std::size_t>(k)] = 1;
            changes.push_back(k);
        }
    }
    if (changes.size() > 4096) return std::nullopt;
    std::erase_if(near, [&](const auto& p) { return p.first < 0 || p.second >= n || p.first >= p.second; });
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    const auto unchanged = [&](int32_t k) { return changed[static_cast<std::size_t>(k)] == 0; };
    std::vector<std::pair<int32_t, int32_t>> found;
    const auto test = [&](int32_t a, int32_t b) {
        if (Overlap(shapes[a].box, shapes[b].box) && AwayFromJoints(shapes, n, true, folds, a, b)) found.emplace_back(a, b);
    };
    for (const auto& [wa, wb] : *was.pairs) {
        const int32_t a = nowAt[static_cast<std::size_t>(wa)], b = nowAt[static_cast<std::size_t>(wb)];
        if (a < 0 || b < 0 || !unchanged(a) || !unchanged(b) || std::binary_search(near.begin(), near.end(), std::pair(a, b)))
            continue;
        found.emplace_back(a, b);
    }
    for (const auto& [a, b] : near)
        if (unchanged(a) && unchanged(b)) test(a, b);
    // Each changed element against the unchanged ones whose boxes overlap
    // its own: the earlier boxes in the order of their left edges, from
    // the last whose edge lies at or left of its right edge back while the
    // right edges reach its left edge (by the largest so far), and against
    // the changed ones after it.
    if (!changes.empty()) {
        std::vector<double> reach(was.size);
        double farthest = -std::numeric_limits<double>::infinity();
        for (int32_t k = 0; k < m; ++k) {
            const Box& b = was.shapes[(*was.order)[static_cast<std::size_t>(k)]].box;
            if (!finite(b)) return std::nullopt;
            farthest = std::max(farthest, b.maxx);
            reach[static_cast<std::size_t>(k)] = farthest;
        }
        std::size_t budget = 64 * was.size + 4096;
        for (const int32_t c : changes) {
            const Box& box = shapes[c].box;
            auto k = static_cast<int32_t>(
                std::upper_bound((*was.order).begin(), (*was.order).end(), box.maxx,
                                 [&](double x, int32_t w) { return x < was.shapes[w].box.minx; }) -
                (*was.order).begin());
            for (--k; k >= 0 && reach[static_cast<std::size_t>(k)] >= box.minx; --k) {
                if (budget-- == 0) return std::nullopt;
                const int32_t other = nowAt[static_cast<std::size_t>((*was.order)[static_cast<std::size_t>(k)])];
                if (other >= 0 && unchanged(other)) test(std::min(c, other), std::max(c, other));
            }
        }
        if (changes.size() * changes.size() > budget) return std::nullopt;
        for (std::size_t i = 0; i < changes.size(); ++i)
            for (std::size_t j = i + 1; j < changes.size(); ++j) test(changes[i], changes[j]);
    }
    // In the order of the sweep: by the first of each pair to come (the
    // smaller left edge, equal edges the one listed first), then by the
    // other.
    const auto before = [&](int32_t a, int32_t b) {
        return shapes[a].box.minx < shapes[b].box.minx || (shapes[a].box.minx == shapes[b].box.minx && a < b);
    };
    const auto swept = [&](const std::pair<int32_t, int32_t>& p) {
        return before(p.first, p.second) ? p : std::pair(p.second, p.first);
    };
    std::sort(found.begin(), found.end(), [&](const auto& x, const auto& y) {
        const auto [x1, x2] = swept(x);
        const auto [y1, y2] = swept(y);
        if (x1 != y1) return before(x1, y1);
        return before(x2, y2);
    });
    pairs = std::move(found);
    return !pairs.empty();
}

bool SearchCutsOnlyAtJoints(const ProfileList& work, const SearchShape* shapes, const KnownPairs& known) {
    const std::size_t n = work.size();
    if (n < 4 || !known.known || known.met.size() != known.mayMeet.size() || known.folds.size() != n ||
        std::any_of(known.folds.begin(), known.folds.end(), [](uint8_t f) { return f != 0; }) ||
        std::any_of(work.begin(), work.end(), [](const ProfileElement& e) { return e.compsw; }))
        return false;
    const int32_t last = static_cast<int32_t>(n) - 1;
    // Each pair the search takes over from fold trimming (each of `mayMeet`
    // has its meeting in `met`) meets as it met there: nowhere, or two
    // neighbours at their joint alone (as the search passes those over).
    // Neighbours met there are marked by the first of them (the last for the
    // last and the first).
    std::vector<uint8_t> tested(n, 0);
    for (const KnownMeeting& m : known.met) {
        const bool next = m.b == m.a + 1, closing = m.a == 0 && m.b == last;
        if (!next && !closing) {
            if (m.found != 0) return false;
            continue;
        }
        const DecPoint& joint = next ? work[static_cast<std::size_t>(m.a)].seg.p2 : work[0].seg.p1;
        if ((m.found >= 1 && !AtJoint(m.p1, joint)) || (m.found >= 2 && !AtJoint(m.p2, joint))) return false;
        tested[static_cast<std::size_t>(next ? m.a : last)] = 1;
    }
    // Every two neighbours are listed by the search (their boxes overlap)
    // and met at their joint without a test (to the digit; the last and the
    // first within 5e-11); at an angle, the search meets them again, as
    // fold trimming did.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t after = k + 1 < n ? k + 1 : 0;
        const SearchBox &a = shapes[k].box, &b = shapes[after].box;
        if (!Overlap(a, b)) return false;
        if (after != 0 ? !(work[k].seg.p2 == work[after].seg.p1) : !WithinEndTolerance(work[0].seg.p1, work[k].seg.p2))
            return false;
        if (!(work[k].isline && work[after].isline) && MeetAtAnAngle(shapes[k], shapes[after]) && tested[k] == 0)
            return false;
    }
    // The search's points are then the elements' starts, each at the start
    // of its element and at the end of the one before. No two of them within
    // 5e-11 of each other in x and in y (the merging of near points leaves
    // them then as they are, and no element's ends fall together): their
    // rough doubles (within three units in the last place of them) lie
    // within 5e-11 plus six such units of each other where they are, far
    // within the window taken here; the points are swept in the order of x
    // (which of equal x comes first changes nothing: every pair within the
    // window in x is looked at either way).
    struct Start {
        double x, y;
    };
    std::vector<Start> starts(n);
    double largest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        starts[k] = {shapes[k].x1, shapes[k].y1};
        largest = std::max({largest, std::fabs(shapes[k].x1), std::fabs(shapes[k].y1)});
    }
    if (!std::isfinite(largest)) return false;
    const double window = kBeyondEndTolerance + 1e-14 * largest;
    const auto byX = [](const Start& a, const Start& b) { return a.x < b.x; };
    if (!SortByRuns(starts, [](const Start& p) { return p.x; })) std::sort(starts.begin(), starts.end(), byX);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n && starts[b].x - starts[a].x <= window; ++b)
            if (std::fabs(starts[b].y - starts[a].y) <= window) return false;
    return true;
}

namespace {

// The pairs of CandidatePairs from what fold trimming learnt of them: those
// it found may meet, every two neighbours, the two sides of each fold (which
// it passed over) where they are not clearly apart, and the first and the
// last element; each where the boxes overlap, as the search visits them.
std::vector<std::pair<int32_t, int32_t>> PairsOfKnown(const KnownPairs& known, const Shape* shapes, int32_t n) {
    const auto overlap = [&](int32_t i, int32_t j) { return Overlap(shapes[i].box, shapes[j].box); };
    std::vector<std::pair<int32_t, int32_t>> pairs = known.mayMeet;
    pairs.reserve(pairs.size() + 2 * static_cast<std::size_t>(n) + 1);
    for (int32_t k = 0; k + 1 < n; ++k)
        if (overlap(k, k + 1)) pairs.emplace_back(k, k + 1);
    const int32_t last = n - 1;
    for (int32_t k = 0; k < n; ++k) {
        if (known.folds[static_cast<std::size_t>(k)] == 0) continue;
        // The fold's sides, across the chain's start where it is first or last.
        const int32_t a = k == 0 ? 1 : k == last ? 0 : k - 1, b = k == 0 ? last : k == last ? last - 1 : k + 1;
        if (a < b && overlap(a, b) && !ClearlyApart(shapes[a], shapes[b])) pairs.emplace_back(a, b);
    }
    pairs.emplace_back(0, last);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}  // namespace

void OffsetEngine::FindIntersects(const SearchShape* workShapes, const KnownPairs* known) {
    MORV_TRACE("FindIntersects");
    Crossings.clear();
    const int32_t ub = UBound(ProfWork);
    const bool withProgress = ub > 100 && progress != nullptr;
    const int32_t total = ub + 1;
    if (withProgress) progress->ShowProgress();

    // The shapes of the elements, for the pairs and for whether neighbours
    // meet at an angle.
    const ShapesOf shapes(ProfWork, workShapes);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (bruteForceSearch) {
        for (int32_t i = 0; i < ub; ++i)
            for (int32_t j = i + 1; j <= ub; ++j) pairs.emplace_back(i, j);
    } else if (known != nullptr && known->known && ProfWork.size() >= 4) {
        pairs = PairsOfKnown(*known, shapes.data(), ub + 1);
    } else {
        pairs = PairsOfShapes(ProfWork, shapes.data());
    }
    const auto atAnAngle = [&](int32_t a, int32_t b) {
        return !(ProfWork[static_cast<std::size_t>(a)].isline && ProfWork[static_cast<std::size_t>(b)].isline) &&
               MeetAtAnAngle(shapes[static_cast<std::size_t>(a)], shapes[static_cast<std::size_t>(b)]);
    };

    // Each arc made once, when its first test comes, for all the tests it
    // meets. (The list is reserved in full: references to made arcs stay
    // valid.)
    std::vector<DecArc> arcs;
    std::vector<int32_t> arcOf;
    const auto arcAt = [&](int32_t k) -> const DecArc& {
        if (arcOf.empty()) {
            arcOf.assign(ProfWork.size(), -1);
            arcs.reserve(ProfWork.size());
        }
        int32_t& at = arcOf[static_cast<std::size_t>(k)];
        if (at < 0) {
            const ProfileElement& e = ProfWork[static_cast<std::size_t>(k)];
            at = static_cast<int32_t>(arcs.size());
            arcs.emplace_back(e.center.x, e.center.y, e.seg.p1.x, e.seg.p1.y, e.seg.p2.x, e.seg.p2.y, e.sweep);
        }
        return arcs[static_cast<std::size_t>(at)];
    };

    // The meetings fold trimming found, by pair: each is what the test of
    // its pair finds.
    std::vector<KnownMeeting> met;
    if (known != nullptr && known->known) {
        met = known->met;
        std::sort(met.begin(), met.end(),
                  [](const KnownMeeting& x, const KnownMeeting& y) { return std::pair(x.a, x.b) < std::pair(y.a, y.b); });
    }
    const auto metBefore = [&](int32_t i, int32_t j) -> const KnownMeeting* {
        const auto at = std::lower_bound(met.begin(), met.end(), std::pair(i, j), [](const KnownMeeting& x, const auto& p) {
            return std::pair(x.a, x.b) < p;
        });
        return at != met.end() && at->a == i && at->b == j ? &*at : nullptr;
    };

    // Neighbours meet at their joint, and mostly nowhere else: each leaves
    // it along the other, or they are lines. Where they meet at an angle (an
    // arc between them collapsed to a point), a line and an arc or two arcs
    // may meet again: such meetings are recorded as well.
    const auto meetingsAwayFromJoint = [&](int32_t i, const ProfileElement& ei, int32_t j, const ProfileElement& ej,
                                           const DecPoint& joint) {
        DecPoint q[2];
        const KnownMeeting* m = metBefore(i, j);
        if (m != nullptr) q[0] = m->p1, q[1] = m->p2;
        const int16_t n = m != nullptr ? m->found : MeetAsTheSearchDoes(ei, ej, q[0], q[1]);
        for (int16_t k = 0; k < n; ++k) {
            if (AtJoint(q[k], joint)) continue;
            AddSplit(i, ei, q[k], j);
            AddSplit(j, ej, q[k], i);
        }
    };

    // A pair records each of its (up to two) points on both of its elements:
    // room for the joints and a few meetings of each element is made at
    // once, more as they are found (most pairs meet nowhere).
    Crossings.reserve(std::min(4 * pairs.size(), 4 * ProfWork.size()) + 2);
    const std::size_t most = 2 * MostMeetings();
    DecPoint p1, p2;
    std::size_t next = 0;
    for (int32_t i = 0; i < ub; ++i) {
        if (withProgress) progress->SetProgress(i + 1, total);
        const ProfileElement& ei = ProfWork[static_cast<std::size_t>(i)];
        for (; next < pairs.size() && pairs[next].first == i; ++next) {
            const int32_t j = pairs[next].second;
            const ProfileElement& ej = ProfWork[static_cast<std::size_t>(j)];
            bool test = true;
            int16_t found = 0;
            if (j == i + 1) {
                if (ei.seg.p2 == ej.seg.p1) {
                    found = 1;
                    p1 = ei.seg.p2;
                    test = false;
                    if (atAnAngle(i, j)) meetingsAwayFromJoint(i, ei, j, ej, p1);
                }
            } else if (i == 0 && j == ub) {
                if (WithinEndTolerance(ei.seg.p1, ej.seg.p2)) {
                    found = 1;
                    p1 = ei.seg.p1;
                    test = false;
                    if (atAnAngle(j, i)) meetingsAwayFromJoint(i, ei, j, ej, p1);
                } else {
                    AddSplit(0, ei, ei.seg.p1, j);
                    AddSplit(j, ej, ej.seg.p2, 0);
                }
            }
            const KnownMeeting* m = test && !met.empty() ? metBefore(i, j) : nullptr;
            if (m != nullptr) {
                found = m->found;
                p1 = m->p1;
                p2 = m->p2;
            } else if (test) {
                if (ei.isline && ej.isline) {
                    found = DecFindSegSegIntersect(ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y, ej.seg.p1.x,
                                                   ej.seg.p1.y, ej.seg.p2.x, ej.seg.p2.y, p1.x, p1.y);
                } else if (ei.isline) {
                    found = DecFindShortLineArcIntersects(arcAt(j), ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y,
                                                     p1.x, p1.y, p2.x, p2.y);
                } else if (ej.isline) {
                    found = DecFindShortLineArcIntersects(arcAt(i), ej.seg.p2.x, ej.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y,
                                                     p1.x, p1.y, p2.x, p2.y);
                } else {
                    found = DecFindArcArcIntersects(arcAt(i), arcAt(j), p1.x, p1.y, p2.x, p2.y);
                }
            }
            if (found > 0) {
                AddSplit(i, ei, p1, j);
                AddSplit(j, ej, p1, i);
            }
            if (found == 2) {
                AddSplit(i, ei, p2, j);
                AddSplit(j, ej, p2, i);
            }
        }
        if (Crossings.size() > most) RefuseTooManyMeetings(most / 2);
    }
    if (progress != nullptr && withProgress) progress->HideProgress();
}

namespace {

// The degrees turned from an arc's start to a point on it. (Inlined in
// PositionAlong: the search asks it of every crossing.)
// (From the angle DecGetAngleOf makes of its start, centre and the point.)
[[gnu::always_inline]] inline NumSlot TurnOfAngle(const ProfileElement& arc, const Decimal& a) {
    Decimal d = -a;
    if (d.IsZero() || Sgn(d) != Sgn(arc.sweep)) d = arc.sweep <= 0 ? d - 360 : d + 360;
    return Abs(d);
}

[[gnu::always_inline]] inline NumSlot TurnFromStart(const ProfileElement& arc, const DecPoint& pt) {
    return TurnOfAngle(arc, DecGetAngleOf(arc.seg.p1, arc.center, pt));
}

}  // namespace

NumSlot PositionAlong(const ProfileElement& element, const DecPoint& pt, bool& atEnd) {
    const DecPoint& s = element.seg.p1;
    // Points within 5e-11 of an element's start count as its start.
    if (WithinEndTolerance(s, pt)) {
        atEnd = true;
        return 0.0;
    }
    if (SamePoint(pt, element.seg.p2)) {
        atEnd = true;
        if (element.isline) return DecRootDistance(element.seg.p2, s);
        return Abs(element.sweep);
    }
    atEnd = false;
    if (element.isline) return DecRootDistance(pt, s);
    return TurnFromStart(element, pt);
}

NumSlot TurnAlongArc(const ProfileElement& arc, const DecPoint& pt) { return TurnFromStart(arc, pt); }

NumSlot TurnAlongArc(const ProfileElement& arc, const DecAngleFrom& fromStart, const DecPoint& pt) {
    return TurnOfAngle(arc, fromStart.To(pt));
}

void OffsetEngine::AddSplit(int32_t elem, const ProfileElement& element, const DecPoint& pt, int32_t other) {
    SplitRecord r;
    r.elem = elem;
    r.other = other;
    r.pt = pt;
    r.dist = PositionAlong(element, pt, r.flag);
    Crossings.push_back(r);
}

DecArc SearchArc(const ProfileElement& e) {
    return DecArc(e.center.x, e.center.y, e.seg.p1.x, e.seg.p1.y, e.seg.p2.x, e.seg.p2.y, e.sweep);
}

int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecArc* arcI, const DecArc* arcJ,
                            DecPoint& p1, DecPoint& p2) {
    if (ei.isline && ej.isline)
        return DecFindSegSegIntersect(ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y,
                                      ej.seg.p2.x, ej.seg.p2.y, p1.x, p1.y);
    if (ei.isline)
        return DecFindShortLineArcIntersects(*arcJ, ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y, p1.x, p1.y, p2.x,
                                        p2.y);
    if (ej.isline)
        return DecFindShortLineArcIntersects(*arcI, ej.seg.p2.x, ej.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y, p1.x, p1.y, p2.x,
                                        p2.y);
    return DecFindArcArcIntersects(*arcI, *arcJ, p1.x, p1.y, p2.x, p2.y);
}

int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecArc* arcI, const DecArc* arcJ,
                            const SearchShape& shapeI, const SearchShape& shapeJ, DecPoint& p1, DecPoint& p2) {
    if (ei.isline && !ej.isline)
        return DecFindShortLineArcIntersects(*arcJ, ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y,
                                             {shapeI.x1, shapeI.y1, shapeI.x2, shapeI.y2}, p1.x, p1.y, p2.x, p2.y);
    if (ej.isline && !ei.isline)
        return DecFindShortLineArcIntersects(*arcI, ej.seg.p2.x, ej.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y,
                                             {shapeJ.x2, shapeJ.y2, shapeJ.x1, shapeJ.y1}, p1.x, p1.y, p2.x, p2.y);
    return MeetAsTheSearchDoes(ei, ej, arcI, arcJ, p1, p2);
}

int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecArc* arcI, const DecArc* arcJ,
                            const DecSquaredRun* runI, const DecSquaredRun* runJ, const SearchShape& shapeI,
                            const SearchShape& shapeJ, DecPoint& p1, DecPoint& p2) {
    if (ei.isline && ej.isline)
        return DecFindSegSegIntersect(
            ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y, ej.seg.p2.x, ej.seg.p2.y,
            *runI, *runJ, {shapeI.x1, shapeI.y1, shapeI.x2, shapeI.y2, shapeJ.x1, shapeJ.y1, shapeJ.x2, shapeJ.y2},
            p1.x, p1.y);
    if (ei.isline)
        return DecFindShortLineArcIntersects(*arcJ, ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y,
                                             {shapeI.x1, shapeI.y1, shapeI.x2, shapeI.y2}, *runI, false, p1.x, p1.y,
                                             p2.x, p2.y);
    if (ej.isline)
        return DecFindShortLineArcIntersects(*arcI, ej.seg.p2.x, ej.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y,
                                             {shapeJ.x2, shapeJ.y2, shapeJ.x1, shapeJ.y1}, *runJ, true, p1.x, p1.y,
                                             p2.x, p2.y);
    return DecFindArcArcIntersectsNearTangent(*arcI, *arcJ, p1.x, p1.y, p2.x, p2.y);
}

int16_t LinesMeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecRun& runI,
                                 const DecRun& runJ, DecPoint& p) {
    return DecFindSegSegIntersect(ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y, ej.seg.p1.x, ej.seg.p1.y,
                                  ej.seg.p2.x, ej.seg.p2.y, runI, runJ, p.x, p.y);
}

int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, DecPoint& p1, DecPoint& p2) {
    const std::optional<DecArc> ai = ei.isline ? std::nullopt : std::optional<DecArc>(SearchArc(ei));
    const std::optional<DecArc> aj = ej.isline ? std::nullopt : std::optional<DecArc>(SearchArc(ej));
    return MeetAsTheSearchDoes(ei, ej, ai ? &*ai : nullptr, aj ? &*aj : nullptr, p1, p2);
}

bool AtJoint(const DecPoint& p, const DecPoint& joint) {
    const double jx = joint.x.ToDouble(), jy = joint.y.ToDouble();
    const double hair = 1e-6 * std::max({1.0, std::fabs(jx), std::fabs(jy)});
    return std::hypot(p.x.ToDouble() - jx, p.y.ToDouble() - jy) <= hair;
}

void SortSplitsY(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.pt.y < b.pt.y; });
}

void SortSplitsX(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.pt.x < b.pt.x; });
}

void SortSplitsDist(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.dist < b.dist; });
}

void SortSplitsIndex(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.elem < b.elem; });
}

void SortSplitsFlag(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return !a.flag && b.flag; });
}

namespace {

// Puts the records in the order of `order` (position k receives record
// order[k], n the list's size) along the cycles of the permutation, without
// a second list; `order` is left the identity.
void PermuteInPlace(SplitRecordList& list, uint32_t* order) {
    // Records are copied as the bytes they are.
    static_assert(std::is_trivially_copyable_v<SplitRecord>);
    const std::size_t n = list.size();
    SplitRecord* r = list.data();
    for (uint32_t k = 0; k < n; ++k) {
        if (order[k] == k) continue;
        SplitRecord held;
        std::memcpy(&held, r + k, sizeof(SplitRecord));
        uint32_t at = k;
        while (order[at] != k) {
            const uint32_t from = order[at];
            std::memcpy(r + at, r + from, sizeof(SplitRecord));
            order[at] = at;
            at = from;
        }
        std::memcpy(r + at, &held, sizeof(SplitRecord));
        order[at] = at;
    }
}

// Orders the list by `less`, records of equal keys in their order: the
// indices are sorted and the records then moved into place.
template <class Less>
void StableSortOnce(SplitRecordList& list, Less less) {
    std::vector<uint32_t> order(list.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (less(a, b)) return true;
        if (less(b, a)) return false;
        return a < b;
    });
    PermuteInPlace(list, order.data());
}

// a < b for Decimals whose nearest doubles are da and db: the doubles decide
// when they differ (the conversion never reverses an order), the Decimals
// when they are equal.
bool Less(double da, double db, const Decimal& a, const Decimal& b) {
    if (da != db) return da < db;
    return !a.Identical(b) && a < b;
}

// The records in the order of `keys`, sorted by `less` (ties in list order).
template <class Key, class KeyLess>
void SortByKeys(SplitRecordList& list, std::vector<Key>& keys, KeyLess less) {
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (less(a, b)) return true;
        if (less(b, a)) return false;
        return a.at < b.at;
    });
    std::vector<uint32_t> order(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) order[k] = keys[k].at;
    PermuteInPlace(list, order.data());
}

// What SortSplitsByElement orders by: the element and the position along
// it, a slot compared as slots compare (in Decimal when either holds one),
// with the Decimal made once and its nearest double deciding first.
struct ElementKey {
    int32_t elem;
    bool isDecimal;
    double raw;     // the double of a double slot
    double near;    // the nearest double of the slot's Decimal
    Decimal exact;  // the slot as a Decimal
    uint32_t at;    // the record's index
};

// -1, 0 or 1 as Less orders two Decimals of equal nearest doubles.
int CompareExact(const Decimal& a, const Decimal& b) { return a.Identical(b) ? 0 : Decimal::Compare(a, b); }

// Sorts `keys` (n of them, each naming its record by `at`) by `less`, a
// strict total order, and puts the records in their order.
template <class Key, class KeyLess>
void PlaceByKeys(SplitRecordList& list, Key* keys, KeyLess less) {
    const std::size_t n = list.size();
    std::sort(keys, keys + n, less);
    ShortOrLong<uint32_t, kShortListMax> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = keys[k].at;
    PermuteInPlace(list, order.data());
}

}  // namespace

void SortSplitsByElement(SplitRecordList& list) {
    // A double slot beyond what a Decimal holds is compared as slots are,
    // only where it is met.
    if (std::any_of(list.begin(), list.end(), [](const SplitRecord& r) {
            return !r.dist.IsDecimal() && !(std::fabs(r.dist.AsDouble()) < 1e28);
        })) {
        StableSortOnce(list, [&](uint32_t i, uint32_t j) {
            const SplitRecord &a = list[i], &b = list[j];
            if (a.elem != b.elem) return a.elem < b.elem;
            return a.dist < b.dist;
        });
        return;
    }
    auto keyOf = [&](uint32_t k) {
        const NumSlot& d = list[k].dist;
        const Decimal exact = d.AsDecimal();
        return ElementKey{list[k].elem, d.IsDecimal(), d.AsDouble(), exact.ToDouble(), exact, k};
    };
    auto less = [](const ElementKey& a, const ElementKey& b) {
        if (a.elem != b.elem) return a.elem < b.elem;
        if (!a.isDecimal && !b.isDecimal) return a.raw < b.raw;
        // The nearest doubles of the Decimals never order them the other way.
        if (a.near != b.near) return a.near < b.near;
        return CompareExact(a.exact, b.exact) < 0;
    };
    const std::size_t n = list.size();
    // Where every double slot is the double of its Decimal (as the 0 of an
    // element's start is), slots order as their Decimals do, in one strict
    // weak order.
    if (std::any_of(list.begin(), list.end(), [](const SplitRecord& r) {
            return !r.dist.IsDecimal() && r.dist.AsDouble() != 0 && r.dist.AsDecimal().ToDouble() != r.dist.AsDouble();
        })) {
        std::vector<ElementKey> keys(n);
        for (std::size_t k = 0; k < n; ++k) keys[k] = keyOf(static_cast<uint32_t>(k));
        SortByKeys(list, keys, less);
        return;
    }
    // By element, then by the nearest double of the slot's Decimal (a double
    // slot's own), then by the slots themselves. A long list is sorted by
    // element first (a radix sort), then each element's records.
    struct NearKey {
        int32_t elem;
        uint32_t at;
        double near;
    };
    auto nearLess = [&](const NearKey& a, const NearKey& b) {
        if (a.elem != b.elem) return a.elem < b.elem;
        if (a.near != b.near) return a.near < b.near;
        const NumSlot &da = list[a.at].dist, &db = list[b.at].dist;
        if (da.IsDecimal() || db.IsDecimal()) {
            if (const int c = CompareExact(da.AsDecimal(), db.AsDecimal())) return c < 0;
        }
        return a.at < b.at;
    };
    auto nearKey = [&](uint32_t k) {
        const NumSlot& d = list[k].dist;
        return NearKey{list[k].elem, k, d.IsDecimal() ? d.AsDecimal().ToDouble() : d.AsDouble()};
    };
    ShortOrLong<NearKey, kShortListMax> keys(n);
    if (n < kRadixSortMin) {
        for (std::size_t k = 0; k < n; ++k) keys[k] = nearKey(static_cast<uint32_t>(k));
    } else {
        std::vector<KeyedIndex> byElem(n);
        for (std::size_t k = 0; k < n; ++k) byElem[k] = {OrderKey(list[k].elem), static_cast<uint32_t>(k)};
        SortByKey(byElem);
        for (std::size_t k = 0; k < n; ++k) keys[k] = nearKey(byElem[k].at);
        for (std::size_t first = 0; first < n;) {
            std::size_t last = first + 1;
            while (last < n && keys[last].elem == keys[first].elem) ++last;
            SortRun(keys.data() + first, keys.data() + last, nearLess);
            first = last;
        }
        std::vector<uint32_t> order(n);
        for (std::size_t k = 0; k < n; ++k) order[k] = keys[k].at;
        PermuteInPlace(list, order.data());
        return;
    }
    PlaceByKeys(list, keys.data(), nearLess);
}

void SortSplitsByPoint(SplitRecordList& list) {
    // Directions in double (as DecomposeChain gives them): the records by
    // the nearest double of x, the exact x, y (its double first), direction
    // and curvature. The end of one piece and the start of the next share
    // their point, and its double.
    if (std::none_of(list.begin(), list.end(), [](const SplitRecord& r) { return r.dist.IsDecimal(); })) {
        const std::size_t n = list.size();
        std::vector<double> longX;
        std::array<double, kShortListMax> shortX;
        if (n > kShortListMax) longX.resize(n);
        double* xs = n > kShortListMax ? longX.data() : shortX.data();
        for (std::size_t k = 0; k < n; ++k)
            xs[k] = k > 0 && list[k].pt.x.Identical(list[k - 1].pt.x) ? xs[k - 1] : list[k].pt.x.ToDouble();
        auto less = [&](uint32_t i, uint32_t j) {
            if (xs[i] != xs[j]) return xs[i] < xs[j];
            const SplitRecord &a = list[i], &b = list[j];
            if (const int c = CompareExact(a.pt.x, b.pt.x)) return c < 0;
            if (!a.pt.y.Identical(b.pt.y)) {
                const double ya = a.pt.y.ToDouble(), yb = b.pt.y.ToDouble();
                if (ya != yb) return ya < yb;
                if (const int c = Decimal::Compare(a.pt.y, b.pt.y)) return c < 0;
            }
            const double da = a.dist.AsDouble(), db = b.dist.AsDouble();
            if (da < db) return true;
            if (db < da) return false;
            if (a.bend < b.bend) return true;
            if (b.bend < a.bend) return false;
            return i < j;
        };
        if (n <= kShortListMax) {
            // The same order, its doubles at hand (a short list of an outline
            // along the axes has many equal xs: the doubles of y are made
            // beforehand).
            struct Key {
                double x, y, dir, bend;
                uint32_t at;
            };
            std::array<Key, kShortListMax> keys;
            for (std::size_t k = 0; k < n; ++k) {
                const SplitRecord& r = list[k];
                const double y = k > 0 && r.pt.y.Identical(list[k - 1].pt.y) ? keys[k - 1].y : r.pt.y.ToDouble();
                keys[k] = {xs[k], y, r.dist.AsDouble(), r.bend, static_cast<uint32_t>(k)};
            }
            const auto leaving = [](const Key& a, const Key& b) {
                if (a.dir < b.dir) return true;
                if (b.dir < a.dir) return false;
                if (a.bend < b.bend) return true;
                if (b.bend < a.bend) return false;
                return a.at < b.at;
            };
            // By the doubles alone first: where every x of one double has
            // one value, and every y of one double of x and y, the exact
            // values decide nothing the doubles do not, and the order is
            // the same. Else the exact values are compared where the
            // doubles tie.
            std::sort(keys.data(), keys.data() + n, [&](const Key& a, const Key& b) {
                if (a.x != b.x) return a.x < b.x;
                if (a.y != b.y) return a.y < b.y;
                return leaving(a, b);
            });
            for (std::size_t k = 1; k < n; ++k) {
                if (keys[k].x != keys[k - 1].x) continue;
                const DecPoint &p = list[keys[k - 1].at].pt, &q = list[keys[k].at].pt;
                if (SameValue(p.x, q.x) && (keys[k].y != keys[k - 1].y || SameValue(p.y, q.y))) continue;
                std::sort(keys.data(), keys.data() + n, [&](const Key& a, const Key& b) {
                    if (a.x != b.x) return a.x < b.x;
                    const SplitRecord &ra = list[a.at], &rb = list[b.at];
                    if (const int c = CompareExact(ra.pt.x, rb.pt.x)) return c < 0;
                    if (!ra.pt.y.Identical(rb.pt.y)) {
                        if (a.y != b.y) return a.y < b.y;
                        if (const int c = Decimal::Compare(ra.pt.y, rb.pt.y)) return c < 0;
                    }
                    return leaving(a, b);
                });
                break;
            }
            std::array<uint32_t, kShortListMax> order;
            for (std::size_t k = 0; k < n; ++k) order[k] = keys[k].at;
            PermuteInPlace(list, order.data());
            return;
        }
        std::vector<uint32_t> order = OrderByDouble(longX, less);
        PermuteInPlace(list, order.data());
        return;
    }
    std::vector<std::array<double, 2>> xy(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) xy[k] = {list[k].pt.x.ToDouble(), list[k].pt.y.ToDouble()};
    StableSortOnce(list, [&](uint32_t i, uint32_t j) {
        const SplitRecord &a = list[i], &b = list[j];
        if (Less(xy[i][0], xy[j][0], a.pt.x, b.pt.x)) return true;
        if (Less(xy[j][0], xy[i][0], b.pt.x, a.pt.x)) return false;
        if (Less(xy[i][1], xy[j][1], a.pt.y, b.pt.y)) return true;
        if (Less(xy[j][1], xy[i][1], b.pt.y, a.pt.y)) return false;
        if (a.dist < b.dist) return true;
        if (b.dist < a.dist) return false;
        return a.bend < b.bend;
    });
}

}  // namespace morv
