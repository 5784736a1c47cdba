#pragma once
// The elements of an offset chain in double, as the tests of which of its
// elements may meet take them: made once for a chain, for every such test.
#include <algorithm>
#include <cstddef>

#include "toolpath/offset_records.h"

namespace morv {

struct SearchBox {
    double minx, miny, maxx, maxy;
    void Add(double x, double y) {
        minx = std::min(minx, x);
        miny = std::min(miny, y);
        maxx = std::max(maxx, x);
        maxy = std::max(maxy, y);
    }
};

// What the intersection tests of a pair need of an element, in double.
struct SearchShape {
    // (Made field by field wherever one is made: the room for a chain's
    // shapes is not cleared first.)
    SearchShape() {}
    SearchBox box;
    double x1, y1, x2, y2;
    double cx, cy, r1, r2;  // arcs: centre, radius at the start and at the end
    double sweep;           // arcs: degrees, positive clockwise
    bool line;
    // A join's shape whose sweep holds only its sign (its size, the turn
    // from its end's direction to its start's, made where asked: see
    // SweepSize in the search).
    bool turnFromEnds;
    // Arcs whose sweep is clearly neither none nor a whole turn: the span of
    // directions on the diamond (see Diamond), from its first bound
    // counter-clockwise, and its width there. (The flags together ahead of
    // the doubles: a shape of 128 bytes.)
    bool spanOnDiamond;
    double spanFrom, spanWidth;
};

// Chains of at most this many elements keep their shapes on the stack and
// are searched pair by pair.
constexpr std::size_t kFewShapes = 16;

// The shapes of the elements of `work`, in order, into `shapes` (room for
// every element).
void MakeShapes(const ProfileList& work, SearchShape* shapes);
// The shape of element k alone, as MakeShapes makes it (the shapes before
// it made).
void MakeShapeAt(const ProfileList& work, std::size_t k, SearchShape* shapes);

}  // namespace morv
