/*
 * Exercises the tool table kept in an SQLite file and the functions that pick tools from it for an
 * operation. The tests add rows through the fixture's open library and read them back with List
 * and the Find calls; several close it so that another library or a raw SQLite connection can open
 * the same morv.db. Opening is checked directly and through OpenToolLibrary, which reports trouble
 * to a scripted message box whose entries are then inspected. ToolSelect gives the list texts for
 * an operation, and ToolOpValid judges one tool number against it.
 */
#include "ops/tool_library.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "child_process.h"
#include "core/tool_numbers.h"
#include "core/tracer.h"
#include "ops/ops_fixture.h"
#include "platform/scripted_message_box.h"

using namespace morv;
using morv::test::OpsFixture;

using ToolLibraryTest = OpsFixture;

TEST_F(ToolLibraryTest, KeepsToolsInTheOrderAddedAndChangesAndDeletesOneRow) {
    auto a = lib.Add(Tool(12, ttEndmill, "6mm 2 flute"));
    // The quotes and the SQL in this description must come back unchanged, which shows that the
    // text is stored as a value and not run as part of a statement.
    auto b = lib.Add(Tool(3, ttDrill, "it's a \"drill\"'); DROP TABLE Tool;--"));
    auto c = lib.Add(Tool(7, ttVBit, "V"));
    auto all = lib.List();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, a);
    EXPECT_EQ(all[1].toolnr, 3);
    EXPECT_EQ(all[1].Description, "it's a \"drill\"'); DROP TABLE Tool;--");
    EXPECT_EQ(all[2].id, c);

    // This is a copy that carries the id of row b; the table changes when Update is called, not
    // before.
    ToolRecord changed = all[1];
    changed.Diameter = 6.35;
    changed.ToolMat = 1;
    lib.Update(changed);
    EXPECT_EQ(lib.FindById(b)->Diameter, 6.35);
    EXPECT_EQ(lib.FindById(b)->ToolMat, 1);
    EXPECT_EQ(lib.List()[1].id, b) << "a change keeps the row's place";

    lib.Delete(a);
    all = lib.List();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, b);
    EXPECT_FALSE(lib.FindByNumber(12));
    EXPECT_EQ(lib.FindByNumber(7)->Description, "V");
    // Tool c itself holds number 7, and passing its id leaves it out of the search, so a tool does
    // not count as its own duplicate.
    EXPECT_EQ(lib.FindOtherByNumber(7, c), std::nullopt);
}

TEST_F(ToolLibraryTest, ReopensWhatWasStored) {
    lib.Add(Tool(5, ttBallEndmill, "ball"));
    // After closing, the record can come back only from the file, through an object that did not
    // write it.
    lib.Close();
    ToolLibrary again;
    ASSERT_TRUE(again.Open((dir / "morv.db").string()));
    ASSERT_EQ(again.List().size(), 1u);
    EXPECT_EQ(again.List()[0].Type, ttBallEndmill);
}

TEST_F(ToolLibraryTest, AFileThatIsNoDatabaseIsRefusedAndLeftAlone) {
    auto path = dir / "broken.db";
    // The bytes do not begin with SQLite's file header, so the content cannot pass for a database.
    const std::string junk(4096, 'x');
    std::ofstream(path, std::ios::binary) << junk;
    ToolLibrary bad;
    EXPECT_FALSE(bad.Open(path.string()));
    EXPECT_FALSE(bad.IsOpen());
    EXPECT_FALSE(bad.OpenError().empty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);

    ScriptedMessageBox box;
    // The same refusal through this function adds one message, which tells the user what is left
    // to work with.
    EXPECT_FALSE(OpenToolLibrary(bad, path.string(), box));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Tool Table");
    EXPECT_NE(box.shown[0].text.find("Only tool 0"), std::string::npos);

    // A closed library lists nothing it could get wrong: uses fail, checks
    // answer "unknown".
    EXPECT_THROW(bad.List(), MorvError);
    EXPECT_TRUE(ToolSelect(bad, 2).empty());
    EXPECT_EQ(ToolOpValid(bad, 2, 12), ToolValidity::Unknown);
    // Tool 0 stays valid with no table open, because settings describe it and not a row.
    EXPECT_EQ(ToolOpValid(bad, 2, 0), ToolValidity::Valid);
}

