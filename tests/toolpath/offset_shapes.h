#pragma once
// Shapes and double-precision measures for the offset engine's tests.
#include <cmath>
#include <random>
#include <vector>

#include "core/records.h"
#include "toolpath/chain_builders.h"
#include "toolpath/offset_records.h"

namespace morv::test {

constexpr double kTestPi = 3.14159265358979323846;

inline ProfileList ToProfile(const ElementList& chain) {
    ProfileList list;
    for (const ChainElement& e : chain) list.push_back(ToProfileElement(e));
    return list;
}

inline ElementList ToChain(const ProfileList& list) {
    ElementList chain;
    for (const ProfileElement& p : list) chain.push_back(ToChainElement(p));
    return chain;
}

// A closed polygon through the points, in their order.
inline ElementList Polygon(const std::vector<Point3>& pts) {
    ElementList c;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point3& a = pts[i];
        const Point3& b = pts[(i + 1) % pts.size()];
        c.push_back(Cut(a.x, a.y, b.x, b.y));
    }
    return c;
}

// Two round lobes of radius 10 joined by a straight neck `width` wide and
// 20 long, counter-clockwise, of `n` lines in all (an eighth of them along
// each side of the neck).
inline ElementList TwoLobes(int n, double width) {
    const double r = 10, half = width / 2, reach = 10, cx = reach + std::sqrt(r * r - half * half);
    const double a0 = std::asin(half / r);
    const int side = n / 8, lobe = (n - 2 * side) / 2, other = n - 2 * side - lobe;
    std::vector<Point3> pts;
    for (int i = 0; i < side; ++i) pts.push_back({-reach + 2 * reach * i / side, -half, 0});
    for (int i = 0; i < lobe; ++i) {
        const double t = kTestPi + a0 + (2 * kTestPi - 2 * a0) * i / lobe;
        pts.push_back({cx + r * std::cos(t), r * std::sin(t), 0});
    }
    for (int i = 0; i < side; ++i) pts.push_back({reach - 2 * reach * i / side, half, 0});
    for (int i = 0; i < other; ++i) {
        const double t = a0 + (2 * kTestPi - 2 * a0) * i / other;
        pts.push_back({-cx + r * std::cos(t), r * std::sin(t), 0});
    }
    return test::Polygon(pts);
}

// The same two lobes with each lobe `arcs` arcs of a circle and each side
// of the neck one line, counter-clockwise from the start of the lower side.
inline ElementList TwoArcLobes(int arcs, double width) {
    const double r = 10, half = width / 2, reach = 10, cx = reach + std::sqrt(r * r - half * half);
    const double a0 = std::asin(half / r);
    ElementList c;
    const auto lobe = [&](double x, double from) {
        for (int i = 0; i < arcs; ++i) {
            const double t = from + (2 * kTestPi - 2 * a0) * i / arcs, u = from + (2 * kTestPi - 2 * a0) * (i + 1) / arcs;
            c.push_back(Arc(x + r * std::cos(t), r * std::sin(t), x + r * std::cos(u), r * std::sin(u), x, 0,
                            -(u - t) * 180 / kTestPi));
        }
    };
    c.push_back(Cut(-reach, -half, reach, -half));
    lobe(cx, kTestPi + a0);
    c.push_back(Cut(reach, half, -reach, half));
    lobe(-cx, a0);
    // (Each element starts where the one before ends, to the bit.)
    for (std::size_t k = 1; k < c.size(); ++k) c[k].p1 = c[k - 1].p2;
    c.back().p2 = c.front().p1;
    return c;
}

// The clockwise square (0,0), (0,s), (s,s), (s,0).
inline ElementList ClockwiseSquare(double s) { return Polygon({{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}}); }

// The clockwise circle about (0,0) of radius r as two half arcs from (r,0).
inline ElementList ClockwiseCircle(double r) {
    return {Arc(r, 0, -r, 0, 0, 0, 180), Arc(-r, 0, r, 0, 0, 0, 180)};
}

