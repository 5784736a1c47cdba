#include "mainwin/tab_switch.h"

#include <gtest/gtest.h>

#include "../test_chains.h"
#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "platform/scripted_message_box.h"

namespace morv {
namespace {

class QueueCheck : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i : {0, 2}) {
            ShapeSlots[static_cast<std::size_t>(i)].active = true;
            ShapeSlots[static_cast<std::size_t>(i)].result = 0;
        }
        paths = ChoosePathSlots(ShapeSlots, 0);
    }
    // n entries, entry i of type op on slot 0 with tool 0.
    void Fill(int n) {
        list.lines.clear();
        for (int i = 0; i < n; ++i) {
            MQ[static_cast<std::size_t>(i)] = MQEntry{};
            MQ[static_cast<std::size_t>(i)].depth = i;
            list.lines.push_back({"e" + std::to_string(i), false});
        }
    }
    int Check(ToolValidFn valid = {}) {
        return RevalidateQueue(MQ, list, paths, ShapeSlots, valid, box, [this] { ++repaints; });
    }

    QueueList list;
    PathSlots paths;
    ScriptedMessageBox box;
    int repaints = 0;
};

TEST(PathSlots, LowestValidSlotOrTheCurrentOne) {
    SlotTable slots{};
    EXPECT_EQ(ChoosePathSlots(slots, 4).chosen, 0);  // none valid
    EXPECT_EQ(ChoosePathSlots(slots, 4).enabled, (std::array<bool, 10>{}));
    slots[3].active = slots[7].active = true;
    slots[5].active = true;
    slots[5].result = 4;  // last build failed
    PathSlots p = ChoosePathSlots(slots, 5);
    EXPECT_EQ(p.chosen, 3);
    EXPECT_FALSE(p.enabled[5]);
    EXPECT_EQ(ChoosePathSlots(slots, 7).chosen, 7);
}

TEST_F(QueueCheck, EntriesWithoutTheirShapeAreDeleted) {
    Fill(5);
    MQ[1].pshape = 4;  // contour on an empty slot
    MQ[1].selop = opContour;
    MQ[2].pshape = 5;  // thread mill on an empty slot: stays
    MQ[2].selop = opThreadMill;
    MQ[3].pshape = 6;  // contour with its own geometry: stays
    MQ[3].selop = opContour;
    MQ[3].GeomSrc = true;
    MQ[4].pshape = 7;
    EXPECT_EQ(Check(), 2);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "No shapes for operation in Queue.\r\nQueue entry will be deleted!");
    EXPECT_EQ(box.shown[0].title, "Machine Queue Check Fail");
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_EQ(repaints, 2);
    ASSERT_EQ(list.lines.size(), 3u);
    EXPECT_EQ(list.lines[1].text, "e2");
    EXPECT_EQ(MQ[1].selop, opThreadMill);
    EXPECT_EQ(MQ[2].depth, 3);
    EXPECT_EQ(MQ[3], MQEntry{});
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(list.index, -1);
}

TEST_F(QueueCheck, NoKeepsTheEntryUncheckedAndYesDeletesIt) {
    Fill(3);
    for (int i = 0; i < 3; ++i) {
        MQ[static_cast<std::size_t>(i)].selected = true;
        list.lines[static_cast<std::size_t>(i)].checked = true;
    }
    MQ[0].pshape = 1;  // slot 1's text fails: its option is off
    MQ[2].pshape = 1;
    box.answers = {mb::No, mb::Yes};
    EXPECT_EQ(Check(), 2);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "No shapes for operation in Queue.\r\nQueue entry will be deleted!");
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(MQ[0].depth, 0);  // kept, and no longer generated
    EXPECT_FALSE(MQ[0].selected);
    EXPECT_FALSE(list.lines[0].checked);
    EXPECT_EQ(MQ[1].depth, 1);
    EXPECT_TRUE(MQ[1].selected);
    EXPECT_TRUE(ProjectChanged);

    // Asked again while the slot fails; once it builds the entry stays
    // without a word, for the user to check again.
    box.answers = {mb::No};
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(list.lines.size(), 2u);
    ShapeSlots[1].active = true;
    paths = ChoosePathSlots(ShapeSlots, 0);
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(list.lines.size(), 2u);
    EXPECT_FALSE(MQ[0].selected);
}

TEST_F(QueueCheck, AFullQueueEndsWithAnEmptyLastEntry) {
    Fill(kQueueSize);
    MQ[10].pshape = 9;
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(list.lines.size(), 100u);
    EXPECT_EQ(MQ[10].depth, 11);
    EXPECT_EQ(MQ[99].depth, 100);
    EXPECT_EQ(MQ[100], MQEntry{});
}

TEST_F(QueueCheck, AnUnsuitableToolBecomesToolZero) {
    Fill(3);
    MQ[0].toolnr = 5;
    MQ[0].tooldia = 6;
    MQ[1].toolnr = 3;
    MQ[1].selop = opPosPause;
    MQ[2].toolnr = 8;
    MQ[2].pshape = 2;
    auto valid = [](int op, int tool) {
        if (op == opPosPause) return ToolValidity::Invalid;  // no tool suits point to point
        return tool == 8 ? ToolValidity::Valid : ToolValidity::Invalid;
    };
    EXPECT_EQ(Check(valid), 2);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].title, "Tool Invalid!");
    EXPECT_EQ(box.shown[0].text,
              "The tool used for an operation in the queue\r\neither no longer exists or is no longer valid\r\n"
              "for this operation type.\r\nQueue entry will be converted to tool 0.\"");
    EXPECT_EQ(MQ[0].toolnr, 0);
    EXPECT_EQ(MQ[0].tooldia, 6);
    EXPECT_EQ(MQ[1].toolnr, 0);
    EXPECT_EQ(MQ[2].toolnr, 8);
    EXPECT_EQ(list.lines.size(), 3u);
    EXPECT_TRUE(ProjectChanged);
}

