// Where a closed chain crosses itself, decided exactly.
//
// Every pair of elements that may meet (the pairs of the intersection search)
// is intersected as curves: a line by its two ends, an arc as the circle
// about its centre through its start, between the directions of its ends.
// A point where both curves meet is a candidate; it counts where it lies on
// both elements, and the chain crosses itself there when the two elements
// pass through each other:
// - inside both, where the curves cross (not where they touch: a double
//   root, tangent curves);
// - at an end of either (a vertex where the chain passes twice, or a vertex
//   on another element), when the two passes alternate around the point:
//   each pass enters and leaves by two branches, ordered by direction and,
//   for branches leaving in one direction, by curvature.
// Stretches where two elements run back along each other (collinear lines,
// arcs of one circle) are touches, not crossings; a stretch passed net twice
// the same way, every pass along it counted with its way, is a crossing
// (run back and forth, as by a step back along an edge, it is a touch).
//
// Neighbouring elements meet at their joint; meeting points within a hair of
// the joint are the joint itself (where a drawing meant a cusp or a tangent
// join, rounding leaves the curves crossing or parting within about
// 1e-15 of their size of it; an arc whose end lies off its circle by e
// leaves room of about the root of e times its radius).
//
// Each test runs first on doubles with error bounds (Approx) and, where a
// sign stays unknown, again on exact integers (BigInt).
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolpath/exact_path.h"
#include "toolpath/exact_sign.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_sort.h"

