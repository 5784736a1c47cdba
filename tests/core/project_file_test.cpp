/*
 * Saves and opens project files in a folder of the test's own and compares the file's bytes, the
 * global project state and the message boxes shown. The project lives in globals (ShapeSlots, MQ,
 * MQList, ProjectPath, ProjectChanged), which WriteMvjFile writes out and ReadMorvFile replaces;
 * ProjectEnv brings in the message box, settings, callbacks, plotter, rebuild and progress, so the
 * fixtures can count what is called. Many tests write a file's text by hand, with a header line,
 * ten slot records and then the queue entries, and rely on that layout for the line numbers in
 * messages. The later fixtures add an open project that a refused or stopped open must leave
 * alone, and a project large enough to be stopped midway.
 */
#include "core/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/queue_list.h"
#include "core/slot_plotter.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "test_queue.h"

using namespace morv;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) { return ReadWholeFile(p.string()); }

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// The build must define MORV_TEST_DATA. The files found there are opened where they lie, so
// ProjectPath points into the test data after such a read; Save sets its own path before it
// writes.
std::string Fixture(const char* name) { return std::string(MORV_TEST_DATA) + "/core/" + name; }

// The record of an untouched slot, as the writer makes it. Tests also cut it at fixed offsets:
// from 2 (without the first value), from 11 (after the first flag) and up to 28 (after the third
// flag). A change in its layout has to be carried over to those places.
const std::string kEmptySlot = "0,0,#FALSE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n";

// Stands in for the shape pipeline and the group model: a program "GOOD"
// runs into a two-line chain; exploding puts every run of cutting elements
// into a chain; the group update counts elements and stores the group.
class FakeRebuild : public IProjectRebuild {
public:
    // The old chain is cleared before the outcome is looked at, so a program that fails leaves no
    // geometry behind, only the result 100. A good one leaves two elements, (0, 0) to (0, 5) and
    // on to (5, 5), and this count of 2 is what the tests look for.
    void RunProgram(ShapeSlot& slot, int index) override {
        programs.push_back(index);
        slot.active = slot.sdltext.rfind("GOOD", 0) == 0;
        slot.result = slot.active ? 0 : 100;
        slot.chain.clear();
        if (!slot.active) return;
        ChainElement a;
        a.cut = a.isline = true;
        a.p2 = {0, 5, 0};
        ChainElement b = a;
        b.p1 = a.p2;
        b.p2 = {5, 5, 0};
        slot.chain = {a, b};
    }
    // An element that does not cut ends the chain being built, and the next cutting one begins a
    // new chain. The elements cut, cut, move, cut thus give two chains, of two elements and of
    // one.
    Group ExplodeChain(const ShapeSlot& slot, int) override {
        Group g;
        bool open = false;
        for (const ChainElement& e : slot.chain) {
            if (!e.cut) {
                open = false;
                continue;
            }
            if (!open) g.emplace_back();
            open = true;
            g.back().elements.push_back(e);
        }
        return g;
    }
    void UpdateGroupShape(ShapeSlot& slot, int index, Group& grp) override {
        updates.push_back(index);
        // An inactive slot or an empty group changes nothing, but the call has already been
        // recorded in updates.
        if (!slot.active || grp.empty()) return;
        slot.nsegs = 0;
        for (const GroupChain& c : grp) slot.nsegs += static_cast<int32_t>(c.elements.size());
        slot.grp = grp;
    }
    std::vector<int> programs;
    std::vector<int> updates;
};

class RecordingPlotter : public ISlotPlotter {
public:
    // Notes the size of the global WorkChain at the moment of the call, because the reader changes
    // it from slot to slot and it could not be told afterwards.
    void PlotSlot(int slot) override {
        plotted.push_back(slot);
        shown.push_back(WorkChain.size());
    }
    std::vector<int> plotted;
    std::vector<std::size_t> shown;  // elements of WorkChain at each call
};

ChainElement Line(double x1, double y1, double x2, double y2) {
    ChainElement e;
    e.cut = e.isline = true;
    e.p1 = {x1, y1, 0};
    e.p2 = {x2, y2, 0};
    e.elelen = std::hypot(x2 - x1, y2 - y1);
    return e;
}

class ProjectFileTest : public ::testing::Test {
protected:
    // The process id in the folder's name keeps test programs running at the same time apart. ErrH
    // is global, so it is pointed at this fixture's message box and log; the log file in the
    // folder lets tests check that no error report was written.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("morv_project_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ErrH.SetMessageBox(&box_);
        ErrH.SetDestination((dir_ / "error.log").string());
        env_.box = &box_;
        env_.settings = &settings_;
        env_.adjCaption = [this] { ++captions_; };
        env_.repaint = [this] { ++repaints_; };
    }
    void TearDown() override {
        // box_ ends with the fixture while ErrH lives on, so the pointer must be taken back here.
        ErrH.SetMessageBox(nullptr);
        fs::remove_all(dir_);
    }

    fs::path Path(const char* name) const { return dir_ / name; }

    // Saves the open project under name; returns the file's bytes.
    std::string Save(const char* name) {
        // ProjectPath stays at this file after the call. A test that goes on with another open
        // project has to set it back.
        ProjectPath = Path(name).string();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(WriteMvjFile(env_));
        return ReadFile(Path(name));
    }

    // A project with something in every kind of record.
    void FillProject() {
        ShapeSlot& s = ShapeSlots[2];
        s.source = ssCAD;
        s.active = s.hasgeom = s.tabdisp = true;
        s.hand = 1;
        s.heading = 33.25;
        // 0.1 + 0.2 is not the double nearest to 0.3 and needs 17 digits to come back exactly, so
        // rounding on the way to the file would show.
        s.endx = 0.1 + 0.2;
        s.endy = -1e-7;
        s.maxx = 1e20;
        s.maxy = 1.0 / 3.0;
        s.nclosed = 1;
        s.nopen = 1;
        s.nsegs = 3;
        s.result = -2;
        // Holds what is awkward in a quoted record: double quotes, both kinds of line break, a
        // comma, and two UTF-8 characters that each have a single Windows-1252 byte.
        s.sdltext = "D10 \"quoted\"\r\nA90,5\n\xc3\x98 ok, \xe2\x82\xac";
        GroupChain c;
        c.pt2 = {10, 0, 0};
        c.chainlen = 10;
        c.maxx = 10;
        c.hand = -1;
        c.cutorder = 3;
        c.closed = true;
        c.kind = 1;
        c.elements = {Line(0, 0, 10, 0), Line(10, 0, 10, 10)};
        c.elements[1].selected = true;
        c.elements[1].sweep = -90.5;
        c.elements[1].feedpct = 50;
        c.elements[1].speedpct = 120;
        c.elements[1].jumpflag = 2;
        c.elements[1].leadkind = 1;
        c.elements[1].center = {5, 5, 0};
        c.tabs = {0.25, 7.5};
        c.gco = {1, -2};
        // The largest 32-bit value, so that reading into a narrower field would be noticed.
        c.gci = {2147483647};
        GroupChain bare;  // a chain without elements
        bare.kind = 3;
        bare.gci = {4};
        s.grp = {c, bare};
        ShapeSlots[5].sdltext = "inactive text";
        ShapeSlots[5].grp = {c};  // inactive: its group is not saved

        MQEntry e = test::QueueEntry(opContour, 2, 12, true);
        e.tooldia = 6.35;
        e.ToolDesc = "1/4\" end mill";
        e.feed = 800;
        e.PAenable = true;
        e.PAangle = 135;
        e.CLnrtabs = 4;
        e.ThreadMajDia = 10;
        e.GeomSrc = true;
        e.grp = {c};
        MQ[0] = e;
        MQEntry d = test::QueueEntry(opDrillPeck, 3, 7);
        d.depth = -12.5;
        MQ[1] = d;
        // One line for each queue entry, in the order of MQ.
        MQList.lines = {{"Contour       SL T12", true}, {"Drill Peck    S3 T7", false}};
    }

    fs::path dir_;
    ScriptedMessageBox box_;
    MemorySettingsStore settings_;
    ProjectEnv env_;
    int captions_ = 0;
    int repaints_ = 0;
};

TEST_F(ProjectFileTest, NewProjectWritesHeaderAndTenInactiveSlots) {
    ProjectChanged = true;
    std::string bytes = Save("new.mvj");
    std::string expected = "\"MorvV9\"\r\n";
    expected += "0,0,#FALSE#,#FALSE#,#TRUE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n";  // slot 0 shown
    for (int s = 1; s < 10; ++s) expected += kEmptySlot;
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(ProjectChanged);
    // A save that works enters the file in the list of recent files.
    EXPECT_EQ(settings_.GetSetting("Setup", "RecentFile1"), Path("new.mvj").string());
    EXPECT_EQ(captions_, 1);
    EXPECT_TRUE(box_.shown.empty());
}

