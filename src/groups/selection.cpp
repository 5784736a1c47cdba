/*
 * Maintains the `selected` flags that Cgrp carries at two levels, on elements and on chains, and
 * reports on them. Commands that judge elements one by one set the element flags first and then
 * have GroupUpdChainSel derive the chain flags from them. Commands that take whole chains write
 * both levels themselves. Pick numbers tie a click to an element: GroupNumberPicks hands them out
 * and GroupToggleSelect looks them up, so the numbering has to be current when a pick arrives.
 * Flags can also be copied out of a group and put back later, matched purely by position.
 */
#include "groups/selection.h"

#include <algorithm>
#include <string>

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_host.h"

namespace morv {
namespace {

// A point is stored as a cutting line of zero length. The comparison is exact and looks at x and y
// only, so a line that differs just in z counts as a point.
bool IsPoint(const ChainElement& e) { return e.cut && e.isline && e.p1.x == e.p2.x && e.p1.y == e.p2.y; }

// Sweep and coinciding ends are both compared exactly: an arc of 359.9 degrees, or one whose ends
// differ in the last digit, is not a full circle here.
bool IsFullCircle(const ChainElement& e) {
    return e.sweep == 360.0 && e.cut && !e.isline && e.p1.x == e.p2.x && e.p1.y == e.p2.y;
}

// Adds the elements that pass the test of a mode; counts every element.
template <class Test>
int64_t AddElements(Test test) {
    int64_t count = 0;
    for (GroupChain& c : Cgrp) {
        for (ChainElement& e : c.elements)
            if (test(e)) e.selected = true;
        count += static_cast<int64_t>(c.elements.size());
    }
    // The loop touches element flags only; a chain whose last unselected element was just added
    // gets its own flag here.
    GroupUpdChainSel();
    return count;
}

// The chain flag is written directly, so a chain without elements takes `state` too, whereas
// GroupUpdChainSel would leave it unselected.
int64_t SetAll(bool state) {
    int64_t count = 0;
    for (GroupChain& c : Cgrp) {
        for (ChainElement& e : c.elements) e.selected = state;
        count += static_cast<int64_t>(c.elements.size());
        c.selected = state;
    }
    return count;
}

int64_t AddChains(bool closed) {
    int64_t count = 0;
    for (GroupChain& c : Cgrp) {
        if (c.closed != closed) continue;
        c.selected = true;
        for (ChainElement& e : c.elements) e.selected = true;
        // Counts the chains that match even if they were selected before; chains of the other kind
        // are skipped above and add nothing.
        count += static_cast<int64_t>(c.elements.size());
    }
    return count;
}

// Writes both levels together, so for a chain with elements the result agrees with what
// GroupUpdChainSel would derive.
void SetChain(int32_t chain, bool state) {
    GroupChain& c = Cgrp[IndexIn(Cgrp, chain)];
    for (ChainElement& e : c.elements) e.selected = state;
    c.selected = state;
}

}  // namespace

std::string ElementCountText(int64_t count) {
    return "There are " + std::to_string(count) + " elements in the shape.";
}

void GroupSelect(int mode) {
    MORV_TRACE("GroupSelect");
    int64_t count = 0;
    switch (mode) {
        case smAll: count = SetAll(true); break;
        case smNone: count = SetAll(false); break;
        case smInvert:
            for (GroupChain& c : Cgrp) {
                for (ChainElement& e : c.elements) e.selected = !e.selected;
                count += static_cast<int64_t>(c.elements.size());
            }
            // Chain flags are derived again, not inverted: with one of three elements selected the
            // chain is unselected before, and with two of three it is still unselected after.
            GroupUpdChainSel();
            break;
        case smLines: count = AddElements([](const ChainElement& e) { return e.cut && e.isline; }); break;
        case smArcs: count = AddElements([](const ChainElement& e) { return e.cut && !e.isline; }); break;
        case smPoints: count = AddElements(IsPoint); break;
        case smCircles: count = AddElements(IsFullCircle); break;
        case smOpen: count = AddChains(false); break;
        case smClosed: count = AddChains(true); break;
        default: break;
    }
    GroupEditorHost().SetStatusText(ElementCountText(count));
}

void GroupToggleSelect(int32_t id, bool wholeChains, int32_t& lastId, int32_t& firstId) {
    MORV_TRACE("GroupToggleSelect");
    for (GroupChain& c : Cgrp) {
        for (ChainElement& e : c.elements) {
            if (e.pickid != id) continue;
            // The picked element alone decides the new state. With wholeChains a mixed chain
            // therefore becomes uniform: picking a selected element clears the whole chain,
            // picking an unselected one selects it all.
            const bool state = !e.selected;
            e.selected = state;
            // A single toggle leaves the chain's own flag as it was; bringing it in line takes a
            // call of GroupUpdChainSel.
            if (!wholeChains) {
                lastId = firstId = e.pickid;
                return;
            }
            for (ChainElement& m : c.elements) m.selected = state;
            firstId = c.elements.front().pickid;
            lastId = c.elements.back().pickid;
            c.selected = state;
            return;
        }
    }
    lastId = firstId = 0;
}

void GroupMarqueeSelect(const Point3& a, const Point3& b) {
    MORV_TRACE("GroupMarqueeSelect");
    // Sorting the corners per axis lets the rectangle be dragged in any direction.
    const double xlo = std::min(a.x, b.x), xhi = std::max(a.x, b.x);
    const double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
    // Points on the border count as inside. Since just the two ends are tested, an arc that bulges
    // out of the rectangle between them is still selected.
    auto inside = [&](const Point3& p) { return xlo <= p.x && p.x <= xhi && ylo <= p.y && p.y <= yhi; };
    for (GroupChain& c : Cgrp)
        for (ChainElement& e : c.elements)
            if (inside(e.p1) && inside(e.p2)) e.selected = true;
    GroupUpdChainSel();
}

void GroupSelectChain(int32_t chain) {
    MORV_TRACE("GroupSelectChain");
    SetChain(chain, true);
}

void GroupDeselectChain(int32_t chain) {
    MORV_TRACE("GroupDeselectChain");
    SetChain(chain, false);
}

// The test for elements is needed because all_of is true for an empty range, which would mark an
// empty chain as selected.
void GroupUpdChainSel() {
    MORV_TRACE("GroupUpdChainSel");
    for (GroupChain& c : Cgrp)
        c.selected = !c.elements.empty() && std::all_of(c.elements.begin(), c.elements.end(),
                                                        [](const ChainElement& e) { return e.selected; });
}

int32_t GroupNrSelected() {
    MORV_TRACE("GroupNrSelected");
    return static_cast<int32_t>(
        std::count_if(Cgrp.begin(), Cgrp.end(), [](const GroupChain& c) { return c.selected; }));
}

int32_t GroupEleSelected() {
    MORV_TRACE("GroupEleSelected");
    int32_t n = 0;
    for (const GroupChain& c : Cgrp)
        for (const ChainElement& e : c.elements)
            if (e.selected) ++n;
    return n;
}

// Starts at 1, which keeps 0 free as GroupToggleSelect's answer for "no such element". Earlier
// numbers are overwritten.
int32_t GroupNumberPicks() {
    int32_t id = 0;
    for (GroupChain& c : Cgrp)
        for (ChainElement& e : c.elements) e.pickid = ++id;
    return id;
}

// Element flags of all chains go into one flat list in chain order; RestoreSelection walks the
// group in the same order to match them up.
SelectionMarks SelectionOf(const Group& g) {
    SelectionMarks m;
    m.chains.reserve(g.size());
    for (const GroupChain& c : g) {
        m.chains.push_back(c.selected);
        for (const ChainElement& e : c.elements) m.elements.push_back(e.selected);
    }
    return m;
}

void RestoreSelection(Group& g, const SelectionMarks& m) {
    std::size_t elements = 0;
    for (const GroupChain& c : g) elements += c.elements.size();
    // Both totals are compared before any flag is written, so the running index `k` cannot pass
    // the end of the marks and a mismatch leaves the group untouched.
    if (m.chains.size() != g.size() || m.elements.size() != elements) return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        g[i].selected = m.chains[i];
        for (ChainElement& e : g[i].elements) e.selected = m.elements[k++];
    }
}

}  // namespace morv