namespace morv {

namespace {

template <class N>
struct Vec {
    N x, y;
};

template <class N>
Vec<N> operator-(const Vec<N>& a, const Vec<N>& b) {
    return {a.x - b.x, a.y - b.y};
}
template <class N>
Vec<N> operator+(const Vec<N>& a, const Vec<N>& b) {
    return {a.x + b.x, a.y + b.y};
}
template <class N>
Vec<N> operator*(const N& k, const Vec<N>& v) {
    return {k * v.x, k * v.y};
}
template <class N>
N Cross(const Vec<N>& a, const Vec<N>& b) {
    return a.x * b.y - a.y * b.x;
}
template <class N>
N Dot(const Vec<N>& a, const Vec<N>& b) {
    return a.x * b.x + a.y * b.y;
}
// (In double, where most pairs are told, inlined.)
[[gnu::always_inline]] inline Approx Cross(const Vec<Approx>& a, const Vec<Approx>& b) { return a.x * b.y - a.y * b.x; }
[[gnu::always_inline]] inline Approx Dot(const Vec<Approx>& a, const Vec<Approx>& b) { return a.x * b.x + a.y * b.y; }

// The largest of the magnitudes of a, ...: as std::max({std::fabs(a),
// ...}) tells it (the same comparisons in the same order), one value after
// the other rather than through a list in memory. (Inlined where the quick
// tests of neighbours take it, for every joint.)
template <class... T>
[[gnu::always_inline]] inline double LargestMagnitude(double a, T... rest) {
    double m = std::fabs(a);
    ((m = std::max(m, std::fabs(rest))), ...);
    return m;
}

// An element as the tests take it.
template <class N>
struct Curve {
    bool line = true;
    Vec<N> p1, p2;  // its ends
    Vec<N> c;       // an arc's centre
    bool cw = false;    // an arc turning clockwise
    bool wide = false;  // an arc of more than a half turn
};

struct ToApprox {
    Approx operator()(const Decimal& d) const { return Approx::Of(d); }
};

struct ToExact {
    int scale;
    BigInt operator()(const Decimal& d) const { return BigInt::ScaledInteger(d, scale); }
};

template <class N, class Conv>
Vec<N> MakeVec(const DecPoint& p, const Conv& conv) {
    return {conv(p.x), conv(p.y)};
}

// Abs(sweep) > 180: told by its rough double (within three units in the
// last place of the value) where that lies clearly off 180.
[[gnu::always_inline]] inline bool WiderThanHalfTurn(const Decimal& sweep) {
    const double w = std::fabs(sweep.ToDoubleRough());
    if (QuickPathsAllowed()) {
        if (w > 180 * (1 + 1e-12)) return true;
        if (w < 180 * (1 - 1e-12)) return false;
    }
    return Abs(sweep) > 180;
}

// e's curve (every member given, made where it is kept). `start`, where
// given, is e's start already converted.
template <class N, class Conv>
[[gnu::always_inline]] inline Curve<N> MakeCurve(const ProfileElement& e, const Conv& conv,
                                                 const Vec<N>* start = nullptr) {
    const Vec<N> p1 = start != nullptr ? *start : MakeVec<N>(e.seg.p1, conv);
    if (e.isline) return {true, p1, MakeVec<N>(e.seg.p2, conv), p1, false, false};
    return {false,
            p1,
            MakeVec<N>(e.seg.p2, conv),
            MakeVec<N>(e.center, conv),
            e.sweep.Sign() > 0,
            WiderThanHalfTurn(e.sweep)};
}

// Where a point lies along an element.
enum class Where { Off, AtStart, Inside, AtEnd, Unknown };

// A point where two curves meet: o + (p + s sqrt(d) q) / den, with den
// above zero and d not negative; for a point without a root q and d are
// zero. `tangent` marks a double root.
template <class N>
struct Meeting {
    Vec<N> o, p, q;
    N den, d;
    int s = 1;
    bool tangent = false;
    double x = 0, y = 0;  // the point, to about the rounding of its parts
};

template <class N>
Where OnLine(const Curve<N>& l, const Meeting<N>& m) {
    const Vec<N> dir = l.p2 - l.p1;
    const N g = m.den * Dot(m.o - l.p1, dir) + Dot(m.p, dir);
    const N h = Dot(m.q, dir);
    const int before = SignWithRoot(g, h, m.s, m.d);
    if (before == kUnknownSign) return Where::Unknown;
    if (before < 0) return Where::Off;
    const int after = SignWithRoot(g - m.den * Dot(dir, dir), h, m.s, m.d);
    if (after == kUnknownSign) return Where::Unknown;
    if (after > 0) return Where::Off;
    if (before == 0) return Where::AtStart;
    return after == 0 ? Where::AtEnd : Where::Inside;
}

// A point on an arc's circle, seen from its centre, against the span of the
// arc: counter-clockwise from a to b (a the start of a counter-clockwise
// arc, the end of a clockwise one).
template <class N>
Where OnArc(const Curve<N>& arc, const Meeting<N>& m) {
    const Vec<N> u = arc.p1 - arc.c, v = arc.p2 - arc.c;
    const Vec<N>& a = arc.cw ? v : u;
    const Vec<N>& b = arc.cw ? u : v;
    const Vec<N> wp = m.den * (m.o - arc.c) + m.p;  // w = (wp + s sqrt(d) q) / den
    const int caw = SignWithRoot(Cross(a, wp), Cross(a, m.q), m.s, m.d);
    const int cwb = SignWithRoot(Cross(wp, b), Cross(m.q, b), m.s, m.d);
    const int cab = SignOf(Cross(a, b));
    if (caw == kUnknownSign || cwb == kUnknownSign || cab == kUnknownSign) return Where::Unknown;
    // Whether w lies at a (the a end), at b, inside or off.
    bool atA = false, atB = false, inside = false;
    if (cab > 0) {  // less than a half turn
        inside = caw >= 0 && cwb >= 0;
        atA = caw == 0;
        atB = cwb == 0;
    } else if (cab < 0) {  // more than a half turn
        inside = caw >= 0 || cwb >= 0;
        atA = caw == 0 && cwb < 0;
        atB = cwb == 0 && caw < 0;
    } else {
        // The ends in one direction from the centre or in opposite ones.
        const int dab = SignOf(Dot(a, b));
        const int daw = SignWithRoot(Dot(a, wp), Dot(a, m.q), m.s, m.d);
        if (dab == kUnknownSign || daw == kUnknownSign) return Where::Unknown;
        if (dab < 0) {  // a half turn
            inside = caw >= 0;
            atA = caw == 0 && daw > 0;
            atB = caw == 0 && daw < 0;
        } else if (arc.wide) {  // a whole turn
            inside = true;
            atA = atB = caw == 0 && daw > 0;
        } else {  // no turn
            inside = atA = caw == 0 && daw > 0;
        }
    }
    if (!inside) return Where::Off;
    const bool atStart = arc.cw ? atB : atA, atEnd = arc.cw ? atA : atB;
    if (atStart) return Where::AtStart;
    return atEnd ? Where::AtEnd : Where::Inside;
}

template <class N>
Where On(const Curve<N>& e, const Meeting<N>& m) {
    return e.line ? OnLine(e, m) : OnArc(e, m);
}

// A quotient and a root of doubles with error bounds, for the quick test
// below: n / d for d known above zero (|N/D - n/d| <= (en + |n/d| ed) / D,
// and D >= d - ed), and the root of a value known not negative
// (|sqrt(X) - sqrt(x)| <= min(sqrt(|X - x|), |X - x| / sqrt(x))); each
// with its own rounding.
Approx Quotient(const Approx& n, const Approx& d) {
    const double q = n.v / d.v;
    return {q, (n.e + std::fabs(q) * d.e) / (d.v - d.e) * (1 + 8 * kApproxUnit) + kApproxUnit * std::fabs(q)};
}

Approx Root(const Approx& x) {
    const double v = std::max(x.v, 0.0), r = std::sqrt(v);
    const double e = std::sqrt(x.e + std::max(-x.v, 0.0));
    return {r, (r > 0 ? std::min(e, x.e / r) : e) * (1 + 4 * kApproxUnit) + kApproxUnit * r};
}

// Whether a meeting found in double clearly lies off element e: the point,
// its coordinates with their error bounds from its parts, lies before the
// start or past the end of a line, or outside the span of an arc, by more
// than those bounds. Most meetings of neighbours away from their joint are
// far off one of them; this decides them without the exact forms of On,
// and where it cannot tell (false), On decides.
bool ClearlyOff(const Curve<Approx>& e, const Meeting<Approx>& m) {
    if (!(m.den.v > m.den.e)) return false;
    Vec<Approx> num = m.p;
    if (m.d.v != 0 || m.d.e != 0) {
        const Approx root = Root(m.d), sroot(m.s * root.v, root.e);  // exact: s is 1 or -1
        num = num + sroot * m.q;
    }
    const Vec<Approx> w{m.o.x + Quotient(num.x, m.den), m.o.y + Quotient(num.y, m.den)};
    if (e.line) {
        const Vec<Approx> dir = e.p2 - e.p1;
        return SignOf(Dot(w - e.p1, dir)) == -1 || SignOf(Dot(w - e.p2, dir)) == 1;
    }
    // As OnArc: counter-clockwise from a to b.
    const Vec<Approx> u = e.p1 - e.c, v = e.p2 - e.c, wc = w - e.c;
    const Vec<Approx>& a = e.cw ? v : u;
    const Vec<Approx>& b = e.cw ? u : v;
    const int cab = SignOf(Cross(a, b));
    if (cab == kUnknownSign || cab == 0) return false;
    // Off a span of less than a half turn where w lies clockwise of a or
    // counter-clockwise of b, off one of more where both.
    const bool beforeA = SignOf(Cross(a, wc)) == -1;
    if (beforeA == (cab > 0)) return beforeA;
    return SignOf(Cross(wc, b)) == -1;
}

// The points where two curves meet (none, one or two), in `out`. False where
// the number type cannot tell how many there are; then `near` (a point) and
// `spread` (a distance) hold where they all lie, when anything does.
// `overlap` is set where the curves run along each other.
template <class N>
struct Meetings {
    std::array<Meeting<N>, 2> at;
    std::size_t count = 0;
    bool overlap = false;
    double nearX = 0, nearY = 0, spread = 0;
};

template <class N>
bool MeetLines(const Curve<N>& a, const Curve<N>& b, Meetings<N>& out) {
    const Vec<N> d1 = a.p2 - a.p1, d2 = b.p2 - b.p1;
    const N den = Cross(d1, d2);
    const int sd = SignOf(den);
    if (sd == kUnknownSign) return false;
    if (sd == 0) {
        const int side = SignOf(Cross(d1, b.p1 - a.p1));
        if (side == kUnknownSign) return false;
        out.overlap = side == 0;
        return true;
    }
    const N t = Cross(b.p1 - a.p1, d2);  // a.p1 + t / den d1
    Meeting<N>& m = out.at[out.count++];
    m.o = a.p1;
    m.p = (sd > 0 ? t : -t) * d1;
    m.q = {N(), N()};
    m.den = sd > 0 ? den : -den;
    m.d = N();
    m.s = 1;
    m.tangent = false;
    const double tt = ValueOf(t) / ValueOf(den);
    m.x = ValueOf(a.p1.x) + tt * ValueOf(d1.x);
    m.y = ValueOf(a.p1.y) + tt * ValueOf(d1.y);
    return true;
}

template <class N>
bool MeetLineArc(const Curve<N>& l, const Curve<N>& arc, Meetings<N>& out) {
    // Along the line from its end nearer the circle: near a tangent join
    // the doubles then carry the size of the circle, not the line's.
    const Vec<N> r = arc.p1 - arc.c;
    const N r2 = Dot(r, r);
    const double rr = ValueOf(r2);
    const auto off = [&](const Vec<N>& p) {
        if constexpr (std::is_same_v<N, Approx>) {
            // The values alone, as Dot takes them, without their bounds.
            const double dx = p.x.v - arc.c.x.v, dy = p.y.v - arc.c.y.v;
            return std::fabs((dx * dx + dy * dy) - rr);
        } else {
            return std::fabs(ValueOf(Dot(p - arc.c, p - arc.c)) - rr);
        }
    };
    const bool fromEnd = off(l.p2) < off(l.p1);
    const Vec<N>& from = fromEnd ? l.p2 : l.p1;
    const Vec<N> f = from - arc.c, dir = (fromEnd ? l.p1 : l.p2) - from;
    const N qa = Dot(dir, dir), qb = Dot(f, dir), qc = Dot(f, f) - r2;
    const N disc = qb * qb - qa * qc;
    const double a = ValueOf(qa), b = ValueOf(qb), c = ValueOf(qc);
    const int sd = SignOf(disc);
    if (sd == kUnknownSign) {
        // Both roots (if any) lie within the root of the doubt about disc
        // of the point where the line comes nearest to the centre.
        const double t0 = -b / a;
        out.nearX = ValueOf(from.x) + t0 * ValueOf(dir.x);
        out.nearY = ValueOf(from.y) + t0 * ValueOf(dir.y);
        const Approx* dd = nullptr;
        if constexpr (std::is_same_v<N, Approx>) dd = &disc;
        out.spread = dd ? std::sqrt(std::fabs(dd->v) + dd->e) / std::sqrt(a) * 1.01 : 0;
        return false;
    }
    if (sd < 0) return true;
    // The roots t = (-b +- sqrt(disc)) / a, the one without cancellation
    // first and the other from their product c / a.
    const double root = std::sqrt(std::max(ValueOf(disc), 0.0));
    const double big = b > 0 ? (-b - root) / a : (-b + root) / a;
    const double small = big != 0 ? c / (a * big) : 0;
    const Vec<N> p = (-qb) * dir;
    for (int s : {1, -1}) {
        if (sd == 0 && s < 0) break;
        Meeting<N>& m = out.at[out.count++];
        m.o = from;
        m.p = p;
        m.q = dir;
        m.den = qa;
        m.d = disc;
        m.s = s;
        m.tangent = sd == 0;
        // s = +1 is the larger root.
        const double t = (s > 0) == (b > 0) ? small : big;
        m.x = ValueOf(from.x) + t * ValueOf(dir.x);
        m.y = ValueOf(from.y) + t * ValueOf(dir.y);
    }
    return true;
}

template <class N>
bool MeetArcs(const Curve<N>& a, const Curve<N>& b, Meetings<N>& out) {
    const Vec<N> e = b.c - a.c, ra = a.p1 - a.c, rb = b.p1 - b.c;
    const N l = Dot(e, e), r1 = Dot(ra, ra), r2 = Dot(rb, rb);
    const int sl = SignOf(l);
    if (sl == kUnknownSign) return false;
    if (sl == 0) {
        const int same = SignOf(r1 - r2);
        if (same == kUnknownSign) return false;
        out.overlap = same == 0;
        return true;
    }
    const N k = l + r1 - r2;
    const N disc = N(4) * r1 * l - k * k;
    const double lv = ValueOf(l), kv = ValueOf(k);
    const double mx = ValueOf(a.c.x) + kv * ValueOf(e.x) / (2 * lv), my = ValueOf(a.c.y) + kv * ValueOf(e.y) / (2 * lv);
    const int sd = SignOf(disc);
    if (sd == kUnknownSign) {
        out.nearX = mx;
        out.nearY = my;
        const Approx* dd = nullptr;
        if constexpr (std::is_same_v<N, Approx>) dd = &disc;
        out.spread = dd ? std::sqrt(std::fabs(dd->v) + dd->e) / (2 * std::sqrt(lv)) * 1.01 : 0;
        return false;
    }
    if (sd < 0) return true;
    const double h = std::sqrt(std::max(ValueOf(disc), 0.0)) / (2 * lv);
    const Vec<N> perp{-e.y, e.x};
    const Vec<N> p = k * e;
    const N den = N(2) * l;
    for (int s : {1, -1}) {
        if (sd == 0 && s < 0) break;
        Meeting<N>& m = out.at[out.count++];
        m.o = a.c;
        m.p = p;
        m.q = perp;
        m.den = den;
        m.d = disc;
        m.s = s;
        m.tangent = sd == 0;
        m.x = mx + s * h * ValueOf(perp.x);
        m.y = my + s * h * ValueOf(perp.y);
    }
    return true;
}

template <class N>
bool Meet(const Curve<N>& a, const Curve<N>& b, Meetings<N>& out) {
    if (a.line && b.line) return MeetLines(a, b, out);
    if (a.line) return MeetLineArc(a, b, out);
    if (b.line) return MeetLineArc(b, a, out);
    return MeetArcs(a, b, out);
}

// The joints of a pair of neighbours, each with the room about it where
// their meetings are the joint itself.
struct Joint {
    double x, y, room;
};

struct Joints {
    std::array<Joint, 2> at;
    std::size_t count = 0;
    // Whether (x, y) lies in a joint's room.
    bool Cover(double x, double y) const {
        for (std::size_t k = 0; k < count; ++k) {
            // The distance lies between the larger of |dx| and |dy| and
            // sqrt(2) times it (hypot rounds to within an ulp): most points
            // are decided without it.
            const double dx = std::fabs(x - at[k].x), dy = std::fabs(y - at[k].y), room = at[k].room;
            if (!(dx <= room && dy <= room)) continue;  // NaN too
            if ((dx <= 0.7 * room && dy <= 0.7 * room) || std::hypot(dx, dy) <= room) return true;
        }
        return false;
    }
    // Whether (x, y) lies within `spread` of a joint's room.
    bool Near(double x, double y, double spread) const {
        for (std::size_t k = 0; k < count; ++k)
            if (std::hypot(x - at[k].x, y - at[k].y) <= at[k].room + spread) return true;
        return false;
    }
};

// A meeting at an end of one element or both: where it lies on each.
struct EndMeeting {
    Where wa, wb;
    double x, y;
};

struct PairVerdict {
    bool crossing = false;
    bool sameWay = false;  // the crossing is a stretch both run the same way
    bool touch = false;  // the curves meet away from the joints without crossing
    double x = 0, y = 0;
    std::vector<EndMeeting> ends;
};

// Of two elements on one line or one circle: 1 where they run the same way
// along a stretch of both (not a point), with (x, y) in its middle; 0 where
// they do not; -1 where N cannot tell. A closed outline that only touches
// itself runs back along itself where it does (a slit, a side shared by two
// of its parts), never the same way: across a stretch passed twice the same
// way its winding would change by two, which only an outline that crosses
// itself can do.
template <class N>
int SameWayAlong(const Curve<N>& a, const Curve<N>& b, double unit, double& x, double& y) {
    if (a.line && b.line) {
        const Vec<N> d1 = a.p2 - a.p1, d2 = b.p2 - b.p1;
        const int way = SignOf(Dot(d1, d2));
        if (way == kUnknownSign) return -1;
        if (way <= 0) return 0;
        // b's ends along a (a from 0 to len): b runs from t1 up to t2.
        const N len = Dot(d1, d1), t1 = Dot(b.p1 - a.p1, d1), t2 = Dot(b.p2 - a.p1, d1);
        const int before = SignOf(len - t1), after = SignOf(t2);
        if (before == kUnknownSign || after == kUnknownSign) return -1;
        if (before <= 0 || after <= 0) return 0;
        const double l = ValueOf(len), lo = std::max(0.0, ValueOf(t1)), hi = std::min(l, ValueOf(t2));
        const double t = (lo + hi) / 2 / l;
        x = (ValueOf(a.p1.x) + t * ValueOf(d1.x)) / unit;
        y = (ValueOf(a.p1.y) + t * ValueOf(d1.y)) / unit;
        return 1;
    }
    if (a.line || b.line || a.cw != b.cw) return 0;
    // Arcs of one circle turning the same way: their spans as directions
    // counter-clockwise from `from` by `turn` (a whole turn where the ends
    // meet), compared in double; spans sharing less than 1e-9 of a turn
    // share an end at most.
    constexpr double kTurn = 6.283185307179586;
    const double cx = ValueOf(a.c.x), cy = ValueOf(a.c.y);
    const auto span = [&](const Curve<N>& e, double& from, double& turn) {
        const double s = std::atan2(ValueOf(e.p1.y) - cy, ValueOf(e.p1.x) - cx);
        const double t = std::atan2(ValueOf(e.p2.y) - cy, ValueOf(e.p2.x) - cx);
        double ccw = std::fmod(t - s + 2 * kTurn, kTurn);  // from the start to the end, counter-clockwise
        if (ccw < 1e-12) ccw = kTurn;
        if (e.cw) {
            turn = ccw == kTurn ? kTurn : kTurn - ccw;
            from = t;
        } else {
            turn = ccw;
            from = s;
        }
    };
    double fa = 0, ta = 0, fb = 0, tb = 0;
    span(a, fa, ta);
    span(b, fb, tb);
    // b's span from a's start, counter-clockwise; the shared part of the
    // two, in one piece or two.
    const double start = std::fmod(fb - fa + 2 * kTurn, kTurn);
    double shared = 0, middle = 0;
    const auto take = [&](double lo, double hi) {
        if (hi - lo > shared) shared = hi - lo, middle = (lo + hi) / 2;
    };
    take(start, std::min(ta, start + tb));
    take(0, std::min(ta, start + tb - kTurn));
    if (!(shared > 1e-9 * kTurn)) return 0;
    const double r = std::hypot(ValueOf(a.p1.x) - cx, ValueOf(a.p1.y) - cy);
    x = (cx + r * std::cos(fa + middle)) / unit;
    y = (cy + r * std::sin(fa + middle)) / unit;
    return 1;
}

// The verdict on two elements in number type N, whose values are those of
// the elements times `unit`; false where N cannot tell.
// `m` is room for the meetings (each that Meet finds is set whole).
template <class N, bool quick = false>
bool JudgePair(const Curve<N>& a, const Curve<N>& b, double unit, const Joints& joints, PairVerdict& verdict,
               Meetings<N>& m) {
    m.count = 0;
    m.overlap = false;
    m.nearX = m.nearY = m.spread = 0;
    if (!Meet(a, b, m)) {
        // The doubles cannot tell whether the curves meet, but where they
        // would, they meet within `spread` of `near`: at a joint of two
        // elements tangent there, within the rounding of doubles, that is
        // the joint (any crossing there is a wave of the chain a few 1e-14
        // of its size high).
        const double x = m.nearX / unit, y = m.nearY / unit, spread = m.spread / unit;
        return spread > 0 && spread <= 1e-6 * std::max({1.0, std::fabs(x), std::fabs(y)}) &&
               joints.Near(x, y, spread);
    }
    if (m.overlap) {
        // On one line or circle: a stretch back along each other is a
        // touch; one passed twice the same way, a crossing.
        double x = 0, y = 0;
        const int same = SameWayAlong(a, b, unit, x, y);
        if (same < 0) return false;
        if (same > 0) {
            verdict.crossing = verdict.sameWay = true;
            verdict.x = x;
            verdict.y = y;
            return true;
        }
        verdict.touch = true;
        return true;
    }
    for (std::size_t k = 0; k < m.count; ++k) {
        const Meeting<N>& p = m.at[k];
        const double x = p.x / unit, y = p.y / unit;
        if (joints.Cover(x, y)) continue;
        if constexpr (quick) {
            // An arc first: a meeting off one element is mostly off the arc.
            const Curve<N>& first = a.line ? b : a;
            const Curve<N>& second = a.line ? a : b;
            if (ClearlyOff(first, p) || ClearlyOff(second, p)) continue;
        }
        const Where wa = On(a, p);
        if (wa == Where::Off) continue;
        const Where wb = On(b, p);
        if (wb == Where::Off) continue;
        if (wa == Where::Unknown || wb == Where::Unknown) return false;
        if (wa == Where::Inside && wb == Where::Inside) {
            if (p.tangent) {
                verdict.touch = true;  // tangent curves
                continue;
            }
            verdict.crossing = true;
            verdict.x = x;
            verdict.y = y;
            return true;
        }
        verdict.ends.push_back({wa, wb, x, y});
    }
    return true;
}

// Every Decimal of the elements, for the scale at which they are whole.
void AddScales(CommonScale& scale, const ProfileElement& e) {
    scale.Add(e.seg.p1);
    scale.Add(e.seg.p2);
    if (!e.isline) scale.Add(e.center);
}

// The verdict on elements ea and eb, whose curves in double are ca and cb.
PairVerdict Judge(const ProfileElement& ea, const ProfileElement& eb, const Curve<Approx>& ca, const Curve<Approx>& cb,
                  const Joints& joints, Meetings<Approx>& meetings) {
    PairVerdict verdict;
    // With the quick test of meetings clearly off an element first. Where
    // it leaves no point of the pair (no crossing, no meeting at an end),
    // that is the verdict: the meetings it passed over lie off an element
    // in fact, and On, in double or exactly, finds them off too. It decides
    // some meetings On in double cannot (then the exact forms judged the
    // pair), so where a point is reported, the pair is judged again as
    // before: the point, found in double or exactly, stays as it was.
    if (JudgePair<Approx, true>(ca, cb, 1, joints, verdict, meetings)) {
        if (!verdict.crossing && verdict.ends.empty()) return verdict;
        verdict = {};
        if (JudgePair(ca, cb, 1, joints, verdict, meetings)) return verdict;
    }
    verdict = {};
    CommonScale scale;
    AddScales(scale, ea);
    AddScales(scale, eb);
    const ToExact exact{scale.scale};
    Meetings<BigInt> exactMeetings;
    JudgePair(MakeCurve<BigInt>(ea, exact), MakeCurve<BigInt>(eb, exact), std::pow(10.0, scale.scale), joints,
              verdict, exactMeetings);
    return verdict;
}

// How far an arc's end lies off the circle through its start, at most: its
// squared radii in double with their error bound, over the sum of the radii.
double EndOffCircle(const Curve<Approx>& e) {
    if (e.line) return 0;
    const Vec<Approx> u = e.p1 - e.c, v = e.p2 - e.c;
    const Approx uu = Dot(u, u), vv = Dot(v, v);
    const Approx squares = vv - uu;
    const double sum = std::sqrt(uu.v) + std::sqrt(vv.v);
    return sum > 0 ? (std::fabs(squares.v) + squares.e) / sum : 0;
}

// The joint where `before` (an element's curve in double) ends and the next
// element starts, with its room.
// (`nearEnd`: the room every joint has alone, all of a line's; an arc's
// adds to it.)
[[gnu::always_inline]] inline Joint JointAfter(const Curve<Approx>& before, bool nearEnd = false) {
    const double x = before.p2.x.v, y = before.p2.y.v;
    double room = 1e-9 * std::max(std::max(1.0, std::fabs(x)), std::fabs(y));
    if (!before.line && !nearEnd) {
        const double off = EndOffCircle(before);
        const double r = std::hypot(before.p1.x.v - before.c.x.v, before.p1.y.v - before.c.y.v);
        room += 4 * std::sqrt(r * off) + 2 * off;
    }
    return {x, y, room};
}

Joint JointAfter(const ProfileElement& before) { return JointAfter(MakeCurve<Approx>(before, ToApprox{})); }

// A branch of the chain leaving a point: its direction and, for branches of
// one direction, its curvature (its sign, counter-clockwise positive, and
// the squared radius of an arc).
struct Branch {
    Vec<BigInt> dir;
    int bend = 0;
    BigInt radius2;
    int pass = 0;
};

// The branch of element e at the point v: forward along it or back.
Branch MakeBranch(const ProfileElement& e, const Vec<BigInt>& v, bool forward, const ToExact& exact, int pass) {
    Branch b;
    b.pass = pass;
    if (e.isline) {
        b.dir = MakeVec<BigInt>(e.seg.p2, exact) - MakeVec<BigInt>(e.seg.p1, exact);
    } else {
        const Vec<BigInt> c = MakeVec<BigInt>(e.center, exact);
        const Vec<BigInt> r = v - c;
        const bool cw = e.sweep > 0;
        b.dir = cw ? Vec<BigInt>{r.y, -r.x} : Vec<BigInt>{-r.y, r.x};
        b.bend = cw ? -1 : 1;
        const Vec<BigInt> s = MakeVec<BigInt>(e.seg.p1, exact) - c;
        b.radius2 = Dot(s, s);
    }
    if (!forward) {
        b.dir = {-b.dir.x, -b.dir.y};
        b.bend = -b.bend;
    }
    return b;
}

// -1, 0 or 1 as branch a turns less, as much or more counter-clockwise
// than b.
int CompareBends(const Branch& a, const Branch& b) {
    if (a.bend != b.bend) return a.bend < b.bend ? -1 : 1;
    if (a.bend == 0) return 0;
    const int r = (a.radius2 - b.radius2).Sign();  // the smaller radius turns more
    return a.bend > 0 ? -r : r;
}

// -1, 0 or 1 as branch a comes before, with or after b counter-clockwise
// from +x; 0 only for branches that run along each other.
int CompareBranches(const Branch& a, const Branch& b) {
    const auto half = [](const Vec<BigInt>& d) { return d.y.Sign() > 0 || (d.y.Sign() == 0 && d.x.Sign() > 0) ? 0 : 1; };
    const int ha = half(a.dir), hb = half(b.dir);
    if (ha != hb) return ha < hb ? -1 : 1;
    const int c = Cross(a.dir, b.dir).Sign();
    if (c != 0) return c > 0 ? -1 : 1;
    // One direction: the one turning further counter-clockwise lies after.
    return CompareBends(a, b);
}

// The curvature of a branch, its sign aside, in a unit of length where the
// branch's numbers are those times `unit`.
double Curvature(const Branch& b, double unit) {
    return b.bend == 0 ? 0 : unit / std::sqrt(b.radius2.ToDouble());
}

// A pass of the chain through a point: the element it comes in by and the
// one it leaves by (the same one inside an element).
struct Pass {
    std::size_t in, out;
};

Pass PassAt(std::size_t k, Where w, std::size_t n) {
    if (w == Where::AtStart) return {(k + n - 1) % n, k};
    if (w == Where::AtEnd) return {k, (k + 1) % n};
    return {k, k};
}

// Whether the two passes through a vertex (one of them, at least, at an end
// of its elements) cross there: their branches alternate about the point.
bool PassesCross(const ProfileList& loop, Pass p, Pass q, const DecPoint& at) {
    if ((p.in == q.in && p.out == q.out) || p.in == q.out || p.out == q.in) return false;
    CommonScale scale;
    scale.Add(at);
    for (std::size_t k : {p.in, p.out, q.in, q.out}) AddScales(scale, loop[k]);
    const ToExact exact{scale.scale};
    const Vec<BigInt> v = MakeVec<BigInt>(at, exact);
    std::array<Branch, 4> b = {MakeBranch(loop[p.in], v, false, exact, 0), MakeBranch(loop[p.out], v, true, exact, 0),
                               MakeBranch(loop[q.in], v, false, exact, 1), MakeBranch(loop[q.out], v, true, exact, 1)};
    for (std::size_t i = 1; i < b.size(); ++i)
        for (std::size_t j = i; j > 0; --j) {
            const int c = CompareBranches(b[j - 1], b[j]);
            if (c == 0) return false;  // branches along each other: a touch
            if (c < 0) break;
            std::swap(b[j - 1], b[j]);
        }
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (CompareBranches(b[i], b[i + 1]) == 0) return false;
    return b[0].pass != b[1].pass && b[1].pass != b[2].pass && b[2].pass != b[3].pass;
}

// Whether elements e and f lie on one line or on one circle, decided exactly.
bool OnOneCurve(const ProfileElement& e, const ProfileElement& f) {
    if (e.isline != f.isline) return false;
    CommonScale scale;
    AddScales(scale, e);
    AddScales(scale, f);
    const ToExact exact{scale.scale};
    const Curve<BigInt> a = MakeCurve<BigInt>(e, exact), b = MakeCurve<BigInt>(f, exact);
    if (a.line) {
        const Vec<BigInt> d = a.p2 - a.p1;
        return Cross(d, b.p1 - a.p1).Sign() == 0 && Cross(d, b.p2 - a.p1).Sign() == 0;
    }
    const Vec<BigInt> ra = a.p1 - a.c, rb = b.p1 - b.c;
    return (a.c.x - b.c.x).Sign() == 0 && (a.c.y - b.c.y).Sign() == 0 && (Dot(ra, ra) - Dot(rb, rb)).Sign() == 0;
}

// Elements a and b of the closed chain `loop` run the same way along a
// stretch of one line or circle. Counted with every element of the chain
// on that line or circle, each with the way it runs, a part of the stretch
// may be passed net twice the same way (the winding changes by two across
// it: the chain crosses itself there), or only back and forth about a
// single pass (a step back along an edge and on again, a zig-zag along
// it: a touch). The middle of the first part passed net twice, if any.
std::optional<std::pair<double, double>> PassedTwiceAlong(const ProfileList& loop, std::size_t a, std::size_t b) {
    constexpr double kTurn = 6.283185307179586;
    const ProfileElement& ea = loop[a];
    const double x1 = ea.seg.p1.x.ToDouble(), y1 = ea.seg.p1.y.ToDouble();
    const double cx = ea.isline ? 0 : ea.center.x.ToDouble(), cy = ea.isline ? 0 : ea.center.y.ToDouble();
    const double ux = ea.seg.p2.x.ToDouble() - x1, uy = ea.seg.p2.y.ToDouble() - y1, ul = std::hypot(ux, uy);
    const double r = std::hypot(x1 - cx, y1 - cy);
    const double size = 1 + std::fabs(x1) + std::fabs(y1) + std::fabs(cx) + std::fabs(cy) + r;
    // Along a line: the distance from a's start; along a circle: the angle
    // counter-clockwise from a's start. Each element as the span it covers
    // from `lo` (up by `len`) and the way it runs (+1 forwards).
    struct Span {
        double lo, len;
        int way;
    };
    const double from = ea.isline ? 0 : std::atan2(y1 - cy, x1 - cx);
    const auto angle = [&](const DecPoint& p) {
        const double t = std::atan2(p.y.ToDouble() - cy, p.x.ToDouble() - cx) - from;
        return std::fmod(std::fmod(t, kTurn) + kTurn, kTurn);
    };
    const auto spanOf = [&](const ProfileElement& e) -> Span {
        if (e.isline) {
            const double t1 = ((e.seg.p1.x.ToDouble() - x1) * ux + (e.seg.p1.y.ToDouble() - y1) * uy) / ul;
            const double t2 = ((e.seg.p2.x.ToDouble() - x1) * ux + (e.seg.p2.y.ToDouble() - y1) * uy) / ul;
            return {std::min(t1, t2), std::fabs(t2 - t1), t2 > t1 ? 1 : -1};
        }
        const double s = angle(e.seg.p1), t = angle(e.seg.p2);
        double ccw = std::fmod(t - s + 2 * kTurn, kTurn);  // positive sweeps run clockwise
        if (ccw < 1e-12) ccw = kTurn;
        if (e.sweep > 0) return {t, ccw == kTurn ? kTurn : kTurn - ccw, -1};
        return {s, ccw, 1};
    };
    // Whether span s covers position m (an angle: modulo a whole turn).
    const auto covers = [&](const Span& s, double m) {
        const double d = ea.isline ? m - s.lo : std::fmod(m - s.lo + 2 * kTurn, kTurn);
        return d > 0 && d < s.len;
    };
    std::vector<Span> spans;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const ProfileElement& e = loop[k];
        if (k != a && k != b) {
            if (e.isline != ea.isline) continue;
            // Clearly off the line or circle: passed over.
            const auto off = [&](const DecPoint& p) {
                const double px = p.x.ToDouble(), py = p.y.ToDouble();
                return ea.isline ? std::fabs((px - x1) * uy - (py - y1) * ux) / ul
                                 : std::fabs(std::hypot(px - cx, py - cy) - r);
            };
            if (off(e.seg.p1) > 1e-9 * size || off(e.seg.p2) > 1e-9 * size || !OnOneCurve(ea, e)) continue;
        }
        spans.push_back(spanOf(e));
    }
    // The positions where a span starts or ends within the stretch a and b
    // share; between two of them the count stays.
    const Span sa = spanOf(ea), sb = spanOf(loop[b]);
    std::vector<double> cuts;
    for (const Span& s : spans)
        for (double t : {s.lo, s.lo + s.len}) {
            if (!ea.isline) t = std::fmod(t + kTurn, kTurn);
            cuts.push_back(t);
        }
    std::sort(cuts.begin(), cuts.end());
    if (!ea.isline) cuts.push_back(cuts.front() + kTurn);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        if (!(cuts[k + 1] - cuts[k] > 1e-12 * (ea.isline ? size : 1))) continue;
        const double m = (cuts[k] + cuts[k + 1]) / 2;
        if (!covers(sa, m) || !covers(sb, m)) continue;
        int net = 0;
        for (const Span& s : spans)
            if (covers(s, m)) net += s.way;
        if (net >= 2 || net <= -2) {
            if (ea.isline) return std::make_pair(x1 + m * ux / ul, y1 + m * uy / ul);
            return std::make_pair(cx + r * std::cos(from + m), cy + r * std::sin(from + m));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> TurnsLeft(const ProfileElement& in, const ProfileElement& out, const DecPoint& at) {
    CommonScale scale;
    scale.Add(at);
    AddScales(scale, in);
    AddScales(scale, out);
    const ToExact exact{scale.scale};
    const Vec<BigInt> v = MakeVec<BigInt>(at, exact);
    const Branch back = MakeBranch(in, v, false, exact, 0), ahead = MakeBranch(out, v, true, exact, 0);
    // The turn from the arriving direction (-back) to the leaving one.
    const int turn = Cross(ahead.dir, back.dir).Sign();
    if (Dot(ahead.dir, back.dir).Sign() <= 0) {
        if (turn == 0) return std::nullopt;  // straight on: no turn
        return turn > 0;
    }
    // Leaving nearly the way it came: left where the leaving branch lies
    // clockwise of the way back (the limit of left turns of nearly a half
    // turn). Leaving exactly that way (a cusp), their curvatures tell.
    const int bends = CompareBends(ahead, back);
    if (turn == 0) {
        if (bends == 0) return std::nullopt;
        return bends < 0;
    }
    // Leaving a hair's breadth to one side and turning to the other, the
    // branches cross where the turn of their curvatures makes up for the
    // angle between them: 2 sin(angle) / (difference of curvatures) from the
    // corner. Where FindSelfCrossing takes that crossing for the joint (in
    // the joint's room, or where doubles cannot tell it from the joint:
    // within twice their spread, at most 1e-6 of the size), it is the
    // rounding of a cusp in the drawing and no crossing of the chain, and
    // the curvatures tell. (Turned by its angle instead, the chain's offset
    // at a cusp a line meets an arc at, crossing it 6e-8 from the tip, took
    // the outside for the inside and could not be trimmed.)
    if (bends != 0 && (bends < 0) != (turn > 0)) {
        const double unit = std::pow(10.0, scale.scale);
        const double sine = std::fabs(Cross(ahead.dir, back.dir).ToDouble()) /
                            std::hypot(ahead.dir.x.ToDouble(), ahead.dir.y.ToDouble()) /
                            std::hypot(back.dir.x.ToDouble(), back.dir.y.ToDouble());
        const double bendGap = std::fabs((ahead.bend * Curvature(ahead, unit)) - (back.bend * Curvature(back, unit)));
        const double size = std::max({1.0, std::fabs(at.x.ToDouble()), std::fabs(at.y.ToDouble())});
        if (2 * sine < (JointAfter(in).room + 2e-6 * size) * bendGap) return bends < 0;
    }
    return turn > 0;
}

namespace {

// Whether a loop of two elements is two arcs turning the same way between
// two points, each less than a whole turn: each then runs where the other
// does not (on one circle or on two), and they meet only at their joints.
// (The pair's test takes two arcs of one circle for a stretch along each
// other, as it takes any two: a circle made of two halves would touch
// itself.)
bool TwoArcsRoundAbout(const ProfileList& loop) {
    if (loop.size() != 2) return false;
    const ProfileElement &a = loop[0], &b = loop[1];
    static const Decimal kWholeTurn(360);
    return !a.isline && !b.isline && Sgn(a.sweep) != 0 && Sgn(a.sweep) == Sgn(b.sweep) &&
           Abs(a.sweep) < kWholeTurn && Abs(b.sweep) < kWholeTurn && !(a.seg.p1 == a.seg.p2);
}

// Whether the pair's test of neighbouring lines a and b, b starting at the
// very doubles a ends at, finds nothing but their joint (`joints`, a's end
// alone): where the sign of the cross product of their runs is known and
// not zero, the lines meet once, at the point MeetLines makes a's start
// plus a's run (the cross product of b's start from a's start with b's run
// is then the same Approx as the divisor: their quotient is one), and that
// point lies in the joint's room. Judge then gives no verdict.
// (The sign is told first from the cross product of the runs in double,
// the very value the Approx holds, against a bound of its error: with S
// the largest magnitude among a's start, the joint and b's end, each of
// them within kApproxUnit S (k) of its Decimal as the Approx bounds it,
// the runs' bounds below 4.001 k S and the runs below 2.001 S, the
// products' below 20.01 k S^2, the cross product's below 48.03 k S^2.
// Beyond 64 k S^2 its sign is the Approx's, whose bound it exceeds, even
// where a product is fused in one and not the other (4 k S^2 apart at
// most). Within it, the Approx as before.)
bool LinesMeetOnlyAtTheirJoint(const Curve<Approx>& a, const Curve<Approx>& b, const Joints& joints) {
    const auto same = [](const Approx& p, const Approx& q) { return p.v == q.v && p.e == q.e; };
    if (!a.line || !b.line || !same(a.p2.x, b.p1.x) || !same(a.p2.y, b.p1.y)) return false;
    const double ax = a.p1.x.v, ay = a.p1.y.v, jx = a.p2.x.v, jy = a.p2.y.v, bx = b.p2.x.v, by = b.p2.y.v;
    const double d1x = jx - ax, d1y = jy - ay, d2x = bx - jx, d2y = by - jy;
    const double s = LargestMagnitude(ax, ay, jx, jy, bx, by);
    if (!(std::fabs(d1x * d2y - d1y * d2x) > 64 * kApproxUnit * (s * s))) {
        const Vec<Approx> d1 = a.p2 - a.p1, d2 = b.p2 - b.p1;
        const int sd = SignOf(Cross(d1, d2));
        if (sd == kUnknownSign || sd == 0) return false;
    }
    return joints.Cover(ax + d1x, ay + d1y);
}

// Whether the pair's test of a line a and the arc b after it, b starting at
// the very Decimals a ends at (J), finds nothing but their joint
// (`joints`, a's end alone). b's circle, through its start, passes through
// J exactly: the line meets it there and at P = J + t2 d, d = A - J (A a's
// start), t2 = -2 g / |d|^2 with g = F . d, F = J - C (C the centre). P
// lies off the line where g > 0 (t2 < 0) or k = |d|^2 + 2 g < 0 (t2 > 1);
// and off the arc, where b turns less than a half turn from its start to
// its end (the cross product of F and E - C, E its end, above zero turning
// counter-clockwise, below turning clockwise) and t2 > 0, where P lies
// behind the start: the cross product of F and P - C, t2 (F x d), below
// zero turning counter-clockwise, above turning clockwise. Every form of
// the test then finds P off (or in the joint's room). Where besides |k|
// (A's distance from the circle, in squares) is clearly above 1e-12 S^2
// (S the largest magnitude of J, A, C and E), the test, in double or
// exactly, takes the line from J (A lies further off the circle by far
// than the rounding of its squares, a few 1e-15 S^2), and so finds its
// meeting at J as J to the digit, in the joint's room. The verdict is then
// empty. Here each product from the nearest doubles of J, A, C and E (each
// within u = 2^-53 of its magnitude): each difference within 4u S of the
// exact one, g and the cross products within 48u S^2 (below 1e-14 S^2), k
// within 150u S^2 (below 4e-14 S^2).
bool LineMeetsArcOnlyAtTheirJoint(const Curve<Approx>& a, const Curve<Approx>& b, const Joints& joints) {
    if (!a.line || b.line || joints.count != 1) return false;
    const double jx = b.p1.x.v, jy = b.p1.y.v, cx = b.c.x.v, cy = b.c.y.v, ax = a.p1.x.v, ay = a.p1.y.v;
    const double ex = b.p2.x.v, ey = b.p2.y.v;
    const double s = LargestMagnitude(jx, jy, cx, cy, ax, ay, ex, ey);
    if (!(s > 0 && s < 1e100)) return false;
    const double fx = jx - cx, fy = jy - cy, dx = ax - jx, dy = ay - jy;
    const double g = fx * dx + fy * dy, k = dx * dx + dy * dy + 2 * g, s2 = s * s, doubt = 1e-14 * s2;
    if (!(std::fabs(k) > 1e-12 * s2 + 4 * doubt)) return false;
    if (g > doubt || k < 0) return true;
    if (!(g < -doubt)) return false;
    const double span = fx * (ey - cy) - fy * (ex - cx), behind = fx * dy - fy * dx;
    return b.cw ? span < -doubt && behind > doubt : span > doubt && behind < -doubt;
}

// The same of an arc a and the line b after it, b starting at the very
// Decimals a ends at (J). a's circle passes through its start U; J lies
// off it by the rounding of a's end: with F = J - C, d = B - J (B b's end)
// and e = |F|^2 - |U - C|^2, the line meets it where t^2 |d|^2 + 2 g t + e
// = 0 (g = F . d). The root nearer 0 is -e / (g + sgn(g) root), at most
// |e| / |g| from 0; the other lies on the side of -g, at least |g| / |d|^2
// from 0. Where B lies clearly further off the circle than J (by its
// squares, |e + 2 g + |d|^2| against |e|, by 1e-12 S^2 more), the test, in
// double or exactly, takes the line from J, and finds the nearer root
// within (|e| plus its rounding, 1e-13 S^2 allowed) / |g| of 0, its point
// within that times |d| (and the rounding of J, 1e-14 S) of J: where that is
// within half the joint's room, it is the joint. The other lies off the
// line where g > 0 (t < 0), and off the arc where a turns less than a half
// turn (the cross product of U - C and F above zero turning
// counter-clockwise, below turning clockwise) and lies ahead of its end J:
// the cross product of F and P - C, t (F x d), above zero turning
// counter-clockwise, below turning clockwise. e within 2e-14 S^2 of the
// exact one, the rest as above. (Where the joint holds the room every joint
// has alone (`nearEnd`), a's own room is made only where the nearer root
// lies outside half of that: it adds nothing negative, all of it finite
// here.)
bool ArcMeetsLineOnlyAtTheirJoint(const Curve<Approx>& a, const Curve<Approx>& b, const Joints& joints, bool nearEnd) {
    if (a.line || !b.line || joints.count != 1) return false;
    const double jx = b.p1.x.v, jy = b.p1.y.v, cx = a.c.x.v, cy = a.c.y.v, ux = a.p1.x.v, uy = a.p1.y.v;
    const double bx = b.p2.x.v, by = b.p2.y.v;
    const double s = LargestMagnitude(jx, jy, cx, cy, ux, uy, bx, by);
    if (!(s > 0 && s < 1e100)) return false;
    const double fx = jx - cx, fy = jy - cy, rx = ux - cx, ry = uy - cy, dx = bx - jx, dy = by - jy;
    const double s2 = s * s, doubt = 1e-14 * s2;
    const double e = (fx * fx + fy * fy) - (rx * rx + ry * ry), g = fx * dx + fy * dy, dd = dx * dx + dy * dy;
    const double farther = e + 2 * g + dd;
    if (!(std::fabs(g) > 2 * doubt) ||
        !(std::fabs(farther) - 6 * doubt > std::fabs(e) + 2 * doubt + 1e-12 * s2))
        return false;
    const double near = (std::fabs(e) + 2 * doubt + 1e-13 * s2) / (std::fabs(g) - doubt) * std::sqrt(dd) * 1.01 + 1e-14 * s;
    if (!(near <= 0.5 * joints.at[0].room) && (!nearEnd || !(near <= 0.5 * JointAfter(a).room))) return false;
    if (g > 0) return true;
    const double span = rx * fy - ry * fx, ahead = fx * dy - fy * dx;
    return a.cw ? span < -doubt && ahead < -doubt : span > doubt && ahead > doubt;
}

// The curves of a loop's elements in double, with the boxes
// CandidatePairsApart takes, each made from its curve as it is made (the
// room for them is not cleared first: every curve and box is made whole
// before it is read).
class Curves {
public:
    explicit Curves(std::size_t n) : curves_(n), boxes_(new SearchBox[n]) {}
    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;
    const Curve<Approx>& operator[](std::size_t k) const { return curves_[k].value; }
    // The curve and box of e, the k-th element; `start`, where given, e's
    // start already converted.
    const Curve<Approx>& Make(std::size_t k, const ProfileElement& e, const Vec<Approx>* start) {
        const Curve<Approx>& c = *new (&curves_[k].value) Curve<Approx>(MakeCurve<Approx>(e, ToApprox{}, start));
        new (&boxes_[k]) SearchBox(ApartBox(e, {c.p1.x.v, c.p1.y.v, c.p2.x.v, c.p2.y.v, c.c.x.v, c.c.y.v}));
        return c;
    }
    const SearchBox* Boxes() const { return boxes_.get(); }

private:
    template <class T>
    struct Room {
        Room() {}
        union {
            T value;
        };
    };
    static_assert(std::is_trivially_destructible_v<Curve<Approx>>);
    ShortOrLong<Room<Curve<Approx>>, 16> curves_;
    std::unique_ptr<SearchBox[]> boxes_;  // (made without clearing: a box has no constructor)
};

// The curves of the loop's elements in double.
void MakeCurves(const ProfileList& loop, Curves& curves) {
    for (std::size_t k = 0; k < loop.size(); ++k) {
        // An element starts mostly with the very Decimals its predecessor
        // ends with: their conversion is taken again.
        const DecPoint& start = loop[k].seg.p1;
        const bool same = k > 0 && start.x.Identical(loop[k - 1].seg.p2.x) && start.y.Identical(loop[k - 1].seg.p2.y);
        curves.Make(k, loop[k], same ? &curves[k - 1].p2 : nullptr);
    }
}

// Whether two points in double, each the nearest double of a Decimal point,
// stand for points that clearly do not agree at 10 decimals.
[[gnu::always_inline]] inline bool ClearlyApartAt10(const Vec<Approx>& p, const Vec<Approx>& q) {
    return offset_detail::ClearlyApartAt10(p.x.v, q.x.v) || offset_detail::ClearlyApartAt10(p.y.v, q.y.v);
}

// The pairs of a loop's elements judged by their curves in double
// (`curves`): the crossing pair a, b shows (none: nothing), telling of
// touches.
class PairJudge {
public:
    PairJudge(const ProfileList& loop, const Curves& curves, bool* touches)
        : loop_(loop), elements_(loop.data()), n_(loop.size()), curves_(curves), touches_(touches) {}
    PairJudge(const PairJudge&) = delete;
    PairJudge& operator=(const PairJudge&) = delete;

    std::optional<std::pair<double, double>> operator()(std::size_t a, std::size_t b) {
        const ProfileList& loop = loop_;
        const std::size_t n = n_;
        const Curve<Approx>& ca = curves_[a];
        const Curve<Approx>& cb = curves_[b];
        Joints joints;
        // (The joint after an arc first with the room every joint has: the
        // quick tests of neighbours mostly need no more. The arc's own is
        // made where they do, and for the pair's test.)
        const bool nearEnd = b == a + 1 && !ca.line;
        if (b == a + 1) joints.at[joints.count++] = JointAfter(ca, nearEnd);
        if (a == 0 && b == n - 1) joints.at[joints.count++] = JointAfter(cb);
        if (b == a + 1 && joints.count == 1 &&
            (LinesMeetOnlyAtTheirJoint(ca, cb, joints) ||
             (elements_[b].seg.p1.x.Identical(elements_[a].seg.p2.x) &&
              elements_[b].seg.p1.y.Identical(elements_[a].seg.p2.y) &&
              (LineMeetsArcOnlyAtTheirJoint(ca, cb, joints) || ArcMeetsLineOnlyAtTheirJoint(ca, cb, joints, nearEnd)))))
            return std::nullopt;
        if (nearEnd) joints.at[0] = JointAfter(ca);
        const PairVerdict verdict = Judge(elements_[a], elements_[b], ca, cb, joints, meetings_);
        if (verdict.crossing && verdict.sameWay) {
            if (const auto twice = PassedTwiceAlong(loop, a, b)) return twice;
            if (touches_ != nullptr) *touches_ = true;
            return std::nullopt;
        }
        if (verdict.crossing) return std::make_pair(verdict.x, verdict.y);
        if (touches_ != nullptr && (verdict.touch || !verdict.ends.empty())) *touches_ = true;
        for (const EndMeeting& m : verdict.ends) {
            const Pass p = PassAt(a, m.wa, n), q = PassAt(b, m.wb, n);
            // The vertex: the end of the element met at its end.
            const bool aEnd = m.wa != Where::Inside;
            const ProfileElement& e = loop[aEnd ? a : b];
            const Where w = aEnd ? m.wa : m.wb;
            const DecPoint& at = w == Where::AtStart ? e.seg.p1 : e.seg.p2;
            if (PassesCross(loop, p, q, at)) return std::make_pair(m.x, m.y);
        }
        return std::nullopt;
    }

private:
    const ProfileList& loop_;
    const ProfileElement* elements_;  // (loop_'s, and their number, at hand)
    std::size_t n_;
    const Curves& curves_;
    bool* touches_;
    Meetings<Approx> meetings_;  // room for each pair's, set again by each
};

// FindSelfCrossing of the loop whose curves in double are `curves`, its
// pairs judged by `judge`. Where `neighboursCrossed` is given, the
// neighbours k, k + 1 were judged already, in order as below, and it tells
// whether one showed a crossing.
std::optional<std::pair<double, double>> CrossingOfCurves(const ProfileList& loop, const Curves& curves,
                                                          PairJudge& judge, bool* touches,
                                                          const bool* neighboursCrossed = nullptr) {
    const std::size_t n = loop.size();
    // Each pair's verdict stands alone: where no pair shows a crossing, the
    // order they are judged in changes nothing (touches are told by any), so
    // the neighbours are first judged as they come, without a search, then
    // the other pairs that may meet as the search finds them (a pair of
    // elements that do not meet tells nothing); only where one shows a
    // crossing are the pairs judged again in order, for the first.
    bool crossed = neighboursCrossed != nullptr && *neighboursCrossed;
    if (neighboursCrossed == nullptr)
        for (std::size_t k = 0; k + 1 < n && !crossed; ++k) crossed = judge(k, k + 1).has_value();
    if (!crossed && n > 2) crossed = judge(0, n - 1).has_value();
    if (!crossed) {
        // (The boxes of the elements from their curves' nearest doubles.)
        for (const auto& [i, j] : CandidatePairsApart(loop, curves.Boxes()))
            if (judge(static_cast<std::size_t>(i), static_cast<std::size_t>(j))) {
                crossed = true;
                break;
            }
    }
    if (!crossed) return std::nullopt;
    if (touches != nullptr) *touches = false;
    for (const auto& [i, j] : CandidatePairs(loop))
        if (const auto at = judge(static_cast<std::size_t>(i), static_cast<std::size_t>(j))) return at;
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<double, double>> FindSelfCrossing(const ProfileList& loop, bool* touches) {
    const std::size_t n = loop.size();
    if (touches != nullptr) *touches = false;
    if (n < 2 || TwoArcsRoundAbout(loop)) return std::nullopt;
    Curves curves(n);
    MakeCurves(loop, curves);
    PairJudge judge(loop, curves, touches);
    return CrossingOfCurves(loop, curves, judge, touches);
}

std::optional<std::pair<double, double>> FindLiveSelfCrossing(const ProfileList& chain, bool* touches,
                                                              bool* asItStands) {
    return FindLiveSelfCrossing(chain, touches, asItStands, nullptr);
}

std::optional<std::pair<double, double>> FindLiveSelfCrossing(const ProfileList& chain, bool* touches, bool* asItStands,
                                                              std::vector<offset_detail::FlatElement>* flat) {
    const std::size_t n = chain.size();
    if (asItStands != nullptr) *asItStands = false;
    if (flat != nullptr) flat->clear();
    // (Else the live elements, snapped.)
    const auto ofLive = [&] {
        ProfileList live = chain;
        offset_detail::SnapLiveElements(live, true);
        std::erase_if(live, [](const ProfileElement& e) { return e.skip; });
        return FindSelfCrossing(live, touches);
    };
    if (n == 0) return ofLive();
    // The chain's curves, made first: an element has length and radius where
    // its ends, and an arc's centre and its ends, are clearly apart in them.
    // In one pass with the tests (each curve as MakeCurves makes it), and
    // with what is made of each curve while it is at hand: the elements in
    // double for the checks of the offsets, while every element so far cuts
    // and starts at the very end before it (`flatten`), and, where the chain
    // has more than two elements (two may be arcs round about), the verdict
    // on each element and the one before it, in order as CrossingOfCurves
    // judges them, until one shows a crossing. (Where the chain is taken
    // live after all, neither counts.)
    if (touches != nullptr) *touches = false;
    Curves curves(n);
    PairJudge judge(chain, curves, touches);
    const bool neighbours = n > 2;
    bool crossed = false;
    bool identical = true;  // every start the end before it to the digit
    bool flatten = flat != nullptr;
    if (flatten) flat->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const ProfileElement& e = chain[k];
        const DecPoint& before = chain[k == 0 ? n - 1 : k - 1].seg.p2;
        const bool same = e.seg.p1.x.Identical(before.x) && e.seg.p1.y.Identical(before.y);
        const Curve<Approx>& c = curves.Make(k, e, same && k > 0 ? &curves[k - 1].p2 : nullptr);
        identical = identical && same;
        if (e.skip || (!same && !(e.seg.p1 == before)) ||
            (!(ClearlyApartAt10(c.p1, c.p2) &&
               (e.isline || (ClearlyApartAt10(c.c, c.p1) && ClearlyApartAt10(c.c, c.p2)))) &&
             offset_detail::Degenerate(e))) {
            if (flat != nullptr) flat->clear();
            return ofLive();
        }
        // (Every element cutting, as Flat makes each: its start, end and
        // centre the nearest doubles the curves hold, a start that is the
        // end before it to the digit that end's.)
        flatten = flatten && same && e.cut;
        if (flatten) {
            offset_detail::FlatElement& f = (*flat)[k];
            f.x1 = c.p1.x.v, f.y1 = c.p1.y.v, f.x2 = c.p2.x.v, f.y2 = c.p2.y.v;
            f.line = e.isline;
            if (!f.line) offset_detail::FlatArcInto(f, e, c.c.x.v, c.c.y.v);
            offset_detail::NearSource::FinishOne(f, n);  // (as Finish does, in the same pass)
        }
        if (neighbours && k > 0 && !crossed) crossed = judge(k - 1, k).has_value();
    }
    if (asItStands != nullptr) *asItStands = identical;
    if (flat != nullptr && !flatten) flat->clear();
    if (!neighbours) {
        if (touches != nullptr) *touches = false;
        if (n < 2 || TwoArcsRoundAbout(chain)) return std::nullopt;
    }
    return CrossingOfCurves(chain, curves, judge, touches, neighbours ? &crossed : nullptr);
}

}  // namespace morv