TEST_F(ProjectFileTest, NumbersAreWrittenInTheFileForm) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0.5, ".5"},          {-0.25, "-.25"},      {90, "90"},
        {-0.0, "0"},          {1e15, "1E+15"},      {123456789012345, "123456789012345"},
        {1e-4, ".0001"},      {1.5e-5, "1.5E-05"},  {-2.5e-300, "-2.5E-300"},
        {0.1 + 0.2, ".30000000000000004"},          {1.0 / 3.0, ".3333333333333333"},
    };
    for (const Case& c : cases) {
        ShapeSlot slot;
        slot.heading = c.x;
        std::string text = ProjectFileText(std::span<const ShapeSlot>(&slot, 1), {});
        std::string expected = std::string("0,0,#FALSE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,") + c.text + ",";
        // The header "MorvV9" with its quotes and line end takes 6 + 2 + 2 = 10 characters, so the
        // slot record begins at offset 10.
        EXPECT_EQ(text.substr(10, expected.size()), expected) << c.text;
        ProjectReadResult r;
        // read back through a whole file: the value is exact
        ShapeSlots[0].heading = c.x;
        Save("n.mvj");
        r = ParseProjectFile(ReadFile(Path("n.mvj")), nullptr);
        // Compared without tolerance, since the text has to give back the very same double. For
        // -0.0 the file holds 0, and the two compare equal.
        EXPECT_EQ(r.data.shapeSlots[0].heading, c.x) << c.text;
    }
}

TEST_F(ProjectFileTest, RoundTripKeepsEverySavedField) {
    FillProject();
    // Entries that write no G-code keep the line their assistant gave them.
    MQ[2] = test::QueueEntry(opTapHead, 1, 3);
    MQ[3] = test::QueueEntry(opSpline, 4, 5, true);
    MQList.lines.push_back({"Tap Head (no G-code)", false});
    MQList.lines.push_back({"Spline (no G-code)", true});
    std::string first = Save("full.mvj");
    // the quote is stored as the character 182, the line breaks stay inside the text
    EXPECT_NE(first.find("\"D10 \xb6quoted\xb6\r\nA90,5\n\xd8 ok, \x80\""), std::string::npos);
    EXPECT_NE(first.find("\"1/4\xb6 end mill\""), std::string::npos);

    SlotTable slotsBefore = ShapeSlots;
    std::array<MQEntry, 4> queueBefore = {MQ[0], MQ[1], MQ[2], MQ[3]};
    QueueList listBefore = MQList;
    // Empties the project first, so that nothing left over from FillProject can make the
    // comparisons below succeed.
    ResetProjectState();
    ASSERT_EQ(ReadMorvFile(Path("full.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    EXPECT_TRUE(box_.shown.empty());

    // slot groups come back without selection marks; the entry's group keeps them
    slotsBefore[2].grp[0].elements[1].selected = false;
    // Slot 5 is inactive, so its group was not written and cannot come back.
    slotsBefore[5].grp.clear();
    for (int s = 0; s < 10; ++s) EXPECT_EQ(ShapeSlots[s], slotsBefore[s]) << "slot " << s;
    for (std::size_t i = 0; i < queueBefore.size(); ++i) EXPECT_EQ(MQ[i], queueBefore[i]) << "entry " << i;
    EXPECT_EQ(MQList.lines, listBefore.lines);
    // The list ends up on its last line: four lines, counted from 0.
    EXPECT_EQ(MQList.index, 3);
    EXPECT_EQ(ProjectPath, Path("full.mvj").string());

    // A second save gives the same bytes although the slot's selection mark was lost in reading,
    // so such a mark leaves no trace in the file.
    EXPECT_EQ(Save("again.mvj"), first);
}

TEST_F(ProjectFileTest, GroupBlocksFollowActiveSlotsAndOwnGeometryOnly) {
    ShapeSlots[1].active = true;  // active, empty group: the end record alone
    // Slot 3 is inactive and has a chain; the search for "GCH" below shows that the chain is not
    // written.
    ShapeSlots[3].grp = {GroupChain{}};
    MQEntry e = test::QueueEntry(opContour, 0);
    e.GeomSrc = true;  // but no group of its own
    MQ[0] = e;
    MQList.lines = {{"Contour       SL T0", false}};
    std::string bytes = Save("blocks.mvj");
    std::string slot1 = "0,0,#TRUE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n";
    // The end record follows the active slot directly, and slots 2 and 3 come next with no group
    // block of their own.
    EXPECT_NE(bytes.find(slot1 + "\"ZZ\"\r\n" + kEmptySlot + kEmptySlot), std::string::npos);
    EXPECT_EQ(bytes.find("GCH"), std::string::npos);
    // The last 11 characters are the end of the queue entry: its last value is the GeomSrc flag,
    // written as false because the entry has no group.
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "0,#FALSE#\r\n");
    // The save also takes the flag back in memory, so the open project agrees with its file.
    EXPECT_FALSE(MQ[0].GeomSrc);
}

TEST_F(ProjectFileTest, SaveCreatesMissingFolders) {
    ProjectPath = (dir_ / "a" / "b" / "c" / "deep.mvj").string();
    ASSERT_TRUE(WriteMvjFile(env_));
    EXPECT_TRUE(fs::exists(ProjectPath));
}

// A save the system will not take (a folder that cannot be written, a
// folder or a file in the way, a read-only file) is told in plain words
// naming the file, with no report in the error log; the old file stays, no
// temporary file is left, and the project stays unsaved.
TEST_F(ProjectFileTest, RefusedSavesAreToldPlainlyAndKeepTheOldFile) {
    WriteFile(Path("keep.mvj"), "old contents");
    fs::create_directories(dir_ / "blocked");
    WriteFile(Path("plainfile"), "x");
    WriteFile(Path("locked.mvj"), "locked contents");
    fs::create_directories(dir_ / "dirfile.mvj");
    ShapeSlots[0].sdltext = "D10";
    settings_.SaveSetting("Setup", "RecentFile1", "before.mvj");
    // Permission bits do not stop root, so the cases marked asUser would save without trouble and
    // are skipped then.
    const bool root = ::geteuid() == 0;  // root writes where users cannot
    const struct {
        std::string path;
        const char* reason;
        bool asUser;
    } cases[] = {
        {(dir_ / "blocked" / "x.mvj").string(), "Permission denied", true},
        {(dir_ / "dirfile.mvj").string(), "is not a file that can be written", false},
        {(dir_ / "plainfile" / "sub" / "p.mvj").string(), "Not a folder", false},
        {(dir_ / "locked.mvj").string(), "is read-only", true},
    };
    // The owner may list and enter the folder but not create files in it.
    fs::permissions(dir_ / "blocked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(Path("locked.mvj"), fs::perms::owner_read);
    for (const auto& c : cases) {
        if (c.asUser && root) continue;
        SCOPED_TRACE(c.path);
        ProjectPath = c.path;
        ProjectChanged = true;
        box_.shown.clear();
        EXPECT_FALSE(WriteMvjFile(env_));
        ASSERT_EQ(box_.shown.size(), 1u);
        EXPECT_EQ(box_.shown[0].title, "Save project");
        EXPECT_EQ(box_.shown[0].style, mb::OKOnly | mb::Exclamation);
        // rfind with position 0 looks only at the start of the text, so a result of 0 means that
        // the text begins with this sentence.
        EXPECT_EQ(box_.shown[0].text.rfind("The project cannot be saved as \"" + c.path + "\".\r\n", 0), 0u)
            << box_.shown[0].text;
        EXPECT_NE(box_.shown[0].text.find(c.reason), std::string::npos) << box_.shown[0].text;
        EXPECT_NE(box_.shown[0].text.find("Nothing was written"), std::string::npos);
        EXPECT_EQ(box_.shown[0].text.find("Error ("), std::string::npos) << box_.shown[0].text;
        EXPECT_EQ(ErrH.CurrentOperation(), "");
        EXPECT_TRUE(ProjectChanged);
        EXPECT_EQ(settings_.GetSetting("Setup", "RecentFile1"), "before.mvj");
        EXPECT_EQ(captions_, 0);
    }
    // Permissions are given back before the contents are checked, and so that TearDown can remove
    // the folder.
    fs::permissions(dir_ / "blocked", fs::perms::owner_all);
    fs::permissions(Path("locked.mvj"), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir_ / "error.log"));
    EXPECT_EQ(ReadFile(Path("keep.mvj")), "old contents");
    EXPECT_EQ(ReadFile(Path("locked.mvj")), "locked contents");
    EXPECT_TRUE(fs::is_empty(dir_ / "blocked"));
    EXPECT_TRUE(fs::is_empty(dir_ / "dirfile.mvj"));
    // A save writes to a temporary file that has kSavingInfix in its name. A failed save must have
    // removed it again.
    for (const auto& f : fs::directory_iterator(dir_))
        EXPECT_EQ(f.path().filename().string().find(kSavingInfix), std::string::npos) << "temporary file left";
}

// Saves and opens share one bound: a project one byte over it is refused
// before anything is written (the old file stays), one at it is written and
// opens again, and a file over it is refused at open, in plain words.
TEST_F(ProjectFileTest, WhatASaveWritesOpensAgainAndNothingLargerIsWritten) {
    FillProject();
    const std::string bytes = Save("sized.mvj");
    WriteFile(Path("keep.mvj"), "old contents");
    box_.shown.clear();

    // One byte less than the project needs, so the save must be refused. The message gives this
    // bound with its digits grouped.
    env_.maxBytes = bytes.size() - 1;
    ProjectPath = Path("keep.mvj").string();
    ProjectChanged = true;
    EXPECT_FALSE(WriteMvjFile(env_));
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].title, "Save project");
    EXPECT_NE(box_.shown[0].text.find("The project is too large for a project file: its file would take more than " +
                                      GroupedDigits(bytes.size() - 1) + " bytes"),
              std::string::npos)
        << box_.shown[0].text;
    EXPECT_EQ(ReadFile(Path("keep.mvj")), "old contents");
    EXPECT_TRUE(ProjectChanged);
    EXPECT_FALSE(fs::exists(dir_ / "error.log"));

    // Opened with the same bound, the file over it is refused naming sizes.
    box_.shown.clear();
    // The file on disk was saved under the normal bound and is now one byte over env_.maxBytes.
    EXPECT_EQ(ReadMorvFile(Path("sized.mvj").string(), env_).status, ProjectOpenResult::Refused);
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].title, "Open project");
    EXPECT_NE(box_.shown[0].text.find("It holds " + GroupedDigits(bytes.size()) + " bytes, more than the " +
                                      GroupedDigits(bytes.size() - 1) + " bytes a project file may hold."),
              std::string::npos)
        << box_.shown[0].text;

    // A file of exactly the bound is still allowed, for the save as well as for the open that
    // follows.
    env_.maxBytes = bytes.size();
    ProjectPath = Path("keep.mvj").string();
    ASSERT_TRUE(WriteMvjFile(env_));
    EXPECT_EQ(ReadFile(Path("keep.mvj")), bytes);
    EXPECT_EQ(ReadMorvFile(Path("keep.mvj").string(), env_).status, ProjectOpenResult::Loaded);
}

