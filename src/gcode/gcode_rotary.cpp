// The rotary wrap writers (type 8): the wrapped chain in depth passes, one
// chain coordinate in degrees on the A axis.
#include "core/globals.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_depth_cut.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"

namespace morv {

namespace {

void CutWrap(const char* depthAxis, void (*moveWords)(GcodeWords&, const Point3&)) {
    DepthCutStyle style;
    style.depthAxis = depthAxis;
    style.moveWords = moveWords;
    style.contour = false;
    // The rotary home lines do not say where the chain's origin lies for
    // every setup: the first run always gets its rapid.
    style.startsAtOrigin = false;
    CutInDepthPasses(CurrentEntry(), style);
}

}  // namespace

void Gcode4thAonX() {
    MORV_TRACE("Gcode4thAonX");
    CutWrap("Z", [](GcodeWords& w, const Point3& p) { w.C('A', p.y).C('X', p.x); });
}

void Gcode4thAonY() {
    MORV_TRACE("Gcode4thAonY");
    CutWrap("Z", [](GcodeWords& w, const Point3& p) { w.C('A', p.x).C('Y', p.y); });
}

void Gcode4thAonZ() {
    MORV_TRACE("Gcode4thAonZ");
    CutWrap("X", [](GcodeWords& w, const Point3& p) { w.C('Z', p.y).C('A', p.x); });
}

}  // namespace morv
