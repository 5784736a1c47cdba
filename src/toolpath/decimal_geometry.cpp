#include "toolpath/decimal_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "core/math_functions.h"
#include "core/tracer.h"

namespace morv {

namespace {

// Sums, differences and products made inline (Decimal::InlineSum and the
// rest): in the steps the intersection tests take most often, where the
// operators' calls cost as much as their common cases. Elsewhere the
// operators, whose inlining is left to the compiler: each of these expands
// to a good deal of code.
[[gnu::always_inline]] inline Decimal Plus(const Decimal& a, const Decimal& b) { return Decimal::InlineSum(a, b); }
[[gnu::always_inline]] inline Decimal Minus(const Decimal& a, const Decimal& b) {
    return Decimal::InlineDifference(a, b);
}
[[gnu::always_inline]] inline Decimal Times(const Decimal& a, const Decimal& b) { return Decimal::InlineProduct(a, b); }

// The radius of an arc from its centre to one of its points, in double.
[[gnu::always_inline]] inline Decimal Radius(Decimal cx, Decimal cy, Decimal x, Decimal y) {
    return std::fabs(std::sqrt(Pow(Minus(x, cx), 2) + Pow(Minus(y, cy), 2)));
}

// (A rough double of t, within three units of its last place, clearly
// inside (0, 1) puts t there without the exact comparisons.)
bool InUnitRange(const Decimal& t) {
    const double rough = t.ToDoubleRough();
    return (rough > 1e-9 && rough < 1 - 1e-9) || (t >= 0 && t <= 1);
}

// The squared distance from the centre (cx, cy) to (x, y), in Decimal: one
// rounding at 28 digits, where the root of the radius carries 15.
[[gnu::always_inline]] inline Decimal SquaredRadius(const Decimal& cx, const Decimal& cy, const Decimal& x,
                                                    const Decimal& y) {
    const Decimal dx = Minus(x, cx), dy = Minus(y, cy);
    return Plus(Times(dx, dx), Times(dy, dy));
}

// Where a line or a circle crosses a circle at a small angle, the crossings
// lie close together (a half chord h small beside the radius r, of two
// circles the larger one, off which they move furthest) and move by
// about r^2 / h times the relative error of the radii: with radii rounded to
// 15 digits, by up to about 1.5e-14 r^2 / h. Where that may exceed 1e-10
// (h below 1.5e-4 r^2, so h^2 below this times r^4), the crossings are
// worked out again from the squared radii in Decimal, with one root of a
// small quantity at the end: within 1e-9 of the exact crossings wherever
// every coordinate lies below 1e9 (where the squares cannot overflow).
constexpr double kNearTangent = 2.25e-10;
constexpr double kNearTangentLimit = 1e9;

double Pow4(double x) { return x * x * x * x; }

// Whether u = (ex d1y + ey d1x) / d lies in [0, 1]: 1 or 0 where the doubles
// of the five Decimals decide it, -1 where only the exact quotient can. The
// doubles (ToDoubleRough: each within three units in the last place) and
// their products, sum and quotient are off from the exact ones by some
// 2e-15 of the products' size over |d| and of |u|; the Decimal products and
// sum round to at most 28 decimals, which puts them off by up to 1.5e-28
// besides (over |d| in u). The slack is more than fifty times both. Where the
// products or u could come near the largest Decimal the exact quotient
// decides. (The rough doubles are given: ex, ey, d1x, d1y and d in order.)
int QuickUnitRange(double exRough, double eyRough, double d1xRough, double d1yRough, double dRough) {
    const double a = exRough * d1yRough, b = eyRough * d1xRough, dd = dRough;
    const double size = std::fabs(a) + std::fabs(b), u = (a + b) / dd;
    if (!(size < 1e20 && std::fabs(u) < 1e20)) return -1;
    const double slack = 1e-12 * (size / std::fabs(dd) + std::fabs(u) + 1) + 1e-26 / std::fabs(dd);
    if (u > slack && u < 1 - slack) return 1;
    if (u < -slack || u > 1 + slack) return 0;
    return -1;
}

// Degrees in a radian, for directions worked out in double.
constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

// The double constants as the Decimals they turn into wherever they meet a
// Decimal, converted once.
const Decimal kDecPi(kPi);
const Decimal kDecHalfPi(kPi / 2);
const Decimal kDecRadToDeg(kRadToDeg);
const Decimal kAtanZero(1e-18);
// How near an end (in x and in y) a point is taken as that end.
constexpr double kEndTolerance = 5e-11;
const Decimal kEndTol(kEndTolerance);
const Decimal kShortSegment(1e-07);
// The squared length of the shortest segment the offset search meets with
// arcs: down to segments 1e-8 long, whose squared length keeps 12 digits in
// Decimal's 28 decimals.
const Decimal kShortestSearched(1e-16);

}  // namespace

Decimal DecATan2(Decimal y, Decimal x) {
    MORV_TRACE("DecATan2");
    Decimal r;
    if (Abs(x) < kAtanZero) r = kDecHalfPi;
    else r = std::fabs(Atan(y / x));
    if (x < 0) r = kDecPi - r;
    if (y < 0) r = -r;
    return r;
}

namespace {

// 10^-n for n = 0..28, each the nearest double.
constexpr std::array<double, 29> kUnits = {1,     1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                           1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19,
                                           1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26, 1e-27, 1e-28};

constexpr const std::array<UInt128, 39>& kPowersOfTen = decimal_detail::kPow10Wide;

// The largest coefficient that times 10^n stays below 2^126, n = 0..28.
constexpr std::array<UInt128, 29> MakeScaleLimits() {
    std::array<UInt128, 29> t{};
    for (std::size_t n = 0; n < t.size(); ++n) t[n] = ((UInt128(1) << 126) - 1) / kPowersOfTen[n];
    return t;
}
constexpr std::array<UInt128, 29> kScaleLimits = MakeScaleLimits();

// Whether a and b agree when rounded to n decimals (0 to 28), `unit` being
// 10^-n. The same coefficient and scale agree; values that round to the same
// multiple of 10^-n lie within 10^-n of each other, so values further apart
// do not. Where the one with fewer decimals brought to the larger scale s
// stays below 2^126 (always where the scales differ by 9 or less), both are
// whole numbers at s, and their difference decides that exactly: apart by
// more than 10^(s - n) units, or, where s is at most n (both are their own
// rounding), equal only by value. Elsewhere their nearest doubles further
// apart than 10^-n, beyond the rounding of the doubles and of their
// difference (below 2.3e-16 of their magnitudes), do not agree. The rest are
// rounded.
[[gnu::noinline]] bool EqualRounded(const Decimal& a, const Decimal& b, int n) { return Round(a, n) == Round(b, n); }

[[gnu::noinline]] bool EqualAtFar(const Decimal& a, const Decimal& b, int n, double unit) {
    const double x = a.ToDouble(), y = b.ToDouble();
    if (std::fabs(x - y) > unit + 1e-15 * (std::fabs(x) + std::fabs(y) + unit)) return false;
    return EqualRounded(a, b, n);
}

[[gnu::always_inline]] inline bool EqualAt(const Decimal& a, const Decimal& b, int n, double unit) {
    if (a.Identical(b)) return true;
    const int sa = a.Scale(), sb = b.Scale(), s = std::max(sa, sb);
    const auto ds = static_cast<std::size_t>(std::abs(sa - sb));
    if (ds > 9 && (sa < sb ? a : b).Coefficient() > kScaleLimits[ds]) return EqualAtFar(a, b, n, unit);
    const UInt128 x = a.Coefficient() * kPowersOfTen[static_cast<std::size_t>(s - sa)],
                  y = b.Coefficient() * kPowersOfTen[static_cast<std::size_t>(s - sb)];
    const UInt128 apart = a.IsNegative() != b.IsNegative() ? x + y : x > y ? x - y : y - x;
    if (s <= n) return apart == 0;
    if (apart > kPowersOfTen[static_cast<std::size_t>(s - n)]) return false;
    return EqualRounded(a, b, n);
}

}  // namespace

bool DecEqualAt(const DecPoint& a, const DecPoint& b, int decimals) {
    if (decimals >= 0 && decimals < static_cast<int>(kUnits.size())) {
        const double unit = kUnits[static_cast<std::size_t>(decimals)];
        return EqualAt(a.x, b.x, decimals, unit) && EqualAt(a.y, b.y, decimals, unit);
    }
    return Round(a.x, decimals) == Round(b.x, decimals) && Round(a.y, decimals) == Round(b.y, decimals);
}

Decimal DecRootDistance(const DecPoint& p, const DecPoint& c) {
    const double dx = (p.x - c.x).ToDouble(), dy = (p.y - c.y).ToDouble();
    return Decimal(std::sqrt(dx * dx + dy * dy));
}

Decimal DecDotProduct(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy) {
    MORV_TRACE("DecDotProduct");
    const Decimal u = ax - bx, v = ay - by, s = cx - bx, w = cy - by;
    return u * s + v * w;
}

Decimal DecCrossProductLength(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy) {
    MORV_TRACE("DecCrossProductLength");
    const Decimal u = ax - bx, v = ay - by, s = cx - bx, w = cy - by;
    return u * w - v * s;
}

namespace {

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


// 2^96 10^n, or 2^128 - 1 where that is less: a difference of two Decimals
// with n decimals fewer than 28 is exact at their larger scale when its
// magnitude scaled by 10^28 is below this.
constexpr std::array<UInt128, 29> MakeExactLimits() {
    std::array<UInt128, 29> t{};
    UInt128 p = UInt128(1) << 96;
    for (std::size_t n = 0; n < t.size(); ++n) {
        t[n] = p;
        p = p > ~UInt128(0) / 10 ? ~UInt128(0) : p * 10;
    }
    return t;
}
constexpr std::array<UInt128, 29> kExactLimits = MakeExactLimits();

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
Whole Product(const Whole& a, const Whole& b) {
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
Wide ToWide(const Whole& x) {
    if (x.hi == 0) return ToWide(x.lo, 0, x.negative);
    const auto upper = static_cast<uint64_t>(x.hi >> 64), lower = static_cast<uint64_t>(x.hi);
    const int lead = static_cast<int>(upper != 0 ? 64 + std::bit_width(upper) : std::bit_width(lower));  // 1..127
    return ToWide((x.hi << (128 - lead)) | (x.lo >> lead), lead, x.negative);
}

// The exact differences U = A - B, V, S = C - B and W, scaled by 10^28;
// false where a point is too far out.
[[gnu::always_inline]] inline bool Differences(const Decimal& ax, const Decimal& ay, const Decimal& bx,
                                               const Decimal& by, const Decimal& cx, const Decimal& cy, Whole& u,
                                               Whole& v, Whole& s, Whole& w) {
    Whole wax, way, wbx, wby, wcx, wcy;
    if (!(Scaled(ax, wax) && Scaled(ay, way) && Scaled(bx, wbx) && Scaled(by, wby) && Scaled(cx, wcx) &&
          Scaled(cy, wcy)))
        return false;
    u = Difference(wax, wbx), v = Difference(way, wby), s = Difference(wcx, wbx), w = Difference(wcy, wby);
    return true;
}

// An estimate of the exact steps' dot or cross (scaled by 10^56).
template <bool kFused>
struct Estimate {
    WideOf<kFused> value;
    double error;  // the exact steps' value lies within this of value
    bool zero;     // the exact steps' value is zero
};

// The scale of the difference d = a - b (scaled by 10^28) where the exact
// step makes it exactly, at the larger scale of its operands; else -1.
int ExactScale(const Decimal& a, const Decimal& b, const Whole& d) {
    const int scale = std::max(a.Scale(), b.Scale());
    return d.lo < kExactLimits[static_cast<std::size_t>(Decimal::kMaxScale - scale)] ? scale : -1;
}

// An estimate too near zero for its sign, settled from the points A, B, C.
// A whole-number dot or cross of zero is the exact steps' too where these
// make every difference exactly and both products at one scale: products of
// equal magnitude and scale round alike. Else the exact steps' value is
// made. False where it is too large.
template <bool kFused>
[[gnu::noinline]] bool Settle(Estimate<kFused>& e, bool isDot, const std::array<const Decimal*, 6>& p) {
    const Decimal &ax = *p[0], &ay = *p[1], &bx = *p[2], &by = *p[3], &cx = *p[4], &cy = *p[5];
    Whole u, v, s, w;
    if (!Differences(ax, ay, bx, by, cx, cy, u, v, s, w)) return false;
    const Whole sum = isDot ? Sum(Product(u, s), Product(v, w)) : Sum(Product(u, w), Negated(Product(v, s)));
    if (sum.IsZero()) {
        const int xu = ExactScale(ax, bx, u), xv = ExactScale(ay, by, v), xs = ExactScale(cx, bx, s),
                  xw = ExactScale(cy, by, w);
        if (xu >= 0 && xv >= 0 && xs >= 0 && xw >= 0 && (isDot ? xu + xs == xv + xw : xu + xw == xv + xs)) {
            e.zero = true;
            return true;
        }
    }
    const Decimal du = ax - bx, dv = ay - by, ds = cx - bx, dw = cy - by;
    const Decimal exact = isDot ? du * ds + dv * dw : du * dw - dv * ds;
    Whole scaled;
    if (!Scaled(exact, scaled)) return false;
    const Wide value = ToWide(scaled) * 1e22 * 1e6;
    e.value = {value.hi, value.lo};
    e.error = 0x1p-100 * std::fabs(e.value.hi);
    e.zero = exact.IsZero();
    return true;
}

// r x kDecRadToDeg, negated where `negative`, for the radians of most
// angles: r of a coefficient m below 2^50 (any scale s). The product m K,
// K = 572957795130824 at a scale of 13 (kDecRadToDeg), lies below 2^50 K <
// 6.46e29 at a scale of s + 13, so one digit dropped (below 6.46e28 <
// 2^96) always makes it fit. At a scale of 29 or more (s of 16 or more)
// operator* drops the s - 15 digits above a scale of 28 (one or more, so no
// more are needed) and keeps the scale of 28; below, it keeps the product
// where it lies below 2^96 and drops one digit where not. Rounded halves to
// even, as operator* rounds: the same steps here without its tests and
// lookups. Nothing for other values.
[[gnu::always_inline]] inline std::optional<Decimal> RadiansInDegrees(const Decimal& r, bool negative) {
    using namespace decimal_detail;
    constexpr uint64_t kRadToDegCoefficient = 572957795130824;  // kDecRadToDeg's coefficient, scale 13
    const UInt128 m = r.Coefficient();
    const int scale = r.Scale() + 13;
    if ((m >> 50) != 0) return std::nullopt;
    const UInt128 p = m * kRadToDegCoefficient;
    const bool sign = negative != r.IsNegative();
    if (scale <= Decimal::kMaxScale && p < Decimal::kCoefficientLimit) return Decimal::FromParts(p, scale, sign);
    const unsigned drop = scale > Decimal::kMaxScale ? static_cast<unsigned>(scale - Decimal::kMaxScale) : 1;
    const Pow10Reciprocal& dv = kReciprocals[drop];
    uint64_t q1, rem;
    uint64_t q0 = DivPow10(static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p), dv, q1, rem);
    q1 += __builtin_add_overflow(q0, RoundsUp(q0, rem, dv.value), &q0);
    return Decimal::FromParts((UInt128(q1) << 64) | q0, scale - static_cast<int>(drop), sign);
}

// DecGetAngle where wide arithmetic decides it; nothing where it cannot.
//
// The points, scaled by 10^28, are whole numbers, and so are their exact
// differences U = A - B, V, S = C - B, W, computed exactly here, and the
// exact dot (U S + V W) and cross (U W - V S), estimated in double-double
// arithmetic within 2^-100 (|U S| + |V W|) (added to the error below with a
// margin of four). The exact steps round each
// difference, each product and the sum or difference to 96 bits (or to 28
// decimals): within 2^-92 of the value plus 5e-29 each, so their dot and
// cross lie within E = e_U |S| + e_S |U| + e_V |W| + e_W |V| +
// 2^-90 (|U S| + |V W|) + 2e-28 of the exact ones, where e_U = 2^-92 |U| +
// 5e-29 (everything scaled by 10^28 or 10^56). Where an estimate is too near
// zero for its sign, the exact steps' value is made (right angles and
// straight joins have a dot or cross of exactly zero). Where the signs, the
// test |dot| < 1e-18 and the nearest double of the quotient are the same for
// every value within the bounds, they are the exact steps' own; the
// arctangent and what follows are then computed from them as DecATan2
// computes them.
//
// (With `given`: the differences S and W for C from B's scaled coordinates
// and A - B's double-doubles, made once for several points C: `given`
// holds, in order, those of U and V and B scaled.)
struct GivenStart {
    double u[2], v[2];
    Whole bx, by;
};
template <bool kFused, bool kGiven = false>
[[gnu::always_inline]] inline std::optional<Decimal> QuickAngleWith(const Decimal& ax, const Decimal& ay,
                                                                    const Decimal& bx, const Decimal& by,
                                                                    const Decimal& cx, const Decimal& cy,
                                                                    const GivenStart* given = nullptr) {
    using W = WideOf<kFused>;
    Whole u, v, s, w;
    if constexpr (kGiven) {
        Whole wcx, wcy;
        if (!(Scaled(cx, wcx) && Scaled(cy, wcy))) return std::nullopt;
        s = Difference(wcx, given->bx), w = Difference(wcy, given->by);
    } else if (!Differences(ax, ay, bx, by, cx, cy, u, v, s, w)) {
        return std::nullopt;
    }
    const W nu = kGiven ? W{given->u[0], given->u[1]} : ToWide<kFused>(u.lo, 0, u.negative),
            nv = kGiven ? W{given->v[0], given->v[1]} : ToWide<kFused>(v.lo, 0, v.negative),
            ns = ToWide<kFused>(s.lo, 0, s.negative), nw = ToWide<kFused>(w.lo, 0, w.negative);
    // The magnitudes within 2^-52 (zero for zero only).
    const double su = std::fabs(nu.hi), sv = std::fabs(nv.hi), ss = std::fabs(ns.hi), sw = std::fabs(nw.hi);
    // p q + r t: a product with a zero factor is exactly zero. Its error E
    // above with the estimate's own (2^-100 (p q + r t), allowed for four
    // times) and the magnitudes' (a factor of 1.01) stays below 2^-88 (p q +
    // r t) + (p + q + r + t) + 3e28: e_p q + e_q p + e_p e_q is at most
    // 2^-91 p q + 0.51 (p + q) + 0.26 (e_p = 2^-92 p + 0.5 scaled), and
    // 1.01 2^-91 + 2^-90 + 2^-98 is below 2^-89. The four magnitudes are the
    // same for the dot and the cross.
    const double sizes = su + sv + ss + sw + 3e28;
    const auto estimate = [sizes](const W& pq, const W& rt, double p, double q, double r, double t) {
        return Estimate<kFused>{pq + rt, 0x1p-88 * (p * q + r * t) + sizes, (p == 0 || q == 0) && (r == 0 || t == 0)};
    };
    Estimate<kFused> dot = estimate(nu * ns, nv * nw, su, ss, sv, sw);
    Estimate<kFused> cross = estimate(nu * nw, -(nv * ns), su, sw, sv, ss);
    if (!dot.zero && !(std::fabs(dot.value.hi) > 2 * dot.error) && !Settle(dot, true, {&ax, &ay, &bx, &by, &cx, &cy}))
        return std::nullopt;
    if (!cross.zero && !(std::fabs(cross.value.hi) > 2 * cross.error) &&
        !Settle(cross, false, {&ax, &ay, &bx, &by, &cx, &cy}))
        return std::nullopt;
    const double dotSize = std::fabs(dot.value.hi);
    // Whether |dot| < 1e-18 (1e38 scaled).
    constexpr double kAtanZeroScaled = 1e38;
    bool tiny = dot.zero;
    if (!dot.zero) {
        if (dotSize < kAtanZeroScaled * (1 - 0x1p-40) - 2 * dot.error) tiny = true;
        else if (!(dotSize > kAtanZeroScaled * (1 + 0x1p-40) + 2 * dot.error)) return std::nullopt;
    }
    double t = 0;  // DecATan2's |atan(y / x)|
    if (!tiny && !cross.zero) {
        const W q = cross.value / dot.value;
        const double size = std::fabs(q.hi);
        if (!(size < 1e20)) return std::nullopt;  // (the exact quotient could overflow)
        // The exact quotient lies within `bound` of q; the nearest double of
        // every value that near is q.hi when no halfway point between q.hi
        // and its neighbours lies within the bound.
        const double spread = (cross.error + size * dot.error) / (dotSize * (1 - 0x1p-50) - dot.error);
        const double bound = 1.125 * (spread + 0x1p-89 * size) + 1e-28;
        const uint64_t bits = std::bit_cast<uint64_t>(size);
        const double halfUp = (std::bit_cast<double>(bits + 1) - size) / 2;
        const double halfDown = (size - std::bit_cast<double>(bits - 1)) / 2;
        const double beyond = q.hi < 0 ? -q.lo : q.lo;  // away from zero
        constexpr double kShrink = 1 - 0x1p-40;
        if (!(beyond + bound < halfUp * kShrink && beyond - bound > -halfDown * kShrink)) return std::nullopt;
        t = std::fabs(std::atan(q.hi));
    }
    Decimal r = tiny ? kDecHalfPi : Decimal(t);
    const bool negative = !cross.zero && cross.value.hi < 0;
    if (!dot.zero && dot.value.hi < 0) r = kDecPi - r;
    if (const std::optional<Decimal> degrees = RadiansInDegrees(r, negative)) return *degrees;
    if (negative) r = -r;
    return r * kDecRadToDeg;
}

// QuickAngleWith on processors with fused multiply-add: the same decisions
// and values (each step is exact or within the same bounds), in fewer
// instructions.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("fma")]] std::optional<Decimal> FusedQuickAngle(const Decimal& ax, const Decimal& ay, const Decimal& bx,
                                                             const Decimal& by, const Decimal& cx, const Decimal& cy) {
    return QuickAngleWith<true>(ax, ay, bx, by, cx, cy);
}

[[gnu::target("fma")]] std::optional<Decimal> FusedQuickAngleFrom(const Decimal& ax, const Decimal& ay,
                                                                 const Decimal& bx, const Decimal& by,
                                                                 const Decimal& cx, const Decimal& cy,
                                                                 const GivenStart& given) {
    return QuickAngleWith<true, true>(ax, ay, bx, by, cx, cy, &given);
}

const bool kHaveFusedMultiplyAdd = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();
#else
constexpr bool kHaveFusedMultiplyAdd = false;
#endif

// QuickAngleWith, with fused multiply-add where `fused` (and the processor
// has it).
[[gnu::always_inline]] inline std::optional<Decimal> QuickAngle(const Decimal& ax, const Decimal& ay, const Decimal& bx,
                                                                const Decimal& by, const Decimal& cx, const Decimal& cy,
                                                                bool fused) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (fused) return FusedQuickAngle(ax, ay, bx, by, cx, cy);
#else
    (void)fused;
#endif
    return QuickAngleWith<false>(ax, ay, bx, by, cx, cy);
}

