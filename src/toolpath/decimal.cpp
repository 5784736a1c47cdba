#include "toolpath/decimal.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "core/tracer.h"

namespace morv {

namespace {

constexpr UInt128 kLimit = Decimal::kCoefficientLimit;

template <unsigned Base, std::size_t N>
constexpr std::array<UInt128, N> MakePowers() {
    std::array<UInt128, N> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < N; ++i) t[i] = t[i - 1] * Base;
    return t;
}
constexpr const std::array<UInt128, 39>& kPow10 = decimal_detail::kPow10Wide;
constexpr std::array<UInt128, 29> kPow5 = MakePowers<5, 29>();

// kAlign[n]: the largest value whose product with 10^n stays below 2^127, so
// that adding a coefficient to it cannot overflow 128 bits.
constexpr std::array<UInt128, 29> MakeAlign() {
    std::array<UInt128, 29> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = ((UInt128(1) << 127) - 1) / kPow10[i];
    return t;
}
constexpr std::array<UInt128, 29> kAlign = MakeAlign();

// kFit[n]: the largest value whose product with 10^n is still a coefficient.
constexpr std::array<UInt128, 10> MakeFit() {
    std::array<UInt128, 10> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = (kLimit - 1) / kPow10[i];
    return t;
}
constexpr std::array<UInt128, 10> kFit = MakeFit();


constexpr uint64_t kTen19 = 10000000000000000000ull;

// Division by 10^n (n = 1..19) without a divide instruction: the divisor is
// shifted until its top bit is set and each 128-by-64-bit step multiplies by
// a precomputed reciprocal (Moller and Granlund, "Improved division by
// invariant integers").
struct Pow10Divisor {
    uint64_t norm = 0;   // the power << shift
    uint64_t recip = 0;  // floor((2^128 - 1) / norm) - 2^64
    int shift = 0;
};

// The divisors powers[0..N-1].
template <std::size_t N, std::size_t M>
constexpr std::array<Pow10Divisor, N> MakeDivisors(const std::array<UInt128, M>& powers) {
    std::array<Pow10Divisor, N> t{};
    for (std::size_t n = 0; n < t.size(); ++n) {
        const auto d = static_cast<uint64_t>(powers[n]);
        int shift = 0;
        while (((d << shift) >> 63) == 0) ++shift;
        t[n].shift = shift;
        t[n].norm = d << shift;
        t[n].recip = static_cast<uint64_t>(~UInt128(0) / t[n].norm - (UInt128(1) << 64));
    }
    return t;
}
constexpr std::array<Pow10Divisor, 20> kDivisors = MakeDivisors<20>(kPow10);

// The same for 5^n, n = 0..27 (5^27 is below 2^63, so the shift is at least
// one): 10^n = 5^n x 2^n, so a division by 10^n is a shift by n bits and one
// division by a single word.
constexpr std::array<Pow10Divisor, 28> kFiveDivisors = MakeDivisors<28>(kPow5);

// Division by 10^n = 5^n x 2^n (n = 10..27) of a value below 2^96 x 10^n in
// three words: with 5^n normalised as norm = 5^n x 2^shift, the value shifted
// right by n - shift (left where that is negative) has its quotient by norm
// (floor(floor(v / 2^a) / b) = floor(v / (2^a b))) and stays below 2^96 x
// norm, so two steps divide. half is norm / 2 (shift is at least one).
struct FiveStep {
    uint64_t norm = 0;
    uint64_t recip = 0;
    uint64_t half = 0;
    int right = 0;  // n - shift: -30..26
};
constexpr std::array<FiveStep, 28> MakeFiveSteps() {
    std::array<FiveStep, 28> t{};
    for (std::size_t n = 0; n < t.size(); ++n)
        t[n] = {kFiveDivisors[n].norm, kFiveDivisors[n].recip, kFiveDivisors[n].norm >> 1,
                static_cast<int>(n) - kFiveDivisors[n].shift};
    return t;
}
constexpr std::array<FiveStep, 28> kFiveSteps = MakeFiveSteps();
// 10^n x 2^32, n = 0..27: a value below 2^192 lies below 10^n x 2^96
// exactly where its upper two words lie below this.
constexpr std::array<UInt128, 28> kPow10Above96 = [] {
    std::array<UInt128, 28> t{};
    for (std::size_t n = 0; n < t.size(); ++n) t[n] = kPow10[n] << 32;
    return t;
}();
// Up to 19 digits, 10^n is the normalised 5^n over 2^e, e from 0 to 30.
static_assert([] {
    for (std::size_t n = 10; n < 20; ++n)
        if (kFiveSteps[n].right > 0 || kFiveSteps[n].right < -30) return false;
    return true;
}());
// From 20 digits up, 10^n is the normalised 5^n times 2^c, c from 3 to 26.
static_assert([] {
    for (std::size_t n = 20; n < kFiveSteps.size(); ++n)
        if (kFiveSteps[n].right < 3 || kFiveSteps[n].right > 26) return false;
    return true;
}());

// Division by 10^n for n = 28 and 29 the same way with 5^n normalised to two
// words (norm, the shift more than n, so the value always goes left) and
// half of it.
struct FiveWideStep {
    uint64_t norm1 = 0, norm0 = 0;
    uint64_t half1 = 0, half0 = 0;
    unsigned left = 0;  // shift - n: 31 or 34
};
constexpr std::array<FiveWideStep, 2> MakeFiveWideSteps() {
    std::array<FiveWideStep, 2> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto n = static_cast<int>(i) + 28;
        UInt128 five = 1;
        for (int j = 0; j < n; ++j) five *= 5;
        int shift = 0;
        while (((five << shift) >> 127) == 0) ++shift;
        const UInt128 norm = five << shift, half = norm >> 1;
        t[i] = {static_cast<uint64_t>(norm >> 64), static_cast<uint64_t>(norm), static_cast<uint64_t>(half >> 64),
                static_cast<uint64_t>(half), static_cast<unsigned>(shift - n)};
    }
    return t;
}
constexpr std::array<FiveWideStep, 2> kFiveWideSteps = MakeFiveWideSteps();

inline uint64_t Div128By64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& r);
inline uint64_t Div3By2Words(uint64_t u2, uint64_t u1, uint64_t u0, uint64_t d1, uint64_t d0, uint64_t& r1,
                             uint64_t& r0);

// (u1:u0) / d for a normalised d with u1 < d; r receives the remainder.
inline uint64_t Div2By1(uint64_t u1, uint64_t u0, uint64_t d, uint64_t recip, uint64_t& r) {
    const UInt128 q = UInt128(recip) * u1 + ((UInt128(u1) << 64) | u0);
    auto q1 = static_cast<uint64_t>(q >> 64) + 1;
    const auto q0 = static_cast<uint64_t>(q);
    uint64_t rr = u0 - q1 * d;
    // Taken about half the time: a mask, not a branch.
    const uint64_t over = uint64_t{0} - static_cast<uint64_t>(rr > q0);
    q1 += over;
    rr += d & over;
    if (rr >= d) [[unlikely]] {
        ++q1;
        rr -= d;
    }
    r = rr;
    return q1;
}

// kRecip[n] = floor(2^128 / 10^n), n = 1..38; kRecip[0] = 2^128 - 1, which
// the correction step of DivPow10Rem turns into an exact division by 1.
constexpr std::array<UInt128, 39> MakeRecip() {
    std::array<UInt128, 39> t{};
    for (std::size_t n = 0; n < t.size(); ++n) t[n] = ~UInt128(0) / kPow10[n];
    return t;
}
constexpr std::array<UInt128, 39> kRecip = MakeRecip();

// The upper 128 bits of a * b.
inline UInt128 MulHigh(UInt128 a, UInt128 b) {
    const auto a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const auto b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    const UInt128 p00 = UInt128(a0) * b0, p01 = UInt128(a0) * b1;
    const UInt128 p10 = UInt128(a1) * b0, p11 = UInt128(a1) * b1;
    // The middle column in two sums that cannot overflow ((2^64 - 1)^2
    // leaves room for one more word).
    const UInt128 m1 = p01 + static_cast<uint64_t>(p00 >> 64);
    const UInt128 m2 = p10 + static_cast<uint64_t>(m1);
    return p11 + (m1 >> 64) + (m2 >> 64);
}

// v / 10^n for n = 0..38 by the reciprocal (low by at most one, then
// corrected without a branch); rem receives the remainder.
inline UInt128 DivPow10Rem(UInt128 v, int n, UInt128& rem) {
    const UInt128 d = kPow10[static_cast<std::size_t>(n)];
    UInt128 q = MulHigh(v, kRecip[static_cast<std::size_t>(n)]);
    const UInt128 r = v - q * d;
    // r < 2d < 2^128; r - d has its top bit set exactly when r < d (d < 2^127).
    const UInt128 t = r - d;
    const UInt128 keep = UInt128(0) - (t >> 127);  // all ones when r < d
    q += 1 + keep;                                 // +1 when r >= d, else +0
    rem = (r & keep) | (t & ~keep);
    return q;
}

