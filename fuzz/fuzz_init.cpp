// Linked into every fuzz target: error reports of a fuzz run are thrown away
// (thousands of inputs would fill a log), and a trace file, if one is ever
// switched on, goes to the temporary folder, never the working folder or the
// user's data folder.
#include <cstdint>
#include <filesystem>

#include "core/shared_state.h"
#include "core/tracer.h"
#include "fuzz_reset.h"

namespace morv::fuzz {
namespace {

void PointReportsAway() {
    ErrH.SetDestination("/dev/null");
    ErrH.SetLogFolder(std::filesystem::temp_directory_path().string());
}

}  // namespace

void StartInput() {
    ResetSharedState();
    PointReportsAway();
}

}  // namespace morv::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    morv::fuzz::PointReportsAway();
    return 0;
}
