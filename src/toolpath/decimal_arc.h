#pragma once
// An arc of the offsetting engine as the geometry takes it, and the test
// of a point on it. An arc is passed as seven values: centre x, centre y,
// start x, start y, end x, end y and its sweep in degrees (positive
// clockwise).
#include "toolpath/decimal.h"

namespace morv {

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

    // (Each made once, out of line; kept ones read inline.)
    const Decimal& StartRadius() const {
        if (!haveStartRadius_) MakeStartRadius();
        return startRadius_;
    }
    const Decimal& EndRadius() const {
        if (!haveEndRadius_) MakeEndRadius();
        return endRadius_;
    }
    // The squared distances from the centre to the start and to the end in
    // Decimal (dx * dx + dy * dy of the exact differences), each made once.
    const Decimal& StartSquaredRadius() const {
        if (!haveStartSquared_) MakeStartSquaredRadius();
        return startSquared_;
    }
    const Decimal& EndSquaredRadius() const {
        if (!haveEndSquared_) MakeEndSquaredRadius();
        return endSquared_;
    }
    // The nearest double of StartRadius (made with it).
    double NearStartRadius() const {
        StartRadius();
        return nearStartRadius_;
    }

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
    void MakeStartRadius() const;
    void MakeEndRadius() const;
    void MakeStartSquaredRadius() const;
    void MakeEndSquaredRadius() const;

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

bool DecPointOnArc(const DecArc& arc, const Decimal& px, const Decimal& py);
// Whether (px, py) is within 5e-11 (in x and in y) of the arc's start or end,
// or lies in the arc's range of directions seen from the centre (its distance
// from the centre is not tested). A full circle (sweep +-360) accepts every
// direction.
bool DecPointOnArc(Decimal cx, Decimal cy, Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal sweep, Decimal px,
                   Decimal py);

}  // namespace morv
