#include "groups/group_flatten.h"

#include <string>
#include <utility>

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_roller.h"

namespace morv {
namespace {

// Chains are never empty in a group; one that is would lose its place.
void CheckNoEmptyChain() {
    for (std::size_t i = 0; i < Cgrp.size(); ++i)
        if (Cgrp[i].elements.empty())
            Fail(err::SubscriptOutOfRange, "Chain " + std::to_string(i) + " of the group has no elements");
}

ChainElement Jump(const Point3& from, const Point3& to) {
    ChainElement j;
    j.cut = false;
    j.skip = false;
    j.isline = true;
    j.p1.x = from.x;
    j.p1.y = from.y;
    j.p2.x = to.x;
    j.p2.y = to.y;
    return j;
}

}  // namespace

void ChainfromGroup(int slot, int drawingMode) {
    MORV_TRACE("ChainfromGroup");
    CheckNoEmptyChain();
    WorkChain.clear();
    if (Cgrp.empty()) return;
    GroupRoller(slot, drawingMode);
    std::size_t total = Cgrp.size();
    for (const GroupChain& c : Cgrp) total += c.elements.size();
    WorkChain.reserve(total);
    const ChainElement& first = Cgrp.front().elements.front();
    if (first.p1.x != 0 || first.p1.y != 0) WorkChain.push_back(Jump(Point3{}, first.p1));
    for (std::size_t i = 0; i < Cgrp.size(); ++i) {
        const ElementList& els = Cgrp[i].elements;
        WorkChain.insert(WorkChain.end(), els.begin(), els.end());
        if (i + 1 < Cgrp.size()) WorkChain.push_back(Jump(els.back().p2, Cgrp[i + 1].elements.front().p1));
    }
}

namespace {

// UpdateGroupShape, the group copied into the slot or moved there.
void StoreGroup(int slot, int drawingMode, bool move) {
    ShapeSlot& s = ShapeSlots[IndexIn(ShapeSlots, slot)];
    CheckNoEmptyChain();
    GroupRoller(slot, drawingMode);
    if (!s.active || Cgrp.empty()) {
        // The slot lost its group: nothing of it is left to count.
        s.nclosed = s.nopen = s.npoints = s.nsegs = 0;
        s.hasgeom = false;
        return;
    }
    int32_t nclosed = 0, nopen = 0, npoints = 0, nsegs = 0;
    bool hasgeom = false;
    for (const GroupChain& c : Cgrp) {
        s.hand = c.hand == -1 ? 0 : c.hand;
        nsegs += static_cast<int32_t>(c.elements.size());
        if (c.kind == ckOpen) ++nopen;
        else if (c.kind == ckClosed) ++nclosed;
        else if (c.kind == ckPoint) ++npoints;
        if (c.chainlen > 0) hasgeom = true;
    }
    if (move) {
        s.grp = std::move(Cgrp);
        Cgrp.clear();
    } else if (s.grp != Cgrp) {
        // Most stores follow a recompute that changed nothing (a tab
        // opened, the editor entered): comparing costs no memory.
        s.grp = Cgrp;
    }
    s.nclosed = nclosed;
    s.nopen = nopen;
    s.npoints = npoints;
    s.nsegs = nsegs;
    s.hasgeom = hasgeom;
}

}  // namespace

void UpdateGroupShape(int slot, int drawingMode) {
    MORV_TRACE("UpdateGroupShape");
    StoreGroup(slot, drawingMode, false);
}

void HandGroupToSlot(int slot, int drawingMode) {
    MORV_TRACE("UpdateGroupShape");
    StoreGroup(slot, drawingMode, true);
}

bool GroupHeldBySlot(int slot) {
    return Cgrp.empty() && !ShapeSlots[IndexIn(ShapeSlots, slot)].grp.empty();
}

}  // namespace morv
