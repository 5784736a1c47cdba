/*
 * Builds arc elements for the tests and replays one recorded element list into a fresh sink, so
 * calls already held by gl stay out of the returned shapes.
 */
#include "view_fixtures.h"

#include <cmath>

#include "core/math_functions.h"

namespace morv::test {

ChainElement Arc(double x1, double y1, double cx, double cy, double sweep, bool cut) {
    ChainElement e;
    e.cut = cut;
    e.isline = false;
    e.p1 = {x1, y1, 0};
    e.center = {cx, cy, 0};
    e.sweep = sweep;
    // The start turned clockwise by sweep about the centre.
    const double a = DtR(-sweep);
    const double dx = x1 - cx, dy = y1 - cy;
    // From (1, 0) about (0, 0), a sweep of 90 gives a = -90 degrees and ends at (0, -1). A sweep
    // of 360 returns to the start only within rounding, so p2 may not equal p1 exactly.
    e.p2 = {cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a), 0};
    return e;
}

std::vector<GlShape> DrawnList(const RecordingGlSink& gl, uint32_t id, const ShownWindow& w) {
    RecordingGlSink frame;
    if (const ElementArrays* list = gl.Arrays(id)) list->Draw(frame, w);
    return Shapes(frame.calls);
}

std::vector<GlShape> PickedList(const RecordingGlSink& gl, uint32_t id, const ShownWindow& w) {
    RecordingGlSink frame;
    // The pick box is w itself, its corners passed as left, bottom, right, top.
    if (const ElementArrays* list = gl.Arrays(id)) list->DrawPicked(frame, w, {w.left, w.bottom, w.right, w.top});
    return Shapes(frame.calls);
}

}  // namespace morv::test
