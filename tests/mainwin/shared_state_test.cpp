// The one reset of shared state reaches the globals of every library, and
// the New command's part of it leaves the rest of the run alone.
#include "core/shared_state.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "groups/group_host.h"
#include "groups/recording_group_host.h"
#include "groups/undo_stack.h"
#include "ops/raw_entry.h"
#include "ops/tool_library.h"
#include "platform/scripted_message_box.h"
#include "sdl/sdl_parser.h"
#include "view/view_state.h"

namespace morv {
namespace {

// Works on the real globals, so a test first moves them off their start values with Disturb;
// otherwise a reset that does nothing could pass. The host is handed over by address, so comparing
// addresses tells whether it is still the installed one.
class SharedState : public ::testing::Test {
protected:
    // Moves every global of every library away from its start value.
    void Disturb() {
        ShapeSlots[2].sdltext = "D5";
        MQ[4].selected = true;
        MQList.lines.push_back({"entry", true});
        WorkChain.push_back(ChainElement{});
        DChain.push_back(ChainElement{});
        Cgrp.push_back(GroupChain{});
        ProjectPath = "/p/a.mvj";
        ProjectChanged = true;
        Starting = true;
        ArgSep = ";";
        GridSpacing = 5;
        ColSDA = 1;
        UndoStack.Push(UndoEntry{"Move", {}});
        SetGroupEditorHost(&host);
        ShapeTokens.push_back("D");
        SDLAbort = SDLTraceOn = true;
        DXFEntityMask = 1;
        // A failed ASSERT returns from Disturb only, not from the test that called it: the error
        // handler's lines below would be skipped and the test would go on.
        ASSERT_TRUE(ToolLib.Open(":memory:"));
        ErrH.SetMessageBox(&box);
        ErrH.SetAppTitle("title");
    }

    RecordingGroupEditorHost host;
    ScriptedMessageBox box;
};

TEST_F(SharedState, TheProjectScopeClearsWhatNewClears) {
    Disturb();
    ResetSharedState(StateScope::Project);
    EXPECT_TRUE(ShapeSlots[2].sdltext.empty());
    // Disturb leaves slot 0 alone. The start value of this field is true, so a reset that merely
    // zeroed the slots would fail here.
    EXPECT_TRUE(ShapeSlots[0].display);
    EXPECT_FALSE(MQ[4].selected);
    EXPECT_TRUE(MQList.lines.empty());
    EXPECT_TRUE(WorkChain.empty() && DChain.empty() && Cgrp.empty());
    EXPECT_TRUE(ProjectPath.empty());
    EXPECT_FALSE(ProjectChanged);
    // The rest of the run stays.
    EXPECT_EQ(UndoStack.Count(), 1);
    EXPECT_EQ(&GroupEditorHost(), &host);
    EXPECT_EQ(DXFEntityMask, 1);
    EXPECT_TRUE(ToolLib.IsOpen());
    EXPECT_EQ(ErrH.AppTitle(), "title");
}

TEST_F(SharedState, EverythingReturnsEachLibraryToItsStart) {
    Disturb();
    // Without a scope the reset goes further than Project: the undo entry, the host, the DXF mask,
    // the open tool library and the title, which the test above finds kept, must be gone.
    ResetSharedState();
    EXPECT_TRUE(ShapeSlots[2].sdltext.empty());
    EXPECT_TRUE(MQList.lines.empty());
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_FALSE(Starting);
    EXPECT_EQ(ArgSep, "\xc2\xac");
    EXPECT_EQ(GridSpacing, 0);
    EXPECT_EQ(ColSDA, 0);
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_NE(&GroupEditorHost(), &host);
    EXPECT_TRUE(ShapeTokens.empty());
    EXPECT_FALSE(SDLAbort || SDLTraceOn);
    EXPECT_EQ(DXFEntityMask, 0);
    EXPECT_FALSE(ToolLib.IsOpen());
    EXPECT_TRUE(ToolLib.Path().empty());
    EXPECT_TRUE(ErrH.AppTitle().empty());
    // Disturb sets no destination, so this checks that the reset leaves the log at its default
    // path.
    EXPECT_EQ(ErrH.Destination(), DefaultErrorLogPath());
}

}  // namespace
}  // namespace morv
