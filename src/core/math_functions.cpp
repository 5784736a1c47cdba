/*
 * Computes distances, angles, crossings and offsets in the plane, and builds fixed-point rotation
 * matrices. GetAbsAngle turns a point into a direction as seen from an origin by way of GetAngle,
 * which feeds the cross and dot products to ATan2 and converts the result with RtD. PointOnArc
 * compares such directions, and FindLineArcIntersects uses it to keep only those crossings with
 * the full circle that lie on the arc. Many comparisons are made after rounding to a fixed number
 * of decimals, so those digits decide what counts as touching. No state is kept between calls.
 */
#include "core/math_functions.h"

#include <cmath>

#include "core/numtext.h"
#include "core/tracer.h"

namespace morv {

namespace {
// A result that is not a finite number is an error, never a value.
double Checked(double v) {
    if (std::isnan(v)) Fail(err::InvalidArgument, "Invalid procedure call or argument");
    if (std::isinf(v)) Fail(err::Overflow, "Overflow");
    return v;
}
// Checks the two plane coordinates and returns the point with its third component set to 0,
// whatever it was before.
Point3 Checked(const Point3& p) {
    Checked(p.x);
    Checked(p.y);
    return Point3{p.x, p.y, 0};
}
}  // namespace

double Arcsin(double x) {
    MORV_TRACE("Arcsin");
    double q = 1 - x * x;
    // q is negative when x is outside -1..1; the NaN test is needed because NaN would pass the
    // comparison.
    if (q < 0 || std::isnan(q)) Fail(err::InvalidArgument, "Invalid procedure call or argument");
    double r = std::sqrt(q);
    // At x = 1 or -1 the quotient below would divide by zero, so the quarter turn is returned
    // directly.
    if (r == 0) return x > 0 ? 1.570796326794895 : -1.570796326794895;
    return Checked(std::atan(x / r));
}

double DtR(double degrees) {
    MORV_TRACE("DtR");
    return Checked(degrees * kDegToRad);
}

double RtD(double radians) {
    MORV_TRACE("RtD");
    return Checked(radians * kRadToDeg);
}

double Distance(const Point3& p1, const Point3& p2) {
    MORV_TRACE("Distance");
    double dy = p2.y - p1.y, dx = p2.x - p1.x;
    return Checked(std::sqrt(dy * dy + dx * dx));
}

// B is the corner: this is the dot product of the arms B-A and B-C, 0 when they are at right
// angles.
double DotProduct(double Ax, double Ay, double Bx, double By, double Cx, double Cy) {
    MORV_TRACE("DotProduct");
    return Checked((Cx - Bx) * (Ax - Bx) + (Cy - By) * (Ay - By));
}

// Signed, despite the name: positive when the turn from arm B-A to arm B-C is counterclockwise.
// GetAngle takes its sign from here.
double CrossProductLength(double Ax, double Ay, double Bx, double By, double Cx, double Cy) {
    MORV_TRACE("CrossProductLength");
    return Checked((Ax - Bx) * (Cy - By) - (Ay - By) * (Cx - Bx));
}

double ATan2(double opp, double adj) {
    MORV_TRACE("ATan2");
    Checked(opp);
    Checked(adj);
    double angle;
    // A nearly vertical direction gets a right angle without the division, which could overflow.
    if (std::fabs(adj) < 1e-18) {
        angle = kPi / 2;
    } else {
        angle = std::fabs(std::atan(Checked(opp / adj)));
    }
    // The angle so far lies in the first quadrant; the signs of adj and opp now move it to its
    // own. For opp = -1, adj = -1: pi/4 becomes 3pi/4, then -3pi/4.
    if (adj < 0) angle = kPi - angle;
    if (opp < 0) angle = -angle;
    return angle;
}

double GetAngle(double Ax, double Ay, double Bx, double By, double Cx, double Cy) {
    MORV_TRACE("GetAngle");
    return RtD(ATan2(CrossProductLength(Ax, Ay, Bx, By, Cx, Cy), DotProduct(Ax, Ay, Bx, By, Cx, Cy)));
}

double GetAbsAngle(const Point3& p, const Point3& origin) {
    MORV_TRACE("GetAbsAngle");
    // The first arm points from the origin along +x, so the result is the counterclockwise
    // direction of p. A point straight below gives -90, returned as 270.
    double a = GetAngle(origin.x + 1, origin.y, origin.x, origin.y, p.x, p.y);
    if (a < 0) a += 360;
    return a;
}

int16_t SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, Point3& out) {
    MORV_TRACE("SegmentsIntersect");
    double dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
    // Cross product of the two directions, 0 when the segments are parallel.
    double den = dy1 * dx2 - dy2 * dx1;
    Checked(den);
    auto eq8 = [](double a, double b) { return RoundHalfEven(a, 8) == RoundHalfEven(b, 8); };
    // Parallel segments meet here only if point 1 coincides with point 4 or point 2 with point 3;
    // otherwise out is left untouched.
    if (RoundHalfEven(den, 8) == 0) {
        if (eq8(x1, x4) && eq8(y1, y4)) {
            out = Point3{x1, y1, 0};
            return 1;
        }
        if (eq8(x2, x3) && eq8(y2, y3)) {
            out = Point3{x2, y2, 0};
            return 1;
        }
        return 0;
    }
    // t is the position along segment 3-4 and s along segment 1-2, each 0 to 1 within its segment.
    // For (0,0)-(2,2) and (0,2)-(2,0), den is 8, both are 0.5 and the crossing is (1,1).
    double t = RoundHalfEven(((x1 - x3) * dy1 + (y3 - y1) * dx1) / den, 12);
    double s = RoundHalfEven(((x3 - x1) * dy2 + (y1 - y3) * dx2) / (dy2 * dx1 - dy1 * dx2), 12);
    // out is set even when the result is 0: it then holds the crossing of the two extended lines.
    out = Checked(Point3{RoundHalfEven(x1 + s * dx1, 8), RoundHalfEven(y1 + s * dy1, 8), 0});
    return (t >= 0 && t <= 1 && s >= 0 && s <= 1) ? 1 : 0;
}

