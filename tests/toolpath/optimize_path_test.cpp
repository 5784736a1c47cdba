/*
 * Tests the clean-up and the summary of a tool path held as a chain of cuts and pen-up moves.
 * FinishChain rewrites the chain in place: it marks a run of moves as skipped and puts one merged
 * element after them. SummarizeChain then counts closed and open sub-chains, segments and points,
 * and finds the direction of turning. OptimizePath takes its tolerance from the settings and
 * writes the summary to the global ShapeSlots, so its test presets the value it is about to check.
 * Results are compared as short text pictures, as single fields or as whole chains.
 */
#include "toolpath/optimize_path.h"

#include <gtest/gtest.h>

#include <random>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "toolpath/chain_builders.h"

namespace morv {
namespace {

using test::Arc;
using test::Cut;
using test::Jump;

// Largest gap at which two ends still count as meeting, in the tests that don't set their own.
constexpr double kTol = 0.0003;

// Compact picture of a chain: per element "c"/"j", "s" when skip, "@!&" for
// the flag.
std::string Shape(const ElementList& chain) {
    // Coordinates are left out, so chains with equal pictures may still differ; tests that depend
    // on positions compare points or whole elements.
    std::string s;
    for (const ChainElement& e : chain) {
        if (!s.empty()) s += ' ';
        s += e.cut ? 'c' : 'j';
        if (e.skip) s += 's';
        if (e.jumpflag == jfAt) s += '@';
        if (e.jumpflag == jfBang) s += '!';
        if (e.jumpflag == jfClose) s += '&';
    }
    return s;
}

TEST(FinishChain, JumpRules) {
    struct Case {
        const char* name;
        ElementList in;
        const char* out;
    };
    // Skipped moves stay in the chain, so merging makes it one element longer: two moves and a cut
    // become "js js j c". With "!" on the last move of the run, the merged element is a cut. "@"
    // keeps its move and those before it in the run alive, and merging starts afresh after it. A
    // lone "!" between two cuts is left alone, but a chain of nothing else is replaced.
    const Case cases[] = {
        {"single bang", {Jump(0, 0, 5, 5, jfBang)}, "js! c"},
        {"two jumps before a cut", {Jump(0, 0, 1, 0), Jump(1, 0, 1, 1), Cut(1, 1, 2, 2)}, "js js j c"},
        {"bang on the second", {Jump(0, 0, 1, 0), Jump(1, 0, 1, 1, jfBang), Cut(1, 1, 2, 2)}, "js js! c c"},
        {"at on the second spreads",
         {Jump(0, 0, 1, 0), Jump(1, 0, 2, 0, jfAt), Jump(2, 0, 3, 0), Cut(3, 0, 4, 0)},
         "j@ j@ j c"},
        {"at on the first only",
         {Jump(0, 0, 1, 0, jfAt), Jump(1, 0, 2, 0), Jump(2, 0, 3, 0), Cut(3, 0, 4, 0)},
         "j@ js js j c"},
        {"run at the end", {Cut(0, 0, 1, 0), Jump(1, 0, 2, 0), Jump(2, 0, 3, 0)}, "c js js j"},
        {"lone jump stays", {Cut(0, 0, 1, 0), Jump(1, 0, 2, 0, jfBang), Cut(2, 0, 3, 0)}, "c j! c"},
    };
    for (const Case& c : cases) {
        // FinishChain works in place and the table is const, hence the copy.
        ElementList chain = c.in;
        FinishChain(chain);
        EXPECT_EQ(Shape(chain), c.out) << c.name;
    }
}

TEST(FinishChain, MergedMoveRunsFromTheFirstStartToTheLastEnd) {
    ElementList chain = {Jump(0, 0, 1, 0), Jump(1, 0, 1, 1, jfBang), Cut(1, 1, 2, 2)};
    FinishChain(chain);
    // The two moves keep indexes 0 and 1, the merged one goes in at 2 and the cut shifts to 3.
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[2].p1, (Point3{0, 0, 0}));
    EXPECT_EQ(chain[2].p2, (Point3{1, 1, 0}));
    EXPECT_TRUE(chain[2].isline);
    // The "!" stays on the skipped move and is not copied to the merged element.
    EXPECT_EQ(chain[2].jumpflag, jfNone);

