/*
 * Checks rounding, the writing of numbers as text and the reading of numbers from text. Halves go
 * to the even neighbour, and a fraction below one is written without its leading zero unless
 * FixedText is asked for it. Val reads as far as a number goes and tells how much it used, whereas
 * ParseNumber takes the whole text or nothing. None of this may change with the decimal sign of
 * the process's locale.
 */
#include "core/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "core/tracer.h"

using namespace morv;

TEST(NumText, RoundHalfEven) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    // 0.125 is exact in binary, so this is a true tie, and it goes to the even digit 2.
    EXPECT_EQ(RoundHalfEven(0.125, 2), 0.12);
    EXPECT_EQ(RoundHalfEven(1.23456789, 4), 1.2346);
    EXPECT_EQ(RoundHalfEven(1e300, 8), 1e300);
    EXPECT_EQ(ToInt16(2.5), 2);
    EXPECT_EQ(ToInt32(-7.5), -8);
    EXPECT_THROW(ToInt16(40000), MorvError);
    EXPECT_THROW(ToInt32(std::nan("")), MorvError);
}

TEST(NumText, Texts) {
    struct Case {
        double x;
        const char* want;
    };
    for (Case c : {Case{0, "0"}, Case{0.5, ".5"}, Case{-0.25, "-.25"}, Case{10, "10"}, Case{1234.5, "1234.5"},
                   Case{1.0 / 3, ".333333333333333"}, Case{0.1 + 0.2, ".3"}, Case{1e-7, ".0000001"},
                   Case{123456789012345, "123456789012345"}, Case{1e15, "1E+15"}, Case{-12.75, "-12.75"},
                   // The largest doubles would round past the largest at 15 digits.
                   Case{-1.7976931348623157e308, "-1.79769313486231E+308"}, Case{1.797693134862315e308, "1.79769313486231E+308"}})
        EXPECT_EQ(NumText(c.x), c.want) << c.x;
    EXPECT_TRUE(ParseNumber(NumText(1.7976931348623157e308)));
    EXPECT_EQ(FixedText(0.5, 4), ".5000");
    EXPECT_EQ(FixedText(-0.5, 4), "-.5000");
    EXPECT_EQ(FixedText(0.5, 4, true), "0.5000");
    EXPECT_EQ(FixedText(12.34567, 3), "12.346");
    EXPECT_EQ(FixedText(2.5, 0), "2");
    // The value rounds to zero at four places, and then the minus sign goes too.
    EXPECT_EQ(FixedText(-0.00001, 4), ".0000");
    EXPECT_EQ(FixedText(3, 12), "3.000000000000");
}

TEST(NumText, Readers) {
    struct Case {
        const char* text;
        double want;
        // The characters read, leading blanks included: "  -3" uses 4, and "2E" only 1 because no
        // digit follows the E.
        std::size_t used;
    };
    for (Case c : {Case{"12.5abc", 12.5, 4}, Case{"  -3", -3, 4}, Case{"1.2.3", 1.2, 3}, Case{"abc", 0, 0},
                   Case{"10,5", 10, 2}, Case{".5", 0.5, 2}, Case{"2E3", 2000, 3}, Case{"2E", 2, 1},
                   Case{"+7x", 7, 2}, Case{"", 0, 0}}) {
        std::size_t used = 99;
        EXPECT_EQ(Val(c.text, true, &used), c.want) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // With false as the second argument an exponent is not read, so reading stops at the E.
    EXPECT_EQ(Val("5E2", false), 5);
    EXPECT_EQ(ParseNumber("12,5"), 12.5);
    EXPECT_EQ(ParseNumber(" 0.25 "), 0.25);
    EXPECT_EQ(ParseNumber("-1e3"), -1000);
    for (const char* bad : {"", " ", "12x", "1,2.3", "1e999", "--1", ".", "1.2.3"})
        EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
    EXPECT_EQ(NumberOr("x", 4), 4);
}

TEST(NumText, IndependentOfLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text that old points to.
    std::string saved = old ? old : "C";
    // The German locale writes a decimal comma. C.UTF-8 stands in where it is not installed, and
    // with neither of them the checks are skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "C.UTF-8")) {
        EXPECT_EQ(NumText(1.5), "1.5");
        EXPECT_EQ(FixedText(1.5, 2), "1.50");
        EXPECT_EQ(Val("1.5"), 1.5);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}
