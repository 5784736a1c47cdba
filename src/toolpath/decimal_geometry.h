#pragma once
// The offsetting engine's geometry in Decimal arithmetic.
//
// Angles are degrees except DecATan2 (radians). An arc is passed as seven
// values: centre x, centre y, start x, start y, end x, end y and its sweep in
// degrees (positive clockwise). Points are compared exactly, except where a
// function states a tolerance. Every intermediate difference, product,
// quotient and sum is a Decimal (one rounding each); square roots and
// arctangents are taken in double and converted back with 15 significant
// digits. pi is kPi (3.14159265358979) and radians turn into degrees by
// kRadToDeg (57.29577951308238), both from core/math_functions.h.
//
// An arithmetic failure (overflow, division by zero) throws MorvError to the
// caller; out-parameters keep what was written to them before it.
#include <array>
#include <cstdint>

#include "toolpath/decimal.h"
#include "toolpath/offset_records.h"

namespace morv {

// +1 (clockwise, or no area) or -1 (counter-clockwise) for the polygon of
// the start of element 0 and the end of every element, with the area between
// every arc and its chord added. The closing edge back to the start is added only when `side` (the
// running offsetting's OffsetSideCode) is osLeft or osRight. A single element
// is +1; an empty list fails with err::SubscriptOutOfRange.
int16_t DecCalcHand(const ProfileList& list, int16_t side);

// 1 when segment 1 (x1,y1)-(x2,y2) meets segment 2 (x3,y3)-(x4,y4), ends
// included, else 0. (ix, iy) receives the crossing point of the two lines,
// also when it lies outside the segments. Parallel segments (exactly) meet
// only when the second ends where the first starts or starts where the first
// ends; then (ix, iy) is that point, otherwise it is not written.
int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, Decimal& ix, Decimal& iy);

// A segment's run: its end less its start, in x and in y, kept for the
// crossings of a segment with more than one other.
struct DecRun {
    [[gnu::always_inline]] DecRun(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2)
        : dx(Decimal::InlineDifference(x2, x1)), dy(Decimal::InlineDifference(y2, y1)) {}
    Decimal dx, dy;
};
// A segment's run with its squared length dx^2 + dy^2, made when first
// asked for, kept for the meetings of a segment with more than one arc.
// (Taken the other way round, the run is the same digits negated, and the
// squared length the same.)
struct DecSquaredRun : DecRun {
    DecSquaredRun(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2);
    [[gnu::always_inline]] const Decimal& SquaredLength() const {
        if (!haveSquared_) {
            squared_ = Decimal::InlineSum(Decimal::InlineProduct(dx, dx), Decimal::InlineProduct(dy, dy));
            haveSquared_ = true;
        }
        return squared_;
    }

private:
    mutable Decimal squared_;
    mutable bool haveSquared_ = false;
};
// DecFindSegSegIntersect of segments whose runs are given: the same result
// and point.
int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, const DecRun& run1, const DecRun& run2, Decimal& ix, Decimal& iy);
// The same, with doubles of the ends (x1, y1, ..., y4), each within 1e-15
// of its end's magnitude (as the rough doubles are), which tell most
// crossings clearly inside both segments without the exact tests.
int16_t DecFindSegSegIntersect(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2,
                               const Decimal& x3, const Decimal& y3, const Decimal& x4, const Decimal& y4,
                               const DecRun& run1, const DecRun& run2, const std::array<double, 8>& ends, Decimal& ix,
                               Decimal& iy);

// The number of points (0, 1 or 2) where the segment (lx1,ly1)-(lx2,ly2)
// meets the arc, in (p1x, p1y) and (p2x, p2y); all four are set to 0 first.
// The radius is taken at the arc's end point. A segment whose squared length
// is at most 1e-07 meets nothing. A root inside the segment whose point is
// not on the arc leaves its point written but uncounted.
int16_t DecFindLineArcIntersects(Decimal cx, Decimal cy, Decimal ax1, Decimal ay1, Decimal ax2, Decimal ay2,
                                 Decimal sweep, Decimal lx1, Decimal ly1, Decimal lx2, Decimal ly2, Decimal& p1x,
                                 Decimal& p1y, Decimal& p2x, Decimal& p2y);

