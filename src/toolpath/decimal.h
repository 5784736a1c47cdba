#pragma once
// Decimal: the number type of the offsetting engine.
//
// A value is sign x coefficient / 10^scale with a coefficient below 2^96 and a
// scale of 0 to 28: 28 or 29 significant digits, largest magnitude
// 79228162514264337593543950335, smallest non-zero magnitude 1e-28.
//
// Arithmetic:
// - +, -, * and / compute the exact result and round it once, halves to even,
//   to the largest scale (at most 28) whose coefficient fits 96 bits. Sums,
//   differences and products that fit are exact and keep their natural scale
//   (0.10 + 0.2 = 0.30, 0.10 * 0.2 = 0.020). An exact quotient keeps the scale
//   of dividend minus divisor where it can (1.0 / 4 = 0.25, 10.0 / 2 = 5.0);
//   an inexact one carries every digit that fits (1 / 3 = 0.333...3 with 28
//   digits, 80 / 3 = 26.66...7 with 27 decimals).
// - Comparisons are by value: 0.30 == 0.3.
// - A result beyond the largest magnitude throws MorvError err::Overflow, a
//   division by zero err::DivisionByZero (through Fail, so the caller learns
//   of it; see core/tracer.h).
//
// Mixing with other numbers (the engine's slot rule):
// - A Decimal meeting an int or int64_t converts it exactly.
// - A Decimal meeting a double converts the double to Decimal first
//   (Decimal(double): rounded to 15 significant digits, so 0.1 becomes exactly
//   0.1) and computes in Decimal. Two doubles stay doubles: plain C++.
// - Conversion to double is explicit (ToDouble) and yields the nearest double.
// - Square roots, arctangents and integer powers are computed in double on
//   the value converted to double (Sqrt, Atan, Pow). Assigning their result to
//   a Decimal converts it back with 15 significant digits.
//
// Nothing here allocates except the text conversions. A default-constructed
// Decimal is zero, like an engine slot that was never assigned.
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morv {

__extension__ typedef unsigned __int128 UInt128;

namespace decimal_detail {

// floor(2^128 / 10^n) in two words, n = 0..18 (2^128 - 1 for n = 0).
struct Pow10Reciprocal {
    uint64_t high;
    uint64_t low;
    uint64_t value;  // 10^n
};

constexpr std::array<Pow10Reciprocal, 19> MakeReciprocals() {
    std::array<Pow10Reciprocal, 19> t{};
    uint64_t d = 1;
    for (std::size_t n = 0; n < t.size(); ++n, d *= 10) {
        const UInt128 r = ~UInt128(0) / d;
        t[n] = {static_cast<uint64_t>(r >> 64), static_cast<uint64_t>(r), d};
    }
    return t;
}
inline constexpr std::array<Pow10Reciprocal, 19> kReciprocals = MakeReciprocals();

// (hi:lo) / 10^n for n = 0..18: returns the quotient's low word, qHigh its
// high word and rem the remainder. The quotient is the upper half of the
// product with the reciprocal, leaving out the product of the two low words:
// that and the reciprocal's own rounding make it low by at most two, which
// the remainder corrects (the remainder of the estimate is below 3 x 10^18,
// so its low word is all of it). Written on 64-bit words throughout: 128-bit
// sums with a carry make poorer code.
inline uint64_t DivPow10(uint64_t hi, uint64_t lo, const Pow10Reciprocal& rc, uint64_t& qHigh, uint64_t& rem) {
    const UInt128 m1 = UInt128(lo) * rc.high;
    const UInt128 m2 = UInt128(hi) * rc.low;
    const UInt128 m3 = UInt128(hi) * rc.high;
    uint64_t midLow, midHigh, q0;
    const uint64_t c0 = __builtin_add_overflow(static_cast<uint64_t>(m1), static_cast<uint64_t>(m2), &midLow);
    uint64_t carry = __builtin_add_overflow(static_cast<uint64_t>(m1 >> 64), static_cast<uint64_t>(m2 >> 64), &midHigh);
    carry += __builtin_add_overflow(midHigh, c0, &midHigh);
    uint64_t q1 = static_cast<uint64_t>(m3 >> 64) + carry;
    q1 += __builtin_add_overflow(static_cast<uint64_t>(m3), midHigh, &q0);
    uint64_t r = lo - q0 * rc.value;
    const uint64_t c1 = r >= rc.value;
    r -= rc.value & (uint64_t{0} - c1);
    const uint64_t c2 = r >= rc.value;
    r -= rc.value & (uint64_t{0} - c2);
    q1 += __builtin_add_overflow(q0, c1 + c2, &q0);
    qHigh = q1;
    rem = r;
    return q0;
}

// For a value of bit length b (up to 160): drop is the fewest digits that
// may bring it below 2^96, and one more is needed exactly when the value's
// bits above the lowest 64 reach bound = 2^96 x 10^drop / 2^64 (2^96 x 10^drop
// has 64 low zero bits, so comparing the upper parts is exact).
struct FitEntry {
    UInt128 bound;
    unsigned drop;
};

constexpr FitEntry FitForBits(std::size_t b) {
    // The smallest drop with 2^96 x 10^drop > 2^(b - 1), the least a value
    // of b bits can have.
    FitEntry f{UInt128(1) << 32, 0};
    while (b > 96 && f.bound <= (UInt128(1) << (b - 1 - 64))) {
        ++f.drop;
        f.bound *= 10;
    }
    return f;
}

// The same for a value below 2^128 by the leading zeros of its upper word,
// with the bound as the largest upper word that needs no extra digit.
struct FitByLeadingZeros {
    uint64_t over;
    unsigned drop;
};

constexpr std::array<FitByLeadingZeros, 65> MakeFitByLeadingZeros() {
    std::array<FitByLeadingZeros, 65> t{};
    for (std::size_t z = 0; z < t.size(); ++z) {
        const FitEntry f = FitForBits(128 - z);
        t[z] = {f.bound - 1 > ~uint64_t{0} ? ~uint64_t{0} : static_cast<uint64_t>(f.bound - 1), f.drop};
    }
    return t;
}
inline constexpr std::array<FitByLeadingZeros, 65> kFitByLeadingZeros = MakeFitByLeadingZeros();

// 1 when a quotient with the given low bit and remainder r of divisor d
// (at most 10^18) rounds up (halves to even).
inline uint64_t RoundsUp(uint64_t qLow, uint64_t r, uint64_t d) {
    const uint64_t twice = r << 1;  // r < d < 2^60
    return static_cast<uint64_t>(twice > d) | (static_cast<uint64_t>(twice == d) & qLow & 1);
}

// The fewest decimal digits to drop from a value below 2^128 whose upper
// word is `high` that may bring it below 2^96 (rounding it may still carry
// it to 2^96, which takes one more).
[[gnu::always_inline]] inline unsigned DigitsBeyond96Bits(uint64_t high) {
    const FitByLeadingZeros& fit = kFitByLeadingZeros[static_cast<unsigned>(std::countl_zero(high | 1))];
    return fit.drop + static_cast<unsigned>(high > fit.over);
}

// A wide coefficient rounded to 96 bits: the value (high:low), below
// 2^128, with as few decimal digits dropped as bring it below 2^96 but at
// least `atLeast`, rounded once, halves to even. True with the coefficient
// in (low, high) and the digits dropped in `drop`; false where more than
// `most` digits (or more than 18) would go or the rounding carries to 2^96
// (`drop` then holds the fewest digits that might do, for the general
// path). Every Decimal operation that rounds a wide result takes this;
// RoundDroppingDigits where the digits to drop are known.
struct Coefficient96 {
    uint64_t low = 0;
    uint64_t high = 0;
    unsigned drop = 0;
};
// (high:low) with `drop` decimal digits (1 to 18) dropped, rounded once,
// halves to even: false where that carries it to 2^96 or beyond.
[[gnu::always_inline]] inline bool RoundDroppingDigits(uint64_t high, uint64_t low, unsigned drop,
                                                       Coefficient96& out) {
    out.drop = drop;
    const Pow10Reciprocal& dv = kReciprocals[drop];
    uint64_t q1, r;
    uint64_t q0 = DivPow10(high, low, dv, q1, r);
    q1 += __builtin_add_overflow(q0, RoundsUp(q0, r, dv.value), &q0);
    if ((q1 >> 32) != 0) [[unlikely]]
        return false;
    out.low = q0;
    out.high = q1;
    return true;
}
[[gnu::always_inline]] inline bool RoundTo96Bits(uint64_t high, uint64_t low, unsigned atLeast, unsigned most,
                                                 Coefficient96& out) {
    const unsigned need = DigitsBeyond96Bits(high);
    out.drop = need > atLeast ? need : atLeast;
    if (out.drop > most || out.drop > 18) [[unlikely]]
        return false;
    return RoundDroppingDigits(high, low, out.drop, out);
}

// 10^n exactly, n = 0..38.
inline constexpr std::array<UInt128, 39> kPow10Wide = [] {
    std::array<UInt128, 39> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
}();

inline constexpr double kPow10Double[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Coefficients whose upper word is at least this are more than a tenth of
// 2^96: a tenth of 2^96 is 0x19999999'9999999999999999.6.
inline constexpr uint64_t kTenthOfLimitHigh = 0x1999999a;

}  // namespace decimal_detail

class Decimal {
public:
    static constexpr int kMaxScale = 28;
    // Coefficients lie strictly below this.
    static constexpr UInt128 kCoefficientLimit = UInt128(1) << 96;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : Decimal(static_cast<int64_t>(v)) {}
    constexpr Decimal(int64_t v)
        : lo_(v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v)), neg_(v < 0) {}
    // Rounded half to even to 15 significant digits (and to 28 decimals);
    // trailing zeros are dropped. NaN, infinities and magnitudes that round to
    // 2^96 or more throw err::Overflow. (Inline: the value comes back from
    // FromDouble in registers.)
    Decimal(double v) : Decimal(FromDouble(v)) {}

    // sign x coefficient / 10^scale. Throws err::Overflow when the coefficient
    // is 2^96 or more, err::InvalidArgument for a scale outside 0..28.
    // (Inline: the refusals go out of line.)
    static Decimal FromParts(UInt128 coefficient, int scale, bool negative) {
        if (scale < 0 || scale > kMaxScale || coefficient >= kCoefficientLimit) [[unlikely]]
            RefuseParts(coefficient, scale);
        return Make(coefficient, scale, negative);
    }
    // Reads "[+-]digits[.digits]" (a leading or trailing point allowed, at
    // least one digit). More than 28 decimals round half to even; a value that
    // does not fit throws err::Overflow. Anything else gives nothing.
    static std::optional<Decimal> TryParse(std::string_view text);
    // TryParse, throwing err::TypeMismatch for text that is not a number.
    static Decimal Parse(std::string_view text);

    UInt128 Coefficient() const { return (UInt128(hi_) << 64) | lo_; }
    int Scale() const { return scale_; }
    bool IsZero() const { return (lo_ | hi_) == 0; }
    bool IsNegative() const { return neg_; }  // never true for zero
    // -1, 0 or +1.
    int Sign() const { return IsZero() ? 0 : (IsNegative() ? -1 : 1); }

    // The nearest double (halves to even). A coefficient below 2^53 with at
    // most 22 decimals is one correctly rounded division of two exact
    // doubles; the rest go out of line. (Always inlined: the engine's inner
    // loops convert, and a call costs as much as the common case.)
    [[gnu::always_inline]] double ToDouble() const {
        if (((static_cast<uint64_t>(hi_) | (lo_ >> 53)) == 0) & (scale_ <= 22)) [[likely]] {
            const double r = static_cast<double>(lo_) / decimal_detail::kPow10Double[scale_];
            return neg_ ? -r : r;
        }
        return ToDoubleWide();
    }
    explicit operator double() const { return ToDouble(); }
    // A double within three units in the last place of the value: quicker
    // than the nearest one where the coefficient is wide. (Always inlined,
    // as ToDouble.)
    [[gnu::always_inline]] double ToDoubleRough() const {
        if (((static_cast<uint64_t>(hi_) | (lo_ >> 53)) == 0) & (scale_ <= 22)) [[likely]]
            return ToDouble();
        double r = static_cast<double>(lo_);
        if (hi_ >= (uint32_t{1} << 23)) [[likely]] {
            // A coefficient of 2^87 or more (most wide ones): its bits from 33
            // up, at least 55 of them and below 2^63, with any bit below as a
            // sticky lowest bit, which lies below the rounding bit: converted
            // as a signed word and scaled back, the same nearest double.
            const uint64_t top = (static_cast<uint64_t>(hi_) << 31) | (lo_ >> 33) |
                                 static_cast<uint64_t>((lo_ << 31) != 0);
            r = static_cast<double>(static_cast<int64_t>(top)) * 0x1p33;
        } else if (hi_ != 0) {
            // The nearest double of the coefficient made here rather than by
            // the library's call: its upper 64 bits with any bit below as a
            // sticky lowest bit, halved into a signed word the same way and
            // scaled back by a power of two.
            const int z = std::countl_zero(static_cast<uint64_t>(hi_));  // 32..63
            const uint64_t top = (static_cast<uint64_t>(hi_) << z) | (lo_ >> (64 - z)) | static_cast<uint64_t>((lo_ << z) != 0);
            const double scaleUp = std::bit_cast<double>(static_cast<uint64_t>(1023 + 65 - z) << 52);
            r = static_cast<double>(static_cast<int64_t>((top >> 1) | (top & 1))) * scaleUp;
        }
        r = scale_ <= 22 ? r / decimal_detail::kPow10Double[scale_]
                         : r / decimal_detail::kPow10Double[22] / decimal_detail::kPow10Double[scale_ - 22];
        return neg_ ? -r : r;
    }
    // Every digit of the coefficient, the scale's decimals kept: "-0.30",
    // "12", "0.0000000000000000000000000001".
    std::string ToString() const;

    Decimal operator-() const {
        Decimal r = *this;
        r.neg_ = !neg_ && !IsZero();
        return r;
    }
    Decimal operator+() const { return *this; }
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
    Decimal& operator/=(const Decimal& b) { return *this = *this / b; }

    friend Decimal operator+(Decimal a, Decimal b) { return AddSigned(a, b, b.neg_); }
    friend Decimal operator-(Decimal a, Decimal b) { return AddSigned(a, b, !b.neg_ && !b.IsZero()); }
    friend Decimal operator*(Decimal a, Decimal b) { return InlineProduct(a, b); }
    friend Decimal operator/(Decimal a, Decimal b);

    // a + b, a - b and a * b as the operators make them, always inlined
    // where they are written: the operators leave that to the compiler,
    // which keeps their common cases out of line in long functions. For the
    // few steps the intersection tests take most often; each expands to a
    // good deal of code (a sum to two of AddOrdered), so keep them there.
    [[gnu::always_inline]] static Decimal InlineSum(Decimal a, Decimal b) { return AddSignedInline(a, b, b.neg_); }
    [[gnu::always_inline]] static Decimal InlineDifference(Decimal a, Decimal b) {
        return AddSignedInline(a, b, !b.neg_ && !b.IsZero());
    }
    // (Products of coefficients below 2^64 are made here, rounded when they
    // do not fit; the rest go out of line.)
    [[gnu::always_inline]] static Decimal InlineProduct(Decimal a, Decimal b) {
        using namespace decimal_detail;
        const unsigned scale = a.scale_ + b.scale_;
        const bool neg = a.neg_ != b.neg_;
        // Signs are random: no branch on them.
        const auto nonZeroNeg = [neg](uint64_t x, uint64_t y) {
            return (static_cast<unsigned>(neg) & static_cast<unsigned>((x | y) != 0)) != 0;
        };
        if ((a.hi_ | b.hi_) == 0) [[likely]] {
            const UInt128 p = UInt128(a.lo_) * b.lo_;
            const auto low = static_cast<uint64_t>(p), high = static_cast<uint64_t>(p >> 64);
            if ((high >> 32) == 0 && scale <= kMaxScale) return Raw(low, high, static_cast<int>(scale), nonZeroNeg(low, high));
            // The digits to drop come from the bit length (and from a scale
            // above 28); one division rounds.
            const unsigned excess = scale > kMaxScale ? scale - kMaxScale : 0;
            Coefficient96 c;
            if (RoundTo96Bits(high, low, excess, scale, c)) [[likely]]
                return Raw(c.low, c.high, static_cast<int>(scale - c.drop), nonZeroNeg(c.low, c.high));
        } else if ((a.hi_ == 0 || b.hi_ == 0) && scale <= kMaxScale) {
            // One factor below 2^64 (a wide value times a short one): two
            // partial products, kept when they fit.
            const uint64_t wideLow = a.hi_ != 0 ? a.lo_ : b.lo_, wideHigh = a.hi_ | b.hi_;
            const uint64_t other = a.hi_ != 0 ? b.lo_ : a.lo_;
            const UInt128 p0 = UInt128(wideLow) * other;
            const UInt128 p1 = UInt128(wideHigh) * other + static_cast<uint64_t>(p0 >> 64);
            const auto low = static_cast<uint64_t>(p0), high = static_cast<uint64_t>(p1);
            if ((p1 >> 32) == 0) [[likely]]
                return Raw(low, high, static_cast<int>(scale), nonZeroNeg(low, high));
        }
        return Multiply(a, b);
    }

    friend bool operator==(Decimal a, Decimal b) { return a.Identical(b) || Compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(Decimal a, Decimal b) { return Compare(a, b) <=> 0; }

    // -1, 0 or +1 by value.
    static int Compare(Decimal a, Decimal b);

    // The same value with the same coefficient and scale (not just equal).
    // (Compared as two words, without a branch: the upper word holds the
    // coefficient's upper bits, the scale, the sign and the padding, which
    // is always zero.)
    bool Identical(Decimal b) const {
        const auto x = std::bit_cast<std::array<uint64_t, 2>>(*this), y = std::bit_cast<std::array<uint64_t, 2>>(b);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }

private:
    // A coefficient below 2^96, its scale and its sign, each in a field of its
    // own so that inlined arithmetic keeps them in separate registers.
    static constexpr Decimal Raw(uint64_t low, uint64_t high, int scale, bool neg) {
        Decimal d;
        d.lo_ = low;
        d.hi_ = static_cast<uint32_t>(high);
        d.scale_ = static_cast<uint8_t>(scale);
        d.neg_ = neg;
        d.pad_ = 0;
        return d;
    }
    static constexpr Decimal Make(UInt128 coef, int scale, bool neg) {
        return Raw(static_cast<uint64_t>(coef), static_cast<uint64_t>(coef >> 64), scale, neg && coef != 0);
    }
    // Decimal(double).
    static Decimal FromDouble(double v);
    // FromParts' refusal of a scale outside 0..28 or a coefficient of 2^96
    // or more.
    [[noreturn, gnu::noinline]] static void RefuseParts(UInt128 coefficient, int scale);

    // a + b where b counts as negative when bNegative. The common cases are
    // made inline, for either order of the operands (which is steady within
    // one loop of the engine, so the branch is predicted); the rest go to
    // the general sum out of line.
    static Decimal AddSigned(Decimal a, Decimal b, bool bNegative) { return AddSignedInline(a, b, bNegative); }
    [[gnu::always_inline]] static Decimal AddSignedInline(Decimal a, Decimal b, bool bNegative) {
        if (a.scale_ <= b.scale_) return AddOrdered(b, bNegative, a, a.neg_);
        return AddOrdered(a, a.neg_, b, bNegative);
    }

    // hi has at least as many decimals as lo. Two cases are made here:
    // - lo brought to hi's scale and the sum exact in 96 bits (short values);
    // - lo so large that its scale must be the result's (a running sum): hi
    //   is divided to lo's scale and rounded.
    [[gnu::always_inline]] static Decimal AddOrdered(const Decimal& hi, bool hiNegative, const Decimal& lo,
                                                     bool loNegative) {
        using namespace decimal_detail;
        const unsigned ds = hi.scale_ - lo.scale_;
        const uint64_t differ = hiNegative != loNegative;
        const uint64_t m = uint64_t{0} - differ;
        if (lo.hi_ != 0 && ds - 1 < 18) {
            const Pow10Reciprocal& dv = kReciprocals[ds];
            uint64_t q1, r;
            const uint64_t q0 = DivPow10(hi.hi_, hi.lo_, dv, q1, r);
            // lo * 10^ds + x = (lo + q) * 10^ds + r, and
            // lo * 10^ds - x = (lo - q - 1) * 10^ds + (10^ds - r) when r > 0,
            // where -(q + 1) = ~q and -q = ~q + 1.
            const uint64_t cut = r != 0;
            uint64_t t0;
            uint64_t carry = __builtin_add_overflow(lo.lo_, q0 ^ m, &t0);
            carry += __builtin_add_overflow(t0, differ & (cut ^ 1), &t0);
            const uint64_t t1 = lo.hi_ + (q1 ^ m) + carry;
            // What is cut off is r, or 10^ds - r when the remainder borrowed:
            // then it is above half a unit exactly when r is below.
            const uint64_t twice = r << 1;
            const uint64_t borrowed = differ & cut;
            const uint64_t over = twice > dv.value, under = twice < dv.value;
            const uint64_t above = over ^ ((over ^ under) & borrowed);
            const uint64_t up = above | (static_cast<uint64_t>(twice == dv.value) & t0 & 1);
            uint64_t r0;
            const uint64_t r1 = t1 + __builtin_add_overflow(t0, up, &r0);
            // A t beyond 2^96 carried or went below zero; a t of at most a
            // tenth of 2^96 might keep another decimal.
            if (((t1 | r1) >> 32) == 0 && t1 >= kTenthOfLimitHigh) [[likely]]
                return Raw(r0, r1, lo.scale_, loNegative);
        } else if (ds <= 18 && (lo.hi_ == 0 || ds == 0)) {
            const UInt128 y = UInt128(lo.lo_) * kReciprocals[ds].value;
            const uint64_t y0 = static_cast<uint64_t>(y), y1 = static_cast<uint64_t>(y >> 64) + lo.hi_;
            if ((y1 >> 32) == 0) {
                // x + y, or x - y as ~y + 1; both below 2^96, so the top bit
                // tells that lo was the larger.
                uint64_t v0;
                uint64_t carry = __builtin_add_overflow(hi.lo_, y0 ^ m, &v0);
                carry += __builtin_add_overflow(v0, differ, &v0);
                uint64_t v1 = hi.hi_ + (y1 ^ m) + carry;
                const uint64_t below = uint64_t{0} - (v1 >> 63);
                v0 ^= below;
                v1 ^= below;
                v1 += __builtin_add_overflow(v0, below & 1, &v0);
                if ((v1 >> 32) == 0) [[likely]]
                    return Raw(v0, v1, hi.scale_, ((hiNegative ^ (below & 1)) & ((v0 | v1) != 0)) != 0);
            } else {
                // A short value with few decimals meeting a long one (its
                // aligned coefficient beyond 96 bits, below 2^124): the exact
                // sum, below 2^125, rounded to the digits that fit as the
                // general sum does (at most 10 go).
                const UInt128 mm = UInt128(0) - differ;
                UInt128 v = hi.Coefficient() + ((((UInt128(y1) << 64) | y0) ^ mm) - mm);
                const UInt128 below = UInt128(0) - (v >> 127);
                v = (v ^ below) - below;
                const bool neg = hiNegative != ((below & 1) != 0);
                const auto vh = static_cast<uint64_t>(v >> 64), vl = static_cast<uint64_t>(v);
                if ((vh >> 32) == 0) return Raw(vl, vh, hi.scale_, neg && (vl | vh) != 0);
                Coefficient96 c;
                if (RoundTo96Bits(vh, vl, 0, hi.scale_, c)) [[likely]]
                    return Raw(c.low, c.high, hi.scale_ - static_cast<int>(c.drop), neg);
            }
        }
        return AddAligned(hi.Coefficient(), lo.Coefficient(), ds, hi.scale_, hiNegative, loNegative);
    }
    // The general sum: lo brought to hi's scale, added exactly, then rounded.
    [[gnu::noinline]] static Decimal AddAligned(UInt128 x, UInt128 y, unsigned ds, unsigned scale, bool hiNeg,
                                                bool loNeg);
    static Decimal AddWide(UInt128 x, UInt128 y, int ds, int scale, bool hiNeg, bool loNeg);
    // Products that must be rounded, and products with a coefficient of
    // 2^64 or more.
    [[gnu::noinline]] static Decimal Multiply(Decimal a, Decimal b);
    double ToDoubleWide() const;
    friend struct DecimalOps;

    uint64_t lo_ = 0;     // coefficient bits 0..63
    uint32_t hi_ = 0;     // coefficient bits 64..95
    uint8_t scale_ = 0;   // 0..28
    bool neg_ = false;    // never set for zero
    // Always zero: with every byte of the upper word known, a result's upper
    // word is built in one register instead of merged into the old bytes.
    uint16_t pad_ = 0;
};

// x rounded to n decimals (0 to 28), halves to the even neighbour; a value
// with n decimals or fewer is returned as it is. Round(2.5, 0) = 2.
Decimal Round(const Decimal& x, int n);
inline Decimal Abs(const Decimal& x) { return x.IsNegative() ? -x : x; }
// -1, 0 or +1.
inline int Sgn(const Decimal& x) { return x.Sign(); }

// Computed in double on x converted to double. Sqrt of a negative value
// throws err::InvalidArgument.
double Sqrt(const Decimal& x);
double Atan(const Decimal& x);
double Pow(const Decimal& x, int n);

// A value slot of the engine that holds either a Decimal or a double (an
// empty slot is the double 0). Two slots meeting compute in Decimal when at
// least one holds a Decimal, and in double otherwise.
class NumSlot {
public:
    constexpr NumSlot() = default;
    NumSlot(const Decimal& d) : dec_(d), isDecimal_(true) {}
    NumSlot(double d) : dbl_(d) {}
    NumSlot(int d) : dbl_(d) {}

    bool IsDecimal() const { return isDecimal_; }
    // The value as a Decimal (a double converted with 15 digits).
    Decimal AsDecimal() const { return isDecimal_ ? dec_ : Decimal(dbl_); }
    double AsDouble() const { return isDecimal_ ? dec_.ToDouble() : dbl_; }

    friend NumSlot operator+(const NumSlot& a, const NumSlot& b) { return Mix(a, b, '+'); }
    friend NumSlot operator-(const NumSlot& a, const NumSlot& b) { return Mix(a, b, '-'); }
    friend NumSlot operator*(const NumSlot& a, const NumSlot& b) { return Mix(a, b, '*'); }
    friend NumSlot operator/(const NumSlot& a, const NumSlot& b) { return Mix(a, b, '/'); }
    friend bool operator==(const NumSlot& a, const NumSlot& b) {
        return (a.isDecimal_ || b.isDecimal_) ? a.AsDecimal() == b.AsDecimal() : a.dbl_ == b.dbl_;
    }
    friend std::partial_ordering operator<=>(const NumSlot& a, const NumSlot& b) {
        if (a.isDecimal_ || b.isDecimal_) return a.AsDecimal() <=> b.AsDecimal();
        return a.dbl_ <=> b.dbl_;
    }

private:
    static NumSlot Mix(const NumSlot& a, const NumSlot& b, char op);

    Decimal dec_;
    double dbl_ = 0;
    bool isDecimal_ = false;
};

// A point of the engine.
struct DecPoint {
    Decimal x;
    Decimal y;
    bool operator==(const DecPoint&) const = default;
};

// A segment from p1 (start) to p2 (end).
struct DecLine {
    DecPoint p1;
    DecPoint p2;
    bool operator==(const DecLine&) const = default;
};

}  // namespace morv
