// Runs of slivers of a pocket's pass taken as the line they keep to: only
// runs of three or more joined short elements that stay within a hair of
// that line, and never across the end of a loop. Short steps back along a
// line of a pass dropped: only those longer than a short fold, ending on
// the line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "toolpath/offset_chain_internal.h"

using namespace morv;
using morv::offset_detail::DropBackSteps;
using morv::offset_detail::MergeSliverRuns;

namespace {

using Points = std::vector<std::pair<double, double>>;

// A closed loop of lines through the points, back to the first.
ProfileList Loop(const Points& points) {
    ProfileList loop;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [x1, y1] = points[i];
        const auto& [x2, y2] = points[(i + 1) % points.size()];
        ProfileElement e;
        e.cut = true;
        e.isline = true;
        e.seg.p1 = {Decimal(x1), Decimal(y1)};
        e.seg.p2 = {Decimal(x2), Decimal(y2)};
        loop.push_back(e);
    }
    return loop;
}

// Every element starts where the one before it ends, and every loop closes:
// `loops` loops in all.
void ExpectJoinedLoops(const ProfileList& list, std::size_t loops, const std::string& name) {
    std::size_t closed = 0, from = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k].seg.p2 == list[from].seg.p1) {
            ++closed;
            from = k + 1;
        } else {
            ASSERT_LT(k + 1, list.size()) << name << ": a loop left open";
            EXPECT_TRUE(list[k].seg.p2 == list[k + 1].seg.p1) << name << ": apart after element " << k;
        }
    }
    EXPECT_EQ(closed, loops) << name;
}

TEST(SliverRuns, RunsAlongALineBecomeItAndNothingElseDoes) {
    // A 10 by 10 square whose bottom edge holds short steps from x = 5.
    const auto square = [](const Points& steps) {
        Points points{{0, 0}};
        for (const auto& p : steps) points.push_back(p);
        points.insert(points.end(), {{10, 0}, {10, 10}, {0, 10}});
        return points;
    };
    struct Case {
        std::string name;
        std::vector<Points> loops;
        std::size_t elements;  // after the merge
    };
    const std::vector<Case> cases{
        // Three steps of 1e-5 along the edge (a hair of 1e-9 off it) become
        // one line.
        {"run of three", {square({{5, 0}, {5.00001, 1e-9}, {5.00002, 0}, {5.00003, -1e-9}})}, 6},
        // Two steps alone stay.
        {"pair", {square({{5, 0}, {5.00001, 0}, {5.00002, 0}})}, 7},
        // Steps that zig-zag 1e-6 off the line stay.
        {"zig-zag", {square({{5, 0}, {5.00001, 1e-6}, {5.00002, 0}, {5.00003, 1e-6}})}, 8},
        // Steps running back along the edge within the hair: one line.
        {"back and on", {square({{5, 0}, {5.00002, 0}, {5.00001, 0}, {5.00003, 0}})}, 6},
        // A loop whose last three elements are short, along the line of the
        // first three of a loop starting where it ends: each run merges on
        // its own.
        {"touching loops",
         {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0.00003, 0}, {0.00002, 0}, {0.00001, 0}},
          {{0, 0}, {-0.00001, 0}, {-0.00002, 0}, {-0.00003, 0}, {-10, 0}, {-10, -10}, {0, -10}}},
         10},
        // A loop of short steps out and back along a line is never closed
        // onto itself.
        {"loop of slivers", {{{0, 0}, {0.00001, 0}, {0.00002, 0}, {0.00003, 0}}}, 2},
    };
    for (const Case& c : cases) {
        ProfileList list;
        for (const Points& loop : c.loops) {
            const ProfileList l = Loop(loop);
            list.insert(list.end(), l.begin(), l.end());
        }
        MergeSliverRuns(list);
        EXPECT_EQ(list.size(), c.elements) << c.name;
        ExpectJoinedLoops(list, c.loops.size(), c.name);
    }
}

TEST(SliverRuns, StepsBackAlongALineAreDroppedWhereLongerThanAShortFold) {
    // A 10 by 10 square, clockwise, whose left side runs up to (0, 6) and
    // steps back down to (0, 6 - step) (`off` aside), then on up.
    const auto square = [](double step, double off) {
        return Loop({{0, 0}, {0, 6}, {off, 6 - step}, {0, 10}, {10, 10}, {10, 0}});
    };
    struct Case {
        std::string name;
        ProfileList loop;
        std::size_t elements;  // after
    };
    const std::vector<Case> cases{
        {"step of 1.3e-5", square(1.3e-5, 0), 5},  {"step of 9e-5", square(9e-5, 0), 5},
        {"short fold", square(5e-6, 0), 6},        {"step of 2e-4", square(2e-4, 0), 6},
        {"off the line", square(1.3e-5, 1e-6), 6},
    };
    for (Case c : cases) {
        const DecPoint stepEnd = c.loop[2].seg.p1;
        DropBackSteps(c.loop);
        EXPECT_EQ(c.loop.size(), c.elements) << c.name;
        ExpectJoinedLoops(c.loop, 1, c.name);
        // The side ends where the step ended.
        if (c.loop.size() == 5) {
            EXPECT_TRUE(c.loop[0].seg.p2 == stepEnd) << c.name;
        }
    }
}

}  // namespace

// Pieces whose ends agree to 10 decimals dropped in place as they are when
// copied out: the next piece takes the dropped one's start (the first kept,
// where the last is dropped), with and without the rough ends that let
// clearly long pieces pass untested.
TEST(ShortPieces, DroppedInPlaceAsWhenCopiedOut) {
    using morv::offset_detail::DropShortPieces;
    using morv::offset_detail::DropShortPiecesInPlace;
    const struct {
        Points points;
        std::size_t kept;
    } cases[] = {
        {{{0, 0}, {1e-12, 0}, {5, 0}, {5, 5}, {5, 5 + 3e-11}, {0, 5}}, 4},   // short ones mid-loop
        {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 4e-12}}, 4},                  // the last dropped
        {{{2e-11, 0}, {0, 0}, {0, 0}, {7, 0}, {7, 2}, {2e-11, 1e-12}}, 3},  // two in a row, the first, the last
        {{{0, 0}, {3, 0}, {3, 2e-10}, {3, 4}}, 4},                          // 2e-10: kept
    };
    for (const auto& [points, kept] : cases) {
        const ProfileList loop = Loop(points);
        std::vector<std::array<double, 4>> rough;
        for (const ProfileElement& e : loop)
            rough.push_back({e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble(), e.seg.p2.x.ToDouble(), e.seg.p2.y.ToDouble()});
        for (const bool withRough : {false, true}) {
            ProfileList in = loop, out, inPlace = loop;
            DropShortPieces(in, out, withRough ? rough.data() : nullptr);
            DropShortPiecesInPlace(inPlace, withRough ? rough.data() : nullptr);
            EXPECT_EQ(inPlace, out) << points.size() << (withRough ? " with rough ends" : "");
            EXPECT_EQ(inPlace.size(), kept) << points.size();
            ExpectJoinedLoops(inPlace, 1, "in place");
        }
    }
}