// The number of points (0, 1 or 2) where two arcs meet, in (p1x, p1y) and
// (p2x, p2y); all four are set to 0 first. Radii are taken at the start
// points (where the arcs meet nowhere so and an arc's end lies off the
// circle through its start, at its end as well: see the definition).
// Concentric circles, circles apart and one inside the other meet nowhere;
// tangent circles test their single point once.
int16_t DecFindArcArcIntersects(Decimal c1x, Decimal c1y, Decimal s1x, Decimal s1y, Decimal e1x, Decimal e1y,
                                Decimal sweep1, Decimal c2x, Decimal c2y, Decimal s2x, Decimal s2y, Decimal e2x,
                                Decimal e2y, Decimal sweep2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);

// An arc as the intersection tests take it (its seven values), with what
// they need of it worked out once for every test it meets: its values in
// double, the direction of its start in double with the uncertainty of that
// direction, and its exact radii at the start and at the end (each made on
// first use, within the test that asks for it, so that a failure to make it
// is that test's failure as before).
class DecArc {
public:
    DecArc(const Decimal& cx, const Decimal& cy, const Decimal& x1, const Decimal& y1, const Decimal& x2,
           const Decimal& y2, const Decimal& sweep);

    Decimal cx, cy, x1, y1, x2, y2, sweep;

    const Decimal& StartRadius() const;
    const Decimal& EndRadius() const;
    // The squared distances from the centre to the start and to the end in
    // Decimal (dx * dx + dy * dy of the exact differences), each made once.
    const Decimal& StartSquaredRadius() const;
    const Decimal& EndSquaredRadius() const;
    // The nearest double of StartRadius (made with it).
    double NearStartRadius() const;

    // 1 when the point whose coordinates are (px, py) in double (the
    // nearest doubles of exact ones, or doubles within three units in the
    // last place of them, as ToDoubleRough gives) certainly passes
    // DecPointOnArc, 0 when
    // it certainly fails it, -1 when only the exact test can tell. Where it
    // answers, DecPointOnArc would give the same answer without failing.
    int QuickOnArc(double px, double py) const;
    // Whether QuickOnArc tells 0 of every point within `err` (in x and in y)
    // of (x, y), so that a point whose exact coordinates' nearest doubles lie
    // there certainly fails DecPointOnArc. False where that is not certain.
    bool ClearlyOffNear(double x, double y, double err) const;

    // The nearest doubles of cx, cy, x1, y1, x2 and y2 (made when asked).
    double NearX1() const { return x1.ToDouble(); }
    double NearY1() const { return y1.ToDouble(); }
    double NearCx() const { return cx.ToDouble(); }
    double NearCy() const { return cy.ToDouble(); }
    double NearX2() const { return x2.ToDouble(); }
    double NearY2() const { return y2.ToDouble(); }
    // Doubles within three units in the last place of cx, cy and x2, y2
    // (made with the arc, as ToDoubleRough makes them).
    double RoughCx() const { return cxd_; }
    double RoughCy() const { return cyd_; }
    double RoughX2() const { return x2d_; }
    double RoughY2() const { return y2d_; }

