/*
 * Checks the settings store held in memory and the message box that answers from a list.
 */
#include "platform/memory_settings_store.h"

#include <gtest/gtest.h>

#include "platform/scripted_message_box.h"

using namespace morv;

TEST(MemorySettingsStore, ReadsWritesAndDefaults) {
    MemorySettingsStore s;
    EXPECT_EQ(s.GetSetting("Options", "Metric"), "");
    EXPECT_EQ(s.GetSetting("Options", "Metric", "False"), "False");
    s.SaveSetting("Options", "Metric", "True");
    EXPECT_EQ(s.GetSetting("Options", "Metric", "False"), "True");
    EXPECT_EQ(s.GetSetting("options", "Metric"), "");  // names keep their case
}

TEST(ScriptedMessageBox, AnswersFromScriptThenFirstButton) {
    ScriptedMessageBox b;
    b.answers.push_back(mb::No);
    EXPECT_EQ(b.Show("q", "t", mb::YesNo | mb::Question), mb::No);
    // The first Show used up the single scripted answer, so the style's first button answers now:
    // Yes for YesNo, and OK where no buttons are named.
    EXPECT_EQ(b.Show("q", "t", mb::YesNo), mb::Yes);
    EXPECT_EQ(b.Show("i", "t", mb::Information), mb::OK);
    ASSERT_EQ(b.shown.size(), 3u);
    EXPECT_EQ(b.shown[0].style, mb::YesNo | mb::Question);
}
