// The source-facts cache: what an engine knows of the outline it checked last.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace {

bool SameOutline(const ProfileList& a, const ProfileList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const ProfileElement& x, const ProfileElement& y) {
               return x.skip == y.skip && x.cut == y.cut && x.isline == y.isline && x.seg == y.seg &&
                      x.center == y.center && x.sweep == y.sweep;
           });
}

}  // namespace

bool OffsetEngine::RefuseCrossingSource(const ProfileList& chain, bool* asItStands) {
    if (asItStands != nullptr) *asItStands = false;
    SourceFacts& last = MadeKept(LastChecked);
    if (!SameOutline(chain, last.chain)) {
        const uint64_t made = last.made + 1;
        last = SourceFacts{};  // nothing known while the check runs
        last.made = made;
        // (The chain's elements in double, where the check makes them as
        // the checks of its offsets take them: kept with its facts.)
        last.crossing =
            SelfCrossingOf(chain, last.touches, asItStands, chain.size() <= kKeptSnapped ? &last.flat : nullptr);
        last.chain = chain;
    }
    Facts = keepOutlineFacts ? &last : nullptr;
    if (last.crossing) {
        const auto at = InGroup(*last.crossing);
        Fail(err::InvalidArgument, "A chain crosses itself near X " + CoordinateText(at.first) + " Y " +
                                       CoordinateText(at.second) +
                                       ": an outline that crosses itself cannot be offset");
    }
    return last.touches;
}

int32_t OffsetEngine::SourceHand(const ProfileList& sub) {
    if (Facts == nullptr || OffsetSide >= osLeft) return DecCalcHand(sub, OffsetSide);
    if (Facts->hand == 0) Facts->hand = DecCalcHand(sub, OffsetSide);
    return Facts->hand;
}

std::optional<std::pair<double, double>> OffsetEngine::SelfCrossingOf(const ProfileList& chain, bool& touches,
                                                                      bool* asItStands,
                                                                      std::vector<FlatElement>* flat) const {
    return FindLiveSelfCrossing(chain, &touches, asItStands, flat);
}

}  // namespace morv