    ElementList single = {Jump(3, 3, 5, 5, jfBang)};
    FinishChain(single);
    EXPECT_EQ(single[1].p1, (Point3{0, 0, 0}));  // the run began at the origin
    EXPECT_EQ(single[1].p2, (Point3{5, 5, 0}));
}

TEST(FinishChain, CloseTakesTheEndOfTheMoveThatBeganTheSubChain) {
    // The end (0, 0) is a filler that FinishChain is expected to replace.
    ChainElement close = Cut(10, 10, 0, 0);
    close.jumpflag = jfClose;
    ElementList chain = {Jump(0, 0, 5, 0), Jump(5, 0, 5, 5), Cut(5, 5, 10, 10), close};
    FinishChain(chain);
    ASSERT_EQ(chain.size(), 5u);
    // The merged move ends at (5, 5), where the cutting starts, so the close runs back there. Its
    // flag is cleared once the end is filled in.
    EXPECT_EQ(chain[4].p2, (Point3{5, 5, 0}));
    EXPECT_EQ(chain[4].jumpflag, jfNone);

    // No move comes before this close, so it has no end to take and keeps both its own end and its
    // flag.
    ElementList lonely = {Cut(0, 0, 0, 10), close};
    FinishChain(lonely);
    EXPECT_EQ(lonely[1].p2, (Point3{0, 0, 0}));
    EXPECT_EQ(lonely[1].jumpflag, jfClose);
}

// The skipped moves are still in the chain on the second run, which must not merge them again or
// add another element. The chain has a plain run, a close and a run ending in "!".
TEST(FinishChain, SecondRunChangesNothing) {
    ChainElement close = Cut(10, 10, 0, 0);
    close.jumpflag = jfClose;
    ElementList chain = {Jump(0, 0, 5, 0), Jump(5, 0, 5, 5), Cut(5, 5, 10, 10), close,
                         Jump(5, 5, 7, 7), Jump(7, 7, 8, 8, jfBang), Cut(8, 8, 9, 9)};
    FinishChain(chain);
    ElementList again = chain;
    FinishChain(again);
    EXPECT_EQ(again, chain);
}

// Finishing a chain that grows, each time from where the last finish
// stopped, gives what finishing the whole chain again each time gives.
TEST(FinishChain, TakenUpWhereItStoppedAsIfFinishedWhole) {
    // The fixed seed gives the same chains on each run, so a failing trial number can be
    // reproduced.
    std::mt19937 rng(63);
    auto piece = [&] {
        ElementList out;
        // 0 to 5 elements, so a step may also add nothing.
        const int n = static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            const double x = static_cast<double>(rng() % 9), y = static_cast<double>(rng() % 9);
            // Pen-up moves carry "@" or "!", never "&".
            switch (rng() % 6) {
                case 0: out.push_back(Jump(x, y, y, x, jfAt)); break;
                case 1: out.push_back(Jump(x, y, y, x, jfBang)); break;
                case 2: {
                    ChainElement close = Cut(x, y, 0, 0);
                    close.jumpflag = jfClose;
                    out.push_back(close);
                    break;
                }
                case 3: out.push_back(Cut(x, y, y, x)); break;
                // Takes the values 4 and 5. With "@" and "!", four draws in six are moves, so runs
                // often reach across the seam between two pieces.
                default: out.push_back(Jump(x, y, y, x));
            }
        }
        return out;
    };
    for (int trial = 0; trial < 3000; ++trial) {
        ElementList whole, part;
        // Starts out at the beginning of the chain; each call returns the place for the next one,
        // which holds as long as elements are only appended to part.
        FinishPoint at;
        std::string steps;
        for (int step = 0; step < 3; ++step) {
            const ElementList more = piece();
            whole.insert(whole.end(), more.begin(), more.end());
            part.insert(part.end(), more.begin(), more.end());
            steps += Shape(more) + " | ";
            if (whole.empty()) continue;
            // Goes over the elements finished in earlier steps again, so this comparison relies on
            // a second run changing nothing.
            FinishChain(whole);
            at = FinishChainFrom(part, at);
            ASSERT_EQ(part, whole) << "trial " << trial << ": " << steps << "\n  whole " << Shape(whole)
                                   << "\n  part  " << Shape(part);
        }
    }
}

TEST(FinishChain, CuttingElementsAreNeverTurnedIntoMoves) {
    // A pen-up move before an already dead one cannot swallow the arc after.
    ChainElement dead = Jump(1, 0, 2, 0);
    // Set by hand, to look like a move that an earlier finish has already merged.
    dead.skip = true;
    ElementList chain = {Jump(0, 0, 1, 0), dead, Arc(2, 0, 4, 0, 3, 0, 180)};
    FinishChain(chain);
    EXPECT_FALSE(chain.back().skip);
    // A merged move is a line, so a true isline would mean that the arc had been overwritten.
    EXPECT_FALSE(chain.back().isline);
}

