// The loops of a closed offset: taken apart where the offset passes a point again, and those that
// enclose nothing dropped (MultiLoopCheck).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_links.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_touching.h"

namespace morv {

using namespace offset_detail;

namespace {

// DecEqualAt(p, q, 9) where p and q are the same to the digit, as an
// element's start mostly is the end before it.
bool MeetsAt9(const DecPoint& p, const DecPoint& q) {
    return (p.x.Identical(q.x) && p.y.Identical(q.y)) || DecEqualAt(p, q, 9);
}

// Whether a point whose nearest doubles are (px, py) is clearly not the
// start, whose nearest doubles are (sx, sy), at 8 decimals: values equal at 8
// decimals lie within 1e-8 of each other, their nearest doubles within that
// and a few 1e-16 of their magnitudes.
bool ClearlyAwayFromStart(double px, double py, double sx, double sy) {
    const auto apart = [](double a, double b) {
        return std::fabs(a - b) > 1e-8 + 1e-14 * (std::fabs(a) + std::fabs(b));
    };
    return apart(px, sx) || apart(py, sy);
}

// DecEqualAt(p, start, 8), where (sx, sy) are the nearest doubles of start.
bool BackAtStart(const DecPoint& p, const DecPoint& start, double sx, double sy) {
    if (ClearlyAwayFromStart(p.x.ToDouble(), p.y.ToDouble(), sx, sy)) return false;
    return DecEqualAt(p, start, 8);
}

// Whether ExtractLoop takes all of `chain` (of at least two elements) as
// one loop, as it clearly does where every element starts at the end before
// it to the digit and none but the last comes clearly back to the start;
// `converted` holds the chain's elements as AppendChainElements makes them.
// False where that is not clear.
bool ClearlyOneLoop(const ProfileList& chain, const ElementList& converted) {
    const Point3& start = converted.front().p1;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const DecPoint &p = chain[i].seg.p1, &end = chain[i - 1].seg.p2;
        if (!p.x.Identical(end.x) || !p.y.Identical(end.y)) return false;
        const Point3& e = converted[i].p2;
        if (i + 1 < chain.size() && !ClearlyAwayFromStart(e.x, e.y, start.x, start.y)) return false;
    }
    return true;
}

}  // namespace

void ExtractLoop(ProfileList& loop, ProfileList& rest) {
    MORV_TRACE("ExtractLoop");
    loop.clear();
    if (rest.empty()) return;
    const DecPoint start = rest.front().seg.p1;
    const double sx = start.x.ToDouble(), sy = start.y.ToDouble();
    DecPoint end = start;
    if (rest.size() == 1) {
        loop.swap(rest);
        rest.clear();
        return;
    }
    // Whether the loop closes with element k, which ends at `end`: back at
    // its start at 8 decimals, but not where the elements after it run on
    // from that end, joint to joint to the digit, back to the start itself
    // before they come back to that end (the offset of a strip a hair wider
    // than twice the distance, run through and back a hair apart, passes
    // its start so and closes further on; two loops that touch there each
    // come back to their own start).
    const auto closesAt = [&](std::size_t k) {
        if (!BackAtStart(end, start, sx, sy)) return false;
        const auto same = [](const DecPoint& p, const DecPoint& q) { return p.x.Identical(q.x) && p.y.Identical(q.y); };
        if (same(end, start)) return true;
        const DecPoint* at = &end;
        for (std::size_t j = k + 1; j < rest.size() && same(rest[j].seg.p1, *at); ++j) {
            at = &rest[j].seg.p2;
            if (same(*at, start)) return false;
            if (same(*at, end)) return true;
        }
        return true;
    };
    // The leading run of elements that each start at the running end: mostly
    // the whole list (a single loop), which then changes places with `loop`.
    std::size_t lead = 0;
    bool closed = false;
    for (; lead < rest.size() && !closed; ++lead) {
        if (!MeetsAt9(rest[lead].seg.p1, end)) break;
        end = rest[lead].seg.p2;
        closed = lead != 0 && closesAt(lead);
    }
    if (lead == rest.size()) {
        loop.swap(rest);
        rest.clear();
        return;
    }
    const auto leadEnd = rest.begin() + static_cast<std::ptrdiff_t>(lead);
    if (closed) {
        loop.assign(std::make_move_iterator(rest.begin()), std::make_move_iterator(leadEnd));
        rest.erase(rest.begin(), leadEnd);
        return;
    }
    // An element that does not start at the running end is passed over and
    // stays in `rest`.
    loop.reserve(rest.size());
    loop.assign(std::make_move_iterator(rest.begin()), std::make_move_iterator(leadEnd));
    std::size_t w = 0;
    for (std::size_t i = lead; i < rest.size(); ++i) {
        if (!closed && MeetsAt9(rest[i].seg.p1, end)) {
            end = rest[i].seg.p2;
            loop.push_back(std::move(rest[i]));
            closed = closesAt(i);
            continue;
        }
        if (w != i) rest[w] = std::move(rest[i]);
        ++w;
    }
    rest.resize(w);
}

