// Any chain of lines and arcs, closed or open, offset out, in, left or right
// or pocketed with any diameter and stepover: nothing may crash or hang, and
// an offset that leaves nothing gives the chains back as they were. Arcs
// come with sweeps from a table, flat ones (0.002 to 0.2 degrees), ones that
// leave the way the chain arrived (a cusp) or go on along it (a tangent
// join), and a few with a wrong centre, as a broken drawing may have.
//
// Of a closed outline whose arcs are sound, told apart from the engine on the
// outline flattened finely: one that clearly crosses itself is refused with a
// message that says so; one that clearly does not (no part of it near another)
// is never refused, but inwards where nothing is left. Where it does not
// clearly cross itself, every offset out or in that is given is made of closed
// loops, every point at the tool's radius from the outline, and a pocket keeps
// at least the radius, the links between its passes too, with every loop of
// it pocketed; both lie on the chosen side, unless a stretch of the
// outline runs along another (which side is inside is then a matter of
// definition). Every answer passes the engine's measure of results
// (offset_measure.h), taken here on the group it gives against the chain,
// where the chain's arcs are sound.
//
// The third byte's top bits may place the outline far from the origin.
//
// Past the side, the first byte may ask for an outline made to be hard
// (Made): a crescent of two arcs of nearly a whole turn, back-steps,
// zig-zags, spikes and slits along a side, a line crossing an arc a hair
// from their shared end. Those known to cross are refused naming the
// point; the others are offset, but where nothing is left or the refusal
// names a place, and every offset out or in is checked against the
// distance rule: points of the true offset's region lie inside its loops
// and no others (no loop missing); a pocket with a step of at most the
// radius leaves nothing standing that the tool can reach. Among them,
// fingers meeting at one point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_measure.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

constexpr double kFuzzPi = 3.14159265358979323846;

struct P {
    double x, y;
};

// A broken promise: says which, for the one reading the crash.
void Require(bool kept, const char* what, const std::string& failure = "") {
    if (kept) return;
    std::fprintf(stderr, "offset_fuzz: %s (%s)\n", what, failure.c_str());
    __builtin_trap();
}

double Radius(const ChainElement& e) { return std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y); }

// The direction in which an element leaves its end.
P EndTangent(const ChainElement& e) {
    if (e.isline) {
        const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y, l = std::hypot(dx, dy);
        return l > 0 ? P{dx / l, dy / l} : P{1, 0};
    }
    const double rx = e.p2.x - e.center.x, ry = e.p2.y - e.center.y, r = std::hypot(rx, ry);
    if (!(r > 0)) return {1, 0};
    return e.sweep > 0 ? P{ry / r, -rx / r} : P{-ry / r, rx / r};  // positive sweeps run clockwise
}

// An arc from a to b turning `sweep` degrees (positive clockwise).
void MakeArc(ChainElement& e, double sweep) {
    const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y, chord = std::hypot(dx, dy);
    const double half = std::fabs(sweep) / 2 * kFuzzPi / 180;
    const double h = chord / (2 * std::sin(half)) * std::cos(half) / chord;
    const double side = sweep > 0 ? 1 : -1;  // the centre lies right of a->b for a clockwise arc
    e.center = {(e.p1.x + e.p2.x) / 2 + side * h * dy, (e.p1.y + e.p2.y) / 2 - side * h * dx, 0};
    e.sweep = sweep;
    e.isline = false;
}