// The angle of DecGetAngle: DecDotProduct and DecCrossProductLength of the
// same differences, made once.
[[gnu::always_inline]] inline Decimal AngleAt(const Decimal& ax, const Decimal& ay, const Decimal& bx,
                                              const Decimal& by, const Decimal& cx, const Decimal& cy,
                                              bool fused = kHaveFusedMultiplyAdd) {
    Decimal u, v, s, w, dot;
    {
        MORV_TRACE("DecDotProduct");
        if (const std::optional<Decimal> quick = QuickAngle(ax, ay, bx, by, cx, cy, fused)) return *quick;
        u = ax - bx, v = ay - by, s = cx - bx, w = cy - by;
        dot = u * s + v * w;
    }
    Decimal cross;
    {
        MORV_TRACE("DecCrossProductLength");
        cross = u * w - v * s;
    }
    return DecATan2(cross, dot) * kDecRadToDeg;
}

}  // namespace

Decimal DecGetPlainAngle(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy) {
    MORV_TRACE("DecGetAngle");
    return AngleAt(ax, ay, bx, by, cx, cy, false);
}

// (The steps down to the quick angle are inlined: calls of their own
// otherwise, each costing more than it passes on.)
Decimal DecGetAngle(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy) {
    MORV_TRACE("DecGetAngle");
    return AngleAt(ax, ay, bx, by, cx, cy);
}

Decimal DecGetAngleOf(const DecPoint& a, const DecPoint& b, const DecPoint& c) {
    MORV_TRACE("DecGetAngle");
    return AngleAt(a.x, a.y, b.x, b.y, c.x, c.y);
}