// For a number of b bits (1..96): digits, the decimal digits of 2^(b - 1),
// and next = 10^digits; the number has digits + 1 digits exactly when it
// reaches next.
struct DigitsOfBits {
    int digits;
    UInt128 next;
};
constexpr std::array<DigitsOfBits, 97> MakeDigitsOfBits() {
    std::array<DigitsOfBits, 97> t{};
    for (std::size_t b = 1; b < t.size(); ++b) {
        const UInt128 least = UInt128(1) << (b - 1);
        int d = 0;
        while (kPow10[static_cast<std::size_t>(d)] <= least) ++d;
        t[b] = {d, kPow10[static_cast<std::size_t>(d)]};
    }
    return t;
}
constexpr std::array<DigitsOfBits, 97> kDigitsOfBits = MakeDigitsOfBits();

[[noreturn]] void Overflow() { Fail(err::Overflow, "Overflow"); }

// What was cut off by a division, compared with half a unit of the result.
enum class Rest { Zero, Below, Half, Above };

bool RoundsUp(Rest r, bool odd) { return r == Rest::Above || (r == Rest::Half && odd); }

Rest Classify(UInt128 rem, UInt128 divisor) {
    if (rem == 0) return Rest::Zero;
    const UInt128 half = divisor >> 1;  // divisors here are even
    if (rem < half) return Rest::Below;
    return rem == half ? Rest::Half : Rest::Above;
}

// What is cut off when one more digit goes: that digit in front of what was
// cut off before.
Rest WithDigit(uint64_t digit, Rest before) {
    if (digit == 5) return before == Rest::Zero ? Rest::Half : Rest::Above;
    if (digit > 5) return Rest::Above;
    return digit == 0 && before == Rest::Zero ? Rest::Zero : Rest::Below;
}

// Digits needed to bring a number of the given bit length below 2^96: a
// lower bound (floor of the excess bits times log10 2).
int DropEstimate(int bits) { return (std::max(bits - 96, 0) * 30103) / 100000; }

// v = v / 10^n, returning what was cut off. n may be anything from 0 up.
Rest DivPow10(UInt128& v, int n) {
    if (n == 0) return Rest::Zero;
    if (n > 38) {
        const bool any = v != 0;
        v = 0;
        return any ? Rest::Below : Rest::Zero;
    }
    UInt128 r;
    v = DivPow10Rem(v, n, r);
    return Classify(r, kPow10[static_cast<std::size_t>(n)]);
}

// A 256-bit unsigned integer for the exact intermediates of products and
// aligned sums (little-endian 64-bit words).
struct U256 {
    uint64_t w[4] = {0, 0, 0, 0};

    static U256 From(UInt128 x) {
        U256 r;
        r.w[0] = static_cast<uint64_t>(x);
        r.w[1] = static_cast<uint64_t>(x >> 64);
        return r;
    }
    static U256 Mul(UInt128 a, UInt128 b) {
        const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
        const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
        U256 r;
        const UInt128 p00 = UInt128(a0) * b0;
        const UInt128 p01 = UInt128(a0) * b1;
        const UInt128 p10 = UInt128(a1) * b0;
        const UInt128 p11 = UInt128(a1) * b1;
        r.w[0] = static_cast<uint64_t>(p00);
        UInt128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
        r.w[1] = static_cast<uint64_t>(mid);
        UInt128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p11);
        r.w[2] = static_cast<uint64_t>(high);
        r.w[3] = static_cast<uint64_t>((high >> 64) + (p11 >> 64));
        return r;
    }
    // a b for b below 2^64: two partial products.
    static U256 Mul(UInt128 a, uint64_t b) {
        U256 r;
        const UInt128 p0 = UInt128(static_cast<uint64_t>(a)) * b;
        const UInt128 p1 = UInt128(static_cast<uint64_t>(a >> 64)) * b + static_cast<uint64_t>(p0 >> 64);
        r.w[0] = static_cast<uint64_t>(p0);
        r.w[1] = static_cast<uint64_t>(p1);
        r.w[2] = static_cast<uint64_t>(p1 >> 64);
        return r;
    }
    bool Fits128() const { return (w[2] | w[3]) == 0; }
    UInt128 Low128() const { return (UInt128(w[1]) << 64) | w[0]; }
    int BitLength() const {
        for (int i = 3; i >= 0; --i)
            if (w[i]) return 64 * i + 64 - std::countl_zero(w[i]);
        return 0;
    }
    void MulSmall(uint64_t m) {
        UInt128 carry = 0;
        for (uint64_t& x : w) {
            const UInt128 t = UInt128(x) * m + carry;
            x = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
    }
    void MulPow10(int n) {
        for (; n > 19; n -= 19) MulSmall(kTen19);
        MulSmall(static_cast<uint64_t>(kPow10[static_cast<std::size_t>(n)]));
    }
    // Divides by 10^n (n = 1..19), returning the remainder.
    uint64_t DivSmallPow10(int n) {
        const Pow10Divisor& dv = kDivisors[static_cast<std::size_t>(n)];
        const int s = dv.shift;
        int top = 3;
        while (top > 0 && w[top] == 0) --top;  // zero words stay zero
        uint64_t r = s ? w[top] >> (64 - s) : 0;
        for (int i = top; i >= 0; --i) {
            uint64_t x = w[i] << s;
            if (s && i > 0) x |= w[i - 1] >> (64 - s);
            w[i] = Div2By1(r, x, dv.norm, dv.recip, r);
        }
        return r >> s;
    }
    void Add(const U256& b) {
        unsigned carry = 0;
        for (int i = 0; i < 4; ++i) {
            const UInt128 t = UInt128(w[i]) + b.w[i] + carry;
            w[i] = static_cast<uint64_t>(t);
            carry = static_cast<unsigned>(t >> 64);
        }
    }
    // *this - b, where b is not larger.
    void Sub(const U256& b) {
        unsigned borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const uint64_t x = w[i], y = b.w[i];
            w[i] = x - y - borrow;
            borrow = (x < y || (x == y && borrow)) ? 1 : 0;
        }
    }
};

// v = v / 10^n, returning what was cut off. Lower chunks are divided off
// first; their remainders only matter as "something was there".
Rest DivPow10(U256& v, int n) {
    if (n == 0) return Rest::Zero;
    bool sticky = false;
    for (; n > 19; n -= 19)
        if (v.DivSmallPow10(19) != 0) sticky = true;
    const Rest r = Classify(v.DivSmallPow10(n), kPow10[static_cast<std::size_t>(n)]);
    if (!sticky) return r;
    return (r == Rest::Half || r == Rest::Above) ? Rest::Above : Rest::Below;
}

// Writes the decimal digits of v backwards ending at end; returns the first.
char* WriteDigits(UInt128 v, char* end) {
    char* p = end;
    do {
        UInt128 rem;
        v = DivPow10Rem(v, 19, rem);
        auto chunk = static_cast<uint64_t>(rem);
        for (int i = 0; i < 19 && (chunk != 0 || v != 0); ++i) {
            *--p = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    } while (v != 0);
    if (p == end) *--p = '0';
    return p;
}

// t / d for a quotient known to be below 2^53: estimated in double, then
// corrected by at most a step or two.
double Approx(UInt128 x) {
    constexpr double k2to64 = 18446744073709551616.0;
    return static_cast<double>(static_cast<uint64_t>(x >> 64)) * k2to64 + static_cast<double>(static_cast<uint64_t>(x));
}

uint64_t SmallQuotient(UInt128 t, UInt128 d, UInt128& rem) {
    auto q = static_cast<uint64_t>(Approx(t) / Approx(d));
    UInt128 p = UInt128(q) * d;
    while (p > t) {
        --q;
        p -= d;
    }
    while (t - p >= d) {
        ++q;
        p += d;
    }
    rem = t - p;
    return q;
}

}  // namespace

// Rounding a result into the coefficient and scale limits.
struct DecimalOps {
    static Decimal Make(UInt128 coef, int scale, bool neg) { return Decimal::Make(coef, scale, neg); }

    // The value v / 10^scale rounded once, halves to even, at the largest
    // scale of at most 28 whose coefficient fits.
    static Decimal Finish(UInt128 v, int scale, bool neg) {
        if ((v >> 96) == 0 && scale <= Decimal::kMaxScale) return Make(v, scale, neg);
        return Round128(v, scale, neg);
    }