// Three bytes an element: the next point on a small grid, and what joins
// it: a line, an arc of a sweep from the table or a flat one (low three
// bits), an arc leaving the way the chain arrived (0x40) or going on along
// it (0x20), an arc with a wrong centre (0x80).
GroupChain Decode(const uint8_t* d, size_t n, bool& sound, double& arcRadius) {
    GroupChain row;
    sound = true;
    arcRadius = 1e300;
    double x = 0, y = 0;
    for (size_t i = 0; i + 3 <= n; i += 3) {
        ChainElement e;
        e.cut = true;
        e.isline = true;
        e.p1 = {x, y, 0};
        x = static_cast<double>(d[i] % 16) - 8;
        y = static_cast<double>(d[i + 1] % 16) - 8;
        e.p2 = {x, y, 0};
        const uint8_t kind = d[i + 2];
        static const double sweeps[8] = {0, 0, 90, -90, 180, -45, 300, 0};
        double sweep = sweeps[kind % 8];
        if (kind % 8 == 7) sweep = ((kind & 0x10) != 0 ? 1 : -1) * (0.002 + 0.198 * ((kind >> 3) % 2) + 0.01 * (d[i] >> 4));
        const double cx = e.p2.x - e.p1.x, cy = e.p2.y - e.p1.y;
        if ((kind & 0x60) != 0 && !row.elements.empty() && (cx != 0 || cy != 0)) {
            // The arc whose start leaves along s turns by twice the angle
            // from s to its chord.
            P s = EndTangent(row.elements.back());
            if ((kind & 0x40) != 0) s = {-s.x, -s.y};
            const double turn = 2 * std::atan2(s.x * cy - s.y * cx, s.x * cx + s.y * cy) * 180 / kFuzzPi;
            sweep = std::fabs(turn) > 1e-6 && std::fabs(turn) < 359.9 ? -turn : 0;
        }
        if (sweep != 0 && (cx != 0 || cy != 0)) {
            MakeArc(e, sweep);
            if (kind & 0x80) {
                e.center.x += 0.25;
                sound = false;
            }
            arcRadius = std::min(arcRadius, Radius(e));
        }
        row.elements.push_back(e);
    }
    return row;
}

// The chain as a polyline: arcs in chords of at most `stepDeg` degrees
// that keep within `sagitta` of the arc.
std::vector<P> Polyline(const std::vector<ChainElement>& elements, double stepDeg, double sagitta) {
    std::vector<P> out;
    for (const ChainElement& e : elements) {
        if (out.empty()) out.push_back({e.p1.x, e.p1.y});
        if (e.isline) {
            out.push_back({e.p2.x, e.p2.y});
            continue;
        }
        const double r = Radius(e);
        const double a1 = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x);
        const double step = std::min(stepDeg * kFuzzPi / 180, sagitta < r ? 2 * std::acos(1 - sagitta / r) : kFuzzPi);
        const int n = std::min(20000, std::max(1, static_cast<int>(std::ceil(std::fabs(e.sweep) * kFuzzPi / 180 / step))));
        for (int k = 1; k < n; ++k) {
            const double a = a1 - e.sweep * kFuzzPi / 180 * k / n;
            out.push_back({e.center.x + r * std::cos(a), e.center.y + r * std::sin(a)});
        }
        out.push_back({e.p2.x, e.p2.y});
    }
    return out;
}

double SegmentDistance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// How far a point lies from an element: within an arc's span from its
// circle, else from its nearer end.
double ElementDistance(P p, const ChainElement& e) {
    if (e.isline) return SegmentDistance(p, {e.p1.x, e.p1.y}, {e.p2.x, e.p2.y});
    const double r = Radius(e);
    const double a1 = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x);
    const double ap = std::atan2(p.y - e.center.y, p.x - e.center.x);
    double turned = (a1 - ap) * (e.sweep > 0 ? 1 : -1);
    turned = std::fmod(std::fmod(turned, 2 * kFuzzPi) + 2 * kFuzzPi, 2 * kFuzzPi);
    if (turned <= std::fabs(e.sweep) * kFuzzPi / 180) return std::fabs(std::hypot(p.x - e.center.x, p.y - e.center.y) - r);
    return std::min(std::hypot(p.x - e.p1.x, p.y - e.p1.y), std::hypot(p.x - e.p2.x, p.y - e.p2.y));
}

double Distance(P p, const std::vector<ChainElement>& chain) {
    double d = 1e300;
    for (const ChainElement& e : chain) d = std::min(d, ElementDistance(p, e));
    return d;
}

// How an outline lies with itself, the worst first: clearly crossing, running
// along itself (a stretch covered twice: its sides are a matter of
// definition), near itself, or clearly apart.
enum class Lie { kCrosses, kAlong, kNear, kApart };

// How segments ab and cd lie: crossing where each side's ends lie more than
// `tol` away on either side of the other's line, along each other where
// all four ends lie within `tol` of the other's line and the segments meet,
// apart where they keep `gap` apart.
Lie Crossing(P a, P b, P c, P d, double tol, double gap) {
    // How far v lies left of the line through o and u.
    const auto side = [](P o, P u, P v) {
        const double l = std::hypot(u.x - o.x, u.y - o.y);
        return l > 0 ? ((u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x)) / l : 0;
    };
    const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
    if (((d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol)) && ((d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol)))
        return Lie::kCrosses;
    const double m = std::min({SegmentDistance(a, c, d), SegmentDistance(b, c, d), SegmentDistance(c, a, b),
                               SegmentDistance(d, a, b)});
    if (m > gap) return Lie::kApart;
    const bool collinear = std::max({std::fabs(d1), std::fabs(d2), std::fabs(d3), std::fabs(d4)}) <= tol;
    return collinear && m <= tol ? Lie::kAlong : Lie::kNear;
}

