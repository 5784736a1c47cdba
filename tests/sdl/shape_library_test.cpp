// The I command through the library, library block expansion, and the
// library window's name check and insert texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "sdl/sdl_parser.h"
#include "sdl/shape_library.h"
#include "sdl_test_util.h"

namespace morv {
namespace {

using test::Sep;

// A library in memory; names compared without regard to case.
class FakeShapeStore : public IShapeStore {
public:
    std::vector<LibraryShape> rows;
    bool broken = false;  // every read fails, as a database that cannot be read

    std::vector<LibraryShape> List() const override {
        Check();
        return rows;
    }
    // Scans in the order of adding, so the first of two names differing only in case wins. An
    // absent name gives nullopt and a broken store an error, which lets the tests tell code 102
    // from 105.
    std::optional<LibraryShape> FindByName(const std::string& name) const override {
        Check();
        for (const auto& r : rows)
            if (Lower(r.Name) == Lower(name)) return r;
        return std::nullopt;
    }
    // Overwrites the caller's id with the row's position, counted from 1. Ids stay unique because
    // Delete removes nothing.
    std::int64_t Add(const LibraryShape& s) override {
        rows.push_back(s);
        rows.back().id = static_cast<std::int64_t>(rows.size());
        return rows.back().id;
    }
    void Update(const LibraryShape&) override {}
    void Delete(std::int64_t) override {}

    // The id of 0 is a placeholder that Add replaces.
    void Put(const std::string& name, const std::string& program, bool metric = true) {
        Add({0, name, "", metric ? 1 : 0, program});
    }

private:
    // Called by the reads alone, so a test can still Put shapes while broken is set.
    void Check() const {
        if (broken) Fail(3146, "Shape table: disk I/O error");
    }
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};

class LibraryInsertTest : public ::testing::Test {
protected:
    FakeShapeStore store;
    MemorySettingsStore settings;
    // Must stay declared after store and settings, since members are initialised in declaration
    // order. The tests change both later and expect the next insert to see it.
    LibraryInserter inserter{store, settings};

