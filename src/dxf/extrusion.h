#pragma once
// Points of entities drawn in their own plane (the object coordinate system
// of their extrusion direction, group codes 210/220/230) to world X and Y, by
// the arbitrary axis algorithm of the DXF format.
#include "core/records.h"

namespace morv {

struct OcsMatrix {
    Point3 ax;  // the plane's X axis
    Point3 ay;  // the plane's Y axis
    Point3 n;   // the extrusion direction
};

Point3 CrossVecs(const Point3& a, const Point3& b);

// The axes of the plane of extrusion direction n. A direction on the world
// Z axis (|x| and |y| below 1e-5) gives the world axes, mirrored in X when it
// points down; (0, 0, 0) and any direction whose axes cannot be made unit
// long give the world axes.
OcsMatrix SetOCS(const Point3& n);

// Whether the plane of n, seen from above, is mirrored (its Z points down):
// arcs drawn in it turn the other way in the world.
bool OcsMirrors(const Point3& n);

// Whether n lies on the world Z axis (either way).
bool OcsOnZAxis(const Point3& n);

// Replaces (x, y), a point of the plane at the given elevation, by its world
// X and Y.
void OCStransform(const Point3& n, double elevation, double& x, double& y);

}  // namespace morv
