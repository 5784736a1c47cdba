#include "gcode/measure_geometry.h"

#include <algorithm>
#include <cmath>

namespace morv::measure {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The ray's direction: an angle no shape of lines along the axes or at
// simple angles meets end on.
constexpr double kRayCos = 0.9279700090768347;  // cos(0.381966)
constexpr double kRaySin = 0.3727457906212282;  // sin(0.381966)


// Where the angle lies along the arc's sweep, 0 to 1 inside it; the arc's
// own angles are measured from its start in its direction.
double SweepParam(const Piece& p, double angle) {
    double t = (angle - p.a0) * (p.sweep >= 0 ? 1 : -1);
    t = std::fmod(t, kTwoPi);
    if (t < 0) t += kTwoPi;
    const double span = std::fabs(p.sweep);
    if (span >= kTwoPi - 1e-12) return t / span;
    // Just before the start counts as the start.
    if (t > span && t > kTwoPi - 1e-12) return 0;
    return span > 0 ? t / span : (t == 0 ? 0 : 2);
}

}  // namespace

bool InSweep(const Piece& p, Vec q) {
    const double span = std::fabs(p.sweep);
    if (span >= kTwoPi - 1e-12) return true;
    const double s = p.sweep >= 0 ? 1 : -1;
    const Vec u0 = Sub(p.a, p.c), u1 = Sub(p.b, p.c), v = Sub(q, p.c);
    const bool afterStart = s * Cross(u0, v) >= 0, beforeEnd = s * Cross(v, u1) >= 0;
    if (span <= kTwoPi / 2) {
        // Within a half turn: turned from the start, not past the end, and
        // on the arc's side of the centre.
        return afterStart && beforeEnd && (Dot(Add(u0, u1), v) >= 0 || span > kTwoPi / 4);
    }
    // More: anywhere but strictly inside the gap from the end to the start.
    return afterStart || beforeEnd;
}

