// The measure of results against their sources (offset_measure.h).
//
// Distances: the nearest two elements come is at an end of one of them, at a
// point where they meet, or at a pair of inner points whose join is square
// to both (for a line and an arc, the arc's points on the normal of the line
// through its centre; for two arcs, their points on the line of their
// centres). Every such point is tried; which side: the source's winding
// about a point of each path of the result, the path keeping away from the
// source all along (so all of it lies on that side).
#include "toolpath/offset_measure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace morv::offset_measure {

namespace {

constexpr double kPiHere = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPiHere;
// Consecutive source elements a run's box holds at the lowest level.
constexpr std::size_t kLeaf = 8;

struct Pt {
    double x, y;
};

// (Coordinates stay far inside the range where squares overflow or lose
// their digits: the engine holds them below 1e15.)
double Len(double x, double y) { return std::sqrt(x * x + y * y); }

// The runs still to look into, by level and index: a run goes down to its
// two halves, so at most two a level wait.
struct RunStack {
    // (Left unset: each is written before it is read.)
    uint32_t level[2 * 64 + 2];
    std::size_t index[2 * 64 + 2];
    std::size_t size = 0;
    bool empty() const { return size == 0; }
    void emplace_back(std::size_t l, std::size_t i) {
        level[size] = static_cast<uint32_t>(l);
        index[size++] = i;
    }
    std::pair<std::size_t, std::size_t> back() const { return {level[size - 1], index[size - 1]}; }
    void pop_back() { --size; }
};

// Whether the direction (vx, vy) from an arc's centre lies within its span:
// told by its sides of the directions of the arc's ends (a point on the
// bound may be told either way: the ends are measured on their own).
[[gnu::always_inline]] inline bool InSpan(const Prepared& e, double vx, double vy) {
    if (e.full) return true;
    double fromStart = e.ux * vy - e.uy * vx, toEnd = vx * e.wy - vy * e.wx;
    if (e.turn < 0) fromStart = -fromStart, toEnd = -toEnd;
    if (!e.wide) return fromStart >= 0 && toEnd >= 0;
    return fromStart >= 0 || toEnd >= 0;
}

void Prepare(const Element& e, Prepared& p) {
    p.x1 = e.x1, p.y1 = e.y1, p.x2 = e.x2, p.y2 = e.y2;
    p.dx = e.x2 - e.x1, p.dy = e.y2 - e.y1, p.l2 = p.dx * p.dx + p.dy * p.dy;
    p.bx0 = std::min(e.x1, e.x2), p.by0 = std::min(e.y1, e.y2);
    p.bx1 = std::max(e.x1, e.x2), p.by1 = std::max(e.y1, e.y2);
    p.arc = !e.line && e.r > 0;
    p.cx = p.cy = p.r = p.ux = p.uy = p.wx = p.wy = p.wl = p.dev = p.size = 0;
    p.wide = p.full = false;
    p.turn = 0;
    p.angle = e.turn;
    if (!p.arc) {
        p.len = Len(e.x2 - e.x1, e.y2 - e.y1);
        // (A line is its own chord: what rounding may move it by.)
        p.bulge = 1e-13 * (std::fabs(e.x1) + std::fabs(e.y1) + std::fabs(e.x2) + std::fabs(e.y2));
        return;
    }
    p.len = 0;
    p.cx = e.cx, p.cy = e.cy, p.r = e.r;
    p.ux = e.x1 - e.cx, p.uy = e.y1 - e.cy, p.wx = e.x2 - e.cx, p.wy = e.y2 - e.cy;
    p.full = std::fabs(e.turn) >= kTwoPi;
    p.wide = std::fabs(e.turn) > kPiHere;
    p.turn = e.turn > 0 ? 1 : e.turn < 0 ? -1 : 0;
    p.size = e.r + std::fabs(e.cx) + std::fabs(e.cy);
    p.wl = Len(p.wx, p.wy);
    p.dev = std::fabs(p.wl - e.r);
    // How far its points lie from its chord: an arc of less than a quarter
    // turn (by the directions of its ends, its way) lies over its chord, at
    // most its sagitta from it (and where the end lies off the circle, the
    // chord to it is within that of the chord to the circle's point, whose
    // sagitta is within that again).
    const double across = (p.ux * p.wy - p.uy * p.wx) * (p.turn < 0 ? -1 : 1);
    if (!p.full && !p.wide && across > 0 && p.ux * p.wx + p.uy * p.wy > 0) {
        const double half = Len(e.x2 - e.x1, e.y2 - e.y1) / 2;
        p.bulge = e.r - std::sqrt(std::max(0.0, e.r * e.r - half * half)) + 2 * p.dev + 1e-12 * p.size;
        // Its box: its chord's, widened by so much.
        p.bx0 -= p.bulge, p.by0 -= p.bulge, p.bx1 += p.bulge, p.by1 += p.bulge;
        return;
    }
    p.bulge = std::numeric_limits<double>::infinity();
    // The box: the ends, and the points of its circle on the axes through
    // its centre where it holds them.
    const double m = 1e-12 * p.size + p.dev;
    const Pt quarter[4] = {{e.cx + e.r, e.cy}, {e.cx, e.cy + e.r}, {e.cx - e.r, e.cy}, {e.cx, e.cy - e.r}};
    for (const Pt& q : quarter) {
        if (!InSpan(p, q.x - e.cx, q.y - e.cy)) continue;
        p.bx0 = std::min(p.bx0, q.x), p.by0 = std::min(p.by0, q.y);
        p.bx1 = std::max(p.bx1, q.x), p.by1 = std::max(p.by1, q.y);
    }
    p.bx0 -= m, p.by0 -= m, p.bx1 += m, p.by1 += m;
}

Prepared Prepare(const Element& e) {
    Prepared p;
    Prepare(e, p);
    return p;
}

// The nearest point of an element to p, and how far it lies.
std::pair<double, Pt> Nearest(const Prepared& e, double px, double py) {
    if (!e.arc) {
        const double dx = e.x2 - e.x1, dy = e.y2 - e.y1, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((px - e.x1) * dx + (py - e.y1) * dy) / l2, 0.0, 1.0) : 0;
        const Pt q{e.x1 + t * dx, e.y1 + t * dy};
        return {Len(px - q.x, py - q.y), q};
    }
    const double vx = px - e.cx, vy = py - e.cy, h = Len(vx, vy);
    if (h > 0 && InSpan(e, vx, vy)) return {std::fabs(h - e.r), Pt{e.cx + vx / h * e.r, e.cy + vy / h * e.r}};
    const double d1 = Len(px - e.x1, py - e.y1), d2 = Len(px - e.x2, py - e.y2);
    return d1 <= d2 ? std::pair{d1, Pt{e.x1, e.y1}} : std::pair{d2, Pt{e.x2, e.y2}};
}

