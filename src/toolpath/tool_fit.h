#pragma once
// Whether a tool can follow a closed chain on one side, as a controller's
// cutter radius compensation makes it follow the chain: offset by the tool's
// radius, every element must keep a stretch of its own offset (no concave
// corner, arc or slot narrower than the tool swallows it), and the offset
// must stay one loop (no neck too narrow to pass). A controller given a
// chain that fails either gouges the part or refuses the program.
//
// The check offsets the chain (with the offset engine, through IFitOffset)
// and compares the result with the chain; the engine's own workings are
// not touched.
#include <functional>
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
    // The chain could not be offset to tell, at the tool's radius nor a
    // hair either side of it (the offset's message): nothing is known of the
    // fit.
    std::string unchecked;
};

// How the check offsets a chain: the offset engine in the program; tests
// put in an offset that fails where they choose.
class IFitOffset {
public:
    virtual ~IFitOffset() = default;
    // The loops of the closed chain offset by `radius` (above 0) inside it
    // (`inside`) or outside it; none when nothing is left. Throws MorvError
    // when the offset cannot be made.
    virtual Group Offset(const GroupChain& chain, bool inside, double radius) const = 0;
};

// The offset engine's offset (OffsetEngine).
const IFitOffset& EngineFitOffset();

// The fit of a tool of `radius` (above 0) that follows the closed chain
// inside it (`inside`) or outside it. Where the chain cannot be offset at
// exactly that radius (the engine meets a case it cannot decide), the check
// is made a hair either side of it: a tool a hair larger that fits fits, and
// one a hair smaller that does not fit tells where this one does not;
// between the two (a larger one that does not fit, a smaller one that does)
// the tool is taken as not fitting. Only when neither tells is the fit
// unchecked.
ToolFit CheckToolFollows(const GroupChain& chain, bool inside, double radius,
                         const IFitOffset& offset = EngineFitOffset());

// The largest tool diameter, a whole multiple of `grain` below `tooBig`
// (a diameter that does not fit), whose radius plus `leave` fits the chain
// on its side and that `alsoTakes` (when given) takes as well, by the
// diameter tried; 0 when not even `grain` does. Found by halving the range:
// the diameter given is one tried and taken. A diameter whose fit is
// unchecked counts as not fitting.
double LargestToolThatFits(const GroupChain& chain, bool inside, double leave, double tooBig, double grain,
                           const IFitOffset& offset = EngineFitOffset(),
                           const std::function<bool(double)>& alsoTakes = nullptr);

}  // namespace morv