DecAngleFrom::DecAngleFrom(const DecPoint& a, const DecPoint& b) : a_(&a), b_(&b) {
    Whole wax, way, wbx, wby;
    if (!(Scaled(a.x, wax) && Scaled(a.y, way) && Scaled(b.x, wbx) && Scaled(b.y, wby))) return;
    const Whole u = Difference(wax, wbx), v = Difference(way, wby);
    const Wide nu = ToWide(u.lo, 0, u.negative), nv = ToWide(v.lo, 0, v.negative);
    bx_ = wbx.lo, by_ = wby.lo, bxNegative_ = wbx.negative, byNegative_ = wby.negative;
    u_ = {nu.hi, nu.lo}, v_ = {nv.hi, nv.lo};
    quick_ = true;
}

Decimal DecAngleFrom::To(const DecPoint& c) const {
    if (quick_) {
        const DecPoint &a = *a_, &b = *b_;
        const GivenStart given{{u_[0], u_[1]}, {v_[0], v_[1]}, {bx_, 0, bxNegative_}, {by_, 0, byNegative_}};
        std::optional<Decimal> quick;
        {
            MORV_TRACE("DecGetAngle");
            MORV_TRACE("DecDotProduct");
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            if (kHaveFusedMultiplyAdd) quick = FusedQuickAngleFrom(a.x, a.y, b.x, b.y, c.x, c.y, given);
            else
#endif
                quick = QuickAngleWith<false, true>(a.x, a.y, b.x, b.y, c.x, c.y, &given);
        }
        if (quick) return *quick;
    }
    // (Where the wide arithmetic cannot tell, the exact steps: DecGetAngleOf
    // finds it cannot either.)
    return DecGetAngleOf(*a_, *b_, c);
}

double DecGetAbsAngle(Decimal px, Decimal py, Decimal ox, Decimal oy) {
    MORV_TRACE("DecGetAbsAngle");
    const Decimal ax = ox + 1;
    double a = AngleAt(ax, oy, ox, oy, px, py).ToDouble();
    if (!(a >= 0)) a += 360;
    return a;
}


namespace {

// Twice the area between an arc and its chord, clockwise positive, in
// double: a clockwise arc bulges to the left of its chord, adding to a
// clockwise polygon; a counter-clockwise one takes away.
double ArcSegmentArea(const ProfileElement& e) {
    const double dx = (e.seg.p1.x - e.center.x).ToDouble(), dy = (e.seg.p1.y - e.center.y).ToDouble();
    const double phi = std::fabs(e.sweep.ToDouble()) * kPi / 180;
    const double term = (dx * dx + dy * dy) * (phi - std::sin(phi));
    return e.sweep > 0 ? term : -term;
}

// The hand of DecCalcHand from its sum made in double, where that decides
// it; 0 where the exact sum must.
//
// The exact sum rounds each step to 28 digits and each arc's area to 15, the
// double one each step to 16 and each point to 16 on its way in: with S the
// sum of the magnitudes of the terms (a term's factors taken as the sums of
// their magnitudes) and m the count of terms, the two lie apart by less
// than (6e-15 + 2.3e-16 m) S, and by a tiny amount below 1e-28 a step where
// a scale of 28 decimals cuts off digits. Beyond a margin of twice that the
// double sum has the exact sum's sign. With S and every coordinate below
// 1e27 no exact step overflows either, so the exact path would not fail.
int16_t QuickHand(const ProfileList& list, int16_t side, int32_t n) {
    double sum = 0, magnitude = 0, largest = 0;
    int32_t terms = 0;
    auto add = [&](double ax, double ay, double bx, double by) {
        sum += (ay + by) * (bx - ax);
        magnitude += (std::fabs(ay) + std::fabs(by)) * (std::fabs(ax) + std::fabs(bx));
        largest = std::max({largest, std::fabs(bx), std::fabs(by)});
        ++terms;
    };
    const DecPoint& start = list[0].seg.p1;
    const double sx = start.x.ToDouble(), sy = start.y.ToDouble();
    largest = std::max(std::fabs(sx), std::fabs(sy));
    double ax = sx, ay = sy;
    for (int32_t i = 0; i <= n; ++i) {
        const DecPoint& b = list[static_cast<std::size_t>(i)].seg.p2;
        const double bx = b.x.ToDouble(), by = b.y.ToDouble();
        add(ax, ay, bx, by);
        ax = bx, ay = by;
    }
    if (side == osLeft || side == osRight) add(ax, ay, sx, sy);
    // Mostly the chords' sum tells it alone, beyond a bound of every arc's
    // segment (the exact sum takes each as ArcSegmentArea makes it, rounded
    // to 15 digits): r^2 (phi - sin(phi)) lies below r^2 (min(phi^3 / 6,
    // phi + 1) + 1e-15 phi) however its double steps round, with r^2 below
    // (|dx| + |dy|)^2 for the differences of the ends from the centre in
    // double, each within 1e-15 of the sizes of its two doubles of the exact
    // one. Where every centre lies below 1e26 no exact step fails either.
    // (Flat arcs' segments are far below their chords' terms; where the
    // bounds leave it in doubt, the areas are made as below.)
    {
        double bounds = 0, far = largest;
        int32_t arcs = 0;
        for (const ProfileElement& e : list) {
            if (e.isline || e.sweep.IsZero()) continue;
            const double px = e.seg.p1.x.ToDouble(), py = e.seg.p1.y.ToDouble();
            const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
            const double r = (std::fabs(px - cx) + std::fabs(py - cy) +
                              1e-15 * (std::fabs(px) + std::fabs(cx) + std::fabs(py) + std::fabs(cy))) *
                             (1 + 1e-15);
            const double phi = std::fabs(e.sweep.ToDouble()) * kPi / 180;
            bounds += r * r * (std::min(phi * phi * phi / 6, phi + 1) + 1e-15 * phi) * (1 + 1e-13);
            far = std::max({far, std::fabs(px), std::fabs(py), std::fabs(cx), std::fabs(cy)});
            ++arcs;
        }
        const int32_t all = terms + arcs;
        if (magnitude + bounds < 1e26 && far < 1e26) {
            const double margin = (1.2e-14 + 5e-16 * all) * (magnitude + bounds) + 1e-26 * (all + 1) + bounds;
            if (sum > margin) return 1;
            if (sum < -margin) return -1;
        }
    }
    for (const ProfileElement& e : list) {
        if (e.isline || e.sweep.IsZero()) continue;
        const double area = ArcSegmentArea(e);
        sum += area;
        magnitude += std::fabs(area);
        ++terms;
    }
    if (!(magnitude < 1e27) || !(largest < 1e27)) return 0;
    const double margin = (1.2e-14 + 5e-16 * terms) * magnitude + 1e-26 * (terms + 1);
    if (sum > margin) return 1;
    if (sum < -margin) return -1;
    return 0;
}

}  // namespace

int16_t DecCalcHand(const ProfileList& list, int16_t side) {
    MORV_TRACE("DecCalcHand");
    const int32_t n = UBound(list);
    if (n == 0) return 1;
    if (const int16_t hand = QuickHand(list, side, n)) return hand;
    Decimal sum = 0;
    const DecLine& first = list[0].seg;
    sum = sum + (first.p1.y + first.p2.y) * (first.p2.x - first.p1.x);
    for (int32_t i = 0; i < n; ++i) {
        const DecPoint& a = list[static_cast<std::size_t>(i)].seg.p2;
        const DecPoint& b = list[static_cast<std::size_t>(i) + 1].seg.p2;
        sum = sum + (a.y + b.y) * (b.x - a.x);
    }
    if (side == osLeft || side == osRight) {
        const DecPoint& last = list[static_cast<std::size_t>(n)].seg.p2;
        sum = sum + (last.y + first.p1.y) * (first.p1.x - last.x);
    }
    // The area between every arc and its chord: without it a circle of two
    // half arcs has no area at all.
    for (const ProfileElement& e : list) {
        if (e.isline || e.sweep.IsZero()) continue;
        sum = sum + Decimal(ArcSegmentArea(e));
    }
    return sum < 0 ? -1 : 1;
}

namespace {

// Whether segments that cross clearly inside both are told so by doubles
// of their ends (x1, y1, x2, y2, x3, y3, x4, y4), each within 1e-15 of its
// end's magnitude (the rough doubles of the ends, within three units in
// the last place of them, are): then u (along segment 2) and t (along
// segment 1), and the quotients DecFindSegSegIntersect makes of them, lie
// in [0, 1], and neither crosses beyond 1e27, so that its tests of them
// would say so too.
//
// Each difference of ends (the runs, x1 - x3 and y3 - y1) lies within e =
// 1e-15 (m_a + m_b) + 1e-27 of its Decimal, with m the sum of the
// magnitudes of a point's coordinates: 6.7e-16 of each end for the
// doubles, 1.1e-16 of the sum for the difference in double, and below
// 1e-27 of it plus 5e-29 for the Decimal's own rounding. A sum of two
// products P + Q of such values, A B, then lies within |A| e_B + |B| e_A +
// e_A e_B of the exact products' for each, and 3e-16 (|P| + |Q|) + 1e-27
// covers the roundings of the three steps in double (2.2e-16 of the sum
// of magnitudes) and the Decimal's (6.3e-29 of the value and 5e-29 each).
// A quotient n / d in (0, 1) of values within E_n and E_d of the Decimals'
// lies within (E_n + E_d) / (|d| - E_d) of their exact quotient, the
// Decimal quotient within 1e-27 of that and the double one within 1.1e-16
// of it: the bound doubled (for its own rounding in double) and 1e-12
// added. Runs of 1e15 or more are left to the exact path.
[[gnu::noinline]] bool CrossInside(const std::array<double, 8>& end) {
    const auto [x1, y1, x2, y2, x3, y3, x4, y4] = end;
    const double d1x = x2 - x1, d1y = y2 - y1, d2x = x4 - x3, d2y = y4 - y3, ex = x1 - x3, ey = y3 - y1;
    const double d = d1y * d2x - d1x * d2y, n = -(ex * d2y + ey * d2x), m = ex * d1y + ey * d1x;
    const double t = n / -d, u = m / d;
    if (!(t > 0 && t < 1 && u > 0 && u < 1 && std::fabs(d1x) < 1e15 && std::fabs(d1y) < 1e15)) return false;
    const double m1 = std::fabs(x1) + std::fabs(y1), m2 = std::fabs(x2) + std::fabs(y2),
                 m3 = std::fabs(x3) + std::fabs(y3), m4 = std::fabs(x4) + std::fabs(y4);
    const double e1 = 1e-15 * (m1 + m2) + 1e-27, e2 = 1e-15 * (m3 + m4) + 1e-27, ee = 1e-15 * (m1 + m3) + 1e-27;
    const double a1 = std::fabs(d1x) + std::fabs(d1y), a2 = std::fabs(d2x) + std::fabs(d2y),
                 ae = std::fabs(ex) + std::fabs(ey);
    // (Each |p q| + |r s| below is at most the product of the sums.)
    const double ed = e2 * a1 + e1 * a2 + 2 * e1 * e2 + 3e-16 * a1 * a2 + 1e-27;
    const double en = e2 * ae + ee * a2 + 2 * ee * e2 + 3e-16 * ae * a2 + 1e-27;
    const double eu = e1 * ae + ee * a1 + 2 * ee * e1 + 3e-16 * ae * a1 + 1e-27;
    const double ad = std::fabs(d);
    if (!(ad > 4 * ed)) return false;
    const double slack = 2 / (ad - ed);
    const double et = (en + ed) * slack + 1e-12, eu2 = (eu + ed) * slack + 1e-12;
    return t > et && t < 1 - et && u > eu2 && u < 1 - eu2;
}

// DecFindSegSegIntersect of segments whose runs (d1x, d1y) and (d2x, d2y)
// are made; where doubles of the ends are given and tell that the segments
// cross inside both (CrossInside), the crossing without the tests.
[[gnu::always_inline]] inline int16_t SegSegIntersect(const Decimal& x1, const Decimal& y1, const Decimal& x2,
                                                      const Decimal& y2, const Decimal& x3, const Decimal& y3,
                                                      const Decimal& x4, const Decimal& y4, const Decimal& d1x,
                                                      const Decimal& d1y, const Decimal& d2x, const Decimal& d2y,
                                                      Decimal& ix, Decimal& iy,
                                                      const std::array<double, 8>* ends = nullptr) {
    if (ends != nullptr && CrossInside(*ends)) {
        // (The same steps as below.)
        const Decimal d = Minus(Times(d1y, d2x), Times(d1x, d2y));
        const Decimal ex = Minus(x1, x3), ey = Minus(y3, y1);
        const Decimal t = Plus(Times(-ex, d2y), Times(-ey, d2x)) / (-d);
        ix = Plus(x1, Times(d1x, t));
        iy = Plus(y1, Times(d1y, t));
        return 1;
    }
    const Decimal d = Minus(Times(d1y, d2x), Times(d1x, d2y));
    if (d.IsZero()) {
        // Parallel, collinear or degenerate: only end-to-start touches count.
        if (x4 == x1 && y4 == y1) {
            ix = x1;
            iy = y1;
            return 1;
        }
        if (x3 == x2 && y3 == y2) {
            ix = x2;
            iy = y2;
            return 1;
        }
        return 0;
    }
    // A difference taken the other way round is the same digits with the
    // other sign (each is rounded by its magnitude alone): x3 - x1, y1 - y3
    // and t's divisor are the negations of what u takes.
    const Decimal ex = Minus(x1, x3), ey = Minus(y3, y1);
    // Segments so nearly parallel that their lines cross beyond 1e27 along
    // either meet nowhere, and the crossing, which a Decimal may not hold,
    // is not worked out (the first's start is written). That is told from
    // the nearest doubles of the dividend, of d and (along segment 1) of
    // its differences; first from rough ones (within three units in the
    // last place of the values, three and a half of their nearest doubles,
    // which puts either side of the comparison within 3e-15 of the side
    // the nearest doubles make): where the sides differ by more than 1e-12
    // of the larger, the nearest doubles order them alike.
    const double ddRough = d.ToDoubleRough(), d1xRough = d1x.ToDoubleRough(), d1yRough = d1y.ToDoubleRough();
    const double firstRough = std::max(std::fabs(d1xRough), std::fabs(d1yRough));
    const auto beyond = [&](const Decimal& dividend, bool alongFirst) {
        const double over = std::fabs(dividend.ToDoubleRough()) * std::max(alongFirst ? firstRough : 1.0, 1.0),
                     limit = 1e27 * std::fabs(ddRough);
        if (over < limit * (1 - 1e-12)) return false;
        if (over > limit * (1 + 1e-12)) return true;
        const double scale = alongFirst ? std::max(std::fabs(d1x.ToDouble()), std::fabs(d1y.ToDouble())) : 1.0;
        return std::fabs(dividend.ToDouble()) * std::max(scale, 1.0) > 1e27 * std::fabs(d.ToDouble());
    };
    // u (along segment 2) only decides whether the point lies on it.
    const int quick = QuickUnitRange(ex.ToDoubleRough(), ey.ToDoubleRough(), d1xRough, d1yRough, ddRough);
    bool onSecond = quick == 1;
    if (quick < 0) {
        const Decimal dividend = ex * d1y + ey * d1x;
        onSecond = !beyond(dividend, false) && InUnitRange(dividend / d);
    }
    const Decimal dividend = Plus(Times(-ex, d2y), Times(-ey, d2x));
    if (beyond(dividend, true)) {
        ix = x1;
        iy = y1;
        return 0;
    }
    const Decimal t = dividend / (-d);  // along segment 1
    const int16_t result = onSecond && InUnitRange(t) ? 1 : 0;
    ix = Plus(x1, Times(d1x, t));
    iy = Plus(y1, Times(d1y, t));
    return result;
}

}  // namespace

