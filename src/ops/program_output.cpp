/*
 * Turns the checked machine queue entries into a G-code program and writes it and the project to
 * disk. The commands that need a program first call CheckedOrSay and then Generate, which leaves
 * the text in program_ for the windows and the file writer. Every save of the project goes through
 * SaveMvjFile, which works on the global ProjectPath: an empty path makes it ask for a name, so
 * callers clear the path to force the dialog and must put the old one back when the save fails.
 * ProjectChanged and Cgrp are shared with the rest of the program in the same way.
 */
#include "ops/program_output.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/project_file.h"
#include "core/tracer.h"
#include "gcode/gcode_driver.h"
#include "gcode/gcode_blocks.h"
#include "ops/machine_queue.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

constexpr const char* kProjectFilter = "Morv Files|*.mvj|All Files|*.*";

std::string FileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name without its last extension.
std::string BaseName(const std::string& path) {
    const std::string name = FileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The error_code overload reports trouble as false instead of throwing, so a path that cannot be
// examined counts as absent.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Tells `busy` what runs while the sign lives.
class BusySign {
public:
    // Keeps a reference to the callback, not a copy, so the callback must outlive the sign.
    BusySign(const std::function<void(const std::string&)>& busy, const std::string& what) : busy_(busy) {
        if (busy_) busy_(what);
    }
    // Runs on an early return or an exception too, so the window does not keep showing work that
    // has ended.
    ~BusySign() {
        if (busy_) busy_("");
    }
    // A copy would send the closing "" a second time, perhaps while the work still runs.
    BusySign(const BusySign&) = delete;
    BusySign& operator=(const BusySign&) = delete;

private:
    const std::function<void(const std::string&)>& busy_;
};

}  // namespace

std::string PathFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cuts at the first dot, whereas BaseName cuts at the last: "part.v2.mvj" gives "part" here and
// "part.v2" there. A name without a dot is returned whole, since substr accepts npos as a length.
std::string PathStem(const std::string& path) {
    const std::string name = FileName(path);
    return name.substr(0, name.find('.'));
}

std::string PathExtension(const std::string& path) {
    const std::string name = FileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Because the stem ends at the first dot, "jobs/part.v1.mvj" and "jobs/part.v2.mvj" both lead to
// "jobs/part.tap".
std::string GcodePathFor(const std::string& projectPath) {
    return PathFolder(projectPath) + PathStem(projectPath) + ".tap";
}

std::string ProjectPathFor(const std::string& gcodePath) {
    return PathFolder(gcodePath) + PathStem(gcodePath) + ".mvj";
}

bool ProgramOutput::CheckedOrSay(const char* purpose) {
    if (MachineQueue::AnyChecked()) return true;
    box_.Show(std::string("There are no Machine Queue entries\r\nselected. Check each entry ") + purpose,
              "Machine Queue", mb::OKOnly | mb::Exclamation);
    host_.Repaint();
    return false;
}

// The program of the checked entries into Program(); a failure is reported
// and nothing is shown or written. An entry that cannot be written as it
// stands is the user's to mend: it is named in a plain message, and the
// error report is kept for failures of the program.
bool ProgramOutput::Generate() {
    // A refusal leaves the lambda by a plain return, which RunCommand cannot tell from success;
    // this flag carries it to the result.
    bool refused = false;
    const bool ran = RunCommand([&] {
        // Emptied before the work starts, so that a failed run does not leave the previous program
        // to be shown or saved.
        program_.clear();
        // The inner lambda limits the life of the sign: the busy text is gone before any message
        // box below opens.
        GcodeResult r = [&] {
            const BusySign sign(busy, "Generating the G-code program...");
            return GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings_);
        }();
        if (!r.ok && r.refused) {
            refused = true;
            box_.Show("The G-code program could not be generated.\r\n" + r.message, "G-Code",
                      mb::OKOnly | mb::Exclamation);
            return;
        }
        if (!r.ok) {
            // A failure that brings no error object is reported under the number for an invalid
            // argument.
            const int number = r.error ? r.error->Number() : err::InvalidArgument;
            Fail(number, "The G-code program could not be generated. " + r.message);
        }
        program_ = std::move(r.program);
        // Warnings do not stop anything. They are gathered into one box, one per line, and the
        // program is already stored by then.
        if (!r.warnings.empty()) {
            std::string text;
            for (const std::string& w : r.warnings) text += w + "\r\n";
            box_.Show(text, "G-Code", mb::OKOnly | mb::Information);
        }
    });
    return ran && !refused;
}

void ProgramOutput::BackPlot() {
    MORV_TRACE("butPlotMQ_Click");
    if (CheckedOrSay("which\r\nyou would like to backplot. ") && Generate()) {
        host_.ShowBackPlot();
        // A highlighted queue entry is shown in the new plot; with no highlight the shape chosen
        // for the path is selected instead.
        if (MQList.index >= 0) queue_.ShowHighlighted();
        else host_.SelectPathShape(queue_.Choices().pathShape);
    }
    // Reached on every path, also when nothing was checked or the generation failed.
    host_.RebuildIndicators();
}

