// The offset engine against the double-precision offsetting peer, on the
// peer's own benchmark profiles: every distance, in and out, both turning
// senses, through the group driver as the drawing editor calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <sstream>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/peer_compare.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

// The cases where the peer's answer is not a fact to compare with:
// - at an exact collapse (RoundedRect, 20 high, at 10 inwards) the peer
//   returns a loop without area; nothing is left there, which the program
//   reports as a failure, so such a peer loop counts as none;
// - where the result touches itself at points (Pathological10 at 10 inwards:
//   the offset arcs meet tangentially) the loop count depends on how a
//   program splits at the points of contact; only the total area is compared
//   (within 1e-8: the contact points are found to about 1e-7).
bool TouchesItself(const test::PeerResult& r) {
    return r.profile == "Pathological10" && r.side == "in" && r.distance == 10;
}

// How the loops differ from the peer's (see LoopsMismatch), where the
// offset touches itself only by the total area.
std::string Mismatch(const std::vector<ElementList>& loops, const test::PeerResult& r) {
    if (!TouchesItself(r)) return test::LoopsMismatch(loops, r);
    // Set aside: the peer's loop count at a point of contact is its own
    // choice; the total area must agree.
    std::ostringstream out;
    out.precision(12);
    double area = 0;
    for (const ElementList& loop : loops) area += test::LoopArea(loop);
    const double peerArea = std::accumulate(r.areas.begin(), r.areas.end(), 0.0);
    if (loops.empty() || !test::Near(area, peerArea, 1e-8)) out << "total area " << area << ", the peer's " << peerArea;
    return out.str();
}

class PeerProfiles : public ::testing::Test {
protected:
    void SetUp() override { Cgrp.clear(); }
    void TearDown() override { Cgrp.clear(); }
};

TEST_F(PeerProfiles, SameLoopsAreasAndPerimetersAsThePeer) {
    std::map<std::string, test::PeerProfile> profiles;
    for (test::PeerProfile& p : test::ReadPeerProfiles()) profiles[p.name] = p;
    const std::vector<test::PeerResult> results = test::ReadPeerResults();
    ASSERT_EQ(results.size(), 1280u);
    int compared = 0;
    for (const test::PeerResult& r : results) {
        std::ostringstream label;
        label << r.profile << " " << r.orientation << " " << r.side << " " << r.distance;
        const test::PeerProfile& p = profiles.at(r.profile);
        const ElementList source = r.orientation == "ccw" ? p.ccw : test::Reversed(p.ccw);
        const bool outward = r.side == "out";
        std::string failure;
        const std::vector<ElementList> loops = test::GroupOffsetLoops(source, r.distance, outward, failure);
        EXPECT_EQ(Mismatch(loops, r), "") << label.str() << (failure.empty() ? "" : ": " + failure);
        // Nothing left is said, and only then.
        const char* nothingLeft = "Nothing is left inside a chain: no point of it lies farther than the tool's radius from its edge; use a smaller tool";
        EXPECT_EQ(failure, loops.empty() ? nothingLeft : "")
            << label.str();
        EXPECT_EQ(test::OffsetFault(source, loops, r.distance, outward), "") << label.str();
        ++compared;
    }
    EXPECT_EQ(compared, 1280);
}

}  // namespace
}  // namespace morv
