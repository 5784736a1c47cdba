/*
 * Keeps the machining queue as two parallel sequences, the entries in MQ and the lines in MQList,
 * where line i describes MQ[i] and carries its check mark. Additions from the panel or an editor
 * are built in a copy of an entry and stored once their tests have passed, after which
 * RebuildKeepMode rewrites the line texts. Delete, move and duplicate change both sequences in
 * step and end in ShowHighlighted, directly or through the rebuild. The number of lines, not the
 * size of MQ, tells how many entries are in use.
 */
#include "ops/machine_queue.h"

#include <array>
#include <utility>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_driver.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "sdl/result_codes.h"

namespace morv {

namespace {

constexpr const char* kQueueFull =
    "The Machine Queue is full: it holds 101 entries.\r\n"
    "Delete an entry before adding another.";

std::size_t At(int i) { return static_cast<std::size_t>(i); }
int LineCount() { return static_cast<int>(MQList.lines.size()); }
// The bounds test made before an index reaches MQ or the lines; -1, the mark for no highlight,
// fails it like any other index out of range.
bool Highlighted(int k) { return k >= 0 && k < LineCount(); }

}  // namespace

int PanelToolNumber(const std::string& toolText) {
    // A text shorter than three characters, even an empty one, is fine here, because substr from
    // position 0 takes what there is.
    const double v = Val(std::string_view(toolText).substr(0, 3), false);
    return ToInt16(v);
}

void WritePanelEntry(MQEntry& target, const QueuePanel& p, int opType, int slot) {
    auto num = [](const std::string& t) { return PanelNumber(t); };
    auto whole = [](double v) { return ToInt16(v); };
    // All fields are filled in this copy, which replaces target only in the last line, so a
    // conversion that throws halfway leaves target untouched. Starting from target's values is
    // also what preserves the fields not written here.
    MQEntry e = target;
    e.pshape = whole(slot);
    e.tooldia = num(p.op.tdia);
    e.selop = whole(opType);
    e.milltype = p.op.climb ? 1 : 0;
    e.ztop = 0;
    // Every type first takes its depth from the first box; the cutter case below sets it back to
    // 0.
    e.depth = num(p.op.opinput[0]);
    // Only the drilling types and opPosPause call this; for the others the approach fields keep
    // what the entry held before.
    auto approach = [&] {
        e.PAenable = p.op.paEnabled;
        e.PAangle = num(p.op.pa[0]);
        e.PAdist = num(p.op.pa[1]);
        e.PAfeed = num(p.op.pa[2]);
    };
    switch (opType) {
        case opOffsetOut:
        case opOffsetIn: {
            if (p.op.cutter) {
                // Its boxes are the feed and the kerf (the panel gives them
                // as the tool's): one pass at the top of the work.
                e.depth = e.step = 0;
                break;
            }
            e.step = num(p.op.opinput[1]);
            // The material top as typed, as the contour dialog keeps it (a
            // top above 0 stored negated had the first pass cut below the
            // real top, by the top and the step at once).
            e.ztop = num(p.op.opinput[2]);
            break;
        }
        case opDrillStd:
            e.retract = num(p.op.opinput[1]);
            approach();
            break;
        case opDrillDwell:
            e.retract = num(p.op.opinput[1]);
            e.time = num(p.op.opinput[2]);
            approach();
            break;
        case opDrillPeck:
        case opDrillRapidPk:
            e.retract = num(p.op.opinput[1]);
            e.step = num(p.op.opinput[2]);
            approach();
            break;
        case opPosPause: approach(); break;
        case op4thAxis:
            e.step = num(p.op.opinput[1]);
            e.scaleaxisunits = num(p.scale[0]);
            e.scalestockdia = num(p.scale[1]);
            e.scaleratio1 = num(p.scale[2]);
            e.scaleratio2 = num(p.op.scale4);
            break;
        case opCenterLineA:
            e.step = num(p.op.opinput[1]);
            e.scalestockdia = num(p.op.opinput[2]);
            e.scaleratio1 = num(p.op.opinput[3]);
            e.scaleratio2 = num(p.op.opinput[4]);
            break;
        default: break;
    }
    e.lilocompstrat = whole(p.strategy);
    e.liloseg = num(p.op.seg);
    e.lilopos = whole(num(p.op.segPct));
    // Any sequence other than 1 is stored as 0.
    e.multistrat = p.sequence == 1 ? 1 : 0;
    e.toolnr = whole(PanelToolNumber(p.toolText));
    e.ToolDesc = p.toolDesc;
    e.stockleave = num(p.op.leave);
    e.tmetric = p.op.toolUnit == "mm";
    e.speed = num(p.op.tspeed);
    e.feed = num(p.op.tfeed);
    e.Plunge = num(p.op.tplunge);
    e.Flood = p.flood;
    e.Mist = p.mist;
    e.ScaleLockAspect = p.scaleLockAspect;
    target = std::move(e);
}

// The tests run from general to specific and the first that fails supplies the text. For
// opOffsetIn, a slot with one closed chain, no open chains and two points passes the chain tests
// and is turned down with "No points allowed".
DupSlotStatus CheckDupSlot(int slot, int op) {
    if (slot < 0 || slot >= kUserSlotCount) return {"Not an active shape", false};
    const ShapeSlot& s = ShapeSlots[At(slot)];
    if (!s.active) return {"Not an active shape", false};
    if (s.result != sdlcode::Ok) return {"Not a valid shape", false};
    if (op == opOffsetIn) {
        if (!s.hasgeom) return {"No geomery in shape", false};
        if (s.nopen != 0) return {"Open chains exit", false};
        if (s.nclosed != 1) return {"Only 1 closed chain allowed", false};
        if (s.npoints != 0) return {"No points allowed", false};
    }
    // This range test relies on the operation numbers: every type numbered from opDrillStd to
    // opPosPause is held to points only, so a type inserted between them falls under the same
    // rule.
    if (op >= opDrillStd && op <= opPosPause) {
        if (s.hasgeom) return {"Only points allowed", false};
        if (s.npoints < 1) return {"No points exist", false};
    }
    return {"OK", true};
}

// Slot and status change together, so that Accept never judges one slot by the test of another.
void DupChooser::ChooseSlot(int slot) {
    chosen_ = slot;
    status_ = CheckDupSlot(slot, opType_);
}

// ---- the list -------------------------------------------------------------

bool MachineQueue::AnyChecked() {
    // The whole of MQ is searched, including entries past the last line, so an entry that goes out
    // of use must not keep its mark.
    for (const MQEntry& e : MQ)
        if (e.selected) return true;
    return false;
}

void MachineQueue::ToggleDescriptionMode() {
    MORV_TRACE("fra_Queue_DblClick");
    RunCommand([&] {
        const bool was = SettingFlag(settings_, "Options", "MQDescType");
        settings_.SaveSetting("Options", "MQDescType", FlagText(!was));
        RebuildQueueTexts(MQList, MQ, !was);
    });
    // Setting the highlight shows that entry, as a click on it would.
    if (Highlighted(MQList.index)) ShowHighlighted();
    else host_.ShowQueueList();
}

// Flips the stored flag so that the toggle flips it back. With "1" stored, "0" is written here;
// ToggleDescriptionMode then reads false, stores true and rebuilds the texts in the description
// mode that was on before.
void MachineQueue::RebuildKeepMode() {
    RunCommand([&] {
        const bool desc = SettingFlag(settings_, "Options", "MQDescType");
        settings_.SaveSetting("Options", "MQDescType", desc ? "0" : "1");
    });
    ToggleDescriptionMode();
}

void MachineQueue::ShowHighlighted() {
    MORV_TRACE("listMQ_Click");
    RunCommand([&] {
        // Everything is hidden and the buttons are off before the entry is looked at; they come on
        // again only at the end, so an entry that fails on the way leaves them disabled.
        for (int s = 0; s < kUserSlotCount; ++s) ShapeSlots[At(s)].display = false;
        buttonsEnabled_ = false;
        const int k = MQList.index;
        if (Highlighted(k)) {
            const MQEntry& e = MQ[At(k)];
            // Types from opThreadMill up are not drawn from a shape slot, so their pshape is
            // neither checked nor used as an index.
            if (e.selop < opThreadMill) {
                if (e.pshape < 0 || e.pshape >= kSlotCount)
                    Fail(err::SubscriptOutOfRange, "The queue entry names shape slot " + std::to_string(e.pshape) +
                                                       ", which does not exist.");
                // An entry with its own geometry is drawn from that; any other is previewed from
                // what the slot holds now.
                if (e.GeomSrc) host_.ShowShape(e.pshape, 1);
                else host_.ProcessCAM(e.pshape);
                ShapeSlots[At(e.pshape)].display = true;
            }
            host_.ClearSlotChoice();
            buttonsEnabled_ = true;
        }
    });
    // List and view are refreshed also when nothing is highlighted, which is how a delete clears
    // the old preview and disables the buttons.
    host_.ShowQueueList();
    host_.RenderMain();
}

void MachineQueue::SetHighlight(int index) {
    // With three lines, index 2 is kept while 3 or -5 becomes -1.
    MQList.index = Highlighted(index) ? index : -1;
    ShowHighlighted();
}

// The one place that changes an existing mark, writing line and entry together. It does not
// refresh the list, so that CheckAll and UncheckAll can do that once after their loop.
void MachineQueue::SetCheck(int index, bool checked) {
    if (!Highlighted(index)) return;
    MQList.lines[At(index)].checked = checked;
    MQ[At(index)].selected = checked;
}

void MachineQueue::CheckLine(int index, bool checked) {
    SetCheck(index, checked);
    host_.ShowQueueList();
}

void MachineQueue::CheckAll() {
    for (int i = 0; i < LineCount(); ++i) SetCheck(i, true);
    host_.ShowQueueList();
}

void MachineQueue::UncheckAll() {
    for (int i = 0; i < LineCount(); ++i) SetCheck(i, false);
    host_.ShowQueueList();
}

void MachineQueue::Changed() {
    ProjectChanged = true;
    host_.AdjCaption();
}

void MachineQueue::ShowFull() {
    box_.Show(kQueueFull, "Machine Queue", mb::OKOnly | mb::Exclamation);
}

// ---- the operation panel --------------------------------------------------

bool MachineQueue::AddToQueue(const QueuePanel& panel) {
    MORV_TRACE("butAdd2Q_Click");
    bool written = false;
    RunCommand([&] {
        // A message still standing in the panel blocks the entry: it blinks and nothing is
        // written.
        if (!panel.op.MsgPath.empty()) {
            host_.FlashCaption();
            return;
        }
        const int n = LineCount();
        // A new entry goes just past the last line: with three lines, k is 3 and MQ[3] is filled.
        // The two tests that follow keep k inside MQ and must come before it is used as an index.
        const int k = panel.updateMode ? MQList.index : n;
        if (panel.updateMode && !Highlighted(k))
            Fail(err::SubscriptOutOfRange, "No queue entry is highlighted to update.");
        if (!panel.updateMode && n >= kQueueSize) {
            ShowFull();
            return;
        }
        const int slot = choices_.pathShape;
        const int opType = choices_.opType;
        if (slot < 0 || slot >= kUserSlotCount)
            Fail(err::SubscriptOutOfRange, "No shape slot is chosen for the operation.");
        // Everything is read before anything changes: a value that does not
        // fit leaves the queue as it was.
        MQEntry e = MQ[At(k)];
        WritePanelEntry(e, panel, opType, slot);
        // What the program would refuse is refused here, where the user can
        // mend it (a tool too large for the shape, a lead that does not fit).
        if (std::string refusal = EntryRefusal(e, ShapeSlots, settings_); !refusal.empty()) {
            host_.RefuseEntry(refusal);
            return;
        }
        // Only these types have a rule that makes their line text from the entry. The text is made
        // before the list changes, so a failure there adds no line.
        const bool hasRule = opType >= 0 && opType <= opCenterLineA;
        const std::string text = hasRule ? QueueRuleText(e, "") : std::string();
        if (panel.updateMode) {
            if (hasRule) MQList.lines[At(k)].text = text;
        } else {
            // Every entry in use has its line, also a type without a rule.
            MQList.lines.push_back({hasRule ? text : NoGcodeLineText(opType), false});
            // Runs after the new line is in the list, so all marks are off before SetCheck below
            // marks the new entry; it ends as the only one checked.
            UncheckAll();
        }
        // On an update the line's mark decides, so that rewriting an entry does not change whether
        // it is checked.
        e.selected = panel.updateMode ? MQList.lines[At(k)].checked : true;
        MQ[At(k)] = std::move(e);
        if (!panel.updateMode) SetCheck(k, true);
        written = true;

        const MQEntry& w = MQ[At(k)];
        // The approach values are also saved as settings, under separate keys for metric and inch,
        // so that saving in one unit leaves the other's values alone.
        if (w.PAenable) {
            const bool metric = SettingFlag(settings_, "Options", "Metric");
            settings_.SaveSetting("PA", metric ? "MAngle" : "IAngle", NumText(w.PAangle));
            settings_.SaveSetting("PA", metric ? "MDist" : "IDist", NumText(w.PAdist));
            settings_.SaveSetting("PA", metric ? "MFeed" : "IFeed", NumText(w.PAfeed));
        }
        host_.ClearHidePanel();
        Changed();
    });
    // The rebuild highlights the entry written and so shows it.
    if (written) RebuildKeepMode();
    return written;
}

bool MachineQueue::WriteEditorEntry(bool updateMode, const std::string& newLineText,
                                    const std::function<void(MQEntry&)>& fill) {
    MORV_TRACE("butAdd2Q_Click");
    bool written = false;
    RunCommand([&] {
        const int n = LineCount();
        const int k = updateMode ? MQList.index : n;
        if (updateMode && !Highlighted(k)) Fail(err::SubscriptOutOfRange, "No queue entry is highlighted to update.");
        if (!updateMode && n >= kQueueSize) {
            ShowFull();
            return;
        }
        MQEntry e = MQ[At(k)];
        // fill works on a copy, so an exception from it leaves the queue as it was. Whatever it
        // puts in selected is overwritten below.
        fill(e);
        if (!updateMode) {
            // Only a new entry uses newLineText; an update leaves its line to the rebuild after
            // the command.
            MQList.lines.push_back({newLineText, false});
            UncheckAll();
        }
        e.selected = updateMode ? MQList.lines[At(k)].checked : true;
        MQ[At(k)] = std::move(e);
        if (!updateMode) SetCheck(k, true);
        MQList.index = k;
        written = true;
        Changed();
    });
    if (written) RebuildKeepMode();
    return written;
}

void MachineQueue::CancelOperation() {
    MORV_TRACE("butCanOP_Click");
    // Emptying the panel hides every slot; leaving it without writing shows
    // again what the view showed while it was open.
    std::array<bool, kUserSlotCount> shown{};
    for (int s = 0; s < kUserSlotCount; ++s) shown[At(s)] = ShapeSlots[At(s)].display;
    host_.ClearHidePanel();
    for (int s = 0; s < kUserSlotCount; ++s) ShapeSlots[At(s)].display = shown[At(s)];
    host_.ProcessCAM(choices_.pathShape);
}

// ---- queue commands -------------------------------------------------------

void MachineQueue::ViewEntry() {
    MORV_TRACE("butMQView_Click");
    if (Highlighted(MQList.index)) host_.ShowEntryEditor();
    else box_.Show("There are no Machine Queue entries to view", "No Machine Queue Entries",
                   mb::OKOnly | mb::Information);
}

void MachineQueue::DeleteEntry() {
    MORV_TRACE("butMQdel_Click");
    const int k = MQList.index;
    if (Highlighted(k)) {
        const int n = LineCount();
        // Closes the gap from the front: deleting entry 1 of four moves MQ[2] to MQ[1] and MQ[3]
        // to MQ[2], then resets MQ[3].
        for (int i = k; i < n - 1; ++i) MQ[At(i)] = std::move(MQ[At(i + 1)]);
        // The next added entry starts from a copy of this one, so without the reset it would
        // inherit leftover fields of the deleted tail.
        MQ[At(n - 1)] = MQEntry{};
        MQList.lines.erase(MQList.lines.begin() + k);
        MQList.index = -1;
        Changed();
    }
    ShowHighlighted();
}

void MachineQueue::MoveEntryDown() {
    MORV_TRACE("butMQdown_Click");
    const int k = MQList.index;
    if (Highlighted(k) && k < LineCount() - 1) {
        // Entry and line are swapped as a pair and the highlight follows the moved entry, so
        // repeated presses carry the same entry further down until it is last.
        std::swap(MQ[At(k)], MQ[At(k + 1)]);
        std::swap(MQList.lines[At(k)], MQList.lines[At(k + 1)]);
        MQList.index = k + 1;
    }
    ShowHighlighted();
}

void MachineQueue::MoveEntryUp() {
    MORV_TRACE("butMQup_Click");
    const int k = MQList.index;
    if (Highlighted(k) && k > 0) {
        std::swap(MQ[At(k)], MQ[At(k - 1)]);
        std::swap(MQList.lines[At(k)], MQList.lines[At(k - 1)]);
        MQList.index = k - 1;
    }
    ShowHighlighted();
}

void MachineQueue::DuplicateEntry() {
    MORV_TRACE("butMQdup_Click");
    const int k = MQList.index;
    if (!Highlighted(k)) return;
    const MQEntry& src = MQ[At(k)];
    // The choices take on the source's type and slot first, so a source that needs no slot dialog
    // is copied with its own slot.
    choices_.opType = src.selop;
    choices_.pathShape = src.pshape;
    const int n = LineCount();
    if (n >= kQueueSize) {
        ShowFull();
        return;
    }
    // The user picks a slot only for an entry that depends on a slot's shape; a cancel gives -1,
    // and then nothing is copied.
    if (!src.GeomSrc && src.selop < opThreadMill) choices_.pathShape = host_.ChooseDupSlot(src.selop, src.pshape);
    if (choices_.pathShape != -1) {
        MQEntry copy = MQ[At(k)];
        copy.pshape = static_cast<int16_t>(choices_.pathShape);
        MQ[At(n)] = std::move(copy);
        // Types without a line rule keep the text of the line copied.
        MQList.lines.push_back({MQList.lines[At(k)].text, MQ[At(n)].selected});
        Changed();
        RebuildKeepMode();
    }
    // Puts back the source's slot, replacing the one picked for the copy or the -1 of a cancel.
    choices_.pathShape = MQ[At(k)].pshape;
}

}  // namespace morv
