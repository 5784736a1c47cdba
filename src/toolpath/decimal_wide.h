#pragma once
// Wide arithmetic for the quick decisions of the decimal geometry (the
// angles and the line-arc discriminant): double-double numbers, whole
// numbers of up to 255 bits (Decimals scaled by 10^28) and the conversions
// between them and Decimal. Internal to src/toolpath/decimal_*.cpp.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "toolpath/decimal.h"

namespace morv::geometry_detail {

// 10^n exactly, n = 0..38.
inline constexpr const std::array<UInt128, 39>& kPowersOfTen = decimal_detail::kPow10Wide;

// The largest coefficient that times 10^n stays below 2^126, n = 0..28.
constexpr std::array<UInt128, 29> MakeScaleLimits() {
    std::array<UInt128, 29> t{};
    for (std::size_t n = 0; n < t.size(); ++n) t[n] = ((UInt128(1) << 126) - 1) / kPowersOfTen[n];
    return t;
}
inline constexpr std::array<UInt128, 29> kScaleLimits = MakeScaleLimits();

// A double-double number: the unevaluated sum hi + lo of two doubles, |lo| at
// most half a unit in the last place of hi (about 106 bits). The steps are
// the error-free transformations of IEEE double arithmetic (round to nearest;
// Dekker's product, whose partial products are all exact, so that a fused
// multiply-add the compiler may form changes nothing, or with kFused the
// fused multiply-add itself, whose error term is the same exact value); each
// operation below lies within a few units of 2^-104 of its operands'
// magnitudes.
template <bool kFused>
struct WideOf {
    double hi = 0;
    double lo = 0;
};
using Wide = WideOf<false>;

// a + b exactly, where a = 0 or the exponent of a is at least that of b.
template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> TwoSum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> TwoProduct(double a, double b) {
    const double p = a * b;
    if constexpr (kFused) {
        return {p, __builtin_fma(a, b, -p)};
    } else {
        constexpr double kSplitter = 134217729.0;  // 2^27 + 1
        const double ta = kSplitter * a, tb = kSplitter * b;
        const double ah = ta - (ta - a), al = a - ah, bh = tb - (tb - b), bl = b - bh;
        return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
    }
}

template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> operator+(const WideOf<kFused>& a, const WideOf<kFused>& b) {
    WideOf<kFused> s = TwoSum<kFused>(a.hi, b.hi);
    const WideOf<kFused> t = TwoSum<kFused>(a.lo, b.lo);
    s = QuickTwoSum<kFused>(s.hi, s.lo + t.hi);
    return QuickTwoSum<kFused>(s.hi, s.lo + t.lo);
}

template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> operator-(const WideOf<kFused>& a) {
    return {-a.hi, -a.lo};
}

template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> operator*(const WideOf<kFused>& a, double b) {
    const WideOf<kFused> p = TwoProduct<kFused>(a.hi, b);
    return QuickTwoSum<kFused>(p.hi, p.lo + a.lo * b);
}

// a b within 2^-102 of |a b|: the exact product of the leading parts and the
// cross terms (the product of the trailing parts, below 2^-106 of it, left
// out).
template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> operator*(const WideOf<kFused>& a, const WideOf<kFused>& b) {
    const WideOf<kFused> p = TwoProduct<kFused>(a.hi, b.hi);
    return QuickTwoSum<kFused>(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Within 2^-100 of a / b: the first quotient and the one of its remainder.
template <bool kFused>
[[gnu::always_inline]] inline WideOf<kFused> operator/(const WideOf<kFused>& a, const WideOf<kFused>& b) {
    const double q1 = a.hi / b.hi;
    const WideOf<kFused> r = a + -(b * q1);
    return QuickTwoSum<kFused>(q1, r.hi / b.hi);
}

// A signed whole number below 2^255 in magnitude: the magnitude's lower and
// upper 128 bits and the sign.
struct Whole {
    UInt128 lo = 0;
    UInt128 hi = 0;
    bool negative = false;

    bool IsZero() const { return (lo | hi) == 0; }
};

// x times 10^28, exactly; false when x is 8.5e9 or more (2^126 scaled).
[[gnu::always_inline]] inline bool Scaled(const Decimal& x, Whole& out) {
    const auto up = static_cast<std::size_t>(Decimal::kMaxScale - x.Scale());
    const UInt128 c = x.Coefficient();
    if (c > kScaleLimits[up]) return false;
    out = {c * kPowersOfTen[up], 0, x.IsNegative()};
    return true;
}

// a - b for magnitudes below 2^127 (the result's below 2^128).
[[gnu::always_inline]] inline Whole Difference(const Whole& a, const Whole& b) {
    if (a.negative != b.negative) return {a.lo + b.lo, 0, a.negative};
    if (a.lo >= b.lo) return {a.lo - b.lo, 0, a.negative && a.lo != b.lo};
    return {b.lo - a.lo, 0, !a.negative};
}

// a b for magnitudes below 2^127.
inline Whole Product(const Whole& a, const Whole& b) {
    const auto a0 = static_cast<uint64_t>(a.lo), a1 = static_cast<uint64_t>(a.lo >> 64);
    const auto b0 = static_cast<uint64_t>(b.lo), b1 = static_cast<uint64_t>(b.lo >> 64);
    const UInt128 p00 = UInt128(a0) * b0, p01 = UInt128(a0) * b1, p10 = UInt128(a1) * b0, p11 = UInt128(a1) * b1;
    const UInt128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    const UInt128 top = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return {(mid << 64) | static_cast<uint64_t>(p00), top, a.negative != b.negative && a.lo != 0 && b.lo != 0};
}

// a + b for magnitudes below 2^254.
[[gnu::always_inline]] inline Whole Sum(const Whole& a, const Whole& b) {
    if (a.negative == b.negative) {
        const UInt128 lo = a.lo + b.lo;
        return {lo, a.hi + b.hi + (lo < a.lo ? 1 : 0), a.negative};
    }
    const bool aLarger = a.hi != b.hi ? a.hi > b.hi : a.lo >= b.lo;
    const Whole& big = aLarger ? a : b;
    const Whole& small = aLarger ? b : a;
    const Whole r{big.lo - small.lo, big.hi - small.hi - (big.lo < small.lo ? 1 : 0), big.negative};
    return {r.lo, r.hi, r.negative && !r.IsZero()};
}

[[gnu::always_inline]] inline Whole Negated(Whole a) {
    a.negative = !a.negative && !a.IsZero();
    return a;
}

// t x 2^shift with its sign as a double-double within 2^-104 of it: t cut
// into three parts of 43 bits that are exact doubles, summed exactly but for
// the last step.
template <bool kFused = false>
[[gnu::always_inline]] inline WideOf<kFused> ToWide(UInt128 t, int shift, bool negative) {
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(1023 + shift) << 52);  // 2^shift
    constexpr uint64_t kMask = (uint64_t{1} << 43) - 1;
    const double top = static_cast<double>(static_cast<uint64_t>(t >> 86)) * 0x1p86 * scale;
    const double mid = static_cast<double>(static_cast<uint64_t>(t >> 43) & kMask) * 0x1p43 * scale;
    const double low = static_cast<double>(static_cast<uint64_t>(t) & kMask) * scale;
    const WideOf<kFused> a = QuickTwoSum<kFused>(top, mid);
    const WideOf<kFused> b = QuickTwoSum<kFused>(a.hi, low);
    WideOf<kFused> w = QuickTwoSum<kFused>(b.hi, a.lo + b.lo);
    if (negative) w = -w;
    return w;
}

// x as a double-double within 2^-104 of it, from its leading 128 bits.
inline Wide ToWide(const Whole& x) {
    if (x.hi == 0) return ToWide(x.lo, 0, x.negative);
    const auto upper = static_cast<uint64_t>(x.hi >> 64), lower = static_cast<uint64_t>(x.hi);
    const int lead = static_cast<int>(upper != 0 ? 64 + std::bit_width(upper) : std::bit_width(lower));  // 1..127
    return ToWide((x.hi << (128 - lead)) | (x.lo >> lead), lead, x.negative);
}

// x as a double-double within 2^-99 of it: its coefficient (below 2^96) in
// two exact parts, times 10^-scale as a double-double within 2^-100 of it
// (1 divided by 10^n, which two doubles hold exactly: 10^n is 2^n times
// 5^n, below 2^66; made once).
template <bool kFused = false>
[[gnu::always_inline]] inline WideOf<kFused> PartsOf(UInt128 c) {
    const double top = static_cast<double>(static_cast<uint64_t>(c >> 43)) * 0x1p43;
    const double low = static_cast<double>(static_cast<uint64_t>(c) & ((uint64_t{1} << 43) - 1));
    return QuickTwoSum<kFused>(top, low);
}

inline const std::array<Wide, 29> kTenths = [] {
    std::array<Wide, 29> t{};
    for (std::size_t n = 0; n < t.size(); ++n) t[n] = Wide{1, 0} / PartsOf(kPowersOfTen[n]);
    return t;
}();

template <bool kFused = false>
[[gnu::always_inline]] inline WideOf<kFused> WideOfDecimal(const Decimal& x) {
    const Wide& tenth = kTenths[static_cast<std::size_t>(x.Scale())];
    const WideOf<kFused> w = PartsOf<kFused>(x.Coefficient()) * WideOf<kFused>{tenth.hi, tenth.lo};
    return x.IsNegative() ? -w : w;
}

// Whether the processor has fused multiply-add (the quick decisions take it
// where it has: the same decisions and values in fewer instructions).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline const bool kHaveFusedMultiplyAdd = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();
#else
inline constexpr bool kHaveFusedMultiplyAdd = false;
#endif

}  // namespace morv::geometry_detail
