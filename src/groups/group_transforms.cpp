#include "groups/group_transforms.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "core/chain_functions.h"
#include "core/globals.h"
#include "core/records.h"
#include "core/tracer.h"

namespace morv {
namespace {

bool Taken(const GroupChain& c, bool selOnly) { return !selOnly || c.selected; }

// A chain without elements cannot be in a group; refuse before changing
// anything.
void CheckTakenChains(bool selOnly) {
    for (const GroupChain& c : Cgrp)
        if (Taken(c, selOnly) && c.elements.empty()) Fail(err::SubscriptOutOfRange, "A chain of the group has no elements");
}

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Finite(const ChainElement& e) { return Finite(e.p1) && Finite(e.p2) && (e.isline || Finite(e.center)); }

// Maps the taken chains into a copy and installs it only when no coordinate
// that was a number stopped being one, so that an overflow leaves the group
// as it was. With `flip` every arc's start and end are exchanged (x and y
// only: each point keeps its z).
void Transform(double a, double b, double c, double d, double e, double f, bool flip, bool selOnly) {
    CheckTakenChains(selOnly);
    Group out = Cgrp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!Taken(out[i], selOnly)) continue;
        ElementList& els = out[i].elements;
        ChainMatrix(els, a, b, c, d, e, f);
        for (std::size_t k = 0; k < els.size(); ++k) {
            ChainElement& el = els[k];
            if (flip && !el.isline) {
                std::swap(el.p1.x, el.p2.x);
                std::swap(el.p1.y, el.p2.y);
            }
            if (!Finite(el) && Finite(Cgrp[i].elements[k])) Fail(err::Overflow, "Overflow");
        }
    }
    Cgrp = std::move(out);
}

}  // namespace

void GroupReverseChains(bool selOnly) {
    MORV_TRACE("GroupReverseChains");
    CheckTakenChains(selOnly);
    for (GroupChain& c : Cgrp)
        if (Taken(c, selOnly)) ReverseChain(c.elements);
}

void GroupMatrix(double a, double b, double c, double d, double e, double f, bool selOnly) {
    MORV_TRACE("GroupMatrix");
    Transform(a, b, c, d, e, f, false, selOnly);
}

void GroupMatrixFlip(double a, double b, double c, double d, double e, double f, bool selOnly) {
    MORV_TRACE("GroupMatrixFlip");
    Transform(a, b, c, d, e, f, true, selOnly);
}

}  // namespace morv
