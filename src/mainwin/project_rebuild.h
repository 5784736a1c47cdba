#pragma once
// What a project file does not hold, rebuilt by the program's own shape
// pipeline and group model: the reader hands each slot it has read to these
// (see IProjectRebuild). Each call works on the slot value it is given and
// leaves the open project's slots, Cgrp, WorkChain and DChain as they were.
#include <cstddef>
#include <map>
#include <string>

#include "core/editing_choices.h"
#include "core/project_file.h"
#include "sdl/sdl_parser.h"

namespace morv {

class ISettingsStore;

// A program run while a project was read: its text, and how many
// construction elements stand in front of the chain it left in its slot.
struct BuiltProgram {
    std::string text;
    std::size_t construction = 0;
};

class ProgramProjectRebuild : public IProjectRebuild {
public:
    // choices: the drawing editor's mode the groups are recomputed in;
    // settings: where ProcessCAD reads its end-matching tolerance (may be
    // null); hooks: the window and library of the shape programs' parses.
    explicit ProgramProjectRebuild(const EditingChoices& choices, const ISettingsStore* settings = nullptr,
                                   const ParseHooks& hooks = UnwatchedParse())
        : choices_(choices), settings_(settings), hooks_(hooks) {}

    void RunProgram(ShapeSlot& slot, int index) override;
    Group ExplodeChain(const ShapeSlot& slot, int index) override;
    void UpdateGroupShape(ShapeSlot& slot, int index, Group& grp) override;

    // The program RunProgram ran for slot `index` (null: none), so that the
    // window can show that build rather than run the program again.
    const BuiltProgram* Built(int index) const;

private:
    const EditingChoices& choices_;
    const ISettingsStore* settings_;
    const ParseHooks& hooks_;
    std::map<int, BuiltProgram> built_;
};

}  // namespace morv
