#include "mainwin/shape_format.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "sdl/sdl_parser.h"

using namespace morv;

namespace {

struct FormatCase {
    const char* in;
    const char* out;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, OneStatementALine) { EXPECT_EQ(FormatShapeText(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        FormatCase{"", "\r\n"},
        FormatCase{"D10J5", "D10\r\nJ5\r\n"},
        FormatCase{"d10j5", "d10\r\nj5\r\n"},
        FormatCase{"<A=5>D(A)", "<A=5>\r\nD(A)\r\n"},
        FormatCase{"B1{D10J5}", "B1{\r\nD10\r\nJ5\r\n}\r\n"},
        // Parentheses nest; nothing inside them starts a line.
        FormatCase{"D(SIN(A)*(B+C))A90,5", "D(SIN(A)*(B+C))\r\nA90,5\r\n"},
        // A condition head stays whole; its branches are statements.
        FormatCase{":A=1;D10;D20;", ":A=1;\r\nD10\r\n;\r\nD20\r\n;\r\n"},
        FormatCase{"<A=1>:A>(2*A);D10;;J5", "<A=1>\r\n:A>(2*A);\r\nD10\r\n;\r\n;\r\nJ5\r\n"},
        // A comment keeps its line, command letters and all.
        FormatCase{"/ Draw a square\r\nD10", "/ Draw a square\r\nD10\r\n"},
        FormatCase{"D10/ then a jump J5\r\nJ5", "D10\r\n/ then a jump J5\r\nJ5\r\n"},
        // "'" comments run to the end of their line like "/".
        FormatCase{"' a DJ comment\r\nD10", "' a DJ comment\r\nD10\r\n"},
        // A double quote inside a comment does not swallow the next lines.
        FormatCase{"/ say \"hi\r\nD10\r\nJ5", "/ say \"hi\r\nD10\r\nJ5\r\n"},
        // A quote opened inside a definition takes over as its closer.
        FormatCase{"<N=\"a>b\">D1", "<N=\"a>b\">\r\nD1\r\n"},
        // Whatever follows a comment's line starts a line of its own.
        FormatCase{"D\r\n/c\r\n10", "D\r\n/c\r\n10\r\n"},
        // Line feeds alone end lines and comments as well.
        FormatCase{"/c\nD10\nJ5\n", "/c\r\nD10\r\nJ5\r\n"},
        // Blanks around statements go; blank lines go.
        FormatCase{"  D10  \r\n\r\n   J5  ", "D10\r\nJ5\r\n"},
        // In plain program text E is the line command, also after a number.
        FormatCase{"M0,0E10,0E10,5", "M0,0\r\nE10,0\r\nE10,5\r\n"}));

// The parse of the formatted text gives the tokens of the text.
TEST(FormatTest, FormattedProgramParsesToTheSameTokens) {
    const char* programs[] = {
        "<W=40><H=20>D(W)A90,5D(H-10)A90,5D(W)A90,5D(H-10)A90,5",
        "/ a bracket\r\nM0,0E10,0E10,10\r\n' corner D5\r\nE0,10E0,0",
        "' note D5 J5\r\nB1{D10H90}R1,4",
        ":1=1;D10;D20;J5",
        "H45D10W90,5!J3,0@",
    };
    for (const char* p : programs) {
        ShapeSlot a, b;
        TokenList ta, tb;
        const int16_t ra = ParseShape(p, a, ta);
        const std::string formatted = FormatShapeText(p);
        const int16_t rb = ParseShape(formatted, b, tb);
        EXPECT_EQ(ra, rb) << p;
        EXPECT_EQ(ta, tb) << p << "\n--\n" << formatted;
        EXPECT_EQ(FormatShapeText(formatted), formatted) << "formatting twice changes nothing: " << p;
    }
}

}  // namespace