// How the closed polyline lies with itself (kApart: parts that are not
// neighbours keep `gap` apart): the segments swept along x, those whose
// boxes grown by the gap overlap met.
Lie SelfCrossing(const std::vector<P>& line, double gap) {
    const std::size_t n = line.size() - 1;
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    const auto lo = [&](std::size_t i) { return std::min(line[i].x, line[i + 1].x); };
    const auto hi = [&](std::size_t i) { return std::max(line[i].x, line[i + 1].x); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lo(a) < lo(b); });
    Lie verdict = Lie::kApart;
    for (std::size_t a = 0; a < n; ++a) {
        const std::size_t i = order[a];
        for (std::size_t b = a + 1; b < n && lo(order[b]) <= hi(i) + gap; ++b) {
            const std::size_t j = order[b];
            const std::size_t u = std::min(i, j), v = std::max(i, j);
            if (v == u + 1 || (u == 0 && v + 1 == n)) {
                // Neighbours meet at their joint; one running back along
                // the other leaves a part of no width.
                const P a = line[u], b = line[u + 1], c = line[v], d = line[v + 1];
                const double dot = (b.x - a.x) * (d.x - c.x) + (b.y - a.y) * (d.y - c.y);
                const double cross = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
                if (dot < 0 && std::fabs(cross) <= 1e-9 * std::fabs(dot)) verdict = std::min(verdict, Lie::kNear);
                continue;
            }
            // (Ten times the flattening's sagitta: a point of the outline
            // on an arc may lie that far beyond its chords.)
            const Lie c = Crossing(line[i], line[i + 1], line[j], line[j + 1], 1e-5, gap);
            if (c == Lie::kCrosses) return c;
            verdict = std::min(verdict, c);
        }
    }
    return verdict;
}

// An arc from a to b about c turning `sweep` degrees (positive clockwise).
ChainElement ArcAbout(P a, P b, P c, double sweep) {
    ChainElement e;
    e.cut = true;
    e.isline = false;
    e.p1 = {a.x, a.y, 0};
    e.p2 = {b.x, b.y, 0};
    e.center = {c.x, c.y, 0};
    e.sweep = sweep;
    return e;
}

ChainElement LineTo(P a, P b) {
    ChainElement e;
    e.cut = true;
    e.isline = true;
    e.p1 = {a.x, a.y, 0};
    e.p2 = {b.x, b.y, 0};
    return e;
}