    // A double-double estimate of EndSquaredRadius made without it, and how
    // far EndSquaredRadius may lie from it (negative for no estimate), kept
    // with the arc where it is made: false where none is kept yet.
    bool KeptEndSquaredEstimate(double& hi, double& lo, double& doubt) const {
        hi = endSquaredHi_, lo = endSquaredLo_, doubt = endSquaredDoubt_;
        return haveEndSquaredEstimate_;
    }
    void KeepEndSquaredEstimate(double hi, double lo, double doubt) const {
        endSquaredHi_ = hi, endSquaredLo_ = lo, endSquaredDoubt_ = doubt;
        haveEndSquaredEstimate_ = true;
    }

private:
    double cxd_, cyd_, x1d_, y1d_, x2d_, y2d_;
    double sweepd_;
    double start_;       // the start's direction in degrees, [0, 360)
    double startSlack_;  // how far start_ may lie from the exact direction, degrees
    bool quick_;         // whether QuickOnArc may answer at all
    mutable Decimal startRadius_, endRadius_, startSquared_, endSquared_;
    mutable double nearStartRadius_ = 0;
    mutable bool haveStartRadius_ = false, haveEndRadius_ = false, haveStartSquared_ = false, haveEndSquared_ = false;
    mutable double endSquaredHi_ = 0, endSquaredLo_ = 0, endSquaredDoubt_ = -1;
    mutable bool haveEndSquaredEstimate_ = false;
};

// DecFindLineArcIntersects, DecFindArcArcIntersects and DecPointOnArc of arcs
// made once: the same results, the same out-parameters, the same failures.
int16_t DecFindLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                 const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);
int16_t DecFindArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                                Decimal& p2y);
// The same, for pairs that mostly cross near a tangent (the sides of
// folds): whether the crossings are worked out from the squared radii is
// told from doubles first, where that is clear.
int16_t DecFindArcArcIntersectsNearTangent(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y,
                                           Decimal& p2x, Decimal& p2y);
bool DecPointOnArc(const DecArc& arc, const Decimal& px, const Decimal& py);
// DecFindLineArcIntersects for the offset search, which must find where an
// arc crosses a short line as well: a segment meets nothing only where its
// squared length is at most 1e-16 (a line 1e-8 long). The search reads the
// points counted alone: a root whose point certainly misses the arc may
// leave its point unwritten. Where the arc's start lies off the circle
// through its end and nothing is found on that circle, the circle through
// its start is tried as well (see the definition).
int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);
// The same where doubles within three units in the last place of lx1, ly1,
// lx2 and ly2 (`rough`, in that order) are at hand: the same results, the
// same out-parameters, the same failures.
int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, Decimal& p1x,
                                      Decimal& p1y, Decimal& p2x, Decimal& p2y);
// The same with the segment's run made already: that of (lx1, ly1) to
// (lx2, ly2), or of (lx2, ly2) to (lx1, ly1) where `reversed`.
int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, const DecSquaredRun& run,
                                      bool reversed, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);

// Whether (px, py) is within 5e-11 (in x and in y) of the arc's start or end,
// or lies in the arc's range of directions seen from the centre (its distance
// from the centre is not tested). A full circle (sweep +-360) accepts every
// direction.
bool DecPointOnArc(Decimal cx, Decimal cy, Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal sweep, Decimal px,
                   Decimal py);

// A moved by d at right angles to the direction A->B: to the right for a
// positive d. A = B fails with err::DivisionByZero.
DecPoint DecPointOffset(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal d);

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

// Whether two points agree in x and in y when rounded to `decimals`.
bool DecEqualAt(const DecPoint& a, const DecPoint& b, int decimals);

// The distance from C to P: the differences squared and summed in double,
// the root converted back with 15 significant digits.
Decimal DecRootDistance(const DecPoint& p, const DecPoint& c);

// (A - B) . (C - B).
Decimal DecDotProduct(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy);

// (A - B) x (C - B): positive when C lies counter-clockwise from A seen from B.
Decimal DecCrossProductLength(Decimal ax, Decimal ay, Decimal bx, Decimal by, Decimal cx, Decimal cy);

// The angle of (x, y) in radians, in (-pi, pi]; |x| < 1e-18 counts as 0
// (no division): DecATan2(0, 0) is pi / 2 and DecATan2(0, x < 0) is pi.
Decimal DecATan2(Decimal y, Decimal x);

}  // namespace morv
