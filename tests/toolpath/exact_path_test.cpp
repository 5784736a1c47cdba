// The engine's answers with its double-precision shortcuts and without them
// (OffsetOptions::doubleShortcuts, the one switch to the exact path): every
// shortcut decides only where its stated bound allows, so the two must give
// the same digits, the same refusals and the same failures, on the offset
// dump's cases (the peer's profiles, both senses, in and out, every
// distance; random closed shapes) and on the generators' outlines the
// engine's tests take (noisy, flat-arc, smooth, cusped, parts drawn to round
// sizes and with bulged edges), offset and pocketed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/tracer.h"
#include "shortcut_checks.h"
#include "test_chains.h"
#include "toolpath/exact_path.h"
#include "toolpath/offset_answer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

struct Case {
    std::string name;
    ElementList source;
    double toolDia;
    CompSideCode side;
};

// The engine's answer as digits, or the failure's text.
std::vector<double> Answer(const Case& c, bool shortcuts) {
    OffsetOptions options;
    options.doubleShortcuts = shortcuts;
    OffsetEngine en(options);
    try {
        return test::OutcomeDigits(en.Offset({test::Chain(c.source, true)}, {Decimal(c.toolDia), c.side, Decimal(40)}));
    } catch (const MorvError& e) {
        return test::FailureDigits(e.Description());
    }
}

std::vector<Case> DumpCases() {
    std::vector<Case> cases;
    for (const test::PeerProfile& p : test::ReadPeerProfiles())
        for (bool cw : {false, true})
            for (int i = 1; i <= p.offsetCount; ++i)
                for (CompSideCode side : {csOut, csIn})
                    cases.push_back({p.name + (cw ? " cw " : " ccw ") + std::to_string(i),
                                     cw ? test::Reversed(p.ccw) : p.ccw, 2 * i * p.offsetDelta, side});
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 12; ++k) {
        const int n = static_cast<int>(50 * std::pow(8.0, unit(rng)));
        const ElementList source = test::RandomClosedShape(rng, n);
        for (double dia : {1.4, 8.0})
            for (CompSideCode side : {csOut, csIn}) cases.push_back({"random " + std::to_string(k), source, dia, side});
    }
    return cases;
}

std::vector<Case> GeneratorCases() {
    std::vector<Case> cases;
    std::mt19937 rng(92);
    for (int k = 0; k < 4; ++k) {
        const std::vector<std::pair<std::string, ElementList>> shapes = {
            {"noisy", test::RandomNoisyShape(rng, 30, 4, 0.3)},
            {"flat arcs", test::FlatArcShape(rng, 60)},
            {"smooth", test::SmoothArcShape(rng, 60)},
            {"cusps", test::CuspShape(rng, 12)},
            {"round part", test::RoundPartShape(rng)},
            {"bulged part", test::BulgedPartShape(rng)},
        };
        for (const auto& [name, source] : shapes)
            for (double dia : {0.5, 3.0})
                for (CompSideCode side : {csOut, csIn, csPocket})
                    cases.push_back({name + " " + std::to_string(k), source, dia, side});
    }
    return cases;
}

void ExpectSameBothWays(const std::vector<Case>& cases) {
    int offsets = 0;
    for (const Case& c : cases) {
        const std::vector<double> quick = Answer(c, true), exact = Answer(c, false);
        offsets += !quick.empty() && quick[0] == -1e300;
        EXPECT_EQ(quick, exact) << c.name << " by " << c.toolDia << " side " << c.side;
    }
    // (Most of them offsets: the shortcuts are put to work.)
    EXPECT_GE(offsets, static_cast<int>(cases.size()) / 2);
}

TEST(ExactPath, TheOffsetDumpsCasesAreTheSameWithoutTheShortcuts) { ExpectSameBothWays(DumpCases()); }

TEST(ExactPath, TheGeneratorsOutlinesAreTheSameWithoutTheShortcuts) { ExpectSameBothWays(GeneratorCases()); }

// The switch is the thread's while an engine runs, and given back after: an
// engine without shortcuts leaves the next one its own, and a scope opened
// around an engine with them is overridden inside it and restored.
TEST(ExactPath, TheSwitchHoldsForTheRunAlone) {
    EXPECT_TRUE(QuickPathsAllowed());
    const Case c{"square", test::ClockwiseSquare(10), 1.0, csIn};
    Answer(c, false);
    EXPECT_TRUE(QuickPathsAllowed());
    {
        ExactPathScope exact;
        EXPECT_FALSE(QuickPathsAllowed());
        {
            ExactPathScope quick(false);
            EXPECT_TRUE(QuickPathsAllowed());
        }
        EXPECT_FALSE(QuickPathsAllowed());
        Answer(c, true);
        EXPECT_FALSE(QuickPathsAllowed());
    }
    EXPECT_TRUE(QuickPathsAllowed());
}

// Each shortcut of the geometry against its exact path on random inputs
// placed where the quick tests are hardest (shortcut_checks.h, which the
// fuzz target shortcuts_fuzz runs on the bytes it finds).
TEST(ExactPath, EachShortcutAgreesWithItsExactPath) {
    std::mt19937 rng(4092);
    std::vector<uint8_t> bytes(400);
    for (int k = 0; k < 20000; ++k) {
        for (uint8_t& v : bytes) v = static_cast<uint8_t>(rng());
        const std::string difference = shortcut_checks::Check(bytes.data(), bytes.size());
        ASSERT_EQ(difference, "") << "input " << k;
    }
}

}  // namespace
}  // namespace morv