// Outlines made to hold what is hard to offset, from the bytes, their
// numbers to 10 decimals, and how they lie with themselves (known by
// construction):
// - a crescent: two arcs of nearly a whole turn, one about the other, whose
//   tips lie a hair apart (1e-2 to 1e-7): it touches itself near the tips;
// - a rectangle whose bottom side steps back along itself and on again
//   (back-steps, a zig-zag along the side, a spike out and back across it,
//   a slit into it): it runs along itself;
// - a line meeting an arc nearly head-on that crosses it a hair (1e-8 to
//   1e-3) from their shared end (`crossAt`), or parts from it at once (a
//   cusp), closed by lines round it;
// - fingers meeting at one point (the crescent's family, its eighth byte's
//   top bit set): they touch at the hub.
GroupChain Made(int family, const uint8_t* d, size_t n, Lie& lie, P& crossAt) {
    uint8_t b[8] = {};
    for (size_t i = 0; i < 8 && i < n; ++i) b[i] = d[i];
    GroupChain row;
    std::vector<ChainElement>& c = row.elements;
    if (family == 0 && (b[7] & 0x80) != 0) {
        // Fingers meeting at one point: 3 to 15 triangles about the origin,
        // one chain of lines drawn clockwise from the hub or from a tip.
        const int fingers = 3 + b[0] % 13;
        const double apex = std::min(8.0 + b[1] % 24, 360.0 / fingers - 4), len = 4 + b[2] % 12;
        for (int k = 0; k < fingers; ++k) {
            const double a = (-360.0 * k / fingers + b[4]) * kFuzzPi / 180, h = apex / 2 * kFuzzPi / 180;
            const P p{len * std::cos(a + h), len * std::sin(a + h)}, q{len * std::cos(a - h), len * std::sin(a - h)};
            c.push_back(LineTo({0, 0}, p));
            c.push_back(LineTo(p, q));
            c.push_back(LineTo(q, {0, 0}));
        }
        if (b[3] % 2 != 0) std::rotate(c.begin(), c.begin() + 1, c.end());
        lie = Lie::kNear;
    } else if (family == 0) {
        const double big = 4 + b[0] % 16, small = big * (0.2 + 0.7 * (b[1] % 8) / 7);
        const double gap = std::pow(10.0, -2.0 - b[2] % 6);
        const double turn = b[3] * kFuzzPi / 128;
        const auto place = [&](double x, double y) {
            return P{x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)};
        };
        const double tipX = std::sqrt(big * big - gap * gap / 4);
        const P a = place(tipX, gap / 2), z = place(tipX, -gap / 2);
        const P inner = place(tipX - std::sqrt(small * small - gap * gap / 4), 0);
        const double bigSweep = 360 - 2 * std::asin(gap / 2 / big) * 180 / kFuzzPi;
        const double smallSweep = 360 - 2 * std::asin(gap / 2 / small) * 180 / kFuzzPi;
        c.push_back(ArcAbout(a, z, {0, 0}, -bigSweep));
        c.push_back(ArcAbout(z, a, inner, smallSweep));
        lie = Lie::kNear;
    } else if (family == 1) {
        // Along the bottom from (0, 0) to (w, 0): forward to each mark,
        // then back and on by the step (or, with a spike, up and down).
        const double w = 4 + b[0] % 8, h = 3 + b[1] % 6;
        const double step = std::pow(10.0, -1.0 - b[2] % 5);
        const int marks = 1 + b[3] % 3;
        const int kind = b[4] % 4;  // 0 back-step, 1 zig-zag, 2 spike out, 3 slit in
        P at{0, 0};
        for (int k = 1; k <= marks; ++k) {
            const P m{w * k / (marks + 1) + (b[5] % 7) * 0.01, 0};
            c.push_back(LineTo(at, m));
            if (kind == 0) {
                c.push_back(LineTo(m, {m.x - step, 0}));
                at = {m.x - step, 0};
            } else if (kind == 1) {
                c.push_back(LineTo(m, {m.x - 2 * step, 0}));
                c.push_back(LineTo({m.x - 2 * step, 0}, {m.x - step, 0}));
                at = {m.x - step, 0};
            } else {
                const P tip{m.x, kind == 2 ? -1 - step * 10 : h * (0.3 + 0.1 * (b[6] % 5))};
                c.push_back(LineTo(m, tip));
                c.push_back(LineTo(tip, m));
                at = m;
            }
        }
        c.push_back(LineTo(at, {w, 0}));
        c.push_back(LineTo({w, 0}, {w, h}));
        c.push_back(LineTo({w, h}, {0, h}));
        c.push_back(LineTo({0, h}, {0, 0}));
        lie = Lie::kAlong;
    } else {
        // The line comes down the y axis, tilted by `tilt`, to (0, 0); the
        // arc (radius `r`, turning `sweep`) leaves up the axis bending left,
        // and the line lies left of it for a stretch of r tilt from their
        // shared end. (The other way, they part at once.)
        const double cross = std::pow(10.0, -4.0 - b[0] % 5) * (1 + b[1] % 9);
        const double r = 1 + b[2] % 8, sweep = 3 + b[3] % 60;
        const bool crosses = b[4] % 4 != 0;
        const double tilt = (crosses ? 1 : -1) * cross / 2 / r;
        const double len = 0.05 + 0.05 * (b[5] % 8);
        const P top{-tilt * len, len};
        const double a = sweep * kFuzzPi / 180;
        const P end{-r + r * std::cos(a), r * std::sin(a)};
        c.push_back(LineTo(top, {0, 0}));
        c.push_back(ArcAbout({0, 0}, end, {-r, 0}, -sweep));
        // Closed round above: up, across and down to the line's start.
        const double over = std::max(end.y, len) + 1;
        c.push_back(LineTo(end, {end.x, over}));
        c.push_back(LineTo({end.x, over}, {1, over}));
        c.push_back(LineTo({1, over}, {1, len}));
        c.push_back(LineTo({1, len}, top));
        // (Where they part again within about the root of the rounding of
        // the arc's end times its radius, whether they cross at all is a
        // matter of that rounding: the joint, then, may be taken for a
        // cusp, and the offset must keep the radius; or the crossing named.)
        lie = crosses && tilt >= 1e-6 ? Lie::kCrosses : Lie::kNear;
        crossAt = {-tilt * cross, cross};
    }
    // Every number to 10 decimals, as a group's chains hold them.
    const auto round = [](Point3& p) {
        p.x = std::round(p.x * 1e10) / 1e10;
        p.y = std::round(p.y * 1e10) / 1e10;
    };
    for (ChainElement& e : c) {
        round(e.p1);
        round(e.p2);
        if (!e.isline) round(e.center);
    }
    return row;
}

