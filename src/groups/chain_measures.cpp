#include "groups/chain_measures.h"

#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"

namespace morv {

double ElementLength(const ChainElement& e) {
    if (e.isline) return std::sqrt((e.p2.y - e.p1.y) * (e.p2.y - e.p1.y) + (e.p2.x - e.p1.x) * (e.p2.x - e.p1.x));
    const double r =
        std::sqrt((e.center.x - e.p1.x) * (e.center.x - e.p1.x) + (e.center.y - e.p1.y) * (e.center.y - e.p1.y));
    return std::fabs(e.sweep) / 360 * 2 * kPi * r;
}

double GrpEleLen(int chain, int element) {
    MORV_TRACE("GrpEleLen");
    GroupChain& c = Cgrp[IndexIn(Cgrp, chain)];
    ChainElement& e = c.elements[IndexIn(c.elements, element)];
    e.elelen = ElementLength(e);
    return e.elelen;
}

namespace {

// Twice the signed area (clockwise positive) between an arc's chord and the
// arc itself. A clockwise arc bulges to the left of its chord, adding to a
// clockwise loop; a counter-clockwise one takes away.
double ArcSegmentTerm(const ChainElement& e) {
    if (e.isline || e.sweep == 0) return 0;
    const double r2 = (e.center.x - e.p1.x) * (e.center.x - e.p1.x) + (e.center.y - e.p1.y) * (e.center.y - e.p1.y);
    const double phi = DtR(std::fabs(e.sweep));
    const double term = r2 * (phi - std::sin(phi));
    return e.sweep > 0 ? term : -term;
}

}  // namespace

int16_t GroupCalcHand(const ElementList& el) {
    MORV_TRACE("GroupCalcHand");
    const std::size_t n = el.size();
    if (n == 0) return 1;
    if (n == 1) return (!el[0].isline && el[0].sweep < 0) ? -1 : 1;
    if (n == 2 && !el[0].isline && std::fabs(el[0].sweep + el[1].sweep) == 360.0) return el[0].sweep < 0 ? -1 : 1;
    // Shoelace over the chain's start and every element's end (twice the
    // clockwise area), then the arcs' bulges.
    double s = (el[0].p2.x - el[0].p1.x) * (el[0].p1.y + el[0].p2.y);
    for (std::size_t k = 0; k + 1 < n; ++k) s += (el[k].p2.y + el[k + 1].p2.y) * (el[k + 1].p2.x - el[k].p2.x);
    for (const ChainElement& e : el) s += ArcSegmentTerm(e);
    return s < 0 ? -1 : 1;
}

}  // namespace morv
