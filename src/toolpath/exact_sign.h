#pragma once
// Signs of polynomial expressions in the engine's Decimal coordinates,
// decided exactly.
//
// Two number types carry the same expressions:
// - Approx: a double with a bound on its error. Its sign is known where the
//   value lies further from zero than the bound, else it is kUnknownSign.
// - BigInt: an integer of any size. Decimals become integers at one scale
//   common to the values of an expression (ScaledInteger), so sums, products
//   and signs are exact.
// A test is written once over either type: run with Approx, it answers
// almost always; where a sign is unknown it is run again with BigInt.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "toolpath/decimal.h"
#include "toolpath/exact_path.h"

namespace morv {

// A sign that an Approx cannot tell.
constexpr int kUnknownSign = 2;

// The unit roundoff of double, doubled: every bound below takes one
// rounding of each operation at twice its size.
constexpr double kApproxUnit = 2.220446049250313e-16;

struct Approx {
    double v = 0;  // the value
    double e = 0;  // the largest distance of v from the exact value

    Approx() = default;
    // An exact double.
    explicit Approx(double value) : v(value) {}
    Approx(double value, double error) : v(value), e(error) {}
    // The nearest double of a Decimal: within half a unit of it, but exactly
    // where the Decimal is a whole number below 2^53.
    static Approx Of(const Decimal& d) {
        const double x = d.ToDouble();
        const bool exact = d.Scale() == 0 && d.Coefficient() < (UInt128(1) << 53);
        return {x, exact ? 0.0 : kApproxUnit * std::fabs(x)};
    }

    friend Approx operator+(const Approx& a, const Approx& b) {
        const double s = a.v + b.v;
        return {s, (a.e + b.e) * (1 + kApproxUnit) + kApproxUnit * std::fabs(s)};
    }
    friend Approx operator-(const Approx& a, const Approx& b) {
        const double s = a.v - b.v;
        return {s, (a.e + b.e) * (1 + kApproxUnit) + kApproxUnit * std::fabs(s)};
    }
    friend Approx operator*(const Approx& a, const Approx& b) {
        const double p = a.v * b.v;
        const double err = std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e;
        return {p, err * (1 + 4 * kApproxUnit) + kApproxUnit * std::fabs(p)};
    }
    Approx operator-() const { return {-v, e}; }
};

// -1, 0 or 1 where the bound decides, else kUnknownSign. (NaN and infinite
// values are unknown too.)
inline int SignOf(const Approx& a) {
    if (!QuickPathsAllowed()) return kUnknownSign;  // (the exact type then decides)
    if (a.e == 0 && a.v == 0) return 0;
    if (a.v > a.e) return 1;
    if (-a.v > a.e) return -1;
    return kUnknownSign;
}

inline double ValueOf(const Approx& a) { return a.v; }

// A signed integer of up to kBigIntWords 64-bit words, kept on the stack
// (about 3,500 bits: the products of the tests below on Decimals of any
// magnitude and scale stay well within it; beyond it a product throws).
constexpr std::size_t kBigIntWords = 56;

class BigInt {
public:
    BigInt() {}
    BigInt(const BigInt& b) : size_(b.size_), neg_(b.neg_) { std::copy_n(b.mag_.begin(), size_, mag_.begin()); }
    BigInt& operator=(const BigInt& b) {
        size_ = b.size_;
        neg_ = b.neg_;
        std::copy_n(b.mag_.begin(), size_, mag_.begin());
        return *this;
    }
    explicit BigInt(int64_t v);
    BigInt(UInt128 magnitude, bool negative);

    // d x 10^scale, which must be whole: `scale` at least d's own scale.
    static BigInt ScaledInteger(const Decimal& d, int scale);

    int Sign() const { return size_ == 0 ? 0 : (neg_ ? -1 : 1); }
    // The value rounded to a double (within a few units in the last place).
    double ToDouble() const;

    BigInt operator-() const {
        BigInt r = *this;
        r.neg_ = !neg_ && size_ != 0;
        return r;
    }
    friend BigInt operator+(const BigInt& a, const BigInt& b) { return Add(a, b, b.neg_); }
    friend BigInt operator-(const BigInt& a, const BigInt& b) { return Add(a, b, !b.neg_ && b.size_ != 0); }
    friend BigInt operator*(const BigInt& a, const BigInt& b);

private:
    static BigInt Add(const BigInt& a, const BigInt& b, bool bNegative);
    // Whether |a| is less than, equal to or more than |b| (-1, 0, 1).
    static int CompareMagnitudes(const BigInt& a, const BigInt& b);
    void Trim();

    // The magnitude, lowest word first; the words past size_ are never read
    // (and never written before they are, so copies take size_ words only).
    std::array<uint64_t, kBigIntWords> mag_;
    uint32_t size_ = 0;                        // words in use, no zero word on top
    bool neg_ = false;                         // never set for zero
};

inline int SignOf(const BigInt& a) { return a.Sign(); }
inline double ValueOf(const BigInt& a) { return a.ToDouble(); }

// The largest scale among Decimals: at it, every one of them is a whole
// number.
struct CommonScale {
    int scale = 0;
    void Add(const Decimal& d) { scale = d.Scale() > scale ? d.Scale() : scale; }
    void Add(const DecPoint& p) {
        Add(p.x);
        Add(p.y);
    }
};

// The sign of p + s q sqrt(d), where d is not negative and s is +1 or -1;
// kUnknownSign where the number type cannot tell.
template <class N>
int SignWithRoot(const N& p, const N& q, int s, const N& d) {
    const int sp = SignOf(p), sq0 = SignOf(q), sd = SignOf(d);
    if (sp == kUnknownSign || sq0 == kUnknownSign || sd == kUnknownSign) {
        // An unknown part may not matter: p of one sign and q sqrt(d) of the
        // same sign or none.
        if (sp != kUnknownSign && sp != 0 && (sd == 0 || sq0 == 0)) return sp;
        return kUnknownSign;
    }
    const int sq = sd == 0 ? 0 : sq0 * s;
    if (sq == 0) return sp;
    if (sp == 0 || sp == sq) return sq;
    // Opposite signs: the larger square wins.
    const int c = SignOf(p * p - q * q * d);
    if (c == kUnknownSign) return kUnknownSign;
    return c == 0 ? 0 : (c > 0 ? sp : sq);
}

}  // namespace morv
