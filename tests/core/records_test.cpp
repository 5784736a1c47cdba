/*
 * Checks the plain record types and the shared project state: the values ResetSlots and a fresh
 * MQEntry start from, the independence of copied groups, the texts and G-code flag looked up per
 * operation code, and the clearing of the globals. The last test works on process-wide state, so
 * it dirties each global first and lets ResetProjectState leave them clean.
 */
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/records.h"

using namespace morv;

TEST(Records, ResetValues) {
    SlotTable slots;
    slots[3].heading = 12;
    slots[10].heading = 12;
    slots[3].sdltext = "D10";
    slots[0].display = false;
    ResetSlots(slots);
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(slots[i].heading, i < kUserSlotCount ? 90 : 0) << i;
        EXPECT_EQ(slots[i].display, i == 0) << i;
        EXPECT_TRUE(slots[i].sdltext.empty());
        EXPECT_EQ(slots[i].source, ssSDL);
    }
    MQEntry e;
    EXPECT_FALSE(e.selected);
    EXPECT_EQ(e.tooldia, 0);
    EXPECT_TRUE(e.grp.empty());
}

TEST(Records, CopiesOwnTheirLists) {
    ShapeSlot s;
    GroupChain c;
    c.elements.push_back(ChainElement{});
    s.grp.push_back(c);
    Group working = s.grp;
    // The edit reaches two vectors down, so it would show up in s.grp if a copy shared its chains
    // or elements.
    working[0].elements[0].p2.x = 5;
    working.push_back(GroupChain{});
    EXPECT_EQ(s.grp.size(), 1u);
    EXPECT_EQ(s.grp[0].elements[0].p2.x, 0);
}

TEST(Records, OperationTypes) {
    EXPECT_STREQ(OpButtonCaption(opOffsetOut), "G41/42 Out");
    EXPECT_STREQ(OpButtonCaption(opDrillRapidPk), "Rapid Peck");
    EXPECT_STREQ(OpListText(opGearCut), "Gear Cutting  ");
    EXPECT_STREQ(OpListText(opOffset), "");
    for (int op = 0; op < kOpTypeCount; ++op) {
        // A listed text is padded to 14 characters: "Gear Cutting" has 12, so two spaces follow
        // it.
        std::string t = OpListText(op);
        EXPECT_TRUE(t.empty() || t.size() == 14) << op;
        EXPECT_EQ(OpWritesGcode(op), op != 10 && op != 13 && op != 14) << op;
    }
    // Codes on either side of the range give an empty text.
    EXPECT_STREQ(OpListText(-1), "");
    EXPECT_STREQ(OpListText(15), "");
}

TEST(Records, ResetProjectState) {
    ShapeSlots[2].sdltext = "D5";
    MQ[4].selected = true;
    Cgrp.push_back(GroupChain{});
    WorkChain.push_back(ChainElement{});
    ProjectPath = "/p/a.mvj";
    ProjectChanged = true;
    ResetProjectState();
    EXPECT_TRUE(ShapeSlots[2].sdltext.empty());
    EXPECT_TRUE(ShapeSlots[0].display);
    EXPECT_FALSE(MQ[4].selected);
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_TRUE(WorkChain.empty());
    EXPECT_TRUE(ProjectPath.empty());
    EXPECT_FALSE(ProjectChanged);
}
