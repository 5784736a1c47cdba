#pragma once
// The tool-fit check's offset as the engine makes it, except at the radii a
// test names, where it fails as the engine does on a case it cannot decide:
// an outline whose fit check fails at exactly one radius, whatever the
// engine answers there today.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/tracer.h"
#include "toolpath/tool_fit.h"

namespace morv::test {

class FailingFitOffset : public IFitOffset {
public:
    // No radii: it fails at every radius.
    explicit FailingFitOffset(std::vector<double> radii = {}) : radii_(std::move(radii)) {}

    Group Offset(const GroupChain& chain, bool inside, double radius) const override {
        ++calls;
        if (radii_.empty() || std::find(radii_.begin(), radii_.end(), radius) != radii_.end()) {
            ++failures;
            Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
        }
        return EngineFitOffset().Offset(chain, inside, radius);
    }

    mutable int calls = 0;
    mutable int failures = 0;

private:
    std::vector<double> radii_;
};

}  // namespace morv::test
