// The engine's checks of an offset against its source: which pieces keep the distance, and the
// directions and cusps of a chain the checks ask about.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

std::pair<double, double> UnitDirection(const ProfileElement& e, bool atEnd) {
    const DecPoint& p = atEnd ? e.seg.p2 : e.seg.p1;
    double dx = 0, dy = 0;
    if (e.isline) {
        dx = (e.seg.p2.x - e.seg.p1.x).ToDouble(), dy = (e.seg.p2.y - e.seg.p1.y).ToDouble();
    } else {
        const double rx = (p.x - e.center.x).ToDouble(), ry = (p.y - e.center.y).ToDouble();
        dx = e.sweep > 0 ? ry : -ry, dy = e.sweep > 0 ? -rx : rx;
    }
    const double l = std::hypot(dx, dy);
    return l > 0 ? std::pair(dx / l, dy / l) : std::pair(0.0, 0.0);
}

bool HasCusp(const ProfileList& chain, bool closed) {
    const ProfileElement* first = nullptr;
    const ProfileElement* before = nullptr;
    const auto turnsBack = [&](const ProfileElement& in, const ProfileElement& out) {
        const auto [ax, ay] = UnitDirection(in, true);
        const auto [bx, by] = UnitDirection(out, false);
        return ax * bx + ay * by < -0.999;
    };
    for (const ProfileElement& e : chain) {
        if (e.skip) continue;
        if (before != nullptr && turnsBack(*before, e)) return true;
        if (first == nullptr) first = &e;
        before = &e;
    }
    return closed && before != nullptr && before != first && turnsBack(*before, *first);
}

}  // namespace offset_detail

std::vector<FlatElement>* OffsetEngine::KeptFlat(const ProfileList& source) const {
    if (&source == FactsChain) return &Facts->flat;
    return &source == FlatChain ? ChainFlat : nullptr;
}

std::optional<ProfileList> OffsetEngine::CheckedAgainstSource(const ProfileList& source, ProfileList result,
                                                              bool voided, const ProfileList& pieces,
                                                              const std::vector<std::pair<double, double>>* probes,
                                                              bool bridgeGaps,
                                                              std::vector<FlatElement>* resultFlat) const {
    if (resultFlat != nullptr) resultFlat->clear();
    const double distance = Abs(OffsetDist).ToDouble();
    std::vector<FlatElement>* kept = KeptFlat(source);
    NearSource::Kept* keptNear = &source == FactsChain ? &Facts->near : nullptr;
    // The check allowing `slack` for rounding: true where the result keeps
    // the distance; else `loops` takes the loops of the pieces that do, or
    // nothing.
    std::optional<ProfileList> loops;
    const auto check = [&](double slack) {
        if (!voided) {
            const NearSource near(source, distance, probes == nullptr || probes->size() > kFewProbes, kept, slack,
                                  false, keptNear);
            const bool cuts = probes != nullptr
                                  ? std::any_of(probes->begin(), probes->end(),
                                                [&](const auto& p) { return near.TooNear(p.first, p.second); })
                                  : CutsIntoSource(result, near, true, resultFlat);
            if (!cuts) return true;
        }
        if (resultFlat != nullptr) resultFlat->clear();
        const NearSource near(source, distance, true, kept, slack, false, keptNear);
        loops.reset();
        if (!pieces.empty()) loops = PiecesAtDistance(pieces, near, OffsetSide == osOut, distance, nullptr, bridgeGaps);
        if (loops && CutsIntoSource(*loops, near, true)) loops.reset();
        return false;
    };
    if (check(1e-9)) return result;
    // A later pass of a pocket is held to the pass before it, not to the
    // outline (the first pass keeps the tool off the part): where the ends
    // found where the offsets of flat arcs and lines meet nearly tangent lie
    // off their elements by some 1e-8 after thousands of passes of a small
    // step, it is checked again allowing 1e-7; anything that cuts in further
    // still refuses the pocket. (Not at once: a sliver past a crossing that
    // keeps the distance to within 1e-7 would be kept, and end nowhere.)
    if (!loops && OffsetSide == osInnerPocket && check(1e-7)) return result;
    return loops;
}

}  // namespace morv
