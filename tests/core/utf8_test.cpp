#include "core/utf8.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(Utf8, DecodesTheShortestFormsOnly) {
    struct Case {
        std::string_view bytes;
        char32_t code;
        std::size_t length;  // 0: not UTF-8
    } cases[] = {
        {"A", U'A', 1},
        {"\xC2\x80", 0x80, 2},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},
        {"\xEE\x80\x80", 0xE000, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC3\xA9z", 0xE9, 2},  // the next character is not taken
        // overlong forms
        {"\xC0\xAF", 0, 0},
        {"\xC1\xBF", 0, 0},
        {"\xE0\x80\xAF", 0, 0},
        {"\xE0\x9F\xBF", 0, 0},
        {"\xF0\x80\x80\xAF", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},
        // surrogate halves
        {"\xED\xA0\x80", 0, 0},
        {"\xED\xBF\xBF", 0, 0},
        // beyond the last code point
        {"\xF4\x90\x80\x80", 0, 0},
        {"\xF5\x80\x80\x80", 0, 0},
        // cut off by the end of the text or by a byte that does not continue it
        {"\xC3", 0, 0},
        {"\xE2\x82", 0, 0},
        {"\xF0\x9F\x94", 0, 0},
        {std::string_view("\xE2\x82\xAC", 2), 0, 0},
        {"\xC3" "A", 0, 0},
        {"\xE2\x82" "A", 0, 0},
        {"\xC3\xC3\xA9", 0, 0},
        // bytes that begin no sequence
        {"\x80", 0, 0},
        {"\xBF", 0, 0},
        {"\xF8\x88\x80\x80\x80", 0, 0},
        {"\xFE", 0, 0},
        {"\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        const Utf8Char got = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(got.length, c.length) << testing::PrintToString(std::string(c.bytes));
        if (c.length != 0) {
            EXPECT_EQ(got.code, c.code) << testing::PrintToString(std::string(c.bytes));
        }
    }
    // Read from the middle of a text.
    EXPECT_EQ(DecodeUtf8("A\xE2\x82\xAC", 1).code, 0x20ACu);
}

TEST(Utf8, WholeTextsAndWrittenCharactersReadBack) {
    EXPECT_TRUE(IsUtf8(""));
    EXPECT_TRUE(IsUtf8("D10,\xC2\xB0 \xE2\x82\xAC \xF0\x9F\x94\xA7"));
    EXPECT_FALSE(IsUtf8("D10,\xB0"));       // a Windows-1252 degree sign
    EXPECT_FALSE(IsUtf8("ok\xE2\x82"));     // cut off at the end
    EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate half
    for (char32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string s;
        AppendUtf8(s, c);
        const Utf8Char back = DecodeUtf8(s, 0);
        EXPECT_EQ(back.code, c);
        EXPECT_EQ(back.length, s.size());
        EXPECT_EQ(s.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u);
    }
}