// (The meetings of many folds' sides are made here: its Decimal sums and
// products are made inline, calls of their own otherwise.)
int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, Decimal& ix, Decimal& iy) {
    MORV_TRACE("DecFindSegSegIntersect");
    const Decimal d1x = Minus(x2, x1), d1y = Minus(y2, y1), d2x = Minus(x4, x3), d2y = Minus(y4, y3);
    return SegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, d1x, d1y, d2x, d2y, ix, iy);
}

int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, const DecRun& run1, const DecRun& run2, Decimal& ix, Decimal& iy) {
    MORV_TRACE("DecFindSegSegIntersect");
    return SegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, run1.dx, run1.dy, run2.dx, run2.dy, ix, iy);
}

int16_t DecFindSegSegIntersect(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2,
                               const Decimal& x3, const Decimal& y3, const Decimal& x4, const Decimal& y4,
                               const DecRun& run1, const DecRun& run2, const std::array<double, 8>& ends, Decimal& ix,
                               Decimal& iy) {
    MORV_TRACE("DecFindSegSegIntersect");
    return SegSegIntersect(x1, y1, x2, y2, x3, y3, x4, y4, run1.dx, run1.dy, run2.dx, run2.dy, ix, iy, &ends);
}

// (Both differences made inline, in DecRun, rather than by calls.)
DecSquaredRun::DecSquaredRun(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2)
    : DecRun(x1, y1, x2, y2) {}

namespace {

bool PointOnArcExact(const Decimal& cx, const Decimal& cy, const Decimal& x1, const Decimal& y1, const Decimal& x2,
                     const Decimal& y2, const Decimal& sweep, const Decimal& px, const Decimal& py) {
    MORV_TRACE("DecPointOnArc");
    const bool clockwise = sweep >= 0;
    if (Abs(x1 - px) < kEndTol && Abs(y1 - py) < kEndTol) return true;
    if (Abs(x2 - px) < kEndTol && Abs(y2 - py) < kEndTol) return true;
    double a1 = DecGetAbsAngle(x1, y1, cx, cy);
    // A direction of exactly 360 is 0; for the start this must happen before
    // the end angle is formed from it, or start and end would describe
    // different turns of the circle.
    if (a1 == 360) a1 = 0;
    Decimal a3 = a1 + (-1) * sweep;  // the end angle, a Decimal
    const int wrap = a3 < 0 ? 1 : a3 >= 360 ? -1 : 0;
    if (wrap != 0) a3 = a3 + 360 * wrap;
    const auto inside = [&](double a2, const auto& a3) {
        if (wrap > 0) return (0 <= a2 && a2 <= a1) || (a3 <= a2 && a2 < 360);
        if (wrap < 0) return (a1 <= a2 && a2 <= 360) || (0 <= a2 && a2 <= a3);
        if (clockwise) return a3 <= a2 && a2 <= a1;
        return a1 <= a2 && a2 <= a3;
    };
    // The point's direction in double from the exact differences lies within
    // about 1e-11 degrees of DecGetAbsAngle's (whose constants and
    // conversions carry 15 digits). Where it is further than the slack below
    // from every bound of the span (and the point is not so near the centre
    // that the direction is ill-defined), the bounds order it as they would
    // order the exact direction.
    constexpr double kSlack = 1e-8;
    const double dx = (px - cx).ToDouble(), dy = (py - cy).ToDouble();
    if (std::fabs(dx) > 1e-12 || std::fabs(dy) > 1e-12) {
        double quick = std::atan2(dy, dx) * kDegreesPerRadian;
        if (quick < 0) quick += 360;
        const double a3d = a3.ToDouble();
        if (std::fabs(dx) > 1e-15 && quick > kSlack && quick < 360 - kSlack && std::fabs(quick - a1) > kSlack &&
            std::fabs(quick - a3d) > kSlack)
            return inside(quick, a3d);
    }
    double a2 = DecGetAbsAngle(px, py, cx, cy);
    if (a2 == 360) a2 = 0;
    return inside(a2, a3);
}


// Where QuickOnArc answers: coordinates below kQuickCoordinate (no
// difference of the exact test can overflow), a rise from the centre below
// kQuickRise (DecGetAbsAngle's quotient of rise by run, the run at least
// 1e-18, stays below the largest Decimal), and the start and the point at
// least kQuickRadius from the centre (DecGetAbsAngle's direction, which takes
// a run below 1e-18 as none, then lies within 1e-10 degrees of the exact one).
constexpr double kQuickCoordinate = 1e15;
constexpr double kQuickRise = 1e10;
constexpr double kQuickRadius = 1e-6;

// atan(k / 32) for k = 0 .. 32, each the nearest double.
constexpr std::array<double, 33> kAtanOf32nds = {
    0, 0.031239833430268277, 0.06241880999595735, 0.09347678115858947,
    0.12435499454676144, 0.15499674192394097, 0.18534794999569476, 0.21535769969773805,
    0.24497866312686414, 0.27416745111965879, 0.30288486837497142, 0.3310960767041321,
    0.35877067027057225, 0.38588266939807375, 0.41241044159738732, 0.43833655985795783,
    0.46364760900080609, 0.48833395105640554, 0.51238946031073773, 0.5358112379604637,
    0.55859931534356244, 0.58075635356767041, 0.60228734613496415, 0.6231993299340659,
    0.64350110879328437, 0.66320299270609329, 0.68231655487474807, 0.70085440788445019,
    0.71882999962162453, 0.7362574289814281, 0.75315128096219441, 0.7695264804056583,
    0.78539816339744828};

// The direction of (dx, dy) in degrees, [0, 360]: within 1e-13 degrees of
// the exact direction of the two doubles, as the library's atan2 is (the
// tests of QuickOnArc and ClearlyOffNear allow far more for it). Made here
// rather than by atan2, which costs some three times as much, asked of
// every meeting's point: the smaller magnitude over the larger, q in [0,
// 1], within half a unit in the last place; atan q as atan c (c = k / 32,
// the nearest, a correctly rounded double) plus atan r, r = (q - c) / (1 +
// q c), |r| at most 1/64 with its roundings, from the series to r^7 (the
// rest below 1e-17); the sum within 4e-16 of atan q, and the octant's pi /
// 2 and pi and the degrees within a few units in the last place more.
// (Checked against the exact directions on 40 million pairs, near each
// k / 32 too: within 4.8e-14 degrees, as atan2's within 4.6e-14.)
// Magnitudes below 1e-150 or above 1e150, and NaN, go to atan2.
[[gnu::always_inline]] inline double Direction(double dx, double dy) {
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    const bool steep = ay > ax;
    const double big = steep ? ay : ax, small = steep ? ax : ay;
    if (!(big > 1e-150 && big < 1e150 && small <= big)) [[unlikely]] {
        const double a = std::atan2(dy, dx) * kDegreesPerRadian;
        return a < 0 ? a + 360 : a;
    }
    const double q = small / big;
    const int k = static_cast<int>(q * 32 + 0.5);
    const double c = k * (1.0 / 32);
    const double r = (q - c) / (1 + q * c), r2 = r * r;
    double a = kAtanOf32nds[static_cast<std::size_t>(k)] + (r + r * r2 * (-1.0 / 3 + r2 * (1.0 / 5 - r2 * (1.0 / 7))));
    constexpr double kHalfPiNearest = 1.57079632679489661923, kPiNearest = 3.14159265358979323846;
    if (steep) a = kHalfPiNearest - a;
    if (dx < 0) a = kPiNearest - a;
    if (dy < 0) a = -a;
    const double degrees = a * kDegreesPerRadian;
    return degrees < 0 ? degrees + 360 : degrees;
}

// How far the direction from (cx, cy) to (x, y), taken from the nearest
// doubles of exact coordinates, may lie from the exact direction, in
// degrees: each difference is off by at most 2^-52 of the coordinates'
// magnitudes, which turns the direction by that over the distance r (in
// radians); the bound is 75 times that. (From doubles within three units
// in the last place of the coordinates, as ToDoubleRough gives them, each
// difference is off by at most 3.5 times 2^-52 of their magnitudes: the
// bound is still 20 times that.)
double DirectionSlack(double cx, double cy, double x, double y, double r) {
    return 1e-12 * (std::fabs(cx) + std::fabs(cy) + std::fabs(x) + std::fabs(y)) / r;
}

bool OnArc(const DecArc& arc, const Decimal& px, const Decimal& py, double pxd, double pyd) {
    const int quick = arc.QuickOnArc(pxd, pyd);
    if (quick >= 0) return quick == 1;
    return PointOnArcExact(arc.cx, arc.cy, arc.x1, arc.y1, arc.x2, arc.y2, arc.sweep, px, py);
}

}  // namespace

DecArc::DecArc(const Decimal& cx, const Decimal& cy, const Decimal& x1, const Decimal& y1, const Decimal& x2,
               const Decimal& y2, const Decimal& sweep)
    : cx(cx), cy(cy), x1(x1), y1(y1), x2(x2), y2(y2), sweep(sweep) {
    // (Rough doubles of the coordinates, within three units in the last
    // place: the quick tests' bounds allow for them, and the ends of the
    // offset's elements have wide coefficients, whose nearest doubles take
    // a call each.)
    cxd_ = cx.ToDoubleRough();
    cyd_ = cy.ToDoubleRough();
    x1d_ = x1.ToDoubleRough();
    y1d_ = y1.ToDoubleRough();
    x2d_ = x2.ToDoubleRough();
    y2d_ = y2.ToDoubleRough();
    sweepd_ = sweep.ToDouble();
    // (The radius only bounds the slack and the quick test's reach: within
    // an ulp of the exact one is as good.)
    const double dx = x1d_ - cxd_, dy = y1d_ - cyd_, r = std::sqrt(dx * dx + dy * dy);
    start_ = Direction(dx, dy);
    startSlack_ = DirectionSlack(cxd_, cyd_, x1d_, y1d_, r);
    quick_ = std::max({std::fabs(cxd_), std::fabs(cyd_), std::fabs(x1d_), std::fabs(y1d_), std::fabs(x2d_),
                       std::fabs(y2d_)}) < kQuickCoordinate &&
             std::fabs(dy) < kQuickRise && r >= kQuickRadius && std::fabs(sweepd_) < 1e6;
}