// Whether a box lies `limit` or more from the box `eb` (x0, y0, x1, y1): one
// wholly outside `eb` widened by the limit is passed over at once, one
// within it by its corner's distance.
class FarFrom {
public:
    FarFrom(const std::array<double, 4>& eb, double limit)
        : eb_(eb), limit_(limit), wide_{eb[0] - limit, eb[1] - limit, eb[2] + limit, eb[3] + limit} {}
    bool operator()(double x0, double y0, double x1, double y1) const {
        if (x0 >= wide_[2] || x1 <= wide_[0] || y0 >= wide_[3] || y1 <= wide_[1]) return true;
        const double dx = std::max({0.0, x0 - eb_[2], eb_[0] - x1});
        const double dy = std::max({0.0, y0 - eb_[3], eb_[1] - y1});
        return dx * dx + dy * dy >= limit_ * limit_;
    }
    template <class Box>
    bool operator()(const Box& b) const {
        return (*this)(b.x0, b.y0, b.x1, b.y1);
    }

private:
    std::array<double, 4> eb_;
    double limit_;
    std::array<double, 4> wide_;
};

// The nearest pair of points, of which the one on `e` is given, among the
// candidates below; `best` holds the nearest so far.
struct Best {
    double d = std::numeric_limits<double>::infinity();
    Pt at{0, 0};
    void Take(double dist, Pt p) {
        if (dist < d) d = dist, at = p;
    }
};

// Where the line of `l` meets the circle of `a`, within the line's length
// and the arc's span.
void LineMeetsArc(const Prepared& l, const Prepared& a, Best& best) {
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, A = dx * dx + dy * dy;
    if (!(A > 0)) return;
    const double fx = l.x1 - a.cx, fy = l.y1 - a.cy;
    const double B = 2 * (dx * fx + dy * fy), C = fx * fx + fy * fy - a.r * a.r;
    const double disc = B * B - 4 * A * C;
    if (disc < 0) return;
    const double s = std::sqrt(disc);
    for (const double t : {(-B - s) / (2 * A), (-B + s) / (2 * A)}) {
        if (t < 0 || t > 1) continue;
        const Pt p{l.x1 + t * dx, l.y1 + t * dy};
        if (InSpan(a, p.x - a.cx, p.y - a.cy)) best.Take(0, p);
    }
}

// The arc's points on the normal of the line through its centre, where
// the line's foot of them lies within it: `onLine` tells which of the two
// the point taken lies on.
void LineSquareToArc(const Prepared& l, const Prepared& a, bool onLine, Best& best) {
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, len = l.len;
    if (!(len > 0)) return;
    const double nx = -dy / len, ny = dx / len;
    for (const double s : {1.0, -1.0}) {
        const Pt m{a.cx + s * a.r * nx, a.cy + s * a.r * ny};
        if (!InSpan(a, m.x - a.cx, m.y - a.cy)) continue;
        const double t = ((m.x - l.x1) * dx + (m.y - l.y1) * dy) / (len * len);
        if (t < 0 || t > 1) continue;
        const Pt f{l.x1 + t * dx, l.y1 + t * dy};
        best.Take(Len(m.x - f.x, m.y - f.y), onLine ? f : m);
    }
}

