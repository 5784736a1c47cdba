#pragma once
// Opening a project file as the program does, without windows, for the
// probe's commands.
#include <string>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/tracer.h"
#include "mainwin/project_rebuild.h"
#include "platform/scripted_message_box.h"

namespace morv::probe {

// Every message box is recorded in `box`, on which the tracer also shows its
// errors until the command clears it; reports go to the tracer's error log in
// the user's data folder. Shape
// programs run again with `settings` (may be null).
struct QuietProject {
    explicit QuietProject(const ISettingsStore* settings) : rebuild(choices, settings) {
        ErrH.SetMessageBox(&box);
        env.box = &box;
        env.rebuild = &rebuild;
    }
    QuietProject(const QuietProject&) = delete;
    QuietProject& operator=(const QuietProject&) = delete;

    // A fresh project state, then the file read as the program opens it.
    ProjectOpenResult Read(const std::string& file) {
        ResetProjectState();
        return ReadMorvFile(file, env);
    }

    ScriptedMessageBox box;
    EditingChoices choices;
    ProgramProjectRebuild rebuild;
    ProjectEnv env;
};

}  // namespace morv::probe
