// Snapping the live elements of a chain: it tells whether it changed the
// chain, and a chain it left as it was is left so again (a second try of an
// offset takes the counts of such a chain without snapping it again).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "toolpath/offset_chain_internal.h"

using namespace morv;
using morv::offset_detail::LiveCount;
using morv::offset_detail::SnapLiveElements;

namespace {

struct Step {
    double x1, y1, x2, y2;
};

ProfileList Lines(const std::vector<Step>& steps) {
    ProfileList chain;
    for (const Step& s : steps) {
        ProfileElement e;
        e.cut = true;
        e.isline = true;
        e.seg.p1 = {Decimal(s.x1), Decimal(s.y1)};
        e.seg.p2 = {Decimal(s.x2), Decimal(s.y2)};
        chain.push_back(e);
    }
    return chain;
}

bool SameToTheBit(const ProfileList& a, const ProfileList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const DecLine &p = a[k].seg, &q = b[k].seg;
        if (a[k].skip != b[k].skip || !p.p1.x.Identical(q.p1.x) || !p.p1.y.Identical(q.p1.y) ||
            !p.p2.x.Identical(q.p2.x) || !p.p2.y.Identical(q.p2.y))
            return false;
    }
    return true;
}

TEST(SnapLiveElements, TellsWhetherItChangedTheChainAndChangesNothingOnceItSaysSo) {
    struct Case {
        std::string name;
        std::vector<Step> chain;
        std::vector<bool> changedBySnap;  // each snap in turn, until one changes nothing
        int32_t live;
    };
    const std::vector<Case> cases = {
        {"a joined square", {{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}}, {false}, 4},
        {"a start 1e-7 off the end before", {{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4.0000001, 4, 0}, {4, 0, 0, 0}},
         {true, false}, 4},
        {"the loop's first start off its last end", {{0, 1e-7, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}},
         {true, false}, 4},
        {"a point left out", {{0, 0, 0, 4}, {0, 4, 0, 4}, {0, 4, 4, 4}, {4, 4, 0, 0}}, {true, false}, 3},
        // A step from far off back to the end before: snapped onto that end
        // it has no length, and the next snap leaves it out.
        {"a step that snapping shrinks to a point", {{0, 0, 0, 4}, {3, 5, 0, 4}, {0, 4, 4, 4}, {4, 4, 0, 0}},
         {true, true, false}, 3},
    };
    for (const Case& c : cases) {
        ProfileList chain = Lines(c.chain);
        LiveCount n;
        for (std::size_t k = 0; k < c.changedBySnap.size(); ++k) {
            const ProfileList before = chain;
            n = SnapLiveElements(chain, true);
            EXPECT_EQ(n.changed, c.changedBySnap[k]) << c.name << ", snap " << k;
            if (!n.changed) {
                EXPECT_TRUE(SameToTheBit(chain, before)) << c.name << ", snap " << k;
            }
        }
        EXPECT_EQ(n.live, c.live) << c.name;
        EXPECT_EQ(n.arcs, 0) << c.name;
    }
}

// The source's crossing check tells the first offset that snapping the
// chain changes nothing (the offset then takes it as it stands) exactly
// where snapping leaves it to the bit: not where a start equals the end
// before it in value but is written with more decimals.
TEST(SnapLiveElements, TheCrossingCheckTakesAChainAsItStandsOnlyWhereSnappingChangesNothing) {
    const ProfileList square = Lines({{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}});
    ProfileList moreDecimals = square;
    moreDecimals[2].seg.p1.x = Decimal::Parse("4.000");
    ASSERT_TRUE(moreDecimals[2].seg.p1.x == square[1].seg.p2.x);
    ASSERT_FALSE(moreDecimals[2].seg.p1.x.Identical(square[1].seg.p2.x));
    ProfileList skipped = square;
    skipped[3].skip = true;
    const std::vector<std::pair<std::string, ProfileList>> cases = {
        {"a joined square", square},
        {"a start written with more decimals", moreDecimals},
        {"a start 1e-7 off the end before", Lines({{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4.0000001, 4, 0}, {4, 0, 0, 0}})},
        {"a point", Lines({{0, 0, 0, 4}, {0, 4, 0, 4}, {0, 4, 4, 4}, {4, 4, 0, 0}})},
        {"an element left out", skipped},
    };
    for (const auto& [name, chain] : cases) {
        bool touches = true, asItStands = false;
        EXPECT_FALSE(FindLiveSelfCrossing(chain, &touches, &asItStands)) << name;
        EXPECT_FALSE(touches) << name;
        ProfileList snapped = chain;
        const LiveCount n = SnapLiveElements(snapped, true);
        EXPECT_EQ(asItStands, !n.changed) << name;
        EXPECT_EQ(asItStands, SameToTheBit(snapped, chain)) << name;
    }
}

}  // namespace
