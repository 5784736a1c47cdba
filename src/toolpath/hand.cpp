/*
 * Finds which way a closed chain turns. CalcHand sends up to four axis-parallel rays from the
 * middle of the first cutting element and adds a vote for each crossing; the first ray with a
 * nonzero total decides. If the votes cancel on every ray, or there is nothing to start from, the
 * sign of TurningSum decides. SignedArea2 is a separate measure with the opposite sign: positive
 * is counter-clockwise.
 */
#include "toolpath/hand.h"

#include <algorithm>
#include <cmath>

#include "core/math_functions.h"
#include "core/tracer.h"

namespace morv {

namespace {

// The classic far distance of the rays; a chain reaching beyond it gets far
// points outside its own bounds instead.
constexpr double kFar = 100000;

struct Bounds {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

// An arc counts with its whole circle, so the box may be larger than the chain but never cuts an
// arc's bulge off. Without cutting elements it stays all zeros.
Bounds CutBounds(const ElementList& chain) {
    Bounds b;
    bool first = true;
    auto add = [&](double x, double y) {
        if (first) {
            b.minx = b.maxx = x;
            b.miny = b.maxy = y;
            first = false;
        }
        b.minx = std::min(b.minx, x);
        b.maxx = std::max(b.maxx, x);
        b.miny = std::min(b.miny, y);
        b.maxy = std::max(b.maxy, y);
    };
    for (const ChainElement& e : chain) {
        if (!e.cut) continue;
        add(e.p1.x, e.p1.y);
        add(e.p2.x, e.p2.y);
        if (!e.isline) {
            double r = std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y);
            add(e.center.x - r, e.center.y - r);
            add(e.center.x + r, e.center.y + r);
        }
    }
    return b;
}

// Direction of travel of an arc at a point on it.
void ArcTangent(const ChainElement& e, const Point3& p, double& tx, double& ty) {
    // The radius to p turned by a right angle: at (1, 0) from the centre, clockwise gives (0, -1).
    // The length stays the radius, as only the signs are used.
    double dx = p.x - e.center.x, dy = p.y - e.center.y;
    if (e.sweep >= 0) {  // clockwise
        tx = dy;
        ty = -dx;
    } else {
        tx = -dy;
        ty = dx;
    }
}

}  // namespace

double TurningSum(const ElementList& chain) {
    MORV_TRACE("TurningSum");
    double sum = 0;
    // Written as i + 1 < size() so that an empty chain does not wrap the unsigned size.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const ChainElement& e = chain[i];
        if (!e.cut) continue;
        sum += GetAngle(e.p1.x, e.p1.y, e.p2.x, e.p2.y, chain[i + 1].p2.x, chain[i + 1].p2.y);
        if (!e.isline) sum += e.sweep;
    }
    return sum;
}

double SignedArea2(const ElementList& chain) {
    MORV_TRACE("SignedArea2");
    double a = 0;
    for (const ChainElement& e : chain) {
        if (!e.cut || e.skip) continue;
        if (e.isline) {
            a += e.p1.x * e.p2.y - e.p2.x * e.p1.y;
        } else {
            double r2 = (e.p1.x - e.center.x) * (e.p1.x - e.center.x) +
                        (e.p1.y - e.center.y) * (e.p1.y - e.center.y);
            // The integral of x dy - y dx along the arc. A full clockwise circle of radius 2 has
            // equal ends, so only r2 times -2 pi remains: -8 pi, twice its area and negative.
            a += e.center.x * (e.p2.y - e.p1.y) - e.center.y * (e.p2.x - e.p1.x) + r2 * -DtR(e.sweep);
        }
    }
    return a;
}

int32_t CalcHand(const ElementList& chain) {
    MORV_TRACE("CalcHand");
    // Keeps size() - 2 below from wrapping; the sum is then 0, so the answer is 1.
    if (chain.size() < 2) return TurningSum(chain) < 0 ? -1 : 1;
    const std::size_t lastTested = chain.size() - 2;
    std::size_t ref = chain.size();
    for (std::size_t i = 0; i <= lastTested; ++i) {
        if (chain[i].cut) {
            ref = i;
            break;
        }
    }
    if (ref < chain.size()) {
        const ChainElement& r = chain[ref];
        const Point3 m = r.isline ? LineMidPoint(r.p1, r.p2) : ArcMidPoint(r.p1, r.center, r.sweep);
        const Bounds b = CutBounds(chain);
        // Puts the ray's end outside the chain's bounds, so that a finite segment serves as a ray:
        // a maximum of 500 gives 100000, one of 250000 gives 350000.
        auto farPos = [](double v) { return v < kFar ? kFar : v + kFar; };
        auto farNeg = [](double v) { return v > -kFar ? -kFar : v - kFar; };
        const double farPosX = farPos(b.maxx), farNegX = farNeg(b.minx);
        const double farPosY = farPos(b.maxy), farNegY = farNeg(b.miny);
        const Point3 far[4] = {{farPosX, m.y, 0}, {farNegX, m.y, 0}, {m.x, farPosY, 0}, {m.x, farNegY, 0}};
        for (int pass = 0; pass < 4; ++pass) {
            const Point3& rp = far[pass];
            // +1 for a crossing by an element running the clockwise way
            // across this ray, -1 for the other way.
            auto vote = [pass](double dx, double dy) {
                // On the +X ray a clockwise chain leaves by a side running down, so dy < 0 votes
                // +1; the other rays are the same picture turned.
                switch (pass) {
                    case 0: return dy < 0 ? 1 : -1;
                    case 1: return dy > 0 ? 1 : -1;
                    case 2: return dx > 0 ? 1 : -1;
                    default: return dx < 0 ? 1 : -1;
                }
            };
            int32_t count = 0;
            // Starts past ref because the ray begins on that element and would meet it at once.
            for (std::size_t i = ref + 1; i <= lastTested; ++i) {
                const ChainElement& e = chain[i];
                if (!e.cut) continue;
                if (e.isline) {
                    Point3 hit;
                    if (SegmentsIntersect(m.x, m.y, rp.x, rp.y, e.p1.x, e.p1.y, e.p2.x, e.p2.y, hit) == 1)
                        count += vote(e.p2.x - e.p1.x, e.p2.y - e.p1.y);
                } else {
                    Point3 h1, h2;
                    int16_t n = FindLineArcIntersects(e.center, e.p1, e.p2, e.sweep, m, rp, h1, h2);
                    // Each hit votes by its own tangent, so an arc the ray enters and leaves again
                    // cancels itself.
                    for (int k = 0; k < n; ++k) {
                        double tx, ty;
                        ArcTangent(e, k == 0 ? h1 : h2, tx, ty);
                        count += vote(tx, ty);
                    }
                }
            }
            // For a clockwise square listed left, top, right, bottom, the +X ray from the left
            // side meets the right side running down: the count is 1 and the answer 1. A zero
            // total says nothing, so the next ray is tried.
            if (count != 0) return count > 0 ? 1 : -1;
        }
    }
    return TurningSum(chain) < 0 ? -1 : 1;
}

}  // namespace morv
