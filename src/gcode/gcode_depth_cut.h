#pragma once
// The depth-pass cut shared by the contour writer and the rotary wrap
// writers: the runs of cutting elements of a chain cut from the material
// top down to the full depth, with rapids to every run start, plunges at the
// plunge feed and feed moves along the elements.
#include <string>

#include "core/records.h"

namespace morv {

class EntryWriter;
class GcodeWords;

struct DepthCutStyle {
    // Letter of the depth axis: "Z", or "X" for a horizontal head.
    std::string depthAxis = "Z";
    // The two move words of a point: "X1.0000 Y2.0000" for a flat contour.
    void (*moveWords)(GcodeWords& w, const Point3& p) = nullptr;
    // Contour: arcs, a feed word on every move (following the element's
    // feed percentage) and, in the sequence "All seg. per step", speed words
    // following its speed percentage. Otherwise (rotary wrap): straight
    // moves only, the feed word on the first move after a plunge.
    bool contour = true;
    // The machine is known to stand over X0 Y0 of the chain: a run that
    // starts there needs no rapid. Otherwise the first run always gets one.
    bool startsAtOrigin = false;
};

// Cuts the chain for the writer's entry in the sequence of its multistrat:
// 0 "All seg. per step" (all runs at each depth), otherwise "Each seg. to
// depth" (each run through all depths before the next). Throws MorvError
// when the chain is empty or the depth passes are invalid.
void CutInDepthPasses(EntryWriter& writer, const ElementList& chain, const DepthCutStyle& style);

// The reason the entry cannot be cut in depth passes, or "": a feed or
// plunge rate not above 0, a step of 0 or too many passes.
std::string DepthCutProblem(const MQEntry& e);

}  // namespace morv