TEST_F(ToolLibraryTest, AnUnwritableFolderGivesNoLibrary) {
    ToolLibrary none;
    // SQLite creates a missing file but not a missing folder.
    EXPECT_FALSE(none.Open((dir / "missing-folder" / "morv.db").string()));
}

namespace {

// Runs SQL on a database file through a connection of its own; returns the
// connection when keep is set (the caller closes it).
sqlite3* Sql(const std::filesystem::path& path, const char* sql, bool keep = false) {
    sqlite3* db = nullptr;
    // The checks here are EXPECT because the ASSERT macros return void and cannot stand in a
    // function that returns a value.
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // A kept connection also keeps the transaction its SQL began, which is how a test can hold a
    // lock.
    if (keep) return db;
    sqlite3_close(db);
    return nullptr;
}

// Compares better than rows do: any write shows up, even one that leaves the rows alike. A file
// that cannot be opened gives an empty string.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A database that is not ours, or ours with a table short of a field, is
// refused before anything is written to it.
TEST_F(ToolLibraryTest, OtherDatabasesAreLookedAtAndLeftUntouched) {
    struct Case {
        const char* sql;
        const char* error;
    } cases[] = {
        {"CREATE TABLE Customers (name TEXT)", "the database of another program"},
        {"CREATE TABLE Tool (toolnr REAL, Description TEXT)", "table Tool has no field Diameter"},
        {"CREATE TABLE Shape (Name TEXT)", "table Shape has no field Description"},
    };
    for (const Case& c : cases) {
        const auto path = dir / "other.db";
        // Each case starts without a file; otherwise the second would still contain the Customers
        // table of the first.
        std::filesystem::remove(path);
        Sql(path, c.sql);
        const std::string before = Bytes(path);
        ToolLibrary other;
        EXPECT_FALSE(other.Open(path.string())) << c.sql;
        EXPECT_NE(other.OpenError().find(c.error), std::string::npos) << other.OpenError();
        EXPECT_EQ(Bytes(path), before) << c.sql;
    }
    // Our own database with one table gets the other.
    const auto own = dir / "own.db";
    // One complete table is enough to count as ours, so Open adds the missing Tool table, without
    // which the Add below would have nowhere to write.
    Sql(own, "CREATE TABLE Shape (Name TEXT, Description TEXT, ismetric INTEGER, shape TEXT)");
    ToolLibrary lib2;
    ASSERT_TRUE(lib2.Open(own.string()));
    lib2.Add(Tool(3, ttDrill, "drill"));
    EXPECT_EQ(lib2.List().size(), 1u);
}

TEST_F(ToolLibraryTest, AReadOnlyDatabaseOffersItsToolsButNoChanges) {
    lib.Add(Tool(5, ttEndmill, "five"));
    lib.Close();
    const auto path = dir / "morv.db";
    namespace fs = std::filesystem;
    // The file loses its write permission while the folder is opened to all, so the ordinary user
    // can reach the file and its own mode decides.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::all);
    const std::string before = Bytes(path);
    // Root is not held back by file modes, so the body runs as an ordinary user. It reports
    // through its return value: any mismatch gives false.
    EXPECT_TRUE(test::AsOrdinaryUser([&] {
        ScriptedMessageBox box;
        ToolLibrary ro;
        if (!OpenToolLibrary(ro, path.string(), box) || !ro.ReadOnly() || ro.List().size() != 1) return false;
        if (box.shown.size() != 1 || box.shown[0].text.find("read-only") == std::string::npos) return false;
        try {
            // Add has to throw; if it returns, control falls through to the final false.
            ro.Add(Tool(6, ttEndmill, "six"));
        } catch (const MorvError& e) {
            return e.Description() == "The tool table is read-only: its tools can be used but not changed";
        }
        return false;
    }));
    EXPECT_EQ(Bytes(path), before);
    fs::permissions(path, fs::perms::owner_all);
}

TEST_F(ToolLibraryTest, ADatabaseHeldByAnotherProgramIsReportedAsInUse) {
    lib.Add(Tool(5, ttEndmill, "five"));
    lib.Close();
    const auto path = dir / "morv.db";
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, and holds it
    // until the COMMIT below.
    sqlite3* other = Sql(path, "BEGIN EXCLUSIVE", true);
    ToolLibrary busy;
    // The lock is not released during the wait, so a longer timeout would only slow the test.
    busy.BusyTimeoutMs = 50;
    ScriptedMessageBox box;
    EXPECT_FALSE(OpenToolLibrary(busy, path.string(), box));
    EXPECT_TRUE(busy.OpenBusy());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("in use by another program"), std::string::npos) << box.shown[0].text;
    // A locked file is not a damaged one, so the message must not speak of repair.
    EXPECT_EQ(box.shown[0].text.find("repaired"), std::string::npos);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same object can be opened again after a failed try, once the lock is gone.
    EXPECT_TRUE(busy.Open(path.string()));
}

