// Outlines whose pieces meet at one point (fingers about a hub): their
// offsets and pockets against the true region on a grid, or a refusal that
// names the place; never a wrong answer given as right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"

namespace morv {
namespace {

constexpr double kPi = test::kTestPi;

// `n` triangular fingers of 17 degrees and length 20 about the origin, one
// closed chain of lines drawn clockwise, from the origin or (`fromTip`)
// from the first finger's tip.
ElementList Fingers(int n, bool fromTip) {
    ElementList c;
    const auto at = [](double degrees) {
        return Point3{20 * std::cos(degrees * kPi / 180), 20 * std::sin(degrees * kPi / 180), 0};
    };
    for (int k = 0; k < n; ++k) {
        const double a = -360.0 * k / n;
        const Point3 p = at(a + 8.5), q = at(a - 8.5);
        c.push_back(test::Cut(0, 0, p.x, p.y));
        c.push_back(test::Cut(p.x, p.y, q.x, q.y));
        c.push_back(test::Cut(q.x, q.y, 0, 0));
    }
    if (fromTip) std::rotate(c.begin(), c.begin() + 1, c.end());
    return c;
}

struct Answer {
    std::vector<ElementList> loops;
    std::string refused;
};

Answer OffsetOf(const ElementList& outline, double dia, int16_t side, double step = 50) {
    Answer a;
    try {
        const OffsetOutcome out =
            OffsetEngine().Offset({test::Chain(outline, true)}, {Decimal(dia), side, Decimal(step)});
        if (out.nothingLeft != nullptr) a.refused = out.nothingLeft;
        else for (const GroupChain& c : out.chains) a.loops.push_back(c.elements);
    } catch (const MorvError& e) {
        a.refused = e.Description();
    }
    return a;
}

bool NamesAPlace(const std::string& refused) { return refused.find(" near X ") != std::string::npos; }

// Six fingers drawn from the hub, offset out with a tool of 0.2, gave six
// loops, each passing 0.0009 from the next finger at the hub; drawn from a
// tip, offsets in and out gave open or crossing loops, and fifteen fingers
// in with a tool of 2 left "nothing" inside. Inwards each finger has its
// loop; outwards (whose outline of them all is not made) the chain is
// refused naming the point where they meet.
TEST(TouchingOutlines, FingersMeetingAtAPointOffsetToTheirRegion) {
    for (int n : {3, 4, 6, 9, 15})
        for (bool fromTip : {false, true})
            for (double dia : {0.2, 2.0, 4.0})
                for (bool outward : {true, false}) {
                    const ElementList fingers = Fingers(n, fromTip);
                    const std::string label = std::to_string(n) + (fromTip ? " from a tip" : " from the hub") +
                                              " tool " + std::to_string(dia) + (outward ? " out" : " in");
                    const Answer a = OffsetOf(fingers, dia, outward ? csOut : csIn);
                    if (!a.refused.empty()) {
                        // (Inwards every finger is wider than the tool.)
                        EXPECT_TRUE(outward && NamesAPlace(a.refused)) << label << ": " << a.refused;
                        continue;
                    }
                    if (!outward) {
                        EXPECT_EQ(a.loops.size(), static_cast<std::size_t>(n)) << label;
                    }
                    EXPECT_EQ(test::OffsetFault(fingers, a.loops, dia / 2, outward), "") << label;
                    EXPECT_EQ(test::RegionFault(fingers, a.loops, dia / 2, outward, 60), "") << label;
                }
}

}  // namespace
}  // namespace morv
