#pragma once
// JSON forms shared by the probe's sub-commands.
#include <nlohmann/json.hpp>

#include "core/records.h"

namespace morv::probe {

// "line", "arc", "point" (a cutting line whose ends coincide) or "jump"
// (any element that does not cut: jumps, warps and construction elements).
const char* ElementKind(const ChainElement& e);

// One element: kind, x1, y1, x2, y2, cx, cy, sweep, cut, skip, jumpflag.
nlohmann::json ElementJson(const ChainElement& e);
nlohmann::json ElementsJson(const ElementList& chain);

}  // namespace morv::probe