TEST_F(ToolLibraryTest, ToolSelectOffersTheSuitableTypesInLibraryOrder) {
    // No two of these tools share a type, so an expected list shows exactly which types an
    // operation accepts.
    lib.Add(Tool(12, ttEndmill, "6mm 2 flute"));
    lib.Add(Tool(3, ttDrill, "drill"));
    lib.Add(Tool(7, ttVBit, "vee"));
    lib.Add(Tool(9, ttBallEndmill, ""));
    lib.Add(Tool(20, ttThreadMill, "thread"));
    lib.Add(Tool(21, ttGearCutter, "gear"));
    using V = std::vector<std::string>;
    // An item is the number, two spaces and the description; the spaces stay when the description
    // is empty.
    const V mills = {"12  6mm 2 flute", "9  "};
    const V contour = {"12  6mm 2 flute", "7  vee", "9  "};
    const V drills = {"3  drill"};
    // Operations 0 and 1 take end and ball mills, 2, 8 and 9 also V bits, 3 to 6 drills. Codes
    // without suitable tools, -1 and 99 included, give an empty list and not an error.
    const std::pair<int, V> cases[] = {
        {0, mills},  {1, mills},  {2, contour}, {8, contour}, {9, contour}, {3, drills},
        {4, drills}, {5, drills}, {6, drills},  {7, {}},      {10, {}},     {11, {"20  thread"}},
        {12, {"21  gear"}},       {13, {}},     {14, {}},     {-1, {}},     {99, {}},
    };
    for (const auto& [op, items] : cases) EXPECT_EQ(ToolSelect(lib, op), items) << "op " << op;
}

// A table written by another program may number its tools as it likes: a
// number that is not 1 to 255 would read back from the list as another tool
// (1000000000 as 100) or reach the program after T. Such tools are named
// once when the table opens and never offered.
TEST_F(ToolLibraryTest, ToolsNumberedOutside1To255AreNamedAndNeverOffered) {
    // Add accepts all nine; the filter sits in ToolSelect. 0 and 256 lie just outside the two
    // ends, and 7.5 is in range but not whole.
    for (double n : {1000000000.0, 12.0, -5.0, 7.5, 0.0, 256.0, 1.0, 255.0, -32768.0})
        lib.Add(Tool(n, ttEndmill, "t"));
    EXPECT_EQ(ToolSelect(lib, opContour), (std::vector<std::string>{"12  t", "1  t", "255  t"}));
    lib.Close();
    ScriptedMessageBox box;
    ASSERT_TRUE(OpenToolLibrary(lib, (dir / "morv.db").string(), box));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Tool Table");
    // The numbers come in the order added and in plain digits, so 1000000000 must not turn into an
    // exponent form.
    EXPECT_NE(box.shown[0].text.find("not whole numbers from 1 to 255:\n1000000000, -5, 7.5, 0, 256, -32768\n"),
              std::string::npos)
        << box.shown[0].text;

    // A sound table opens without a word.
    for (const ToolRecord& r : lib.List())
        if (!IsTableToolNumber(r.toolnr)) lib.Delete(r.id);
    ScriptedMessageBox quiet;
    ASSERT_TRUE(OpenToolLibrary(lib, (dir / "morv.db").string(), quiet));
    EXPECT_TRUE(quiet.shown.empty());
}

