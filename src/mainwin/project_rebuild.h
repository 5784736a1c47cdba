#pragma once
// What a project file does not hold, rebuilt by the program's own shape
// pipeline and group model: the reader hands each slot it has read to these
// (see IProjectRebuild). Each call works on the slot value it is given and
// leaves the open project's slots, Cgrp, WorkChain and DChain as they were.
#include "core/project_file.h"
#include "sdl/sdl_parser.h"

namespace morv {

class ISettingsStore;

class ProgramProjectRebuild : public IProjectRebuild {
public:
    // settings: where ProcessCAD reads its end-matching tolerance (may be
    // null); hooks: the window and library of the shape programs' parses.
    explicit ProgramProjectRebuild(const ISettingsStore* settings = nullptr,
                                   const ParseHooks& hooks = UnwatchedParse())
        : settings_(settings), hooks_(hooks) {}

    void RunProgram(ShapeSlot& slot, int index) override;
    Group ExplodeChain(const ShapeSlot& slot, int index) override;
    void UpdateGroupShape(ShapeSlot& slot, int index, Group& grp) override;

private:
    const ISettingsStore* settings_;
    const ParseHooks& hooks_;
};

}  // namespace morv
