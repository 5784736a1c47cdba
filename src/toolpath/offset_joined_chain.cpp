// The joined chain: the live offset elements of a sub-path, each starting where the one before it ends.
#include "toolpath/offset_chain_internal.h"

namespace morv::offset_detail {

namespace {

// Moves an end of an arc (its start, or its end with `atEnd`) to `to`, and
// where it moves by more than the engine's tolerance at the ends of an arc
// (5e-11), turns its sweep by the angle the end moved about its centre: the
// tests of whether a point lies on the arc take its span from its start
// turned by its sweep, and a stale sweep would leave the other end that far
// off the span (an arc joined past a dead join of up to 1e-5 would miss the
// crossings near its other end).
void MoveArcEnd(ProfileElement& arc, const DecPoint& to, bool atEnd) {
    static const Decimal kTolerance(1e-11);
    DecPoint& end = atEnd ? arc.seg.p2 : arc.seg.p1;
    if (Abs(to.x - end.x) > kTolerance || Abs(to.y - end.y) > kTolerance) {
        // Counter-clockwise positive; a positive sweep turns clockwise.
        const Decimal turned = DecGetAngle(end.x, end.y, arc.center.x, arc.center.y, to.x, to.y);
        arc.sweep = atEnd ? arc.sweep - turned : arc.sweep + turned;
    }
    end = to;
}

// The live elements of the offset chain, joined, into `out`: where an
// element does not start at the end before it, a line is moved onto the arc
// it meets (an arc after an arc is moved onto the one before), and a closed
// side ends where it starts. Returns how many of them run backwards
// (counted as they are copied: the list is not read once more for it).
// Where `ironed` is given (a second try's short folds, dead in `work`, one
// flag for each element), each element joined is given its place in the
// first try's joined chain, where those folds were live, in `joinedAt`
// (made as the elements are read here, rather than in a pass of its own).
// (Made for either case on its own: the common one without the test.)
// The places of the elements changed here (each other one is its element
// of `work` as it stands) are listed in `touched`.
template <bool kIroned>
std::ptrdiff_t JoinedChainOf(const ProfileList& work, bool closedSide, ProfileList& out, const uint8_t* ironed,
                             std::vector<int32_t>* joinedAt, std::vector<int32_t>& touched) {
    touched.clear();
    out.clear();
    out.reserve(work.size());
    if constexpr (kIroned) joinedAt->reserve(work.size());
    std::ptrdiff_t reversed = 0;
    int32_t at = 0;  // (the place in the first try's joined chain)
    for (const ProfileElement& w : work) {
        if constexpr (kIroned) {
            if (*ironed++) ++at;
            else if (!w.skip) joinedAt->push_back(at++);
        }
        if (w.skip) continue;
        reversed += w.compsw;
        out.push_back(w);
        if (out.size() < 2) continue;
        ProfileElement& cur = out.back();
        ProfileElement& prev = out[out.size() - 2];
        if (prev.seg.p2 == cur.seg.p1) continue;
        const auto k = static_cast<int32_t>(out.size()) - 1;
        if (cur.isline) cur.seg.p1 = prev.seg.p2, touched.push_back(k);
        else if (prev.isline) prev.seg.p2 = cur.seg.p1, touched.push_back(k - 1);
        else {
            if (cur.sweepDue) SettleSweep(cur);
            MoveArcEnd(cur, prev.seg.p2, false);
            touched.push_back(k);
        }
    }
    if (closedSide && !out.empty() && !(out.back().seg.p2 == out.front().seg.p1)) {
        touched.push_back(static_cast<int32_t>(out.size()) - 1);
        if (out.back().isline) {
            out.back().seg.p2 = out.front().seg.p1;
        } else {
            if (out.back().sweepDue) SettleSweep(out.back());
            MoveArcEnd(out.back(), out.front().seg.p1, true);
        }
    }
    return reversed;
}

}  // namespace

std::ptrdiff_t JoinedChain(const ProfileList& work, bool closedSide, ProfileList& out, std::vector<int32_t>& touched,
                           const uint8_t* ironed, std::vector<int32_t>* joinedAt) {
    return ironed != nullptr ? JoinedChainOf<true>(work, closedSide, out, ironed, joinedAt, touched)
                             : JoinedChainOf<false>(work, closedSide, out, nullptr, nullptr, touched);
}

}  // namespace morv::offset_detail
