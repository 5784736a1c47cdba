#include "toolpath/decimal_angles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "core/math_functions.h"
#include "core/tracer.h"
#include "toolpath/decimal_wide.h"
#include "toolpath/exact_path.h"

namespace morv {

using namespace geometry_detail;

namespace {

// The double constants as the Decimals they turn into wherever they meet a
// Decimal, converted once.
const Decimal kDecPi(kPi);
const Decimal kDecHalfPi(kPi / 2);
const Decimal kDecRadToDeg(kRadToDeg);
const Decimal kAtanZero(1e-18);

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
// even by RoundDroppingDigits, as operator* rounds: the same steps here
// without its tests and lookups. Nothing for other values.
[[gnu::always_inline]] inline std::optional<Decimal> RadiansInDegrees(const Decimal& r, bool negative) {
    constexpr uint64_t kRadToDegCoefficient = 572957795130824;  // kDecRadToDeg's coefficient, scale 13
    const UInt128 m = r.Coefficient();
    const int scale = r.Scale() + 13;
    if ((m >> 50) != 0) return std::nullopt;
    const UInt128 p = m * kRadToDegCoefficient;
    const bool sign = negative != r.IsNegative();
    if (scale <= Decimal::kMaxScale && p < Decimal::kCoefficientLimit) return Decimal::FromParts(p, scale, sign);
    const unsigned drop = scale > Decimal::kMaxScale ? static_cast<unsigned>(scale - Decimal::kMaxScale) : 1;
    decimal_detail::Coefficient96 c;
    if (!decimal_detail::RoundDroppingDigits(static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p), drop, c))
        return std::nullopt;  // (never, as above)
    return Decimal::FromParts((UInt128(c.high) << 64) | c.low, scale - static_cast<int>(c.drop), sign);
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
        if (QuickPathsAllowed())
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
    if (quick_ && QuickPathsAllowed()) {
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

}  // namespace morv
