// The project commands over the program's global state.
#include "core/project_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/slot_plotter.h"
#include "core/tracer.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

// The first line and the first few of the rest, so that a box of any
// number of notes fits on the screen.
std::string Lines(const std::string& first, const std::vector<std::string>& rest) {
    std::string t = first;
    for (std::size_t i = 0; i < rest.size() && i < kMaxWarningLines; ++i) t += "\r\n" + rest[i];
    if (rest.size() > kMaxWarningLines) t += "\r\n... and " + std::to_string(rest.size() - kMaxWarningLines) + " more.";
    return t;
}

void ShowRefusal(ProjectReadResult::Status status, const ProjectEnv& env) {
    if (env.box) {
        switch (status) {
            case ProjectReadResult::TooOld:
                env.box->Show(
                    "The file you are attempting to open is from a very old verion\r\n"
                    "and is no longer supported. Contact Morv support to\r\n"
                    "discuss the option of converting this file.",
                    "Input file too old.", mb::Exclamation);
                break;
            case ProjectReadResult::TooNew:
                env.box->Show(
                    "The input file is from a newer version of Morv.\r\n"
                    "Please upgrade your copy to read this input file. ",
                    "Version check", mb::Exclamation);
                break;
            default:
                env.box->Show("Input file is not a Morv file!", "Incorrect file format",
                              mb::Exclamation | mb::DefaultButton2);
        }
    }
    if (env.repaint) env.repaint();
}

// Makes what was read the open project.
void Commit(ProjectReadResult& r, const std::string& path, const ProjectEnv& env) {
    ProjectData& d = r.data;
    for (int s = 0; s < kUserSlotCount; ++s) ShapeSlots[static_cast<std::size_t>(s)] = std::move(d.shapeSlots[static_cast<std::size_t>(s)]);
    for (std::size_t i = 0; i < d.entries.size(); ++i) MQ[i] = std::move(d.entries[i]);
    MQList = QueueList{std::move(d.lines), -1};
    if (r.version >= 7) {
        // Rewrite the lines in the style the user chose; the setting keeps
        // its meaning (as the list's own rebuild stores it).
        bool descMode = false;
        if (env.settings) {
            descMode = SettingFlag(*env.settings, "Options", "MQDescType");
            env.settings->SaveSetting("Options", "MQDescType", FlagText(descMode));
        }
        RebuildQueueTexts(MQList, MQ, descMode);
    }
    ProjectPath = path;
    ProjectChanged = false;
    // The group being edited and the working chain are the current slot's.
    const std::size_t cur = env.slot >= 0 && env.slot < kSlotCount ? static_cast<std::size_t>(env.slot) : 0;
    Cgrp = ShapeSlots[cur].grp;
    if (env.plotter) {
        for (std::size_t s = 0; s < kUserSlotCount; ++s) {
            WorkChain = ShapeSlots[s].chain;
            env.plotter->PlotSlot(static_cast<int>(s));
        }
    }
    WorkChain = ShapeSlots[cur].chain;
    if (env.adjCaption) env.adjCaption();
}

// A stage of a command's progress: the stage's own steps shown as the part
// from..to (per mille) of the whole.
class Stage : public IProjectProgress {
public:
    Stage(IProjectProgress* whole, std::uint64_t from, std::uint64_t to) : whole_(whole), from_(from), to_(to) {}
    IProjectProgress* Get() { return whole_ ? this : nullptr; }
    void Begin(const std::string&) override {}
    bool Step(std::uint64_t done, std::uint64_t total) override {
        const std::uint64_t part = total == 0 ? 0 : (to_ - from_) * std::min(done, total) / total;
        return whole_->Step(from_ + part, 1000);
    }
    void End() override {}

private:
    IProjectProgress* whole_;
    std::uint64_t from_, to_;
};

// Begins the progress of a command and ends it however the command ends.
class Shown {
public:
    Shown(IProjectProgress* p, const std::string& what) : p_(p) {
        if (p_) p_->Begin(what);
    }
    ~Shown() {
        if (p_) p_->End();
    }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

private:
    IProjectProgress* p_;
};

