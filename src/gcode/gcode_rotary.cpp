// The rotary wrap writers (type 8): the wrapped chain in depth passes, one
// chain coordinate in degrees on the A axis.
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_depth_cut.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"

namespace morv {

void EntryWriter::WriteWrap(const ElementList& chain, const char* depthAxis,
                            void (*moveWords)(GcodeWords&, const Point3&)) {
    DepthCutStyle style;
    style.depthAxis = depthAxis;
    style.moveWords = moveWords;
    style.contour = false;
    // The rotary home lines do not say where the chain's origin lies for
    // every setup: the first run always gets its rapid.
    style.startsAtOrigin = false;
    CutInDepthPasses(*this, chain, style);
}

void EntryWriter::WriteWrapAonX(const ElementList& chain) {
    MORV_TRACE("Gcode4thAonX");
    WriteWrap(chain, "Z", [](GcodeWords& w, const Point3& p) { w.C('A', p.y).C('X', p.x); });
}

void EntryWriter::WriteWrapAonY(const ElementList& chain) {
    MORV_TRACE("Gcode4thAonY");
    WriteWrap(chain, "Z", [](GcodeWords& w, const Point3& p) { w.C('A', p.x).C('Y', p.y); });
}

void EntryWriter::WriteWrapHorizontal(const ElementList& chain) {
    MORV_TRACE("Gcode4thAonZ");
    WriteWrap(chain, "X", [](GcodeWords& w, const Point3& p) { w.C('Z', p.y).C('A', p.x); });
}

}  // namespace morv