TEST(SummarizeChain, Counts) {
    ElementList squares = {Cut(0, 0, 1, 0), Cut(1, 0, 1, 1), Cut(1, 1, 0, 1), Cut(0, 1, 0, 0),
                           Jump(0, 0, 5, 5), Cut(5, 5, 6, 5), Cut(6, 5, 6, 6), Cut(6, 6, 5, 6),
                           Cut(5, 6, 5, 5)};
    ChainSummary s = SummarizeChain(squares, kTol);
    EXPECT_EQ(s.nclosed, 2);
    EXPECT_EQ(s.nopen, 0);
    // The eight cuts count, the move between the squares doesn't; it separates the two sub-chains.
    EXPECT_EQ(s.nsegs, 8);
    EXPECT_EQ(s.hand, -1);  // left as it was

    // Ends exactly the tolerance apart count as closed.
    ElementList nearly = {Cut(0, 0, 1, 0), Cut(1, 0, 0.5, 1), Cut(0.5, 1, 0, 0.25)};
    EXPECT_EQ(SummarizeChain(nearly, 0.25).nclosed, 1);
    EXPECT_EQ(SummarizeChain(nearly, 0.2499).nopen, 1);

    // A cut of no length counts both as a point and as a segment, but not as geometry.
    ElementList points = {Cut(1, 1, 1, 1), Jump(1, 1, 2, 2), Cut(2, 2, 2, 2)};
    s = SummarizeChain(points, kTol);
    EXPECT_EQ(s.npoints, 2);
    EXPECT_EQ(s.nsegs, 2);
    EXPECT_FALSE(s.hasgeom);
}

// A full circle starts and ends at the same place, just as a point does; its sweep is what sets it
// apart. A positive sweep is clockwise and gives hand 1.
TEST(SummarizeChain, FullCircles) {
    for (double sweep : {360.0, -360.0}) {
        ElementList c = {Jump(0, 0, 3, 0), Arc(3, 0, 3, 0, 5, 0, sweep)};
        FinishChain(c);
        ChainSummary s = SummarizeChain(c, kTol);
        EXPECT_EQ(s.nclosed, 1);
        EXPECT_EQ(s.npoints, 0);
        EXPECT_EQ(s.nsegs, 1);
        EXPECT_TRUE(s.hasgeom);
        EXPECT_EQ(s.hand, sweep > 0 ? 1 : 0);
    }
}

TEST(SummarizeChain, HandOfTwoAndThreeElements) {
    // The D shape: bottom to the right, counter-clockwise back over the top.
    ElementList d = {Jump(0, 0, -1, 0), Cut(-1, 0, 1, 0), Arc(1, 0, -1, 0, 0, 0, -180)};
    EXPECT_EQ(SummarizeChain(d, kTol).hand, 0);
    // Mirrored: the same D run clockwise under the bottom.
    ElementList dcw = {Cut(-1, 0, 1, 0), Arc(1, 0, -1, 0, 0, 0, 180)};
    EXPECT_EQ(SummarizeChain(dcw, kTol).hand, 1);
    // Triangles.
    EXPECT_EQ(SummarizeChain({Cut(0, 0, 0, 1), Cut(0, 1, 1, 0), Cut(1, 0, 0, 0)}, kTol).hand, 1);
    // Right along the bottom, then up to the left and back down: three left turns, so 0.
    EXPECT_EQ(SummarizeChain({Cut(0, 0, 1, 0), Cut(1, 0, 0, 1), Cut(0, 1, 0, 0)}, kTol).hand, 0);
    // Out and back again encloses nothing: a turning sum of 0 gives 1.
    EXPECT_EQ(SummarizeChain({Cut(0, 0, 1, 0), Cut(1, 0, 0, 0)}, kTol).hand, 1);
}

TEST(SummarizeChain, HandOfLongerChains) {
    // Up first and then to the right is clockwise. The second chain runs round the same square the
    // other way, so the direction alone changes the result.
    ElementList cw = {Cut(0, 0, 0, 10), Cut(0, 10, 10, 10), Cut(10, 10, 10, 0), Cut(10, 0, 0, 0)};
    EXPECT_EQ(SummarizeChain(cw, kTol).hand, 1);
    ElementList ccw = {Cut(0, 0, 10, 0), Cut(10, 0, 10, 10), Cut(10, 10, 0, 10), Cut(0, 10, 0, 0)};
    EXPECT_EQ(SummarizeChain(ccw, kTol).hand, 0);
}

TEST(OptimizePath, WritesTheSlotAndReadsTheTolerance) {
    MemorySettingsStore settings;
    // The chain below ends 0.4 from its start: closed at this tolerance, open at one as small as
    // kTol.
    settings.SaveSetting("Options", "DXFCOU", "0.5");
    // Preset to the opposite of the expected 1, so that a value left in the global slot can't make
    // the check pass.
    ShapeSlots[3].hand = 0;
    ElementList chain = {Cut(0, 0, 0, 10), Cut(0, 10, 10, 10), Cut(10, 10, 10, 0), Cut(10, 0, 0.4, 0)};
    OptimizePath(chain, 3, settings);
    EXPECT_EQ(ShapeSlots[3].nclosed, 1);
    EXPECT_EQ(ShapeSlots[3].nsegs, 4);
    EXPECT_EQ(ShapeSlots[3].hand, 1);
    EXPECT_TRUE(ShapeSlots[3].hasgeom);

    ElementList empty;
    EXPECT_THROW(OptimizePath(empty, 3, settings), MorvError);
    // This chain was accepted for slot 3 above, so the slot number is what gets refused.
    EXPECT_THROW(OptimizePath(chain, 11, settings), MorvError);
}

}  // namespace
}  // namespace morv
