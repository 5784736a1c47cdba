// Any flat element list (from shape text, drawings or project files) goes
// through the group model: explode, recompute, summary, flatten, explode
// again, selection and undo, transforms, closing, arc centres, pruning and
// splitting. Nothing may crash, every chain of a group keeps at least one
// element, and keeping and removing the selection share out every element.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/globals.h"
#include "core/tracer.h"
#include "groups/groups.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

// Six bytes an element: flags, then start, end and centre on a small grid
// (so that elements meet), and the sweep.
ElementList Decode(const uint8_t* d, size_t n) {
    ElementList out;
    for (size_t i = 0; i + 6 <= n; i += 6) {
        ChainElement e;
        const uint8_t f = d[i];
        e.skip = (f & 1) != 0 && (f & 2) != 0;
        e.cut = (f & 4) == 0;
        e.isline = (f & 8) != 0;
        e.selected = (f & 16) != 0;
        auto c = [](uint8_t b) { return static_cast<double>(b % 8) - 3.5 + ((b & 0x80) ? 1e-11 : 0); };
        e.p1 = {c(d[i + 1]), c(d[i + 2]), 0};
        e.p2 = {c(d[i + 3]), c(d[i + 4]), 0};
        e.center = {c(d[i + 2] ^ d[i + 3]), c(d[i + 1] ^ d[i + 4]), 0};
        static const double sweeps[8] = {0, 90, -90, 180, -180, 360, -360, 45.5};
        e.sweep = e.isline ? 0 : sweeps[d[i + 5] % 8];
        if (f & 32) e.p2 = e.p1;
        out.push_back(e);
    }
    return out;
}

void CheckChains(const Group& g = Cgrp) {
    for (const GroupChain& c : g)
        if (c.elements.empty()) __builtin_trap();
}

std::size_t ElementCount(const Group& g) {
    std::size_t n = 0;
    for (const GroupChain& c : g) n += c.elements.size();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartInput();
    const int drawingMode = size > 0 ? data[0] % 12 : 0;
    ShapeSlots[0].chain = Decode(data, size);
    ExplodeChain(0, false, false);
    CheckChains();
    UpdateGroupShape(0, drawingMode);
    const int32_t picks = GroupNumberPicks();
    if (ShapeSlots[0].nsegs != (Cgrp.empty() ? 0 : picks)) __builtin_trap();
    PushUndo("Fuzz");
    ChainfromGroup(0, drawingMode);
    std::size_t jumps = 0;
    for (const ChainElement& e : WorkChain)
        if (!e.cut) ++jumps;
    if (!Cgrp.empty() && jumps + 1 < Cgrp.size()) __builtin_trap();
    ShapeSlots[1].chain = WorkChain;
    ExplodeChain(1, true, true);
    CheckChains();
    GroupRoller(0, drawingMode);
    for (int mode = -1; mode <= 9; ++mode) GroupSelect(mode);
    GroupMarqueeSelect({-1, -1, 0}, {2, 2, 0});
    int32_t last = 0, first = 0;
    GroupToggleSelect(size > 1 ? data[1] : 1, size > 3 && (data[3] & 1), last, first);
    GroupSetOrder(size > 2 ? data[2] : 1, 3, 0, drawingMode);
    GroupSetOrderAll(2, 0, drawingMode);
    PopUndo(0, drawingMode);
    CheckChains();
    for (const GroupChain& c : Cgrp)
        if (c.closed && c.hand != 1 && c.hand != -1) __builtin_trap();

    const bool selOnly = size > 3 && (data[3] & 1) != 0;
    GroupReverseChains(selOnly);
    GroupMatrixFlip(-1, 0, 0, 1, 0.5, 0, selOnly);
    GroupMatrix(0, 1, -1, 0, 0, 0, selOnly);
    GroupCloseSelectOpenChain(selOnly);
    GroupAddPointsToArcs(selOnly);
    CheckChains();
    GroupMarqueeSelect({-2, -2, 0}, {1, 1, 0});
    Group kept = Cgrp, removed = Cgrp;
    PruneSelection(kept, true);
    PruneSelection(removed, false);
    CheckChains(kept);
    CheckChains(removed);
    if (ElementCount(kept) + ElementCount(removed) != ElementCount(Cgrp)) __builtin_trap();
    SplitGroupSelected(2, true, 0, drawingMode);
    CheckChains();
    if (Cgrp != removed) __builtin_trap();
    return 0;
}
