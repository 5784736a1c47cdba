// What the offset engine refuses, it refuses before the work and in time and
// memory that follow the outline: an outline traced over itself, and
// outlines whose passes fold over on themselves everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "core/tracer.h"
#include "test_chains.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"

namespace morv {
namespace {

constexpr double kPi = test::kTestPi;

class RefusalBounds : public ::testing::Test {
protected:
    void SetUp() override { ResetSharedState(); }
};

// The offset of `outline` for the side, tool and stepover: its message
// where it is refused (a MorvError), else "".
std::string Refusal(const ElementList& outline, CompSideCode side, double dia, double step,
                    OffsetOutcome* out = nullptr) {
    try {
        OffsetOutcome o = OffsetEngine().Offset({test::Chain(outline, true)}, {Decimal(dia), side, Decimal(step)});
        if (out != nullptr) *out = std::move(o);
        return "";
    } catch (const MorvError& e) {
        return e.what();
    }
}

// Two lobes joined by a neck exactly the tool wide (or a hair either way),
// pocketed with a 2 tool: where a lobe's pass has shrunk to a near-circle
// of many short lines narrower than twice the step, the next pass leaves
// nothing, yet made as an offset every line of it crossed nearly every
// other (a 1,000-line outline held 550,000 meetings and 275 MB for 14 s at
// 50 %; 5,000 lines ran out of memory). Such a pass is now told empty from
// its box. The pocket keeps the tool's radius from the outline and reaches
// both lobes.
TEST_F(RefusalBounds, LobesJoinedByANeckTheToolWideArePocketed) {
    for (double width : {2.0, 1.999999, 2.000001}) {
        const ElementList outline = test::TwoLobes(800, width);
        for (double step : {20.0, 40.0, 50.0}) {
            SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(step) + " %");
            OffsetOutcome out;
            ASSERT_EQ(Refusal(outline, csPocket, 2, step, &out), "");
            ASSERT_EQ(out.nothingLeft, nullptr);
            bool left = false, right = false;
            for (const GroupChain& chain : out.chains)
                for (const ChainElement& e : chain.elements) {
                    // (Links between passes keep the radius too.)
                    for (double t : {0.0, 0.5}) {
                        const Point3 p = test::PointAt(e, t);
                        EXPECT_GE(test::ChainDistance(p, outline), 1 - 1e-7);
                        left = left || p.x < -20;
                        right = right || p.x > 20;
                    }
                }
            EXPECT_TRUE(left && right);
        }
    }
}

// A closed chain that comes back to its start before its end is one outline,
// checked whole before any of its loops is offset: a circle or a square
// traced over and over passes every stretch that many times the same way,
// and is refused on every side, naming a point, rather than offset loop by
// loop (277 turns gave 277 identical pockets). Fingers side by side about
// a hub they all start from only touch there: each is offset.
TEST_F(RefusalBounds, ChainTracedOverItselfIsRefusedWhole) {
    const auto turns = [](const ElementList& once, int times) {
        ElementList chain;
        for (int k = 0; k < times; ++k) chain.insert(chain.end(), once.begin(), once.end());
        return chain;
    };
    const ElementList circle = test::ClockwiseCircle(10);
    const ElementList square = test::ClockwiseSquare(12);
    for (int times : {2, 65, 277}) {
        for (const ElementList* once : {&circle, &square}) {
            const ElementList chain = turns(*once, times);
            for (CompSideCode side : {csOut, csIn, csPocket}) {
                SCOPED_TRACE(std::to_string(times) + " turns of " + std::to_string(once->size()) + ", side " +
                             std::to_string(side));
                EXPECT_EQ(Refusal(chain, side, 2, 40).rfind("A chain crosses itself near X ", 0), 0u);
            }
        }
    }
    // Seventy thin triangles about the origin, each from it and back.
    ElementList fingers;
    for (int k = 0; k < 70; ++k) {
        const double a = 2 * kPi * k / 70, b = a + 2 * kPi * 0.6 / 70;
        const Point3 p{40 * std::cos(a), 40 * std::sin(a), 0}, q{40 * std::cos(b), 40 * std::sin(b), 0};
        fingers.push_back(test::Cut(0, 0, p.x, p.y));
        fingers.push_back(test::Cut(p.x, p.y, q.x, q.y));
        fingers.push_back(test::Cut(q.x, q.y, 0, 0));
    }
    for (CompSideCode side : {csIn, csPocket}) {
        OffsetOutcome out;
        EXPECT_EQ(Refusal(fingers, side, 0.5, 40, &out), "") << side;
        EXPECT_GE(out.chains.size(), 70u) << side;
    }
}

// A nest of 150 stars and a pentagram (its sides crossing) after them: the
// pentagram was refused only once every star before it was offset (a shape
// of 25,000 squares and a pentagram, out, 49 s; pocketed, 31 s). Every row
// the offset takes is checked before any is offset: the refusal comes
// before the first step of the group's progress. Rows the offset does not
// take are not checked: an open pentagram, one not selected where the
// selected rows are offset.
TEST_F(RefusalBounds, AChainCrossingItselfIsRefusedBeforeAnyOfItsGroupIsOffset) {
    struct Strip : IOffsetProgress {
        std::vector<int32_t> done;
        void ShowProgress() override {}
        void SetProgress(int32_t d, int32_t) override { done.push_back(d); }
        void HideProgress() override {}
    };
    const auto nest = [](bool closedStar, bool selectedStar) {
        Group g;
        for (int k = 0; k < 150; ++k) {
            std::vector<Point3> pts;
            for (int i = 0; i < 8; ++i) {
                const double a = -2 * kPi * i / 8, r = i % 2 ? 6 : 10;
                pts.push_back({30.0 * k + r * std::cos(a), r * std::sin(a), 0});
            }
            g.push_back(test::Chain(test::Polygon(pts), true));
            g.back().selected = true;
        }
        std::vector<Point3> star;
        for (int i = 0; i < 5; ++i) star.push_back({10 * std::cos(4 * kPi * i / 5), 40 + 10 * std::sin(4 * kPi * i / 5), 0});
        ElementList pentagram = test::Polygon(star);
        if (!closedStar) pentagram.pop_back();
        g.push_back(test::Chain(pentagram, closedStar));
        g.back().selected = selectedStar;
        return g;
    };
    for (const CompSideCode side : {csOut, csIn, csPocket}) {
        SCOPED_TRACE(side);
        Strip strip;
        std::string refused;
        try {
            (void)OffsetEngine({.progress = &strip}).Offset(nest(true, true), {Decimal(1), side, Decimal(50)});
        } catch (const MorvError& e) {
            refused = e.what();
        }
        EXPECT_EQ(refused.rfind("A chain crosses itself near X ", 0), 0u) << refused;
        EXPECT_LE(strip.done.size(), 1u);
        // (Open, every row offset; closed, not selected, the selected ones.)
        for (const bool closedStar : {false, true}) {
            const OffsetOutcome out =
                OffsetEngine().Offset(nest(closedStar, false), {Decimal(1), side, Decimal(50), closedStar});
            EXPECT_EQ(out.nothingLeft, nullptr) << closedStar;
        }
    }
}

// One refusal for want of memory, naming the chain, whichever guard finds
// it: the intersection search's count of meetings against the machine's
// memory (its text names "a chain"), or an allocation that fails all the
// same. Both were named only inside a chain's compensation: the check of a
// row's crossings, run before it, let the search's refusal out naming no
// chain, and a failed allocation out as std::bad_alloc. An overflow is
// named as before; a refusal that names its chain, or any other, passes
// as it is.
TEST_F(RefusalBounds, RefusalsForWantOfMemoryOrNumbersNameTheChain) {
    const std::string chain = "The offset of the chain that starts near X 1.5000 Y -2.0000";
    const struct {
        int number;
        std::string thrown, told;
    } cases[] = {
        {err::OutOfMemory, "bad_alloc",
         chain + " needs more memory than this computer has: offset fewer, longer elements, or use another tool or "
                 "stepover"},
        {err::OutOfMemory, "The offset of a chain meets itself at more points than this computer's memory can hold",
         chain + " meets itself at more points than this computer's memory can hold"},
        {err::Overflow, "Overflow", chain + " runs beyond the numbers the offset can hold: an element of it is too "
                                           "large (an arc of a huge radius) or too far out"},
        {err::Overflow, "The offset of the chain that starts near X 7 Y 7 runs beyond",
         "The offset of the chain that starts near X 7 Y 7 runs beyond"},
        {err::InvalidArgument, "A chain crosses itself near X 0 Y 0", "A chain crosses itself near X 0 Y 0"},
    };
    for (const auto& c : cases) {
        try {
            offset_detail::RefusingNamingChain({1.5, -2, 0}, [&] {
                if (c.thrown == "bad_alloc") throw std::bad_alloc();
                Fail(c.number, c.thrown);
            });
            ADD_FAILURE() << c.thrown;
        } catch (const MorvError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.thrown;
            EXPECT_EQ(e.Description(), c.told) << c.thrown;
        }
    }
}

}  // namespace
}  // namespace morv
