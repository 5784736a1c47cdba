/*
 * Checks the records the offset engine works on: the work list and flags it keeps while running,
 * the conversion between double chain elements and decimal profile elements, and the guard that
 * admits one run at a time. Tests on the work state go through a fixture that is itself that
 * state, so they call its methods and read its fields directly. The conversion tests pin what
 * survives a round trip, what is dropped, and that a failed append leaves its list unchanged.
 */
#include "toolpath/offset_records.h"

#include <gtest/gtest.h>

#include "toolpath/offset_chain_internal.h"

using namespace morv;

namespace {
// GoogleTest builds a new fixture object for each test, so no list or flag carries over from one
// test to the next.
struct EngineState : ::testing::Test, OffsetWorkState {};
}  // namespace

TEST_F(EngineState, AdjTchainAppendsZeroElements) {
    EXPECT_TRUE(ProfWorkEmpty);
    AdjTchain();
    ASSERT_EQ(ProfWork.size(), 1u);
    // The top is the index of the last element, not a count: 0 with one element, 1 with two.
    EXPECT_EQ(ProfWorkTop, 0);
    EXPECT_FALSE(ProfWorkEmpty);
    EXPECT_EQ(ProfWork[0], ProfileElement{});
    // Marks element 0, so that the second call is seen to append and not to overwrite or clear
    // what is there.
    ProfWork[0].isline = true;
    ProfWork[0].seg.p2.x = Decimal::Parse("1.5");
    AdjTchain();
    ASSERT_EQ(ProfWork.size(), 2u);
    EXPECT_EQ(ProfWorkTop, 1);
    EXPECT_TRUE(ProfWork[0].isline);
    EXPECT_EQ(ProfWork[0].seg.p2.x, Decimal::Parse("1.5"));
    EXPECT_EQ(ProfWork[1], ProfileElement{});
    // An erased list followed by the flag starts again at element 0.
    ProfWork.clear();
    ProfWorkEmpty = true;
    AdjTchain();
    EXPECT_EQ(ProfWork.size(), 1u);
    EXPECT_EQ(ProfWorkTop, 0);
}

TEST_F(EngineState, ResetWorkReturnsToStartValues) {
    AdjTchain();
    // Set away from the values expected below, so the checks cannot pass on fields the reset left
    // alone.
    OffsetSide = osPocket;
    JoinNext = true;
    ResetWork();
    EXPECT_TRUE(ProfWork.empty());
    EXPECT_TRUE(ProfWorkEmpty);
    EXPECT_EQ(OffsetSide, osOut);
    EXPECT_FALSE(JoinNext);
}

TEST_F(EngineState, UBoundOfAnEmptyListFails) {
    try {
        (void)UBound(ProfOutput);
        // Reached only when UBound returns; without it a call that raises nothing would pass the
        // test.
        ADD_FAILURE() << "no error";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Number(), err::SubscriptOutOfRange);
    }
    ProfOutput.resize(3);
    EXPECT_EQ(UBound(ProfOutput), 2);
}

TEST(OffsetRecords, ChainElementRoundTrip) {
    ChainElement e;
    e.skip = false;
    e.cut = true;
    e.isline = false;
    e.selected = true;
    e.compsw = true;
    e.color = 0x00ff00;
    e.leadkind = lkLeadOut;
    e.jumpflag = jfBang;
    e.passkind = pkLast;
    // The z values 7, 8 and 9 are nonzero so that their loss shows: all three come back as 0.
    e.p1 = {0.1, -0.2, 7};
    // Sixteen significant digits go in and fifteen come out: 57.29577951308238 becomes
    // 57.2957795130824, while 1e-20 survives.
    e.p2 = {57.29577951308238, 1e-20, 8};
    e.center = {1.0 / 3, 2, 9};
    e.sweep = -90.5;
    e.feedpct = 50;
    e.speedpct = 80;
    e.elelen = 12;
    e.pickid = 4;
    const ProfileElement p = ToProfileElement(e);
    EXPECT_EQ(p.seg.p1.x.ToString(), "0.1");
    EXPECT_EQ(p.seg.p2.x.ToString(), "57.2957795130824");
    EXPECT_EQ(p.center.x.ToString(), "0.333333333333333");
    EXPECT_EQ(p.sweep.ToString(), "-90.5");
    const ChainElement back = ToChainElement(p);
    // Flags, colour, kinds and sweep must return unchanged; only the fields reset below differ.
    ChainElement want = e;
    want.p1 = {0.1, -0.2, 0};
    want.p2 = {57.2957795130824, 1e-20, 0};
    want.center = {0.333333333333333, 2, 0};
    want.feedpct = want.speedpct = 0;
    want.elelen = 0;
    want.pickid = 0;
    EXPECT_EQ(back, want);
}

