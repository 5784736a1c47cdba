// The shape library's table in the library database, and the I command
// reading it.
#include "ops/shape_table.h"

#include <gtest/gtest.h>

#include "core/tracer.h"
#include "ops/ops_fixture.h"

using namespace morv;
using morv::test::OpsFixture;

using ShapeTableTest = OpsFixture;

TEST_F(ShapeTableTest, AddsFindsReplacesAndDeletesRows) {
    ShapeTable table(lib);
    const auto star = table.Add({0, "Star", "five points", 1, "D10\r\nA144,0"});
    // The quote in the name and the SQL in the description must be stored as plain text. Pasted
    // into a statement, the quote would end the literal early.
    const auto evil = table.Add({0, "O'Brien", "'); DROP TABLE Shape;--", 0, "D1"});
    const auto moon = table.Add({0, "moon", "", 0, "A180,5"});
    ASSERT_EQ(table.List().size(), 3u);
    EXPECT_EQ(table.FindByName("STAR")->id, star);
    EXPECT_EQ(table.FindByName("o'brien")->Description, "'); DROP TABLE Shape;--");
    EXPECT_FALSE(table.FindByName("sun"));
    // Names match without regard to case but otherwise exactly: a percent sign is an ordinary
    // character here, not a wildcard that would find "Star".
    EXPECT_FALSE(table.FindByName("St%"));

    // The copy keeps the id of the found row, and that is how Update's change ends up in the same
    // place in the list.
    LibraryShape changed = *table.FindByName("moon");
    changed.Description = "half";
    changed.ismetric = 1;
    changed.shape = "A180,10";
    table.Update(changed);
    auto rows = table.List();
    EXPECT_EQ(rows[2], changed);
    EXPECT_EQ(rows[0].shape, "D10\r\nA144,0");

    table.Delete(evil);
    rows = table.List();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, star);
    EXPECT_EQ(rows[1].id, moon);
    EXPECT_EQ(lib.List().size(), 0u) << "the tools are a table of their own";

    // The first of two rows that differ only in case is found.
    table.Add({0, "STAR", "", 0, "D2"});
    EXPECT_EQ(table.FindByName("star")->id, star);
}

TEST_F(ShapeTableTest, AClosedLibraryFailsEveryUseAndTheICommandGives105) {
    ShapeTable table(lib);
    table.Add({0, "STAR", "", 1, "D10"});
    MemorySettingsStore metric;
    LibraryInserter inserter(table, metric);
    std::string text;
    ASSERT_EQ(inserter.InsertText("STAR", 1, text), 0);
    EXPECT_EQ(text, "D10");
    // The table works through lib, so closing the library also cuts off the table and the inserter
    // built on it.
    lib.Close();
    EXPECT_THROW(table.List(), MorvError);
    EXPECT_THROW(table.Add({0, "X", "", 0, "D1"}), MorvError);
    EXPECT_EQ(inserter.InsertText("STAR", 1, text), 105);
    // text still held "D10" from the successful call, so this shows that a failed insert empties
    // it. The inserter returns code 105 where the table itself throws.
    EXPECT_EQ(text, "");
}