// An arc from a to b turning `sweep` degrees (positive clockwise), |sweep| < 360.
inline ChainElement ArcBetween(const Point3& a, const Point3& b, double sweep) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    const double half = std::fabs(sweep) / 2 * kTestPi / 180;
    const double r = chord / (2 * std::sin(half));
    const double h = r * std::cos(half);
    const double side = sweep > 0 ? 1 : -1;  // the centre lies right of a->b for a clockwise arc
    const double cx = (a.x + b.x) / 2 + side * h * dy / chord;
    const double cy = (a.y + b.y) / 2 - side * h * dx / chord;
    return Arc(a.x, a.y, b.x, b.y, cx, cy, sweep);
}

inline double Radius(const ChainElement& e) { return std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y); }

// The point at fraction t (0..1) along an element.
inline Point3 PointAt(const ChainElement& e, double t) {
    if (e.isline) return {e.p1.x + (e.p2.x - e.p1.x) * t, e.p1.y + (e.p2.y - e.p1.y) * t, 0};
    const double r = Radius(e);
    const double a = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x) - t * e.sweep * kTestPi / 180;
    return {e.center.x + r * std::cos(a), e.center.y + r * std::sin(a), 0};
}

inline double PointDistance(const Point3& p, const ChainElement& e) {
    if (e.isline) {
        const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 == 0 ? 0 : ((p.x - e.p1.x) * dx + (p.y - e.p1.y) * dy) / len2;
        t = std::fmax(0, std::fmin(1, t));
        return std::hypot(p.x - e.p1.x - t * dx, p.y - e.p1.y - t * dy);
    }
    // Within the arc's span: the distance to its circle; else to its ends.
    const double r = Radius(e);
    const double a1 = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x);
    const double ap = std::atan2(p.y - e.center.y, p.x - e.center.x);
    double turned = (a1 - ap) * (e.sweep > 0 ? 1 : -1);  // turned in the arc's own sense
    turned = std::fmod(std::fmod(turned, 2 * kTestPi) + 2 * kTestPi, 2 * kTestPi);
    if (turned <= std::fabs(e.sweep) * kTestPi / 180)
        return std::fabs(std::hypot(p.x - e.center.x, p.y - e.center.y) - r);
    return std::fmin(std::hypot(p.x - e.p1.x, p.y - e.p1.y), std::hypot(p.x - e.p2.x, p.y - e.p2.y));
}

inline double ChainDistance(const Point3& p, const ElementList& chain) {
    double best = 1e300;
    for (const ChainElement& e : chain) best = std::fmin(best, PointDistance(p, e));
    return best;
}

// The closed chain through the points: each edge with probability
// `arcShare` an arc of sweep between `least` and `least + span` degrees,
// bulging either way, else a line.
inline ElementList RandomEdges(std::mt19937& rng, const std::vector<Point3>& pts, double arcShare, double least,
                               double span) {
    std::uniform_real_distribution<double> unit(0, 1);
    ElementList c;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point3& a = pts[i];
        const Point3& b = pts[(i + 1) % pts.size()];
        if (unit(rng) < arcShare) {
            const double sweep = (unit(rng) < 0.5 ? 1 : -1) * (least + span * unit(rng));
            c.push_back(ArcBetween(a, b, sweep));
        } else {
            c.push_back(Cut(a.x, a.y, b.x, b.y));
        }
    }
    return c;
}

