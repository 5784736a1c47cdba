#pragma once
// Building a shape slot from a shape program, as the probe's commands do.
#include <cstdint>
#include <string>

namespace morv::probe {

// Runs the shape pipeline on `text` into `slot` with default settings (inch
// unless `metric`), drawing on a sink that draws nothing. Returns the
// pipeline's result code; `message` receives its status text. A run that a
// fault stopped (such as running out of memory) throws that fault.
int16_t BuildShapeSlot(const std::string& text, bool metric, int slot, std::string& message);

}  // namespace morv::probe