const Decimal& DecArc::StartRadius() const {
    if (!haveStartRadius_) {
        startRadius_ = Radius(cx, cy, x1, y1);
        nearStartRadius_ = startRadius_.ToDouble();
        haveStartRadius_ = true;
    }
    return startRadius_;
}

const Decimal& DecArc::StartSquaredRadius() const {
    if (!haveStartSquared_) {
        startSquared_ = SquaredRadius(cx, cy, x1, y1);
        haveStartSquared_ = true;
    }
    return startSquared_;
}

const Decimal& DecArc::EndSquaredRadius() const {
    if (!haveEndSquared_) {
        endSquared_ = SquaredRadius(cx, cy, x2, y2);
        haveEndSquared_ = true;
    }
    return endSquared_;
}

double DecArc::NearStartRadius() const {
    StartRadius();
    return nearStartRadius_;
}

const Decimal& DecArc::EndRadius() const {
    if (!haveEndRadius_) {
        endRadius_ = Radius(cx, cy, x2, y2);
        haveEndRadius_ = true;
    }
    return endRadius_;
}

// The exact test takes a point when it lies within 5e-11 of an end (in x and
// in y), and otherwise when its direction a2 lies in the span from the start's
// direction a1 turning by the sweep to a3 = a1 - sweep: a1 and a2 from
// DecGetAbsAngle, within about 1e-12 degrees of the exact directions (its
// constants carry 15 digits), a3 rounded with 15 digits, as a2 is where it
// meets a3. Turned from the start in the arc's sense, the span is [0, |sweep|]
// (every direction for a whole turn or more). Here the same in double: where
// the point lies further than every error above (kAngleSlack) and the
// uncertainty of both directions in double from the bounds of the span, the
// span decides; outside it, the point must also be clearly away from both
// ends.
int DecArc::QuickOnArc(double px, double py) const {
    constexpr double kAngleSlack = 1e-8;
    if (!quick_) return -1;
    // The larger difference stands for the distance from the centre: never
    // more than it, so the slack below only grows.
    const double dx = px - cxd_, dy = py - cyd_, r = std::max(std::fabs(dx), std::fabs(dy));
    if (!(std::fabs(px) < kQuickCoordinate && std::fabs(py) < kQuickCoordinate && std::fabs(dy) < kQuickRise &&
          r >= kQuickRadius))
        return -1;
    const double slack = kAngleSlack + startSlack_ + DirectionSlack(cxd_, cyd_, px, py, r);
    const double at = Direction(dx, dy);
    double turned = sweepd_ >= 0 ? start_ - at : at - start_;
    if (turned < 0) turned += 360;
    const double span = std::fabs(sweepd_);
    if (turned >= slack && turned <= span - slack) return 1;
    if (!(turned >= span + slack && turned <= 360 - slack)) return -1;
    // Clearly away from an end: more than 5e-11 apart in x or in y, with the
    // rounding of the doubles and of their difference allowed for.
    const auto awayFrom = [&](double x, double y) {
        const double tol = 1e-10 + 1e-15 * (std::fabs(x) + std::fabs(y) + std::fabs(px) + std::fabs(py));
        return std::fabs(px - x) > tol || std::fabs(py - y) > tol;
    };
    return awayFrom(x1d_, y1d_) && awayFrom(x2d_, y2d_) ? 0 : -1;
}

// As QuickOnArc tells 0, for every point (px, py) within err of (x, y):
// their differences from the centre, as QuickOnArc makes them, lie within
// `reach` of those made here (err and the rounding of both subtractions),
// so their directions within `turn` of this one (an angle of at most
// 1.01 reach sqrt(2) / rmin radians where reach is below a hundredth of
// the least distance rmin, and the rounding of both directions, far below
// 1e-12 degrees); the slack QuickOnArc allows each of them is at most the
// one made here from the largest coordinates and rmin; and each lies
// beyond QuickOnArc's tolerance from both ends by more than err.
bool DecArc::ClearlyOffNear(double x, double y, double err) const {
    constexpr double kAngleSlack = 1e-8;  // QuickOnArc's
    if (!quick_ || !(err >= 0)) return false;
    const double ex = x - cxd_, ey = y - cyd_;
    const double reach = err + 2.3e-16 * (std::fabs(x) + std::fabs(y) + std::fabs(cxd_) + std::fabs(cyd_) + 2 * err);
    const double rmin = std::max(std::fabs(ex), std::fabs(ey)) - reach;
    if (!(std::fabs(x) + err < kQuickCoordinate && std::fabs(y) + err < kQuickCoordinate &&
          std::fabs(ey) + reach < kQuickRise && rmin >= kQuickRadius && reach < 0.01 * rmin))
        return false;
    const double sizes = std::fabs(x) + std::fabs(y) + 2 * err;
    const double slack = kAngleSlack + startSlack_ + 1e-12 * (std::fabs(cxd_) + std::fabs(cyd_) + sizes) / rmin;
    const double turn = 1.01 * std::sqrt(2.0) * reach / rmin * kDegreesPerRadian + 1e-12;
    double turned = sweepd_ >= 0 ? start_ - Direction(ex, ey) : Direction(ex, ey) - start_;
    if (turned < 0) turned += 360;
    if (!(turned >= std::fabs(sweepd_) + slack + turn && turned <= 360 - slack - turn)) return false;
    const auto awayFrom = [&](double ax, double ay) {
        const double tol = 1e-10 + 1e-15 * (std::fabs(ax) + std::fabs(ay) + sizes);
        return std::fabs(x - ax) - err > 1.001 * tol || std::fabs(y - ay) - err > 1.001 * tol;
    };
    return awayFrom(x1d_, y1d_) && awayFrom(x2d_, y2d_);
}

bool DecPointOnArc(const DecArc& arc, const Decimal& px, const Decimal& py) {
    return OnArc(arc, px, py, px.ToDouble(), py.ToDouble());
}

bool DecPointOnArc(Decimal cx, Decimal cy, Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal sweep, Decimal px,
                   Decimal py) {
    return DecPointOnArc(DecArc(cx, cy, x1, y1, x2, y2, sweep), px, py);
}

namespace {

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

const std::array<Wide, 29> kTenths = [] {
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

// The nearest double of the discriminant LineArcIntersects makes near a
// tangent, disc = b^2 - (fx^2 + fy^2 - r2) (4 a), where double-double
// arithmetic tells it; false where it cannot tell it, or that disc lies
// above zero. Its Decimal steps round each product, sum and difference
// once, to 96 bits or to 28 decimals: within rho = 2^-92 of the value plus
// alpha = 5e-29. Each step's error carried on (first order, a tenth added
// for the rest) leaves disc within E_dec below of the value the same
// Decimals give exactly. The double-double steps, from the Decimals each
// within 2^-99, each product within 2^-102 of its magnitude and each sum
// within 2^-104 of its operands', leave their value within 2^-97 of M, the
// sum of the magnitudes of the terms (b^2, 4 a (fx^2 + fy^2 + r2 + |fx^2 +
// fy^2 - r2|) and the product): 2^-95 M is allowed. Where every value
// within both bounds of the estimate lies strictly between the midpoints
// about one double (above zero), that double is disc's nearest, which is
// all the root of disc takes of it.
//
// With `squared` false, r2 is the radius r itself and disc is made as the
// test away from a tangent makes it, from r^2 rounded once more (the Decimal
// product r r, within rho |r^2| + alpha besides): its estimate squares r's
// (within 2^-98 of r^2 with its own rounding), which leaves the estimate
// within 2^-96 of M, inside the bound. There every term is also held below
// 1e27 in magnitude, so that none of the Decimal steps this stands for
// could overflow.
//
// (With kFused, fused multiply-adds make the products: each is then exact
// or within the same bounds.)
//
// Here from the double-doubles of the Decimals (that of r2 within er of the
// Decimal r2 the discriminant takes, besides the 2^-95 M allowed: 0 where
// it is the Decimal's own; rho |r2| + alpha where `squared` is false); with
// `modest`, every term held below 1e27 as above.
template <bool kFused>
[[gnu::always_inline]] inline bool NearestDiscOfWides(const WideOf<kFused>& wb, const WideOf<kFused>& wx,
                                                      const WideOf<kFused>& wy, const WideOf<kFused>& wr, double er,
                                                      const WideOf<kFused>& wa4, bool modest, double& nearest) {
    using W = WideOf<kFused>;
    const W bb = wb * wb, ff = wx * wx + wy * wy, g = ff + -wr, x = g * wa4, d = bb + -x;
    const double mb = std::fabs(bb.hi), mff = std::fabs(ff.hi), mr = std::fabs(wr.hi), mg = std::fabs(g.hi);
    const double ma4 = std::fabs(wa4.hi), mx = std::fabs(x.hi), h = d.hi;
    if (!(h > 1e-280 && h < 1e280 && mb < 1e280 && mff < 1e280 && mx < 1e280 && ma4 < 1e280)) return false;
    if (modest && !(std::max({mb, mff, mr, mg, ma4, mx}) < 1e27)) return false;
    constexpr double kRho = 0x1p-92, kAlpha = 5e-29;
    const double eb = kRho * mb + kAlpha, eff = 2 * kRho * mff + 3 * kAlpha, eg = eff + er + kRho * mg + kAlpha;
    const double e4 = kRho * ma4 + kAlpha, ex = ma4 * eg + mg * e4 + eg * e4 + kRho * mx + kAlpha;
    const double dec = 1.1 * (eb + ex + kRho * h + kAlpha);
    const double wide = 0x1p-95 * (mb + ma4 * (mff + mr + mg) + mx);
    const double e = dec + wide;
    // (The doubles next to h, a positive normal double, by its bits.)
    const auto bits = std::bit_cast<uint64_t>(h);
    const double below = (h - std::bit_cast<double>(bits - 1)) / 2, above = (std::bit_cast<double>(bits + 1) - h) / 2;
    if (!(d.lo + below > 1.001 * e && above - d.lo > 1.001 * e)) return false;
    nearest = h;
    return true;
}

template <bool kFused, bool squared>
[[gnu::always_inline]] inline bool NearestDiscWith(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                   const Decimal& r2, const Decimal& a, double& nearest) {
    using W = WideOf<kFused>;
    const W wb = WideOfDecimal<kFused>(b), wx = WideOfDecimal<kFused>(fx), wy = WideOfDecimal<kFused>(fy);
    W wr = WideOfDecimal<kFused>(r2);
    if constexpr (!squared) wr = wr * wr;
    const W wa4 = WideOfDecimal<kFused>(a) * 4.0;
    constexpr double kRho = 0x1p-92, kAlpha = 5e-29;
    const double er = squared ? 0 : kRho * std::fabs(wr.hi) + kAlpha;
    return NearestDiscOfWides<kFused>(wb, wx, wy, wr, er, wa4, !squared, nearest);
}

// NearestDiscWith of the arc's squared radius at its end as
// DecArc::EndSquaredRadius makes it (ex = x2 - cx and ey = y2 - cy, their
// squares and their sum, each a Decimal step), without making it: its
// double-double estimate is made from those of the four coordinates
// (each within 2^-99 of its value, their difference within 2^-101 of
// their magnitudes more: within Ex = 2^-98 (|x2| + |cx|) of ex, and
// likewise in y), squared and summed (within 2^-100 of the squares'
// magnitudes with their error Ex (2 |ex| + Ex) each); the Decimal steps
// lie off the exact value by the roundings of both differences (d =
// rho |ex| + alpha, moving the square by d (2 |ex| + d)), of both
// squares and of their sum (rho of each and alpha), twice rho of the
// squares' sum allowed and a tenth for the rest. Both bounds together are
// the error of the estimate of r2 the discriminant's bound carries on.
// The squares and their sum are held below 1e27 in magnitude (none of
// the steps left out could overflow).
// (The estimate and its bound are the arc's own: made once, kept with it,
// as most arcs are a side of two folds.)
template <bool kFused>
[[gnu::always_inline]] inline bool NearestDiscAtEndWith(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                        const DecArc& arc, const Decimal& a, double& nearest) {
    using W = WideOf<kFused>;
    W wr;
    double doubt = -1;
    if (!arc.KeptEndSquaredEstimate(wr.hi, wr.lo, doubt)) {
        const W wcx = WideOfDecimal<kFused>(arc.cx), wcy = WideOfDecimal<kFused>(arc.cy);
        const W wx2 = WideOfDecimal<kFused>(arc.x2), wy2 = WideOfDecimal<kFused>(arc.y2);
        const W wex = wx2 + -wcx, wey = wy2 + -wcy;
        wr = wex * wex + wey * wey;
        const double errX = 0x1p-98 * 1.001 * (std::fabs(wx2.hi) + std::fabs(wcx.hi));
        const double errY = 0x1p-98 * 1.001 * (std::fabs(wy2.hi) + std::fabs(wcy.hi));
        const double ux = 1.001 * std::fabs(wex.hi) + errX, uy = 1.001 * std::fabs(wey.hi) + errY;
        if (ux < 1e13 && uy < 1e13) {
            constexpr double kRho = 0x1p-92, kAlpha = 5e-29;
            const double dx = kRho * ux + kAlpha, dy = kRho * uy + kAlpha;
            const double squares = (ux + dx) * (ux + dx) + (uy + dy) * (uy + dy);
            const double dec = 1.1 * ((2 * ux + dx) * dx + (2 * uy + dy) * dy + 2 * kRho * squares + 3 * kAlpha);
            const double wide = (2 * ux + errX) * errX + (2 * uy + errY) * errY + 0x1p-100 * (ux * ux + uy * uy);
            doubt = dec + wide;
        }
        arc.KeepEndSquaredEstimate(wr.hi, wr.lo, doubt);
    }
    if (!(doubt >= 0)) return false;
    const W wb = WideOfDecimal<kFused>(b), wx = WideOfDecimal<kFused>(fx), wy = WideOfDecimal<kFused>(fy);
    const W wa4 = WideOfDecimal<kFused>(a) * 4.0;
    return NearestDiscOfWides<kFused>(wb, wx, wy, wr, doubt, wa4, false, nearest);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <bool squared>
[[gnu::target("fma")]] bool FusedNearestDisc(const Decimal& b, const Decimal& fx, const Decimal& fy, const Decimal& r2,
                                             const Decimal& a, double& nearest) {
    return NearestDiscWith<true, squared>(b, fx, fy, r2, a, nearest);
}
#endif

// NearestDiscWith, with fused multiply-adds where the processor has them.
template <bool squared = true>
[[gnu::always_inline]] inline bool NearestDisc(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                               const Decimal& r2, const Decimal& a, double& nearest) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (kHaveFusedMultiplyAdd) return FusedNearestDisc<squared>(b, fx, fy, r2, a, nearest);
#endif
    return NearestDiscWith<false, squared>(b, fx, fy, r2, a, nearest);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("fma")]] bool FusedNearestDiscAtEnd(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                  const DecArc& arc, const Decimal& a, double& nearest) {
    return NearestDiscAtEndWith<true>(b, fx, fy, arc, a, nearest);
}
#endif

// NearestDiscAtEndWith, with fused multiply-adds where the processor has
// them.
[[gnu::always_inline]] inline bool NearestDiscAtEnd(const Decimal& b, const Decimal& fx, const Decimal& fy,
                                                    const DecArc& arc, const Decimal& a, double& nearest) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (kHaveFusedMultiplyAdd) return FusedNearestDiscAtEnd(b, fx, fy, arc, a, nearest);
#endif
    return NearestDiscAtEndWith<false>(b, fx, fy, arc, a, nearest);
}