void ArcsMeet(const Prepared& e, const Prepared& s, Best& best) {
    const double dx = s.cx - e.cx, dy = s.cy - e.cy, D = Len(dx, dy);
    if (!(D > 0)) return;
    const double ux = dx / D, uy = dy / D;
    // Where the circles meet.
    if (D <= e.r + s.r && D >= std::fabs(e.r - s.r)) {
        const double along = (D * D + e.r * e.r - s.r * s.r) / (2 * D);
        const double h = std::sqrt(std::max(0.0, e.r * e.r - along * along));
        for (const double k : {1.0, -1.0}) {
            const Pt p{e.cx + along * ux - k * h * uy, e.cy + along * uy + k * h * ux};
            if (InSpan(e, p.x - e.cx, p.y - e.cy) && InSpan(s, p.x - s.cx, p.y - s.cy)) best.Take(0, p);
        }
    }
    // Their points on the line of their centres.
    for (const double a : {1.0, -1.0}) {
        const Pt p{e.cx + a * e.r * ux, e.cy + a * e.r * uy};
        if (!InSpan(e, p.x - e.cx, p.y - e.cy)) continue;
        for (const double b : {1.0, -1.0}) {
            const Pt q{s.cx + b * s.r * ux, s.cy + b * s.r * uy};
            if (InSpan(s, q.x - s.cx, q.y - s.cy)) best.Take(Len(p.x - q.x, p.y - q.y), p);
        }
    }
}

// Whether two segments cross (each one's ends on either side of the other).
bool LinesCross(const Prepared& a, const Prepared& b, Pt& at) {
    const double rx = a.x2 - a.x1, ry = a.y2 - a.y1, sx = b.x2 - b.x1, sy = b.y2 - b.y1;
    const double d = rx * sy - ry * sx;
    if (d == 0) return false;
    const double qx = b.x1 - a.x1, qy = b.y1 - a.y1;
    const double t = (qx * sy - qy * sx) / d, u = (qx * ry - qy * rx) / d;
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    at = {a.x1 + t * rx, a.y1 + t * ry};
    return true;
}

// The least and greatest of ax (x - ox) + ay (y - oy) over the points of
// `s` (`alen`: the length of (ax, ay)): at its ends, or for an arc where
// its direction from the centre is (ax, ay) or the opposite.
std::pair<double, double> Spread(const Prepared& s, double ox, double oy, double ax, double ay, double alen) {
    const double a = ax * (s.x1 - ox) + ay * (s.y1 - oy), b = ax * (s.x2 - ox) + ay * (s.y2 - oy);
    double lo = std::min(a, b), hi = std::max(a, b);
    if (s.arc) {
        const double c = ax * (s.cx - ox) + ay * (s.cy - oy), across = s.r * alen;
        if (InSpan(s, ax, ay)) hi = std::max(hi, c + across);
        if (InSpan(s, -ax, -ay)) lo = std::min(lo, c - across);
    }
    return {lo, hi};
}

// Whether all of `s` lies `limit` or more to one side of the line through
// the line `l`: then no point of it comes so near to l.
bool BeyondLine(const Prepared& l, const Prepared& s, double limit) {
    if (!(l.len > 0)) return false;
    const double reach = limit * l.len;
    const auto [lo, hi] = Spread(s, l.x1, l.y1, -(l.y2 - l.y1), l.x2 - l.x1, l.len);
    return lo >= reach || hi <= -reach;
}

// Whether `s` keeps `limit` or more from the line `l`, where it lies
// wholly before l's start or wholly past its end along it: then every
// point of it is nearest that end, and the nearest it comes to l is the
// nearest it comes to that end.
bool PastEnds(const Prepared& l, const Prepared& s, double limit) {
    if (!(l.len > 0)) return false;
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    const auto [lo, hi] = Spread(s, l.x1, l.y1, dx, dy, l.len);
    // (An arc's points by its end that lies off its circle are told by
    // that end, so much more is asked.)
    if (hi <= 0) return Nearest(s, l.x1, l.y1).first >= limit + s.dev;
    if (lo >= dx * dx + dy * dy) return Nearest(s, l.x2, l.y2).first >= limit + s.dev;
    return false;
}