void ProgramOutput::ShowProgram() {
    MORV_TRACE("butGcodeP_Click");
    if (!CheckedOrSay("for which\r\ngcode should be generated. ")) return;
    if (Generate()) host_.ShowGcodeWindow();
}

// The order matters: the program is generated before any file is touched, the project is saved
// before the G-code, and the window closes only after both are on disk. Each failure returns early
// and leaves the window open.
bool ProgramOutput::WriteProgramAndExit() {
    MORV_TRACE("butGcodeM_Click");
    if (!CheckedOrSay("for which\r\ngcode should be generated. ")) return false;
    if (!Generate()) return false;
    const std::string out = settings_.GetSetting("Options", "Machpath");
    // A project without a name takes it from the G-code output file: "nc/part.tap" gives
    // "nc/part.mvj". With that setting empty too there is nothing to derive a name from, and the
    // command fails.
    if (ProjectPath.empty()) {
        bool ok = RunCommand([&] {
            if (out.empty())
                Fail(err::PathNotFound,
                     "The project has no file name and the setting for the G-code output file is empty.");
        });
        if (!ok) return false;
        const std::string derived = ProjectPathFor(out);
        // No dialog has asked about this derived name, so the question is put here. The second
        // button, No, is the default, and any answer but Yes stops before a file is written.
        if (FileExists(derived) &&
            box_.Show("The project file\r\n" + derived +
                          "\r\nalready exists and is not the project you are working on.\r\n"
                          "Do you want to replace it?",
                          "Generate G-Code", mb::YesNo | mb::Exclamation | mb::DefaultButton2) != mb::Yes)
            return false;
        // Set before the save so that SaveMvjFile does not ask for a name. On failure it restores
        // the path it found, which is this derived one, so the path has to be cleared again here.
        ProjectPath = derived;
        if (!SaveMvjFile()) {
            ProjectPath.clear();
            host_.AdjCaption();
            return false;
        }
    } else if (!SaveMvjFile()) {
        return false;
    }
    if (!SaveGcodeFile(program_, out)) {
        // Leaving now would lose the program: the exit must still ask.
        ProjectChanged = true;
        host_.AdjCaption();
        return false;
    }
    // Cleared only now that both files are written, and before the window is closed, so that the
    // exit has no unsaved changes to ask about.
    ProjectChanged = false;
    host_.AdjCaption();
    // Where the program and the job went, before the window is gone.
    box_.Show("The G-code program was written to\r\n" + gcodeOutPath_ + "\r\nand the project saved as\r\n" +
                  ProjectPath,
              "Generate G-Code", mb::OKOnly | mb::Information);
    host_.CloseMainWindow();
    return true;
}

bool ProgramOutput::SaveMvjFile(const std::function<bool(const std::string&)>& mayWrite) {
    MORV_TRACE("SaveMvjFile");
    // Kept for a failed write: a name just chosen in the dialog must not remain the project's name
    // if no file was written under it.
    const std::string before = ProjectPath;
    if (ProjectPath.empty()) {
        FileDialogRequest r;
        r.title = "Save As...";
        r.filter = kProjectFilter;
        r.folder = PathFolder(settings_.GetSetting("Setup", "RecentFile1"));
        r.fileName = BaseName(lastDialogName_);
        // "job" and "job.MVJ" are saved as "job.mvj" and "job.MVJ.mvj": the
        // dialog adds the extension before it asks about replacing a file.
        r.defaultSuffix = "mvj";
        r.suffixRule = SuffixRule::UnlessThisOne;
        const auto chosen = dialog_->ShowSave(r);
        if (!chosen) return false;
        // Remembered even if mayWrite declines or the write fails, so the next dialog proposes the
        // same name again.
        lastDialogName_ = *chosen;
        const std::string path = SaveNameFor(r, *chosen);
        if (mayWrite && !mayWrite(path)) return false;
        ProjectPath = path;
    }
    // No path is handed over in env; ProjectPath must hold the target before WriteMvjFile is
    // called.
    ProjectEnv env;
    env.box = &box_;
    env.settings = &settings_;
    env.adjCaption = [this] { host_.AdjCaption(); };
    env.repaint = [this] { host_.Repaint(); };
    env.progress = progress;
    const bool written = [&] {
        const BusySign sign(busy, "Saving the project...");
        return WriteMvjFile(env);
    }();
    if (written) return true;
    ProjectPath = before;
    host_.AdjCaption();
    return false;
}

