// Live elements of a sub-path: the ones without length or radius skipped, each live start snapped
// onto the live end before it.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

namespace {

// Whether p and q clearly do not agree at 10 decimals, told from rough
// doubles.
bool ClearlyApartAt10(const DecPoint& p, const DecPoint& q) {
    const auto apart = [](const Decimal& a, const Decimal& b) {
        return offset_detail::ClearlyApartAt10(a.ToDoubleRough(), b.ToDoubleRough());
    };
    return apart(p.x, q.x) || apart(p.y, q.y);
}

}  // namespace

// Whether an element is without length or radius (DecEqualAt of its ends at
// kDegenerateDecimals, ZeroRadiusArc), the ends and centre clearly apart
// told first.
bool Degenerate(const ProfileElement& e) {
    static_assert(kDegenerateDecimals == 10);
    if (ClearlyApartAt10(e.seg.p1, e.seg.p2) &&
        (e.isline || (ClearlyApartAt10(e.center, e.seg.p1) && ClearlyApartAt10(e.center, e.seg.p2))))
        return false;
    return DecEqualAt(e.seg.p1, e.seg.p2, kDegenerateDecimals) || ZeroRadiusArc(e);
}

// Marks the elements without length or radius skipped and snaps every live
// element's start onto the previous live end (on a closed side also the
// first live start onto the last live end).
LiveCount SnapLiveElements(ProfileList& chain, bool closedSide) {
    // (The last live end where it lies: ends are not moved here.)
    const DecPoint* lastEnd = nullptr;
    int32_t firstLive = -1;
    bool changed = false;
    // (Whether a start moved here left its element without length or
    // radius: snapping the chain again would then skip it. Else snapping
    // again changes nothing: every other element is tested as here, and
    // every live start lies on the live end before it.)
    bool again = false;
    LiveCount n;
    const auto snap = [&](ProfileElement& e) {
        DecPoint& p = e.seg.p1;
        if (p.x.Identical(lastEnd->x) && p.y.Identical(lastEnd->y)) return;
        p = *lastEnd;
        changed = true;
        again = again || Degenerate(e);
    };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ProfileElement& e = chain[i];
        if (Degenerate(e)) {
            changed = changed || !e.skip;
            e.skip = true;
        }
        if (e.skip) continue;
        ++n.live;
        if (!e.isline) ++n.arcs;
        if (firstLive >= 0) snap(e);
        else firstLive = static_cast<int32_t>(i);
        lastEnd = &e.seg.p2;
    }
    if (closedSide && firstLive >= 0) snap(chain[static_cast<std::size_t>(firstLive)]);
    n.changed = changed;
    n.stable = !again;
    return n;
}

}  // namespace offset_detail

}  // namespace morv
