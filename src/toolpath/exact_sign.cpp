/*
 * Does sign-and-magnitude integer arithmetic for signs that doubles leave undecided. Decimals
 * enter through ScaledInteger at one common scale, go through Add and the product, and leave as a
 * sign or a rounded double. Magnitudes are 64-bit words, lowest first, and results are trimmed so
 * that a size of zero means the value zero. Sums and products check the array's capacity before
 * writing and fail with Overflow.
 */
#include "toolpath/exact_sign.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/tracer.h"

namespace morv {

// Negating as unsigned keeps the lowest int64_t defined: its magnitude is 2^63, which no int64_t
// holds.
BigInt::BigInt(int64_t v)
    : BigInt(UInt128(v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v)), v < 0) {}

BigInt::BigInt(UInt128 magnitude, bool negative) {
    while (magnitude != 0) {
        mag_[size_++] = static_cast<uint64_t>(magnitude);
        magnitude >>= 64;
    }
    neg_ = negative && size_ != 0;
}

BigInt BigInt::ScaledInteger(const Decimal& d, int scale) {
    BigInt r(d.Coefficient(), d.IsNegative());
    // Multiplied by 10^19 at a time, then by the rest.
    for (int n = scale - d.Scale(); n > 0 && r.size_ != 0; n -= 19) {
        // A gap of 25 takes two passes: n = 25 multiplies by 10^19 (entry 18 times 10), then n = 6
        // by 10^6. 10^19 still fits one 64-bit word.
        const uint64_t f = decimal_detail::kReciprocals[static_cast<std::size_t>(std::min(n, 18))].value *
                           (n >= 19 ? 10 : 1);
        uint64_t carry = 0;
        for (uint32_t k = 0; k < r.size_; ++k) {
            const UInt128 t = UInt128(r.mag_[k]) * f + carry;
            r.mag_[k] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        if (carry != 0) r.mag_[r.size_++] = carry;
    }
    return r;
}

double BigInt::ToDouble() const {
    double r = 0;
    // The top two words carry more bits than a double holds.
    for (uint32_t k = size_; k-- > 0 && k + 2 >= size_;) r = r * 18446744073709551616.0 + static_cast<double>(mag_[k]);
    // With three words the loop folded only the upper two, so the result is raised by 2^64 for the
    // one left out.
    if (size_ > 2) r = std::ldexp(r, 64 * static_cast<int>(size_ - 2));
    return neg_ ? -r : r;
}

void BigInt::Trim() {
    while (size_ != 0 && mag_[size_ - 1] == 0) --size_;
    if (size_ == 0) neg_ = false;
}

int BigInt::CompareMagnitudes(const BigInt& a, const BigInt& b) {
    // Comparing lengths first is valid only because Trim leaves no zero word on top.
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (uint32_t k = a.size_; k-- > 0;)
        if (a.mag_[k] != b.mag_[k]) return a.mag_[k] < b.mag_[k] ? -1 : 1;
    return 0;
}

// bNegative stands in for b's own sign, so subtraction needs no negated copy of b.
BigInt BigInt::Add(const BigInt& a, const BigInt& b, bool bNegative) {
    BigInt r;
    if (b.size_ == 0) return a;
    if (a.size_ == 0) {
        r = b;
        r.neg_ = bNegative;
        return r;
    }
    if (a.neg_ == bNegative) {
        const uint32_t n = std::max(a.size_, b.size_);
        // One word is kept for the final carry, even if that carry turns out zero.
        if (n + 1 > kBigIntWords) Fail(err::Overflow, "Overflow");
        uint64_t carry = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const UInt128 t = UInt128(k < a.size_ ? a.mag_[k] : 0u) + (k < b.size_ ? b.mag_[k] : 0u) + carry;
            r.mag_[k] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        r.mag_[n] = carry;
        r.size_ = n + 1;
        r.neg_ = a.neg_;
        r.Trim();
        return r;
    }
    // Opposite signs: the smaller magnitude from the larger.
    const int c = CompareMagnitudes(a, b);
    if (c == 0) return r;
    const BigInt& big = c > 0 ? a : b;
    const BigInt& small = c > 0 ? b : a;
    uint64_t borrow = 0;
    for (uint32_t k = 0; k < big.size_; ++k) {
        const uint64_t x = big.mag_[k], y = k < small.size_ ? small.mag_[k] : 0u;
        const uint64_t d = x - y - borrow;
        // The second test catches a borrow passing through equal words: x = y = 5 with borrow 1
        // wraps d and borrows again.
        borrow = (x < y) || (x - y < borrow) ? 1 : 0;
        r.mag_[k] = d;
    }
    r.size_ = big.size_;
    r.neg_ = c > 0 ? a.neg_ : bNegative;
    r.Trim();
    return r;
}

BigInt operator*(const BigInt& a, const BigInt& b) {
    BigInt r;
    if (a.size_ == 0 || b.size_ == 0) return r;
    const uint32_t n = a.size_ + b.size_;
    if (n > kBigIntWords) Fail(err::Overflow, "Overflow");
    // A new BigInt leaves its words unset, and the loop below adds to them.
    std::fill_n(r.mag_.begin(), n, uint64_t{0});
    for (uint32_t i = 0; i < a.size_; ++i) {
        uint64_t carry = 0;
        const UInt128 x = a.mag_[i];
        for (uint32_t j = 0; j < b.size_; ++j) {
            // Cannot overflow: (2^64 - 1)^2 plus two more words is at most 2^128 - 1.
            const UInt128 t = x * b.mag_[j] + r.mag_[i + j] + carry;
            r.mag_[i + j] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        r.mag_[i + b.size_] = carry;
    }
    r.size_ = n;
    r.neg_ = a.neg_ != b.neg_;
    r.Trim();
    return r;
}

}  // namespace morv
