/*
 * Turns flat entity coordinates into world x and y: an axis triple is built from the extrusion
 * normal, then the point and its elevation are summed along it.
 */
#include "dxf/extrusion.h"

#include <cmath>

#include "core/tracer.h"

namespace morv {
namespace {

bool Unit(Point3& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated test so that a NaN length fails too; v is then left unchanged.
    if (!(len > 0) || !std::isfinite(len)) return false;
    v = Point3{v.x / len, v.y / len, v.z / len};
    return true;
}

OcsMatrix WorldAxes(bool down) {
    return down ? OcsMatrix{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}} : OcsMatrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

}  // namespace

Point3 CrossVecs(const Point3& a, const Point3& b) {
    return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool OcsOnZAxis(const Point3& n) { return std::fabs(n.x) < 0.00001 && std::fabs(n.y) < 0.00001; }

bool OcsMirrors(const Point3& n) { return n.z < 0; }

OcsMatrix SetOCS(const Point3& n) {
    MORV_TRACE("SetOCS");
    if (OcsOnZAxis(n)) return WorldAxes(n.z < 0);
    const Point3 wy{0, 1, 0}, wz{0, 0, 1};
    // Near the z axis, wz and n are almost parallel and their product nearly vanishes, so wy is
    // crossed instead.
    Point3 ax = std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? CrossVecs(wy, n) : CrossVecs(wz, n);
    if (!Unit(ax)) return WorldAxes(false);
    Point3 ay = CrossVecs(n, ax);
    if (!Unit(ay)) return WorldAxes(false);
    return OcsMatrix{ax, ay, n};
}

void OCStransform(const Point3& n, double elevation, double& x, double& y) {
    MORV_TRACE("OCStransform");
    const OcsMatrix m = SetOCS(n);
    // With n (1,0,0), x 5, y 2 and elevation 3 give world (3,5).
    const double wx = x * m.ax.x + y * m.ay.x + elevation * m.n.x;
    const double wy = x * m.ax.y + y * m.ay.y + elevation * m.n.y;
    x = wx;
    y = wy;
}

}  // namespace morv