// A file the system will not give or take as asked: the user's to mend.
bool IsRefusedFile(const MorvError& e) {
    const int n = e.Number();
    return n == err::FileNotFound || n == err::PathFileAccess || n == err::PathNotFound || n == err::DiskFull ||
           n == err::DeviceIO;
}

// Why such a file was refused, in plain words: the description without the
// error's name in front of it.
std::string PlainFileReason(const MorvError& e) {
    if (e.Number() == err::FileNotFound) return "There is no such file.";
    if (e.Number() == err::DiskFull) return "The disk is full.";
    std::string d = e.Description();
    for (const char* name : {"Path/File access error: ", "Path not found: ", "Device I/O error: "}) {
        if (d.rfind(name, 0) == 0) {
            d.erase(0, std::string(name).size());
            break;
        }
    }
    if (!d.empty()) d[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])));
    if (!d.empty() && d.back() != '.') d += '.';
    return d;
}

// Runs work; a failure the user can mend (what the file holds, a project
// too large for one, a file the system refuses, too little memory) comes
// back as its reason in plain words; "" when the work went through. Any
// other failure is the program's and goes on to the command's report.
template <class Work>
std::string PlainRefusalOf(Work&& work) {
    try {
        work();
    } catch (const ProjectFileDamaged& e) {
        return e.Description();
    } catch (const ProjectTooLarge& e) {
        return e.Description();
    } catch (const MorvError& e) {
        if (!IsRefusedFile(e)) throw;
        return PlainFileReason(e);
    } catch (const std::bad_alloc&) {
        return "There is not enough memory for it.";
    }
    return "";
}

}  // namespace

std::string ProjectCaption() { return "Morv " + (ProjectChanged ? "[" + ProjectPath + "]" : ProjectPath); }

bool MayDropChanges(IMessageBox& box) {
    return !ProjectChanged || box.Show("Are you sure you would like\r\nto proceed without saving?",
                                       "Clear without save?", mb::YesNo | mb::Question | mb::DefaultButton2) == mb::Yes;
}

bool WriteMvjFile(const ProjectEnv& env) {
    std::vector<std::string> notes;
    std::string refusal;  // a save the user can mend, told plainly
    bool stopped = false;
    bool ok = RunCommand([&] {
        MORV_TRACE("WriteMvjFile");
        // Ended before any message about the save shows: the window-modal
        // progress would otherwise stand over the message and take its clicks.
        const Shown shown(env.progress, "Saving the project...");
        refusal = PlainRefusalOf([&] {
            if (ProjectPath.empty()) Fail(err::PathNotFound, "Path not found: the project has no file name.");
            const std::size_t n = std::min<std::size_t>(MQList.lines.size(), kQueueSize);
            for (std::size_t i = 0; i < n; ++i)
                if (MQ[i].grp.empty()) MQ[i].GeomSrc = false;
            // The text takes about two thirds of the time, the writing the rest.
            Stage making(env.progress, 0, 650);
            const std::optional<std::string> text =
                ProjectFileText(std::span<const ShapeSlot>(ShapeSlots.data(), kUserSlotCount),
                                std::span<const MQEntry>(MQ.data(), n), &notes, making.Get(), env.maxBytes);
            stopped = !text;
            if (stopped) return;
            Stage writing(env.progress, 650, 1000);
            std::function<bool(std::size_t)> goOn;
            if (env.progress)
                goOn = [&](std::size_t written) { return writing.Step(written, text->size()); };
            stopped = !WriteFileReplacing(ProjectPath, *text, goOn);
        });
        if (stopped || !refusal.empty()) return;
        ProjectChanged = false;
        if (env.settings) env.settings->SaveSetting("Setup", "RecentFile1", ProjectPath);
        if (env.adjCaption) env.adjCaption();
    });
    if (stopped) return false;
    if (!refusal.empty()) {
        const std::string text = "The project cannot be saved as \"" + ProjectPath + "\".\r\n" + refusal +
                                 "\r\nNothing was written: a file of that name is as it was, and the project "
                                 "is not saved.";
        if (env.box) env.box->Show(text, "Save project", mb::OKOnly | mb::Exclamation);
        else ErrH.HandleError(err::PathFileAccess, 0, text);  // told somewhere all the same
        return false;
    }
    if (ok && !notes.empty() && env.box) {
        env.box->Show(Lines("The project was saved, but some values could not be stored as they are:", notes),
                      "Save project", mb::Exclamation);
    }
    return ok;
}