    // v / 10^scale rounded into the limits, for v of at least 2^96 or a
    // scale above 28: the digits to drop come from the bit length, and two
    // steps by the normalised power of ten divide.
    static Decimal Round128(UInt128 v, int scale, bool neg) {
        const unsigned excess = static_cast<unsigned>(std::max(scale - Decimal::kMaxScale, 0));
        decimal_detail::Coefficient96 c;
        if (!decimal_detail::RoundTo96Bits(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v), excess,
                                           static_cast<unsigned>(scale), c)) [[unlikely]]
            return FinishFrom(v, scale, neg, static_cast<int>(c.drop));  // (from there up to the digits that fit)
        // (Zero where a scale above 28 took every digit.)
        return Make((UInt128(c.high) << 64) | c.low, scale - static_cast<int>(c.drop), neg);
    }

    // q is not zero: no test for the sign of zero.
    static Decimal MakeNonZero(UInt128 q, int scale, bool neg) {
        return Decimal::Raw(static_cast<uint64_t>(q), static_cast<uint64_t>(q >> 64), scale, neg);
    }

    // The same for w2 * 2^128 + low with w2 > 0: two 128-by-64-bit division
    // steps by the normalised power of ten.
    [[gnu::noinline]] static Decimal Finish192(uint64_t w2, UInt128 low, int scale, bool neg) {
        U256 v = U256::From(low);
        v.w[2] = w2;
        return Finish(v, scale, neg);
    }

    // (Always inlined into RoundProduct, its one caller: a call of its own
    // costs a sixth of its work in saving and restoring registers.)
    [[gnu::always_inline]] static Decimal Round192(uint64_t w2, UInt128 low, int scale, bool neg) {
        const auto w1 = static_cast<uint64_t>(low >> 64), w0 = static_cast<uint64_t>(low);
        // The fewest digits to drop: the decimal digits of v / 2^96.
        const UInt128 top = (UInt128(w2) << 32) | (w1 >> 32);
        const DigitsOfBits& dg = kDigitsOfBits[static_cast<std::size_t>(96 - std::countl_zero(w2))];
        const int drop = std::max(dg.digits + static_cast<int>(top >= dg.next), scale - Decimal::kMaxScale);
        if (drop > scale) [[unlikely]]
            return Finish192(w2, low, scale, neg);
        UInt128 q;
        uint64_t up;
        if (drop <= 27) {
            // drop is 10..27: one shift and two steps by the normalised 5^drop
            // (see FiveStep).
            const FiveStep& dv = kFiveSteps[static_cast<std::size_t>(drop)];
            static_assert(kFiveDivisors[27].shift >= 1);
            uint64_t u2, u1, u0, cut = 0;
            if (dv.right >= 0) [[likely]] {
                // 0..26 bits go (x << 1 << (63 - c) is the top c bits of x,
                // and nothing for c = 0); they are the low part of the
                // remainder.
                const auto c = static_cast<unsigned>(dv.right);
                u2 = w2 >> c;
                u1 = (w1 >> c) | (w2 << 1 << (63 - c));
                u0 = (w0 >> c) | (w1 << 1 << (63 - c));
                cut = w0 & ((uint64_t{1} << c) - 1);
            } else {
                const auto c = static_cast<unsigned>(-dv.right);  // 4..30
                u2 = (w2 << c) | (w1 >> (64 - c));
                u1 = (w1 << c) | (w0 >> (64 - c));
                u0 = w0 << c;
            }
            uint64_t r;
            const uint64_t q1 = Div2By1(u2, u1, dv.norm, dv.recip, r);
            const uint64_t q0 = Div2By1(r, u0, dv.norm, dv.recip, r);
            q = (UInt128(q1) << 64) | q0;
            // The remainder is r x 2^c plus cut (r / 2^c, its last bits zero,
            // where the value went left); against half of 10^drop = half x
            // 2^c: above where r is above half (norm is even), below where r
            // is below, and with r = half above unless cut is zero (a tie):
            // r plus 1 for a remainder above half or an odd q on a tie is
            // above half.
            up = static_cast<uint64_t>(r + (static_cast<uint64_t>(cut != 0) | (q0 & 1)) > dv.half);
        } else if (drop <= 29) {
            // 28 or 29 digits: the value shifted left for the normalised 5^drop
            // of two words (see FiveWideStep; below 2^96 times it, so its top
            // two words are below it) and two steps of three words by two;
            // the remainder, its last bits zero, against half the divisor as
            // above.
            const FiveWideStep& dv = kFiveWideSteps[static_cast<std::size_t>(drop - 28)];
            const unsigned c = dv.left;
            const uint64_t u3 = w2 >> (64 - c), u2 = (w2 << c) | (w1 >> (64 - c)), u1 = (w1 << c) | (w0 >> (64 - c));
            uint64_t r1, r0;
            const uint64_t q1 = Div3By2Words(u3, u2, u1, dv.norm1, dv.norm0, r1, r0);
            const uint64_t q0 = Div3By2Words(r1, r0, w0 << c, dv.norm1, dv.norm0, r1, r0);
            q = (UInt128(q1) << 64) | q0;
            up = static_cast<uint64_t>(((UInt128(r1) << 64) | r0) + (q0 & 1) > ((UInt128(dv.half1) << 64) | dv.half0));
        } else {
            // Not met: a product below 2^192 has at most 29 digits to lose
            // for its size, and a scale of at most 56 at most 28.
            return Finish192(w2, low, scale, neg);
        }
        q += up;
        if ((q >> 96) != 0) [[unlikely]]
            return Finish192(w2, low, scale, neg);
        return MakeNonZero(q, scale - drop, neg);
    }

    // The product (w2:w1:w0) of two coefficients at the scale given, rounded
    // (the cases Multiply leaves).
    [[gnu::noinline]] static Decimal RoundProduct(uint64_t w0, uint64_t w1, uint64_t w2, unsigned scaleSum, bool neg) {
        const UInt128 low = (UInt128(w1) << 64) | w0;
        const auto scale = static_cast<int>(scaleSum);
        if (w2 == 0) {
            if ((low >> 96) == 0 && scale <= Decimal::kMaxScale) return Make(low, scale, neg);
            return Round128(low, scale, neg);
        }
        return Round192(w2, low, scale, neg);
    }

    [[gnu::noinline]] static Decimal FinishFrom(UInt128 v, int scale, bool neg, int drop) {
        for (;; ++drop) {
            if (drop > scale) Overflow();
            UInt128 q = v;
            const Rest rest = DivPow10(q, drop);
            if (q >= kLimit) continue;
            if (RoundsUp(rest, q & 1) && ++q == kLimit) continue;
            return Make(q, scale - drop, neg);
        }
    }

    // The same for any 256-bit value (products below 2^192 take Round192).
    [[gnu::noinline]] static Decimal Finish(const U256& v, int scale, bool neg) {
        if (v.Fits128()) return Finish(v.Low128(), scale, neg);
        int drop = std::max(scale - Decimal::kMaxScale, DropEstimate(v.BitLength()));
        if (drop > scale) Overflow();
        U256 q = v;
        Rest rest = DivPow10(q, drop);
        if (!q.Fits128() || q.Low128() >= kLimit) {
            // The estimate was one digit short: drop one more, folding the
            // digit into what was cut off.
            if (++drop > scale) Overflow();
            const uint64_t digit = q.DivSmallPow10(1);
            rest = WithDigit(digit, rest);
        }
        UInt128 c = q.Low128();
        if (q.Fits128() && c < kLimit && (!RoundsUp(rest, c & 1) || ++c < kLimit)) return Make(c, scale - drop, neg);
        return FinishWide(v, scale, neg, drop);
    }

    // The general case: digits dropped one at a time until the rounded
    // result fits.
    [[gnu::noinline]] static Decimal FinishWide(const U256& v, int scale, bool neg, int drop) {
        for (;; ++drop) {
            if (drop > scale) Overflow();
            U256 q = v;
            const Rest rest = DivPow10(q, drop);
            if (!q.Fits128() || q.Low128() >= kLimit) continue;
            UInt128 c = q.Low128();
            if (RoundsUp(rest, c & 1) && ++c == kLimit) continue;
            return Make(c, scale - drop, neg);
        }
    }

    static int CompareMagnitude(Decimal a, Decimal b) {
        UInt128 x = a.Coefficient(), y = b.Coefficient();
        const int sa = a.Scale(), sb = b.Scale();
        // The value with fewer decimals below 2^64 (a constant of the engine,
        // mostly) meets the other in one product.
        if (sa < sb && (x >> 64) == 0 && sb - sa < 20) {
            x = UInt128(static_cast<uint64_t>(x)) * static_cast<uint64_t>(kPow10[static_cast<std::size_t>(sb - sa)]);
            return x < y ? -1 : static_cast<int>(x > y);
        }
        if (sb < sa && (y >> 64) == 0 && sa - sb < 20) {
            y = UInt128(static_cast<uint64_t>(y)) * static_cast<uint64_t>(kPow10[static_cast<std::size_t>(sa - sb)]);
            return x < y ? -1 : static_cast<int>(x > y);
        }
        if (sa < sb) {
            const int ds = sb - sa;
            if (x > kAlign[static_cast<std::size_t>(ds)]) return 1;
            x *= kPow10[static_cast<std::size_t>(ds)];
        } else if (sa > sb) {
            const int ds = sa - sb;
            if (y > kAlign[static_cast<std::size_t>(ds)]) return -1;
            y *= kPow10[static_cast<std::size_t>(ds)];
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};

Decimal Decimal::AddAligned(UInt128 x, UInt128 y, unsigned ds, unsigned scaleOfHi, bool hiNeg, bool loNeg) {
    const auto scale = static_cast<int>(scaleOfHi);
    // Up to 9 digits of alignment always stay below 2^126; beyond that the
    // coefficient must be small enough.
    if (ds > 9 && y > kAlign[static_cast<std::size_t>(ds)]) [[unlikely]]
        return AddWide(x, y, static_cast<int>(ds), scale, hiNeg, loNeg);
    y *= kPow10[static_cast<std::size_t>(ds)];
    // x + y or x - y without a branch on the signs (which the engine mixes
    // at random): both are below 2^126, so bit 127 of the difference tells
    // that lo was the larger.
    const UInt128 differ = UInt128(0) - static_cast<UInt128>(hiNeg != loNeg);
    UInt128 v = x + ((y ^ differ) - differ);
    const UInt128 below = UInt128(0) - (v >> 127);
    v = (v ^ below) - below;
    const bool neg = hiNeg != ((below & 1) != 0);
    if ((v >> 96) == 0) return Make(v, scale, neg);
    return DecimalOps::Round128(v, scale, neg);
}

Decimal Decimal::AddWide(UInt128 x, UInt128 y, int ds, int scale, bool hiNeg, bool loNeg) {
    // The aligned coefficient needs more than 127 bits.
    U256 X = U256::From(x), Y = U256::From(y);
    Y.MulPow10(ds);
    if (hiNeg == loNeg) {
        Y.Add(X);
        return DecimalOps::Finish(Y, scale, hiNeg);
    }
    Y.Sub(X);  // |lo| > 2^127 > |hi|
    return DecimalOps::Finish(Y, scale, loNeg);
}

Decimal Decimal::Multiply(Decimal a, Decimal b) {
    // The factors as words: the coefficient's lower 64 bits, and its upper 32
    // bits with the scale in bits 32..39 and the sign in bit 40 (padding zero).
    const auto aw = std::bit_cast<std::array<uint64_t, 2>>(a), bw = std::bit_cast<std::array<uint64_t, 2>>(b);
    const uint64_t x0 = aw[0], x1 = aw[1] & 0xffffffff, y0 = bw[0], y1 = bw[1] & 0xffffffff;
    const auto scale = static_cast<unsigned>(((aw[1] >> 32) & 0xff) + ((bw[1] >> 32) & 0xff));
    const uint64_t signBit = (aw[1] ^ bw[1]) & (uint64_t{1} << 40);
    // Three words of the product (both factors are below 2^96, so the middle
    // column's two products, each below 2^96, and the carry sum below 2^98).
    const UInt128 p00 = UInt128(x0) * y0;
    const UInt128 mid = UInt128(x0) * y1 + UInt128(x1) * y0 + static_cast<uint64_t>(p00 >> 64);
    const auto w0 = static_cast<uint64_t>(p00), w1 = static_cast<uint64_t>(mid);
    const uint64_t w2 = static_cast<uint64_t>(mid >> 64) + x1 * y1;
    // The engine's wide products, most of them made here: a product v of
    // 2^128 or more at a scale above 28 whose excess digits d, 10 to 27,
    // bring it below 2^96 (its upper words (w2:w1) below 10^d 2^32), so that
    // d is the digits to drop, as Round192 finds them, and the quotient q by
    // 10^d lies below 2^96; it is rounded halves to even.
    const unsigned drop = scale - unsigned{kMaxScale};  // wraps for scales up to 28
    if (w2 != 0 && drop - 20 <= 27 - 20 && ((UInt128(w2) << 64) | w1) < kPow10Above96[drop]) [[likely]] {
        // d of 20 to 27: with 10^d = norm x 2^c, norm = 5^d 2^(d - c)
        // normalised (see FiveStep; c is 3 to 26), two steps divide v itself
        // by norm (w2 < 10^d / 2^32 <= norm): v = Q norm + R, Q below 2^(96 +
        // c). Then v = q 10^d + L norm + R with q = Q / 2^c and L its c bits
        // cut off, and the remainder L norm + R lies above half of 10^d,
        // 2^(c - 1) norm, exactly where 2L + [R > 0] > 2^c, on it where 2L +
        // [R > 0] = 2^c: q rounds up where 2L + [R > 0] + (q & 1) > 2^c.
        const FiveStep& dv = kFiveSteps[drop];
        const auto c = static_cast<unsigned>(dv.right);
        uint64_t r;
        const uint64_t bigHigh = Div2By1(w2, w1, dv.norm, dv.recip, r);
        const uint64_t bigLow = Div2By1(r, w0, dv.norm, dv.recip, r);
        uint64_t q1 = bigHigh >> c;
        uint64_t q0 = (bigLow >> c) | (bigHigh << (64 - c));
        const uint64_t unit = uint64_t{1} << c;
        const uint64_t twiceCut = ((bigLow & (unit - 1)) << 1) + static_cast<uint64_t>(r != 0);
        q1 += __builtin_add_overflow(q0, static_cast<uint64_t>(twiceCut + (q0 & 1) > unit), &q0);
        if ((q1 >> 32) == 0) [[likely]]
            return std::bit_cast<Decimal>(std::array<uint64_t, 2>{q0, q1 | (uint64_t{kMaxScale} << 32) | signBit});
        // Rounded up to 2^96: v lay within half a unit below 2^96 x 10^d, so
        // with one digit more it rounds to a tenth of 2^96 rounded up
        // (7922816251426433759354395033.6 less at most 0.05).
        const UInt128 tenth = (kLimit + 9) / 10;
        return Raw(static_cast<uint64_t>(tenth), static_cast<uint64_t>(tenth >> 64), kMaxScale - 1, signBit != 0);
    }
    if (w2 != 0 && drop - 10 <= 19 - 10 && ((UInt128(w2) << 64) | w1) < kPow10Above96[drop]) {
        // d of 10 to 19 (a wide value times a short one): 10^d = norm / 2^e,
        // e = 0 to 30, and v 2^e (below norm 2^96, so its top word below
        // norm) divided by norm gives q itself with the remainder times 2^e,
        // which rounds q up where it and q's last bit exceed half of norm (as
        // in Round192).
        const FiveStep& dv = kFiveSteps[drop];
        const auto e = static_cast<unsigned>(-dv.right);
        const unsigned back = 63 - e;
        const uint64_t u2 = (w2 << e) | (w1 >> 1 >> back), u1 = (w1 << e) | (w0 >> 1 >> back), u0 = w0 << e;
        uint64_t r;
        uint64_t q1 = Div2By1(u2, u1, dv.norm, dv.recip, r);
        uint64_t q0 = Div2By1(r, u0, dv.norm, dv.recip, r);
        q1 += __builtin_add_overflow(q0, static_cast<uint64_t>(r + (q0 & 1) > dv.half), &q0);
        if ((q1 >> 32) == 0) [[likely]]
            return std::bit_cast<Decimal>(std::array<uint64_t, 2>{q0, q1 | (uint64_t{kMaxScale} << 32) | signBit});
    }
    return DecimalOps::RoundProduct(w0, w1, w2, scale, signBit != 0);
}

namespace {

// The quotient digit by digit: the whole digits first, then up to 9 decimals
// at a time while they fit (for the cases the direct path leaves).
Decimal DivideByDigits(UInt128 n, UInt128 d, int ideal, bool neg) {
    int scale = ideal;
    UInt128 q, r;
    if (((n | d) >> 64) == 0) {
        const auto x = static_cast<uint64_t>(n), y = static_cast<uint64_t>(d);
        q = x / y;
        r = x % y;
    } else {
        q = n / d;
        r = n - q * d;
    }
    // The whole digits first: bring a negative scale up to 0.
    while (scale < 0) {
        const int k = std::min(-scale, 9);
        const UInt128 p = kPow10[static_cast<std::size_t>(k)];
        if (q > kFit[static_cast<std::size_t>(k)]) Overflow();
        const UInt128 t = r * p;  // r < 2^96: fits
        q = q * p + SmallQuotient(t, d, r);
        if (q >= kLimit) Overflow();
        scale += k;
    }
    // Then as many decimals as fit, while the quotient is inexact.
    while (r != 0 && scale < Decimal::kMaxScale) {
        int k = std::min(Decimal::kMaxScale - scale, 9);
        while (k > 0 && q > kFit[static_cast<std::size_t>(k)]) --k;
        UInt128 nq = 0, nr = 0;
        for (; k > 0; --k) {
            const UInt128 p = kPow10[static_cast<std::size_t>(k)];
            nq = q * p + SmallQuotient(r * p, d, nr);
            if (nq < kLimit) break;
        }
        if (k == 0) break;
        q = nq;
        r = nr;
        scale += k;
    }
    if (r != 0) {
        const UInt128 r2 = r << 1;
        if (r2 > d || (r2 == d && (q & 1))) {
            if (++q == kLimit) {
                if (scale == 0) Overflow();
                q = (q + 5) / 10;
                --scale;
            }
        }
        return DecimalOps::Make(q, scale, neg);
    }
    // Exact: drop the zeros the digit loop added beyond the natural scale.
    const int natural = std::max(ideal, 0);
    while (scale > natural && q % 10 == 0) {
        q /= 10;
        --scale;
    }
    return DecimalOps::Make(q, scale, neg);
}

// (hi:lo) / d for hi < d; r receives the remainder.
inline uint64_t Div128By64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& r) {
#if defined(__x86_64__)
    uint64_t q;
    __asm__("divq %[d]" : "=a"(q), "=d"(r) : [d] "rm"(d), "a"(lo), "d"(hi) : "cc");
    return q;
#else
    const UInt128 u = (UInt128(hi) << 64) | lo;
    r = static_cast<uint64_t>(u % d);
    return static_cast<uint64_t>(u / d);
#endif
}

// (u2:u1:u0) / d for a divisor with its top bit set and (u2:u1) < d: the
// estimate from the upper words is at most two too large (Knuth's algorithm
// D), and adding the divisor back mends it. rem receives the remainder.
inline uint64_t Div3By2(uint64_t u2, uint64_t u1, uint64_t u0, UInt128 d, UInt128& rem) {
    const auto d1 = static_cast<uint64_t>(d >> 64), d0 = static_cast<uint64_t>(d);
    uint64_t q = ~uint64_t{0}, ignored;
    if (u2 < d1) q = Div128By64(u2, u1, d1, ignored);
    const UInt128 p0 = UInt128(q) * d0, p1 = UInt128(q) * d1;
    const UInt128 mid = (p0 >> 64) + static_cast<uint64_t>(p1);
    const UInt128 p = (mid << 64) | static_cast<uint64_t>(p0);
    const auto p2 = static_cast<uint64_t>((p1 >> 64) + (mid >> 64));
    const UInt128 u = (UInt128(u1) << 64) | u0;
    UInt128 r = u - p;
    auto top = static_cast<int64_t>(u2 - p2 - static_cast<uint64_t>(u < p));  // 0, -1 or -2
    while (top < 0) {
        r += d;
        top += static_cast<int64_t>(r < d);
        --q;
    }
    rem = r;
    return q;
}

// The largest k with 10^k <= 2^e, e = 0..127.
constexpr std::array<int8_t, 128> MakeDigitsBelow() {
    std::array<int8_t, 128> t{};
    for (std::size_t e = 0; e < t.size(); ++e) {
        int k = 0;
        while (k < 38 && kPow10[static_cast<std::size_t>(k + 1)] <= (UInt128(1) << e)) ++k;
        t[e] = static_cast<int8_t>(k);
    }
    return t;
}
constexpr std::array<int8_t, 128> kDigitsBelow = MakeDigitsBelow();

int BitLength(UInt128 v) {
    const auto hi = static_cast<uint64_t>(v >> 64);
    return hi ? 128 - std::countl_zero(hi) : 64 - std::countl_zero(static_cast<uint64_t>(v));
}

}  // namespace