// Whether `s` keeps `limit` or more from the arc `a`, where no point of it
// lies in a direction from a's centre strictly within a's span (all of it
// on the far side of the line of one end's direction, for an arc of at
// most a half turn; of both, for a longer one): then every point of it is
// nearest an end of a, and the nearest it comes to a is the nearest it
// comes to a's ends. (Where an arc's end lies off its circle, a point in
// the direction of that end is measured to its circle, and s's points by
// such an end are told by that end: so much more is asked.)
bool OutsideSpan(const Prepared& a, const Prepared& s, double limit) {
    if (a.full) return false;
    const double sign = a.turn < 0 ? -1 : 1;
    // (Of both bounds the span must lie on the side its turn says: an arc
    // whose ends' directions say otherwise is left to the full measure.)
    const double across = sign * (a.ux * a.wy - a.uy * a.wx);
    if (a.wide ? !(across < 0) : !(across > 0)) return false;
    const double fromStart = Spread(s, a.cx, a.cy, -sign * a.uy, sign * a.ux, a.r).second;
    const double toEnd = Spread(s, a.cx, a.cy, sign * a.wy, -sign * a.wx, a.wl).second;
    const bool outside = a.wide ? fromStart <= 0 && toEnd <= 0 : fromStart <= 0 || toEnd <= 0;
    if (!outside) return false;
    const double d = std::min(Nearest(s, a.x1, a.y1).first, Nearest(s, a.x2, a.y2).first);
    return d >= limit + a.dev + s.dev + 1e-14 * (a.size + s.size);
}

// Whether every point of the arc `a` lies `limit` or more off the circle
// about (cx, cy) of radius `r`: how far its points lie from that centre
// runs between its ends' and those of its points on the line through both
// centres, where they lie within it.
bool ArcOffCircle(const Prepared& a, double cx, double cy, double r, double limit) {
    const double d1 = Len(a.x1 - cx, a.y1 - cy), d2 = Len(a.x2 - cx, a.y2 - cy);
    double lo = std::min(d1, d2), hi = std::max(d1, d2);
    const double ux = cx - a.cx, uy = cy - a.cy, D = Len(ux, uy);
    if (D > 0) {
        if (InSpan(a, ux, uy)) lo = std::min(lo, std::fabs(D - a.r));
        if (InSpan(a, -ux, -uy)) hi = std::max(hi, D + a.r);
    }
    return lo - r >= limit || r - hi >= limit;
}

// Whether the line `l` keeps `limit` or more from the arc `a`, told from
// a's circle alone: every point of the line lies at least its line's
// distance from the centre, and at most its farther end's.
bool LineFarFromCircle(const Prepared& l, const Prepared& a, double limit) {
    if (l.len > 0) {
        const double h = std::fabs((l.x2 - l.x1) * (a.cy - l.y1) - (l.y2 - l.y1) * (a.cx - l.x1)) / l.len;
        if (h - a.r >= limit) return true;
    }
    const double farEnd = std::max(Len(l.x1 - a.cx, l.y1 - a.cy), Len(l.x2 - a.cx, l.y2 - a.cy));
    return a.r - farEnd >= limit;
}

// Whether the point p lies `need` or more from the chord of `c` (the
// nearest point of a segment is its foot on it, or the end nearer it).
[[gnu::always_inline]] inline bool PointClearOfChord(double px, double py, const Prepared& c, double need2) {
    const double ax = px - c.x1, ay = py - c.y1, along = ax * c.dx + ay * c.dy;
    if (along <= 0) return ax * ax + ay * ay >= need2;
    if (along >= c.l2) {
        const double bx = px - c.x2, by = py - c.y2;
        return bx * bx + by * by >= need2;
    }
    const double across = ax * c.dy - ay * c.dx;
    return across * across >= need2 * c.l2;
}

// Whether the chords of `e` and `s` (a line is its own) lie far enough
// apart that, with how far each element lies from its chord, the elements
// keep `limit` apart: where two segments do not cross, the nearest they
// come is at an end of one.
[[gnu::always_inline]] inline bool ChordsApart(const Prepared& e, const Prepared& s, double limit) {
    const double need = limit + e.bulge + s.bulge;
    if (!(need < std::numeric_limits<double>::infinity())) return false;
    const double need2 = need * need;
    if (!PointClearOfChord(e.x1, e.y1, s, need2) || !PointClearOfChord(e.x2, e.y2, s, need2) ||
        !PointClearOfChord(s.x1, s.y1, e, need2) || !PointClearOfChord(s.x2, s.y2, e, need2))
        return false;
    // (Clear at every end: they cross only where each one's ends lie on
    // either side of the other.)
    const double o1 = e.dx * (s.y1 - e.y1) - e.dy * (s.x1 - e.x1), o2 = e.dx * (s.y2 - e.y1) - e.dy * (s.x2 - e.x1);
    if (o1 * o2 > 0) return true;
    const double o3 = s.dx * (e.y1 - s.y1) - s.dy * (e.x1 - s.x1), o4 = s.dx * (e.y2 - s.y1) - s.dy * (e.x2 - s.x1);
    return o3 * o4 > 0;
}

