#include "groups/group_explode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"

namespace morv {
namespace {

double R10(double v) { return RoundHalfEven(v, 10); }

// An element as the group holds it: X, Y and sweep rounded, selected or
// not.
void RoundElement(ChainElement& e, bool select) {
    e.p1.x = R10(e.p1.x);
    e.p1.y = R10(e.p1.y);
    e.p2.x = R10(e.p2.x);
    e.p2.y = R10(e.p2.y);
    e.center.x = R10(e.center.x);
    e.center.y = R10(e.center.y);
    e.sweep = R10(e.sweep);
    e.selected = select;
}

// Splits the full circle at els[at] into two half arcs.
void CircleToArcs(ElementList& els, std::size_t at) {
    els.insert(els.begin() + static_cast<std::ptrdiff_t>(at) + 1, els[at]);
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

void CopyElement(GroupChain& chain, const ChainElement& src, bool select) {
    chain.elements.push_back(src);
    ChainElement& e = chain.elements.back();
    RoundElement(e, select);
    if (std::fabs(e.sweep) == 360.0) CircleToArcs(chain.elements, chain.elements.size() - 1);
}

// Whether the path that goes on after src[closing], which ends at the start
// of its chain (sx, sy), leaves from there and comes back to it before it
// breaks: a hole drawn from the joint where it touches the outline, or
// loops about one joint. The loop and what follows are then one chain,
// offset as one outline, not pieces each taken alone (the hole would be
// left out). A point at the joint, or a path that goes away for good, is
// not such a return.
bool GoesOnAndComesBack(const ElementList& src, std::size_t closing, double sx, double sy) {
    double lastX = sx, lastY = sy;
    bool first = true;
    for (std::size_t k = closing + 1; k < src.size(); ++k) {
        const ChainElement& e = src[k];
        if (e.skip) continue;
        if (!e.cut) return false;
        const double x1 = R10(e.p1.x), y1 = R10(e.p1.y), x2 = R10(e.p2.x), y2 = R10(e.p2.y);
        if (x1 != lastX || y1 != lastY) return false;
        if (first && e.isline && x1 == x2 && y1 == y2) return false;
        first = false;
        if (x2 == sx && y2 == sy) return true;
        lastX = x2;
        lastY = y2;
    }
    return false;
}

// Splits src into the chains ExplodeChain makes: paths of cutting elements
// between jumps (skipped elements ignored), a path ending at its own start
// closing its chain unless it goes on from there and comes back to it
// (GoesOnAndComesBack), and a path that breaks (at the rounding of the
// group) going on in a new chain. Calls start(e) for the first element of
// each chain and add(e, closes) for each further one.
template <class Start, class Add>
void SplitChains(const ElementList& src, Start start, Add add) {
    bool inChain = false;
    double startX = 0, startY = 0, lastX = 0, lastY = 0;
    for (std::size_t k = 0; k < src.size(); ++k) {
        const ChainElement& e = src[k];
        if (e.skip) continue;
        if (!inChain && !e.cut) continue;
        if (!e.cut) {
            inChain = false;
            continue;
        }
        const double endX = R10(e.p2.x), endY = R10(e.p2.y);
        if (inChain && endX == startX && endY == startY) {
            inChain = GoesOnAndComesBack(src, k, startX, startY);
            add(e, !inChain);
        } else if (inChain && R10(e.p1.x) == lastX && R10(e.p1.y) == lastY) {
            add(e, false);
        } else {
            inChain = true;
            startX = R10(e.p1.x);
            startY = R10(e.p1.y);
            start(e);
        }
        // A copied element ends at its end rounded, a circle split in two
        // included; the next one must start there.
        lastX = R10(endX);
        lastY = R10(endY);
    }
}

// The size of each chain src makes, and whether the last one closes.
struct ChainSizes {
    std::vector<uint32_t> sizes;
    bool lastCloses = false;
};
ChainSizes SizesOf(const ElementList& src) {
    ChainSizes c;
    auto size = [](const ChainElement& e) { return std::fabs(R10(e.sweep)) == 360.0 ? 2u : 1u; };
    SplitChains(
        src,
        [&](const ChainElement& e) {
            c.sizes.push_back(size(e));
            c.lastCloses = false;
        },
        [&](const ChainElement& e, bool closes) {
            c.sizes.back() += size(e);
            c.lastCloses = closes;
        });
    return c;
}

// Appends the chains of src to `into`, each copied into one block of the
// size it needs: a drawing of a million chains holds nothing spare.
void AppendChains(const ElementList& src, const std::vector<uint32_t>& sizes, bool select, Group& into) {
    std::size_t next = 0;
    SplitChains(
        src,
        [&](const ChainElement& e) {
            into.emplace_back().elements.reserve(sizes[next++]);
            CopyElement(into.back(), e, select);
        },
        [&](const ChainElement& e, bool closes) {
            if (closes) into.back().closed = true;
            CopyElement(into.back(), e, select);
        });
}

}  // namespace

void GroupCircletoArcs(int chain, int element) {
    MORV_TRACE("GroupCircletoArcs");
    ElementList& els = Cgrp[IndexIn(Cgrp, chain)].elements;
    const std::size_t at = IndexIn(els, element);
    if (std::fabs(els[at].sweep) != 360.0) Fail(err::InvalidArgument, "The element is not a full circle");
    CircleToArcs(els, at);
}

void ExplodeChain(int slot, bool append, bool select) {
    MORV_TRACE("ExplodeChain");
    const ElementList& src = ShapeSlots[IndexIn(ShapeSlots, slot)].chain;
    if (!append) Cgrp.clear();
    AppendChains(src, SizesOf(src).sizes, select, Cgrp);
}

void AppendChainsOf(ElementList& elements, bool select) { AppendChainsOf(elements, select, Cgrp); }

void AppendChainsOf(ElementList& elements, bool select, Group& into) {
    MORV_TRACE("ExplodeChain");
    const ChainSizes c = SizesOf(elements);
    // One chain of every element after a leading jump, none a full circle
    // (which would become two), takes the list over: a chain of millions of
    // elements is not held twice.
    const std::size_t first = !elements.empty() && !elements.front().cut ? 1 : 0;
    const bool whole = c.sizes.size() == 1 && c.sizes[0] == elements.size() - first &&
                       std::all_of(elements.begin(), elements.end(), [](const ChainElement& e) { return !e.skip; });
    if (!whole) {
        AppendChains(elements, c.sizes, select, into);
        return;
    }
    if (first) elements.erase(elements.begin());
    for (ChainElement& e : elements) RoundElement(e, select);
    GroupChain& chain = into.emplace_back();
    chain.elements = std::move(elements);
    chain.closed = c.lastCloses;
    elements = ElementList{};
}

}  // namespace morv