// A random simple closed chain: a star-shaped polygon turning clockwise, some
// of whose edges are shallow arcs bulging either way.
inline ElementList RandomStarChain(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(4, 12);
    std::uniform_real_distribution<double> radius(5, 10);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const int n = count(rng);
    std::vector<Point3> pts;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * kTestPi * (i + 0.5 + jitter(rng)) / n;  // clockwise
        const double r = radius(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return RandomEdges(rng, pts, 0.4, 10, 40);
}

// n vertices about the origin at radii 80 + 15 sin(waves a + phase) less a
// random share of `noise`, turning clockwise or not.
inline std::vector<Point3> WavePoints(std::mt19937& rng, int n, int waves, double phase, double noise,
                                      bool clockwise) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point3> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kTestPi * i / n * (clockwise ? -1 : 1);
        const double r = 80 + 15 * std::sin(waves * a + phase) - noise * unit(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return pts;
}

// The same with random waves (1 to 9), phase, noise (up to 2) and sense;
// `clockwise` receives the sense.
inline std::vector<Point3> RandomWavePoints(std::mt19937& rng, int n, bool& clockwise) {
    std::uniform_real_distribution<double> unit(0, 1);
    const int waves = 1 + static_cast<int>(unit(rng) * 9);
    const double phase = unit(rng) * 2 * kTestPi, noise = unit(rng) * 2;
    clockwise = unit(rng) < 0.5;
    return WavePoints(rng, n, waves, phase, noise, clockwise);
}

// The closed shape through WavePoints, a share `arcShare` of its edges
// shallow arcs bulging either way.
inline ElementList WaveShape(std::mt19937& rng, int n, int waves, double phase, double noise, bool clockwise,
                             double arcShare) {
    return RandomEdges(rng, WavePoints(rng, n, waves, phase, noise, clockwise), arcShare, 2, 28);
}

// A random closed shape about the origin, counter-clockwise or clockwise, of
// n vertices at radii between 63 and 95: a wave around the circle with a
// little noise on every vertex; a third of its edges are shallow arcs bulging
// either way.
inline ElementList RandomClosedShape(std::mt19937& rng, int n) {
    bool clockwise = false;
    const std::vector<Point3> pts = RandomWavePoints(rng, n, clockwise);
    return RandomEdges(rng, pts, 0.33, 2, 28);
}

// The same with a noise of up to `noise` units on every vertex: spikes and
// notches all round, whose offsets fold into many small loops. A share
// `arcShare` of the edges are arcs (which may make the shape cross itself).
inline ElementList RandomNoisyShape(std::mt19937& rng, int n, double noise, double arcShare) {
    std::uniform_real_distribution<double> unit(0, 1);
    const int waves = 1 + static_cast<int>(unit(rng) * 9);
    const double phase = unit(rng) * 2 * kTestPi;
    const bool clockwise = unit(rng) < 0.5;
    return WaveShape(rng, n, waves, phase, noise, clockwise, arcShare);
}

// A part drawn to round sizes: a rectangle of 8 to 24 by 6 to 16 with up to
// three rectangular notches cut into its top, every corner sharp or
// filleted (convex or concave) with a radius of 0.5 to 4 where its sides
// leave room; clockwise, starting along its bottom. Offsets of such parts
// with round tools and stepovers meet exactly: strips exactly twice a step
// wide, arcs that only touch lines, lines parallel but for rounding.
inline ElementList RoundPartShape(std::mt19937& rng) {
    const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const int width = pick(8, 24), height = pick(6, 16);
    std::vector<Point3> pts{{0, 0, 0}, {0, double(height), 0}};
    for (int k = 0, notches = pick(0, 3), x = 0; k < notches; ++k) {
        const int at = x + pick(2, 5), w = pick(2, 6), depth = pick(1, height - 3);
        if (at + w > width - 2) break;
        for (const auto& [px, py] :
             {std::pair{at, height}, {at, height - depth}, {at + w, height - depth}, {at + w, height}})
            pts.push_back({double(px), double(py), 0});
        x = at + w;
    }
    pts.push_back({double(width), double(height), 0});
    pts.push_back({double(width), 0, 0});
    const std::size_t n = pts.size();
    const double radii[] = {0, 0, 0.5, 1, 1.5, 2, 2.5, 3, 4};
    std::vector<double> r(n);
    for (double& v : r) v = radii[pick(0, 8)];
    for (std::size_t i = 0; i < n; ++i) {
        const Point3 &a = pts[i], &b = pts[(i + 1) % n];
        const double side = std::hypot(b.x - a.x, b.y - a.y);
        if (r[i] + r[(i + 1) % n] > side) r[(i + 1) % n] = 0;
        if (r[i] > side) r[i] = 0;
    }
    ElementList chain;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t before = (i + n - 1) % n;
        const Point3 &p = pts[before], &c = pts[i], &q = pts[(i + 1) % n];
        const double lu = std::hypot(c.x - p.x, c.y - p.y), lv = std::hypot(q.x - c.x, q.y - c.y);
        const double ux = (c.x - p.x) / lu, uy = (c.y - p.y) / lu, vx = (q.x - c.x) / lv, vy = (q.y - c.y) / lv;
        const double sx = c.x - r[i] * ux, sy = c.y - r[i] * uy;
        const double fromX = p.x + r[before] * ux, fromY = p.y + r[before] * uy;
        if (fromX != sx || fromY != sy) chain.push_back(Line(fromX, fromY, sx, sy));
        if (r[i] == 0) continue;
        // Clockwise at a right turn (positive sweep), about a centre on the
        // inside of the turn.
        const bool right = ux * vy - uy * vx < 0;
        const double nx = right ? uy : -uy, ny = right ? -ux : ux;
        chain.push_back(
            Arc(sx, sy, c.x + r[i] * vx, c.y + r[i] * vy, sx + r[i] * nx, sy + r[i] * ny, right ? 90 : -90));
    }
    return chain;
}

