#pragma once
// Set-up shared by the writer and text tests: clean global state and a
// recording group-editor host.
#include <gtest/gtest.h>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "groups/recording_group_host.h"
#include "groups/undo_stack.h"

namespace morv::test {

class SlotStateTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    RecordingGroupEditorHost host;
    ScopedGroupEditorHost scoped{&host};

private:
    static void Reset() {
        ResetProjectState();
        UndoStack.Clear();
        CurrentHelpID = 0;
    }
};

}  // namespace morv::test