namespace {

// The quotient q1:q0 of n x 10^k by d with remainder r, below 2^128, as a
// Decimal: the digits still to go, as for a product below 2^128, then the
// rounding by them and the remainder; an exact quotient loses its trailing
// zeros down to the natural scale. (Word is uint64_t for operands below
// 2^64, UInt128 for any.)
template <class Word>
[[gnu::always_inline]] inline Decimal FinishQuotient(uint64_t q1, uint64_t q0, Word r, UInt128 n, Word d, int k,
                                                     int ideal, bool neg) {
    using namespace decimal_detail;
    const int natural = std::max(ideal, 0);
    const unsigned j1 = DigitsBeyond96Bits(q1);
    int scale = k + ideal - static_cast<int>(j1);
    if (scale < natural) [[unlikely]]
        return DivideByDigits(n, d, ideal, neg);  // overflow
    UInt128 q;
    bool exact;
    uint64_t up;
    if (j1 == 0) {
        q = (UInt128(q1) << 64) | q0;
        exact = r == 0;
        // 2r > d, or 2r = d and q odd: r + (q & 1) > d - r (r < d).
        up = static_cast<uint64_t>(r + (q0 & 1) > d - r);
    } else {
        const Pow10Reciprocal& dv = kReciprocals[j1];
        uint64_t qh, dropped;
        const uint64_t ql = DivPow10(q1, q0, dv, qh, dropped);
        q = (UInt128(qh) << 64) | ql;
        exact = (dropped | static_cast<uint64_t>(r != 0)) == 0;
        const uint64_t twice = dropped << 1;
        up = static_cast<uint64_t>(twice > dv.value) |
             (static_cast<uint64_t>(twice == dv.value) & (static_cast<uint64_t>(r != 0) | (ql & 1)));
    }
    if (!exact) {
        if (up && ++q == Decimal::kCoefficientLimit) {
            if (scale == 0) Overflow();
            q = (q + 5) / 10;
            --scale;
        }
        return DecimalOps::Make(q, scale, neg);
    }
    // Exact: the trailing zeros down to the natural scale, 16, 8, 4, 2 and
    // 1 at a time (fewer than 32 to go: each step is needed once at most).
    for (const int c : {16, 8, 4, 2, 1}) {
        if (scale - natural < c) continue;
        uint64_t qh, rest;
        const uint64_t ql = DivPow10(static_cast<uint64_t>(q >> 64), static_cast<uint64_t>(q), kReciprocals[static_cast<std::size_t>(c)], qh, rest);
        if (rest != 0) continue;
        q = (UInt128(qh) << 64) | ql;
        scale -= c;
    }
    return DecimalOps::Make(q, scale, neg);
}

// The digits to make for a quotient of n (bn bits) by d (bd bits) at most
// m: as many as keep n x 10^k below 2^127 x d, as in DivideWide.
[[gnu::always_inline]] inline int DigitsToMake(int m, int bn, int bd) {
    return bd <= bn && kDigitsBelow[static_cast<std::size_t>(127 - bn + bd)] < m
               ? kDigitsBelow[static_cast<std::size_t>(127 - bn + bd)]
               : m;
}

// The quotient of n x 10^k = s x (tHigh:tLow), below 2^128 x y, by y below
// 2^64: two divisions, then FinishQuotient.
[[gnu::always_inline]] inline Decimal QuotientByWord(uint64_t s, uint64_t tLow, uint64_t tHigh, uint64_t y, UInt128 n,
                                                     int k, int ideal, bool neg) {
    const UInt128 m0 = UInt128(s) * tLow, m1 = UInt128(s) * tHigh;
    uint64_t w1;
    const uint64_t carry = __builtin_add_overflow(static_cast<uint64_t>(m0 >> 64), static_cast<uint64_t>(m1), &w1);
    const uint64_t w2 = static_cast<uint64_t>(m1 >> 64) + carry;
    uint64_t r;
    const uint64_t q1 = Div128By64(w2, w1, y, r);
    const uint64_t q0 = Div128By64(r, static_cast<uint64_t>(m0), y, r);
    return FinishQuotient(q1, q0, r, n, y, k, ideal, neg);
}

// (u2:u1:u0) / (d1:d0) as Div3By2, on words with explicit carries.
inline uint64_t Div3By2Words(uint64_t u2, uint64_t u1, uint64_t u0, uint64_t d1, uint64_t d0, uint64_t& r1,
                             uint64_t& r0) {
    uint64_t q = ~uint64_t{0}, ignored;
    if (u2 < d1) q = Div128By64(u2, u1, d1, ignored);
    const UInt128 t0 = UInt128(q) * d0, t1 = UInt128(q) * d1;
    uint64_t p1;
    const uint64_t c = __builtin_add_overflow(static_cast<uint64_t>(t0 >> 64), static_cast<uint64_t>(t1), &p1);
    const uint64_t p2 = static_cast<uint64_t>(t1 >> 64) + c;
    uint64_t x0, x1;
    const uint64_t b0 = __builtin_sub_overflow(u0, static_cast<uint64_t>(t0), &x0);
    uint64_t b1 = __builtin_sub_overflow(u1, p1, &x1);
    b1 += __builtin_sub_overflow(x1, b0, &x1);
    auto top = static_cast<int64_t>(u2 - p2 - b1);  // 0, -1 or -2
    while (top < 0) {
        const uint64_t c0 = __builtin_add_overflow(x0, d0, &x0);
        uint64_t c1 = __builtin_add_overflow(x1, d1, &x1);
        c1 += __builtin_add_overflow(x1, c0, &x1);
        top += static_cast<int64_t>(c1);
        --q;
    }
    r1 = x1;
    r0 = x0;
    return q;
}

// Both coefficients 2^64 or more and at most 38 digits to make: the general
// steps on words (n x 10^k from four partial products with explicit carries,
// the divisor normalised, two steps of three words by two). (Taken as it
// stands, no clone of it with the operands in parts: operator/ jumps to it.
// Clang makes no such clones and knows no noipa.)
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::noipa]]
#endif
Decimal DivideWideByWide(Decimal a, Decimal b) {
    const UInt128 n = a.Coefficient(), d = b.Coefficient();
    const bool neg = a.IsNegative() != b.IsNegative();
    const int ideal = a.Scale() - b.Scale();
    const auto nHigh = static_cast<uint64_t>(n >> 64), nLow = static_cast<uint64_t>(n);
    const auto dHigh = static_cast<uint64_t>(d >> 64), dLow = static_cast<uint64_t>(d);
    const int bd = 128 - std::countl_zero(dHigh);  // 65..96
    const int k = DigitsToMake(Decimal::kMaxScale - ideal, 128 - std::countl_zero(nHigh), bd);
    const UInt128 p = kPow10[static_cast<std::size_t>(k)];
    const auto pLow = static_cast<uint64_t>(p), pHigh = static_cast<uint64_t>(p >> 64);
    const UInt128 m00 = UInt128(nLow) * pLow, m01 = UInt128(nLow) * pHigh, m10 = UInt128(nHigh) * pLow,
                  m11 = UInt128(nHigh) * pHigh;
    uint64_t w1, w2;
    uint64_t c1 = __builtin_add_overflow(static_cast<uint64_t>(m00 >> 64), static_cast<uint64_t>(m01), &w1);
    c1 += __builtin_add_overflow(w1, static_cast<uint64_t>(m10), &w1);
    uint64_t c2 = __builtin_add_overflow(static_cast<uint64_t>(m01 >> 64), static_cast<uint64_t>(m10 >> 64), &w2);
    c2 += __builtin_add_overflow(w2, static_cast<uint64_t>(m11), &w2);
    c2 += __builtin_add_overflow(w2, c1, &w2);
    const uint64_t w3 = static_cast<uint64_t>(m11 >> 64) + c2;
    const auto w0 = static_cast<uint64_t>(m00);
    // n x 10^k, below 2^128 x d, and d shifted until its top bit is set.
    const auto sh = static_cast<unsigned>(128 - bd);  // 32..63
    const uint64_t d1 = (dHigh << sh) | (dLow >> (64 - sh)), d0 = dLow << sh;
    const uint64_t u3 = (w3 << sh) | (w2 >> (64 - sh)), u2 = (w2 << sh) | (w1 >> (64 - sh));
    const uint64_t u1 = (w1 << sh) | (w0 >> (64 - sh)), u0 = w0 << sh;
    uint64_t r1, r0;
    const uint64_t q1 = Div3By2Words(u3, u2, u1, d1, d0, r1, r0);
    const uint64_t q0 = Div3By2Words(r1, r0, u0, d1, d0, r1, r0);
    const UInt128 r = (UInt128(r1 >> sh) << 64) | ((r0 >> sh) | (r1 << (64 - sh)));
    return FinishQuotient(q1, q0, r, n, d, k, ideal, neg);
}