// Whether the line from (lx1, ly1) to (lx2, ly2) (the doubles within a few
// units of the last place of exact coordinates) certainly meets the arc's
// circle (through its end) so nearly tangent that LineArcIntersects works
// its discriminant out from the squared radius, with every quantity that
// test and the discriminant it drops take far below where a Decimal could
// overflow. False where that is not certain (the exact test decides).
//
// The discriminant over 4 is |D|^2 r^2 - (F x D)^2 (D the line's direction,
// F its start from the centre, r the end radius: (F.D)^2 + (F x D)^2 is
// |F|^2 |D|^2), worked out here in double. Its bound `slack` takes in the
// errors of the differences (the coordinates' doubles off by up to a few
// units of their last place, 2.5e-15 of each magnitude allowed), of the
// radius (DecArc's root of the exact squares rounded to 15 digits: 1e-14
// of it, besides the differences' errors), the rounding of the double
// products (1e-15 of each) and the Decimal arithmetic's (28 digits, 1e-25
// of the terms). Where the estimate and its slack lie below half the
// threshold and the estimates of a and r^4 within a few percent of the
// doubles the exact test takes, that test's discriminant lies below its
// threshold as well.
[[gnu::always_inline]] inline bool CertainlyNearTangent(const DecArc& arc, double lx1, double ly1, double lx2,
                                                        double ly2) {
    const double cx = arc.RoughCx(), cy = arc.RoughCy();
    const double ex = arc.RoughX2() - cx, ey = arc.RoughY2() - cy;
    const double r = std::sqrt(ex * ex + ey * ey);
    const double fx = lx1 - cx, fy = ly1 - cy, dx = lx2 - lx1, dy = ly2 - ly1;
    const double errF = 2.5e-15 * (std::fabs(lx1) + std::fabs(ly1) + std::fabs(cx) + std::fabs(cy));
    const double errD = 2.5e-15 * (std::fabs(lx1) + std::fabs(ly1) + std::fabs(lx2) + std::fabs(ly2));
    const double errR =
        2.5e-15 * (std::fabs(arc.RoughX2()) + std::fabs(arc.RoughY2()) + std::fabs(cx) + std::fabs(cy)) + 1e-14 * r;
    const double sizeF = std::fabs(fx) + std::fabs(fy), sizeD = std::fabs(dx) + std::fabs(dy);
    // (The slack below is never negative: an estimate at or above the bound
    // without it is so with it, and the rest is not made.)
    const double a = dx * dx + dy * dy, r2 = r * r, cross = fx * dy - fy * dx;
    const double quarter = a * r2 - cross * cross, bound = 0.5 * (a * 4 * kNearTangent * Pow4(r));
    if (4 * quarter >= bound) return false;
    // Modest: the exact test's limits with room, and no product of the
    // discriminants (|F|^2 |D|^2 and r^2 |D|^2 times 4 and less) near
    // overflow.
    if (!(r + errR < 0.99 * kNearTangentLimit && sizeF + errF < 0.99 * kNearTangentLimit &&
          sizeD + errD < 0.99 * kNearTangentLimit))
        return false;
    const double errA = (2 * sizeD + 2 * errD) * errD + 1e-15 * a;
    if (!(errA < 0.01 * a && errR < 0.01 * r)) return false;
    const double big = 4 * (sizeF * sizeF + r * r + 1) * (sizeD * sizeD + 1);
    if (!(big < 1e26)) return false;
    const double errCross = sizeF * errD + sizeD * errF + errF * errD + 1e-15 * (std::fabs(fx * dy) + std::fabs(fy * dx));
    const double errR2 = (2 * r + errR) * errR + 1e-15 * r2;
    const double slack = errA * r2 + a * errR2 + errA * errR2 + 1e-15 * a * r2 +
                         (2 * std::fabs(cross) + errCross) * errCross + 1e-15 * cross * cross + 1e-25 * big;
    return 4 * (quarter + slack) < bound;
}

// DecFindLineArcIntersects of segments whose squared length is above
// `shortest`; without `uncountedWritten`, a root whose point certainly
// misses the arc may leave its point unwritten. `rough`, where given,
// holds doubles within three units in the last place of lx1, ly1, lx2 and
// ly2. `run`, where given, is the segment's run (reversed: from (lx2, ly2)
// to (lx1, ly1)). (Its commonest sums and products made inline, as
// DecFindSegSegIntersect's are.)
int16_t LineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                          const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y,
                          const Decimal& shortest, bool uncountedWritten, const std::array<double, 4>* rough = nullptr,
                          const DecSquaredRun* run = nullptr, bool reversed = false) {
    const Decimal& cx = arc.cx;
    const Decimal& cy = arc.cy;
    // Where the line certainly meets the circle nearly tangent (see below),
    // the discriminant from the radius is never used: neither it nor the
    // radius is made.
    const bool nearTangent =
        rough != nullptr
            ? CertainlyNearTangent(arc, (*rough)[0], (*rough)[1], (*rough)[2], (*rough)[3])
            : CertainlyNearTangent(arc, lx1.ToDoubleRough(), ly1.ToDoubleRough(), lx2.ToDoubleRough(), ly2.ToDoubleRough());
    // (A run taken the other way round is the same digits negated, its
    // squared length the same.)
    const Decimal dx = run == nullptr ? Minus(lx2, lx1) : reversed ? -run->dx : run->dx;
    const Decimal dy = run == nullptr ? Minus(ly2, ly1) : reversed ? -run->dy : run->dy;
    const Decimal a = run == nullptr ? Plus(Times(dx, dx), Times(dy, dy)) : run->SquaredLength();
    // The differences from the centre, -b, 2a, 4a, b^2, |F|^2 and the root's
    // Decimal serve more than once each: made once.
    const Decimal fx = Minus(lx1, cx), fy = Minus(ly1, cy);
    const Decimal b = 2 * Plus(Times(fx, dx), Times(fy, dy));
    // (Where double-double arithmetic tells the nearest double of disc,
    // which is all its root takes of it, neither disc nor b^2, 4a and |F|^2
    // are made: see NearestDisc. Away from a tangent, that of disc from the
    // radius, where the test below, which takes its double alone, keeps it.)
    const double nearA = a.ToDouble();
    double discNearest = 0;
    bool discTold = false;
    if (nearTangent) {
        // (The squared radius is made only where its estimate cannot tell.)
        discTold = NearestDiscAtEnd(b, fx, fy, arc, a, discNearest) ||
                   NearestDisc(b, fx, fy, arc.EndSquaredRadius(), a, discNearest);
    } else if (NearestDisc<false>(b, fx, fy, arc.EndRadius(), a, discNearest)) {
        const double nearR = arc.EndRadius().ToDouble();
        discTold = !(discNearest < nearA * 4 * kNearTangent * Pow4(nearR) && nearR < kNearTangentLimit &&
                     std::max({std::fabs(fx.ToDouble()), std::fabs(fy.ToDouble()), std::fabs(dx.ToDouble()),
                               std::fabs(dy.ToDouble())}) < kNearTangentLimit);
    }
    Decimal bb, fourA, ff;
    if (!discTold) bb = b * b, fourA = a * 4, ff = fx * fx + fy * fy;
    Decimal disc;
    if (!nearTangent && !discTold) {
        const Decimal& r = arc.EndRadius();
        const Decimal c = ff - r * r;
        disc = bb - c * fourA;
    }
    p1x = p1y = p2x = p2y = 0;
    int16_t count = 0;
    // (a clearly above the shortest by their nearest doubles is above it.)
    if (!(nearA > 1.001 * shortest.ToDouble()) && a <= shortest) return 0;
    // disc / 4a is r^2 - p^2, p the distance of the line from the centre.
    if (discTold) {
        // (disc lies above zero.)
    } else if (nearTangent) {
        disc = bb - (ff - arc.EndSquaredRadius()) * fourA;
    } else {
        const double nearR = arc.EndRadius().ToDouble();
        if (disc.ToDouble() < nearA * 4 * kNearTangent * Pow4(nearR) && nearR < kNearTangentLimit &&
            std::max({std::fabs(fx.ToDouble()), std::fabs(fy.ToDouble()), std::fabs(dx.ToDouble()),
                      std::fabs(dy.ToDouble())}) < kNearTangentLimit) {
            disc = bb - (ff - arc.EndSquaredRadius()) * fourA;
        }
    }
    if (!discTold && disc < 0) return 0;
    // (QuickOnArc takes rough doubles of the point as well as its nearest.)
    auto onArc = [&](const Decimal& x, const Decimal& y) { return OnArc(arc, x, y, x.ToDoubleRough(), y.ToDoubleRough()); };
    // The point at t along the line, where it lies on the line. The root
    // carries 15 digits: a meeting at a line's end may come out a hair
    // beyond it (past the end of one line and before the start of the next,
    // missed by both); within 5e-11 of an end (as an arc's ends are taken)
    // it is that end.
    const double length = std::sqrt(nearA);
    const auto pointAt = [&](const Decimal& t, Decimal& x, Decimal& y) {
        const bool within = InUnitRange(t);
        if (!within) {
            const double td = t.ToDouble(), beyond = (td < 0 ? -td : td - 1) * length;
            if (!(beyond < 1e-10)) return false;
        }
        if (within) {
            x = Plus(lx1, Times(dx, t));
            y = Plus(ly1, Times(dy, t));
            return true;
        }
        const Decimal& ex = t < 0 ? lx1 : lx2;
        const Decimal& ey = t < 0 ? ly1 : ly2;
        if (!(Abs(lx1 + dx * t - ex) < kEndTol && Abs(ly1 + dy * t - ey) < kEndTol)) return false;
        x = ex;
        y = ey;
        return true;
    };
    const Decimal minusB = -b, twiceA = a * 2;
    if (!discTold && disc == 0) {
        if (pointAt(minusB / twiceA, p1x, p1y) && onArc(p1x, p1y)) count = 1;
        return count;
    }
    const Decimal s = discTold ? Decimal(std::sqrt(discNearest)) : Decimal(Sqrt(disc));
    // A root that lies clearly beyond the segment, past an end by more than
    // twice the hair pointAt takes for the end, gives no point: it is not
    // worked out. Its double (-b + s or -b - s over 2a, from the rough
    // doubles of the three, each within 3 units of the last place) lies
    // within (4.2u (|b| + |s|) + 1e-28) / 2a + 8u |t| + 1e-27 of the root
    // the Decimals make (u = 2^-53; the Decimals round each step to 28
    // digits); past the bound below by that, the root is beyond 1 (or 0)
    // by more than 2e-10 / length + 4u, and pointAt's own double of it lies
    // beyond the hair. (Roots that might not fit a Decimal are worked out,
    // failing as before. Twice the nearest double of a lies within half a
    // unit of the last place, and 1e-28 of it, of 2a.)
    const double minusBd = minusB.ToDoubleRough(), sd = s.ToDoubleRough(), twiceAd = 2 * nearA;
    const auto clearlyBeyond = [&](double numerator) {
        const double t = numerator / twiceAd;
        const double err =
            (6e-16 * (std::fabs(minusBd) + std::fabs(sd)) + 1e-28) / twiceAd + 1e-15 * std::fabs(t) + 1e-27;
        const double hair = 2e-10 / length + 1e-15;
        return std::fabs(minusBd) + std::fabs(sd) < 1e27 && std::fabs(t) < 1e27 &&
               (t - err > 1 + hair || t + err < -hair);
    };
    if (!clearlyBeyond(minusBd + sd) && pointAt((minusB + s) / twiceA, p1x, p1y) && onArc(p1x, p1y)) count = 1;
    if (clearlyBeyond(minusBd - sd)) return count;
    // A second root clearly inside the segment whose point, as its double
    // tells it, certainly misses the arc is not worked out either (where
    // its point need not be written). The point's double lies within
    // 1.001 |dx| e + 5u |dx t| + 4u |x1| + 3u |x| + 1e-26 (|dx t| + |x|) +
    // 1e-27 of the point the Decimals make (e the root's bound above, the
    // rough doubles of dx and x1 within 3u of them), and its nearest
    // double within u |x| more.
    if (!uncountedWritten) {
        const double t = (minusBd - sd) / twiceAd;
        const double errT =
            (6e-16 * (std::fabs(minusBd) + std::fabs(sd)) + 1e-28) / twiceAd + 1e-15 * std::fabs(t) + 1e-27;
        if (t - errT > 0 && t + errT < 1) {
            const auto near = [&](double f, const Decimal& run, double& err) {
                const double r = run.ToDoubleRough(), along = r * t, at = f + along;
                err = 1.01 * (1.001 * std::fabs(r) * errT + 6e-16 * std::fabs(along) + 5e-16 * std::fabs(f) +
                               5e-16 * std::fabs(at) + 1e-26 * (std::fabs(along) + std::fabs(at)) + 1e-27);
                return at;
            };
            double errX = 0, errY = 0;
            const double x = near(rough != nullptr ? (*rough)[0] : lx1.ToDoubleRough(), dx, errX),
                         y = near(rough != nullptr ? (*rough)[1] : ly1.ToDoubleRough(), dy, errY);
            if (arc.ClearlyOffNear(x, y, std::max(errX, errY))) return count;
        }
    }
    const Decimal t2 = (minusB - s) / twiceA;
    if (count == 1) {
        const Decimal x1 = p1x, y1 = p1y;
        // (Both roots a hair beyond the same end: the one point.)
        if (pointAt(t2, p2x, p2y) && onArc(p2x, p2y) && !(p2x == x1 && p2y == y1)) count = 2;
    } else if (pointAt(t2, p1x, p1y) && onArc(p1x, p1y)) {
        count = 1;
    }
    return count;
}

}  // namespace