bool Inside(P p, const std::vector<P>& line) {
    bool in = false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const P a = line[i], b = line[i + 1];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) in = !in;
    }
    return in;
}

// Every result chain closed (but a pocket's); every point of it at the
// radius from the outline, or at 1.0001 of it where the offset could only
// be trimmed a hair farther (a pocket's: at least the radius) and on the
// chosen side (where the outline has sides: `sides`), the side tested on the
// points of about 500 elements spread over the result (a fine pocket has
// thousands, and each test walks the whole flattened outline).
void CheckResult(const Group& result, const std::vector<ChainElement>& outline, double dia, int16_t side, bool sides) {
    const double r = dia / 2;
    const std::vector<P> shape = Polyline(outline, 0.5, 1e-4);
    std::size_t total = 0;
    for (const GroupChain& row : result) total += row.elements.size();
    const std::size_t stride = std::max<std::size_t>(1, total / 500);
    std::size_t index = 0;
    for (const GroupChain& row : result) {
        Require(!row.elements.empty(), "an empty result chain");
        const Point3& a = row.elements.front().p1;
        const Point3& b = row.elements.back().p2;
        // (A pocket runs from pass to pass; every loop of it is pocketed.)
        Require(side == csPocket || std::hypot(a.x - b.x, a.y - b.y) <= 1e-6, "an open result loop");
        Require(side != csPocket || row.pocketres, "a loop of a pocket left without its passes");
        // (The links between a pocket's passes keep the radius too.)
        for (const ChainElement& e : row.elements) {
            const bool sided = sides && index++ % stride == 0;
            for (int k = 0; k <= 4; ++k) {
                const double t = k / 4.0;
                P p{e.p1.x + (e.p2.x - e.p1.x) * t, e.p1.y + (e.p2.y - e.p1.y) * t};
                if (!e.isline) {
                    const double a0 = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x) - t * e.sweep * kFuzzPi / 180;
                    p = {e.center.x + Radius(e) * std::cos(a0), e.center.y + Radius(e) * std::sin(a0)};
                }
                const double d = Distance(p, outline);
                const double tol = 1e-7 * (1 + r);
                Require(d >= r - tol && (side == csPocket || d <= r * 1.0001 + tol), "a point not at the radius");
                Require(!sided || Inside(p, shape) == (side != csOut), "a point on the wrong side");
            }
        }
    }
}

// A pocket whose step is at most the radius reaches all the tool can reach:
// points of a grid over the outline, inside it and farther than the radius
// from it, lie within the radius of a move of the pocket.
void CheckCovered(const Group& result, const std::vector<ChainElement>& outline, double dia) {
    const double r = dia / 2, hair = 1e-6 * (1 + r);
    const std::vector<P> shape = Polyline(outline, 0.5, 1e-5);
    std::vector<ChainElement> moves;
    for (const GroupChain& row : result) moves.insert(moves.end(), row.elements.begin(), row.elements.end());
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const P& p : shape) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    constexpr int kGrid = 16;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const P p{x0 + (x1 - x0) * (i + 0.4142) / kGrid, y0 + (y1 - y0) * (j + 0.2718) / kGrid};
            if (!Inside(p, shape) || Distance(p, outline) <= r + hair) continue;
            Require(Distance(p, moves) <= r + hair, "material the pocket leaves standing");
        }
}