namespace {

double Angle(Vec c, Vec q) { return std::atan2(q.y - c.y, q.x - c.x); }

// The points where the line a + t d meets the circle (c, r): the t values.
int LineCircle(Vec a, Vec d, Vec c, double r, double t[2]) {
    const Vec f = Sub(a, c);
    const double A = Dot(d, d), B = 2 * Dot(f, d), C = Dot(f, f) - r * r;
    if (A == 0) return 0;
    const double disc = B * B - 4 * A * C;
    if (disc < 0) return 0;
    const double s = std::sqrt(disc);
    t[0] = (-B - s) / (2 * A);
    t[1] = (-B + s) / (2 * A);
    return 2;
}

// The ends of each against the other: what every pair of pieces shares.
Nearest EndsApart(const Piece& p, const Piece& q) {
    Nearest best = PointToPiece(q.a, p);
    const Nearest b = PointToPiece(q.b, p);
    if (b.d < best.d) best = b;
    const Nearest na = PointToPiece(p.a, q), nb = PointToPiece(p.b, q);
    if (na.d < best.d) best = {na.d, p.a};
    if (nb.d < best.d) best = {nb.d, p.b};
    return best;
}

Nearest SegmentToSegment(const Piece& p, const Piece& q) {
    const Vec d1 = Sub(p.b, p.a), d2 = Sub(q.b, q.a);
    const double den = Cross(d1, d2);
    if (den != 0) {
        const Vec w = Sub(q.a, p.a);
        const double t = Cross(w, d2) / den, u = Cross(w, d1) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return {0, Add(p.a, Mul(d1, t))};
    }
    return EndsApart(p, q);
}

// p a segment, q an arc; `segmentFirst` says which the point is wanted on.
Nearest SegmentToArc(const Piece& s, const Piece& a, bool segmentFirst) {
    const Vec d = Sub(s.b, s.a);
    double t[2];
    if (LineCircle(s.a, d, a.c, a.r, t) == 2) {
        for (double ti : t) {
            if (ti < 0 || ti > 1) continue;
            const Vec q = Add(s.a, Mul(d, ti));
            if (InSweep(a, q)) return {0, q};
        }
    }
    Nearest best = EndsApart(segmentFirst ? s : a, segmentFirst ? a : s);
    const double dd = Dot(d, d);
    if (dd > 0) {
        const double tf = Dot(Sub(a.c, s.a), d) / dd;
        if (tf > 0 && tf < 1) {
            const Vec foot = Add(s.a, Mul(d, tf));
            const double fc = Len(Sub(foot, a.c));
            if (fc > 0 && InSweep(a, foot)) {
                const double gap = std::fabs(fc - a.r);
                if (gap < best.d) best = {gap, segmentFirst ? foot : Add(a.c, Mul(Sub(foot, a.c), a.r / fc))};
            }
        }
    }
    return best;
}

Nearest ArcToArc(const Piece& p, const Piece& q) {
    const Vec cc = Sub(q.c, p.c);
    const double dc = Len(cc);
    // Where the circles meet.
    if (dc > 0 && dc <= p.r + q.r && dc >= std::fabs(p.r - q.r)) {
        const double x = (dc * dc + p.r * p.r - q.r * q.r) / (2 * dc);
        const double h = std::sqrt(std::max(0.0, p.r * p.r - x * x));
        const Vec u = Mul(cc, 1 / dc), n{-u.y, u.x};
        for (double sgn : {1.0, -1.0}) {
            const Vec m = Add(p.c, Add(Mul(u, x), Mul(n, sgn * h)));
            if (InSweep(p, m) && InSweep(q, m)) return {0, m};
        }
    }
    Nearest best = EndsApart(p, q);
    if (dc > 0) {
        const Vec u = Mul(cc, 1 / dc);
        for (double sp : {1.0, -1.0}) {
            const Vec m1 = Add(p.c, Mul(u, sp * p.r));
            if (!InSweep(p, m1)) continue;
            for (double sq : {1.0, -1.0}) {
                const Vec m2 = Add(q.c, Mul(u, sq * q.r));
                if (!InSweep(q, m2)) continue;
                const double gap = Len(Sub(m1, m2));
                if (gap < best.d) best = {gap, m1};
            }
        }
    } else {
        // Concentric: the radii apart wherever the sweeps share an angle.
        const double gap = std::fabs(p.r - q.r);
        for (const Vec& e : {q.a, q.b}) {
            const Vec onP = Add(p.c, Mul(Sub(e, q.c), q.r > 0 ? p.r / q.r : 0));
            if (InSweep(p, onP) && gap < best.d) best = {gap, onP};
        }
        for (const Vec& e : {p.a, p.b}) {
            const Vec onQ = Add(q.c, Mul(Sub(e, p.c), p.r > 0 ? q.r / p.r : 0));
            if (InSweep(q, onQ) && gap < best.d) best = {gap, e};
        }
    }
    return best;
}

}  // namespace

double Len(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }

Ball BallOf(const Piece& p) {
    if (!p.arc) return {Mul(Add(p.a, p.b), 0.5), 0.5 * Len(Sub(p.b, p.a))};
    // Up to half a turn the arc lies within its ends' distance of its middle.
    if (std::fabs(p.sweep) > kTwoPi / 2) return {p.c, p.r};
    // Its middle: towards the middle of its chord (or square to it).
    Vec towards = Sub(Mul(Add(p.a, p.b), 0.5), p.c);
    double l = Len(towards);
    if (l < 1e-9 * p.r) {
        // Square to the chord: a counter-clockwise arc bows to the right
        // of its chord's direction, a clockwise one to the left.
        towards = Mul(Sub(p.b, p.a), p.sweep >= 0 ? 1 : -1);
        towards = {towards.y, -towards.x};
        l = Len(towards);
    }
    const Vec mid = l > 0 ? Add(p.c, Mul(towards, p.r / l)) : p.a;
    return {mid, std::max(Len(Sub(p.a, mid)), Len(Sub(p.b, mid)))};
}

bool Apart(const Ball& a, const Ball& b, double d) {
    const Vec between = Sub(a.c, b.c);
    const double reach = a.r + b.r + d;
    return Dot(between, between) > reach * reach;
}