// A part as RoundPartShape whose straight edges are mostly drawn as flat
// arcs, as a drawing's polylines may carry them (bulges of 0.001 to 0.1
// degrees either way): they meet the fillets beside them not quite tangent,
// and strips exactly twice a tool's radius wide pinch or widen a hair.
inline ElementList BulgedPartShape(std::mt19937& rng) {
    ElementList chain = RoundPartShape(rng);
    std::uniform_real_distribution<double> unit(0, 1);
    for (ChainElement& e : chain) {
        if (!e.isline || unit(rng) < 0.4) continue;
        const double degrees = std::pow(10.0, -3 + 2 * unit(rng));
        e = ArcBetween(e.p1, e.p2, unit(rng) < 0.5 ? degrees : -degrees);
    }
    return chain;
}

// A random closed shape as RandomClosedShape, of n vertices, whose arcs are
// flat: a share `arcShare` of its edges turns by only 0.002 to 0.2 degrees,
// so that its corners are nearly tangent and its arcs nearly lines.
inline ElementList FlatArcShape(std::mt19937& rng, int n, double arcShare = 0.3) {
    bool clockwise = false;
    const std::vector<Point3> pts = RandomWavePoints(rng, n, clockwise);
    return RandomEdges(rng, pts, arcShare, 0.002, 0.198);
}

// A smooth closed curve about the origin (radii 80 + 15 sin(waves a +
// phase)) through n points, a share `arcShare` of whose edges are arcs
// following its bend: each turns by the mean of the turns at its ends, give
// or take a random `slack` of that (0.3: 30 %), so that lines and arcs meet
// at corners that are nearly tangent.
// The turn of the closed polygon `pts` at vertex i, in degrees, clockwise
// positive.
inline double TurnAt(const std::vector<Point3>& pts, std::size_t i) {
    const std::size_t size = pts.size();
    const Point3 &p = pts[(i + size - 1) % size], &q = pts[i], &r = pts[(i + 1) % size];
    const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - q.x, vy = r.y - q.y;
    return -std::atan2(ux * vy - uy * vx, ux * vx + uy * vy) * 180 / kTestPi;
}

inline ElementList SmoothArcShape(std::mt19937& rng, int n, double arcShare = 0.3, double slack = 0.3) {
    std::uniform_real_distribution<double> unit(0, 1);
    const int waves = 1 + static_cast<int>(unit(rng) * 9);
    const double phase = unit(rng) * 2 * kTestPi;
    const bool clockwise = unit(rng) < 0.5;
    std::vector<Point3> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kTestPi * i / n * (clockwise ? -1 : 1);
        const double r = 80 + 15 * std::sin(waves * a + phase);
        pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    const auto size = pts.size();
    const auto turn = [&](std::size_t i) { return TurnAt(pts, i); };
    ElementList c;
    for (std::size_t i = 0; i < size; ++i) {
        const Point3& a = pts[i];
        const Point3& b = pts[(i + 1) % size];
        const double sweep = (turn(i) + turn((i + 1) % size)) / 2 * (1 + slack * (2 * unit(rng) - 1));
        if (unit(rng) < arcShare && std::fabs(sweep) > 1e-9) c.push_back(ArcBetween(a, b, sweep));
        else c.push_back(Cut(a.x, a.y, b.x, b.y));
    }
    return c;
}