    // The tokens of a program parsed with the library; result in `code`.
    TokenList Parse(const std::string& program, int16_t& code, const ParseLimits& limits = {}) {
        ShapeSlot slot;
        TokenList tokens;
        NoParseWindow none;
        const ParseHooks hooks{none, &inserter};
        code = ParseShape(program, slot, tokens, hooks, limits);
        return tokens;
    }
    TokenList Tokens(const std::string& program) {
        // Starts at -1 so that a code left unset cannot pass for success.
        int16_t code = -1;
        TokenList t = Parse(program, code);
        EXPECT_EQ(code, 0) << program;
        return t;
    }
    int16_t Code(const std::string& program) {
        int16_t code = -1;
        Parse(program, code);
        return code;
    }
};

TEST_F(LibraryInsertTest, InsertsAStoredShapeFoundWithoutRegardToCaseAndScaled) {
    store.Put("Star", "' a comment\r\nD10\r\nA90,5");
    // Both sides go through the same parser, so the test compares the meaning of two programs and
    // not the spelling of tokens.
    EXPECT_EQ(Tokens("D1 I\"star\" D2"), Tokens("D1 D10 A90,5 D2"));
    // The scale multiplies lengths but not angles: D10 becomes D20 and the radius 5 becomes 10,
    // while the 90 degrees stay. It may follow a comma or the closing quote directly.
    EXPECT_EQ(Tokens("I\"STAR\",2"), Tokens("D20A90,10"));
    EXPECT_EQ(Tokens("I\"STAR\"2"), Tokens("D20A90,10"));
}

TEST_F(LibraryInsertTest, AnUnknownNameGives102AndAnUnreadableLibrary105) {
    store.Put("STAR", "D10");
    EXPECT_EQ(Code("D1I\"MOON\""), 102);
    store.broken = true;
    // The name exists, yet the failed read must not be reported as an unknown shape.
    EXPECT_EQ(Code("D1I\"STAR\""), 105);
}

TEST_F(LibraryInsertTest, ShapesThatInsertThemselvesFailInsteadOfNesting) {
    store.Put("SELF", "D1I\"SELF\"");
    store.Put("PING", "I\"PONG\"");
    store.Put("PONG", "D1I\"PING\"");
    store.Put("LAST", "I\"LAST\"");  // nothing grows: the insert is the whole shape
    for (const char* p : {"I\"SELF\"", "I\"PING\"", "I\"LAST\""}) EXPECT_EQ(Code(p), 105) << p;
    // Nesting that ends is fine, and so are many inserts one after another.
    store.Put("A", "I\"B\"D1");
    store.Put("B", "D2");
    // A inserts B (D2) and then draws D1, so two inserts give D2D1 twice. Using a name again after
    // its insert has ended is not a cycle.
    EXPECT_EQ(Tokens("I\"A\"I\"A\""), Tokens("D2D1D2D1"));
    // A library shape's insert of a name holding command letters (R, D,
    // T, A) is one command, not a block call cut out of the name.
    store.Put("STAR", "D10");
    store.Put("OUTER", "I\"STAR\"D3");
    EXPECT_EQ(Tokens("I\"OUTER\""), Tokens("D10D3"));
    store.Put("BLOCKS", "N1{I\"STAR\"}R1,2");
    EXPECT_EQ(Tokens("I\"BLOCKS\""), Tokens("D10D10"));
    // The 500 inserts follow one another at a single level, so they must not count as nesting.
    EXPECT_EQ(Code("B1{I\"B\"}500"), 0);
}

TEST_F(LibraryInsertTest, AShapeOfTheOtherUnitIsConvertedWithItsPositions) {
    store.Put("INCH", "M1,2\r\nE2,2\r\nD1", false);
    // With no setting saved the drawing is metric, so each inch value is multiplied by 25.4, the M
    // and E positions included: 2 becomes 50.8.
    EXPECT_EQ(Tokens("I\"INCH\""), Tokens("M25.4,50.8 E50.8,50.8 D25.4"));
    // Turns the conversion round for the rest of the test: 50.8 mm becomes 2.
    settings.SaveSetting("Options", "Metric", "False");
    store.Put("MM", "M25.4,0E0,50.8D25.4", true);
    EXPECT_EQ(Tokens("I\"MM\""), Tokens("M1,0E0,2D1"));
    // A length that cannot be converted fails the insert; nothing is thrown.
    store.Put("BAD", "M1,2DX", true);
    EXPECT_EQ(Code("D1I\"BAD\""), 105);
}

TEST_F(LibraryInsertTest, LibraryBlocksExpandAndBadOnesGive105) {
    store.Put("BLK", "B1{D5}3");
    EXPECT_EQ(Tokens("I\"BLK\""), Tokens("D5D5D5"));
    store.Put("NAMED", "N1{D5}A90,1R1,2");
    // A definition draws nothing where it stands; D5 appears only at the call, after the arc.
    EXPECT_EQ(Tokens("I\"NAMED\""), Tokens("A90,1D5D5"));
    store.Put("COUNTX", "B1{D5}X");
    store.Put("NODEF", "D1R3");
    store.Put("FORMULA", "<A=1>D1");
    EXPECT_EQ(Code("I\"COUNTX\""), 105);
    EXPECT_EQ(Code("I\"NODEF\""), 105);
    EXPECT_NE(Code("I\"FORMULA\""), 0);
}

TEST(ExpandLibraryBlocks, ExpandsDefinitionsInlineBlocksAndCalls) {
    // The separator's bytes are split from the digit after them because a hex escape takes in
    // every hex digit that follows: "\xac2" would be one escape. In the nested row the inner block
    // gives D1D1, D3 follows, and the outer count of 2 repeats the whole.
    struct Case {
        const char* in;
        int16_t code;
        const char* out;
    } cases[] = {
        {"B1{D5}3", 0, "D5D5D5"},
        {"N1{D5}R1\xc2\xac" "2", 0, "D5D5"},
        {"N1{D5}", 0, ""},
        {"R{D1}2A90\xc2\xac" "1", 0, "D1D1A90\xc2\xac" "1"},
        {"B1{B2{D1}2D3}2", 0, "D1D1D3D1D1D3"},
        {"N1{D1}N2{R1D2}R2\xc2\xac" "2", 0, "D1D2D1D2"},
        {"D1}", 199, ""},
        {"B1{D5}X", 73, ""},
        {"B1{D1}B1{D2}", 72, ""},
        {"B12{D1}", 71, ""},
        {"R1\xc2\xac" "2\xc2\xac" "3", 11, ""},
        {"N1{D1}R1\xc2\xac" "X", 12, ""},
        {"RX", 13, ""},
        {"R10", 14, ""},
        {"R1", 15, ""},
        {"D1R", 16, ""},
        // An empty block repeated a vast number of times is nothing, at once.
        {"B5{}3888888888888D1", 0, "D1"},
        {"R{}99999999999999D2", 0, "D2"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, as the expansion rewrites its argument in place.
        std::string text = Sep(c.in);
        EXPECT_EQ(ExpandLibraryBlocks(text), c.code) << c.in;
        // After a failure the text is left unchecked; only the code is fixed.
        if (c.code == 0) {
            EXPECT_EQ(text, Sep(c.out)) << c.in;
        }
    }
}

TEST(ExpandLibraryBlocks, ABlockCallingItselfOrRepeatingWithoutBoundFails) {
    // A block calling itself, two calling each other, and a block with content repeated too often.
    // The vast counts in the table above pass only because their blocks are empty.
    for (const char* in : {"N1{D1R1}R1", "N1{R2}N2{R1}R1", "B1{D1}999999999999"}) {
        std::string text = Sep(in);
        EXPECT_NE(ExpandLibraryBlocks(text), 0) << in;
    }
}

TEST(ShapeLibraryWindow, RefusesNamesTheICommandCouldNeverFind) {
    FakeShapeStore store;
    store.Put("Star", "D1");
    const std::string length = "Name must be 1 to 8 characters in length";
    const std::string chars = "Name may hold only letters, digits, \"_\" and \"-\"";
    struct Case {
        const char* name;
        std::string message;
    } cases[] = {
        {"", length},        {"ABCDEFGHI", length}, {"ABCDEFGH", ""},   {"a_b-9", ""},
        {"MY STAR", chars},  {"it's", chars},       {"A\"B", chars},    {"A,B", chars},
        {"\xc3\xa9t\xc3\xa9", chars},
        {"STAR", "The shape named Star already exits in the library"},
    };
    // An empty message means the name is accepted: eight characters pass, nine do not. "STAR"
    // collides with "Star" regardless of case, and the message quotes the stored spelling.
    for (const Case& c : cases) EXPECT_EQ(CheckNewShapeName(store, c.name), c.message) << c.name;
    // Checking a name, even an accepted one, must not add it.
    EXPECT_EQ(store.rows.size(), 1u);
}

TEST(ShapeLibraryWindow, InsertsTheCommandOrTheCodeOnLinesOfTheirOwn) {
    EXPECT_EQ(InsertBlockText("", 0, "Star"), "I\"Star\"\r\n");
    // Offset 4 is just behind the line break, so no second break is put in front.
    EXPECT_EQ(InsertBlockText("D1\r\nD2", 4, "Star"), "D1\r\nI\"Star\"\r\nD2");
    // Offset 2 is inside a line, which is split with a break on both sides of the code.
    EXPECT_EQ(InsertCodeText("D1D2", 2, "A90,1\r\nD3"), "D1\r\nA90,1\r\nD3\r\nD2");
    // A position beyond the text counts as its end.
    EXPECT_EQ(InsertCodeText("D1", 99, "D3"), "D1\r\nD3\r\n");
    EXPECT_EQ(DeleteShapeQuestion("Star"), "Are you sure you would like to delete the shape\r\nStar from the library?");
}

}  // namespace
}  // namespace morv