int16_t DecFindLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                 const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindLineArcIntersects");
    return LineArcIntersects(arc, lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y, kShortSegment, true);
}

namespace {

// The radii of the arc at its start and at its end in double, and whether
// they differ beyond the rounding of their doubles: by more than 1e-12 of
// 1 plus the radius and 1e-14 of `size`, 1 plus the sum of the magnitudes of
// the arc's centre and ends (the search's pair filter takes them for apart
// only below half of the first, MayLieOffOneCircle: the rounding of the
// radii either takes lies far within the second).
bool EndsOffOneCircle(const DecArc& arc, double& start, double& end, double& size) {
    const double cx = arc.NearCx(), cy = arc.NearCy();
    const double sx = arc.NearX1() - cx, sy = arc.NearY1() - cy, ex = arc.NearX2() - cx, ey = arc.NearY2() - cy;
    start = std::sqrt(sx * sx + sy * sy);
    end = std::sqrt(ex * ex + ey * ey);
    size = 1 + std::fabs(cx) + std::fabs(cy) + std::fabs(arc.NearX1()) + std::fabs(arc.NearY1()) +
           std::fabs(arc.NearX2()) + std::fabs(arc.NearY2());
    return size < 1e15 && std::fabs(start - end) > 1e-12 * (1 + start) + 1e-14 * size;
}

// Whether the circle through the arc's start, of radius `start`, may meet
// the segment: neither clearly outside it nor clearly inside it (by 1e-9
// of the coordinates `size`, far beyond the doubles' rounding).
bool StartCircleMayMeet(const DecArc& arc, double start, double size, double lx1, double ly1, double lx2, double ly2) {
    const double cx = arc.NearCx(), cy = arc.NearCy();
    const double margin = 1e-9 * (size + std::fabs(lx1) + std::fabs(ly1) + std::fabs(lx2) + std::fabs(ly2));
    // Both ends inside the circle: the segment is.
    if (std::hypot(lx1 - cx, ly1 - cy) < start - margin && std::hypot(lx2 - cx, ly2 - cy) < start - margin) return false;
    // The segment's nearest point to the centre beyond it.
    const double dx = lx2 - lx1, dy = ly2 - ly1, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((cx - lx1) * dx + (cy - ly1) * dy) / l2, 0.0, 1.0) : 0.0;
    return !(std::hypot(lx1 + t * dx - cx, ly1 + t * dy - cy) > start + margin);
}

// Whether the arc bulges from its chord by no more than its ends lie off one
// circle (`start` and `end` its radii there): its chord then stands for it
// as well as either circle.
bool FlatterThanItsEndsAreOff(const DecArc& arc, double start, double end) {
    const double dx = arc.NearX2() - arc.NearX1(), dy = arc.NearY2() - arc.NearY1();
    const double r = std::min(start, end);
    return r > 0 && (dx * dx + dy * dy) / (8 * r) <= std::fabs(start - end);
}

// Whether the segments a and b may cross, told from their doubles: false
// where the ends of either lie clearly on one side of the other (by 1e-9 of
// the coordinates).
bool SegmentsMayCross(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2) {
    const double size = 1 + std::fabs(ax1) + std::fabs(ay1) + std::fabs(ax2) + std::fabs(ay2) + std::fabs(bx1) +
                        std::fabs(by1) + std::fabs(bx2) + std::fabs(by2);
    const auto side = [&](double x1, double y1, double x2, double y2, double px, double py) {
        const double dx = x2 - x1, dy = y2 - y1, l = std::hypot(dx, dy);
        const double c = (px - x1) * dy - (py - y1) * dx, m = 1e-9 * size * (l + 1e-300);
        return c > m ? 1 : c < -m ? -1 : 0;
    };
    const int a1 = side(bx1, by1, bx2, by2, ax1, ay1), a2 = side(bx1, by1, bx2, by2, ax2, ay2);
    const int b1 = side(ax1, ay1, ax2, ay2, bx1, by1), b2 = side(ax1, ay1, ax2, ay2, bx2, by2);
    return !((a1 != 0 && a1 == a2) || (b1 != 0 && b1 == b2));
}

}  // namespace

// An arc whose start was put on the end of the element before it (or cut
// at a crossing found on another element) may lie a few 1e-9 off the circle
// through its end at its start, after many passes of a pocket a few 1e-8:
// taken about that circle alone, a line crossing it nearly tangent near its
// start (the offsets of a line and an arc about a corner turning by a
// thousandth of a degree, where they fold back over each other) meets that
// circle far before the arc's start, and the crossing was missed (the fold
// between them was never cut out, and a pocket of an ordinary outline was
// refused). Where nothing is found so, the circle through the start is
// tried: the same arc from its end back to its start; and where the arc
// bulges from its chord by no more than its ends lie off one circle (a
// short one), its chord, where it crosses the segment.
namespace {

// DecFindShortLineArcIntersects, with the rough doubles of the line's ends
// where given (see LineArcIntersects).
int16_t ShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                               const Decimal& ly2, const std::array<double, 4>* rough, Decimal& p1x, Decimal& p1y,
                               Decimal& p2x, Decimal& p2y, const DecSquaredRun* run = nullptr, bool reversed = false) {
    const int16_t found =
        LineArcIntersects(arc, lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y, kShortestSearched, false, rough, run, reversed);
    double start = 0, end = 0, size = 0;
    if (found > 0 || !EndsOffOneCircle(arc, start, end, size)) return found;
    const double x1 = lx1.ToDoubleRough(), y1 = ly1.ToDoubleRough(), x2 = lx2.ToDoubleRough(), y2 = ly2.ToDoubleRough();
    if (StartCircleMayMeet(arc, start, size, x1, y1, x2, y2)) {
        const DecArc back(arc.cx, arc.cy, arc.x2, arc.y2, arc.x1, arc.y1, -arc.sweep);
        const int16_t n =
            LineArcIntersects(back, lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y, kShortestSearched, false, rough, run, reversed);
        if (n > 0) return n;
    }
    p1x = p1y = p2x = p2y = 0;
    const auto squaredLength = [&] {
        if (run != nullptr) return run->SquaredLength();
        const Decimal dx = lx2 - lx1, dy = ly2 - ly1;
        return dx * dx + dy * dy;
    };
    if (!(squaredLength() > kShortestSearched) || !FlatterThanItsEndsAreOff(arc, start, end) ||
        !SegmentsMayCross(x1, y1, x2, y2, arc.NearX1(), arc.NearY1(), arc.NearX2(), arc.NearY2()))
        return 0;
    Decimal ix, iy;
    if (DecFindSegSegIntersect(lx1, ly1, lx2, ly2, arc.x1, arc.y1, arc.x2, arc.y2, ix, iy) != 1) return 0;
    p1x = ix;
    p1y = iy;
    return 1;
}

}  // namespace

int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindShortLineArcIntersects");
    return ShortLineArcIntersects(arc, lx1, ly1, lx2, ly2, nullptr, p1x, p1y, p2x, p2y);
}

int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, Decimal& p1x,
                                      Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindShortLineArcIntersects");
    return ShortLineArcIntersects(arc, lx1, ly1, lx2, ly2, &rough, p1x, p1y, p2x, p2y);
}

int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, const DecSquaredRun& run,
                                      bool reversed, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    MORV_TRACE("DecFindShortLineArcIntersects");
    return ShortLineArcIntersects(arc, lx1, ly1, lx2, ly2, &rough, p1x, p1y, p2x, p2y, &run, reversed);
}

int16_t DecFindLineArcIntersects(Decimal cx, Decimal cy, Decimal ax1, Decimal ay1, Decimal ax2, Decimal ay2,
                                 Decimal sweep, Decimal lx1, Decimal ly1, Decimal lx2, Decimal ly2, Decimal& p1x,
                                 Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    return DecFindLineArcIntersects(DecArc(cx, cy, ax1, ay1, ax2, ay2, sweep), lx1, ly1, lx2, ly2, p1x, p1y, p2x, p2y);
}

