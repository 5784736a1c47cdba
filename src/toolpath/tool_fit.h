#pragma once
// Whether a tool can follow a closed chain on one side, as a controller's
// cutter radius compensation makes it follow the chain: offset by the tool's
// radius, every element must keep a stretch of its own offset (no concave
// corner, arc or slot narrower than the tool swallows it), and the offset
// must stay one loop (no neck too narrow to pass). A controller given a
// chain that fails either gouges the part or refuses the program.
//
// The check offsets the chain with the offset engine (OffsetEngine) and
// compares the result with the chain; the engine's own workings are not
// touched.
#include <string>

#include "core/records.h"

namespace morv {

struct ToolFit {
    bool fits = true;
    // The tool does not fit inside the chain at all: nothing is left.
    bool wholeShape = false;
    // Where the tool does not fit: on the chain where an element loses its
    // offset, or between the loops the offset falls into.
    Point3 where;
    // The engine could not offset the chain (its message): nothing is known
    // of the fit.
    std::string unchecked;
};

// The fit of a tool of `radius` (above 0) that follows the closed chain
// inside it (`inside`) or outside it.
ToolFit CheckToolFollows(const GroupChain& chain, bool inside, double radius);

// The largest tool diameter, a whole multiple of `grain` below `tooBig`
// (a diameter that does not fit), whose radius plus `leave` fits the chain
// on its side; 0 when not even `grain` fits. Found by halving the range.
double LargestToolThatFits(const GroupChain& chain, bool inside, double leave, double tooBig, double grain);

}  // namespace morv
