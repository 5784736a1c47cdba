#pragma once
// Project files (.mvj): the whole job (the ten user shape slots with their
// programs and groups, the queue entries in use with their own groups) as
// 8-bit Windows-1252 text of comma-separated records ended by CR LF. Version
// 9 is written; versions 4 to 9 are read.
//
// Two layers: the pure text conversion (ProjectFileText, ParseProjectFile)
// and the commands over the program's global state (WriteMvjFile,
// ReadMorvFile), which report through the tracer and message boxes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/queue_list.h"
#include "core/records.h"
#include "core/tracer.h"

namespace morv {

class IMessageBox;
class ISettingsStore;
class ISlotPlotter;

constexpr int kProjectVersion = 9;        // the version written
constexpr int kOldestProjectVersion = 4;  // the oldest version read
constexpr const char* kProjectHeader = "MorvV9";

// The most a project file may hold, written or read: a save whose file
// would be larger is refused before anything is written, so every file the
// program saves opens again. It holds a drawing of the most elements an
// import makes (5,000,000, each a chain of its own, about 190 bytes apiece
// written, some 500 with every coordinate at 17 digits) with room to spare.
constexpr std::uint64_t kMaxProjectBytes = std::uint64_t{4} << 30;

// A project file the reader refuses as damaged: a file that ends inside a
// record, a value of the wrong kind, a record out of place. Line() is the
// line of the file the description names.
class ProjectFileDamaged : public MorvError {
public:
    using MorvError::MorvError;
};

// A project whose file would be larger than a project file may hold.
class ProjectTooLarge : public MorvError {
public:
    using MorvError::MorvError;
};

// Rebuilds what a project file does not hold: the reader calls it for each
// slot it reads. The program's implementation runs the shape pipeline and
// the group model; without one nothing is rebuilt.
class IProjectRebuild {
public:
    virtual ~IProjectRebuild() = default;
    // Runs the slot's shape program (its sdltext) again, as ProcessCAD does
    // for slot `index`: active flag, result, flat chain, heading, end point,
    // counts and limits.
    virtual void RunProgram(ShapeSlot& slot, int index) = 0;
    // The chains of the slot's flat chain (ExplodeChain, nothing appended or
    // selected). Old files give a shape program's slot the element list they
    // hold as its flat chain, which the slot keeps and shows; a drawing's
    // slot keeps none.
    virtual Group ExplodeChain(const ShapeSlot& slot, int index) = 0;
    // Recomputes the derived fields of grp's chains; when the slot is active
    // and grp is not empty, stores its hand, counts and geometry flag and a
    // copy of grp in the slot (UpdateGroupShape).
    virtual void UpdateGroupShape(ShapeSlot& slot, int index, Group& grp) = 0;
};

// Shown a long save or open while it runs. Begin comes first and End last
// (also after a failure or a stop); Step is called now and then with how far
// the work has come (done of total, in the work's own units, done never
// going back) and answers false to stop it. A save stopped leaves the file
// on disk as it was and the project changed; an open stopped leaves the open
// project as it was. Stopping is only asked before the result is taken in.
class IProjectProgress {
public:
    virtual ~IProjectProgress() = default;
    virtual void Begin(const std::string& what) = 0;
    virtual bool Step(std::uint64_t done, std::uint64_t total) = 0;
    virtual void End() = 0;
};

// The content of a project file.
struct ProjectData {
    std::array<ShapeSlot, kUserSlotCount> shapeSlots;
    std::vector<MQEntry> entries;   // the queue in use, at most kQueueSize
    std::vector<QueueLine> lines;   // the queue list: one line per entry
};

struct ProjectReadResult {
    enum Status { Loaded, NotMorv, TooOld, TooNew, Stopped };
    Status status = NotMorv;
    int version = 0;
    ProjectData data;
    // Parts of the file left out (records without a queue list line, unknown
    // group records): the first kMaxWarningLines described one a line, and
    // how many of each kind there were in all.
    std::vector<std::string> warnings;
    std::size_t unknownRecords = 0;
    std::size_t linelessEntries = 0;
    std::size_t badToolEntries = 0;  // entries whose tool number is not 0 to 255
    std::size_t WarningCount() const { return unknownRecords + linelessEntries + badToolEntries; }
};

// How many parts left out a reading describes one by one.
constexpr std::size_t kMaxWarningLines = 8;

// The one message about the parts of a file left out, however many: the
// first lines and the counts of each kind.
std::string LeftOutMessage(const ProjectReadResult& r);

// Reads the bytes of a project file. A refused file (not a project file, too
// old, too new) comes back with its status; a damaged one (ending inside a
// record, a value of the wrong kind, more than 101 queue records, a group
// record before its chain record) throws ProjectFileDamaged, whose
// description names the line. rebuild may be null.
// progress, when given, is stepped with the bytes read of bytes.size(), and a
// stop gives the status Stopped.
ProjectReadResult ParseProjectFile(std::string_view bytes, IProjectRebuild* rebuild,
                                   IProjectProgress* progress = nullptr);

// How many bytes of a file are looked at before the rest is read.
constexpr std::size_t kProjectStartBytes = 4096;
// What the first bytes of a longer file already show: Loaded when they
// begin a project file of a version that is read, otherwise the refusal.
ProjectReadResult::Status ProjectFileStart(std::string_view start);

// The bytes of a version-9 project file of the ten slots and the entries in
// use. Slot groups are written without selection marks; an entry's group
// only when its GeomSrc is set and it holds chains. What the file cannot
// hold as it is (characters outside Windows-1252, the character 182 that
// reads back as a double quote, values that are not finite numbers, written
// as 0) is described in `notes`, one line each. progress, when given, is
// stepped with the group elements written of all; a stop gives nullopt.
// A text that would grow past maxBytes throws ProjectTooLarge, whose
// description tells the user so.
std::optional<std::string> ProjectFileText(std::span<const ShapeSlot> slots, std::span<const MQEntry> entries,
                                           std::vector<std::string>* notes, IProjectProgress* progress,
                                           std::uint64_t maxBytes = kMaxProjectBytes);
std::string ProjectFileText(std::span<const ShapeSlot> slots, std::span<const MQEntry> entries,
                            std::vector<std::string>* notes = nullptr);

// What the project commands reach outside the records; every member may be
// left empty.
struct ProjectEnv {
    IMessageBox* box = nullptr;          // refusals and warnings
    ISettingsStore* settings = nullptr;  // Setup/RecentFile1, Options/MQDescType
    ISlotPlotter* plotter = nullptr;     // each slot drawn again after a read
    IProjectRebuild* rebuild = nullptr;  // see ParseProjectFile
    IProjectProgress* progress = nullptr;  // a long save or open shown, and stopped
    // Called by ReadMorvFile once the file is read whole, just before it is
    // taken in: the program clears the open project there as New does. A
    // file refused, damaged, unreadable or stopped never reaches it.
    std::function<void()> clear;
    std::function<void()> adjCaption;    // the main window's caption
    std::function<void()> repaint;       // the main view, after a refusal box
    int slot = 0;                        // the slot being edited (see ReadMorvFile)
    // The most a project file may hold, for saves and opens alike.
    std::uint64_t maxBytes = kMaxProjectBytes;
};

// Writes the project (ShapeSlots 0..9, MQ entries of the queue list's lines)
// to ProjectPath through a temporary file, so a failure leaves the previous
// file whole. On success: ProjectChanged false, Setup/RecentFile1 the path,
// the caption updated, and a warning box when something could not be stored
// as it is. A project too large for a project file (kMaxProjectBytes) and a
// file the system will not take (a full disk, a folder that cannot be
// written or reached) are told in plain words in env.box naming the file; any
// other failure is reported through the tracer. Either way it returns false
// and changes no state. Entries whose own group is empty get GeomSrc false.
// Stopped through env.progress, it returns false too, without a message:
// the file on disk is as it was and the project stays changed.
bool WriteMvjFile(const ProjectEnv& env);

struct ProjectOpenResult {
    enum Status { Loaded, Refused, Failed, Stopped };
    Status status = Failed;
    int version = 0;
};

// Reads the project file at path. Only a file read whole replaces the open
// project (env.clear first, then user slots, queue entries, queue list,
// ProjectPath, ProjectChanged false, caption; WorkChain and Cgrp then hold
// the chain and group of env.slot, the slot being edited); a refused file
// (not a project file, too old or new, damaged, missing, unreadable, larger
// than kMaxProjectBytes) shows its message box, naming the file and for a
// damaged one the line, and leaves the open project exactly as it was. Queue list lines of versions 7 to 9 are rewritten in the
// style Options/MQDescType chooses. Stopped through env.progress (while the
// file is read, before anything is taken in), the open project is as it was.
ProjectOpenResult ReadMorvFile(const std::string& path, const ProjectEnv& env);

// The main window's caption for the open project: "Morv " and ProjectPath,
// the path between "[" and "]" while the project has unsaved changes.
std::string ProjectCaption();

// Asked before New or Open puts another project in place of one with
// unsaved changes: true when there are none or the user goes on without
// saving them.
bool MayDropChanges(IMessageBox& box);

}  // namespace morv
