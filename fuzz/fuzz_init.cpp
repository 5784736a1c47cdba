// Linked into every fuzz target: error reports of a fuzz run are thrown away
// (thousands of inputs would fill a log), and a trace file, if one is ever
// switched on, goes to the temporary folder, never the working folder or the
// user's data folder.
#include <cstdint>
#include <filesystem>

#include "core/tracer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    morv::ErrH.SetDestination("/dev/null");
    morv::ErrH.SetLogFolder(std::filesystem::temp_directory_path().string());
    return 0;
}
