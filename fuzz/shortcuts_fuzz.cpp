// The double-precision shortcuts of the decimal geometry against their exact
// paths (tests/toolpath/shortcut_checks.h): on any bytes, every primitive
// gives the same answer, to the digit, with its shortcuts and inside an
// ExactPathScope.
#include <cstdio>

#include "../tests/toolpath/shortcut_checks.h"
#include "fuzz_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    morv::fuzz::StartInput();
    const std::string difference = morv::shortcut_checks::Check(data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