int16_t FindLineArcIntersects(const Point3& centre, const Point3& start, const Point3& end, double sweep,
                              const Point3& L1, const Point3& L2, Point3& out1, Point3& out2) {
    MORV_TRACE("FindLineArcIntersects");
    double r = std::fabs(Distance(centre, end));
    double dx = L2.x - L1.x, dy = L2.y - L1.y;
    // Coefficients of a*t*t + b*t + c = 0, whose roots are the places on the line L1 + t*(L2 - L1)
    // at distance r from the centre. A line from (-2,0) to (2,0) through a unit circle at the
    // origin gives 16, -16, 3, so D = 64 and t = 0.75 and 0.25.
    double a = dx * dx + dy * dy;
    double b = 2 * ((L1.x - centre.x) * dx + (L1.y - centre.y) * dy);
    double c = (L1.x - centre.x) * (L1.x - centre.x) + (L1.y - centre.y) * (L1.y - centre.y) - r * r;
    double D = RoundHalfEven(Checked(b * b - 4 * a * c), 3);
    int16_t count = 0;
    out1 = Point3{};
    out2 = Point3{};
    // A line of practically no length is turned away before the divisions by 2 * a.
    if (D < 0 || a <= 1e-13) return 0;
    // D was rounded to three decimals, so a near miss or a very shallow cut counts as a single
    // touching point.
    if (D == 0) {
        double t = RoundHalfEven(-b / (2 * a), 5);
        if (t >= 0 && t <= 1) {
            out1 = Point3{L1.x + t * dx, L1.y + t * dy, 0};
            if (PointOnArc(centre, start, end, sweep, out1)) count = 1;
        }
        return count;
    }
    double sq = std::sqrt(D);
    double t1 = RoundHalfEven((-b + sq) / (2 * a), 5);
    // The root nearer L2 is tried first. Rely only on as many out points as the count says: a
    // candidate that is off the arc can remain in out1.
    if (t1 >= 0 && t1 <= 1) {
        out1 = Point3{L1.x + t1 * dx, L1.y + t1 * dy, 0};
        if (PointOnArc(centre, start, end, sweep, out1)) count = 1;
    }
    double t2 = RoundHalfEven((-b - sq) / (2 * a), 5);
    if (t2 >= 0 && t2 <= 1) {
        Point3 p{L1.x + t2 * dx, L1.y + t2 * dy, 0};
        // When the first root gave nothing, the second takes out1, so a single hit is found there.
        if (count == 0) {
            out1 = p;
            if (PointOnArc(centre, start, end, sweep, out1)) count = 1;
        } else {
            out2 = p;
            if (PointOnArc(centre, start, end, sweep, out2)) count = 2;
        }
    }
    return count;
}

Point3 PointOffset(const Point3& p1, const Point3& p2, double d) {
    MORV_TRACE("PointOffset");
    double dx = p2.x - p1.x, dy = p2.y - p1.y;
    double len = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction. Without this test 0 / 0 would be reported by Checked as
    // an invalid argument instead of an overflow.
    if (len == 0) Fail(err::Overflow, "Overflow");
    // The offset is square to p1-p2, to the right of that direction for positive d: from (0,0)
    // towards (1,0) with d = 2 it gives (0,-2).
    return Checked(Point3{p1.x + d * dy / len, p1.y - d * dx / len, 0});
}

