#pragma once
// Small builders of chain elements for the toolpath tests.
#include "core/records.h"
#include "test_chains.h"

namespace morv::test {

inline ChainElement Cut(double x1, double y1, double x2, double y2) { return Line(x1, y1, x2, y2); }

inline ChainElement Jump(double x1, double y1, double x2, double y2, int16_t flag = jfNone) {
    ChainElement e = Cut(x1, y1, x2, y2);
    e.cut = false;
    e.jumpflag = flag;
    return e;
}

}  // namespace morv::test
