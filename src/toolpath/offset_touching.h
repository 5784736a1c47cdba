#pragma once
// Closed chains that pass through one of their joints more than once: the
// loops they are made of.
#include <vector>

#include "toolpath/offset_records.h"

namespace morv::offset_detail {

// The loops of the closed chain (every element cutting and starting exactly
// where the one before ends, the first where the last ends) split at the
// joints it passes more than once, each loop its elements in chain order
// from such a joint back to it; nothing where it passes no joint twice (or
// is not such a chain).
std::vector<ProfileList> LoopsAtRepeatedJoints(const ProfileList& chain);

}  // namespace morv::offset_detail
