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
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morv {

__extension__ typedef unsigned __int128 UInt128;

class Decimal {
public:
    static constexpr int kMaxScale = 28;
    // Coefficients lie strictly below this.
    static constexpr UInt128 kCoefficientLimit = UInt128(1) << 96;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : Decimal(static_cast<int64_t>(v)) {}
    constexpr Decimal(int64_t v)
        : rep_(v < 0 ? (UInt128(uint64_t{0} - static_cast<uint64_t>(v)) | kSignBit)
                     : UInt128(static_cast<uint64_t>(v))) {}
    // Rounded half to even to 15 significant digits (and to 28 decimals);
    // trailing zeros are dropped. NaN, infinities and magnitudes that round to
    // 2^96 or more throw err::Overflow.
    Decimal(double v);

    // sign x coefficient / 10^scale. Throws err::Overflow when the coefficient
    // is 2^96 or more, err::InvalidArgument for a scale outside 0..28.
    static Decimal FromParts(UInt128 coefficient, int scale, bool negative);
    // Reads "[+-]digits[.digits]" (a leading or trailing point allowed, at
    // least one digit). More than 28 decimals round half to even; a value that
    // does not fit throws err::Overflow. Anything else gives nothing.
    static std::optional<Decimal> TryParse(std::string_view text);
    // TryParse, throwing err::TypeMismatch for text that is not a number.
    static Decimal Parse(std::string_view text);

    UInt128 Coefficient() const { return rep_ & kCoefficientMask; }
    int Scale() const { return static_cast<int>(static_cast<uint64_t>(rep_ >> 96) & 0xff); }
    bool IsZero() const { return Coefficient() == 0; }
    bool IsNegative() const { return (rep_ & kSignBit) != 0; }  // never true for zero
    // -1, 0 or +1.
    int Sign() const { return IsZero() ? 0 : (IsNegative() ? -1 : 1); }

    // The nearest double (halves to even).
    double ToDouble() const;
    explicit operator double() const { return ToDouble(); }
    // Every digit of the coefficient, the scale's decimals kept: "-0.30",
    // "12", "0.0000000000000000000000000001".
    std::string ToString() const;

    Decimal operator-() const {
        Decimal r = *this;
        if (!IsZero()) r.rep_ ^= kSignBit;
        return r;
    }
    Decimal operator+() const { return *this; }
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
    Decimal& operator/=(const Decimal& b) { return *this = *this / b; }

    friend Decimal operator+(Decimal a, Decimal b) { return AddSigned(a, b, b.IsNegative()); }
    friend Decimal operator-(Decimal a, Decimal b) { return AddSigned(a, b, !b.IsNegative() && !b.IsZero()); }
    // Products of coefficients below 2^64 that fit are handled here; the
    // rest go to the out-of-line rounding.
    friend Decimal operator*(Decimal a, Decimal b) {
        const uint64_t ah = a.HighWord(), bh = b.HighWord();
        const int scale = static_cast<int>(((ah >> 32) & 0xff) + ((bh >> 32) & 0xff));
        const bool neg = (((ah ^ bh) >> 40) & 1) != 0;
        if (static_cast<uint32_t>(ah | bh) == 0) [[likely]] {
            const UInt128 p = UInt128(static_cast<uint64_t>(a.rep_)) * static_cast<uint64_t>(b.rep_);
            if ((p >> 96) == 0 && scale <= kMaxScale) return Make(p, scale, neg);
            return RoundWide(p, scale, neg);
        }
        return MulWide(a.Coefficient(), b.Coefficient(), scale, neg);
    }
    friend Decimal operator/(Decimal a, Decimal b);

    friend bool operator==(Decimal a, Decimal b) { return a.rep_ == b.rep_ || Compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(Decimal a, Decimal b) { return Compare(a, b) <=> 0; }

    // -1, 0 or +1 by value.
    static int Compare(Decimal a, Decimal b);

    // The same value with the same coefficient and scale (not just equal).
    bool Identical(Decimal b) const { return rep_ == b.rep_; }

private:
    // One 128-bit word, so that a Decimal travels in two registers: the
    // coefficient in bits 0..95, the scale in bits 96..103, the sign in 104.
    static constexpr UInt128 kCoefficientMask = kCoefficientLimit - 1;
    static constexpr UInt128 kSignBit = UInt128(1) << 104;

    // Coefficient bits 64..95, then the scale and the sign.
    uint64_t HighWord() const { return static_cast<uint64_t>(rep_ >> 64); }

    // From the low coefficient word and the high word without the sign.
    static Decimal Pack(uint64_t low, uint64_t high, bool neg) {
        Decimal d;
        d.rep_ = (UInt128(high | (neg ? uint64_t{1} << 40 : 0)) << 64) | low;
        return d;
    }
    static Decimal AddSigned(Decimal a, Decimal b, bool bNegative);
    // The general sum (out of line, so that the running-sum path stays lean):
    // lo brought to hi's scale, added exactly, then rounded.
    [[gnu::noinline]] static Decimal AddAligned(UInt128 x, UInt128 y, int ds, int scale, bool hiNeg, bool loNeg);
    static Decimal AddWide(UInt128 x, UInt128 y, int ds, int scale, bool hiNeg, bool loNeg);
    // v / 10^scale rounded into the limits (v at least 2^96 or scale above
    // 28), and products with a coefficient of 2^64 or more.
    static Decimal RoundWide(UInt128 v, int scale, bool neg);
    static Decimal MulWide(UInt128 x, UInt128 y, int scale, bool neg);
    static constexpr Decimal Make(UInt128 coef, int scale, bool neg) {
        Decimal d;
        d.rep_ = coef | (UInt128(static_cast<unsigned>(scale)) << 96) | (neg && coef != 0 ? kSignBit : 0);
        return d;
    }
    friend struct DecimalOps;

    UInt128 rep_ = 0;
};

// x rounded to n decimals (0 to 28), halves to the even neighbour; a value
// with n decimals or fewer is returned as it is. Round(2.5, 0) = 2.
Decimal Round(const Decimal& x, int n);
Decimal Abs(const Decimal& x);
// -1, 0 or +1.
int Sgn(const Decimal& x);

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