// The quotient of any operands (operator/ takes the short ones itself).
// A dividend of 2^64 or more over a divisor below 2^64 with at most 19
// digits to make (most of the rest of the engine's quotients) takes the
// steps of operator/ with n x 10^k as 10^k times n's two words.
[[gnu::noinline]] Decimal DivideWide(Decimal a, Decimal b) {
    if ((b.Coefficient() >> 64) == 0 && b.Coefficient() != 0 && (a.Coefficient() >> 64) != 0 &&
        a.Scale() + 10 >= b.Scale()) {
        const UInt128 n = a.Coefficient();
        const auto y = static_cast<uint64_t>(b.Coefficient());
        const bool neg = a.IsNegative() != b.IsNegative();
        const int ideal = a.Scale() - b.Scale();
        const int m = Decimal::kMaxScale - ideal;
        const int k = DigitsToMake(m, 128 - std::countl_zero(static_cast<uint64_t>(n >> 64)), 64 - std::countl_zero(y));
        if (k <= 19)
            return QuotientByWord(static_cast<uint64_t>(kPow10[static_cast<std::size_t>(k)]), static_cast<uint64_t>(n),
                                  static_cast<uint64_t>(n >> 64), y, n, k, ideal, neg);
    }
    if ((b.Coefficient() >> 64) != 0 && (a.Coefficient() >> 64) != 0 && a.Scale() + 10 >= b.Scale())
        return DivideWideByWide(a, b);
    using namespace decimal_detail;
    const UInt128 n = a.Coefficient(), d = b.Coefficient();
    if (d == 0) Fail(err::DivisionByZero, "Division by zero");
    const bool neg = a.IsNegative() != b.IsNegative();
    const int ideal = a.Scale() - b.Scale();
    const int natural = std::max(ideal, 0);
    if (n == 0) return DecimalOps::Make(0, natural, false);
    if (((n | d) >> 64) == 0 && ideal >= 0) {
        // Short operands: an exact quotient keeps the natural scale.
        const auto x = static_cast<uint64_t>(n), y = static_cast<uint64_t>(d);
        if (x % y == 0) return DecimalOps::Make(x / y, ideal, neg);
    }
    const int m = Decimal::kMaxScale - ideal;
    const int bd = BitLength(d);
    const int e = 127 - BitLength(n) + bd;
    int k = m;
    UInt128 factor = n;  // n x 10^(k - 38) when k is above 38, else n
    if (e <= 127) {
        if (kDigitsBelow[static_cast<std::size_t>(e)] < m) k = kDigitsBelow[static_cast<std::size_t>(e)];
    } else if (m > 38) {
        // A short dividend and a long divisor (a long scale besides): 10^k
        // beyond 128 bits, as 10^38 x 10^(k - 38) with the second factor at
        // most 2^(e - 127) = 2^(bd - b), b the bit length of n, so that n x
        // 10^(k - 38) lies below 2^bd. Where k falls short of m the quotient
        // is still above 2^121 (10^38 > 2^126, and 10^(k - 38) more than a
        // tenth of 2^(e - 127)): the digits not made must go anyway.
        k = std::min(m, 38 + kDigitsBelow[static_cast<std::size_t>(e - 127)]);
        factor = n * kPow10[static_cast<std::size_t>(k - 38)];
    }
    // n x 10^k, below 2^128 x d (two partial products where either factor
    // is below 2^64).
    const U256 num = k > 38           ? U256::Mul(factor, kPow10[38])
                     : k <= 19         ? U256::Mul(n, static_cast<uint64_t>(kPow10[static_cast<std::size_t>(k)]))
                     : (n >> 64) == 0 ? U256::Mul(kPow10[static_cast<std::size_t>(k)], static_cast<uint64_t>(n))
                                       : U256::Mul(n, kPow10[static_cast<std::size_t>(k)]);
    uint64_t q1, q0;
    UInt128 r;
    if (bd <= 64) {
        const auto dv = static_cast<uint64_t>(d);
        uint64_t rr;
        q1 = Div128By64(num.w[2], num.w[1], dv, rr);
        q0 = Div128By64(rr, num.w[0], dv, rr);
        r = rr;
    } else {
        const int sh = 128 - bd;  // 32..63
        const UInt128 dn = d << sh;
        const uint64_t u3 = (num.w[3] << sh) | (num.w[2] >> (64 - sh)), u2 = (num.w[2] << sh) | (num.w[1] >> (64 - sh));
        const uint64_t u1 = (num.w[1] << sh) | (num.w[0] >> (64 - sh)), u0 = num.w[0] << sh;
        UInt128 rn;
        q1 = Div3By2(u3, u2, u1, dn, rn);
        q0 = Div3By2(static_cast<uint64_t>(rn >> 64), static_cast<uint64_t>(rn), u0, dn, rn);
        r = rn >> sh;
    }
    return FinishQuotient(q1, q0, r, n, d, k, ideal, neg);
}