Piece Segment(Vec a, Vec b) {
    Piece p;
    p.a = a;
    p.b = b;
    return p;
}

Piece Arc(Vec c, Vec a, Vec b, bool ccw, bool whole) {
    const double r = Len(Sub(a, c));
    const double a0 = Angle(c, a);
    double sweep = Angle(c, b) - a0;
    if (ccw) {
        while (sweep < 0) sweep += kTwoPi;
        if (sweep == 0 && whole) sweep = kTwoPi;
    } else {
        while (sweep > 0) sweep -= kTwoPi;
        if (sweep == 0 && whole) sweep = -kTwoPi;
    }
    // Its ends as given (the start on its circle by its radius; the end as
    // the move ends, whatever the circle's rounding).
    return {a, b, true, c, r, a0, sweep};
}

Piece ArcOf(Vec c, double r, double a0, double sweep) {
    return {{c.x + r * std::cos(a0), c.y + r * std::sin(a0)},
            {c.x + r * std::cos(a0 + sweep), c.y + r * std::sin(a0 + sweep)},
            true,
            c,
            r,
            a0,
            sweep};
}

Vec PointAt(const Piece& p, double t) {
    if (!p.arc) return Add(p.a, Mul(Sub(p.b, p.a), t));
    const double ang = p.a0 + t * p.sweep;
    return {p.c.x + p.r * std::cos(ang), p.c.y + p.r * std::sin(ang)};
}

Vec TangentAt(const Piece& p, double t) {
    if (!p.arc) {
        const Vec d = Sub(p.b, p.a);
        const double l = Len(d);
        return l > 0 ? Mul(d, 1 / l) : Vec{0, 0};
    }
    const double ang = p.a0 + t * p.sweep;
    const double s = p.sweep >= 0 ? 1 : -1;
    return {-s * std::sin(ang), s * std::cos(ang)};
}

double ParamNearest(const Piece& p, Vec q) {
    if (!p.arc) {
        const Vec d = Sub(p.b, p.a);
        const double dd = Dot(d, d);
        return dd > 0 ? std::clamp(Dot(Sub(q, p.a), d) / dd, 0.0, 1.0) : 0;
    }
    const double t = SweepParam(p, Angle(p.c, q));
    if (t >= 0 && t <= 1) return t;
    return Len(Sub(q, p.a)) <= Len(Sub(q, p.b)) ? 0 : 1;
}

Nearest PointToPiece(Vec q, const Piece& p) {
    if (!p.arc) {
        const Vec at = PointAt(p, ParamNearest(p, q));
        return {Len(Sub(q, at)), at};
    }
    const double dc = Len(Sub(q, p.c));
    if (dc > 0 && InSweep(p, q)) return {std::fabs(dc - p.r), Add(p.c, Mul(Sub(q, p.c), p.r / dc))};
    const double da = Len(Sub(q, p.a)), db = Len(Sub(q, p.b));
    return da <= db ? Nearest{da, p.a} : Nearest{db, p.b};
}

Nearest PieceToPiece(const Piece& first, const Piece& second) {
    if (!first.arc && !second.arc) return SegmentToSegment(first, second);
    if (!first.arc) return SegmentToArc(first, second, true);
    if (!second.arc) return SegmentToArc(second, first, false);
    return ArcToArc(first, second);
}

double FarthestFrom(Vec q, const Piece& p) {
    double far = std::max(Len(Sub(q, p.a)), Len(Sub(q, p.b)));
    if (!p.arc) return far;
    const Vec away = Sub(p.c, q);
    const double l = Len(away);
    const Vec opposite = l > 0 ? Add(p.c, Mul(away, p.r / l)) : p.a;
    if (l == 0 || InSweep(p, opposite)) far = std::max(far, l + p.r);
    return far;
}