// Two arcs from a to b by way of a tip `height` off the middle of a-b (to
// the left of a->b for a positive height), meeting at the tip in a cusp:
// each is tangent to the line from the middle to the tip there, so the chain
// leaves the tip the way it came (a spike or a notch with concave sides).
inline ElementList CuspBetween(const Point3& a, const Point3& b, double height) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const double w = len / 2;
    const Point3 tip{(a.x + b.x) / 2 - dy / len * height, (a.y + b.y) / 2 + dx / len * height, 0};
    // The centre of each arc lies beside the tip, across the spike from
    // the other arc: (h^2 + w^2) / 2w from the tip along a->b.
    const double rho = (height * height + w * w) / (2 * w);
    const Point3 c1{tip.x - dx / len * rho, tip.y - dy / len * rho, 0};
    const Point3 c2{tip.x + dx / len * rho, tip.y + dy / len * rho, 0};
    // Positive sweeps turn clockwise: clockwise where the centre lies right
    // of the way along the arc.
    const auto arc = [](const Point3& p, const Point3& q, const Point3& c) {
        const double side = (q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x);
        const double a1 = std::atan2(p.y - c.y, p.x - c.x), a2 = std::atan2(q.y - c.y, q.x - c.x);
        double turn = std::fabs(std::remainder(a2 - a1, 2 * kTestPi)) * 180 / kTestPi;
        return Arc(p.x, p.y, q.x, q.y, c.x, c.y, side < 0 ? turn : -turn);
    };
    return {arc(a, tip, c1), arc(tip, b, c2)};
}

// A wave shape of n vertices (as RandomClosedShape, lines and shallow arcs)
// a share `cuspShare` of whose edges are spikes or notches ending in cusps,
// up to twice their edge's length high.
inline ElementList CuspShape(std::mt19937& rng, int n, double cuspShare = 0.2) {
    std::uniform_real_distribution<double> unit(0, 1);
    bool clockwise = false;
    const std::vector<Point3> pts = RandomWavePoints(rng, n, clockwise);
    const ElementList edges = RandomEdges(rng, pts, 0.2, 2, 20);
    ElementList c;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (unit(rng) >= cuspShare) {
            c.push_back(edges[i]);
            continue;
        }
        const Point3& a = pts[i];
        const Point3& b = pts[(i + 1) % pts.size()];
        // Out of the shape or into it: the outside lies right of a->b for
        // a counter-clockwise shape.
        const double h = std::hypot(b.x - a.x, b.y - a.y) * (unit(rng) * 3 - 1) * (clockwise ? 1 : -1);
        if (std::fabs(h) < 1e-3) {
            c.push_back(edges[i]);
            continue;
        }
        for (const ChainElement& e : CuspBetween(a, b, h)) c.push_back(e);
    }
    return c;
}

// Whether two elements cross away from their shared ends (sampled as
// polylines; touching within `tol` does not count).
inline bool ElementsCross(const ChainElement& a, const ChainElement& b, double tol) {
    const int n = 16;
    auto orient = [](const Point3& p, const Point3& q, const Point3& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    for (int i = 0; i < n; ++i) {
        const Point3 p = PointAt(a, double(i) / n), q = PointAt(a, double(i + 1) / n);
        for (int j = 0; j < n; ++j) {
            const Point3 r = PointAt(b, double(j) / n), s = PointAt(b, double(j + 1) / n);
            const double d1 = orient(p, q, r), d2 = orient(p, q, s), d3 = orient(r, s, p), d4 = orient(r, s, q);
            if (((d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol)) &&
                ((d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol)))
                return true;
        }
    }
    return false;
}

}  // namespace morv::test