Point3 AxelOffset(const Point3& p1, const Point3& p2, double d) {
    MORV_TRACE("AxelOffset");
    double dx = p2.x - p1.x, dy = p2.y - p1.y;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) Fail(err::Overflow, "Overflow");
    // Moves from p1 along the line towards p2; a negative d goes the other way.
    return Checked(Point3{p1.x + d * dx / len, p1.y + d * dy / len, 0});
}

Point3 LineMidPoint(const Point3& p1, const Point3& p2) {
    MORV_TRACE("LineMidPoint");
    return Checked(Point3{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0});
}

Point3 ArcMidPoint(const Point3& start, const Point3& centre, double sweep) {
    MORV_TRACE("ArcMidPoint");
    return Checked(ArcPoint(start, centre, sweep / 2));
}

Point3 ArcPoint(const Point3& start, const Point3& centre, double degrees) {
    // With the quarter turn taken off, the sine is minus the cosine of the sweep and the cosine is
    // its sine, which makes the formula below a clockwise rotation. Start (1,0) about (0,0)
    // through 90 gives (0,-1).
    double a = DtR(degrees - 90);
    double s = std::sin(a), c = std::cos(a);
    return Point3{centre.x + s * (centre.x - start.x) - c * (centre.y - start.y),
                  centre.y + c * (centre.x - start.x) + s * (centre.y - start.y), 0};
}

bool PointOnArc(const Point3& centre, const Point3& start, const Point3& end, double sweep, const Point3& p) {
    MORV_TRACE("PointOnArc");
    bool cw = sweep >= 0;
    // Points at either end are accepted by position, before rounding of angles can exclude them.
    // Past these tests only the direction is compared, not the distance from the centre.
    if (std::fabs(start.x - p.x) < 1e-5 && std::fabs(start.y - p.y) < 1e-5) return true;
    if (std::fabs(end.x - p.x) < 1e-5 && std::fabs(end.y - p.y) < 1e-5) return true;
    double aS = RoundHalfEven(GetAbsAngle(start, centre), 8);
    double aP = RoundHalfEven(GetAbsAngle(p, centre), 8);
    // Angles grow counterclockwise while a positive sweep is clockwise, hence the subtraction.
    double aE = RoundHalfEven(aS - sweep, 8);
    if (aS == 360) aS = 0;
    if (aP == 360) aP = 0;
    // A clockwise arc running through direction 0 is tested as two ranges: start 30 and sweep 90
    // give -60, so 0..30 and 300..360.
    if (aE < 0) {
        aE += 360;
        return (0 <= aP && aP <= aS) || (aE <= aP && aP < 360);
    }
    // The same for a counterclockwise arc: start 300 and sweep -90 give 390, so 300..360 and
    // 0..30.
    if (aE >= 360) {
        aE -= 360;
        return (aS <= aP && aP <= 360) || (0 <= aP && aP <= aE);
    }
    return cw ? (aE <= aP && aP <= aS) : (aS <= aP && aP <= aE);
}

FIXED DoubleToFixed(double x) {
    FIXED f;
    // The whole part is rounded down and the fraction is added to it, also below zero: -0.5 is
    // stored as -1 and 32768/65536.
    f.value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(std::floor(x)) & 0xFFFF));
    f.fract = static_cast<uint16_t>(static_cast<int64_t>(std::nearbyint(x * 65536.0)) & 0xFFFF);
    return f;
}

double FixedToDouble(FIXED f) { return f.value + f.fract / 65536.0; }

float DegToRadSingle(float degrees) { return degrees * 0.0174533f; }

MAT2 IdentityMat2() {
    MAT2 m;
    m.eM11.value = 1;
    m.eM22.value = 1;
    return m;
}

MAT2 RotationMat2(float angle) {
    MAT2 m = IdentityMat2();
    // The angle is in radians. Rounding to two decimals turns the tiny remainder of a right angle
    // into 0; a tiny negative one would otherwise be floored to a whole part of -1.
    double c = RoundHalfEven(std::cos(static_cast<double>(angle)), 2);
    double s = RoundHalfEven(std::sin(static_cast<double>(angle)), 2);
    m.eM11 = DoubleToFixed(c);
    m.eM12 = DoubleToFixed(-s);
    m.eM21 = DoubleToFixed(s);
    m.eM22 = DoubleToFixed(c);
    return m;
}

}  // namespace morv