bool ClosesIntoLoops(const ProfileList& chain) {
    MORV_TRACE("ClosesIntoLoops");
    // Mostly the loops follow each other, each element starting at the end
    // before it: one pass tells.
    bool closed = true;
    std::size_t first = 0;
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (closed) {
            first = i;
            sx = chain[i].seg.p1.x.ToDouble();
            sy = chain[i].seg.p1.y.ToDouble();
        } else if (!MeetsAt9(chain[i].seg.p1, chain[i - 1].seg.p2)) {
            closed = false;
            break;
        }
        closed = i != first && BackAtStart(chain[i].seg.p2, chain[first].seg.p1, sx, sy);
    }
    if (closed || chain.empty()) return true;
    // Else the loops as ExtractLoop takes them apart.
    ProfileList rest = chain, loop;
    while (!rest.empty()) {
        ExtractLoop(loop, rest);
        if (!DecEqualAt(loop.front().seg.p1, loop.back().seg.p2, 8)) return false;
    }
    return true;
}

namespace offset_detail {

// `from` as chain elements (AppendChainElements), moved from the engine's
// frame into the group's: by (dx, dy), in Decimal, before the conversion.
// (A list no longer needed is moved where it lies: a pocket's passes, all
// of them, may be hundreds of thousands of elements.)
void ToGroupElements(ProfileList&& from, ElementList& into, const Decimal& dx, const Decimal& dy) {
    MoveBy(from, dx, dy);
    AppendChainElements(from, into);
}

void ToGroupElements(const ProfileList& from, ElementList& into, const Decimal& dx, const Decimal& dy) {
    if (dx.IsZero() && dy.IsZero()) return AppendChainElements(from, into);
    ToGroupElements(ProfileList(from), into, dx, dy);
}

}  // namespace offset_detail

void OffsetEngine::MultiLoopCheck(ProfileList& chain) {
    MORV_TRACE("MultiLoopCheck");
    // The loops of a closed offset that enclose nothing are dropped; the
    // first loop with an area leads. Its chain elements, made for that, are
    // kept. (Mostly the offset is one loop, and its chain elements tell.)
    const bool closedSide = OffsetSide < osLeft;
    const auto convert = [this](const ProfileList& from, ElementList& into) {
        into.clear();
        if (!OriginX.IsZero() || !OriginY.IsZero()) return ToGroupElements(from, into, OriginX, OriginY);
        // (With the doubles the offset's nearness check made of it where
        // kept.)
        if (LastOutput != nullptr && !LastOutput->flat.empty()) AppendChainElements(from, into, *LastOutput);
        else AppendChainElements(from, into);
    };
    // A loop with no area, or one that turns against a sub-path offset
    // inwards that encloses no holes (SourceSense): what lies inside such a
    // sub-path and farther from it than the distance has none either, and
    // such a loop is a sliver where offsets from either side of a strip a
    // hair narrower than twice the distance overlap.
    const auto dropped = [&](const ElementList& loop) {
        const int sense = LoopSense(loop);
        return sense == 0 || sense == -SourceSense;
    };
    ProfileList rest;
    bool converted = false;
    if (closedSide && chain.size() >= 2) {
        convert(chain, LoopElements);
        converted = ClearlyOneLoop(chain, LoopElements);
    }
    if (!converted) {
        rest = std::move(chain);
        ExtractLoop(chain, rest);
    }
    LoopConverted = closedSide;
    if (closedSide) {
        if (!converted) convert(chain, LoopElements);
        while (!chain.empty() && dropped(LoopElements)) {
            ExtractLoop(chain, rest);
            convert(chain, LoopElements);
        }
    }
    ProfileList loop;
    ElementList elements;
    while (!rest.empty()) {
        ExtractLoop(loop, rest);
        convert(loop, elements);
        if (closedSide && dropped(elements)) continue;
        if (OffsetSide == osPocket || OffsetSide == osInnerPocket) SplitOutlines.push_front(PocketOutline);
        // (Where the row is offset again, as a pocket's loop or a later
        // pass to one side, it is measured against this row's source.)
        SplitMeasures.push_front(Measuring);
        InsertRow(OffsetRow);
        GroupChain& row = Chains[static_cast<std::size_t>(OffsetRow)];
        row.elements = std::move(elements);
        const ChainElement& first = row.elements.front();
        ChainElement& last = row.elements.back();
        row.closed = row.elements.size() >= 3 && first.p1.x == last.p2.x && first.p1.y == last.p2.y;
        // A pocket's loop goes on to be pocketed, however few its elements
        // (a circle, two arcs): it encloses an area, and it closes as
        // ExtractLoop closed it (its end is put on its start).
        if (OffsetSide == osPocket || OffsetSide == osInnerPocket) {
            if (!DecEqualAt(loop.front().seg.p1, loop.back().seg.p2, 8)) {
                const auto at = InGroup({loop.back().seg.p2.x.ToDouble(), loop.back().seg.p2.y.ToDouble()});
                Fail(err::InvalidArgument, "A pass of a pocket does not close near X " + CoordinateText(at.first) +
                                               " Y " + CoordinateText(at.second));
            }
            last.p2.x = first.p1.x, last.p2.y = first.p1.y;
            row.closed = true;
        }
        row.offres = 1;
        row.selected = true;
    }
}

}  // namespace morv