// Whether all of the line `s` lies `limit` or more to one side of the
// line through the line `l` (BeyondLine for two lines).
[[gnu::always_inline]] inline bool LineBeyondLine(const Prepared& l, const Prepared& s, double limit) {
    const double reach = limit * l.len;
    const double a = l.dx * (s.y1 - l.y1) - l.dy * (s.x1 - l.x1), b = l.dx * (s.y2 - l.y1) - l.dy * (s.x2 - l.x1);
    return l.len > 0 && ((a >= reach && b >= reach) || (a <= -reach && b <= -reach));
}

// Whether `e` and `s` are told `limit` or more apart without their exact
// distance, by the bounds above, the cheaper first. Every bound is at
// most the distance.
[[gnu::always_inline]] inline bool ApartByBounds(const Prepared& e, const Prepared& s, double limit) {
    if (!e.arc && !s.arc) return LineBeyondLine(e, s, limit) || LineBeyondLine(s, e, limit) || ChordsApart(e, s, limit);
    if (e.arc && s.arc) {
        const double D = Len(s.cx - e.cx, s.cy - e.cy);
        if (D - e.r - s.r >= limit || std::fabs(e.r - s.r) - D >= limit) return true;
        return ChordsApart(e, s, limit) || ArcOffCircle(e, s.cx, s.cy, s.r, limit) ||
               ArcOffCircle(s, e.cx, e.cy, e.r, limit) || OutsideSpan(e, s, limit) || OutsideSpan(s, e, limit);
    }
    const Prepared& l = e.arc ? s : e;
    const Prepared& a = e.arc ? e : s;
    return ChordsApart(l, a, limit) || LineFarFromCircle(l, a, limit) || BeyondLine(l, a, limit) ||
           PastEnds(l, a, limit) || OutsideSpan(a, l, limit);
}

// The nearest `e` comes to `s`, with its point so near.
Best Apart(const Prepared& e, const Prepared& s) {
    Best best;
    for (const Pt p : {Pt{e.x1, e.y1}, Pt{e.x2, e.y2}}) best.Take(Nearest(s, p.x, p.y).first, p);
    for (const Pt p : {Pt{s.x1, s.y1}, Pt{s.x2, s.y2}}) {
        const auto [d, q] = Nearest(e, p.x, p.y);
        best.Take(d, q);
    }
    if (!e.arc && !s.arc) {
        Pt at{};
        if (LinesCross(e, s, at)) best.Take(0, at);
    } else if (!e.arc) {
        LineMeetsArc(e, s, best);
        LineSquareToArc(e, s, true, best);
    } else if (!s.arc) {
        LineMeetsArc(s, e, best);
        LineSquareToArc(s, e, false, best);
    } else {
        ArcsMeet(e, s, best);
    }
    return best;
}

// The angle the element from (x1, y1) to (x2, y2) turns through about p
// (the point off it): an arc's (about (cx, cy) of radius r, turning its
// way `turn`) or, with `arc` false, its chord's.
double AngleAbout(double x1, double y1, double x2, double y2, bool arc, double cx, double cy, double r, int turn,
                  double px, double py) {
    const double ax = x1 - px, ay = y1 - py, bx = x2 - px, by = y2 - py;
    double a = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    if (!arc) return a;
    // From inside its circle an arc turns about the point as it turns about
    // its centre: the angle lies between 0 and a full turn its way.
    if (Len(px - cx, py - cy) < r) {
        if (turn > 0 && a <= 0) a += kTwoPi;
        if (turn < 0 && a >= 0) a -= kTwoPi;
    }
    return a;
}

Pt Middle(const Prepared& e) {
    if (!e.arc) return {(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2};
    const double a = std::atan2(e.y1 - e.cy, e.x1 - e.cx) + e.angle / 2;
    return {e.cx + e.r * std::cos(a), e.cy + e.r * std::sin(a)};
}

double Magnitude(const std::vector<Element>& list) {
    double m = 0;
    for (const Element& e : list)
        m = std::max({m, std::fabs(e.x1), std::fabs(e.y1), std::fabs(e.x2), std::fabs(e.y2)});
    return m;
}

}  // namespace

double MeasureTolerance(double radius, double size) { return 1e-4 * radius + 1e-9 + 1e-12 * size; }

MeasureClock& ThisThreadsMeasureClock() {
    thread_local MeasureClock clock;
    return clock;
}