// A tool number that more than one tool of the table has is kept, never
// made tool 0: the entry is unchecked, so no program is made from it, and
// told again at each check until the table is mended; the entries around
// it are checked as before.
TEST_F(QueueCheck, ASharedToolNumberIsKeptAndTheEntryRefusedUntilTheTableIsMended) {
    Fill(3);
    for (std::size_t i = 0; i < 3; ++i) {
        MQ[i].toolnr = static_cast<int16_t>(5 + i);
        MQ[i].tooldia = 6;
        MQ[i].selected = list.lines[i].checked = true;
    }
    bool mended = false;
    auto valid = [&](int, int tool) {
        if (tool == 6 && !mended) return ToolValidity::Shared;
        return tool == 7 ? ToolValidity::Invalid : ToolValidity::Valid;
    };
    EXPECT_EQ(Check(valid), 2);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].title, "Tool Numbered Twice");
    EXPECT_EQ(box.shown[0].text,
              "Queue entry \"e1\" (line 2 of the list) uses tool 6, and more than one tool of the tool table is "
              "numbered 6.\r\nThe entry keeps tool 6 and is unchecked: no G-code is made from it until the numbers "
              "are changed in the Tool Table.");
    EXPECT_EQ(box.shown[1].title, "Tool Invalid!");
    EXPECT_EQ(MQ[0].toolnr, 5);
    EXPECT_EQ(MQ[1].toolnr, 6);
    EXPECT_EQ(MQ[1].tooldia, 6);
    EXPECT_FALSE(MQ[1].selected);
    EXPECT_FALSE(list.lines[1].checked);
    EXPECT_EQ(MQ[2].toolnr, 0);
    EXPECT_TRUE(ProjectChanged);

    // The next check tells it again; the user's check mark is taken off
    // again. Once the table is mended the entry passes as it is.
    box.shown.clear();
    MQ[1].selected = list.lines[1].checked = true;
    EXPECT_EQ(Check(valid), 1);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(MQ[1].toolnr, 6);
    EXPECT_FALSE(MQ[1].selected);
    box.shown.clear();
    mended = true;
    EXPECT_EQ(Check(valid), 0);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(MQ[1].toolnr, 6);
}

// A tool number that is no tool is not made tool 0: the program refuses the
// entry, naming it, and the user's entry stays as it was read.
TEST_F(QueueCheck, ANumberThatIsNoToolIsLeftForTheProgramToRefuse) {
    Fill(2);
    MQ[0].toolnr = 256;
    MQ[1].toolnr = -3;
    EXPECT_EQ(Check([](int, int) { return ToolValidity::Invalid; }), 0);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(MQ[0].toolnr, 256);
    EXPECT_EQ(MQ[1].toolnr, -3);
    EXPECT_FALSE(ProjectChanged);
}

TEST_F(QueueCheck, AnUnknownToolValidityChangesNothing) {
    Fill(2);
    MQ[0].toolnr = 5;
    EXPECT_EQ(Check([](int, int) { return ToolValidity::Unknown; }), 0);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(MQ[0].toolnr, 5);
    EXPECT_FALSE(ProjectChanged);
}

TEST_F(QueueCheck, AnEntryOfNoUserSlotIsAnError) {
    Fill(1);
    MQ[0].pshape = 10;
    EXPECT_THROW(Check(), MorvError);
}

TEST(LeavingShapePage, TheGroupBeingEditedIsTheCurrentSlots) {
    using test::Line;
    for (int i : {1, 4}) {
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
        s.active = true;
        s.source = ssCAD;
        s.display = i == 4;
        s.grp = {test::Chain({Line(0, 0, i, 0), Line(i, 0, 0, 0)}, true)};
        s.grp[0].selected = true;
    }
    int built = 0;
    RebuildSlotGroups(1, dmNone, [&](int) { ++built; });
    EXPECT_EQ(built, 0);
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(Cgrp[0].elements[0].p2.x, 1);  // slot 1's, not slot 4's
    EXPECT_FALSE(ShapeSlots[1].grp[0].selected);
    EXPECT_TRUE(ShapeSlots[4].tabdisp);
    EXPECT_FALSE(ShapeSlots[4].display);
}

// A drawing slot's group passes through the group being edited: one that
// fails on the way (a chain without elements) stays in its slot.
TEST(LeavingShapePage, AGroupThatFailsStaysInItsSlot) {
    using test::Line;
    ShapeSlot& s = ShapeSlots[2];
    s.active = true;
    s.source = ssCAD;
    s.grp = {test::Chain({Line(0, 0, 1, 0)}, false), GroupChain{}};
    const Group before = s.grp;
    EXPECT_THROW(RebuildSlotGroups(2, dmNone, nullptr), MorvError);
    EXPECT_EQ(s.grp, before);
}

}  // namespace
}  // namespace morv
