#pragma once
// JSON forms shared by the probe's sub-commands.
#include "core/records.h"
#include "json_writer.h"

namespace morv::probe {

// "line", "arc", "point" (a cutting line whose ends coincide) or "jump"
// (any element that does not cut: jumps, warps and construction elements).
const char* ElementKind(const ChainElement& e);

// One element: kind, x1, y1, x2, y2, cx, cy, sweep, cut, skip, jumpflag.
void WriteElement(JsonWriter& j, const ChainElement& e);
// The elements as an array.
void WriteElements(JsonWriter& j, const ElementList& chain);

}  // namespace morv::probe
