#pragma once
// Angles in Decimal: the quadrant-correct arctangent, dot and cross
// products, the signed angle at a point and the direction of a point seen
// from another. DecATan2 gives radians, the rest degrees. pi is kPi
// (3.14159265358979) and radians turn into degrees by kRadToDeg
// (57.29577951308238), both from core/math_functions.h.
#include <array>

#include "toolpath/decimal.h"

namespace morv {

// The signed angle at B from the ray BA to the ray BC in degrees, in
// (-180, 180], counter-clockwise positive; just above 90 when B is A or C.
Decimal DecGetAngle(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy);
// DecGetAngle of the points A, B, C as they lie (not copied in: for callers
// that ask it often of points they hold).
Decimal DecGetAngleOf(const DecPoint& a, const DecPoint& b, const DecPoint& c);

// DecGetAngleOf(a, b, c) for points c about one b from one a (an arc's start
// about its centre to points on it): what depends on a and b alone made
// once. The same values as DecGetAngleOf. (The points a and b are held by
// reference: they must outlive it.)
class DecAngleFrom {
public:
    DecAngleFrom(const DecPoint& a, const DecPoint& b);
    Decimal To(const DecPoint& c) const;

private:
    const DecPoint* a_;
    const DecPoint* b_;
    // B scaled by 10^28 (magnitudes and signs) and A - B so scaled as
    // double-doubles; false where a point lies too far out for them.
    UInt128 bx_ = 0, by_ = 0;
    bool bxNegative_ = false, byNegative_ = false;
    std::array<double, 2> u_{}, v_{};
    bool quick_ = false;
};

// DecGetAngle works out most angles with fused multiply-add where the
// processor has it; this one always takes plain arithmetic. The values are
// the same either way: for tests of both ways.
Decimal DecGetPlainAngle(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy);

// The direction of P seen from O in degrees counter-clockwise from +x, as a
// double in [0, 360] (360 itself when a tiny negative angle is raised);
// just above 90 when P is O.
double DecGetAbsAngle(Decimal px, Decimal py, Decimal ox, Decimal oy);

// (A - B) . (C - B).
Decimal DecDotProduct(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy);

// (A - B) x (C - B): positive when C lies counter-clockwise from A seen from B.
Decimal DecCrossProductLength(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy);

// The angle of (x, y) in radians, in (-pi, pi]; |x| < 1e-18 counts as 0
// (no division): DecATan2(0, 0) is pi / 2 and DecATan2(0, x < 0) is pi.
Decimal DecATan2(Decimal y, Decimal x);

}  // namespace morv
