#include "groups/group_transforms.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/records.h"
#include "core/tracer.h"

namespace morv {
namespace {

// Start and end exchanged in X and Y; each point keeps its z.
void ExchangeEnds(ChainElement& el) {
    std::swap(el.p1.x, el.p2.x);
    std::swap(el.p1.y, el.p2.y);
}

bool Taken(const GroupChain& c, bool selOnly) { return !selOnly || c.selected; }

// A chain without elements cannot be in a group; refuse before changing
// anything.
void CheckTakenChains(bool selOnly) {
    for (const GroupChain& c : Cgrp)
        if (Taken(c, selOnly) && c.elements.empty()) Fail(err::SubscriptOutOfRange, "A chain of the group has no elements");
}

struct Affine {
    double a, b, c, d, e, f;
    void Map(Point3& p) const {
        const double x = p.x, y = p.y;
        p.x = (a * x + c * y) + e;
        p.y = (b * x + d * y) + f;
    }
};

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Maps the taken chains into a copy and installs it only when every mapped
// coordinate is a number, so that an overflow leaves the group as it was.
void Transform(const Affine& m, bool exchangeArcEnds, bool selOnly) {
    CheckTakenChains(selOnly);
    Group out = Cgrp;
    for (GroupChain& c : out) {
        if (!Taken(c, selOnly)) continue;
        for (ChainElement& el : c.elements) {
            const bool finiteBefore = Finite(el.p1) && Finite(el.p2) && (el.isline || Finite(el.center));
            m.Map(el.p1);
            m.Map(el.p2);
            if (!el.isline) {
                m.Map(el.center);
                if (exchangeArcEnds) ExchangeEnds(el);
            }
            if (finiteBefore && !(Finite(el.p1) && Finite(el.p2) && (el.isline || Finite(el.center))))
                Fail(err::Overflow, "Overflow");
        }
    }
    Cgrp = std::move(out);
}

}  // namespace

void GroupReverseChains(bool selOnly) {
    MORV_TRACE("GroupReverseChains");
    CheckTakenChains(selOnly);
    for (GroupChain& c : Cgrp) {
        if (!Taken(c, selOnly)) continue;
        std::reverse(c.elements.begin(), c.elements.end());
        for (ChainElement& el : c.elements) {
            ExchangeEnds(el);
            if (!el.isline) el.sweep = -el.sweep;
        }
    }
}

void GroupMatrix(double a, double b, double c, double d, double e, double f, bool selOnly) {
    MORV_TRACE("GroupMatrix");
    Transform({a, b, c, d, e, f}, false, selOnly);
}

void GroupMatrixFlip(double a, double b, double c, double d, double e, double f, bool selOnly) {
    MORV_TRACE("GroupMatrixFlip");
    Transform({a, b, c, d, e, f}, true, selOnly);
}

}  // namespace morv
