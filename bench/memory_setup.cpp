// Every benchmark runs with the program's memory policy (see main.cpp).
#include "platform/memory_reuse.h"

namespace {

const bool kMemoryPolicySet = (morv::KeepFreedMemoryForReuse(), true);

}  // namespace
