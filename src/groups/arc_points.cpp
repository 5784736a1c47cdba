/*
 * Gathers the centres of the cutting arcs in Cgrp, drops repeats through a hash map from
 * coordinates to index, and turns the survivors into one-point chains. These are built in a
 * separate group and appended last, so the scan of Cgrp never meets its own additions.
 */
#include "groups/arc_points.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"

namespace morv {
namespace {

// Holds the coordinates' bit patterns, so equality and hash agree exactly; KeyOf must build it, or
// -0 and 0 would differ.
struct CentreKey {
    uint64_t x;
    uint64_t y;
    bool operator==(const CentreKey&) const = default;
};

struct CentreKeyHash {
    // The multiplier keeps the halves unequal: a plain XOR would hash every centre with x equal to
    // y to 0.
    std::size_t operator()(const CentreKey& k) const {
        return std::hash<uint64_t>{}(k.x) ^ (std::hash<uint64_t>{}(k.y) * 0x9e3779b97f4a7c15ULL);
    }
};

// Adding +0 turns -0 into 0, so that the two compare equal as numbers do.
CentreKey KeyOf(double x, double y) { return {std::bit_cast<uint64_t>(x + 0.0), std::bit_cast<uint64_t>(y + 0.0)}; }

ChainElement PointElement(double x, double y) {
    ChainElement e;
    e.isline = true;
    e.cut = true;
    e.p1 = {x, y, 0};
    e.p2 = e.p1;
    return e;
}

}  // namespace

void GroupAddPointsToArcs(bool selOnly) {
    MORV_TRACE("GroupAddPointsToArcs");
    std::vector<Point3> centres;
    for (const GroupChain& c : Cgrp)
        for (const ChainElement& e : c.elements)
            if (e.cut && !e.isline && (!selOnly || e.selected)) centres.push_back({e.center.x + 0.0, e.center.y + 0.0, 0});
    if (centres.empty()) return;

    // The last position of every centre. A centre with a NaN coordinate
    // equals nothing, so each of those keeps its own point.
    std::unordered_map<CentreKey, std::size_t, CentreKeyHash> last;
    last.reserve(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i)
        if (!std::isnan(centres[i].x) && !std::isnan(centres[i].y)) last[KeyOf(centres[i].x, centres[i].y)] = i;

    Group points;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Point3& p = centres[i];
        // For centres A, B, A the map holds A at 2 and B at 1, so index 0 is skipped and B, A
        // remain. NaN is tested first because such centres were never entered in the map.
        if (!std::isnan(p.x) && !std::isnan(p.y) && last[KeyOf(p.x, p.y)] != i) continue;
        GroupChain& chain = points.emplace_back();
        chain.elements.push_back(PointElement(p.x, p.y));
    }
    Cgrp.insert(Cgrp.end(), std::make_move_iterator(points.begin()), std::make_move_iterator(points.end()));
}

}  // namespace morv
