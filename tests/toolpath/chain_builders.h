#pragma once
// Small builders of chain elements for the toolpath tests.
#include "core/records.h"

namespace morv::test {

inline ChainElement Cut(double x1, double y1, double x2, double y2) {
    ChainElement e;
    e.cut = true;
    e.isline = true;
    e.p1 = {x1, y1, 0};
    e.p2 = {x2, y2, 0};
    return e;
}

inline ChainElement Jump(double x1, double y1, double x2, double y2, int16_t flag = jfNone) {
    ChainElement e = Cut(x1, y1, x2, y2);
    e.cut = false;
    e.jumpflag = flag;
    return e;
}

inline ChainElement Arc(double x1, double y1, double x2, double y2, double cx, double cy, double sweep) {
    ChainElement e = Cut(x1, y1, x2, y2);
    e.isline = false;
    e.center = {cx, cy, 0};
    e.sweep = sweep;
    return e;
}

}  // namespace morv::test