ProjectOpenResult ReadMorvFile(const std::string& path, const ProjectEnv& env) {
    ProjectOpenResult out;
    std::string leftOut;
    std::string plainRefusal;  // a file refused for what it holds, told plainly
    ProjectReadResult::Status refusal = ProjectReadResult::Loaded;
    bool ok = RunCommand([&] {
        MORV_TRACE("ReadMorvFile");
        // Ended before any message about the file shows (see WriteMvjFile).
        const Shown shown(env.progress, "Opening the project...");
        ProjectReadResult r;
        plainRefusal = PlainRefusalOf([&] {
            // Only a regular file of a size a save may write is opened, and
            // its header is looked at before the rest is read.
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(path, ec);
            if (!ec && size > env.maxBytes) {
                throw ProjectTooLarge(err::PathFileAccess, "It holds " + GroupedDigits(size) + " bytes, more than the " +
                                                               GroupedDigits(env.maxBytes) +
                                                               " bytes a project file may hold.");
            }
            FileReader file(path, env.maxBytes);
            std::string bytes = file.Read(kProjectStartBytes);
            if (!file.AtEnd()) {
                if (ProjectReadResult::Status start = ProjectFileStart(bytes); start != ProjectReadResult::Loaded) {
                    out.status = ProjectOpenResult::Refused;
                    refusal = start;
                    return;
                }
                if (!env.progress) {
                    bytes += file.ReadRest();
                } else {
                    // Read a piece at a time, told against the size the file
                    // had (the reader itself refuses one grown past its limit).
                    Stage reading(env.progress, 0, 100);
                    constexpr std::size_t kPiece = std::size_t{8} << 20;
                    while (!file.AtEnd()) {
                        file.ReadAppend(bytes, kPiece);
                        if (!reading.Step(bytes.size(),
                                          ec ? bytes.size() : std::max<std::uint64_t>(size, bytes.size()))) {
                            out.status = ProjectOpenResult::Stopped;
                            return;
                        }
                    }
                }
            }
            Stage parsing(env.progress, 100, 1000);
            r = ParseProjectFile(bytes, env.rebuild, parsing.Get());
        });
        if (!plainRefusal.empty() || out.status != ProjectOpenResult::Failed) return;
        out.version = r.version;
        if (r.status == ProjectReadResult::Stopped) {
            out.status = ProjectOpenResult::Stopped;
            return;
        }
        if (r.status != ProjectReadResult::Loaded) {
            out.status = ProjectOpenResult::Refused;
            refusal = r.status;
            return;
        }
        if (r.WarningCount() > 0) leftOut = LeftOutMessage(r);
        if (env.clear) env.clear();
        Commit(r, path, env);
        out.status = ProjectOpenResult::Loaded;
    });
    if (!ok) out.status = ProjectOpenResult::Failed;
    if (!plainRefusal.empty()) {
        out.status = ProjectOpenResult::Refused;
        const std::string text = "The project \"" + path + "\" cannot be opened.\r\n" + plainRefusal +
                                 "\r\nThe open project is as it was.";
        if (env.box) env.box->Show(text, "Open project", mb::OKOnly | mb::Exclamation);
        else ErrH.HandleError(err::PathFileAccess, 0, text);  // told somewhere all the same
        if (env.repaint) env.repaint();
    } else if (out.status == ProjectOpenResult::Refused) {
        ShowRefusal(refusal, env);
    }
    if (out.status == ProjectOpenResult::Loaded && !leftOut.empty() && env.box)
        env.box->Show(leftOut, "Damaged project file", mb::Exclamation);
    return out;
}

}  // namespace morv