bool ProgramOutput::SaveGcodeFile(const std::string& text, const std::string& path) {
    MORV_TRACE("SaveGcodeFile");
    // Applies even when path is given, and tells the user nothing.
    if (ProjectPath.empty()) return false;
    const std::string target = path.empty() ? GcodePathFor(ProjectPath) : path;
    // Only a Retry on a file in use goes round again; success and every other handled error return
    // from inside the loop.
    for (;;) {
        try {
            WriteFileReplacing(target, text + "\r\n");
            // Recorded after the write, so GcodeOutPath still names the last file really written
            // when this attempt fails.
            gcodeOutPath_ = target;
            return true;
        } catch (const MorvError& e) {
            // Cancel falls through to the plain error report further down.
            if (e.Number() == err::PathFileAccess &&
                box_.Show("The Gcode output file is un use.\r\nClose the file and retry.", "Gcode output file in use",
                          mb::RetryCancel | mb::Exclamation) == mb::Retry)
                continue;
            if (e.Number() == err::PathNotFound) {
                ErrH.SetCurrentOperation("During the save gcode file operation, the file path\r\n" + target +
                                         "\r\nwas not found. Correct the condition or send the error.log\r\n"
                                         "to Morv support along with a description of the problem.\r\n"
                                         "The gcode file has not been saved.\r\n");
                ErrH.HandleError(e);
                // Reset so that a later, unrelated error is not reported with this text.
                ErrH.SetCurrentOperation("");
            } else {
                ErrH.HandleError(e);
            }
            return false;
        }
    }
}

bool ProgramOutput::GcodeWindowSaveAs(const std::string& text) {
    MORV_TRACE("GcodeWindowSaveAs");
    const std::string before = ProjectPath;
    // Clearing the path forces the dialog. SaveMvjFile then sees an empty path as the one to
    // restore, which is why the old name is put back here on failure.
    ProjectPath.clear();
    // The dialog asked about the project's name; the program beside it is
    // another file, which may be another job's.
    const auto mayReplaceProgram = [this](const std::string& project) {
        const std::string program = GcodePathFor(project);
        return !FileExists(program) ||
               box_.Show(program + " already exists.\r\nDo you want to replace it?", "G-Code",
                         mb::YesNo | mb::Exclamation | mb::DefaultButton2) == mb::Yes;
    };
    if (!SaveMvjFile(mayReplaceProgram)) {
        ProjectPath = before;
        host_.AdjCaption();
        box_.Show("The gcode file has not been saved.", "G-Code", mb::OKOnly | mb::Information);
        return false;
    }
    // With no path given, the program goes beside the project just saved. If this write fails, the
    // project keeps its new name, as its file already exists.
    return SaveGcodeFile(text);
}

bool ProgramOutput::Save(bool saveAs) {
    bool ok = RunCommand([&] {
        // Without a rebuild object the loop does not run at all. Only active SDL slots are
        // rebuilt; the others are saved as they stand.
        for (int i = 0; i < kUserSlotCount && rebuild_; ++i) {
            ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(i)];
            if (slot.source != ssSDL || !slot.active) continue;
            if (slot.chain.empty() && saveAs) continue;  // Save As keeps such a slot's group
            // The rebuild works on a value of its own, then it takes the
            // slot's place.
            ShapeSlot s = slot;
            // Reached with an empty chain on a plain Save only. An exception from here on leaves
            // this slot as it was, though slots earlier in the loop keep their rebuilt state.
            if (s.chain.empty()) rebuild_->RunProgram(s, i);
            Group grp = rebuild_->ExplodeChain(s, i);
            rebuild_->UpdateGroupShape(s, i, grp);
            slot = std::move(s);
        }
        host_.StoreShapeText();
    });
    if (!ok) return false;
    const std::string before = ProjectPath;
    if (saveAs) ProjectPath.clear();
    ok = SaveMvjFile();
    // A plain Save needs no such step, because SaveMvjFile has already restored the path it was
    // given.
    if (!ok && saveAs) {
        ProjectPath = before;
        host_.AdjCaption();
    }
    // Done after a failed write as well. The slot number is checked first because it may lie
    // outside the slot array.
    const int cur = choices_.slot;
    if (cur >= 0 && cur < kSlotCount) Cgrp = ShapeSlots[static_cast<std::size_t>(cur)].grp;
    return ok;
}

bool ProgramOutput::SaveProject() {
    MORV_TRACE("m_save_Click");
    return Save(false);
}

bool ProgramOutput::SaveProjectAs() {
    MORV_TRACE("m_saveas_Click");
    return Save(true);
}

void ProgramOutput::OpenProject() {
    MORV_TRACE("m_open_Click");
    FileDialogRequest r;
    r.title = "Open";
    r.filter = kProjectFilter;
    r.folder = PathFolder(settings_.GetSetting("Setup", "RecentFile1"));
    const auto chosen = dialog_->ShowOpen(r);
    // A cancelled dialog ends the command before any question about unsaved changes.
    if (!chosen) return;
    // Asked as New asks; the project is cleared only once the file is read
    // whole, so that a file that cannot be opened leaves it as it was.
    if (!MayDropChanges(box_)) return;
    host_.OpenProjectFile(*chosen);
}

}  // namespace morv
