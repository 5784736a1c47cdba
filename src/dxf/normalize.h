#pragma once
// Chain normalisation: an unordered heap of elements, as DXF import makes
// it, becomes one ordered walk. Elements are reordered and reversed so that
// each starts where the one before ended, ends that nearly meet are joined
// (or bridged by a short cutting line), separate pieces are connected by
// jumps, and optionally elements no longer than the tolerance are removed.
//
// The walk starts at the free end (an end no other element comes within the
// tolerance of) nearest to the origin, or, with no free end, at the element
// end nearest to it; a leading jump comes from the origin unless the walk
// starts exactly there. From each end it continues at the nearest end left;
// when that is farther than the tolerance, at the nearest free end left.
// Of equal distances the lower element index wins, and of one element's ends
// its start. The searches go through a spatial index, with the results of a
// plain scan of every element.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/records.h"

namespace morv {

class ISettingsStore;

struct NormalizeOptions {
    double tolerance = 0.0003;  // Options DXFCOU; a negative one counts as 0
    bool join = true;           // Options DXFjoin: move nearly meeting ends together (else bridge them)
    bool remove = false;        // Options DXFremove: drop elements no longer than the tolerance
};

// Called as elements are placed: how many so far, of how many.
using NormalizeProgress = std::function<void(std::size_t placed, std::size_t total)>;

// The options as stored in section Options (their defaults when missing or
// not a number); null settings: the defaults.
NormalizeOptions ReadNormalizeOptions(const ISettingsStore* settings);

// The plane distance the normalisation measures with.
inline double NormalizeDistance(const Point3& a, const Point3& b) {
    const double dy = b.y - a.y, dx = b.x - a.x;
    return std::sqrt(dy * dy + dx * dx);
}

// Whether every coordinate and the sweep of e is finite.
bool FiniteElement(const ChainElement& e);

// A straight element from a to b (x and y only), cutting or a jump.
ChainElement StraightElement(const Point3& a, const Point3& b, bool cut);

// Normalises chain in place. Jumps and skipped elements are dropped first,
// and so are elements with a coordinate that is not finite; an empty chain
// stays empty.
void NormalizeChain(ElementList& chain, const NormalizeOptions& options, const NormalizeProgress& progress = {});

// Normalises WorkChain with the options of the settings.
void NormalizeChain(const ISettingsStore* settings, const NormalizeProgress& progress = {});

// One end of an element, as the ordering's index holds it.
struct ElementEnd {
    double x = 0, y = 0;
    uint32_t key = 0;     // 2 * element + (0 for the start, 1 for the end)
    uint8_t alive = 1;    // not placed yet
    uint8_t onStart = 0;  // the end of an element that ends on its own start
    uint8_t free = 0;     // no end of another element lies within the tolerance
    uint8_t rim = 0;      // free, but an end of another element lies at the tolerance exactly
};

// What an arc adds to its ends.
struct ArcPart {
    double cx = 0, cy = 0;
    double sweep = 0;
};

// Cutting elements as an import makes them, before they are ordered, held
// compactly: each one's two ends, and for an arc its centre and sweep.
class LooseElements {
public:
    // Room for n elements, arcs of them.
    void Reserve(std::size_t n, std::size_t arcs);
    // Adds a cutting line, point or arc (its other fields are not kept).
    void Add(const ChainElement& e);
    std::size_t Size() const { return arc_.size(); }
    bool Empty() const { return arc_.empty(); }
    // Element i as a cutting chain element.
    ChainElement At(std::size_t i) const;
    // Multiplies every coordinate by s.
    void Scale(double s);
    // Whether every coordinate is at most `bound` in size.
    bool Within(double bound) const;
    // Drops every element drawn over an earlier one: the same ends, either
    // way round, and for an arc the same centre and the same turn, all to
    // 1e-9. With keepSharedEdges, a copy that an outline needs to close
    // stays (an edge two outlines share). Returns how many were dropped.
    std::size_t DropDuplicates(bool keepSharedEdges = false);

private:
    friend class LooseOrder;
    std::size_t KeepSharedEdges(std::vector<bool>& dropped, const std::vector<uint32_t>& copyOf) const;
    static constexpr uint32_t kStraight = UINT32_MAX;
    std::vector<ElementEnd> ends_;  // two per element, start first
    std::vector<uint32_t> arc_;     // per element: its index in arcs_, or kStraight
    std::vector<ArcPart> arcs_;
};

// Receives the ordered walk: first how many paths (runs between jumps) the
// walk strings (the pieces may hold more: loops a path makes back to a
// point it passed come out as paths of their own), then the walk piece by
// piece; each piece begins with a jump (or is the first), so no path is
// ever split between pieces, and a path of many elements comes as a piece
// of its own. A sink may take a piece's memory, leaving it empty.
class INormalizedSink {
public:
    virtual ~INormalizedSink() = default;
    virtual void Begin(std::size_t paths) = 0;
    virtual void Piece(ElementList& piece) = 0;
};

// Orders the elements as NormalizeChain orders its chain and hands the
// result to `sink` in pieces of some ten thousand elements or more (a path
// that long alone), emptying `elements` on the way. With the removal option the walk comes as
// one piece (removal looks across the whole of it).
void NormalizeElements(LooseElements& elements, const NormalizeOptions& options, const NormalizeProgress& progress,
                       INormalizedSink& sink);

}  // namespace morv