namespace {

// Of two arcs whose circles touch, told apart by the rounding alone: the
// ends of either that lie on the other (within 5e-11 of its circle and in
// its span), up to two. There the chain they belong to passes twice (a
// rounding the other way would have found the touch a hair from that end).
int16_t TouchesAtEnds(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    int16_t count = 0;
    const auto tryEnd = [&](const DecArc& other, const Decimal& x, const Decimal& y) {
        const double xd = x.ToDouble(), yd = y.ToDouble();
        if (count == 2 || (count == 1 && std::fabs(xd - p1x.ToDouble()) < kEndTolerance &&
                           std::fabs(yd - p1y.ToDouble()) < kEndTolerance))
            return;
        if (!(std::fabs(std::hypot(xd - other.cx.ToDouble(), yd - other.cy.ToDouble()) - other.NearStartRadius()) <=
              kEndTolerance) ||
            !OnArc(other, x, y, xd, yd))
            return;
        (count == 0 ? p1x : p2x) = x;
        (count == 0 ? p1y : p2y) = y;
        ++count;
    };
    tryEnd(arc1, arc2.x1, arc2.y1);
    tryEnd(arc1, arc2.x2, arc2.y2);
    tryEnd(arc2, arc1.x1, arc1.y1);
    tryEnd(arc2, arc1.x2, arc1.y2);
    return count;
}

}  // namespace

namespace {

// Whether h2 = r1^2 - a^2, a = (d^2 + (r1^2 - r2^2)) / (2 d), as
// ArcArcIntersects makes it in Decimal, has a nearest double below
// kNearTangent max(r1, r2)^4, told from the nearest doubles of d, r1 and r2
// (positive, below kNearTangentLimit); false where that is not clear. The
// numerator lies within E_n = 1e-15 (d^2 + r1^2 + r2^2) + 1e-27 of the
// Decimal one (3.3e-16 of each square for the doubles of the factors and
// the product, 2.2e-16 of the sum for two sums, the Decimal's steps below
// 1e-27 of them and 5e-29 each), a within E_a = 1.01 E_n / (2 d) +
// 3e-16 |a| + 1e-27 (d's double and the quotients' roundings), and h2
// within 5e-16 (r1^2 + a^2) + 2 |a| E_a + E_a^2 + 1e-27 (the squares and the
// difference as before); the bound is doubled for its own rounding, and
// the nearest double of h2 lies within 1.2e-16 of it.
bool NearTangentByDoubles(double d, double r1, double r2) {
    const double d2 = d * d, s1 = r1 * r1, s2 = r2 * r2;
    const double a = (d2 + (s1 - s2)) / (2 * d), a2 = a * a;
    const double h2 = s1 - a2, bound = kNearTangent * Pow4(std::max(r1, r2));
    // (Most circles that cross meet far from a tangent: told first.)
    if (!(h2 < bound)) return false;
    const double ea = 1.01 * (1e-15 * (d2 + s1 + s2) + 1e-27) / (2 * d) + 3e-16 * std::fabs(a) + 1e-27;
    const double eh = 5e-16 * (s1 + a2) + 2 * std::fabs(a) * ea + ea * ea + 1e-27;
    return d > 0 && h2 + 2 * eh + 1e-15 * std::fabs(h2) < bound;
}

// DecFindArcArcIntersects about the circles through the arcs' starts.
// (Its first sums and products made inline, as DecFindSegSegIntersect's.)
// (kNearTangentFirst: pairs that mostly cross near a tangent, the sides of
// folds, tell that from doubles first: NearTangentByDoubles.)
template <bool kNearTangentFirst>
int16_t ArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                         Decimal& p2y) {
    p1x = p1y = p2x = p2y = 0;
    int16_t count = 0;
    const Decimal& r1 = arc1.StartRadius();
    const Decimal& r2 = arc2.StartRadius();
    const Decimal dx = Minus(arc2.cx, arc1.cx), dy = Minus(arc2.cy, arc1.cy);
    // (The squared distance serves the squares below as well: made once.)
    const Decimal d2 = Plus(Times(dx, dx), Times(dy, dy));
    const Decimal d = Sqrt(d2);
    if (d == 0) return 0;                // concentric
    // Circles that clearly cross (by far more than the doubles' rounding,
    // and far below where a sum of the radii could overflow) need neither
    // test below.
    const double nearD = d.ToDouble(), nearR1 = arc1.NearStartRadius(), nearR2 = arc2.NearStartRadius();
    const bool crossing = nearR1 + nearR2 < 1e27 && nearD < (nearR1 + nearR2) * (1 - 1e-12) &&
                          nearD > std::fabs(nearR1 - nearR2) + (nearR1 + nearR2) * 1e-12;
    const bool modest = std::max({nearD, nearR1, nearR2}) < kNearTangentLimit;
    // Circles that touch, within the rounding of the radii, are told from
    // the squares below: whether they meet at all too.
    const double bound = 1e-12 * (nearR1 + nearR2);
    const bool touching = modest && (std::fabs(nearD - (nearR1 + nearR2)) <= bound ||
                                     std::fabs(nearD - std::fabs(nearR1 - nearR2)) <= bound);
    if (!crossing && !touching) {
        if (d > r1 + r2) return 0;           // apart
        if (d < Abs(r1 - r2)) return 0;      // one inside the other
    }
    Decimal mx, my, hOverD;
    bool fromSquares = touching;
    // (Where the doubles tell that the crossings are worked out from the
    // squares, and the centres lie below 1e27, a and h2 below are not made.)
    if (kNearTangentFirst && !touching && modest && NearTangentByDoubles(nearD, nearR1, nearR2) &&
        std::fabs(arc1.NearCx()) < 1e27 && std::fabs(arc1.NearCy()) < 1e27) {
        fromSquares = true;
    } else if (!touching) {
        // r1 squared and h / d serve twice each: made once. (Where the
        // crossings are then worked out from the squares, and the centres
        // lie below 1e27 (the radii and d modest: the sums skipped cannot
        // overflow either), the crossing and the chord from the radii are
        // not made.)
        const Decimal r1Squared = r1 * r1;
        const Decimal a = (d * d + (r1Squared - r2 * r2)) / (d * 2);
        const Decimal h2 = r1Squared - a * a;
        fromSquares = modest && h2.ToDouble() < kNearTangent * Pow4(std::max(nearR1, nearR2));
        if (!fromSquares || !(std::fabs(arc1.NearCx()) < 1e27 && std::fabs(arc1.NearCy()) < 1e27)) {
            mx = arc1.cx + (a * dx) / d;
            my = arc1.cy + (a * dy) / d;
            const Decimal h = h2 <= 0 ? Decimal() : Decimal(Sqrt(h2));
            hOverD = h / d;
        }
    }
    if (fromSquares) {
        // As a / d and (h / d)^2 = r1^2 / d^2 - (a / d)^2 from the squares;
        // below zero the circles do not meet (where the radii told that
        // apart from a touch, no more than a touch).
        const Decimal& s1 = arc1.StartSquaredRadius();
        const Decimal& s2 = arc2.StartSquaredRadius();
        const Decimal along = (d2 + (s1 - s2)) / (d2 * 2);
        const Decimal across = s1 / d2 - along * along;
        if (touching && across < 0) return TouchesAtEnds(arc1, arc2, p1x, p1y, p2x, p2y);
        mx = arc1.cx + along * dx;
        my = arc1.cy + along * dy;
        hOverD = across <= 0 ? Decimal() : Decimal(Sqrt(across));
    }
    const Decimal ox = hOverD * (-dy);
    const Decimal oy = hOverD * dx;
    p1x = mx + ox;
    p1y = my + oy;
    p2x = mx - ox;
    p2y = my - oy;
    auto onBoth = [&](const Decimal& x, const Decimal& y) {
        const double xd = x.ToDoubleRough(), yd = y.ToDoubleRough();
        return OnArc(arc2, x, y, xd, yd) && OnArc(arc1, x, y, xd, yd);
    };
    if (!(p1x == p2x && p1y == p2y) && onBoth(p1x, p1y)) count = 1;
    if (onBoth(p2x, p2y)) {
        if (count == 0) {
            p1x = p2x;
            p1y = p2y;
            p2x = p2y = 0;
            count = 1;
        } else {
            count = 2;
        }
    }
    return count;
}

}  // namespace

// As the search takes arcs whose starts were put on the end of the element
// before them (or cut at crossings found on other elements): a few 1e-9 off
// the circles through their ends (DecFindShortLineArcIntersects). Where the
// circles through the starts meet nowhere on both arcs, those through the
// end of either and the start of the other are tried, then through both
// ends (where the circles so taken may meet at all: the distance of the
// centres between the difference and the sum of the radii, beyond 1e-9 of
// the coordinates): two arcs about a corner turning by a thousandth of a
// degree, whose offsets fold back over each other, cross near the end of
// the one and the start of the other nearly tangent.
namespace {

template <bool kNearTangentFirst>
int16_t FindArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                             Decimal& p2y) {
    MORV_TRACE("DecFindArcArcIntersects");
    const int16_t found = ArcArcIntersects<kNearTangentFirst>(arc1, arc2, p1x, p1y, p2x, p2y);
    if (found > 0) return found;
    double s1 = 0, e1 = 0, size1 = 0, s2 = 0, e2 = 0, size2 = 0;
    const bool off1 = EndsOffOneCircle(arc1, s1, e1, size1), off2 = EndsOffOneCircle(arc2, s2, e2, size2);
    if (!off1 && !off2) return found;
    const double d = std::hypot(arc2.NearCx() - arc1.NearCx(), arc2.NearCy() - arc1.NearCy());
    const double margin = 1e-9 * (size1 + size2);
    const auto mayMeet = [&](double r1, double r2) { return d <= r1 + r2 + margin && d >= std::fabs(r1 - r2) - margin; };
    std::optional<DecArc> back1, back2;
    if (off1) back1.emplace(arc1.cx, arc1.cy, arc1.x2, arc1.y2, arc1.x1, arc1.y1, -arc1.sweep);
    if (off2) back2.emplace(arc2.cx, arc2.cy, arc2.x2, arc2.y2, arc2.x1, arc2.y1, -arc2.sweep);
    using Tried = std::tuple<const DecArc*, const DecArc*, double, double>;
    const DecArc* b1 = back1 ? &*back1 : nullptr;
    const DecArc* b2 = back2 ? &*back2 : nullptr;
    for (const auto& [a, b, r1, r2] : {Tried{b1, &arc2, e1, s2}, Tried{&arc1, b2, s1, e2}, Tried{b1, b2, e1, e2}}) {
        if (a == nullptr || b == nullptr || !mayMeet(r1, r2)) continue;
        const int16_t n = ArcArcIntersects<kNearTangentFirst>(*a, *b, p1x, p1y, p2x, p2y);
        if (n > 0) return n;
    }
    p1x = p1y = p2x = p2y = 0;
    return 0;
}

}  // namespace

int16_t DecFindArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                                Decimal& p2y) {
    return FindArcArcIntersects<false>(arc1, arc2, p1x, p1y, p2x, p2y);
}

int16_t DecFindArcArcIntersectsNearTangent(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y,
                                           Decimal& p2x, Decimal& p2y) {
    return FindArcArcIntersects<true>(arc1, arc2, p1x, p1y, p2x, p2y);
}

int16_t DecFindArcArcIntersects(Decimal c1x, Decimal c1y, Decimal s1x, Decimal s1y, Decimal e1x, Decimal e1y,
                                Decimal sweep1, Decimal c2x, Decimal c2y, Decimal s2x, Decimal s2y, Decimal e2x,
                                Decimal e2y, Decimal sweep2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y) {
    return DecFindArcArcIntersects(DecArc(c1x, c1y, s1x, s1y, e1x, e1y, sweep1),
                                   DecArc(c2x, c2y, s2x, s2y, e2x, e2y, sweep2), p1x, p1y, p2x, p2y);
}

DecPoint DecPointOffset(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal d) {
    MORV_TRACE("DecPointOffset");
    const Decimal dx = bx - ax, dy = by - ay;
    Decimal nx = dy, ny = -dx;
    const Decimal length = Sqrt(ny * ny + nx * nx);
    nx = nx / length;
    ny = ny / length;
    nx = d * nx;
    ny = d * ny;
    return {ax + nx, ay + ny};
}

}  // namespace morv
