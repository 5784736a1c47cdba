/*
 * Edits the chain list of Cgrp in place, or in GroupJoin replaces it whole. Range and emptiness
 * checks come before the first change. Lengths, bounds, kinds and end points are not brought up to
 * date here, so they are stale until GroupRoller has run.
 */
#include "groups/group_rows.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_roller.h"

namespace morv {

void GroupInsertRow(int32_t row) {
    MORV_TRACE("GroupInsertRow");
    // A row equal to the size appends: with 3 chains, row 3 is accepted and row 4 refused.
    if (row < 0 || row > static_cast<int32_t>(Cgrp.size())) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    Cgrp.insert(Cgrp.begin() + row, GroupChain{});
}

void GroupRemoveRow(int32_t row) {
    MORV_TRACE("GroupRemoveRow");
    if (row < 0 || row >= static_cast<int32_t>(Cgrp.size())) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    Cgrp.erase(Cgrp.begin() + row);
}

void GroupRemoveRowElement(int32_t row, int32_t element) {
    MORV_TRACE("GroupRemoveRowElement");
    ElementList& els = Cgrp[IndexIn(Cgrp, row)].elements;
    if (element < 0 || element >= static_cast<int32_t>(els.size()))
        Fail(err::SubscriptOutOfRange, "Subscript out of range");
    // ChainfromGroup and UpdateGroupShape refuse a group with an empty chain, so none may arise
    // here.
    if (els.size() < 2) Fail(err::InvalidArgument, "A chain cannot lose its only element");
    els.erase(els.begin() + element);
}

void GroupCloseSelectOpenChain(bool selOnly) {
    MORV_TRACE("GroupCloseSelectOpenChain");
    auto taken = [&](const GroupChain& c) { return (!selOnly || c.selected) && !c.closed; };
    // Checked in a pass of its own, so that a failure does not leave earlier chains already
    // closed.
    for (const GroupChain& c : Cgrp)
        if (taken(c) && c.elements.empty()) Fail(err::SubscriptOutOfRange, "A chain of the group has no elements");
    for (GroupChain& c : Cgrp) {
        if (!taken(c)) continue;
        const Point3& start = c.elements.front().p1;
        const Point3& end = c.elements.back().p2;
        if (std::fabs(end.x - start.x) >= kChainCloseTol || std::fabs(end.y - start.y) >= kChainCloseTol) {
            ChainElement line;
            line.isline = true;
            line.cut = true;
            // start and end refer into c.elements; they are copied before push_back may reallocate
            // it.
            line.p1 = end;
            line.p2 = start;
            c.elements.push_back(line);
        }
        c.closed = true;
    }
}

void GroupJoin(const Group& first, const Group& second, bool select) {
    MORV_TRACE("GroupJoin");
    // Built aside because first or second may be Cgrp itself.
    Group joined;
    joined.reserve(first.size() + second.size());
    joined.insert(joined.end(), first.begin(), first.end());
    joined.insert(joined.end(), second.begin(), second.end());
    if (select) {
        for (std::size_t i = first.size(); i < joined.size(); ++i) {
            for (ChainElement& e : joined[i].elements) e.selected = true;
            joined[i].selected = true;
        }
    }
    Cgrp = std::move(joined);
}

void GroupSetClosedChainFirstElement(int32_t pickId) {
    MORV_TRACE("GroupSetClosedChainFirstElement");
    for (GroupChain& c : Cgrp) {
        auto it = std::find_if(c.elements.begin(), c.elements.end(),
                               [&](const ChainElement& e) { return e.pickid == pickId; });
        if (it == c.elements.end()) continue;
        // Picking C in A B C D gives C D A B, so the cyclic order is kept.
        if (c.closed) std::rotate(c.elements.begin(), it, c.elements.end());
        return;
    }
}

}  // namespace morv