namespace {

// Adds the time from its making to its end to the thread's clock, where
// it counts.
class Timed {
public:
    Timed() : clock_(ThisThreadsMeasureClock()) {
        if (clock_.counting) start_ = std::chrono::steady_clock::now();
    }
    ~Timed() {
        if (clock_.counting)
            clock_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    MeasureClock& clock_;
    std::chrono::steady_clock::time_point start_{};
};

}  // namespace

namespace {

// The cutting elements of the list, in double, each given to `take` in
// order. (Most elements start where the last ended: its end in double
// serves.)
template <class Take>
void ForEachElement(std::span<const ProfileElement> chain, Take take) {
    const DecPoint* lastEnd = nullptr;
    double endX = 0, endY = 0;
    for (const ProfileElement& e : chain) {
        if (!e.cut || e.skip) continue;
        Element f;
        if (lastEnd != nullptr && e.seg.p1 == *lastEnd) {
            f.x1 = endX, f.y1 = endY;
        } else {
            f.x1 = e.seg.p1.x.ToDouble(), f.y1 = e.seg.p1.y.ToDouble();
        }
        f.x2 = endX = e.seg.p2.x.ToDouble(), f.y2 = endY = e.seg.p2.y.ToDouble();
        lastEnd = &e.seg.p2;
        if (!e.isline) {
            f.cx = e.center.x.ToDouble(), f.cy = e.center.y.ToDouble();
            f.r = Len(f.x1 - f.cx, f.y1 - f.cy);
            f.turn = -e.sweep.ToDouble() * kPiHere / 180;
            f.line = !(f.r > 0);
        }
        take(f);
    }
}

double MagnitudeOf(const Element& e) {
    return std::max({std::fabs(e.x1), std::fabs(e.y1), std::fabs(e.x2), std::fabs(e.y2)});
}

}  // namespace

std::vector<Element> ElementsOf(std::span<const ProfileElement> chain) {
    std::vector<Element> out;
    out.reserve(chain.size());
    ForEachElement(chain, [&](const Element& e) { out.push_back(e); });
    return out;
}

std::vector<Element> ElementsOf(const ElementList& chain, double dx, double dy) {
    const Timed timed;
    std::vector<Element> out;
    out.reserve(chain.size());
    for (const ChainElement& e : chain) {
        if (!e.cut || e.skip) continue;
        Element& f = out.emplace_back();
        f.x1 = e.p1.x + dx, f.y1 = e.p1.y + dy, f.x2 = e.p2.x + dx, f.y2 = e.p2.y + dy;
        if (e.isline) continue;
        f.cx = e.center.x + dx, f.cy = e.center.y + dy;
        f.r = Len(f.x1 - f.cx, f.y1 - f.cy);
        f.turn = -e.sweep * kPiHere / 180;
        f.line = !(f.r > 0);
    }
    return out;
}

SourceMeasure::SourceMeasure(std::vector<Element> source) {
    const Timed timed;
    size_ = Magnitude(source);
    if (source.empty()) return;
    const double gap = 1e-9 * (1 + size_);
    source_.reserve(source.size());
    boxes_.reserve(source.size());
    for (const Element& e : source) {
        Prepared& p = source_.emplace_back();
        Prepare(e, p);
        boxes_.push_back({p.bx0, p.by0, p.bx1, p.by1});
        meanSize_ += (p.bx1 - p.bx0) + (p.by1 - p.by0);
    }
    meanSize_ /= static_cast<double>(source_.size());
    // (Every level above has half the runs of the one below, rounded up.)
    const std::size_t leaves = (source_.size() + kLeaf - 1) / kLeaf;
    runs_.reserve(2 * leaves + 64);
    const auto joins = [&](std::size_t k) {
        return Len(source_[k].x1 - source_[k - 1].x2, source_[k].y1 - source_[k - 1].y2) <= gap;
    };
    for (std::size_t i = 0; i < source_.size(); i += kLeaf) {
        const std::size_t end = std::min(source_.size(), i + kLeaf);
        Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), true};
        for (std::size_t k = i; k < end; ++k) {
            const Prepared& e = source_[k];
            b = {std::min(b.x0, e.bx0), std::min(b.y0, e.by0), std::max(b.x1, e.bx1), std::max(b.y1, e.by1),
                 b.joined && (k == i || joins(k))};
        }
        runs_.push_back(b);
    }
    levels_ = 1;
    levelStart_[1] = runs_.size();
    while (RunsAt(levels_ - 1) > 1) {
        const std::size_t below = levels_ - 1, count = RunsAt(below);
        for (std::size_t i = 0; i < count; i += 2) {
            Box b = RunBox(below, i);
            if (i + 1 < count) {
                const Box& c = RunBox(below, i + 1);
                // (The last element of the first run and the first of the second.)
                const std::size_t span = kLeaf << below;
                b = {std::min(b.x0, c.x0), std::min(b.y0, c.y0), std::max(b.x1, c.x1), std::max(b.y1, c.y1),
                     b.joined && c.joined && joins((i + 1) * span)};
            }
            runs_.push_back(b);
        }
        levelStart_[++levels_] = runs_.size();
    }
}