// Whether p lies inside the loops: an odd count of them around it.
bool InsideLoops(P p, const std::vector<std::vector<P>>& loops) {
    bool in = false;
    for (const std::vector<P>& loop : loops) in = in != Inside(p, loop);
    return in;
}

// No loop missing and none too many: points of a grid over the outline
// grown by the radius lie inside the result's loops just where the true
// offset holds them: outwards, points inside the outline or nearer than the
// radius to it; inwards, points inside it farther than the radius from it.
// (Points within a hair of the radius, where a loop may pass, are not
// tried: every other lies at least that hair from every loop.)
void CheckRegion(const Group& result, const std::vector<ChainElement>& outline, double dia, int16_t side) {
    const double r = dia / 2, hair = 1e-3 * (1 + r);
    const std::vector<P> shape = Polyline(outline, 0.5, 1e-5);
    std::vector<std::vector<P>> loops;
    for (const GroupChain& row : result) loops.push_back(Polyline(row.elements, 0.5, 1e-5));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const P& p : shape) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    x0 -= r + 1, y0 -= r + 1, x1 += r + 1, y1 += r + 1;
    constexpr int kGrid = 16;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            // (Off the grid's lines a little, as drawings keep to round numbers.)
            const P p{x0 + (x1 - x0) * (i + 0.4142) / kGrid, y0 + (y1 - y0) * (j + 0.2718) / kGrid};
            const double d = Distance(p, outline);
            if (std::fabs(d - r) <= hair) continue;
            const bool want = side == csOut ? d < r || Inside(p, shape) : d > r && Inside(p, shape);
            Require(InsideLoops(p, loops) == want, want ? "a point of the offset outside its loops"
                                                        : "a point beyond the offset inside its loops");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 3 + 3 * 64) return 0;
    fuzz::StartInput();
    ErrH.SetDisplayMsgOnError(false);
    // Past the side, the first byte tells a chain of the bytes from an
    // outline made to be hard (its family).
    const int family = data[0] / 5 % 8 - 5;
    const auto side = static_cast<CompSideCode>(family >= 0 ? data[0] % 3 : data[0] % 5);
    const double dia = 0.25 + (data[1] % 16) * 0.5;
    const double step = (data[2] % 8) * 15;  // 0 is refused for pockets
    bool sound = true;
    double arcRadius = 0;  // the smallest radius of an arc of the chain
    std::optional<Lie> made;
    P crossAt{0, 0};
    GroupChain row;
    if (family >= 0) {
        Lie lie = Lie::kApart;
        row = Made(family, data + 3, size - 3, lie, crossAt);
        made = lie;
    } else {
        row = Decode(data + 3, size - 3, sound, arcRadius);
    }
    if (row.elements.empty()) return 0;
    // An arc of nearly a whole turn about a far-off centre makes an outline
    // thousands of units across, whose pocket of a fine tool is tens of
    // thousands of passes (a second of the program's time, many of the
    // sanitized build's): pockets are fuzzed up to a thousand passes across.
    double reach = 0;  // how far the outline reaches from the origin
    for (const ChainElement& e : row.elements) {
        const double ends = std::max(std::hypot(e.p1.x, e.p1.y), std::hypot(e.p2.x, e.p2.y));
        const double half = std::fabs(e.sweep) / 2 * kFuzzPi / 180;
        reach = std::max(reach, e.isline                   ? ends
                                : std::fabs(e.sweep) <= 180 ? ends + Radius(e) * (1 - std::cos(half))
                                                            : std::hypot(e.center.x, e.center.y) + Radius(e));
    }
    if (side == csPocket && reach > 1000 * dia * step / 100) return 0;
    // The top bits of the third byte may place the outline far from the
    // origin, as a drawing's sheet does: the engine offsets it moved near
    // the origin and names points where they lie.
    if (data[2] >= 0xC0) {
        constexpr double kFar[] = {1000, -2500, 123456, 30000.5, 150, -999999, 7777.25, 1e5};
        const double by = kFar[data[2] >> 3 & 7];
        for (ChainElement& e : row.elements)
            for (Point3* p : {&e.p1, &e.p2, &e.center}) {
                if (p == &e.center && e.isline) continue;
                p->x += by;
                p->y += by;
            }
        crossAt = {crossAt.x + by, crossAt.y + by};
    }
    const ChainElement& first = row.elements.front();
    const ChainElement& last = row.elements.back();
    row.closed = side <= csPocket;
    if (row.closed && !made) row.elements.push_back(ChainElement{false, true, true, false, false, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          last.p2, first.p1, {}, 0, 0, 0});
    const Group before = {row};
    Group result = before;
    OffsetEngine en;
    // A chain that is only a point has no outline to offset: it stays as it
    // was (drill points in a drawing are left alone).
    const Point3 at = row.elements.front().p1;
    const bool point = std::all_of(row.elements.begin(), row.elements.end(), [&](const ChainElement& e) {
        return e.p1.x == at.x && e.p1.y == at.y && e.p2.x == at.x && e.p2.y == at.y;
    });
    // One outline: no element but the last comes back to the start (the
    // engine offsets each part that does on its own).
    const bool whole = std::none_of(row.elements.begin(), row.elements.end() - 1, [&](const ChainElement& e) {
        return e.p2.x == at.x && e.p2.y == at.y;
    });
    // Whether the outline crosses itself, told apart from the engine.
    const bool judged = row.closed && whole && sound && !point && (side != csPocket || step > 0) && arcRadius > 1e-3;
    const std::optional<Lie> lie =
        made ? made
        : judged ? std::optional<Lie>(SelfCrossing(Polyline(row.elements, 1, 1e-6), 1e-3)) : std::nullopt;
    std::string failure;
    try {
        OffsetOutcome out = en.Offset(before, {Decimal(dia), side, Decimal(step)});
        if (out.nothingLeft != nullptr) {
            Require(out.chains == before, "an offset that left nothing changed the group");
            failure = out.nothingLeft;
        } else {
            result = std::move(out.chains);
        }
    } catch (const MorvError& e) {
        failure = e.Description();
    }
    const bool refusedAsCrossing = failure.find("crosses itself near") != std::string::npos;
    Require(lie != Lie::kCrosses || refusedAsCrossing, "a crossing outline not refused as one", failure);
    Require(lie != Lie::kApart || !refusedAsCrossing, "a plain outline refused as crossing", failure);
    // A plain outline is offset, or inwards nothing is left of it.
    Require(lie != Lie::kApart || failure.empty() ||
                (side != csOut && failure.find("Nothing is left") != std::string::npos),
            "a plain outline refused", failure);
    if (made && *made == Lie::kCrosses) {
        // Named where it crosses (to the four decimals of the message).
        const std::size_t at = failure.find(" near X ");
        double x = 1e300, y = 1e300;
        if (at != std::string::npos) std::sscanf(failure.c_str() + at, " near X %lf Y %lf", &x, &y);
        Require(std::hypot(x - crossAt.x, y - crossAt.y) <= 2e-4, "a crossing named elsewhere", failure);
    }
    // An outline made to touch or run along itself without crossing is
    // offset, but where nothing is left inwards or it touches itself so
    // that no offset keeps the radius from all of it (the refusal names the
    // place). So is one whose crossing lies within the rounding of a joint.
    Require(!made || *made == Lie::kCrosses || (side == csPocket && step == 0) || failure.empty() ||
                failure.find("Nothing is left") != std::string::npos || failure.find(" near X ") != std::string::npos,
            "an outline that does not cross itself refused", failure);
    if (failure.empty() && !point && sound) {
        // Every answer keeps the radius from the outline on the side asked,
        // as the engine's own measure holds it before it gives the answer.
        // (Not of arcs whose ends lie off one circle: where such an arc
        // runs is the reader's guess.)
        using offset_measure::Side;
        const offset_measure::SourceMeasure measure(offset_measure::ElementsOf(row.elements));
        const Side wanted = side == csOut ? Side::Outside : side == csLeft || side == csRight ? Side::Either : Side::Inside;
        for (const GroupChain& c : result) {
            const auto fault = measure.FirstFault(offset_measure::ElementsOf(c.elements), dia / 2, wanted);
            Require(!fault, "an answer nearer to its outline than the radius or on the other side", failure);
        }
    }
    if (failure.empty()) {
        Require(!point || side == csLeft || side == csRight || result == before, "a point offset");
        if (lie && *lie != Lie::kCrosses) CheckResult(result, row.elements, dia, side, *lie != Lie::kAlong);
        if (made && *made != Lie::kCrosses && side != csPocket) CheckRegion(result, row.elements, dia, side);
        if (made && *made != Lie::kCrosses && side == csPocket && step <= 50) CheckCovered(result, row.elements, dia);
    }
    return 0;
}
