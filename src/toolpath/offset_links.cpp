// The moves that link one pass of a pocket to the next.
#include "toolpath/offset_links.h"

#include <cmath>
#include <span>
#include <vector>

#include "toolpath/offset_chain_internal.h"

namespace morv::offset_detail {

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979323846;

// The point of the element nearest to (x, y), and for an arc the angle
// turned from its start to it (radians, 0 to its sweep's magnitude) or for
// a line the share of its length.
struct Foot {
    double x = 0, y = 0, along = 0, distance = 1e300;
};

Foot FootOn(const FlatElement& f, double x, double y) {
    Foot foot;
    if (f.line) {
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len2 = dx * dx + dy * dy;
        foot.along = len2 > 0 ? std::clamp(((x - f.x1) * dx + (y - f.y1) * dy) / len2, 0.0, 1.0) : 0;
        foot.x = f.x1 + foot.along * dx, foot.y = f.y1 + foot.along * dy;
    } else {
        // Turned in the arc's own sense (positive sweeps turn clockwise).
        const double span = std::fabs(f.sweep), sense = f.sweep > 0 ? 1 : -1;
        double turned = std::fmod((f.a1 - std::atan2(y - f.cy, x - f.cx)) * sense, kTwoPi);
        if (turned < 0) turned += kTwoPi;
        if (turned > span) {
            // Beyond its span: the nearer end.
            const bool toEnd = std::hypot(x - f.x2, y - f.y2) < std::hypot(x - f.x1, y - f.y1);
            turned = toEnd ? span : 0;
        }
        foot.along = turned;
        const double a = f.a1 - sense * turned;
        foot.x = turned == 0 ? f.x1 : turned == span ? f.x2 : f.cx + f.r * std::cos(a);
        foot.y = turned == 0 ? f.y1 : turned == span ? f.y2 : f.cy + f.r * std::sin(a);
    }
    foot.distance = std::hypot(x - foot.x, y - foot.y);
    return foot;
}

}  // namespace

std::optional<std::pair<double, double>> KeepLinkFromOutline(ProfileList& path, std::size_t from, std::size_t at,
                                                             const NearSource& outline) {
    const ProfileElement link = path[at];
    const std::span<const ProfileElement> before(path.data() + from, at - from);
    const auto cutIn = [&](const ProfileList& moves) { return CutInAt(moves, outline, true); };
    const auto straight = cutIn({link});
    if (!straight || before.empty()) return straight;
    // The point of the pass before nearest to the next pass's start (the
    // first of equals: the shortest way along it).
    const double bx = link.seg.p2.x.ToDouble(), by = link.seg.p2.y.ToDouble();
    std::size_t nearest = 0;
    Foot best;
    for (std::size_t k = 0; k < before.size(); ++k) {
        const Foot foot = FootOn(Flat(before[k]), bx, by);
        if (foot.distance < best.distance) best = foot, nearest = k;
    }
    ProfileList route;
    route.reserve(nearest + 2);
    for (std::size_t k = 0; k <= nearest; ++k) {
        ProfileElement e = before[k];
        e.cut = true;
        e.skip = false;
        e.passkind = pkLater;
        if (k == 0) e.seg.p1 = link.seg.p1;
        route.push_back(e);
    }
    // The last element of the way ends at that point (it is left out where
    // the point is its start; where it is its end it is taken whole).
    ProfileElement& last = route.back();
    const FlatElement f = Flat(last);
    const double whole = last.isline ? 1 : std::fabs(f.sweep);
    if (best.along <= 0) {
        if (nearest == 0) route.clear();
        else route.pop_back();
    } else if (best.along < whole) {
        last.seg.p2 = {Decimal(best.x), Decimal(best.y)};
        if (!last.isline) last.sweep = Decimal((last.sweep.IsNegative() ? -best.along : best.along) * kRadToDeg);
    }
    ProfileElement cross = link;
    if (!route.empty()) cross.seg.p1 = route.back().seg.p2;
    route.push_back(cross);
    if (cutIn({cross})) return straight;
    path[at] = route.front();
    path.insert(path.begin() + static_cast<std::ptrdiff_t>(at) + 1, route.begin() + 1, route.end());
    return std::nullopt;
}

}  // namespace morv::offset_detail