void SourceMeasure::LeavesNear(const std::array<double, 4>& eb, double limit, std::vector<uint32_t>& leaves) const {
    leaves.clear();
    if (source_.empty()) return;
    const FarFrom far(eb, limit);
    // (Level and index of the runs still to look into.)
    RunStack todo;
    todo.emplace_back(Levels() - 1, 0);
    while (!todo.empty()) {
        const auto [level, index] = todo.back();
        todo.pop_back();
        if (far(RunBox(level, index))) continue;
        if (level == 0) {
            leaves.push_back(static_cast<uint32_t>(index));
            continue;
        }
        for (const std::size_t c : {2 * index + 1, 2 * index})
            if (c < RunsAt(level - 1)) todo.emplace_back(level - 1, c);
    }
}

std::optional<std::pair<double, std::array<double, 2>>> SourceMeasure::NearerIn(const Prepared& e, double limit,
                                                                                 std::span<const uint32_t> leaves) const {
    const FarFrom far({e.bx0, e.by0, e.bx1, e.by1}, limit);
    for (const uint32_t leaf : leaves) {
        if (far(RunBox(0, leaf))) continue;
        const std::size_t end = std::min(source_.size(), (leaf + 1) * kLeaf);
        for (std::size_t k = leaf * kLeaf; k < end; ++k) {
            const auto& b = boxes_[k];
            if (far(b[0], b[1], b[2], b[3])) continue;
            if (auto near = PairNearer(e, k, limit)) return near;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<double, std::array<double, 2>>> SourceMeasure::PairNearer(const Prepared& e, std::size_t k,
                                                                                    double limit) const {
    const Prepared& s = source_[k];
    if (ApartByBounds(e, s, limit)) return std::nullopt;
    // (Arcs' points are as near as the rounding of their centres and radii.)
    const double slack = 1e-14 * (e.size + s.size);
    const Best b = Apart(e, s);
    if (b.d < limit - slack) return std::pair{b.d, std::array<double, 2>{b.at.x, b.at.y}};
    return std::nullopt;
}

std::optional<std::pair<double, std::array<double, 2>>> SourceMeasure::NearerThan(const Element& e,
                                                                                    double limit) const {
    const Prepared p = Prepare(e);
    std::vector<uint32_t> leaves;
    LeavesNear({p.bx0, p.by0, p.bx1, p.by1}, limit, leaves);
    return NearerIn(p, limit, leaves);
}

int SourceMeasure::Winding(double x, double y) const {
    if (source_.empty()) return 0;
    double sum = 0;
    RunStack todo;
    todo.emplace_back(Levels() - 1, 0);
    while (!todo.empty()) {
        const auto [level, index] = todo.back();
        todo.pop_back();
        const Box& b = RunBox(level, index);
        const std::size_t span = kLeaf << level;
        const std::size_t first = index * span, last = std::min(source_.size(), first + span) - 1;
        // A run that joins throughout, in a box the point lies outside,
        // turns about it as its chord does: the box lies within a half
        // turn seen from the point.
        if (RunJoined(level, index) && (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1)) {
            sum += AngleAbout(source_[first].x1, source_[first].y1, source_[last].x2, source_[last].y2, false, 0, 0,
                              0, 0, x, y);
            continue;
        }
        if (level > 0) {
            for (const std::size_t c : {2 * index, 2 * index + 1})
                if (c < RunsAt(level - 1)) todo.emplace_back(level - 1, c);
            continue;
        }
        for (std::size_t k = first; k <= last; ++k) {
            const Prepared& s = source_[k];
            sum += AngleAbout(s.x1, s.y1, s.x2, s.y2, s.arc, s.cx, s.cy, s.r, s.turn, x, y);
        }
    }
    return static_cast<int>(std::lround(sum / kTwoPi));
}

// (The result's elements made ready go into a list kept for the thread: a
// preview measures one result after another; one of many elements is not
// kept.)
namespace {
std::vector<Prepared>& ResultList() {
    thread_local std::vector<Prepared> list;
    list.clear();
    return list;
}
void Release(std::vector<Prepared>& list) {
    if (list.capacity() > (std::size_t{1} << 14)) std::vector<Prepared>().swap(list);
}
}  // namespace

std::optional<Fault> SourceMeasure::FirstFault(std::span<const ProfileElement> result, double radius,
                                               Side side) const {
    const Timed timed;
    std::vector<Prepared>& list = ResultList();
    list.reserve(result.size());
    double size = size_;
    ForEachElement(result, [&](const Element& e) {
        Prepare(e, list.emplace_back());
        size = std::max(size, MagnitudeOf(e));
    });
    std::optional<Fault> fault = FaultOf(list, size, radius, side);
    Release(list);
    return fault;
}

std::optional<Fault> SourceMeasure::FirstFault(const std::vector<Element>& result, double radius, Side side) const {
    std::vector<Prepared>& list = ResultList();
    list.reserve(result.size());
    for (const Element& e : result) Prepare(e, list.emplace_back());
    std::optional<Fault> fault = FaultOf(list, std::max(size_, Magnitude(result)), radius, side);
    Release(list);
    return fault;
}

std::optional<Fault> SourceMeasure::FaultOf(const std::vector<Prepared>& result, double size, double radius,
                                            Side side) const {
    if (source_.empty() || result.empty()) return std::nullopt;
    const double limit = radius - MeasureTolerance(radius, size);
    if (!(limit > 0)) return std::nullopt;
    // A long line is looked up in pieces about as long as the source's
    // elements (or twice the limit): its box, slanting, would take in many
    // elements far from it.
    const double piece = std::max(meanSize_, 2 * limit);
    // The pieces are looked up a few consecutive ones at a time: the runs
    // near the box of all of them hold every run near each (most often the
    // same few), found in one pass down the boxes of runs; where they are
    // many, each piece looks on its own.
    constexpr std::size_t kGroup = 8, kFewRuns = 24;
    std::array<const Prepared*, kGroup> group;
    // (Pieces of long lines, made here.)
    std::array<Prepared, kGroup> pieces;
    std::size_t grouped = 0;
    std::vector<uint32_t> leaves, ownLeaves, near;
    leaves.reserve(4 * kFewRuns);
    near.reserve(kLeaf * kFewRuns);
    const auto lookUp = [&]() -> std::optional<Fault> {
        std::array<double, 4> all{group[0]->bx0, group[0]->by0, group[0]->bx1, group[0]->by1};
        for (std::size_t i = 1; i < grouped; ++i) {
            const Prepared& b = *group[i];
            all = {std::min(all[0], b.bx0), std::min(all[1], b.by0), std::max(all[2], b.bx1),
                   std::max(all[3], b.by1)};
        }
        LeavesNear(all, limit, leaves);
        if (leaves.size() > kFewRuns) {
            for (std::size_t i = 0; i < grouped; ++i) {
                const Prepared& e = *group[i];
                LeavesNear({e.bx0, e.by0, e.bx1, e.by1}, limit, ownLeaves);
                if (const auto found = NearerIn(e, limit, ownLeaves))
                    return Fault{Fault::TooNear, found->second[0], found->second[1], found->first};
            }
            grouped = 0;
            return std::nullopt;
        }
        // The source elements near the box of them all, then each piece
        // against those alone.
        near.clear();
        const FarFrom farFromAll(all, limit);
        for (const uint32_t leaf : leaves) {
            const std::size_t end = std::min(source_.size(), (leaf + 1) * kLeaf);
            for (std::size_t k = leaf * kLeaf; k < end; ++k) {
                const auto& b = boxes_[k];
                if (!farFromAll(b[0], b[1], b[2], b[3])) near.push_back(static_cast<uint32_t>(k));
            }
        }
        for (std::size_t i = 0; i < grouped; ++i) {
            const Prepared& e = *group[i];
            const FarFrom far({e.bx0, e.by0, e.bx1, e.by1}, limit);
            for (const uint32_t k : near) {
                const auto& b = boxes_[k];
                if (far(b[0], b[1], b[2], b[3])) continue;
                if (const auto found = PairNearer(e, k, limit))
                    return Fault{Fault::TooNear, found->second[0], found->second[1], found->first};
            }
        }
        grouped = 0;
        return std::nullopt;
    };
    for (const Prepared& e : result) {
        const double len = e.arc ? 0 : e.len;
        const int count = len > 2 * piece ? static_cast<int>(std::min(256.0, std::ceil(len / piece))) : 1;
        for (int k = 0; k < count; ++k) {
            if (count == 1) {
                group[grouped] = &e;
            } else {
                Element part;
                const double t0 = double(k) / count, t1 = double(k + 1) / count;
                part.x1 = e.x1 + (e.x2 - e.x1) * t0, part.y1 = e.y1 + (e.y2 - e.y1) * t0;
                part.x2 = e.x2, part.y2 = e.y2;
                if (k + 1 < count) part.x2 = e.x1 + (e.x2 - e.x1) * t1, part.y2 = e.y1 + (e.y2 - e.y1) * t1;
                Prepare(part, pieces[grouped]);
                group[grouped] = &pieces[grouped];
            }
            if (++grouped == kGroup)
                if (const auto fault = lookUp()) return fault;
        }
    }
    if (grouped > 0)
        if (const auto fault = lookUp()) return fault;
    if (side == Side::Either) return std::nullopt;
    // Every element keeps away from the source: a path of them joined end
    // to start (within half that) lies on one side of it all along.
    for (std::size_t k = 0; k < result.size(); ++k) {
        if (k > 0 && Len(result[k].x1 - result[k - 1].x2, result[k].y1 - result[k - 1].y2) < limit / 2) continue;
        const Pt m = Middle(result[k]);
        const bool inside = (Winding(m.x, m.y) & 1) != 0;
        if (inside != (side == Side::Inside)) return Fault{Fault::WrongSide, m.x, m.y};
    }
    return std::nullopt;
}

}  // namespace morv::offset_measure
