// Snapping the live elements of a chain: it tells whether it changed the
// chain, and a chain it left as it was is left so again (a second try of an
// offset takes the counts of such a chain without snapping it again).
#include <gtest/gtest.h>

#include <algorithm>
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

// The crossing check keeps the chain's elements in double for the nearness
// checks of its offsets (made in the pass that makes its curves) exactly
// where the chain stands joined to the digit and every element cuts: then
// they are NearSource's own flattening of it, to the bit; else none are
// kept, however far along the chain that shows.
TEST(SnapLiveElements, TheCrossingCheckKeepsTheFlatElementsOnlyOfAJoinedCuttingChain) {
    ProfileList shape = Lines({{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}});
    shape[2].isline = false;  // a half turn clockwise about (4, 2)
    shape[2].center = {Decimal(4), Decimal(2)};
    shape[2].sweep = Decimal(180);
    ProfileList lastLeftUncut = shape;
    lastLeftUncut.back().cut = false;
    ProfileList moreDecimals = shape;
    moreDecimals[3].seg.p1.x = Decimal::Parse("4.000");
    const std::vector<std::pair<std::string, ProfileList>> cases = {
        {"a joined cutting outline", shape},
        {"its last element left uncut", lastLeftUncut},
        {"a start written with more decimals", moreDecimals},
        {"a point", Lines({{0, 0, 0, 4}, {0, 4, 0, 4}, {0, 4, 4, 4}, {4, 4, 0, 0}})},
    };
    for (const auto& [name, chain] : cases) {
        bool touches = true, asItStands = false;
        std::vector<offset_detail::FlatElement> kept(1);
        EXPECT_FALSE(FindLiveSelfCrossing(chain, &touches, &asItStands, &kept)) << name;
        EXPECT_FALSE(touches) << name;
        const bool keeps = asItStands && std::all_of(chain.begin(), chain.end(), [](const auto& e) { return e.cut; });
        EXPECT_EQ(keeps, name == cases.front().first) << name;
        if (!keeps) {
            EXPECT_TRUE(kept.empty()) << name;
            continue;
        }
        std::vector<offset_detail::FlatElement> own;
        const auto& made = offset_detail::NearSource::FlatOf(chain, nullptr, own);
        ASSERT_EQ(kept.size(), made.size()) << name;
        for (std::size_t k = 0; k < made.size(); ++k) {
            const offset_detail::FlatElement &f = kept[k], &g = made[k];
            const std::vector<double> fs = {f.x1, f.y1,  f.x2,  f.y2,  f.cx,  f.cy,     f.r,      f.sweep,  f.a1,
                                            f.r2, f.lox, f.loy, f.hix, f.hiy, f.box[0], f.box[1], f.box[2], f.box[3]};
            const std::vector<double> gs = {g.x1, g.y1,  g.x2,  g.y2,  g.cx,  g.cy,     g.r,      g.sweep,  g.a1,
                                            g.r2, g.lox, g.loy, g.hix, g.hiy, g.box[0], g.box[1], g.box[2], g.box[3]};
            EXPECT_EQ(fs, gs) << name << ", element " << k;
            EXPECT_EQ(f.line, g.line) << name << ", element " << k;
            EXPECT_EQ(f.span, g.span) << name << ", element " << k;
        }
    }
}
}  // namespace
