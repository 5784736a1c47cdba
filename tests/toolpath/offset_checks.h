#pragma once
// Checks of an offset result against its source, in double precision: every
// sampled point at the distance from the source and on the asked side, and
// no loop crossing itself or another loop.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/records.h"
#include "toolpath/offset_shapes.h"

namespace morv::test {

struct Pt {
    double x, y;
};

// The chain as a polyline: every arc cut into chords whose sagitta stays
// below `sagitta` (at least one chord per element).
inline std::vector<Pt> Flatten(const ElementList& chain, double sagitta) {
    std::vector<Pt> pts;
    for (const ChainElement& e : chain) {
        int n = 1;
        if (!e.isline) {
            const double r = Radius(e), phi = std::fabs(e.sweep) * kTestPi / 180;
            if (r > sagitta) n = std::max(1, static_cast<int>(std::ceil(phi / (2 * std::acos(1 - sagitta / r)))));
            n = std::min(n, 4096);
        }
        for (int k = 0; k < n; ++k) {
            const Point3 p = PointAt(e, double(k) / n);
            pts.push_back({p.x, p.y});
        }
    }
    return pts;
}

// Whether p lies inside the closed polyline (crossing number).
inline bool Inside(const std::vector<Pt>& poly, Pt p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt &a = poly[i], &b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Whether two chords of the closed polylines cross away from their ends by
// more than `tol` (sorted by their left ends, so only near chords meet).
inline bool PolylinesCross(const std::vector<std::vector<Pt>>& loops, double tol) {
    struct Chord {
        Pt a, b;
        std::size_t loop, index, count;
    };
    std::vector<Chord> chords;
    for (std::size_t l = 0; l < loops.size(); ++l)
        for (std::size_t i = 0; i < loops[l].size(); ++i)
            chords.push_back({loops[l][i], loops[l][(i + 1) % loops[l].size()], l, i, loops[l].size()});
    std::sort(chords.begin(), chords.end(),
              [](const Chord& u, const Chord& v) { return std::min(u.a.x, u.b.x) < std::min(v.a.x, v.b.x); });
    auto orient = [](Pt p, Pt q, Pt r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    auto opposite = [&](double d1, double d2) { return (d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol); };
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const Chord& u = chords[i];
        const double right = std::max(u.a.x, u.b.x);
        for (std::size_t j = i + 1; j < chords.size() && std::min(chords[j].a.x, chords[j].b.x) <= right; ++j) {
            const Chord& v = chords[j];
            if (u.loop == v.loop) {
                const std::size_t d = u.index > v.index ? u.index - v.index : v.index - u.index;
                if (d == 1 || d + 1 == u.count) continue;  // neighbours share an end
            }
            if (opposite(orient(u.a, u.b, v.a), orient(u.a, u.b, v.b)) &&
                opposite(orient(v.a, v.b, u.a), orient(v.a, v.b, u.b)))
                return true;
        }
    }
    return false;
}

// What is wrong with the loops of an offset of the closed `source` by
// `distance` to the outside (`outward`) or the inside; empty when nothing.
// Distances and sides are sampled on about `samples` elements spread over
// the loops (every element of small results).
inline std::string OffsetFault(const ElementList& source, const std::vector<ElementList>& loops, double distance,
                               bool outward, double tol = 1e-9, std::size_t samples = 400) {
    const std::vector<Pt> shape = Flatten(source, distance * 1e-3);
    std::vector<std::vector<Pt>> flat;
    std::size_t total = 0;
    for (const ElementList& loop : loops) total += loop.size();
    const std::size_t stride = std::max<std::size_t>(1, total / samples);
    std::size_t index = 0;
    for (const ElementList& loop : loops) {
        if (loop.empty()) return "an empty loop";
        if (std::hypot(loop.front().p1.x - loop.back().p2.x, loop.front().p1.y - loop.back().p2.y) > 1e-8)
            return "an open loop";
        for (const ChainElement& e : loop) {
            if (index++ % stride != 0) continue;
            for (double t : {0.0, 0.25, 0.5, 0.75}) {
                const Point3 p = PointAt(e, t);
                const double d = ChainDistance(p, source);
                if (std::fabs(d - distance) > tol * std::max(1.0, distance))
                    return "a point at " + std::to_string(d) + " from the source";
                if (Inside(shape, {p.x, p.y}) == outward) return "a point on the wrong side";
            }
        }
        flat.push_back(Flatten(loop, distance * 1e-4));
    }
    if (PolylinesCross(flat, 1e-9)) return "crossing loops";
    return "";
}

// What is missing from the loops of an offset of the closed `source` by
// `distance`, or too much: points of a grid over the source grown by the
// distance lie inside the loops (an odd count of them about the point) just
// where the true offset holds them: outwards, points inside the source or
// nearer than the distance to it; inwards, points inside it farther than
// the distance from it. Points within a hair of the distance (where a loop
// may pass) are not tried. Empty when nothing is wrong.
inline std::string RegionFault(const ElementList& source, const std::vector<ElementList>& loops, double distance,
                               bool outward, int grid = 40) {
    const std::vector<Pt> shape = Flatten(source, 1e-6);
    std::vector<std::vector<Pt>> flat;
    for (const ElementList& loop : loops) flat.push_back(Flatten(loop, 1e-6));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Pt& p : shape) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const double grow = distance + 1, hair = 1e-4 * (1 + distance);
    x0 -= grow, y0 -= grow, x1 += grow, y1 += grow;
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            const Pt p{x0 + (x1 - x0) * (i + 0.4142) / grid, y0 + (y1 - y0) * (j + 0.2718) / grid};
            const double d = ChainDistance({p.x, p.y, 0}, source);
            if (std::fabs(d - distance) <= hair) continue;
            const bool want = outward ? d < distance || Inside(shape, p) : d > distance && Inside(shape, p);
            bool in = false;
            for (const std::vector<Pt>& loop : flat) in = in != Inside(loop, p);
            if (in != want)
                return std::string(want ? "a point of the offset outside its loops" : "a point beyond it inside them") +
                       " at " + std::to_string(p.x) + " " + std::to_string(p.y);
        }
    return "";
}

}  // namespace morv::test
