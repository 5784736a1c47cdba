#include "core/cp1252.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(Cp1252, EveryByteComesBackUnchanged) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::size_t bad = 99;
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all), &bad), all);
    EXPECT_EQ(bad, 0u);
}

TEST(Cp1252, MapsTheCodePageCharacters) {
    struct Case {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"\x80", "\xe2\x82\xac"},         // euro sign
        {"\x96", "\xe2\x80\x93"},         // en dash
        {"\xd8", "\xc3\x98"},             // O with stroke
        {"\xb6", "\xc2\xb6"},             // pilcrow
        {"\x81", "\xc2\x81"},             // unassigned: its own control character
        {"D10,\xb0", "D10,\xc2\xb0"},     // degree sign
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.utf8) << c.bytes;
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarksAndAreCounted) {
    std::size_t bad = 0;
    // diameter sign U+2300, Greek alpha, an emoji, a stray continuation byte,
    // a C1 control the code page has no byte for
    EXPECT_EQ(Utf8ToCp1252("\xe2\x8c\x80" "10 \xce\xb1 \xf0\x9f\x94\xa7 \x80 \xc2\x85", &bad), "?10 ? ? ? ?");
    EXPECT_EQ(bad, 5u);
    EXPECT_EQ(Utf8ToCp1252("\xc3", &bad), "?");  // cut-off sequence
    EXPECT_EQ(bad, 1u);
}
