#pragma once
// Points of the offsetting engine compared and moved in Decimal: whether
// two agree when rounded, whether they lie within the engine's tolerance of
// each other, their distance, and a point moved square to a direction.
#include <array>
#include <cstddef>
#include <cstdint>

#include "toolpath/decimal.h"

namespace morv {

// How near a point is taken as another, in x and in y (strictly below):
// whether a point is an element's start or an arc's end, and whether the
// ends of an open chain meet.
inline constexpr double kEndTolerance = 5e-11;
// A separation beyond which doubles of two points (rounded by far less
// than kEndTolerance) certainly put them further apart than kEndTolerance:
// windows and quick tests of the tolerance take this much.
inline constexpr double kBeyondEndTolerance = 2 * kEndTolerance;

// WithinEndTolerance by the arithmetic itself (Abs(a - b) <
// kEndTolerance), for values too far apart in scale or magnitude for the
// quick test below.
[[gnu::noinline]] bool WithinEndToleranceByArithmetic(const Decimal& a, const Decimal& b);

// Whether |a - b| < kEndTolerance, exactly: Abs(a - b) < kEndTolerance in
// Decimal. At the larger scale s of the two the difference of the
// coefficients, where it fits 96 bits, is the arithmetic's exact
// difference, below kEndTolerance (5e-11) when it is below 5 x 10^(s -
// 11); larger ones are left to the arithmetic (which may find them beyond
// the range).
inline bool WithinEndTolerance(const Decimal& a, const Decimal& b) {
    // The largest coefficient that fits 128 bits times 10^n.
    static constexpr std::array<UInt128, 29> kScalable = [] {
        std::array<UInt128, 29> t{};
        for (std::size_t n = 0; n < t.size(); ++n) t[n] = ~UInt128(0) / decimal_detail::kPow10Wide[n];
        return t;
    }();
    static_assert(kEndTolerance == 5e-11, "the bounds below are 5 x 10^(s - 11)");
    static constexpr std::array<uint64_t, 18> kBounds = [] {
        std::array<uint64_t, 18> b{};
        uint64_t v = 5;
        for (uint64_t& e : b) e = v, v *= 10;
        return b;
    }();
    const int sa = a.Scale(), sb = b.Scale();
    UInt128 ca = a.Coefficient(), cb = b.Coefficient();
    if (sa != sb) {
        UInt128& c = sa < sb ? ca : cb;
        const auto ds = static_cast<std::size_t>(sa < sb ? sb - sa : sa - sb);
        if (c > kScalable[ds]) return WithinEndToleranceByArithmetic(a, b);
        c *= decimal_detail::kPow10Wide[ds];
    }
    UInt128 d;
    if (a.IsNegative() != b.IsNegative()) {
        if (__builtin_add_overflow(ca, cb, &d)) return WithinEndToleranceByArithmetic(a, b);
    } else {
        d = ca > cb ? ca - cb : cb - ca;
    }
    if (d >> 96 != 0) return WithinEndToleranceByArithmetic(a, b);
    const int s = sa > sb ? sa : sb;
    if (s < 11) return d == 0;
    return d < kBounds[static_cast<std::size_t>(s - 11)];
}
// Points within kEndTolerance of each other in x and in y.
inline bool WithinEndTolerance(const DecPoint& a, const DecPoint& b) {
    return WithinEndTolerance(a.x, b.x) && WithinEndTolerance(a.y, b.y);
}

// Whether two points agree in x and in y when rounded to `decimals`.
bool DecEqualAt(const DecPoint& a, const DecPoint& b, int decimals);

// The distance from C to P: the differences squared and summed in double,
// the root converted back with 15 significant digits.
Decimal DecRootDistance(const DecPoint& p, const DecPoint& c);

// A moved by d at right angles to the direction A->B: to the right for a
// positive d. A = B fails with err::DivisionByZero.
DecPoint DecPointOffset(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal d);

}  // namespace morv
