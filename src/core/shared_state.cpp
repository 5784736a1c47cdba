#include "core/shared_state.h"

#include <utility>
#include <vector>

namespace morv {

namespace {

// Built on first use, so that registrations from any file's static
// initialisation find it ready.
std::vector<std::pair<StateScope, void (*)()>>& Parts() {
    static std::vector<std::pair<StateScope, void (*)()>> parts;
    return parts;
}

}  // namespace

SharedStateReset::SharedStateReset(StateScope scope, void (*reset)()) { Parts().emplace_back(scope, reset); }

void ResetSharedState(StateScope scope) {
    for (const auto& [partScope, reset] : Parts())
        if (scope == StateScope::Everything || partScope == StateScope::Project) reset();
}

}  // namespace morv
