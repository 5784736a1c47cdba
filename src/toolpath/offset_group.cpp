// The group being edited offset in place: Cgrp through the engine and back.
#include <functional>
#include <utility>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"

namespace morv {

// Runs an offset on the group being edited and replaces that group only if chains remain.
// OffsetGroup binds its parameters into the callback run here; a null return means success,
// otherwise the text that OffsetChosenChains raises as an error.
const char* OffsetGroupInPlace(const std::function<OffsetOutcome(const Group&)>& offset, bool& firstPass,
                               Point3* refusedAt) {
    // Held until return, so it spans the write to Cgrp too.
    OffsetRunGuard guard;
    if (!guard.Acquired()) Fail(err::InvalidArgument, "An offset is already running");
    OffsetOutcome out = offset(Cgrp);
    // Applied even when nothing is left; without a value the caller's flag stands.
    if (out.firstPass) firstPass = *out.firstPass;
    if (out.nothingLeft == nullptr) Cgrp = std::move(out.chains);
    else if (refusedAt) *refusedAt = out.refusedAt;
    return out.nothingLeft;
}

const char* OffsetEngine::OffsetGroup(const Decimal& toolDia, int16_t side, bool& firstPass, const Decimal& stepOver,
                                      bool selectedOnly, bool keepSource) {
    // Capturing by reference works because the callback runs before this call returns.
    return OffsetGroupInPlace([&](const Group& chains) { return Offset(chains, {toolDia, static_cast<CompSideCode>(side), stepOver, selectedOnly, keepSource}); },
                              firstPass);
}

void OffsetEngine::OffsetChosenChains(const Decimal& toolDia, int16_t side, bool& firstPass, const Decimal& stepOver,
                                bool selectedOnly, bool keepSource) {
    if (const char* nothingLeft = OffsetGroup(toolDia, side, firstPass, stepOver, selectedOnly, keepSource))
        Fail(err::InvalidArgument, nothingLeft);
}

}  // namespace morv
