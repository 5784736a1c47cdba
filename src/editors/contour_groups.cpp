/*
 * Sets or flips the selected flags of the chains in the global group Cgrp, recolours their
 * elements to match and counts the chains by kind. Flags change first, then colours, then the
 * message where one is returned, because colours and message are both read from the flags. Picks
 * find a chain by the number of one of its elements and act on the whole chain.
 */
#include "editors/contour_groups.h"

#include <algorithm>
#include <utility>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"

namespace morv {

namespace {

// The chain holding the element with this pick number, or nullptr.
GroupChain* ChainOfPick(int32_t pick) {
    for (GroupChain& c : Cgrp)
        for (const ChainElement& e : c.elements)
            if (e.pickid == pick) return &c;
    return nullptr;
}

bool SingleElement(const GroupChain& c) { return c.elements.size() == 1; }
// The comparison is exact, so ends apart by a rounding error do not meet.
bool EndsMeet(const ChainElement& e) { return e.p1.x == e.p2.x && e.p1.y == e.p2.y; }

bool Inside(const Point3& p, double x0, double x1, double y0, double y1) {
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

}  // namespace

std::string SelectionMessage(const ChainCounters& counters) {
    return counters.Selected() != 0 ? std::string() : kMakeSelection;
}

ChainCounters CountChains(const Group& group) {
    ChainCounters n;
    for (const GroupChain& c : group) {
        switch (c.kind) {
            case 0: ++n.open; n.selOpen += c.selected ? 1 : 0; break;
            case 1: ++n.closed; n.selClosed += c.selected ? 1 : 0; break;
            case 2: ++n.circles; n.selCircles += c.selected ? 1 : 0; break;
            case 3: ++n.points; n.selPoints += c.selected ? 1 : 0; break;
            // A chain of another kind is counted nowhere, so Selected() can be 0 while its flag is
            // set.
            default: break;
        }
    }
    return n;
}

void CLGrpColorBySelection(const ISettingsStore& settings) {
    const auto jconst = static_cast<int32_t>(SettingNumber(settings, "Color", "Jconst", 16711680));
    for (GroupChain& c : Cgrp)
        for (ChainElement& e : c.elements) e.color = c.selected ? 0 : jconst;
}

std::string CLGrpSelect(int mode, const ISettingsStore& settings) {
    MORV_TRACE("CLGrpSelect");
    for (GroupChain& c : Cgrp) {
        switch (mode) {
            case csmAll: c.selected = true; break;
            case csmNone: c.selected = false; break;
            case csmRev: c.selected = !c.selected; break;
            case csmPoint: {
                const ChainElement* e = SingleElement(c) ? &c.elements.front() : nullptr;
                // A point is stored as a single straight cutting element of no length.
                c.selected = e && e->cut && e->isline && EndsMeet(*e);
                break;
            }
            case csmOpen: c.selected = !c.closed; break;
            case csmClosed: c.selected = c.closed; break;
            case csmCircle: {
                const ChainElement* e = SingleElement(c) ? &c.elements.front() : nullptr;
                c.selected = e && e->sweep == 360 && e->cut && !e->isline && EndsMeet(*e);
                break;
            }
            // Another value leaves the flags alone, but the recolouring and the message below
            // still follow.
            default: break;
        }
    }
    CLGrpColorBySelection(settings);
    return SelectionMessage(CountChains(Cgrp));
}

std::string CLGrpMarqueeToggle(const Point3& a, const Point3& b, const ISettingsStore& settings) {
    MORV_TRACE("CLGrpMarqueeToggle");
    // Sorting the corners lets the rectangle be dragged in either direction.
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    for (GroupChain& c : Cgrp) {
        // One element with both end points inside is enough to toggle its whole chain.
        const bool hit = std::any_of(c.elements.begin(), c.elements.end(), [&](const ChainElement& e) {
            return Inside(e.p1, x0, x1, y0, y1) && Inside(e.p2, x0, x1, y0, y1);
        });
        if (hit) c.selected = !c.selected;
    }
    CLGrpColorBySelection(settings);
    return SelectionMessage(CountChains(Cgrp));
}

bool CLGrpSelectit(int32_t pick, const ISettingsStore& settings) {
    MORV_TRACE("CLGrpSelectit");
    GroupChain* c = ChainOfPick(pick);
    if (!c) return false;
    c->selected = !c->selected;
    // No message is made here; the caller counts again if it needs one.
    CLGrpColorBySelection(settings);
    return true;
}

bool CLGrpReverseChain(int32_t pick) {
    MORV_TRACE("CLGrpReverseChain");
    GroupChain* c = ChainOfPick(pick);
    if (!c) return false;
    // Order and ends must both turn: A-B, B-C becomes C-B, B-A, so that each element still starts
    // where the one before it ended.
    std::reverse(c->elements.begin(), c->elements.end());
    for (ChainElement& e : c->elements) {
        std::swap(e.p1, e.p2);
        if (!e.isline) e.sweep = -e.sweep;
    }
    return true;
}

double CLGRPGetShortChain() {
    MORV_TRACE("CLGRPGetShortChain");
    if (Cgrp.empty()) return 0;
    // Needs a first chain, hence the return for an empty group above.
    double len = Cgrp.front().chainlen;
    for (const GroupChain& c : Cgrp) len = std::min(len, c.chainlen);
    return len;
}

}  // namespace morv
