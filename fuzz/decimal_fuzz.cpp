// Decimal arithmetic on any operands: every result stays within the
// coefficient and scale limits, failures are MorvErrors, and the laws that
// hold exactly for one rounding per operation hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/tracer.h"
#include "toolpath/decimal.h"

using morv::Decimal;
using morv::UInt128;

namespace {

// Takes up to 14 bytes and moves p past them, so a second call reads what follows. Bytes missing
// from a short input count as zero.
Decimal Take(const uint8_t*& p, const uint8_t* end) {
    uint8_t b[14] = {};
    const std::size_t n = std::min<std::size_t>(sizeof b, static_cast<std::size_t>(end - p));
    std::memcpy(b, p, n);
    p += n;
    UInt128 coef = 0;
    // Twelve bytes, highest first, fill at most 96 bits of coefficient.
    for (int i = 0; i < 12; ++i) coef = (coef << 8) | b[i];
    // The remainder keeps the scale within 0 to 28: a byte of 30 gives scale 1.
    return Decimal::FromParts(coef, b[12] % 29, (b[13] & 1) != 0);
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Swallows a MorvError only; a failed Check inside f traps rather than throws, so it still stops
// the run.
template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const morv::MorvError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const Decimal a = Take(p, end), b = Take(p, end);
    Check(Decimal::Compare(a, b) == -Decimal::Compare(b, a));
    // Outside Try, so a MorvError from reading back the decimal's own text ends the run too.
    Check(Decimal::Parse(a.ToString()).Identical(a));
    Try([&] { Check((a + b).Identical(b + a)); });
    Try([&] { Check((a * b).Identical(b * a)); });
    Try([&] { Check((a - b).Identical(-(b - a))); });
    Try([&] {
        // An input of 14 bytes or fewer leaves b zero, so this also meets zero divisors.
        const Decimal q = a / b;
        Check(q.Scale() <= 28);
    });
    Try([&] { Check(Round(a, b.Scale()).Scale() <= b.Scale()); });
    const double d = a.ToDouble();
    Check(std::isfinite(d));
    Try([&] { (void)Decimal(d); });
    double raw;
    std::memcpy(&raw, data, std::min(size, sizeof raw));
    Try([&] { (void)Decimal(raw); });
    Try([&] { (void)Decimal::TryParse(std::string_view(reinterpret_cast<const char*>(data), size)); });
    return 0;
}
