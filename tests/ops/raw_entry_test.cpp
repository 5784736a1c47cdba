/*
 * Turns a queue entry into a row of box texts and back again, and checks what each direction
 * accepts. LoadRawEntry gives one text per row of RawEntryFields, so a test finds a box's index
 * with Field, overwrites that text and hands the whole row to ApplyRawEntry. An empty return means
 * the entry was written; otherwise the return is the message and the entry must be untouched. The
 * last test takes the same row through QueueEntryApply, where the queue's line, the changed flag,
 * the caption and the message box come into play.
 */
#include "ops/raw_entry.h"

#include <gtest/gtest.h>

#include "queue_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

// Looks a box up by control name, so that the tests don't depend on positions in the table. An
// unknown name fails the test but still returns 0, which keeps the caller's indexing in range.
std::size_t Field(const std::string& control) {
    const auto& f = RawEntryFields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (control == f[i].control) return i;
    ADD_FAILURE() << control;
    return 0;
}

TEST(RawEntry, TableOrderAndShownForms) {
    ASSERT_EQ(RawEntryFields().size(), 27u);
    EXPECT_STREQ(RawEntryFields()[0].caption, "Selected Op.");
    EXPECT_STREQ(RawEntryFields()[26].caption, "Scale ratio 2");
    MQEntry e;
    e.selop = 5;
    // Numbers are shown without the zero before the point and with 15 digits at most here: -0.5
    // becomes "-.5" and 1/3 becomes ".333333333333333".
    e.ztop = -0.5;
    e.depth = 1.0 / 3;
    e.Flood = true;
    e.ToolDesc = " a, b ";
    const auto v = LoadRawEntry(e);
    EXPECT_EQ(v[Field("txtselop")], "5");
    EXPECT_EQ(v[Field("txtztop")], "-.5");
    EXPECT_EQ(v[Field("txtdepth")], ".333333333333333");
    EXPECT_EQ(v[Field("chkFlood")], "1");
    EXPECT_EQ(v[Field("chkMist")], "0");
    EXPECT_EQ(v[Field("txtToolDesc")], " a, b ");
}

TEST(RawEntry, ReadForms) {
    MQEntry e;
    e.GeomSrc = true;
    e.PAangle = 12;
    auto v = LoadRawEntry(e);
    v[Field("txtdepth")] = "2.5";
    // Whole-number fields round a half to the even neighbour: 2.5 gives 2, 0.5 gives 0 and 3.5
    // gives 4. The same "2.5" in txtdepth stays 2.5.
    v[Field("txtpshape")] = "2.5";
    v[Field("txtmilltype")] = " 0.5";
    v[Field("txtlilopos")] = "3.5";
    v[Field("txttime")] = "1e2";
    v[Field("txtfeed")] = "2,5";
    v[Field("chkMist")] = "1";
    ASSERT_EQ(ApplyRawEntry(v, e), "");
    EXPECT_DOUBLE_EQ(e.depth, 2.5);
    EXPECT_EQ(e.pshape, 2);
    EXPECT_EQ(e.milltype, 0);
    EXPECT_EQ(e.lilopos, 4);
    EXPECT_DOUBLE_EQ(e.time, 100);
    EXPECT_DOUBLE_EQ(e.feed, 2.5);
    EXPECT_TRUE(e.Mist);
    EXPECT_TRUE(e.GeomSrc) << "fields not shown stay";
    EXPECT_DOUBLE_EQ(e.PAangle, 12);
}

// A box that does not hold a number is refused by name, never read as 0.
TEST(RawEntry, TextThatIsNotANumberIsRefused) {
    for (const char* text : {"abc", "", "2.5mm", "1,2.5"}) {
        // One box for a fractional field and one for a whole-number field, since both kinds must
        // refuse the text.
        for (const char* control : {"txtdepth", "txttoolnr"}) {
            MQEntry e;
            e.depth = 3;
            e.toolnr = 4;
            auto v = LoadRawEntry(e);
            v[Field(control)] = text;
            const std::string problem = ApplyRawEntry(v, e);
            const std::string caption = std::string("\"") + RawEntryFields()[Field(control)].caption + "\"";
            // rfind with position 0 matches only at the start, so the message must open with the
            // quoted caption of the refused box.
            EXPECT_EQ(problem.rfind(caption, 0), 0u) << control << " \"" << text << "\": " << problem;
            EXPECT_EQ(e.depth, 3);
            EXPECT_EQ(e.toolnr, 4);
        }
    }
}

TEST(RawEntry, AnyFieldOutOfRangeWritesNone) {
    struct Case {
        const char* control;
        const char* text;
    };
    // Most rows lie just outside a field's range, such as 15 where 14 is the highest operation;
    // 1e999 is too large for a double.
    const Case cases[] = {{"txtselop", "15"},      {"txtselop", "-1"},        {"txtpshape", "11"},
                          {"txttoolnr", "256"},    {"txtmilltype", "2"},      {"txtlilocompstrat", "3"},
                          {"txtmultistrat", "3"},  {"txtlilopos", "101"},     {"txttoolnr", "99999"},
                          {"txtdepth", "1e999"}};
    for (const Case& c : cases) {
        MQEntry e;
        e.selop = 3;
        auto v = LoadRawEntry(e);
        v[Field("txtdepth")] = "7";  // before the bad field in table order, too
        v[Field("txtscaleratio2")] = "7";
        // Set after the two sound values, because the last case is txtdepth itself and would
        // otherwise be overwritten by "7".
        v[Field(c.control)] = c.text;
        const MQEntry before = e;
        const std::string problem = ApplyRawEntry(v, e);
        EXPECT_FALSE(problem.empty()) << c.control << " " << c.text;
        // Comparing the whole entry shows that neither 7 was written, whichever side of the bad
        // field it stood on.
        EXPECT_EQ(e, before) << c.control;
    }
    MQEntry e;
    auto v = LoadRawEntry(e);
    v[Field("txtselop")] = "14";
    v[Field("txtpshape")] = "10";
    v[Field("txttoolnr")] = "255";
    EXPECT_EQ(ApplyRawEntry(v, e), "");
    EXPECT_EQ(e.selop, 14);
}

TEST_F(QueueFixture, ApplyMarksTheProjectAndRewritesTheLine) {
    Append(opOffsetOut, 1, 4, true);
    MQList.index = 0;
    ProjectPath = "/p/a.mvj";
    auto v = LoadRawEntry(MQ[0]);
    v[Field("txtselop")] = "3";
    v[Field("txttoolnr")] = "9";
    ASSERT_TRUE(QueueEntryApply(v, queue, host, box));
    EXPECT_EQ(MQList.lines[0].text, "Drill Std     S1 T9");
    EXPECT_TRUE(MQList.lines[0].checked);
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(host.captions.back(), "Morv [/p/a.mvj]");

    // Cleared so that the refused apply below can show that it leaves the flag alone.
    ProjectChanged = false;
    v[Field("txtselop")] = "20";
    EXPECT_FALSE(QueueEntryApply(v, queue, host, box));
    // A count of one also shows that the successful apply before it raised no message.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "\"Selected Op.\" must be a whole number from 0 to 14.\r\nNothing was changed.");
    EXPECT_EQ(MQ[0].selop, 3);
    EXPECT_FALSE(ProjectChanged);
}

}  // namespace
