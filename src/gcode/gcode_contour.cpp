// The contour in depth passes (the cut of an indexed rotary entry, type 9)
// and its repetition at every index position of the rotary A axis.
#include <cmath>
#include <string>

#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_depth_cut.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "toolpath/value_rules.h"

namespace morv {

namespace {

void XYWords(GcodeWords& w, const Point3& p) { w.C('X', p.x).C('Y', p.y); }

void CutContour(EntryWriter& writer, const ElementList& chain, bool startsAtOrigin) {
    DepthCutStyle style;
    style.moveWords = XYWords;
    style.startsAtOrigin = startsAtOrigin;
    CutInDepthPasses(writer, chain, style);
}

}  // namespace

void EntryWriter::WriteDepthPassContour(const ElementList& chain) {
    MORV_TRACE("GcodeCon");
    CutContour(*this, chain, program_.State().StartsAtHome);
}

std::string IndexPositionsProblem(const MQEntry& e) {
    if (std::string problem = IndexCountProblem(e.scalestockdia); !problem.empty()) return problem;
    if (!std::isfinite(e.scaleratio1) || !std::isfinite(e.scaleratio2)) {
        return "The start angle and the degrees per index position must be finite numbers";
    }
    return "";
}

void EntryWriter::WriteIndexedRotaryContour(const ElementList& chain) {
    MORV_TRACE("GcodeCon4");
    const MQEntry& e = entry_;
    const std::string problem = IndexPositionsProblem(e);
    if (!problem.empty()) Fail(err::InvalidArgument, problem);
    const int n = static_cast<int>(e.scalestockdia);
    double angle = e.scaleratio1;
    for (int k = 1; k <= n; ++k) {
        if (k > 1) {
            program_.Line(program_.RetractLine());
            angle += e.scaleratio2;
        }
        program_.Line(" ");
        program_.Line(GcodeWords().W("G00").C('A', angle).Text());
        program_.Line(" ");
        // Only the first position may start from the home move of the
        // entry-start block; later ones start where the last contour ended.
        CutContour(*this, chain, k == 1 && program_.State().StartsAtHome);
    }
}

}  // namespace morv
