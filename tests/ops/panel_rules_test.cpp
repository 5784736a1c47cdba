/*
 * Tests the rules behind the panel's controls: which operation buttons a slot enables and shows,
 * how the lead and value steppers move, and how the scale calculator fills in a missing number.
 * Each test passes plain values to a function and compares what it returns, so no fixture or call
 * order is needed. The button tests share two helpers, one building a slot from its counts and one
 * turning button numbers into a set of ten flags.
 */
#include "ops/panel_rules.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

// A slot whose last build succeeded (result 0). The default pbutton of 0 is the mask that hides no
// button on a mill.
ShapeSlot Slot(int32_t nclosed, int32_t nopen, int32_t npoints, bool hasgeom, int32_t pbutton = 0) {
    ShapeSlot s;
    s.active = true;
    s.result = 0;
    s.nclosed = nclosed;
    s.nopen = nopen;
    s.npoints = npoints;
    s.hasgeom = hasgeom;
    s.pbutton = pbutton;
    return s;
}

// Button numbers must be 0 to 9, as they index the array unchecked; the buttons not named stay
// false.
std::array<bool, 10> On(std::initializer_list<int> buttons) {
    std::array<bool, 10> a{};
    for (int b : buttons) a[static_cast<std::size_t>(b)] = true;
    return a;
}

