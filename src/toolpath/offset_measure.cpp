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

bool FullTurn(const Element& e) { return std::fabs(e.turn) >= kTwoPi; }

// Whether the direction (vx, vy) from an arc's centre lies within its span:
// told by its sides of the directions of the arc's ends (a point on the
// bound may be told either way: the ends are measured on their own).
bool InSpan(const Element& e, double vx, double vy) {
    if (FullTurn(e)) return true;
    const double ux = e.x1 - e.cx, uy = e.y1 - e.cy, wx = e.x2 - e.cx, wy = e.y2 - e.cy;
    double fromStart = ux * vy - uy * vx, toEnd = vx * wy - vy * wx;
    if (e.turn < 0) fromStart = -fromStart, toEnd = -toEnd;
    if (std::fabs(e.turn) <= kPiHere) return fromStart >= 0 && toEnd >= 0;
    return fromStart >= 0 || toEnd >= 0;
}

// The nearest point of an element to p, and how far it lies.
std::pair<double, Pt> Nearest(const Element& e, double px, double py) {
    if (e.line || !(e.r > 0)) {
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

std::array<double, 4> BoxOf(const Element& e) {
    std::array<double, 4> b{std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
    if (e.line || !(e.r > 0)) return b;
    const double m = 1e-12 * (e.r + std::fabs(e.cx) + std::fabs(e.cy));
    const Pt quarter[4] = {{e.cx + e.r, e.cy}, {e.cx, e.cy + e.r}, {e.cx - e.r, e.cy}, {e.cx, e.cy - e.r}};
    for (const Pt& q : quarter) {
        if (!InSpan(e, q.x - e.cx, q.y - e.cy)) continue;
        b = {std::min(b[0], q.x), std::min(b[1], q.y), std::max(b[2], q.x), std::max(b[3], q.y)};
    }
    return {b[0] - m, b[1] - m, b[2] + m, b[3] + m};
}

// Whether a box lies `limit` or more from the box `eb` (x0, y0, x1, y1): one
// wholly outside `eb` widened by the limit is passed over at once, one
// within it by its corner's distance.
class FarFrom {
public:
    FarFrom(const std::array<double, 4>& eb, double limit)
        : eb_(eb), limit_(limit), wide_{eb[0] - limit, eb[1] - limit, eb[2] + limit, eb[3] + limit} {}
    template <class Box>
    bool operator()(const Box& b) const {
        if (b.x0 >= wide_[2] || b.x1 <= wide_[0] || b.y0 >= wide_[3] || b.y1 <= wide_[1]) return true;
        const double dx = std::max({0.0, b.x0 - eb_[2], eb_[0] - b.x1});
        const double dy = std::max({0.0, b.y0 - eb_[3], eb_[1] - b.y1});
        return dx * dx + dy * dy >= limit_ * limit_;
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
void LineMeetsArc(const Element& l, const Element& a, Best& best) {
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
void LineSquareToArc(const Element& l, const Element& a, bool onLine, Best& best) {
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, len = Len(dx, dy);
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

void ArcsMeet(const Element& e, const Element& s, Best& best) {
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
bool LinesCross(const Element& a, const Element& b, Pt& at) {
    const double rx = a.x2 - a.x1, ry = a.y2 - a.y1, sx = b.x2 - b.x1, sy = b.y2 - b.y1;
    const double d = rx * sy - ry * sx;
    if (d == 0) return false;
    const double qx = b.x1 - a.x1, qy = b.y1 - a.y1;
    const double t = (qx * sy - qy * sx) / d, u = (qx * ry - qy * rx) / d;
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    at = {a.x1 + t * rx, a.y1 + t * ry};
    return true;
}

// Whether all of `s` lies `limit` or more to one side of the line through
// the line `l` (of length `len`): then no point of it comes so near to l.
// An arc reaches farthest either way at its ends or where its direction
// from the centre is square to the line.
bool BeyondLine(const Element& l, double len, const Element& s, double limit) {
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    if (!(len > 0)) return false;
    const double reach = limit * len;
    const auto side = [&](double x, double y) { return dx * (y - l.y1) - dy * (x - l.x1); };
    double lo = side(s.x1, s.y1), hi = lo;
    const double b = side(s.x2, s.y2);
    lo = std::min(lo, b), hi = std::max(hi, b);
    if (!s.line && s.r > 0) {
        // (The side grows fastest along (-dy, dx), by len a unit.)
        const double c = side(s.cx, s.cy), across = s.r * len;
        if (InSpan(s, -dy, dx)) hi = std::max(hi, c + across);
        if (InSpan(s, dy, -dx)) lo = std::min(lo, c - across);
    }
    return lo >= reach || hi <= -reach;
}

// Whether every point of the arc `a` lies `limit` or more off the circle
// about (cx, cy) of radius `r`: how far its points lie from that centre
// runs between its ends' and those of its points on the line through both
// centres, where they lie within it.
bool ArcOffCircle(const Element& a, double cx, double cy, double r, double limit) {
    const double d1 = Len(a.x1 - cx, a.y1 - cy), d2 = Len(a.x2 - cx, a.y2 - cy);
    double lo = std::min(d1, d2), hi = std::max(d1, d2);
    const double ux = cx - a.cx, uy = cy - a.cy, D = Len(ux, uy);
    if (D > 0) {
        if (InSpan(a, ux, uy)) lo = std::min(lo, std::fabs(D - a.r));
        if (InSpan(a, -ux, -uy)) hi = std::max(hi, D + a.r);
    }
    return lo - r >= limit || r - hi >= limit;
}

// Whether the nearest `e` comes to `s` is `limit` or more, told from their
// circles and lines alone (`eLen`, `sLen`: the lengths of those that are
// lines): concentric arcs whose radii differ by so much, a line (or an arc)
// that far from the circle of an arc, or whole inside it so far from it,
// an arc all of whose points lie so far off the other's circle.
// Nothing is skipped that is not so far: every bound is at most the
// distance.
bool FarByCircles(const Element& e, double eLen, const Element& s, double sLen, double limit) {
    const bool eArc = !e.line && e.r > 0, sArc = !s.line && s.r > 0;
    if (eArc && sArc) {
        const double D = Len(s.cx - e.cx, s.cy - e.cy);
        return D - e.r - s.r >= limit || std::fabs(e.r - s.r) - D >= limit ||
               ArcOffCircle(e, s.cx, s.cy, s.r, limit) || ArcOffCircle(s, e.cx, e.cy, e.r, limit);
    }
    if (!eArc && !sArc) return false;
    const Element& l = eArc ? s : e;
    const Element& a = eArc ? e : s;
    const double len = eArc ? sLen : eLen;
    // Every point of the line lies at least its line's distance from the
    // arc's centre, and at most its farther end's.
    if (len > 0) {
        const double h = std::fabs((l.x2 - l.x1) * (a.cy - l.y1) - (l.y2 - l.y1) * (a.cx - l.x1)) / len;
        if (h - a.r >= limit) return true;
    }
    const double farEnd = std::max(Len(l.x1 - a.cx, l.y1 - a.cy), Len(l.x2 - a.cx, l.y2 - a.cy));
    return a.r - farEnd >= limit;
}

// The nearest `e` comes to `s`, with its point so near.
Best Apart(const Element& e, const Element& s) {
    Best best;
    for (const Pt p : {Pt{e.x1, e.y1}, Pt{e.x2, e.y2}}) best.Take(Nearest(s, p.x, p.y).first, p);
    for (const Pt p : {Pt{s.x1, s.y1}, Pt{s.x2, s.y2}}) {
        const auto [d, q] = Nearest(e, p.x, p.y);
        best.Take(d, q);
    }
    const bool eArc = !e.line && e.r > 0, sArc = !s.line && s.r > 0;
    if (!eArc && !sArc) {
        Pt at{};
        if (LinesCross(e, s, at)) best.Take(0, at);
    } else if (!eArc) {
        LineMeetsArc(e, s, best);
        LineSquareToArc(e, s, true, best);
    } else if (!sArc) {
        LineMeetsArc(s, e, best);
        LineSquareToArc(s, e, false, best);
    } else {
        ArcsMeet(e, s, best);
    }
    return best;
}

// The angle the element turns through about p (the point off it).
double AngleAbout(const Element& e, double px, double py) {
    const double ax = e.x1 - px, ay = e.y1 - py, bx = e.x2 - px, by = e.y2 - py;
    double a = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    if (e.line || !(e.r > 0)) return a;
    // From inside its circle an arc turns about the point as it turns about
    // its centre: the angle lies between 0 and a full turn its way.
    if (Len(px - e.cx, py - e.cy) < e.r) {
        if (e.turn > 0 && a <= 0) a += kTwoPi;
        if (e.turn < 0 && a >= 0) a -= kTwoPi;
    }
    return a;
}

Pt Middle(const Element& e) {
    if (e.line || !(e.r > 0)) return {(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2};
    const double a = std::atan2(e.y1 - e.cy, e.x1 - e.cx) + e.turn / 2;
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

std::vector<Element> ElementsOf(std::span<const ProfileElement> chain) {
    std::vector<Element> out;
    out.reserve(chain.size());
    for (const ProfileElement& e : chain) {
        if (!e.cut || e.skip) continue;
        Element& f = out.emplace_back();
        f.x1 = e.seg.p1.x.ToDouble(), f.y1 = e.seg.p1.y.ToDouble();
        f.x2 = e.seg.p2.x.ToDouble(), f.y2 = e.seg.p2.y.ToDouble();
        if (e.isline) continue;
        f.cx = e.center.x.ToDouble(), f.cy = e.center.y.ToDouble();
        f.r = Len(f.x1 - f.cx, f.y1 - f.cy);
        f.turn = -e.sweep.ToDouble() * kPiHere / 180;
        f.line = !(f.r > 0);
    }
    return out;
}

std::vector<Element> ElementsOf(const ElementList& chain, double dx, double dy) {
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

SourceMeasure::SourceMeasure(std::vector<Element> source) : source_(std::move(source)) {
    size_ = Magnitude(source_);
    if (source_.empty()) return;
    const double gap = 1e-9 * (1 + size_);
    boxes_.reserve(source_.size());
    lengths_.reserve(source_.size());
    for (const Element& e : source_) lengths_.push_back(e.line || !(e.r > 0) ? Len(e.x2 - e.x1, e.y2 - e.y1) : 0);
    std::vector<Box>& leaves = levels_.emplace_back();
    std::vector<uint8_t>& leafJoined = joined_.emplace_back();
    for (std::size_t i = 0; i < source_.size(); i += kLeaf) {
        const std::size_t end = std::min(source_.size(), i + kLeaf);
        Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        bool joined = true;
        for (std::size_t k = i; k < end; ++k) {
            const std::array<double, 4> e = BoxOf(source_[k]);
            boxes_.push_back({e[0], e[1], e[2], e[3]});
            b = {std::min(b.x0, e[0]), std::min(b.y0, e[1]), std::max(b.x1, e[2]), std::max(b.y1, e[3])};
            if (k > i)
                joined = joined && Len(source_[k].x1 - source_[k - 1].x2, source_[k].y1 - source_[k - 1].y2) <= gap;
        }
        leaves.push_back(b);
        leafJoined.push_back(joined);
        for (std::size_t k = i; k < end; ++k)
            meanSize_ += (boxes_[k].x1 - boxes_[k].x0) + (boxes_[k].y1 - boxes_[k].y0);
    }
    meanSize_ /= static_cast<double>(source_.size());
    while (levels_.back().size() > 1) {
        const std::vector<Box>& below = levels_.back();
        const std::vector<uint8_t>& belowJoined = joined_.back();
        std::vector<Box> up;
        std::vector<uint8_t> upJoined;
        for (std::size_t i = 0; i < below.size(); i += 2) {
            Box b = below[i];
            bool joined = belowJoined[i] != 0;
            if (i + 1 < below.size()) {
                const Box& c = below[i + 1];
                b = {std::min(b.x0, c.x0), std::min(b.y0, c.y0), std::max(b.x1, c.x1), std::max(b.y1, c.y1)};
                // (The last element of the first run and the first of the second.)
                const std::size_t span = kLeaf << (levels_.size() - 1);
                const std::size_t k = (i + 1) * span;
                joined = joined && belowJoined[i + 1] != 0 &&
                         Len(source_[k].x1 - source_[k - 1].x2, source_[k].y1 - source_[k - 1].y2) <= gap;
            }
            up.push_back(b);
            upJoined.push_back(joined);
        }
        levels_.push_back(std::move(up));
        joined_.push_back(std::move(upJoined));
    }
}

void SourceMeasure::LeavesNear(const std::array<double, 4>& eb, double limit, std::vector<uint32_t>& leaves) const {
    leaves.clear();
    if (source_.empty()) return;
    const FarFrom far(eb, limit);
    // (Level and index of the runs still to look into.)
    RunStack todo;
    todo.emplace_back(levels_.size() - 1, 0);
    while (!todo.empty()) {
        const auto [level, index] = todo.back();
        todo.pop_back();
        if (far(levels_[level][index])) continue;
        if (level == 0) {
            leaves.push_back(static_cast<uint32_t>(index));
            continue;
        }
        for (const std::size_t c : {2 * index + 1, 2 * index})
            if (c < levels_[level - 1].size()) todo.emplace_back(level - 1, c);
    }
}

std::optional<std::pair<double, std::array<double, 2>>> SourceMeasure::NearerIn(const Element& e,
                                                                                 const std::array<double, 4>& eb,
                                                                                 double limit,
                                                                                 std::span<const uint32_t> leaves) const {
    const double eSize = e.line ? 0 : e.r + std::fabs(e.cx) + std::fabs(e.cy);
    const double eLen = e.line || !(e.r > 0) ? Len(e.x2 - e.x1, e.y2 - e.y1) : 0;
    const FarFrom far(eb, limit);
    for (const uint32_t leaf : leaves) {
        if (far(levels_[0][leaf])) continue;
        const std::size_t end = std::min(source_.size(), (leaf + 1) * kLeaf);
        for (std::size_t k = leaf * kLeaf; k < end; ++k) {
            const Element& s = source_[k];
            const Box& sb = boxes_[k];
            if (far(sb)) continue;
            const double sLen = lengths_[k];
            if (FarByCircles(e, eLen, s, sLen, limit)) continue;
            if (eLen > 0 && BeyondLine(e, eLen, s, limit)) continue;
            if (sLen > 0 && BeyondLine(s, sLen, e, limit)) continue;
            // (Arcs' points are as near as the rounding of their centres and radii.)
            const double slack = 1e-14 * (eSize + (s.line ? 0 : s.r + std::fabs(s.cx) + std::fabs(s.cy)));
            const Best b = Apart(e, s);
            if (b.d < limit - slack) return std::pair{b.d, std::array<double, 2>{b.at.x, b.at.y}};
        }
    }
    return std::nullopt;
}

std::optional<std::pair<double, std::array<double, 2>>> SourceMeasure::NearerThan(const Element& e,
                                                                                    double limit) const {
    const std::array<double, 4> eb = BoxOf(e);
    std::vector<uint32_t> leaves;
    LeavesNear(eb, limit, leaves);
    return NearerIn(e, eb, limit, leaves);
}

int SourceMeasure::Winding(double x, double y) const {
    if (source_.empty()) return 0;
    double sum = 0;
    RunStack todo;
    todo.emplace_back(levels_.size() - 1, 0);
    while (!todo.empty()) {
        const auto [level, index] = todo.back();
        todo.pop_back();
        const Box& b = levels_[level][index];
        const std::size_t span = kLeaf << level;
        const std::size_t first = index * span, last = std::min(source_.size(), first + span) - 1;
        // A run that joins throughout, in a box the point lies outside,
        // turns about it as its chord does: the box lies within a half
        // turn seen from the point.
        if (joined_[level][index] != 0 && (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1)) {
            Element chord;
            chord.x1 = source_[first].x1, chord.y1 = source_[first].y1;
            chord.x2 = source_[last].x2, chord.y2 = source_[last].y2;
            sum += AngleAbout(chord, x, y);
            continue;
        }
        if (level > 0) {
            for (const std::size_t c : {2 * index, 2 * index + 1})
                if (c < levels_[level - 1].size()) todo.emplace_back(level - 1, c);
            continue;
        }
        for (std::size_t k = first; k <= last; ++k) sum += AngleAbout(source_[k], x, y);
    }
    return static_cast<int>(std::lround(sum / kTwoPi));
}

std::optional<Fault> SourceMeasure::FirstFault(const std::vector<Element>& result, double radius, Side side) const {
    if (source_.empty() || result.empty()) return std::nullopt;
    const double size = std::max(size_, Magnitude(result));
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
    std::array<Element, kGroup> group;
    std::array<std::array<double, 4>, kGroup> groupBoxes;
    std::size_t grouped = 0;
    std::vector<uint32_t> leaves, ownLeaves;
    leaves.reserve(4 * kFewRuns);
    const auto lookUp = [&]() -> std::optional<Fault> {
        std::array<double, 4> all = groupBoxes[0];
        for (std::size_t i = 1; i < grouped; ++i) {
            const auto& b = groupBoxes[i];
            all = {std::min(all[0], b[0]), std::min(all[1], b[1]), std::max(all[2], b[2]), std::max(all[3], b[3])};
        }
        LeavesNear(all, limit, leaves);
        const bool few = leaves.size() <= kFewRuns;
        for (std::size_t i = 0; i < grouped; ++i) {
            if (!few) LeavesNear(groupBoxes[i], limit, ownLeaves);
            if (const auto near = NearerIn(group[i], groupBoxes[i], limit, few ? leaves : ownLeaves))
                return Fault{Fault::TooNear, near->second[0], near->second[1], near->first};
        }
        grouped = 0;
        return std::nullopt;
    };
    for (const Element& e : result) {
        const double len = e.line ? Len(e.x2 - e.x1, e.y2 - e.y1) : 0;
        const int pieces = len > 2 * piece ? static_cast<int>(std::min(256.0, std::ceil(len / piece))) : 1;
        for (int k = 0; k < pieces; ++k) {
            Element& part = group[grouped];
            part = e;
            if (pieces > 1) {
                const double t0 = double(k) / pieces, t1 = double(k + 1) / pieces;
                part.x1 = e.x1 + (e.x2 - e.x1) * t0, part.y1 = e.y1 + (e.y2 - e.y1) * t0;
                if (k + 1 < pieces) part.x2 = e.x1 + (e.x2 - e.x1) * t1, part.y2 = e.y1 + (e.y2 - e.y1) * t1;
            }
            groupBoxes[grouped++] = BoxOf(part);
            if (grouped == kGroup)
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