// The quotient of two coefficients below 2^64 (not zero) with at most 38
// digits to make: n x 10^k in two partial products, two divisions (the
// quotients operator/ does not finish itself).
[[gnu::noinline]] Decimal DivideShort(uint64_t x, uint64_t y, int ideal, bool neg) {
    const int k = DigitsToMake(Decimal::kMaxScale - ideal, 64 - std::countl_zero(x), 64 - std::countl_zero(y));
    const UInt128 p = kPow10[static_cast<std::size_t>(k)];
    return QuotientByWord(x, static_cast<uint64_t>(p), static_cast<uint64_t>(p >> 64), y, x, k, ideal, neg);
}

}  // namespace

// The quotient at scale 28 is floor(n x 10^m / d) with m = 28 - ideal. When
// it has more than 96 bits, the digits it must lose are taken in two steps:
// j0 before the division, as many as keep the quotient at 2^122 or more (so
// each of them must go), then the rest from the quotient below 2^128. The
// last dropped digits and the remainder decide the rounding; an exact
// quotient loses its trailing zeros down to the natural scale.
Decimal operator/(Decimal a, Decimal b) {
    // Both coefficients below 2^64 and at most 38 digits to make (ideal of
    // -10 or more), the engine's quotients: the same steps as the general
    // ones, on words (n x 10^k in two partial products, two divisions).
    // The operands as words (see Multiply): the coefficient's lower 64 bits,
    // and its upper 32 bits with the scale in bits 32..39 and the sign in
    // bit 40.
    const auto aw = std::bit_cast<std::array<uint64_t, 2>>(a), bw = std::bit_cast<std::array<uint64_t, 2>>(b);
    const uint64_t x = aw[0], y = bw[0];
    const auto sa = static_cast<int>((aw[1] >> 32) & 0xff), sb = static_cast<int>((bw[1] >> 32) & 0xff);
    if ((((aw[1] | bw[1]) & 0xffffffff) == 0) & (x != 0) & (y != 0) & (sa + 10 >= sb)) [[likely]] {
        const uint64_t signBit = (aw[1] ^ bw[1]) & (uint64_t{1} << 40);
        const int ideal = sa - sb;
        // An exact quotient keeps the natural scale (x / y is not zero).
        if (ideal >= 0 && x % y == 0)
            return std::bit_cast<Decimal>(
                std::array<uint64_t, 2>{x / y, (static_cast<uint64_t>(ideal) << 32) | signBit});
        const int k = DigitsToMake(Decimal::kMaxScale - ideal, 64 - std::countl_zero(x), 64 - std::countl_zero(y));
        const UInt128 p = kPow10[static_cast<std::size_t>(k)];
        const UInt128 m0 = UInt128(x) * static_cast<uint64_t>(p), m1 = UInt128(x) * static_cast<uint64_t>(p >> 64);
        uint64_t w1;
        const uint64_t w2 = static_cast<uint64_t>(m1 >> 64) +
                            __builtin_add_overflow(static_cast<uint64_t>(m0 >> 64), static_cast<uint64_t>(m1), &w1);
        uint64_t r;
        uint64_t q1 = Div128By64(w2, w1, y, r);
        uint64_t q0 = Div128By64(r, static_cast<uint64_t>(m0), y, r);
        // The common quotient, below 2^96 (no digits to drop), inexact and
        // at a scale of 0 or more, rounded as FinishQuotient does; the rest
        // (and a rounding up to 2^96) take its steps in full, out of line,
        // so that they keep nothing here across a call.
        const int scale = k + ideal;
        if (((q1 >> 32) == 0) & (r != 0) & (scale >= 0)) [[likely]] {
            q1 += __builtin_add_overflow(q0, static_cast<uint64_t>(r + (q0 & 1) > y - r), &q0);
            if ((q1 >> 32) == 0) [[likely]]
                return std::bit_cast<Decimal>(std::array<uint64_t, 2>{
                    q0, q1 | (static_cast<uint64_t>(scale) << 32) | (signBit & (uint64_t{0} - ((q0 | q1) != 0)))});
        }
        return DivideShort(x, y, ideal, signBit != 0);
    }
    // Both coefficients 2^64 or more (the meetings' quotients): straight to
    // their steps.
    if ((a.hi_ != 0) & (b.hi_ != 0) & (a.scale_ + 10 >= b.scale_)) return DivideWideByWide(a, b);
    return DivideWide(a, b);
}

