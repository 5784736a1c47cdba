// The offset of a group of many chains (a nest of parts) reports its
// progress a chain at a time: the strip showed nothing for a nest of a
// thousand small parts, whose searches are each too short to report.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_chains.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"

namespace morv {
namespace {

struct Strip : IOffsetProgress {
    int shown = 0, hidden = 0;
    std::vector<int32_t> done;
    int32_t lastTotal = 0;
    void ShowProgress() override { ++shown; }
    void SetProgress(int32_t d, int32_t total) override {
        done.push_back(d);
        lastTotal = total;
    }
    void HideProgress() override { ++hidden; }
};

// n closed stars of `sides` sides each (their points at radii 10 and 6 in
// turn: an outward offset of one searches its crossings), in a row.
Group Nest(int n, int sides) {
    Group g;
    for (int k = 0; k < n; ++k) {
        std::vector<Point3> pts;
        for (int i = 0; i < sides; ++i) {
            const double a = -2 * test::kTestPi * i / sides, r = i % 2 ? 6 : 10;
            pts.push_back({30.0 * k + r * std::cos(a), r * std::sin(a), 0});
        }
        g.push_back(test::Chain(test::Polygon(pts), true));
    }
    return g;
}

TEST(OffsetProgress, AGroupOfManyChainsReportsAStepAChainAndItsSearchesNone) {
    struct Case {
        int chains, sides;
        int shown;  // strips shown
    } cases[] = {
        {101, 8, 1},    // a step a chain
        {101, 150, 1},  // long searches too: only the group's steps
        {100, 8, 0},    // few chains: each short search says nothing
        {3, 150, 3},    // few chains of long searches: each its own
    };
    for (const Case& c : cases) {
        Strip strip;
        OffsetEngine engine({.progress = &strip});
        const OffsetOutcome out = engine.Offset(Nest(c.chains, c.sides), {Decimal(1), csOut, Decimal(50)});
        ASSERT_EQ(out.nothingLeft, nullptr) << c.chains;
        EXPECT_EQ(out.chains.size(), static_cast<std::size_t>(c.chains)) << c.chains;
        EXPECT_EQ(strip.shown, c.shown) << c.chains << " chains of " << c.sides;
        EXPECT_EQ(strip.hidden, strip.shown) << c.chains;
        if (c.chains > 100) {
            ASSERT_EQ(strip.done.size(), static_cast<std::size_t>(c.chains));
            for (std::size_t i = 0; i < strip.done.size(); ++i) EXPECT_EQ(strip.done[i], static_cast<int32_t>(i));
            EXPECT_EQ(strip.lastTotal, c.chains);
        }
        // The strip is the searches' again afterwards.
        const int before = strip.shown;
        (void)engine.CrossingsOf(test::ToProfile(Nest(1, 150)[0].elements));
        EXPECT_EQ(strip.shown, before + 1) << c.chains;
    }
}

}  // namespace
}  // namespace morv
