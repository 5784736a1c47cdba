// The number readers take any text from files, settings and number boxes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view t(reinterpret_cast<const char*>(data), size);
    std::size_t used = 0;
    double v = morv::Val(t, true, &used);
    if (used > t.size()) __builtin_trap();
    auto p = morv::ParseNumber(t);
    if (p && !std::isfinite(*p)) __builtin_trap();
    (void)morv::NumText(v);
    if (p) (void)morv::FixedText(*p, 4);
    return 0;
}
