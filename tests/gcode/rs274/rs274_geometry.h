#pragma once
// Plane geometry of the interpreter checks: a chain as a dense polygon, the
// distance of a point from it and which side of it the point lies on, and
// the check of a run's tool-centre moves against the chain.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/math_functions.h"
#include "core/records.h"
#include "support/rs274.h"
#include "test_chains.h"

namespace morv::test {

struct P2 {
    double x = 0;
    double y = 0;
};

inline double SegDist(P2 p, P2 a, P2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

inline double PolyDist(P2 p, const std::vector<P2>& poly, bool closed) {
    double best = 1e300;
    const std::size_t n = closed ? poly.size() : poly.size() - 1;
    for (std::size_t i = 0; i < n; ++i) best = std::min(best, SegDist(p, poly[i], poly[(i + 1) % poly.size()]));
    return best;
}

inline bool Inside(P2 p, const std::vector<P2>& poly) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The chain as a dense polygon (arcs in 1 degree steps; the lines of a
// chain of a few elements in 20 pieces, those of an outline of many short
// lines as they are).
inline std::vector<P2> Dense(const ElementList& chain) {
    std::vector<P2> pts;
    const int pieces = chain.size() > 100 ? 1 : 20;
    for (const ChainElement& e : chain) {
        if (e.isline) {
            for (int i = 0; i < pieces; ++i) {
                const double f = static_cast<double>(i) / pieces;
                pts.push_back({e.p1.x + f * (e.p2.x - e.p1.x), e.p1.y + f * (e.p2.y - e.p1.y)});
            }
        } else {
            const int n = static_cast<int>(std::ceil(std::fabs(e.sweep)));
            for (int i = 0; i < n; ++i) {
                const Point3 p = ArcPoint(e.p1, e.center, e.sweep * i / n);
                pts.push_back({p.x, p.y});
            }
        }
    }
    return pts;
}

// The chain scaled by k about the origin.
inline ElementList Scaled(ElementList chain, double k) {
    for (ChainElement& e : chain) {
        for (Point3* p : {&e.p1, &e.p2, &e.center}) {
            p->x *= k;
            p->y *= k;
        }
    }
    return chain;
}

// The closed polygon through the points, as a chain of lines.
inline ElementList Polygon(std::initializer_list<P2> points) {
    const std::vector<P2> v(points);
    ElementList chain;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const P2 a = v[i], b = v[(i + 1) % v.size()];
        chain.push_back(Line(a.x, a.y, b.x, b.y));
    }
    return chain;
}

// What is wrong with the run, or "": every point of every move at or below
// the material top keeps `clearance` from the shape on the cutting side.
inline std::string CheckLeads(const Rs274Run& run, const ElementList& chain, bool inside, double clearance, double top,
                              double tol) {
    if (!run.Ok()) return "interpreter: " + run.errors;
    const std::vector<P2> shape = Dense(chain);
    std::ostringstream bad;
    for (std::size_t i = 0; i < run.moves.size(); ++i) {
        // The machine starts where the interpreter puts it: only where the
        // first move ends counts.
        const Rs274Move& m = run.moves[i];
        for (const Rs274Point& p : i == 0 ? std::vector<Rs274Point>{m.to} : Rs274Path(m, clearance / 8)) {
            if (p.z > top + tol) continue;
            const P2 q{p.x, p.y};
            const double d = PolyDist(q, shape, true);
            if (d < clearance - tol || Inside(q, shape) != inside) {
                bad << (d < clearance - tol ? "gouge" : "wrong side") << " at X" << p.x << " Y" << p.y << " Z" << p.z
                    << " (" << d << ")";
                return bad.str();
            }
        }
    }
    return "";
}

}  // namespace morv::test