// The bound holds the largest drawing an import makes (5,000,000 elements,
// each a chain of its own) with every coordinate written at full length.
TEST_F(ProjectFileTest, TheBoundHoldsTheLargestDrawingAtFullLength) {
    constexpr std::uint64_t kLargestDrawing = 5000000;
    // Writing five million chains would take too long, so the size of one is measured over 2000
    // and multiplied.
    constexpr int kChains = 2000;
    ShapeSlot& s = ShapeSlots[1];
    s.source = ssCAD;
    s.active = s.hasgeom = true;
    for (int i = 0; i < kChains; ++i) {
        GroupChain c;
        // A negative value with many digits, moved a little for each chain, so that nearly every
        // coordinate takes up its full length in the file.
        const double v = -1234567.123456789 - i * 1.0000000000000002e-3;
        c.pt1 = {v, v, v};
        c.pt2 = {v, v, v};
        c.chainlen = c.minx = c.miny = c.maxx = c.maxy = v;
        c.hand = -1;
        c.cutorder = -32768;
        c.kind = 3;
        c.tabs = {};
        // The factor is the next double above 1, which keeps the end point as long in digits as v
        // while it differs from the start.
        ChainElement e = Line(v, v, v * 1.0000000000000002, v);
        e.center = {v, v, 0};
        e.sweep = -359.99999999999994;
        e.elelen = 1.2345678901234567e-300;
        // -32768 is the longest text a 16-bit number can have, six characters.
        e.jumpflag = e.leadkind = e.passkind = e.spare1 = e.spare2 = -32768;
        e.feedpct = e.speedpct = -32768;
        e.selected = e.skip = e.compsw = false;
        c.elements = {e};
        s.grp.push_back(c);
    }
    const std::string bytes = Save("full.mvj");
    // The lambda is called at once: it empties the group and saves the same slot again. The two
    // files differ only by the chains, so the difference in size belongs to them alone. s refers
    // to the global slot, which is why Save sees the change.
    const std::string empty = [&] {
        s.grp.clear();
        return Save("empty.mvj");
    }();
    const double perChain = static_cast<double>(bytes.size() - empty.size()) / kChains;
    // Guards the measurement itself: if numbers came out short, the check against the bound below
    // would prove little.
    EXPECT_GT(perChain, 300.0);  // the numbers are written at full length
    // At 400 bytes for each chain, for instance, five million chains would take 2,000,000,000
    // bytes, to which the rest of the file is added.
    EXPECT_LT(perChain * kLargestDrawing + static_cast<double>(empty.size()), static_cast<double>(kMaxProjectBytes));
}

TEST_F(ProjectFileTest, WhatAFileCannotHoldIsWrittenSafelyAndWarned) {
    // The diameter sign has no Windows-1252 byte and becomes a question mark. The pilcrow has one,
    // 182, but the file uses that byte for a double quote, so it would read back as a quote, and
    // this is warned about separately.
    ShapeSlots[4].sdltext = "\xe2\x8c\x80" "10 \xc2\xb6";  // diameter sign, pilcrow
    ShapeSlots[4].minx = std::numeric_limits<double>::quiet_NaN();
    ShapeSlots[4].maxx = -std::numeric_limits<double>::infinity();
    std::string bytes = Save("odd.mvj");
    EXPECT_EQ(bytes.find("nan"), std::string::npos);
    EXPECT_EQ(bytes.find("inf"), std::string::npos);
    EXPECT_NE(bytes.find(",90,0,0,0,0,0,0,"), std::string::npos);
    EXPECT_NE(bytes.find("\"?10 \xb6\""), std::string::npos);
    // Both problems of the text and the values that are not numbers are told in a single message.
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].title, "Save project");
    EXPECT_NE(box_.shown[0].text.find("Shape slot 4: 1 character that a project file cannot hold"), std::string::npos);
    EXPECT_NE(box_.shown[0].text.find("read back as a double quote"), std::string::npos);
    EXPECT_NE(box_.shown[0].text.find("Shape slot 4: a value that is not a number was saved as 0."), std::string::npos);
    // The warnings do not make the save a failure: the file is written and the project counts as
    // saved.
    EXPECT_FALSE(ProjectChanged);
}

// The open project a refused or broken file must leave alone.
class ProjectKeptTest : public ProjectFileTest {
protected:
    void SetUp() override {
        ProjectFileTest::SetUp();
        ShapeSlots[3].sdltext = "D5";
        MQ[0].toolnr = 9;
        MQList.lines = {{"Offset Out    S3 T9", true}};
        ProjectPath = "open.mvj";
        ProjectChanged = true;
        // The copies are taken once the project is complete. A test that changes the globals after
        // this must call RestoreKept before ExpectKept can hold.
        slots_ = ShapeSlots;
        entry_ = MQ[0];
        list_ = MQList;
        // The program clears the open project only when it is replaced.
        env_.clear = [this] {
            ++clears_;
            // Keeps the path as it is at this moment, which tells whether the project was cleared
            // before or after the new path was set.
            clearedPath_ = ProjectPath;
        };
    }
    // Puts the open project back as SetUp left it.
    void RestoreKept() {
        // Needed after a test has itself filled, saved or loaded a project. The counters go back
        // to 0 too, because a save or a load that worked has raised them.
        ShapeSlots = slots_;
        MQ[0] = entry_;
        MQList = list_;
        ProjectPath = "open.mvj";
        ProjectChanged = true;
        captions_ = 0;
        clears_ = 0;
    }
    // Besides the project's data this checks that no caption was renewed and nothing was cleared:
    // a refused open may not even begin to replace the project.
    void ExpectKept() {
        EXPECT_EQ(ShapeSlots, slots_);
        EXPECT_EQ(MQ[0], entry_);
        EXPECT_EQ(MQList, list_);
        EXPECT_EQ(ProjectPath, "open.mvj");
        EXPECT_TRUE(ProjectChanged);
        EXPECT_EQ(captions_, 0);
        EXPECT_EQ(clears_, 0);
    }
    SlotTable slots_;
    MQEntry entry_;
    QueueList list_;
    int clears_ = 0;
    std::string clearedPath_;  // ProjectPath when the project was cleared
};

