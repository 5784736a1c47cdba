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
#include <functional>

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

}  // namespace morv
