#pragma once
// Plane-geometry helpers on points and arcs. Angles are degrees unless noted;
// the plane is y-up; an arc's sweep is positive clockwise. Degenerate input
// that would give NaN or infinity throws MorvError instead of returning it.
#include <cmath>
#include <cstdint>

#include "core/records.h"

namespace morv {

constexpr double kPi = 3.14159265358979;
constexpr double kDegToRad = 0.017453292519943278;
constexpr double kRadToDeg = 57.29577951308238;

// Cosine and sine of an angle in degrees when it is a whole number of right
// angles, exactly (the radian forms miss 0 by 6e-17, which a huge radius
// turns into a visible distance); false, and nothing set, otherwise.
inline bool AxisCosSin(double deg, double& c, double& s) {
    const double q = deg / 90;
    if (!(q == std::floor(q) && std::fabs(q) < 1e15)) return false;
    static constexpr double kCos[4] = {1, 0, -1, 0};
    const int i = static_cast<int>(std::fmod(std::fmod(q, 4) + 4, 4));
    c = kCos[i];
    s = kCos[(i + 3) % 4];
    return true;
}

double Arcsin(double x);
double DtR(double degrees);
double RtD(double radians);
double Distance(const Point3& p1, const Point3& p2);
double DotProduct(double Ax, double Ay, double Bx, double By, double Cx, double Cy);
double CrossProductLength(double Ax, double Ay, double Bx, double By, double Cx, double Cy);
double ATan2(double opp, double adj);
double GetAngle(double Ax, double Ay, double Bx, double By, double Cx, double Cy);
double GetAbsAngle(const Point3& p, const Point3& origin);
int16_t SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, Point3& out);
int16_t FindLineArcIntersects(const Point3& centre, const Point3& start, const Point3& end, double sweep,
                              const Point3& lineStart, const Point3& lineEnd, Point3& out1, Point3& out2);
Point3 PointOffset(const Point3& p1, const Point3& p2, double d);
Point3 AxelOffset(const Point3& p1, const Point3& p2, double d);
Point3 LineMidPoint(const Point3& p1, const Point3& p2);
Point3 ArcMidPoint(const Point3& start, const Point3& centre, double sweep);
// The point an arc from start about centre reaches after sweeping through
// `degrees` (positive clockwise).
Point3 ArcPoint(const Point3& start, const Point3& centre, double degrees);
bool PointOnArc(const Point3& centre, const Point3& start, const Point3& end, double sweep, const Point3& p);

// 16.16 fixed-point numbers and the 2x2 matrix of glyph outlines.
struct FIXED {
    uint16_t fract = 0;
    int16_t value = 0;
    bool operator==(const FIXED&) const = default;
};
struct MAT2 {
    FIXED eM11, eM12, eM21, eM22;
    bool operator==(const MAT2&) const = default;
};
FIXED DoubleToFixed(double x);
double FixedToDouble(FIXED f);
float DegToRadSingle(float degrees);
MAT2 RotationMat2(float angle);
MAT2 IdentityMat2();

}  // namespace morv
