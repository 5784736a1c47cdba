#pragma once
// The program and project commands of the "Path" page and the File menu:
// "Back Plot", "Show G-Code", "Generate G-Code && Exit", Save, Save As and
// Open, with the procedures behind them (SaveMvjFile, SaveGcodeFile).
//
// Files are written whole through a temporary file. The G-code file's path
// is found afresh at every save: Options/Machpath for "Generate G-Code &&
// Exit", otherwise the project's folder and base name with ".tap".
#include <functional>
#include <string>

#include "core/editing_choices.h"

namespace morv {

class IFileDialog;
class IMessageBox;
class IProjectProgress;
class IProjectRebuild;
class IQueueHost;
class ISettingsStore;
class MachineQueue;

// Path helpers on "/" separated paths.
// Everything up to and including the last "/" ("" when there is none).
std::string PathFolder(const std::string& path);
// The file name's part before its first "." ("job.v2.mvj" -> "job").
std::string PathStem(const std::string& path);
// The file name's text after its last "." ("" when it has none).
std::string PathExtension(const std::string& path);
// The program's file beside a project: folder, stem and ".tap".
std::string GcodePathFor(const std::string& projectPath);
// The project's file beside a program: folder, stem and ".mvj".
std::string ProjectPathFor(const std::string& gcodePath);

class ProgramOutput {
public:
    // rebuild runs shape programs and rebuilds groups for Save (may be
    // null: slots are saved as they are). After a save Cgrp is the group of
    // the slot being edited (choices.slot) again.
    ProgramOutput(IQueueHost& host, MachineQueue& queue, ISettingsStore& settings, IMessageBox& box,
                  IFileDialog& dialog, IProjectRebuild* rebuild, EditingChoices& choices)
        : host_(host),
          queue_(queue),
          settings_(settings),
          box_(box),
          dialog_(&dialog),
          rebuild_(rebuild),
          choices_(choices) {}

    // Where Save As and Open ask for a file.
    void SetFileDialog(IFileDialog& dialog) { dialog_ = &dialog; }
    // Told what long work starts ("Generating the G-code program...",
    // "Saving the project...") and, with "", that it is over: the window
    // shows it meanwhile. May be empty.
    std::function<void(const std::string&)> busy;
    // Shows a long save and stops it (the file on disk then stays as it
    // was and the project changed). May be null.
    IProjectProgress* progress = nullptr;

    void BackPlot();
    void ShowProgram();
    // Returns whether both files were written and the window was closed.
    bool WriteProgramAndExit();

    // File menu.
    bool SaveProject();
    bool SaveProjectAs();
    void OpenProject();

    // Saves the project to ProjectPath, asking for a name when it has none.
    // False when the user cancelled or the file could not be written; the
    // project's path is then as it was. mayWrite, when given, is asked about
    // a name the user chose before anything is written; false cancels.
    bool SaveMvjFile(const std::function<bool(const std::string&)>& mayWrite = nullptr);
    // Writes text and a line break to path, or, when path is empty, beside
    // the project. False (after telling the user) when nothing was written;
    // without a project path nothing is written.
    bool SaveGcodeFile(const std::string& text, const std::string& path = std::string());
    // The G-code window's "Save As": the project under a new name, then the
    // program beside it. A program of that name already there is replaced
    // only when the user agrees. Cancelling keeps the project's name, writes
    // neither file and says that the program has not been saved.
    bool GcodeWindowSaveAs(const std::string& text);

    // The program last generated; "" before the first and after a failed
    // generation.
    const std::string& Program() const { return program_; }

    // The path the program was last written to.
    const std::string& GcodeOutPath() const { return gcodeOutPath_; }

private:
    bool Generate();
    // True when an entry is checked; otherwise says so, ending the message
    // with what the checked entries are for, and returns false.
    bool CheckedOrSay(const char* purpose);
    bool Save(bool saveAs);

    IQueueHost& host_;
    MachineQueue& queue_;
    ISettingsStore& settings_;
    IMessageBox& box_;
    IFileDialog* dialog_;
    IProjectRebuild* rebuild_;
    EditingChoices& choices_;
    std::string lastDialogName_;
    std::string gcodeOutPath_;
    std::string program_;
};

}  // namespace morv