// Two tools of one number: the list would offer one and the diameter come
// from the other. Neither is offered nor valid, and the table names the
// number when it opens.
TEST_F(ToolLibraryTest, ToolsSharingANumberAreNamedAndNeverOffered) {
    // Number 7 is shared by two types and 9 by two end mills; a suitable type does not settle
    // which tool is meant.
    lib.Add(Tool(7, ttEndmill, "6mm endmill"));
    lib.Add(Tool(7, ttDrill, "3mm drill"));
    lib.Add(Tool(9, ttEndmill, "9mm"));
    lib.Add(Tool(9, ttEndmill, "14mm"));
    lib.Add(Tool(12, ttEndmill, "12mm"));
    EXPECT_EQ(ToolSelect(lib, opOffsetOut), (std::vector<std::string>{"12  12mm"}));
    EXPECT_EQ(ToolSelect(lib, opDrillStd), (std::vector<std::string>{}));
    EXPECT_EQ(ToolOpValid(lib, opOffsetOut, 7), ToolValidity::Shared);
    EXPECT_EQ(ToolOpValid(lib, opOffsetOut, 9), ToolValidity::Shared);
    EXPECT_EQ(ToolOpValid(lib, opDrillStd, 7), ToolValidity::Shared);
    EXPECT_EQ(ToolOpValid(lib, opOffsetOut, 12), ToolValidity::Valid);
    // Adds an out-of-range number too, so both complaints must arrive in one message, with each
    // shared number listed once.
    lib.Add(Tool(300, ttEndmill, "t"));
    lib.Close();
    ScriptedMessageBox box;
    ASSERT_TRUE(OpenToolLibrary(lib, (dir / "morv.db").string(), box));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "The tool table holds tools whose numbers are not whole numbers from 1 to 255:\n300\n"
              "The tool table holds more than one tool numbered:\n7, 9\n"
              "These tools are not offered in the tool lists until their numbers are changed in the Tool Table.");
}

TEST_F(ToolLibraryTest, ToolOpValidNeedsANumberWithASuitableType) {
    lib.Add(Tool(3, ttDrill, "drill"));
    lib.Add(Tool(12, ttEndmill, "mill"));
    // Operation 7 accepts no tool from the table, yet 0 is valid for it, while the existing tool
    // 12 is refused below.
    EXPECT_EQ(ToolOpValid(lib, 7, 0), ToolValidity::Valid);
    EXPECT_EQ(ToolOpValid(lib, 2, 12), ToolValidity::Valid);
    EXPECT_EQ(ToolOpValid(lib, 3, 3), ToolValidity::Valid);
    EXPECT_EQ(ToolOpValid(lib, 2, 3), ToolValidity::Invalid) << "a drill does not contour";
    // No row has number 99; with the table open that is Invalid, not Unknown.
    EXPECT_EQ(ToolOpValid(lib, 2, 99), ToolValidity::Invalid);
    EXPECT_EQ(ToolOpValid(lib, 7, 12), ToolValidity::Invalid);
}

TEST(ToolItems, NumberOfAnItemIsReadFromItsFirstThreeCharacters) {
    ToolRecord r;
    r.toolnr = 255;
    r.Description = "big";
    EXPECT_EQ(ToolItemText(r), "255  big");
    EXPECT_EQ(ToolNumberOfItem("255  big"), 255);
    EXPECT_EQ(ToolNumberOfItem("12  6mm 2 flute"), 12);
    // The first three characters are the 7 and its two spaces, so digits that begin a description
    // are not drawn into the number. The longest number, 255, fills all three.
    EXPECT_EQ(ToolNumberOfItem("7  1234"), 7);
    EXPECT_EQ(ToolNumberOfItem("0"), 0);
    EXPECT_EQ(ToolNumberOfItem(""), 0);
}