int Decimal::Compare(Decimal a, Decimal b) {
    // Signs that differ decide (a negative value is never zero), then a
    // zero (both are at least zero then), then the magnitudes.
    if (a.neg_ != b.neg_) return a.neg_ ? -1 : 1;
    if (a.IsZero() || b.IsZero()) return static_cast<int>(!a.IsZero()) - static_cast<int>(!b.IsZero());
    const int m = DecimalOps::CompareMagnitude(a, b);
    return a.neg_ ? -m : m;
}

void Decimal::RefuseParts(UInt128 coefficient, int scale) {
    if (scale < 0 || scale > kMaxScale) Fail(err::InvalidArgument, "Invalid procedure call or argument");
    if (coefficient >= kLimit) Overflow();
    Fail(err::InvalidArgument, "Invalid procedure call or argument");
}

namespace {

// c / 10^scale without the trailing zeros the scale allows, 8, 4, 2 and 1 at
// a time: a coefficient of at most 10^15 has at most 15, so each step is
// needed once at the most.
[[gnu::always_inline]] inline Decimal WithoutTrailingZeros(uint64_t c, int scale, bool neg) {
    if (scale > 0 && c % 10 == 0) {
        for (const auto& [digits, power] : {std::pair{8, uint64_t{100000000}}, std::pair{4, uint64_t{10000}},
                                            std::pair{2, uint64_t{100}}, std::pair{1, uint64_t{10}}}) {
            if (scale >= digits && c % power == 0) {
                c /= power;
                scale -= digits;
            }
        }
    }
    return DecimalOps::Make(c, scale, neg);
}

[[gnu::noinline]] Decimal WithoutTrailingZerosOutOfLine(uint64_t c, int scale, bool neg) {
    return WithoutTrailingZeros(c, scale, neg);
}

// Decimal(double) by its integer steps.
[[gnu::noinline]] Decimal FromDoubleSteps(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool neg = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    if (field == 0x7ff) Overflow();
    const int e2 = field - 1023;  // v lies in [2^e2, 2^(e2+1)) when normal
    if (e2 < -100) return Decimal();  // below 1e-30: rounds to zero (subnormals too)
    if (e2 >= 97) Overflow();
    // Whole numbers below 2^49 (so below 10^15) are their own 15 digits.
    if (static_cast<unsigned>(e2) < 49 && (m & ((uint64_t{1} << (52 - e2)) - 1)) == 0) {
        return DecimalOps::Make((m | uint64_t{1} << 52) >> (52 - e2), 0, neg);
    }
    m |= uint64_t{1} << 52;
    const int e = field - 1075;  // v = m * 2^e
    // k: floor(log10 v), first estimated low by at most one.
    int k = (e2 * 78913) >> 18;
    if (static_cast<unsigned>(k + 13) <= 26) {
        // The common range, 1e-13 to 1e14: p of 1 to 27 (0 to 27 when k
        // was low), so 5^p fits a word, and v x 10^p has 54 bits at most,
        // so digits are always shifted out (1 to 127 of them). The same
        // steps as below without the cases this range never meets.
        const int p = 14 - k;
        const UInt128 t = UInt128(m) * static_cast<uint64_t>(kPow5[static_cast<std::size_t>(p)]);
        const int s = -(e + p);
        if (s >= 1 && s <= 127) {
            const UInt128 n = t >> s;
            const UInt128 out = t << (128 - s);
            if (n < kPow10[15]) {
                const bool up = (out >> 127) != 0 && ((out << 1) != 0 || (n & 1) != 0);
                return WithoutTrailingZeros(static_cast<uint64_t>(n) + up, p, neg);
            }
            // k was one too low: v x 10^(p - 1) = t / 2^s / 10, below
            // 10^15, its fraction ((n mod 10) 2^s + what was shifted out) /
            // (10 2^s): above a half where n mod 10 is above 5, or 5 with
            // anything shifted out; a half, rounded to even, where 5 alone.
            if (n < kPow10[16]) {
                const auto whole = static_cast<uint64_t>(n);
                const uint64_t q = whole / 10, digit = whole - 10 * q;
                const bool up = digit > 5 || (digit == 5 && (out != 0 || (q & 1) != 0));
                return WithoutTrailingZeros(q + up, p - 1, neg);
            }
        }
    }
    for (;; ++k) {
        // N = v * 10^p rounded, with 15 digits (fewer when p is capped).
        const int p = std::min(14 - k, Decimal::kMaxScale);
        UInt128 n;
        bool up = false;
        if (p >= 0) {
            const UInt128 t = UInt128(m) * kPow5[static_cast<std::size_t>(p)];  // < 2^119
            const int sh = e + p;
            if (sh >= 0) {
                n = t << sh;
            } else if (-sh >= 128) {
                n = 0;
            } else {
                // The bits shifted out, moved to the top: the first is the
                // half, the others decide a tie.
                const int s = -sh;
                n = t >> s;
                const UInt128 out = t << (128 - s);
                up = (out >> 127) != 0 && ((out << 1) != 0 || (n & 1) != 0);
            }
        } else {
            UInt128 num = m, den = kPow10[static_cast<std::size_t>(-p)];
            if (e >= 0) num <<= e;
            else den <<= -e;
            n = num / den;
            up = RoundsUp(Classify(num - n * den, den), n & 1);
        }
        if (n >= kPow10[15]) continue;  // k was one too low
        n += up;
        if (n == 0) return Decimal();
        int scale = p;
        if (p < 0) {
            n *= kPow10[static_cast<std::size_t>(-p)];
            scale = 0;
            if (n >= kLimit) Overflow();
        }
        if (n >> 64) {
            return DecimalOps::Make(n, 0, neg);
        }
        return WithoutTrailingZeros(static_cast<uint64_t>(n), scale, neg);
    }
}

}  // namespace

namespace {

// floor(log10 v) for the doubles v of binary exponent e2 = -26..46 (from 2^e2
// up to 2^(e2 + 1)): k, or k + 1 where the 53-bit significand m (v = m x
// 2^(e2 - 52)) reaches threshold = ceil(10^(k + 1) / 2^(e2 - 52)), k =
// floor(log10 2^e2) (an octave holds at most one power of ten; a threshold
// of 2^53 or more is never reached).
struct DecimalExponent {
    uint64_t threshold;
    int k;
};
constexpr std::array<DecimalExponent, 73> MakeDecimalExponents() {
    std::array<DecimalExponent, 73> t{};
    for (int e2 = -26; e2 <= 46; ++e2) {
        // k: the largest with 10^k <= 2^e2, both sides scaled by 2^26 x
        // 10^8 to whole numbers.
        int k = -9;
        while (kPow10[static_cast<std::size_t>(k + 9)] << 26 <= (UInt128(1) << (e2 + 26)) * static_cast<uint64_t>(kPow10[8]))
            ++k;
        // The threshold as the fraction num / den rounded up.
        UInt128 num, den;
        if (k + 1 >= 0) {
            num = kPow10[static_cast<std::size_t>(k + 1)] << (52 - e2);
            den = 1;
        } else {
            num = UInt128(1) << (52 - e2);
            den = kPow10[static_cast<std::size_t>(-(k + 1))];
        }
        UInt128 th = (num + den - 1) / den;
        if (th > (UInt128(1) << 53)) th = UInt128(1) << 53;
        t[static_cast<std::size_t>(e2 + 26)] = {static_cast<uint64_t>(th), k};
    }
    return t;
}
constexpr std::array<DecimalExponent, 73> kDecimalExponents = MakeDecimalExponents();

}  // namespace

Decimal Decimal::FromDouble(double v) {
    // Values from 2^-26 (about 1.5e-8) to 2^47 (about 1.4e14), the most of
    // those the engine converts, are made here (the rest by the integer steps
    // above). With k = floor(log10 |v|) (-8 to 14) and p = 14 - k (0 to 22),
    // |v| x 10^p = m x 5^p / 2^s exactly, m the 53-bit significand: 5^p is
    // below 2^52, so the product fits two words, and s = 38 - e2 + k lies
    // within 5..57 for the binary exponents e2 of this range, so one word
    // holds the whole part (below 10^15) and another the bits shifted out,
    // the first of them the half. (A whole number has none shifted out and
    // loses the zeros its scale allows, down to scale 0, as in the steps.)
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int e2 = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    if (static_cast<unsigned>(e2 + 26) > 72) [[unlikely]]
        return FromDoubleSteps(v);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const DecimalExponent& de = kDecimalExponents[static_cast<std::size_t>(e2 + 26)];
    const int k = de.k + static_cast<int>(m >= de.threshold);
    const int p = 14 - k;
    const auto s = static_cast<unsigned>(38 - e2 + k);
    const UInt128 t = UInt128(m) * static_cast<uint64_t>(kPow5[static_cast<std::size_t>(p)]);
    const auto tLow = static_cast<uint64_t>(t), tHigh = static_cast<uint64_t>(t >> 64);
    uint64_t n = (tLow >> s) | (tHigh << (64 - s));
    const uint64_t out = tLow << (64 - s);
    const bool neg = (bits >> 63) != 0;
    n += (out >> 63) & (static_cast<uint64_t>((out << 1) != 0) | n);
    if (n % 10 != 0) [[likely]]
        return Decimal::Raw(n, 0, p, neg);
    return WithoutTrailingZerosOutOfLine(n, p, neg);
}

