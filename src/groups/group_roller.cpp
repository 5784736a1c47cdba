/*
 * Brings the derived fields of the chains in Cgrp back in line with their elements. GroupRoller
 * first has ExistsCgrp mark the slot and goes no further when the group is empty. Otherwise each
 * chain passes through RollChain and then ColourChain. That order matters, because measuring
 * zeroes the element colours and classifying sets the closed flag that colouring reads.
 */
#include "groups/group_roller.h"

#include <algorithm>
#include <cmath>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "groups/chain_measures.h"

namespace morv {
namespace {

void MeasureChain(GroupChain& c) {
    double len = 0;
    bool first = true;
    for (ChainElement& e : c.elements) {
        // Modes that reach the default case of ColourChain paint nothing, so their elements keep
        // this 0.
        e.color = 0;
        e.elelen = ElementLength(e);
        len += e.elelen;
        if (first) {
            c.minx = std::min(e.p1.x, e.p2.x);
            c.maxx = std::max(e.p1.x, e.p2.x);
            c.miny = std::min(e.p1.y, e.p2.y);
            c.maxy = std::max(e.p1.y, e.p2.y);
            first = false;
        } else {
            c.minx = std::min({c.minx, e.p1.x, e.p2.x});
            c.maxx = std::max({c.maxx, e.p1.x, e.p2.x});
            c.miny = std::min({c.miny, e.p1.y, e.p2.y});
            c.maxy = std::max({c.maxy, e.p1.y, e.p2.y});
        }
    }
    if (first) c.minx = c.maxx = c.miny = c.maxy = 0;
    c.chainlen = len;
}

void ClassifyChain(GroupChain& c) {
    c.kind = ChainKindOf(c.elements);
    c.closed = c.kind == ckClosed || c.kind == ckCircle;
    if (c.closed) {
        // The closing end lands exactly on the start.
        c.elements.back().p2.x = c.elements.front().p1.x;
        c.elements.back().p2.y = c.elements.front().p1.y;
    }
}

void ColourChain(GroupChain& c, int drawingMode) {
    int32_t colour = 0;
    switch (drawingMode) {
        case dmOrder:
            if (c.cutorder == 1) colour = kColorCutFirst;
            else if (c.cutorder == 3) colour = kColorCutLast;
            else {
                c.cutorder = 2;
                colour = kColorCutAny;
            }
            break;
        case dmOffset:
        case dmDirection:
        case dmAdd:
            if (c.closed) colour = kColorClosedChain;
            break;
        default:
            return;
    }
    for (ChainElement& e : c.elements) e.color = colour;
}

}  // namespace

bool ExistsCgrp(int slot) {
    MORV_TRACE("ExistsCgrp");
    ShapeSlot& s = ShapeSlots[IndexIn(ShapeSlots, slot)];
    // A program whose text fails keeps its result: a group made from its
    // last good chain does not make the text good again.
    const bool failing = FailingProgram(s);
    if (!Cgrp.empty()) {
        if (!failing) s.result = 0;
        s.active = true;
        return true;
    }
    if (!failing) s.result = kResultNoGroup;
    s.active = false;
    // A group moved here by HandGroupToSlot is wiped too, since Cgrp is then empty;
    // GroupHeldBySlot tells that state beforehand.
    s.grp.clear();
    return false;
}

void GroupRoller(int slot, int drawingMode) {
    MORV_TRACE("GroupRoller");
    if (!ExistsCgrp(slot)) return;
    for (GroupChain& c : Cgrp) {
        RollChain(c);
        ColourChain(c, drawingMode);
    }
}

void RollChain(GroupChain& c) {
    MeasureChain(c);
    ClassifyChain(c);
    if (!c.elements.empty()) {
        // Taken after ClassifyChain, so pt2 of a closed chain has the snapped X and Y.
        c.pt1 = c.elements.front().p1;
        c.pt2 = c.elements.back().p2;
    }
    // An open chain keeps the hand it had.
    if (c.closed) c.hand = GroupCalcHand(c.elements);
    // Only 0 is replaced here; other values outside 1 to 3 become 2 when ColourChain runs in
    // dmOrder.
    if (c.cutorder == 0) c.cutorder = 2;
}

}  // namespace morv
