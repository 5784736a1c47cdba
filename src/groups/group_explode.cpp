#include "groups/group_explode.h"

#include <cmath>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"

namespace morv {
namespace {

double R10(double v) { return RoundHalfEven(v, 10); }

void CopyElement(const ChainElement& src, bool select) {
    GroupChain& chain = Cgrp.back();
    chain.elements.push_back(src);
    ChainElement& e = chain.elements.back();
    e.p1.x = R10(e.p1.x);
    e.p1.y = R10(e.p1.y);
    e.p2.x = R10(e.p2.x);
    e.p2.y = R10(e.p2.y);
    e.center.x = R10(e.center.x);
    e.center.y = R10(e.center.y);
    e.sweep = R10(e.sweep);
    e.selected = select;
    if (std::fabs(e.sweep) == 360.0)
        GroupCircletoArcs(static_cast<int>(Cgrp.size()) - 1, static_cast<int>(chain.elements.size()) - 1);
}

}  // namespace

void GroupCircletoArcs(int chain, int element) {
    MORV_TRACE("GroupCircletoArcs");
    ElementList& els = Cgrp[IndexIn(Cgrp, chain)].elements;
    const std::size_t at = IndexIn(els, element);
    if (std::fabs(els[at].sweep) != 360.0) Fail(err::InvalidArgument, "The element is not a full circle");
    els.insert(els.begin() + element + 1, els[at]);
    ChainElement& a = els[at];
    ChainElement& b = els[at + 1];
    a.p2.x = 2 * a.center.x - a.p1.x;
    a.p2.y = 2 * a.center.y - a.p1.y;
    b.p1.x = a.p2.x;
    b.p1.y = a.p2.y;
    const double half = a.sweep == 360.0 ? 180.0 : -180.0;
    a.sweep = half;
    b.sweep = half;
}

void ExplodeChain(int slot, bool append, bool select) {
    MORV_TRACE("ExplodeChain");
    const ElementList& src = ShapeSlots[IndexIn(ShapeSlots, slot)].chain;
    if (!append) Cgrp.clear();
    bool inChain = false;
    double startX = 0, startY = 0;
    auto startChain = [&](const ChainElement& e) {
        startX = R10(e.p1.x);
        startY = R10(e.p1.y);
        Cgrp.emplace_back();
        CopyElement(e, select);
    };
    for (const ChainElement& e : src) {
        if (e.skip) continue;
        if (!inChain) {
            if (!e.cut) continue;
            inChain = true;
            startChain(e);
            continue;
        }
        if (!e.cut) {
            inChain = false;
            continue;
        }
        if (R10(e.p2.x) == startX && R10(e.p2.y) == startY) {
            Cgrp.back().closed = true;
            inChain = false;
            CopyElement(e, select);
            continue;
        }
        const ChainElement& last = Cgrp.back().elements.back();
        if (R10(e.p1.x) != R10(last.p2.x) || R10(e.p1.y) != R10(last.p2.y)) {
            startChain(e);
            continue;
        }
        CopyElement(e, select);
    }
}

}  // namespace morv