namespace {

// How far an arc of radius r bows from its chord, or +infinity beyond half
// a turn (it then reaches past the chord's ends).
double Sagitta(double r, double sweep) {
    if (std::fabs(sweep) > kTwoPi / 2) return HUGE_VAL;
    return r * (1 - std::cos(sweep / 2));
}

// How far (radians) the arc `feed`, seen from the centre of `along` (near
// its own, so that its points turn one way about it too), turns past the
// ends of the sweep of `along`; +infinity where that is more than `slack`
// (it runs off along the other way).
double TurnsPast(const Piece& feed, const Piece& along, double slack) {
    const double dir = along.sweep >= 0 ? 1 : -1;
    const auto param = [&](Vec q) {
        double t = std::fmod((Angle(along.c, q) - along.a0) * dir, kTwoPi);
        return t < 0 ? t + kTwoPi : t;
    };
    const double tA = param(feed.a), tB = param(feed.b);
    const bool same = (feed.sweep >= 0) == (along.sweep >= 0);
    // The turn from its start to its end seen so, the nearest to its own.
    double span = std::fmod(same ? tB - tA : tA - tB, kTwoPi);
    if (span < 0) span += kTwoPi;
    const double own = std::fabs(feed.sweep);
    while (span + kTwoPi / 2 < own) span += kTwoPi;
    if (span - own > kTwoPi / 2) span -= kTwoPi;
    double best = HUGE_VAL;
    for (double start : {tA, tA - kTwoPi}) {
        const double lo = same ? start : start - span;
        const double hi = same ? start + span : start;
        const double past = std::max({0.0, -lo, hi - std::fabs(along.sweep)});
        if (past <= slack) best = std::min(best, past);
    }
    return best;
}

// How far the points of the arc `feed` lie from the circle of `along` at
// the most: their distance from its centre runs between the values at the
// feed's ends and, where the feed passes them, at its points on the line of
// the two centres.
double OffCircle(const Piece& feed, const Piece& along) {
    double lo = HUGE_VAL, hi = 0;
    const auto take = [&](Vec q) {
        const double d = Len(Sub(q, along.c));
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    };
    take(feed.a);
    take(feed.b);
    const Vec between = Sub(feed.c, along.c);
    const double l = Len(between);
    if (l > 0) {
        for (double side : {1.0, -1.0}) {
            const Vec q = Add(feed.c, Mul(between, side * feed.r / l));
            if (InSweep(feed, q)) take(q);
        }
    }
    return std::max(std::fabs(hi - along.r), std::fabs(along.r - lo));
}

}  // namespace

double FarthestBound(const Piece& feed, const Piece& along, double enough) {
    const Nearest na = PointToPiece(feed.a, along);
    if (na.d > enough) return na.d;
    const Nearest nb = PointToPiece(feed.b, along);
    if (nb.d > enough) return nb.d;
    const double ends = std::max(na.d, nb.d);
    const bool point = !feed.arc && feed.a.x == feed.b.x && feed.a.y == feed.b.y;
    if (point) return na.d;
    if (!along.arc) return feed.arc ? ends + Sagitta(feed.r, feed.sweep) : ends;
    if (feed.arc && along.r > 0) {
        // Past an end of `along` by no more than its ends lie off it: the
        // points beyond lie within the overhang's length of the feed's end,
        // which lies `ends` from that end of `along`.
        const double off = OffCircle(feed, along);
        const double past = TurnsPast(feed, along, (ends + off) / along.r + 1e-12);
        if (past < HUGE_VAL) return std::max(off, ends + past * feed.r);
    }
    // The feed's chord beside the chord of the nearest points, which bows
    // from the stretch of `along` between them by its sagitta.
    const double turn = std::fabs(ParamNearest(along, na.at) - ParamNearest(along, nb.at)) * std::fabs(along.sweep);
    if (turn <= kTwoPi / 2) {
        const double chord = Len(Sub(nb.at, na.at));
        const double sag = along.r - std::sqrt(std::max(0.0, along.r * along.r - chord * chord / 4));
        const double own = feed.arc ? Sagitta(feed.r, feed.sweep) : 0;
        return ends + sag + own;
    }
    return HUGE_VAL;
}

