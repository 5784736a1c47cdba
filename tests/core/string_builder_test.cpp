/*
 * Checks the text buffer used for building long output and the ReplaceAll helper. The buffer
 * tracks its text length apart from its capacity, which moves in whole mebibytes. Edits outside
 * the text leave it unchanged instead of failing, so callers get no signal for a bad index.
 * ReplaceAll makes a single pass and returns a new text.
 */
#include "core/string_builder.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(StringBuilder, AppendAndRead) {
    StringBuilder b;
    EXPECT_EQ(b.StringData(), "");
    EXPECT_EQ(b.StringLength(), 0);
    b.Append("G0 X1");
    b.Append("\r\n");
    EXPECT_EQ(b.StringData(), "G0 X1\r\n");
    EXPECT_EQ(b.StringLength(), 7);
    b.SetStringData("new");
    EXPECT_EQ(b.StringData(), "new");
}

TEST(StringBuilder, EditsAtPositions) {
    struct Case {
        const char* start;
        char op;
        int64_t index;
        int64_t count;
        const char* text;
        const char* want;
    };
    // Insert takes an index from 0 to the length, so 2 appends to "BC" while 3 and -1 change
    // nothing. Overwrite may run past the end: "xyzw" at 2 replaces "CD" and adds two characters.
    // Remove with count 0, or more than is left, cuts everything from the index on; a negative
    // count does nothing.
    const Case cases[] = {
        {"BC", 'i', 0, 0, "A", "ABC"},      {"BC", 'i', 2, 0, "X", "BCX"},
        {"BC", 'i', 3, 0, "X", "BC"},       {"BC", 'i', -1, 0, "X", "BC"},
        {"ABCD", 'o', 1, 0, "xyz", "Axyz"}, {"ABCD", 'o', 4, 0, "E", "ABCDE"},
        {"ABCD", 'o', 2, 0, "xyzw", "ABxyzw"}, {"ABCD", 'o', 5, 0, "E", "ABCD"},
        {"ABCDE", 'r', 1, 2, "", "ADE"},    {"ABCDE", 'r', 1, 0, "", "A"},
        {"ABCDE", 'r', 1, 99, "", "A"},     {"ABCDE", 'r', 5, 1, "", "ABCDE"},
        {"ABCDE", 'r', 0, -1, "", "ABCDE"},
    };
    for (const Case& c : cases) {
        StringBuilder b;
        b.Append(c.start);
        if (c.op == 'i') b.Insert(c.index, c.text);
        if (c.op == 'o') b.Overwrite(c.index, c.text);
        if (c.op == 'r') b.Remove(c.index, c.count);
        EXPECT_EQ(b.StringData(), c.want) << c.start << " " << c.op << c.index;
    }
}

TEST(StringBuilder, GrowsInMebibytesAndClearShrinks) {
    StringBuilder b;
    EXPECT_EQ(b.Capacity(), 1048576u);
    std::string chunk(1000, 'a');
    for (int i = 0; i < 1200; ++i) b.Append(chunk);  // 1,200,000 bytes
    // 1,200,000 bytes pass the first 1,048,576, so one more mebibyte is added.
    EXPECT_EQ(b.Capacity(), 2097152u);
    EXPECT_EQ(b.StringLength(), 1200000);
    EXPECT_EQ(b.StringData(), std::string(1200000, 'a'));
    StringBuilder c;
    c.Append(std::string(2621440, 'b'));  // 2.5 MiB at once
    // A single large append rounds up to the next whole mebibyte, here from 2.5 to 3.
    EXPECT_EQ(c.Capacity(), 3145728u);
    b.Clear();
    EXPECT_EQ(b.Capacity(), 1048576u);
    EXPECT_EQ(b.StringData(), "");
}

TEST(ReplaceAll, LeftToRightNeverLookingAtAReplacementAgain) {
    const struct {
        const char* text;
        const char* what;
        const char* with;
        const char* out;
    } rows[] = {
        {"T<CTOOL> M6 (<CTOOL>)", "<CTOOL>", "12", "T12 M6 (12)"},
        {"a\nb\n", "\n", "\r\n", "a\r\nb\r\n"},
        {"aaa", "aa", "b", "ba"},
        {"xax", "a", "aa", "xaax"},
        {"no match", "z", "y", "no match"},
        {"kept", "", "y", "kept"},
        {"", "a", "b", ""},
    };
    // "aaa" gives "ba" because the match is consumed before the search goes on, and an empty
    // search text returns the input.
    for (const auto& r : rows) EXPECT_EQ(ReplaceAll(r.text, r.what, r.with), r.out) << r.text;
}
