// The number readers take any text from files, settings and number boxes,
// and the writers put numbers into files, G-code and boxes: whatever the
// bytes, a number written reads back. The input is read as text, and its
// first eight bytes as a double too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/numtext.h"
#include "core/tracer.h"

namespace {

// Writes x each way and reads it back.
void RoundTrip(double x) {
    if (!std::isfinite(x)) return;
    // The shortest exact form reads back to exactly x.
    const std::string exact = morv::RoundTripText(x);
    const auto back = morv::ParseNumber(exact);
    if (!back || *back != x) __builtin_trap();
    // Fifteen significant digits read back within their last digit.
    const std::string general = morv::NumText(x);
    const auto g = morv::ParseNumber(general);
    if (!g || std::fabs(*g - x) > 1e-14 * std::fabs(x)) __builtin_trap();
    // A fixed number of decimals reads back within half its last place.
    for (int decimals : {0, 4, 12}) {
        if (std::fabs(x) > 1e15) break;
        const auto f = morv::ParseNumber(morv::FixedText(x, decimals));
        const double half = 0.5 * std::pow(10.0, -decimals);
        if (!f || std::fabs(*f - x) > half * (1 + 1e-9) + 1e-15 * std::fabs(x)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view t(reinterpret_cast<const char*>(data), size);
    std::size_t used = 0;
    const double v = morv::Val(t, true, &used);
    if (used > t.size()) __builtin_trap();
    const auto p = morv::ParseNumber(t);
    if (p && !std::isfinite(*p)) __builtin_trap();
    RoundTrip(v);
    if (p) RoundTrip(*p);
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        RoundTrip(raw);
    }
    // The whole-number conversions refuse what does not fit, never wrap.
    for (double x : {v, p.value_or(0.0)}) {
        try {
            const int32_t i = morv::ToInt32(x);
            if (std::fabs(i - x) > 0.5) __builtin_trap();
        } catch (const morv::MorvError&) {
            if (std::fabs(x) < 2147483647.0) __builtin_trap();
        }
    }
    return 0;
}
