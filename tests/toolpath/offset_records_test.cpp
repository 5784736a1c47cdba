#include "toolpath/offset_records.h"

#include <gtest/gtest.h>

using namespace morv;

namespace {
struct EngineState : ::testing::Test, OffsetWorkState {};
}  // namespace

TEST_F(EngineState, AdjTchainAppendsZeroElements) {
    EXPECT_TRUE(ProfWorkEmpty);
    AdjTchain();
    ASSERT_EQ(ProfWork.size(), 1u);
    EXPECT_EQ(ProfWorkTop, 0);
    EXPECT_FALSE(ProfWorkEmpty);
    EXPECT_EQ(ProfWork[0], ProfileElement{});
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
    e.p1 = {0.1, -0.2, 7};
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