int RayCrossings(Vec q, const Piece& p) {
    const Vec dir{kRayCos, kRaySin};
    if (!p.arc) {
        const Vec d = Sub(p.b, p.a);
        const double den = Cross(dir, d);
        if (den == 0) return 0;
        const Vec w = Sub(p.a, q);
        const double s = Cross(w, d) / den;   // along the ray
        const double u = Cross(w, dir) / den;  // along the piece
        return s > 0 && u >= 0 && u < 1 ? 1 : 0;
    }
    double t[2];
    if (LineCircle(q, dir, p.c, p.r, t) != 2 || t[0] == t[1]) return 0;
    int n = 0;
    for (double s : t) {
        if (!(s > 0)) continue;
        const Vec m = Add(q, Mul(dir, s));
        const double u = SweepParam(p, Angle(p.c, m));
        if (u >= 0 && u < 1) ++n;
    }
    return n;
}

Box BoxOf(const Piece& p) {
    Box b{std::min(p.a.x, p.b.x), std::min(p.a.y, p.b.y), std::max(p.a.x, p.b.x), std::max(p.a.y, p.b.y)};
    if (!p.arc) return b;
    const Vec extremes[] = {{p.c.x + p.r, p.c.y}, {p.c.x, p.c.y + p.r}, {p.c.x - p.r, p.c.y}, {p.c.x, p.c.y - p.r}};
    for (const Vec& e : extremes) {
        if (!InSweep(p, e)) continue;
        b.x0 = std::min(b.x0, e.x);
        b.y0 = std::min(b.y0, e.y);
        b.x1 = std::max(b.x1, e.x);
        b.y1 = std::max(b.y1, e.y);
    }
    return b;
}

PieceGrid::PieceGrid(const std::vector<Piece>& pieces) : pieces_(pieces), seen_(pieces.size(), 0) {
    if (pieces_.empty()) return;
    std::vector<Box> boxes;
    boxes.reserve(pieces_.size());
    Box all = BoxOf(pieces_[0]);
    for (const Piece& p : pieces_) {
        const Box b = BoxOf(p);
        boxes.push_back(b);
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
    }
    // About as many cells as pieces, at most 1024 a side.
    double w = std::max(all.x1 - all.x0, 1e-9), h = std::max(all.y1 - all.y0, 1e-9);
    // Pieces beyond any machine's reach (or not numbers): one cell holds all.
    if (!(w < 1e100 && h < 1e100 && std::fabs(all.x0) < 1e100 && std::fabs(all.y0) < 1e100)) {
        w = h = 1;
        all = {0, 0, 0, 0};
    }
    cell_ = std::max(std::sqrt(w * h / static_cast<double>(pieces_.size())), std::max(w, h) / 1024);
    x0_ = all.x0;
    y0_ = all.y0;
    nx_ = static_cast<long long>(w / cell_) + 1;
    ny_ = static_cast<long long>(h / cell_) + 1;
    const std::size_t cells = static_cast<std::size_t>(nx_ * ny_);
    std::vector<std::size_t> count(cells + 1, 0);
    const auto each = [&](const Box& b, auto f) {
        for (long long iy = Cell(b.y0, y0_, ny_); iy <= Cell(b.y1, y0_, ny_); ++iy)
            for (long long ix = Cell(b.x0, x0_, nx_); ix <= Cell(b.x1, x0_, nx_); ++ix)
                f(static_cast<std::size_t>(iy * nx_ + ix));
    };
    for (const Box& b : boxes) each(b, [&](std::size_t k) { ++count[k + 1]; });
    start_.assign(cells + 1, 0);
    for (std::size_t k = 0; k < cells; ++k) start_[k + 1] = start_[k] + count[k + 1];
    items_.assign(start_[cells], 0);
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < boxes.size(); ++i) each(boxes[i], [&](std::size_t k) { items_[fill[k]++] = i; });
}

long long PieceGrid::Cell(double v, double origin, long long count) const {
    const double limit = static_cast<double>(count - 1);
    const double i = std::floor((v - origin) / cell_);
    if (!(i > 0)) return 0;  // below the grid, or not a number
    return static_cast<long long>(std::min(i, limit));
}

}  // namespace morv::measure
