#pragma once
// Shared set-up of the group tests: a recording host and element builders.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "groups/groups.h"
#include "groups/recording_group_host.h"
#include "test_chains.h"

namespace morv::test {

inline ChainElement Pt(double x, double y) { return Line(x, y, x, y); }

inline ChainElement Jump(double x1, double y1, double x2, double y2) {
    ChainElement e = Line(x1, y1, x2, y2);
    e.cut = false;
    return e;
}

// A counter-clockwise square of side s from (x, y).
inline ElementList Square(double x, double y, double s) {
    return {Line(x, y, x + s, y), Line(x + s, y, x + s, y + s), Line(x + s, y + s, x, y + s), Line(x, y + s, x, y)};
}

inline GroupChain Chain(ElementList els) {
    GroupChain c;
    c.elements = std::move(els);
    return c;
}

class GroupTest : public ::testing::Test {
protected:
    // Explodes a flat list through slot 0.
    void Explode(ElementList flat, bool append = false, bool select = false) {
        ShapeSlots[0].chain = std::move(flat);
        ExplodeChain(0, append, select);
    }

    RecordingGroupEditorHost host;
    ScopedGroupEditorHost scoped{&host};
};

}  // namespace morv::test