TEST(OffsetRecords, CoordinatesBeyondTheDecimalRangeFail) {
    ChainElement e;
    e.p1.x = 1e30;
    EXPECT_THROW(ToProfileElement(e), MorvError);
    // Appended after an element converted before: the start taken over from
    // that one's end, the failing conversion leaves the list as it was.
    ChainElement first;
    first.p2 = {2.5, -1, 0};
    ProfileList list{ToProfileElement(first)};
    ChainElement next;
    next.isline = true;
    next.p1 = first.p2;
    next.p2 = {4, 1e-3, 0};
    EXPECT_EQ(AppendProfileElement(list, next, first.p2, list.back().seg.p2).seg.p1.x.ToString(), "2.5");
    ASSERT_EQ(list.size(), 2U);
    // Starts where the appended element ended, (4, 0.001), so only the new end's y of 1e30 can
    // fail.
    next.p1 = next.p2;
    next.p2.y = 1e30;
    EXPECT_THROW(AppendProfileElement(list, next, next.p1, list.back().seg.p2), MorvError);
    EXPECT_EQ(list.size(), 2U);
}

TEST(OffsetRecords, OnlyOneOffsettingHoldsTheEngine) {
    EXPECT_FALSE(OffsetEngineRunning());
    {
        OffsetRunGuard outer;
        EXPECT_TRUE(outer.Acquired());
        OffsetRunGuard inner;  // started from an event while the search runs
        EXPECT_FALSE(inner.Acquired());
        EXPECT_TRUE(OffsetEngineRunning());
    }
    EXPECT_FALSE(OffsetEngineRunning());
    OffsetRunGuard again;
    EXPECT_TRUE(again.Acquired());
}

// An offset's output converted with the doubles its nearness check made of
// it gives what the plain conversion gives, also where elements changed
// since: their ends and centres are converted afresh.
TEST(OffsetRecords, KeptDoublesConvertAsThePlainConversion) {
    // Parsed from text because a double literal would lose most of these digits before the
    // conversion under test saw them.
    const auto d = [](const char* text) { return Decimal::Parse(text); };
    const DecPoint a{d("12.34567890123456789012345678"), d("-3.141592653589793238462643383")};
    const DecPoint b{d("15.00000000000000000000000001"), d("-3.141592653589793238462643383")};
    const DecPoint c{d("15.70710678118654752440084436"), d("-2.434485872403245714061802023")};
    ProfileList list(3);
    list[0].cut = list[1].cut = list[2].cut = true;
    list[0].isline = list[2].isline = true;
    list[0].seg = {a, b};
    list[1].seg = {b, c};
    list[1].center = {d("15.000000000000000000000000009"), d("-2.434485872403245714061802023")};
    list[1].sweep = d("-90.00000000000000000000000003");
    list[2].seg = {c, a};
    OutputDoubles made;
    made.list = list;
    // One entry per element, in list order, beside a copy of the list they were made from.
    for (const ProfileElement& e : list) made.flat.push_back(offset_detail::Flat(e));
    for (const bool changed : {false, true}) {
        ProfileList now = list;
        if (changed) {
            // Moves the corner in both elements that share it, so the chain stays joined; `made`
            // still holds the old values, which must not be reused here.
            now[1].seg.p2.y = now[2].seg.p1.y = d("-2.4344858724");
            now[1].center.x = d("15.0000000001");
        }
        ElementList plain, kept;
        AppendChainElements(now, plain);
        AppendChainElements(now, kept, made);
        EXPECT_EQ(kept, plain) << (changed ? "changed" : "as made");
    }
}
