#pragma once
// Small builders of chain elements and chains for tests.
#include <cmath>
#include <utility>

#include "core/math_functions.h"
#include "core/records.h"

namespace morv::test {

inline ChainElement Line(double x1, double y1, double x2, double y2, bool cut = true) {
    ChainElement e;
    e.cut = cut;
    e.isline = true;
    e.p1 = {x1, y1, 0};
    e.p2 = {x2, y2, 0};
    return e;
}

// An arc from (x1, y1) to (x2, y2) about (cx, cy); sweep in degrees,
// positive clockwise.
inline ChainElement Arc(double x1, double y1, double x2, double y2, double cx, double cy, double sweep) {
    ChainElement e;
    e.cut = true;
    e.p1 = {x1, y1, 0};
    e.p2 = {x2, y2, 0};
    e.center = {cx, cy, 0};
    e.sweep = sweep;
    return e;
}

// A group chain of these elements, its end points set.
inline GroupChain Chain(ElementList elements, bool closed) {
    GroupChain c;
    c.elements = std::move(elements);
    c.closed = closed;
    c.pt1 = c.elements.front().p1;
    c.pt2 = c.elements.back().p2;
    return c;
}

// A circle of radius R about the origin as n lines, counter-clockwise from
// (R, 0), closed exactly.
inline ElementList CircleOfChords(double R, int n) {
    ElementList c;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n, b = 2 * kPi * (i + 1) / n;
        c.push_back(Line(R * std::cos(a), R * std::sin(a), R * std::cos(b), R * std::sin(b)));
    }
    c.back().p2 = c.front().p1;
    return c;
}

}  // namespace morv::test