TEST_F(ProjectKeptTest, AFileReadWholeClearsTheProjectOnceBeforeItIsTakenIn) {
    FillProject();
    Save("whole.mvj");
    // Save has moved ProjectPath to the new file. It is set back so that the path seen by the
    // clear callback can be told from the path of the file being opened.
    ProjectPath = "open.mvj";
    ASSERT_EQ(ReadMorvFile(Path("whole.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    EXPECT_EQ(clears_, 1);
    EXPECT_EQ(clearedPath_, "open.mvj");
    EXPECT_EQ(ProjectPath, Path("whole.mvj").string());
}

TEST_F(ProjectKeptTest, RefusedHeadersShowTheirMessage) {
    // The header is compared with its case, so MORVV9 is no project file. Version 10 is too new,
    // while version 3 and a header without any number are too old. A right header with no slot
    // record after it is refused as no Morv file.
    struct Case {
        std::string file;
        const char* title;
        // Only the beginning of the text is compared, so a case may give just its first words.
        const char* firstLine;
        int style;
    } cases[] = {
        {"\"MorvV10\"\r\n" + kEmptySlot, "Version check", "The input file is from a newer version of Morv.\r\n"
                                                         "Please upgrade your copy to read this input file. ",
         mb::Exclamation},
        {"\"MORVV9\"\r\n" + kEmptySlot, "Incorrect file format", "Input file is not a Morv file!",
         mb::Exclamation | mb::DefaultButton2},
        {"\"MorvV3\"\r\n" + kEmptySlot, "Input file too old.",
         "The file you are attempting to open is from a very old verion\r\n"
         "and is no longer supported. Contact Morv support to\r\n"
         "discuss the option of converting this file.",
         mb::Exclamation},
        {"\"MorvV\"\r\n" + kEmptySlot, "Input file too old.", "The file you are attempting", mb::Exclamation},
        {"\"MorvV9\"\r\n", "Incorrect file format", "Input file is not a Morv file!", 304},
        {"", "Incorrect file format", "Input file is not a Morv file!", 304},
        {"\x89PNG\r\n\x1a\n\0\0", "Incorrect file format", "Input file is not a Morv file!", 304},
    };
    for (const Case& c : cases) {
        WriteFile(Path("r.mvj"), c.file);
        box_.shown.clear();
        // Set to 0 for each case, because a refused open repaints the window exactly once.
        repaints_ = 0;
        EXPECT_EQ(ReadMorvFile(Path("r.mvj").string(), env_).status, ProjectOpenResult::Refused) << c.file;
        ASSERT_EQ(box_.shown.size(), 1u);
        EXPECT_EQ(box_.shown[0].title, c.title);
        EXPECT_EQ(box_.shown[0].text.rfind(c.firstLine, 0), 0u) << box_.shown[0].text;
        EXPECT_EQ(box_.shown[0].style, c.style);
        EXPECT_EQ(repaints_, 1);
        ExpectKept();
    }
}

// A damaged or missing file is the user's to mend, not a failure of the
// program: refused in plain words naming the file and the line, with no
// report in the error log, and the open project is as it was.
TEST_F(ProjectKeptTest, DamagedFilesAreRefusedPlainlyNamingTheLineAndChangeNothing) {
    std::string group = "\"GCH\",0,0,0,0,0,0,0,0,0,1,2,#TRUE#,1\r\n";
    std::string activeSlot = "0,0,#TRUE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n";
    std::string nine;
    for (int s = 1; s < 10; ++s) nine += kEmptySlot;
    std::string entry =
        "#FALSE#,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\",#FALSE#,0,0,0,#FALSE#,#FALSE#,0,0,0,0,#FALSE#,0,0,0,"
        "#FALSE#,#FALSE#,0,#FALSE#,0,0,0,#FALSE#,0,0,0,0,#FALSE#,0,0,0,#FALSE#\r\n";
    std::string tooMany;
    for (int i = 0; i < 102; ++i) tooMany += entry;
    struct Case {
        std::string file;
        // A part of the message that has to appear, with the line number the damage is in.
        const char* description;
    } cases[] = {
        {"\"MorvV9\"\r\n" + kEmptySlot + kEmptySlot.substr(0, 28), "ends inside a shape slot record in line 3."},
        {"\"MorvV9\"\r\n" + activeSlot + group + "\"GEL\",#TRUE#", "ends inside a group record in line 4."},
        {"\"MorvV9\"\r\n" + activeSlot + group, "ends inside the group that begins in line 3."},
        {"\"MorvV9\"\r\n" + activeSlot + "\"GEL\"," + entry, "in line 3 comes before the first chain record"},
        {"\"MorvV9\"\r\n" + activeSlot + "\"GTP\",1\r\n\"ZZ\"\r\n" + nine,
         "in line 3 comes before the first chain record"},
        {"\"MorvV9\"\r\n" + kEmptySlot + nine + tooMany, "more than 101 queue entries (line 113)"},
        {"\"MorvV9\"\r\n" + std::string("0,0,maybe") + kEmptySlot.substr(11) + nine,
         "A shape slot record in line 2 holds \"maybe\" where a flag"},
        {"\"MorvV9\"\r\n" + std::string("99999,") + kEmptySlot.substr(2) + nine,
         "A shape slot record in line 2 holds 99999, too large for its field"},
        {"\"MorvV9\"\r\n" + kEmptySlot.substr(0, kEmptySlot.size() - 2) + ",1\r\n" + nine, "line 2 has more values"},
        {"\"MorvV9\"\r\n" + kEmptySlot + nine + entry.substr(0, 41) + "\r\n", "line 12 has fewer values"},
        {"\"MorvV9\"\r\n" + kEmptySlot + nine + "#FALSE#,0,0,\"open text", "begins in line 12 is not closed"},
        {"\"MorvV9\"\r\n\"MorvV9\",1\r\n", "A shape slot record in line 2 holds \"MorvV9\" where a number"},
    };
    const std::string error_log = (dir_ / "error.log").string();
    // Opens the file and checks everything a plain refusal consists of: one message with title,
    // style and opening sentence, one repaint, no error log and the open project unchanged. A
    // failing ASSERT leaves only this lambda, so the remaining cases still run.
    const auto expectRefused = [&](const std::string& path, const std::string& reason) {
        box_.shown.clear();
        repaints_ = 0;
        EXPECT_EQ(ReadMorvFile(path, env_).status, ProjectOpenResult::Refused);
        ASSERT_EQ(box_.shown.size(), 1u);
        EXPECT_EQ(box_.shown[0].title, "Open project");
        EXPECT_EQ(box_.shown[0].style, mb::OKOnly | mb::Exclamation);
        EXPECT_EQ(box_.shown[0].text.rfind("The project \"" + path + "\" cannot be opened.\r\n", 0), 0u)
            << box_.shown[0].text;
        EXPECT_NE(box_.shown[0].text.find(reason), std::string::npos) << box_.shown[0].text;
        // "Error (" belongs to the report of a program failure, which the user must not see for a
        // damaged file.
        EXPECT_EQ(box_.shown[0].text.find("Error ("), std::string::npos) << box_.shown[0].text;
        EXPECT_EQ(repaints_, 1);
        EXPECT_FALSE(fs::exists(error_log));
        ExpectKept();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        WriteFile(Path("d.mvj"), c.file);
        expectRefused(Path("d.mvj").string(), c.description);
    }
    expectRefused(Path("missing.mvj").string(), "There is no such file.");
    // The first bytes of a good project, cut off inside its groups.
    FillProject();
    const std::string whole = Save("whole.mvj");
    // FillProject and Save have overwritten the open project that ExpectKept compares with.
    RestoreKept();
    const std::size_t gel = whole.find("\"GEL\"");
    // 30 characters from the start of the first element record is still inside it, so the file
    // ends within that record.
    WriteFile(Path("cut.mvj"), whole.substr(0, gel + 30));
    // The line is the number of line breaks before the record plus one. It is counted because the
    // slot's program text contains line breaks of its own, which shift the records after it.
    const auto line = std::count(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(gel), '\n') + 1;
    expectRefused(Path("cut.mvj").string(), "The file ends inside a group record in line " + std::to_string(line) + ".");
}

// A profile cuts on the side the slot's hand gives: it is the turning of the
// slot's closed chain whatever hand the file gives the slot, and a hand
// that is neither 0 nor 1 where no closed chain tells it refuses the file.
TEST_F(ProjectFileTest, TheSlotsHandIsItsClosedChains) {
    // A drawing's slot holding the square (0, 0)-(10, 10), counter-clockwise
    // or clockwise.
    const auto file = [](int hand, bool clockwise, bool closed) {
        // The path goes right along the X axis first; turning down to y = -10 from there makes it
        // clockwise, turning up to 10 counter-clockwise.
        const int y = clockwise ? -10 : 10;
        std::string f = "\"MorvV9\"\r\n1," + std::to_string(hand) +
                        ",#TRUE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#,90,0,0,0,0,0,0,1,0,0,4,0,\"\"\r\n"
                        "\"GCH\",0,0,0,0,40,0,0,10,10,1,2,#TRUE#,1\r\n";
        // Four elements join these five points. The last point is the first again when the chain
        // is closed; otherwise it is (0, 5), short of the start.
        const int corners[5][2] = {{0, 0}, {10, 0}, {10, y}, {0, y}, {0, closed ? 0 : 5}};
        for (int i = 0; i < 4; ++i) {
            f += "\"GEL\",#TRUE#,#TRUE#,#FALSE#,0,#FALSE#,#FALSE#,0,0,0,0,0,0,0,0,0,0," +
                 std::to_string(corners[i][0]) + "," + std::to_string(corners[i][1]) + "," +
                 std::to_string(corners[i + 1][0]) + "," + std::to_string(corners[i + 1][1]) + "\r\n";
        }
        f += "\"ZZ\"\r\n";
        for (int i = 1; i < 10; ++i) f += kEmptySlot;
        return f;
    };
    // -1 and 7 are no valid hands, but the closed chain decides, so they are put right and not
    // refused.
    for (const int hand : {0, 1, -1, 7}) {
        for (const bool clockwise : {false, true}) {
            SCOPED_TRACE(testing::Message() << "hand " << hand << (clockwise ? " clockwise" : " counter-clockwise"));
            const ProjectReadResult r = ParseProjectFile(file(hand, clockwise, true), nullptr);
            ASSERT_EQ(r.status, ProjectReadResult::Loaded);
            EXPECT_EQ(r.data.shapeSlots[0].hand, clockwise ? 1 : 0);
        }
    }
    // An open chain tells no hand: the file's must be one.
    EXPECT_EQ(ParseProjectFile(file(1, false, false), nullptr).data.shapeSlots[0].hand, 1);
    for (const int hand : {-1, 2}) {
        try {
            ParseProjectFile(file(hand, false, false), nullptr);
            // Reached only when the bad hand was accepted without an error.
            ADD_FAILURE() << hand;
        } catch (const MorvError& e) {
            EXPECT_EQ(e.Description(), "Shape slot 0 (line 2) turns neither clockwise (1) "
                                       "nor counter-clockwise (0) but " + std::to_string(hand) + ".");
        }
    }
}

// Only regular files are opened, without waiting for a writer or reading
// endless devices; a long file is refused from its first bytes, and one
// larger than the reader can hold from its size.
TEST_F(ProjectKeptTest, OnlyRegularFilesOfAReadableSizeAreRead) {
    const fs::path fifo = Path("pipe.mvj");
    // A pipe nobody writes to. Opening it for reading in the usual way would wait for a writer, so
    // a reader that failed to check would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(Path("folder.mvj"));
    for (const std::string& path : {fifo.string(), std::string("/dev/zero"), Path("folder.mvj").string()}) {
        box_.shown.clear();
        EXPECT_EQ(ReadMorvFile(path, env_).status, ProjectOpenResult::Refused) << path;
        ASSERT_EQ(box_.shown.size(), 1u);
        EXPECT_EQ(box_.shown[0].title, "Open project");
        EXPECT_NE(box_.shown[0].text.find("is not a file that can be read"), std::string::npos) << path;
        ExpectKept();
    }

    // Past the bound, even with a good header: refused from its size.
    const std::string good = "\"MorvV9\"\r\n" + kEmptySlot;
    WriteFile(Path("huge.mvj"), good);
    env_.maxBytes = std::uint64_t{1} << 20;
    // Lengthens the file with zeros to one byte over the bound of 1,048,576. The good header at
    // its start shows that the size alone is the reason for the refusal.
    fs::resize_file(Path("huge.mvj"), env_.maxBytes + 1);
    box_.shown.clear();
    EXPECT_EQ(ReadMorvFile(Path("huge.mvj").string(), env_).status, ProjectOpenResult::Refused);
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_NE(box_.shown[0].text.find("It holds 1,048,577 bytes, more than the 1,048,576 bytes"), std::string::npos);
    // Back to the normal bound, or the 64 MiB files below would be refused for their size and not
    // for their first bytes.
    env_.maxBytes = kMaxProjectBytes;
    ExpectKept();

    // Below it, a file whose first bytes are no project file's is refused
    // as such; a long header is not one either.
    for (const std::string& start : {std::string(5000, '\0'), std::string(5000, 'M'), "\"MorvV9" + std::string(5000, ' ')}) {
        WriteFile(Path("long.mvj"), start);
        // 64 MiB, mostly zeros, with the bad start kept in front.
        fs::resize_file(Path("long.mvj"), 64 << 20);
        box_.shown.clear();
        EXPECT_EQ(ReadMorvFile(Path("long.mvj").string(), env_).status, ProjectOpenResult::Refused);
        ASSERT_EQ(box_.shown.size(), 1u);
        EXPECT_EQ(box_.shown[0].title, "Incorrect file format");
        ExpectKept();
    }
    // The start alone is enough for the verdict: this text breaks off inside its first slot record
    // and is still known to come from a newer version.
    EXPECT_EQ(ProjectFileStart("\"MorvV12\"\r\n0,0"), ProjectReadResult::TooNew);
    EXPECT_EQ(ProjectFileStart(good), ProjectReadResult::Loaded);
}

// However many parts a file loses, one message of a few lines says so.
TEST_F(ProjectFileTest, LeftOutPartsGiveOneShortMessageWithCounts) {
    std::string file = "\"MorvV9\"\r\n";
    file += "0,0,#TRUE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n";
    file += "\"GCH\",0,0,0,0,0,0,0,0,0,1,2,#TRUE#,1\r\n";
    for (int i = 0; i < 100000; ++i) file += "\"GXX\",1\r\n";
    file += "\"ZZ\"\r\n";
    for (int s = 1; s < 10; ++s) file += kEmptySlot;
    // A queue entry of operation type 22, for which there is no line text in the queue list. It is
    // added twice, to give a second kind of warning to count.
    const std::string lineless =
        "#TRUE#,22,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5,\"\",#FALSE#,0,0,0,#FALSE#,#FALSE#,0,0,0,0,#FALSE#,0,0,0,"
        "#FALSE#,#FALSE#,0,#FALSE#,0,0,0,#FALSE#,0,0,0,0,#FALSE#,0,0,0,#FALSE#\r\n";
    file += lineless + lineless;
    WriteFile(Path("many.mvj"), file);
    ASSERT_EQ(ReadMorvFile(Path("many.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    ASSERT_EQ(box_.shown.size(), 1u);
    const std::string& text = box_.shown[0].text;
    EXPECT_EQ(box_.shown[0].title, "Damaged project file");
    // The number of lines is limited however many warnings there are. 100,000 records and 2
    // entries make 100,002 warnings; with 99,994 of them only counted, 8 are shown one by one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(kMaxWarningLines + 1)) << text;
    EXPECT_NE(text.find("\"GXX\" in line 4 was left out."), std::string::npos);
    EXPECT_NE(text.find("... and 99994 more. In all: 100000 unknown group records, 2 queue entries without a place "
                        "in the queue list."),
              std::string::npos)
        << text;
}

// Whether the text is well-formed UTF-8 (what a message must be).
bool IsUtf8(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        // The first byte gives the length of the character: 110 in its top bits means two bytes,
        // 1110 three, 11110 four. Anything else from 0x80 up gives 0 and fails. A raw 0xE9 asks
        // for three bytes, so a letter copied unconverted from the file is found out by the plain
        // letter after it.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The second part refuses a character cut off by the end of the text and keeps the loop
        // below within it.
        if (n == 0 || i + n > t.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Every file with one byte changed to a Windows-1252 letter: whatever the
// reader says about it quotes the file's text as UTF-8.
TEST_F(ProjectFileTest, MessagesQuoteTheFileAsUtf8) {
    FillProject();
    const std::string good = Save("good.mvj");
    int failures = 0;
    // Goes through the whole file byte by byte, so the damage falls once into every header, flag,
    // number, text and separator.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (char bad : {'\xe9', '\x80'}) {
            std::string damaged = good;
            damaged[i] = bad;
            std::vector<std::string> texts;
            try {
                // A damaged file is either read, perhaps with warnings, or refused with an error;
                // the text of both must be UTF-8.
                texts = ParseProjectFile(damaged, nullptr).warnings;
            } catch (const MorvError& e) {
                texts.push_back(e.Description());
                ++failures;
            }
            for (const std::string& t : texts) ASSERT_TRUE(IsUtf8(t)) << "byte " << i << ": " << t;
        }
    }
    // Makes sure that many of the changes did lead to an error, or the loop would have had few
    // messages to look at.
    EXPECT_GT(failures, 100);
    std::string flag = good;
    // The literal is split because b and e are hex digits too and would otherwise be taken as part
    // of the escape.
    flag.replace(flag.find("#TRUE#"), 6, "ma\xe9" "be");
    try {
        (void)ParseProjectFile(flag, nullptr);
        ADD_FAILURE() << "a damaged flag was read";
    } catch (const MorvError& e) {
        EXPECT_NE(e.Description().find("holds \"ma\xc3\xa9" "be\" where a flag is expected"), std::string::npos)
            << e.Description();
    }
}

TEST_F(ProjectFileTest, UnknownGroupRecordsAndLinelessEntriesAreLeftOutEntriesWithoutAToolKeptWithAWarning) {
    std::string file = "\"MorvV9\"\r\n";
    file += "0,0,#TRUE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,90,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n";
    file += "\"GCH\",0,0,0,0,0,0,0,0,0,1,2,#TRUE#,1\r\n";
    file += "\"GXX\",1,\"a, \r\nb\",3\r\n";  // unknown, its text spans two lines
    file += "\"GTP\",2.5\r\n\"ZZ\"\r\n";
    for (int s = 1; s < 10; ++s) file += kEmptySlot;
    // Writes a queue entry that differs only in its operation type and tool number.
    auto entry = [](int op, int tool) {
        return "#TRUE#," + std::to_string(op) +
               ",1,0,0,0,0,0,0,0,0,0,0,0,0,0,0," + std::to_string(tool) +
               ",\"\",#FALSE#,0,0,0,#FALSE#,#FALSE#,0,0,0,0,#FALSE#,0,0,0,"
               "#FALSE#,#FALSE#,0,#FALSE#,0,0,0,#FALSE#,0,0,0,0,#FALSE#,0,0,0,#FALSE#\r\n";
    };
    // An entry whose tool number no tool has stays in the queue (the
    // program refuses it when written): the user mends it, nothing is lost.
    file += entry(0, 1) + entry(22, 2) + entry(opTapHead, 3) + entry(3, 4) + entry(0, -32768) + entry(3, 256) +
            entry(0, 255);
    WriteFile(Path("w.mvj"), file);
    ASSERT_EQ(ReadMorvFile(Path("w.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    ASSERT_EQ(ShapeSlots[0].grp.size(), 1u);
    // The record after the unknown one is still read, so skipping stops at the right place, past
    // the line break in the text.
    EXPECT_EQ(ShapeSlots[0].grp[0].tabs, std::vector<double>{2.5});
    ASSERT_EQ(MQList.lines.size(), 6u);
    EXPECT_EQ(MQ[0].toolnr, 1);
    EXPECT_EQ(MQ[1].selop, opTapHead);
    EXPECT_EQ(MQ[2].toolnr, 4);
    EXPECT_EQ(MQ[3].toolnr, -32768);
    EXPECT_EQ(MQ[4].toolnr, 256);
    EXPECT_EQ(MQ[4].selop, 3);
    EXPECT_EQ(MQ[5].toolnr, 255);
    // The text of the line is made from the entry, and the tool number no tool has is shown in it
    // as it is.
    EXPECT_EQ(MQList.lines[4].text, "Drill Std     S1 T256");
    EXPECT_EQ(MQList.lines[2].text, "Drill Std     S1 T4");
    ASSERT_EQ(box_.shown.size(), 1u);
    const std::string& text = box_.shown[0].text;
    EXPECT_EQ(box_.shown[0].title, "Damaged project file");
    EXPECT_NE(text.find("\"GXX\" in line 4"), std::string::npos);
    EXPECT_NE(text.find("line 18 (operation type 22)"), std::string::npos);
    for (const char* kept : {"line 21 has tool number -32768, which is no tool (tool numbers are 0 to 255). The "
                             "entry is kept; no G-code is written until it has a tool.",
                             "line 22 has tool number 256, which is no tool"})
        EXPECT_NE(text.find(kept), std::string::npos) << text;
}

// Such an entry keeps its fields, its own chains and their tabs through a
// save and a read.
TEST_F(ProjectFileTest, EntryWithoutAToolKeepsItsFieldsAndGroupThroughSaveAndRead) {
    FillProject();
    // One more than the highest tool number, 255.
    MQ[0].toolnr = 256;
    MQList.lines[0].text = "Contour       SL T256";
    const std::string first = Save("tool.mvj");
    ResetProjectState();
    ASSERT_EQ(ReadMorvFile(Path("tool.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    ASSERT_EQ(MQList.lines.size(), 2u);
    EXPECT_EQ(MQList.lines[0].text, "Contour       SL T256");
    EXPECT_EQ(MQ[0].toolnr, 256);
    EXPECT_EQ(MQ[0].feed, 800);
    EXPECT_EQ(MQ[0].ToolDesc, "1/4\" end mill");
    ASSERT_EQ(MQ[0].grp.size(), 1u);
    EXPECT_EQ(MQ[0].grp[0].tabs, (std::vector<double>{0.25, 7.5}));
    EXPECT_EQ(MQ[0].grp[0].elements.size(), 2u);
    EXPECT_EQ(MQ[1].selop, opDrillPeck);
    ASSERT_EQ(box_.shown.size(), 1u);
    // The opening sentence speaks of entries without a tool and not of a damaged file, since
    // nothing was left out.
    EXPECT_EQ(box_.shown[0].text.find("The project was opened, but some of its queue entries have no tool:\r\n"), 0u)
        << box_.shown[0].text;
    EXPECT_NE(box_.shown[0].text.find("has tool number 256"), std::string::npos);
    EXPECT_EQ(Save("again.mvj"), first);
}


TEST_F(ProjectFileTest, Version9RunsSdlProgramsAgain) {
    FakeRebuild rebuild;
    RecordingPlotter plotter;
    env_.rebuild = &rebuild;
    env_.plotter = &plotter;
    // slot 1: active with a saved group; slot 2: saved inactive, runs now;
    // slot 3: a drawing; slot 4: inactive and still failing
    ShapeSlots[1].active = true;
    ShapeSlots[1].sdltext = "GOOD 1";
    ShapeSlots[1].grp = {GroupChain{}};
    // Three elements, while the program's own chain has two, so the count shows later which of
    // them the slot's group came from.
    ShapeSlots[1].grp[0].elements = {Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 0)};
    ShapeSlots[2].sdltext = "GOOD 2";
    ShapeSlots[3].source = ssCAD;
    ShapeSlots[3].sdltext = "GOOD but a drawing";
    ShapeSlots[4].sdltext = "bad";
    ShapeSlots[6].active = true;  // saved active but never drawn: no group
    ShapeSlots[6].sdltext = "GOOD 6";
    Save("sdl.mvj");
    ResetProjectState();
    ASSERT_EQ(ReadMorvFile(Path("sdl.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    // The programs run in slot order. Slot 3 is left out as a drawing in spite of its text, and
    // the slots without any text have nothing to run. Whether a slot was saved as active makes no
    // difference.
    EXPECT_EQ(rebuild.programs, (std::vector<int>{1, 2, 4, 6}));
    EXPECT_EQ(ShapeSlots[6].grp.size(), 1u);
    // The program ran again, but the saved group is kept and not replaced by one made from the new
    // chain.
    EXPECT_EQ(ShapeSlots[1].grp.at(0).elements.size(), 3u);  // its own saved group
    EXPECT_EQ(ShapeSlots[1].nsegs, 3);
    ASSERT_EQ(ShapeSlots[2].grp.size(), 1u);  // the group of its own chain, not slot 1's
    EXPECT_EQ(ShapeSlots[2].grp[0].elements.size(), 2u);
    EXPECT_TRUE(ShapeSlots[2].active);
    EXPECT_EQ(ShapeSlots[2].chain.size(), 2u);
    EXPECT_TRUE(ShapeSlots[4].grp.empty());
    EXPECT_EQ(ShapeSlots[4].result, 100);
    EXPECT_EQ(plotter.plotted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Only slots 1, 2 and 6 have a chain from their program. The zeros between them show that
    // WorkChain is emptied for each slot and does not carry the chain of the one before.
    EXPECT_EQ(plotter.shown, (std::vector<std::size_t>{0, 2, 2, 0, 0, 0, 2, 0, 0, 0}));
}

TEST_F(ProjectFileTest, OldVersionsReadIntoSlotsAndQueue) {
    FakeRebuild rebuild;
    env_.rebuild = &rebuild;
    // A mark no fixture file holds; it has to be gone after the first read.
    ShapeSlots[0].npoints = 77;  // an open project: a read replaces it
    {
        SCOPED_TRACE("version 4");
        // The fixtures are read one after another without a reset, so each read also has to
        // replace what the one before it left.
        ASSERT_EQ(ReadMorvFile(Fixture("project_v4.mvj"), env_).version, 4);
        const ShapeSlot& s = ShapeSlots[0];
        EXPECT_EQ(s.source, ssCAD);
        EXPECT_TRUE(s.active && s.display && s.hasgeom);
        EXPECT_EQ(s.endx, 0);
        EXPECT_EQ(s.endy, 10);
        EXPECT_EQ(s.maxx, 10);
        EXPECT_EQ(s.nclosed, 1);
        EXPECT_EQ(s.npoints, 0);  // not in the file
        EXPECT_EQ(s.nsegs, 4);
        ASSERT_EQ(s.grp.size(), 1u);
        EXPECT_EQ(s.grp[0].elements[2].p2, (Point3{10, 0, 0}));
        EXPECT_TRUE(s.chain.empty());  // a drawing keeps no flat chain
        EXPECT_EQ(ShapeSlots[1].heading, 45);
        EXPECT_EQ(ShapeSlots[1].endx, 1.5);
        EXPECT_EQ(ShapeSlots[1].endy, -2.5);
        EXPECT_EQ(ShapeSlots[1].result, 3);
        EXPECT_EQ(ShapeSlots[1].sdltext, "D10 \"A\"");
        EXPECT_TRUE(MQList.lines.empty());
    }
    {
        SCOPED_TRACE("version 5");
        RecordingPlotter plotter;
        env_.plotter = &plotter;
        // Makes slot 3 the current one: after the read, WorkChain and Cgrp have to hold this
        // slot's chain and group, not those of the slot plotted last.
        env_.slot = 3;
        ASSERT_EQ(ReadMorvFile(Fixture("project_v5.mvj"), env_).version, 5);
        // plotter ends with this block, so env_ must not keep pointing to it for the versions that
        // follow.
        env_.plotter = nullptr;
        env_.slot = 0;
        EXPECT_EQ(plotter.shown, (std::vector<std::size_t>{0, 0, 0, 4, 0, 0, 0, 0, 0, 0}));  // its element list
        EXPECT_EQ(ShapeSlots[3].chain.size(), 4u);  // a program's slot keeps it
        EXPECT_EQ(WorkChain.size(), 4u);             // the current slot's
        EXPECT_EQ(Cgrp, ShapeSlots[3].grp);
        EXPECT_FALSE(ShapeSlots[0].active);
        const ShapeSlot& s = ShapeSlots[3];
        EXPECT_TRUE(s.active);
        EXPECT_EQ(s.heading, 180);
        EXPECT_EQ(s.endy, 10);
        EXPECT_EQ(s.npoints, 0);
        EXPECT_EQ(s.nsegs, 4);
        EXPECT_EQ(s.sdltext, "D10 H90 D10 H90 D10 H90 D10");
        ASSERT_EQ(s.grp.size(), 1u);
        EXPECT_EQ(s.grp[0].elements.size(), 4u);
    }
    {
        SCOPED_TRACE("version 6");
        // Forgets earlier messages, so that the count at the end of the block covers this file
        // alone.
        box_.shown.clear();
        ASSERT_EQ(ReadMorvFile(Fixture("project_v6.mvj"), env_).version, 6);
        ASSERT_EQ(MQList.lines.size(), 2u);  // the type-9 entry has no line in version 6
        EXPECT_EQ(MQList.lines[0], (QueueLine{"Offset Out    S0 T3", true}));
        EXPECT_EQ(MQList.lines[1], (QueueLine{"Pos/Pause     S2", false}));
        EXPECT_EQ(MQ[0].ToolDesc, "Quarter inch");
        EXPECT_EQ(MQ[0].tooldia, 6.35);
        EXPECT_EQ(MQ[0].depth, -5);
        EXPECT_EQ(MQ[0].retract, 2);
        EXPECT_EQ(MQ[0].liloseg, .5);
        EXPECT_TRUE(MQ[0].tmetric && MQ[0].Flood && !MQ[0].Mist);
        EXPECT_EQ(MQ[0].scaleratio2, 1);
        EXPECT_EQ(MQ[1].selop, opPosPause);
        EXPECT_EQ(box_.shown.size(), 1u);
    }
    {
        SCOPED_TRACE("version 7");
        // The setting is stored here as a number; the read turns it into the word "False".
        settings_.SaveSetting("Options", "MQDescType", "0");
        ASSERT_EQ(ReadMorvFile(Fixture("project_v7.mvj"), env_).version, 7);
        ASSERT_EQ(MQList.lines.size(), 2u);
        EXPECT_EQ(MQList.lines[0], (QueueLine{"CenterLine+A  S0 T3", true}));
        EXPECT_EQ(MQList.lines[1], (QueueLine{"Pos/Pause     S2 T5", false}));  // rebuilt
        EXPECT_EQ(settings_.GetSetting("Options", "MQDescType"), "False");
        EXPECT_EQ(ShapeSlots[0].grp.at(0).elements[0].feedpct, 100);
        EXPECT_EQ(ShapeSlots[0].grp.at(0).elements[0].speedpct, 80);
    }
    {
        SCOPED_TRACE("version 8");
        ASSERT_EQ(ReadMorvFile(Fixture("project_v8.mvj"), env_).version, 8);
        const ShapeSlot& s = ShapeSlots[0];
        // The same FakeRebuild has served since the version 4 file, so no program was run for any
        // of the five old files.
        EXPECT_TRUE(rebuild.programs.empty());
        ASSERT_EQ(s.grp.size(), 1u);
        EXPECT_EQ(s.grp[0].hand, -1);
        EXPECT_EQ(s.grp[0].chainlen, 40);
        EXPECT_EQ(s.grp[0].elements.size(), 4u);
        EXPECT_EQ(s.grp[0].tabs, std::vector<double>{12.5});
        EXPECT_EQ(s.grp[0].gco, std::vector<int32_t>{7});
        EXPECT_EQ(s.grp[0].gci, std::vector<int32_t>{-3});
        ASSERT_EQ(MQList.lines.size(), 2u);
        EXPECT_EQ(MQList.lines[0].text, "Contour       SL T4");
        EXPECT_EQ(MQList.lines[1].text, "Offset Out    S0 T4");
        const MQEntry& e = MQ[0];
        EXPECT_TRUE(e.GeomSrc);
        ASSERT_EQ(e.grp.size(), 1u);
        EXPECT_EQ(e.grp[0].elements[0].p2, (Point3{0, 10, 0}));
        EXPECT_EQ(e.ThreadMinDia, 8.2);
        EXPECT_EQ(e.ThreadMajDia, 10);
        EXPECT_EQ(e.CLnrtabs, 2);
        EXPECT_EQ(e.CLrampdist, 4);
        EXPECT_FALSE(e.PAenable);
        EXPECT_EQ(e.PAangle, 0);
        EXPECT_EQ(e.PAfeed, 0);
        EXPECT_EQ(ProjectPath, Fixture("project_v8.mvj"));
        EXPECT_FALSE(ProjectChanged);
    }
}

TEST_F(ProjectFileTest, DescriptionModeShowsToolDescriptions) {
    FillProject();
    Save("desc.mvj");
    // Any line made by this read should now show the tool's description where the entry has one.
    settings_.SaveSetting("Options", "MQDescType", "1");
    ASSERT_EQ(ReadMorvFile(Path("desc.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    EXPECT_EQ(MQList.lines[0].text, "1/4\" end mill");
    // FillProject sets a description only on the first entry, and the second keeps its usual text.
    EXPECT_EQ(MQList.lines[1].text, "Drill Peck    S3 T7");
    EXPECT_EQ(settings_.GetSetting("Options", "MQDescType"), "True");
}

}  // namespace

namespace {

// Records a save's or an open's progress and answers stop at step stopAt
// (counted from 1; 0 never stops).
class RecordingProgress : public IProjectProgress {
public:
    void Begin(const std::string& what) override { events.push_back("begin " + what); }
    bool Step(std::uint64_t done, std::uint64_t total) override {
        steps.emplace_back(done, total);
        // The step is recorded before the answer is given, so a run stopped at step n has exactly
        // n steps recorded. With stopAt 1 the first step already answers false.
        return stopAt == 0 || steps.size() < stopAt;
    }
    void End() override { events.push_back("end"); }
    std::size_t stopAt = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    std::vector<std::string> events;
};

// Steps never go back and the last is the whole.
void ExpectAdvancing(const RecordingProgress& p, std::size_t atLeast) {
    ASSERT_GE(p.steps.size(), atLeast);
    for (std::size_t i = 1; i < p.steps.size(); ++i) {
        // Equal values are allowed, as two steps may report the same amount done. The total has to
        // stay what the first step said.
        EXPECT_LE(p.steps[i - 1].first, p.steps[i].first) << "step " << i;
        EXPECT_EQ(p.steps[i].second, p.steps[0].second);
    }
    EXPECT_EQ(p.steps.back().first, p.steps.back().second);
}

}  // namespace

// A large project (three slots and an entry of 12,000 elements each: about
// 6 MB, more than one piece of the writing) saved and opened with its
// progress shown, then stopped at the first, a middle and the last step.
class ProjectProgressTest : public ProjectKeptTest {
protected:
    void SetUp() override {
        // The base class fills the small open project and copies it first. The large project is
        // built in members of its own, so ExpectKept still compares with the small one.
        ProjectKeptTest::SetUp();
        // Three chains share the 12,000 elements, 4,000 each. The uneven coordinates below give
        // long numbers, which brings the file to its size.
        Group g(3);
        for (int i = 0; i < 12000; ++i)
            g[static_cast<std::size_t>(i % 3)].elements.push_back(Line(i * 0.37, -i / 7.0, i * 0.37 + 0.1, 1e-6 * i));
        for (int s : {1, 4, 9}) {
            large_[s].source = ssCAD;
            large_[s].active = true;
            large_[s].grp = g;
        }
        largeEntry_ = test::QueueEntry(opContour, 4, 3, true);
        largeEntry_.GeomSrc = true;
        largeEntry_.grp = g;
    }
    // Writes the large project to name, the open project kept.
    void WriteLarge(const char* name) {
        // Makes the file straight from the members and not through WriteMvjFile, so ProjectPath,
        // ProjectChanged, the caption count and the settings are not touched.
        WriteFileReplacing(Path(name).string(), ProjectFileText(large_, std::span<const MQEntry>(&largeEntry_, 1)));
    }
    // Makes the large project the open one.
    void OpenLarge() {
        ShapeSlots = large_;
        MQ[0] = largeEntry_;
        MQList.lines = {{"Contour       SL T3", true}};
        ProjectChanged = true;
    }
    SlotTable large_;
    MQEntry largeEntry_;
};

TEST_F(ProjectProgressTest, ProgressOfALargeSaveAndOpenAdvancesToTheWhole) {
    OpenLarge();
    RecordingProgress saving;
    env_.progress = &saving;
    const std::string bytes = Save("large.mvj");
    // More than 5 MiB, so that the writing takes several pieces and the progress has steps in
    // between to report.
    EXPECT_GT(bytes.size(), std::size_t{5} << 20);
    EXPECT_EQ(saving.events, (std::vector<std::string>{"begin Saving the project...", "end"}));
    ExpectAdvancing(saving, 10);
    EXPECT_FALSE(ProjectChanged);

    RecordingProgress opening;
    env_.progress = &opening;
    // Cleared so that the groups compared below can only come from the file.
    ShapeSlots = SlotTable{};
    ASSERT_EQ(ReadMorvFile(Path("large.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    EXPECT_EQ(opening.events, (std::vector<std::string>{"begin Opening the project...", "end"}));
    ExpectAdvancing(opening, 10);
    EXPECT_EQ(ShapeSlots[4].grp, large_[4].grp);
    EXPECT_EQ(MQ[0].grp, largeEntry_.grp);
}

TEST_F(ProjectProgressTest, StoppedSaveLeavesTheFileOnDiskAndTheProjectChanged) {
    OpenLarge();
    RecordingProgress count;
    env_.progress = &count;
    Save("count.mvj");
    // A first save that is not stopped tells how many steps there are, and the places to stop at
    // are worked out from this number.
    const std::size_t steps = count.steps.size();
    WriteFile(Path("keep.mvj"), "old contents");
    settings_.SaveSetting("Setup", "RecentFile1", "before.mvj");
    ProjectPath = Path("keep.mvj").string();
    // The first step, one while the text is made, one while it is written,
    // and the last, after the whole file is written but not yet in place.
    for (std::size_t at : {std::size_t{1}, steps / 3, steps - 1, steps}) {
        RecordingProgress stop;
        stop.stopAt = at;
        env_.progress = &stop;
        ProjectChanged = true;
        captions_ = 0;
        EXPECT_FALSE(WriteMvjFile(env_)) << at;
        // No further step may be reported after the answer to stop.
        EXPECT_EQ(stop.steps.size(), at);
        // End has to come after a stop too, or the progress window would stay open.
        EXPECT_EQ(stop.events.back(), "end");
        EXPECT_EQ(ReadFile(Path("keep.mvj")), "old contents") << at;
        EXPECT_TRUE(ProjectChanged);
        EXPECT_EQ(captions_, 0);
        EXPECT_EQ(settings_.GetSetting("Setup", "RecentFile1"), "before.mvj");
        EXPECT_TRUE(box_.shown.empty()) << "a stop is no failure";
        // The temporary file is named after its target with a dot in front, so a name containing
        // ".keep" would be one left by the stopped save.
        for (const auto& f : fs::directory_iterator(dir_))
            EXPECT_EQ(f.path().filename().string().find(".keep"), std::string::npos) << "temporary file left";
    }
}

TEST_F(ProjectProgressTest, StoppedOpenLeavesTheOpenProjectAsItWas) {
    WriteLarge("large.mvj");
    RecordingPlotter plotter;
    env_.plotter = &plotter;
    RecordingProgress count;
    env_.progress = &count;
    // This open runs to its end only to count the steps, and in doing so it replaces the open
    // project and plots the slots. Both effects are undone below, before the stopped opens are
    // tried.
    ASSERT_EQ(ReadMorvFile(Path("large.mvj").string(), env_).status, ProjectOpenResult::Loaded);
    const std::size_t steps = count.steps.size();
    RestoreKept();
    plotter.plotted.clear();
    // While the file is read, while it is parsed, and at its last step.
    for (std::size_t at : {std::size_t{1}, steps / 2, steps}) {
        RecordingProgress stop;
        stop.stopAt = at;
        env_.progress = &stop;
        // Stopped is a result of its own, apart from Refused: the user ended the open, so no
        // message is shown.
        EXPECT_EQ(ReadMorvFile(Path("large.mvj").string(), env_).status, ProjectOpenResult::Stopped) << at;
        EXPECT_EQ(stop.steps.size(), at);
        EXPECT_EQ(stop.events.back(), "end");
        ExpectKept();
        // Even a stop at the very last step, with the whole file parsed, comes before any slot is
        // drawn.
        EXPECT_TRUE(plotter.plotted.empty());
        EXPECT_TRUE(box_.shown.empty());
    }
}

// The window shows a save's or an open's progress over the main window and
// takes its clicks: it is over before any message about the file shows, or
// the message could not be answered.
TEST_F(ProjectFileTest, ProgressEndsBeforeAnyMessageAboutTheFile) {
    // Lets every step go on and notes at End how many messages the box has shown up to then.
    class EndSeen : public IProjectProgress {
    public:
        explicit EndSeen(const ScriptedMessageBox& box) : box_(box) {}
        void Begin(const std::string&) override {}
        bool Step(std::uint64_t, std::uint64_t) override { return true; }
        void End() override { shownAtEnd = box_.shown.size(); }
        // Starts at 99, so that a run in which End is never called fails the comparison with 0.
        std::size_t shownAtEnd = 99;

    private:
        const ScriptedMessageBox& box_;
    };
    std::string nine;
    for (int s = 1; s < 10; ++s) nine += kEmptySlot;
    WriteFile(Path("damaged.mvj"), "\"MorvV9\"\r\n" + kEmptySlot.substr(0, 28));
    WriteFile(Path("newer.mvj"), "\"MorvV10\"\r\n" + kEmptySlot + nine);
    WriteFile(Path("leftout.mvj"), "\"MorvV9\"\r\n" + kEmptySlot + nine +
                                       "#TRUE#,22,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5,\"\",#FALSE#,0,0,0,#FALSE#,#FALSE#,"
                                       "0,0,0,0,#FALSE#,0,0,0,#FALSE#,#FALSE#,0,#FALSE#,0,0,0,#FALSE#,0,0,0,0,"
                                       "#FALSE#,0,0,0,#FALSE#\r\n");
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"damaged", [&] { ReadMorvFile(Path("damaged.mvj").string(), env_); }},
        {"newer", [&] { ReadMorvFile(Path("newer.mvj").string(), env_); }},
        {"missing", [&] { ReadMorvFile(Path("missing.mvj").string(), env_); }},
        {"parts left out", [&] { ReadMorvFile(Path("leftout.mvj").string(), env_); }},
        {"saved under a file",
         [&] {
             // damaged.mvj is a regular file written above, so no folder of that name can be made
             // and the save fails with a message.
             ProjectPath = Path("damaged.mvj/under.mvj").string();
             WriteMvjFile(env_);
         }},
        {"saved with a value that is not a number",
         [&] {
             // This save works, but it warns that the value was saved as 0, and that message too
             // must wait for the end of the progress.
             ShapeSlots[4].maxx = std::numeric_limits<double>::quiet_NaN();
             Save("nan.mvj");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndSeen progress(box_);
        env_.progress = &progress;
        box_.shown.clear();
        c.run();
        EXPECT_EQ(box_.shown.size(), 1u);
        // Together with the one message counted above this proves the order: none had been shown
        // when End was called, so it came afterwards.
        EXPECT_EQ(progress.shownAtEnd, 0u);
    }
}