namespace {

// The nearest double of coef / 10^scale through an 64-bit-mantissa long
// double quotient, which lies within 4 units of its last place of the exact
// value: unless that is close to halfway between two doubles, rounding it
// gives the nearest double. False when it cannot decide.
bool NearestByLongDouble(UInt128 coef, int scale, double& out) {
    if constexpr (std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10) {
        static constexpr long double kPow10Long[] = {
            1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L,
            1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L};
        const long double q = static_cast<long double>(coef) / kPow10Long[scale];
        uint64_t mantissa;
        std::memcpy(&mantissa, &q, sizeof mantissa);
        const unsigned low = static_cast<unsigned>(mantissa & 0x7ff);  // the bits a double drops
        if (low + 8 >= 0x400 && low <= 0x400 + 8) return false;
        out = static_cast<double>(q);
        return true;
    }
    return false;
}

// 10^-n = m x 2^-(63 + t) x (1 + e) with m in [2^63, 2^64), 0 <= e < 2^-63:
// m = floor(2^(63 + t) / 10^n) with 2^t the least power of two not below
// 10^n (a binary long division, as 2^(63 + t) needs up to 158 bits).
struct Pow10Inverse {
    uint64_t m;
    int t;
};
constexpr std::array<Pow10Inverse, 29> MakeInverses() {
    std::array<Pow10Inverse, 29> table{};
    for (std::size_t n = 0; n < table.size(); ++n) {
        const UInt128 d = kPow10[n];
        int t = 0;
        while ((UInt128(1) << t) < d) ++t;
        UInt128 r = 0;
        uint64_t q = 0;
        for (int bit = 63 + t; bit >= 0; --bit) {
            r = (r << 1) | static_cast<UInt128>(bit == 63 + t);
            q <<= 1;
            if (r >= d) {
                r -= d;
                q |= 1;
            }
        }
        table[n] = {q, t};
    }
    return table;
}
constexpr std::array<Pow10Inverse, 29> kInverses = MakeInverses();

// The nearest double of coef / 10^scale where ToDoubleWide's product cannot
// decide (negated for a negative value).
[[gnu::noinline]] double NearestDouble(const Decimal& value) {
    const UInt128 coef = value.Coefficient();
    const int scale = value.Scale();
    double r;
    if (!NearestByLongDouble(coef, scale, r)) {
        char buf[48];
        char* end = buf + 40;
        char* first = WriteDigits(coef, end);
        char* p = end;
        *p++ = 'e';
        *p++ = '-';
        if (scale >= 10) *p++ = static_cast<char>('0' + scale / 10);
        *p++ = static_cast<char>('0' + scale % 10);
        std::from_chars(first, p, r);
    }
    return value.IsNegative() ? -r : r;
}

}  // namespace

// The nearest double of coef / 10^scale from the upper 64 bits of coef
// times the inverse: those lie within 5 units of their last place below the
// exact value (each truncation is less than a unit, each of the two relative
// errors below 2^-63 less than two), so unless the 11 bits a double drops lie
// within 5 below halfway the rounding is certain; where they do, the slow
// way decides.
double Decimal::ToDoubleWide() const {
    // coef ~ top x 2^(64 - lz) with the top bit of top set.
    uint64_t top;
    int lz;
    if (hi_ != 0) [[likely]] {
        const int z = std::countl_zero(hi_);  // 0..31
        lz = 32 + z;
        top = (static_cast<uint64_t>(hi_) << lz) | (lo_ >> (32 - z));
    } else if (lo_ != 0) {
        lz = std::countl_zero(lo_);
        top = lo_ << lz;
        lz += 64;
    } else {
        return 0;
    }
    const Pow10Inverse& inv = kInverses[scale_];
    const UInt128 p = UInt128(top) * inv.m;  // in [2^126, 2^128)
    const auto ph = static_cast<uint64_t>(p >> 64), pl = static_cast<uint64_t>(p);
    const auto upper = static_cast<unsigned>(ph >> 63);
    // Without a branch: the top bit is set about half the time.
    const uint64_t shift = 1 - static_cast<uint64_t>(upper);
    const uint64_t m = (ph << shift) | ((pl >> 63) & (0 - shift));  // value ~ m x 2^x
    const unsigned low = static_cast<unsigned>(m & 0x7ff);
    if (low - 0x3fc <= 4) [[unlikely]]
        return NearestDouble(*this);
    const int x = 64 - lz - inv.t + static_cast<int>(upper);
    const uint64_t mantissa = (m >> 11) + static_cast<uint64_t>(low > 0x400);  // a carry to 2^53 raises the exponent
    return std::bit_cast<double>(((static_cast<uint64_t>(1022 + 63 + x) << 52) + mantissa) |
                                 (static_cast<uint64_t>(neg_) << 63));
}

std::string Decimal::ToString() const {
    char buf[48];
    char* end = buf + sizeof buf;
    char* first = WriteDigits(Coefficient(), end);
    std::string digits(first, end);
    const auto scale = static_cast<std::size_t>(Scale());
    if (scale > 0) {
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    return IsNegative() ? "-" + digits : digits;
}

std::optional<Decimal> Decimal::TryParse(std::string_view text) {
    std::size_t i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    // Up to 29 whole digits fit; 40 decimals are kept and anything beyond
    // only decides halfway cases (it becomes a 1 in the 41st place).
    constexpr int kKeptDecimals = 40;
    U256 v;
    int wholeDigits = 0, scale = 0, digits = 0;
    bool point = false, sticky = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (ch < '0' || ch > '9') return std::nullopt;
        ++digits;
        if (!point) {
            if (wholeDigits == 0 && ch == '0') continue;
            if (++wholeDigits > 29) Overflow();
        } else if (scale == kKeptDecimals) {
            sticky = sticky || ch != '0';
            continue;
        } else {
            ++scale;
        }
        v.MulSmall(10);
        v.Add(U256::From(static_cast<UInt128>(ch - '0')));
    }
    if (digits == 0) return std::nullopt;
    if (sticky) {
        v.MulSmall(10);
        v.Add(U256::From(1));
        ++scale;
    }
    return DecimalOps::Finish(v, scale, neg);
}

Decimal Decimal::Parse(std::string_view text) {
    std::optional<Decimal> d = TryParse(text);
    if (!d) Fail(err::TypeMismatch, "Type mismatch");
    return *d;
}

Decimal Round(const Decimal& x, int n) {
    using namespace decimal_detail;
    if (n < 0) Fail(err::InvalidArgument, "Invalid procedure call or argument");
    if (x.Scale() <= n) return x;
    // Up to 18 digits go in one step by the reciprocal, more in two: the
    // digits below the last 18 first, which only count as something left
    // when the upper ones are exactly half.
    const int drop = x.Scale() - n;
    const UInt128 c = x.Coefficient();
    uint64_t qh, ql, r, below = 0;
    if (drop <= 18) {
        ql = DivPow10(static_cast<uint64_t>(c >> 64), static_cast<uint64_t>(c), kReciprocals[static_cast<std::size_t>(drop)], qh, r);
    } else {
        uint64_t mh;
        const uint64_t ml = DivPow10(static_cast<uint64_t>(c >> 64), static_cast<uint64_t>(c), kReciprocals[static_cast<std::size_t>(drop - 18)], mh, below);
        ql = DivPow10(mh, ml, kReciprocals[18], qh, r);
    }
    const uint64_t d = kReciprocals[static_cast<std::size_t>(std::min(drop, 18))].value;
    const uint64_t twice = r << 1;
    const uint64_t up = static_cast<uint64_t>(twice > d) | (static_cast<uint64_t>(twice == d) & (static_cast<uint64_t>(below != 0) | (ql & 1)));
    return DecimalOps::Make(((UInt128(qh) << 64) | ql) + up, n, x.IsNegative());
}

double Sqrt(const Decimal& x) {
    if (x.IsNegative()) Fail(err::InvalidArgument, "Invalid procedure call or argument");
    return std::sqrt(x.ToDouble());
}

double Atan(const Decimal& x) { return std::atan(x.ToDouble()); }

double Pow(const Decimal& x, int n) {
    const double d = x.ToDouble();
    return n == 2 ? d * d : std::pow(d, n);
}

NumSlot NumSlot::Mix(const NumSlot& a, const NumSlot& b, char op) {
    if (a.isDecimal_ || b.isDecimal_) {
        const Decimal x = a.AsDecimal(), y = b.AsDecimal();
        switch (op) {
            case '+': return x + y;
            case '-': return x - y;
            case '*': return x * y;
            default: return x / y;
        }
    }
    switch (op) {
        case '+': return a.dbl_ + b.dbl_;
        case '-': return a.dbl_ - b.dbl_;
        case '*': return a.dbl_ * b.dbl_;
        default:
            if (b.dbl_ == 0) Fail(err::DivisionByZero, "Division by zero");
            return a.dbl_ / b.dbl_;
    }
}

}  // namespace morv
