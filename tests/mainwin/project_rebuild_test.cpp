/*
 * Checks that group data is rebuilt from shape programs and flat chains when a project is read,
 * and that saving afterwards loses nothing. The tests work on the global ShapeSlots, Cgrp,
 * WorkChain and ProjectPath, while env_ carries the message box and the rebuild object into the
 * read and write calls. BuildSlot puts a program into a slot as drawing it would, so a test can
 * start from a finished shape.
 */
#include "mainwin/project_rebuild.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/editing_choices.h"
#include "core/file_io.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"
#include "platform/scripted_message_box.h"
#include "sdl/process_cad.h"
#include "sdl/sdl_parser.h"

using namespace morv;
namespace fs = std::filesystem;

namespace {

class ProjectRebuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("morv_rebuild_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ErrH.SetMessageBox(&box_);
        ErrH.SetDestination((dir_ / "error.log").string());
        env_.box = &box_;
        env_.rebuild = &rebuild_;
    }
    void TearDown() override {
        // ErrH outlives the fixture, so it must drop its pointer to box_ before that member is
        // destroyed.
        ErrH.SetMessageBox(nullptr);
        fs::remove_all(dir_);
    }
    // What File/Save does before writing: every active program slot gets
    // the group of its chain.
    void BuildSlot(int s, const char* program) {
        ShapeSlots[s].sdltext = program;
        CadHooks hooks;
        hooks.parse = [](std::string_view t, ShapeSlot& slot, std::vector<std::string>& tokens) {
            return ParseShape(t, slot, tokens);
        };
        // The chain must exist before ExplodeChain can turn it into groups, and UpdateGroupShape
        // works on the result, so these three steps keep their order.
        ASSERT_EQ(ProcessCAD(program, s, hooks), 0) << program;
        ExplodeChain(s, false, false);
        UpdateGroupShape(s, dmNone);
    }

    fs::path dir_;
    ScriptedMessageBox box_;
    EditingChoices choices_;
    // Takes choices_ in its initializer, so it has to be declared after it.
    ProgramProjectRebuild rebuild_{choices_};
    ProjectEnv env_;
};

TEST_F(ProjectRebuildTest, OldFlatChainsBecomeGroups) {
    ASSERT_EQ(ReadMorvFile(std::string(MORV_TEST_DATA) + "/core/project_v4.mvj", env_).status,
              ProjectOpenResult::Loaded);
    const ShapeSlot& s = ShapeSlots[0];
    ASSERT_EQ(s.grp.size(), 1u);
    EXPECT_EQ(s.grp[0].elements.size(), 4u);
    EXPECT_TRUE(s.grp[0].closed);
    EXPECT_EQ(s.grp[0].kind, 1);
    EXPECT_NEAR(s.grp[0].chainlen, 40, 1e-9);
    EXPECT_EQ(s.nclosed, 1);
    EXPECT_EQ(s.nsegs, 4);
    // The four elements now live in the group, and the flat chain they came from is left empty.
    EXPECT_TRUE(s.chain.empty());
    EXPECT_TRUE(box_.shown.empty());
}

TEST_F(ProjectRebuildTest, ReadingLeavesTheOpenProjectAloneUntilItIsDone) {
    BuildSlot(4, "D5 H90 D5");
    Cgrp = ShapeSlots[4].grp;
    WorkChain.resize(3);
    const SlotTable slots = ShapeSlots;
    const Group cgrp = Cgrp;
    const ElementList work = WorkChain;

    SlotTable saved;
    ResetSlots(saved);
    saved[4].sdltext = "D10 H90 D10 H90 D10 H90 D10";  // saved before it was drawn
    saved[6].sdltext = "D10 H90 D10 H90 D10 H90 D10";
    saved[6].active = true;  // saved with a group
    // A two-element group beside a four-sided program: a count of 2 after reading means the saved
    // group was kept, 4 would mean it was rebuilt.
    saved[6].grp = slots[4].grp;
    ProjectReadResult r = ParseProjectFile(ProjectFileText(std::span<const ShapeSlot>(saved.data(), 10), {}), &rebuild_);
    ASSERT_EQ(r.status, ProjectReadResult::Loaded);
    // Parsing ran the program of slot 4, yet the globals must still equal the copies taken before
    // it.
    EXPECT_EQ(ShapeSlots, slots);
    EXPECT_EQ(Cgrp, cgrp);
    EXPECT_EQ(WorkChain, work);

    // slot 4 runs now and gets the group of its own square, not slot 6's
    // and not the open project's
    const ShapeSlot& s4 = r.data.shapeSlots[4];
    EXPECT_TRUE(s4.active);
    ASSERT_EQ(s4.grp.size(), 1u);
    EXPECT_EQ(s4.grp[0].elements.size(), 4u);
    EXPECT_EQ(s4.nclosed, 1);
    EXPECT_EQ(r.data.shapeSlots[6].grp[0].elements.size(), 2u);  // the saved group
}

TEST_F(ProjectRebuildTest, AProjectOfProgramsSavesBackByteForByte) {
    BuildSlot(0, "D10 H90 D10 H90 D10 H90 D10");
    BuildSlot(2, "D10,90 A90,10");
    BuildSlot(7, "D12.5 H-45 D3 A-90,4");
    // Line breaks and quote marks inside a program are what a text format most easily alters, so
    // the round trip includes both.
    ShapeSlots[7].sdltext += "\r\n' a \"comment\"";
    ProjectPath = (dir_ / "first.mvj").string();
    ASSERT_TRUE(WriteMvjFile(env_));
    // Clears the project in memory, so the second file can only be built from what was read out of
    // the first.
    ResetProjectState();
    ASSERT_EQ(ReadMorvFile((dir_ / "first.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    EXPECT_TRUE(ShapeSlots[2].active);
    ProjectPath = (dir_ / "second.mvj").string();
    ASSERT_TRUE(WriteMvjFile(env_));
    EXPECT_EQ(ReadWholeFile((dir_ / "second.mvj").string()), ReadWholeFile((dir_ / "first.mvj").string()));
    EXPECT_TRUE(box_.shown.empty());
}

}  // namespace