TEST(SlotOpButtons, EnabledByWhatTheSlotHolds) {
    struct Case {
        const char* name;
        ShapeSlot slot;
        std::array<bool, 10> enabled;
    };
    ShapeSlot empty;
    // Its counts alone would enable 0, 1, 2, 8 and 9, as in the first case; the nonzero result
    // must override them.
    ShapeSlot invalid = Slot(1, 0, 0, true);
    invalid.result = 12;
    const Case cases[] = {
        {"one closed chain", Slot(1, 0, 0, true), On({0, 1, 2, 8, 9})},
        {"points only", Slot(0, 0, 3, false), On({2, 3, 4, 5, 6, 7, 8, 9})},
        {"closed chain and a point", Slot(1, 0, 1, true), On({2, 8, 9})},
        {"two closed chains", Slot(2, 0, 0, true), On({2, 8, 9})},
        {"one open chain", Slot(0, 1, 0, true), On({2, 8, 9})},
        {"never built", empty, On({})},
        {"program whose last build failed", invalid, On({})},
    };
    for (const Case& c : cases) {
        const OpButtons b = SlotOpButtons(c.slot, etMill);
        EXPECT_EQ(b.enabled, c.enabled) << c.name;
        EXPECT_EQ(b.shown, On({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.name;
    }
}

// A button that is off says why, naming what the slot holds.
TEST(SlotOpButtons, AnOffButtonSaysWhy) {
    // Both texts are only the start of the reason: the slot's nonzero counts follow, with singular
    // or plural nouns, commas and a final "and".
    const std::string profiles = "G41/42 Out and In cut around one closed chain alone: this slot holds ";
    const std::string drills = "Drilling and Pos/Pause work on points alone: this slot holds ";
    struct Case {
        ShapeSlot slot;
        std::string profileWhy, drillWhy;
    };
    ShapeSlot invalid = Slot(2, 0, 0, true);
    invalid.result = 12;
    const Case cases[] = {
        {Slot(1, 0, 0, true), "", drills + "1 closed chain."},
        {Slot(2, 0, 0, true), profiles + "2 closed chains.", drills + "2 closed chains."},
        {Slot(1, 1, 0, true), profiles + "1 closed chain and 1 open chain.", drills + "1 closed chain and 1 open chain."},
        {Slot(2, 3, 1, true), profiles + "2 closed chains, 3 open chains and 1 point.",
         drills + "2 closed chains, 3 open chains and 1 point."},
        {Slot(0, 0, 4, false), profiles + "4 points.", ""},
        {ShapeSlot{}, "", ""},
        {invalid, "", ""},  // its counts are those of an earlier text
    };
    for (const Case& c : cases) {
        const OpButtons b = SlotOpButtons(c.slot, etMill);
        EXPECT_EQ(b.why[opOffsetOut], c.profileWhy);
        EXPECT_EQ(b.why[opOffsetIn], c.profileWhy);
        EXPECT_EQ(b.why[opDrillPeck], c.drillWhy);
        EXPECT_EQ(b.why[opPosPause], c.drillWhy);
        EXPECT_EQ(b.why[opContour], "");
        // An enabled button must carry no reason. The reverse does not hold: the empty and the
        // invalid slot have every button off and no reason.
        for (int i = 0; i < 10; ++i) {
            if (b.enabled[static_cast<std::size_t>(i)]) {
                EXPECT_EQ(b.why[static_cast<std::size_t>(i)], "") << i;
            }
        }
    }
}

TEST(SlotOpButtons, ShownByMaskAndMachineType) {
    struct Case {
        int32_t mask;
        int equip;
        std::array<bool, 10> shown;
        std::array<bool, 4> labels;
    };
    // A cutter has only buttons 0 to 2. Mask 8 is bit 3, a drill button, so nothing would be left
    // and all three are shown instead.
    const Case cases[] = {
        {8, etCutter, On({0, 1, 2}), {true, true, false, false}},   // drill only on a cutter: 7
        {256, etMill, On({8}), {true, false, false, false}},         // "4th Axis" only
        {1024, etMill, On({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), {true, true, true, true}},  // no bit 0..9
        {1, etMill, On({2}), {true, false, false, false}},           // bit 0 is "Contour"
        {2 | 128, etMill, On({0, 7}), {false, true, false, true}},  // bit 1 "G41/42 Out", bit 7 "Pos/Pause"
        {0, etCutter, On({0, 1, 2}), {true, true, false, false}},
    };
    for (const Case& c : cases) {
        const OpButtons b = SlotOpButtons(Slot(1, 0, 0, true, c.mask), c.equip);
        EXPECT_EQ(b.shown, c.shown) << c.mask;
        EXPECT_EQ(b.labels, c.labels) << c.mask;
    }
}

TEST(LeadSteppers, PercentWrapsAndCarriesIntoTheNextSegment) {
    // A normal step is 10 and a fine one (true) is 1. From 5 in segment 1, 10 down gives -5, which
    // becomes 95 in segment 4, the last.
    EXPECT_EQ(SegPctDown({5, 1}, false, 4), (LeadPos{95, 4}));
    EXPECT_EQ(SegPctDown({50, 2}, false, 4), (LeadPos{40, 2}));
    EXPECT_EQ(SegPctUp({95, 2}, false, 4), (LeadPos{5, 3}));
    EXPECT_EQ(SegPctUp({99, 4}, true, 4), (LeadPos{0, 1}));
    EXPECT_EQ(SegPctDown({0, 3}, true, 4), (LeadPos{99, 2}));
    // A slot without a cutting segment.
    EXPECT_EQ(SegDown(1, 0), 0);
    EXPECT_EQ(SegUp(0, 0), 1);
}

// The leading number is cut to its whole part, then limited; text without one counts as 0.
TEST(LeadSteppers, PercentBoxKeepsTheWholePartWithin0To99) {
    const std::pair<const char*, const char*> cases[] = {
        {"150", "99"}, {"-3", "0"}, {"12.7", "12"}, {"", "0"}, {"abc", "0"}, {"99", "99"}, {" 7x", "7"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(NormaliseSegPct(in), out) << in;
}

TEST(ValueSteppers, MultiplyOrDivideByOnePointOne) {
    struct Case {
        const char* text;
        bool up;
        int decimals;
        const char* out;
    };
    // The result is rounded to the given decimals, so small whole numbers can stick: 4 x 1.1 = 4.4
    // gives 4 again, and 5 / 1.1 = 4.55 gives 5. Empty text starts at 1, while text that is no
    // number counts as 0.
    const Case cases[] = {
        {"1000", true, 0, "1100"}, {"1000", false, 0, "909"}, {"4", true, 0, "4"},     {"5", false, 0, "5"},
        {"100", true, 2, "110"},   {"100", false, 2, "90.91"}, {"", true, 2, "1"},     {"", false, 0, "1"},
        {"0", true, 2, "0"},       {"abc", true, 0, "0"},      {"0.5", true, 2, "0.55"},
    };
    for (const Case& c : cases) EXPECT_EQ(StepValueText(c.text, c.up, c.decimals), c.out) << c.text;
}

TEST(ScaleCalc, ComputesTheMissingQuantity) {
    // The three values obey first x third = pi x second: here 50 x pi / 1 = 157.0796. The index in
    // which names the value computed.
    ScaleCalcResult r = ScaleCalc("", "50", "1");
    EXPECT_TRUE(r.computed);
    EXPECT_EQ(r.which, 0);
    EXPECT_EQ(r.text, "157.0796");
    r = ScaleCalc("360", "", "2");
    EXPECT_EQ(r.which, 1);
    EXPECT_EQ(r.text, "229.1831");
    // A "0" counts as missing, like an empty box: pi x 50 / 360 = 0.4363.
    r = ScaleCalc("360", "50", "0");
    EXPECT_EQ(r.which, 2);
    EXPECT_EQ(r.text, "0.4363");
}

TEST(ScaleCalc, RefusesTooFewOrTooMany) {
    ScaleCalcResult r = ScaleCalc("", "50", "");
    EXPECT_FALSE(r.computed);
    EXPECT_EQ(r.message, "Enter at least 2 of the 3 options for scaling");
    EXPECT_EQ(r.flashes, 2);
    r = ScaleCalc("", "", "");
    EXPECT_EQ(r.flashes, 3);
    r = ScaleCalc("360", "50", "1");
    EXPECT_FALSE(r.computed);
    EXPECT_EQ(r.message, "Enter only 2 of the 3 options for scaling");
    EXPECT_EQ(r.flashes, 1);
}

// The aspect is width over height; a height of zero or less must not reach the division.
TEST(ViewAspect, ZeroHeightGivesOne) {
    EXPECT_EQ(ViewAspect(400, 0), 1);
    EXPECT_EQ(ViewAspect(400, -3), 1);
    EXPECT_EQ(ViewAspect(400, 200), 2);
}

}  // namespace
}  // namespace morv
