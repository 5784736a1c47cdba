#pragma once
// Small builders of elements and groups for the view tests.
#include <vector>

#include "core/globals.h"
#include "core/records.h"
#include "view/recording_gl_sink.h"
#include "view/view_state.h"
#include "test_chains.h"

namespace morv::test {

// An arc from (x1, y1) about (cx, cy) through sweep degrees (clockwise +).
ChainElement Arc(double x1, double y1, double cx, double cy, double sweep, bool cut = true);

inline GroupChain ChainOf(std::initializer_list<ChainElement> els) {
    GroupChain c;
    c.elements = els;
    return c;
}

// What a frame showing w draws of element list id of gl, and what a
// selection pass over the whole of w draws of it (nothing when there is no
// such list).
std::vector<GlShape> DrawnList(const RecordingGlSink& gl, uint32_t id, const ShownWindow& w);
std::vector<GlShape> PickedList(const RecordingGlSink& gl, uint32_t id, const ShownWindow& w);

// The views' tests draw on a grid of 10.
inline void UseTestGrid() { GridSpacing = 10; }

}  // namespace morv::test
