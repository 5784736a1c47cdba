#pragma once
// What an entry's shape must be before its program is written: the slot's
// program builds, and a profile cuts exactly one closed chain.
#include <string>

#include "core/records.h"

namespace morv {

// The reason the entry's shape cannot be cut, or "": an entry that takes
// its chains from a shape program whose text fails, or a profile (G41/42
// In or Out) whose slot is not one closed chain and nothing else.
std::string EntryShapeProblem(const MQEntry& e, const SlotTable& slots);

}  // namespace morv
