#pragma once
// Offsets through the group driver compared with the double-precision
// peer's answers: the loops' count, and each loop's area and perimeter.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/peer_profiles.h"

namespace morv::test {

// The offset's loops, the chains the engine gives; none when it fails or
// leaves nothing, its message then in `failure`.
inline std::vector<ElementList> GroupOffsetLoops(const ElementList& source, double distance, bool outward,
                                                 std::string& failure) {
    std::vector<ElementList> loops;
    try {
        const OffsetOutcome out =
            OffsetEngine().Offset({Chain(source, true)}, {Decimal(2 * distance), outward ? csOut : csIn, 50});
        if (out.nothingLeft != nullptr) failure = out.nothingLeft;
        else for (const GroupChain& c : out.chains) loops.push_back(c.elements);
    } catch (const MorvError& e) {
        failure = e.Description();
    }
    return loops;
}

inline bool Near(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)); }

// The peer's loops that enclose an area (at an exact collapse it returns
// loops without one).
inline std::size_t PeerLoopsWithArea(const PeerResult& r) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < r.loops; ++k) n += std::fabs(r.areas[k]) > 1e-9 * r.perimeters[k];
    return n;
}

// How the loops differ from the peer's: the loop count, then each loop's
// area and perimeter (within `rel` relative), the loops matched by size.
inline std::string LoopsMismatch(const std::vector<ElementList>& loops, const PeerResult& r, double rel = 1e-9) {
    std::ostringstream out;
    out.precision(12);
    if (loops.size() != PeerLoopsWithArea(r)) {
        out << loops.size() << " loops, the peer " << PeerLoopsWithArea(r);
        return out.str();
    }
    std::vector<std::size_t> order(loops.size()), peerOrder(r.loops);
    std::iota(order.begin(), order.end(), 0);
    std::iota(peerOrder.begin(), peerOrder.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::fabs(LoopArea(loops[a])) > std::fabs(LoopArea(loops[b]));
    });
    std::sort(peerOrder.begin(), peerOrder.end(),
              [&](std::size_t a, std::size_t b) { return std::fabs(r.areas[a]) > std::fabs(r.areas[b]); });
    for (std::size_t k = 0; k < loops.size(); ++k) {
        const double area = LoopArea(loops[order[k]]), perimeter = Perimeter(loops[order[k]]);
        const double peerArea = r.areas[peerOrder[k]], peerPerimeter = r.perimeters[peerOrder[k]];
        if (!Near(area, peerArea, rel) || !Near(perimeter, peerPerimeter, rel))
            out << "loop " << k << ": area " << area << " perimeter " << perimeter << ", the peer's " << peerArea
                << " and " << peerPerimeter << "; ";
    }
    return out.str();
}

}  // namespace morv::test
