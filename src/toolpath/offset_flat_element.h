// An element of a chain in double, as the nearness tests measure it: its ends, an arc's centre,
// radius and span, and what is measured of it alone (boxes, bounds of its chord, nearness of a point).
#pragma once

#include <array>
#include <cmath>
#include <utility>

#include "core/math_functions.h"

#include "toolpath/decimal.h"
#include "toolpath/offset_records.h"

namespace morv::offset_detail {

// An element in double, for measuring distances.
// A line has its ends only; centre, radius, sweep and angles are an arc's.
struct FlatElement {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cx = 0, cy = 0, r = 0;
    double sweep = 0;  // radians, positive clockwise
    double a1 = 0;     // the direction of the start from the centre, radians
    double r2 = 0;     // the radius at the end (made by NearSource only)
    // Made by NearSource only: the span's bounds as directions, counter-
    // clockwise from `lo` to `hi`, and whether it is narrower than a half
    // turn (1) or wider (2); 0 where the bounds do not decide (see
    // WithinSpan).
    double lox = 0, loy = 0, hix = 0, hiy = 0;
    int span = 0;
    bool line = true;
    // Made by NearSource only: the box of the points near which the
    // element can be found (ArcBox or a box holding it for an arc, its
    // ends' for a line).
    std::array<double, 4> box{};
};

FlatElement Flat(const ProfileElement& e, const FlatElement* before = nullptr, const DecPoint* beforeEnd = nullptr);
// Flat into f, as constructed (not `before`).
void FlatInto(FlatElement& f, const ProfileElement& e, const FlatElement* before, const DecPoint* beforeEnd);
// The rest of f, its ends set, as Flat makes it of the arc e: its centre
// (cx, cy: the nearest doubles of e's), sweep, radius and start direction.
void FlatArcInto(FlatElement& f, const ProfileElement& e, double cx, double cy);

bool NearerToLine(const FlatElement& e, double px, double py, double limit);
bool NearerToArc(const FlatElement& e, double px, double py, double h, double nearer);
std::array<double, 4> ArcBox(const FlatElement& e);
// A box holding ArcBox of an arc, made without its angles from the cosine
// and sine of its sweep (`cosSweep`, `sinSweep`, as std::cos and std::sin
// give them); ArcBox itself where that does not serve.
std::array<double, 4> ArcBoxTurned(const FlatElement& e, double cosSweep, double sinSweep);
// How far from its chord (from its start to its end) the points the
// nearness test takes for an element may lie, beyond rounding: 0 for a line;
// for an arc of up to half a turn its bulge, and how far the end its sweep
// gives lies from its end; infinite for a wider one.
double ChordSlack(const FlatElement& e);
// The largest magnitude among the element's ends, centre and radius.
double Magnitude(const FlatElement& e);
// How far from its chord and how large an element is, as ChordSlack and
// Magnitude give them, and its chord's length.
// For an arc of up to a quarter turn, also the unit directions of its
// span's bounds from its centre (from its start's, and from the one its
// sweep turns that to), and how far its end lies from the end its sweep
// gives (`cone` false where not known).
struct ChordBound {
    double slack = 0, size = 0;
    double len = 0;  // of the chord
    double ux1 = 0, uy1 = 0, ux2 = 0, uy2 = 0, off = 0;
    bool cone = false;
};
ChordBound BoundOf(const FlatElement& e);
// Whether no point of `f` can lie nearer than `nearer` to the source element
// `e` by the nearness test, clearly beyond rounding: its chord lies too far
// from e's, or all of it too far from e's circle.
bool ClearOf(const FlatElement& f, const ChordBound& fb, const FlatElement& e, const ChordBound& eb, double nearer);
// Its ends' box for a line, ArcBox for an arc.
std::array<double, 4> ElementBox(const FlatElement& e);

// Whether a point lies within an arc's span, seen from its centre.
//
// Where NearSource made the span's bounds, a point whose direction lies more
// than 1e-9 radians from both is decided by the cross products with them:
// the angles below and the bounds (the start's direction turned by the
// sweep) are within 1e-14 radians of the exact directions, the products
// within a few 1e-16 of |p - c|, so both ways agree there.
inline bool WithinSpan(const FlatElement& e, double px, double py) {
    if (e.span != 0) {
        const double vx = px - e.cx, vy = py - e.cy;
        const double bound = 1e-9 * (std::fabs(vx) + std::fabs(vy));
        const double fromLo = e.lox * vy - e.loy * vx, toHi = vx * e.hiy - vy * e.hix;
        if (std::fabs(fromLo) > bound && std::fabs(toHi) > bound)
            return e.span == 1 ? fromLo > 0 && toHi > 0 : fromLo > 0 || toHi > 0;
    }
    const double ap = std::atan2(py - e.cy, px - e.cx);
    double turned = (e.a1 - ap) * (e.sweep > 0 ? 1 : -1);
    turned = std::fmod(std::fmod(turned, 2 * kPi) + 2 * kPi, 2 * kPi);
    return turned <= std::fabs(e.sweep);
}

// The point of an element at the share t of its way (0: its start, 1: its end).
std::pair<double, double> PointAlong(const FlatElement& f, double t);
// PointAlong at a half.
std::pair<double, double> Middle(const FlatElement& f);

}  // namespace morv::offset_detail
