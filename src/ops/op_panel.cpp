/*
 * Keeps the state of an operation's input panel, turns changes to it into preview runs, and
 * carries values between the boxes and queue entries. Most setters write a field and call Touch,
 * which refreshes at once unless a Batch or a keystroke scope is open. Flush then copies the tool
 * texts into boxes, runs the preview and takes back leads that it moved. Setting up an operation
 * needs a fixed order: empty the panel, fill the tool list and choose a tool, lay out the frames,
 * then write values. Slot display flags and the queue highlight are globals, and the operation
 * type and slot live in an object shared with the caller.
 */
#include "ops/op_panel.h"

#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "ops/raw_entry.h"
#include "ops/tool_input.h"
#include "ops/tool_library.h"

namespace morv {

namespace {

// The second half is a range test on the enum, so the types from opThreadMill to opSpline must
// stay consecutive and free of panel types.
bool IsEditorType(int op) { return op == opContour || (op >= opThreadMill && op <= opSpline); }

// The title of each type on the panel's frame ("" for types without a row).
const char* PanelTitle(int t) {
    switch (t) {
    case opOffsetOut: return " - Offset Out";
    case opOffsetIn: return " - Offset In";
    case opDrillStd: return " - Drill Standard";
    case opDrillDwell: return " - Drill Dwell";
    case opDrillPeck: return " - Drill Peck";
    case opDrillRapidPk: return " - Drill Rapid Peck";
    case opPosPause: return " - Position & Pause";
    case op4thAxis: return " - Rotary (4th) A-axis";
    case opCenterLineA: return " - CenterLine + 4th axis";
    // A null title is how PathSetup recognises a type it has no layout for.
    default: return nullptr;
    }
}

// The input captions of each type.
std::vector<const char*> PanelInputs(int t, int equip) {
    // The position in a list is the index into boxes.opinput, so the order must agree with the
    // writes in LoadEntryFields and with the cutter case in SyncBoxes. A list may hold five
    // captions at most, the size of the label array.
    switch (t) {
    case opOffsetOut:
    case opOffsetIn:
        if (equip == etCutter) return {"Feed", "Kerf Dia."};
        return {"Full Depth", "Z axis Step", "Z Mat Top"};
    case opDrillStd: return {"Full Depth", "Retract"};
    case opDrillDwell: return {"Full Depth", "Retract", "Dwell Time"};
    case opDrillPeck:
    case opDrillRapidPk: return {"Full Depth", "Retract", "Peck Step"};
    case op4thAxis: return {"Full Depth", "Z axis Step"};
    case opCenterLineA: return {"Full Depth", "Z axis Step", "Occurence", "Start Angle", "Deg/occur"};
    default: return {};
    }
}

// The text a reloaded number is shown with: "." whatever the locale.
std::string EntryText(double x) { return BoxNumberText(x); }

// Sets a tool panel's busy flag (ToolPanelState::busy) for its life.
struct BusyFlag {
    bool& flag;
    // Initialised from the flag before the constructor body sets it, so nested uses put back true
    // and only the outermost puts back false.
    bool was = flag;
    explicit BusyFlag(bool& f) : flag(f) { flag = true; }
    ~BusyFlag() { flag = was; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
};

}  // namespace

// The first callback holds this object's address, and tool is built before steps_, dirty_ and
// typing_, so it must not be called while tool is still being constructed. The second answers true
// for every operation type outside the range opDrillStd to opPosPause, read from choices at the
// time of the call.
OperationPanel::OperationPanel(const ISettingsStore& settings, const ToolLibrary& lib, IOperationPreview& preview,
                               EditingChoices& choices)
    : tool(settings, lib, [this] { Touch(); },
           [&choices] { return choices.opType < opDrillStd || choices.opType > opPosPause; }),
      settings_(settings),
      lib_(lib),
      preview_(preview),
      choices_(choices) {
    boxes.segPct = "50";
}

void OperationPanel::Touch() {
    // Set before the test, so that a change made inside a batch or a keystroke is still remembered
    // when the later Flush comes.
    dirty_ = true;
    if (!steps_.Running() && !typing_.On()) Flush();
}

// Brings boxes up to date with the values kept elsewhere: the tool panel, the option fields, the
// layout and the global queue highlight. Whoever hands boxes on must call this first.
void OperationPanel::SyncBoxes() {
    boxes.tdia = tool.st.diameter;
    boxes.tspeed = tool.st.speed;
    boxes.tfeed = tool.st.feed;
    boxes.tplunge = tool.st.plunge;
    boxes.toolUnit = tool.st.unit;
    // Option 1 is captioned Climb for a profile but Y axis for the rotary operation; both travel
    // in this one flag.
    boxes.climb = millType == 1;
    boxes.strategy = strategy;
    boxes.seg = std::to_string(leadSeg);
    boxes.scale1Enabled = layout.scaleEnabled[0];
    boxes.selectedMQ = MQList.index;
    // A cutter's profile has no tool frame: the kerf is the diameter the
    // controller compensates for and the preview shows, the feed its feed,
    // in the program's unit.
    boxes.cutter = CutterProfile();
    // Must come after the tool texts are copied, because it replaces them. Under a cutter, input 0
    // is captioned Feed and input 1 Kerf Dia.
    if (boxes.cutter) {
        boxes.tfeed = boxes.tplunge = boxes.opinput[0];
        boxes.tdia = boxes.opinput[1];
        boxes.tspeed.clear();
        boxes.toolUnit = SettingFlag(settings_, "Options", "Metric") ? "mm" : "in";
    }
}

bool OperationPanel::CutterProfile() const {
    return (choices_.opType == opOffsetOut || choices_.opType == opOffsetIn) && ReadEquipType(settings_) == etCutter;
}

LeadResult OperationPanel::Preview(int slot) {
    SyncBoxes();
    ++refreshes_;
    LeadResult leads = preview_.PreviewOperation(slot, boxes);
    // Runs after the preview so that a text that is not a number takes the place of whatever
    // message the preview left.
    if (std::string bad = BoxNumberProblem(); !bad.empty()) boxes.MsgPath = std::move(bad);
    return leads;
}

void OperationPanel::Flush() {
    if (!dirty_ || typing_.On()) return;
    // Cleared before the preview runs: a change made during it marks the panel dirty again, and a
    // preview that throws is not repeated until something else asks.
    dirty_ = false;
    const LeadResult leads = Preview(choices_.pathShape);
    leadNotice.clear();
    if (leads.Moved()) {
        // Written straight to the fields, not through the setters, since these are the leads the
        // preview has just used and another refresh would gain nothing.
        leadSeg = leads.segment;
        boxes.seg = std::to_string(leadSeg);
        boxes.segPct = std::to_string(leads.movedPercent);
        leadNotice = leads.warning;
    }
}

std::string OperationPanel::BoxNumberProblem() const {
    // The order of the list decides which box is named when several are bad. For a standard drill
    // with depth 5 and retract abc, the answer is "Retract must be a number".
    std::vector<std::pair<std::string, const std::string*>> shown;
    for (std::size_t i = 0; i < boxes.opinput.size(); ++i)
        if (layout.inputShown[i]) shown.emplace_back(layout.labels[i], &boxes.opinput[i]);
    // Approach boxes count only while the approach is switched on; text left in them otherwise
    // cannot block an add.
    if (layout.paShown && boxes.paEnabled) {
        for (std::size_t i = 0; i < boxes.pa.size(); ++i)
            shown.emplace_back(std::string("Precision Approach ") + kPaCaptions[i], &boxes.pa[i]);
    }
    if (layout.scaleShown) {
        for (std::size_t i = 0; i < scale.size(); ++i) shown.emplace_back(kScaleCaptions[i], &scale[i]);
        shown.emplace_back("Aspect ratio", &boxes.scale4);
    }
    if (layout.offShown) shown.emplace_back("Stock to leave", &boxes.leave);
    if (layout.toolShown) {
        shown.emplace_back("Diameter", &tool.st.diameter);
        shown.emplace_back("Speed", &tool.st.speed);
        shown.emplace_back("Feed", &tool.st.feed);
        if (layout.plungeShown) shown.emplace_back("Plunge", &tool.st.plunge);
    }
    for (const auto& [name, text] : shown) {
        if (!text->empty() && !ParseNumber(*text)) return name + " must be a number";
    }
    return "";
}

QueuePanel OperationPanel::Values() {
    // A value still being typed is checked before it is written.
    Flush();
    // Needed even after Flush, which does nothing on an unchanged panel: the public fields and the
    // queue highlight can change without a Touch.
    SyncBoxes();
    if (std::string bad = BoxNumberProblem(); !bad.empty()) boxes.MsgPath = std::move(bad);
    QueuePanel v;
    v.op = boxes;
    // A cutter's profile names no tool of the library.
    v.toolText = boxes.cutter ? "0" : tool.st.tool;
    v.toolDesc = boxes.cutter ? "" : tool.st.description;
    v.strategy = strategy;
    v.sequence = sequence;
    v.flood = flood;
    v.mist = mist;
    v.scaleLockAspect = lockAspect;
    v.scale = scale;
    // The button caption is the only record of update mode, so changing its text changes what the
    // queue is told to do.
    v.updateMode = layout.addCaption == kUpdateCaption;
    return v;
}

// The lead result is dropped on purpose: leads moved on another slot must not overwrite the
// segment and percentage of the operation on the panel.
void OperationPanel::RefreshSlot(int slot) { static_cast<void>(Preview(slot)); }

// ---- operation selection and layout ----

SelOpAction OperationPanel::SelectOperation(int index) {
    MORV_TRACE("butSelOp_Click");
    // Set before the editor types return, because the caller opens the editor for this type.
    choices_.opType = index;
    if (IsEditorType(index)) return SelOpAction::Editor;
    // Tested ahead of the batch, so a bad slot leaves the boxes and the layout untouched.
    if (choices_.pathShape < 0 || choices_.pathShape >= kSlotCount)
        Fail(err::SubscriptOutOfRange, "Subscript out of range");
    // ClearHide has to come first: it empties the tool values, hides every frame and switches off
    // the slots' display, all of which the following lines set again. The tool list must hold at
    // least one item for front() to be valid.
    Batch([&] {
        ClearHide();
        FillToolList(choices_.opType);
        ChooseTool(tool.items.front());
        PathSetup(choices_.opType);
        ShapeSlots[static_cast<std::size_t>(choices_.pathShape)].display = true;
        Touch();
        leadSeg = 1;
        layout.panelShown = true;
        // Input 2 is the material top on a mill, which ClearHide has just emptied. On a cutter the
        // box is not shown.
        if (index == opOffsetOut || index == opOffsetIn) SetOperationValue(2, "0");
    });
    return SelOpAction::Panel;
}

void OperationPanel::ChooseSlot(int index) {
    MORV_TRACE("optPathShape_Click");
    if (index < 0 || index >= kUserSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    choices_.pathShape = index;
    // Drops the queue highlight; SyncBoxes passes this -1 on to the preview as the selected entry.
    MQList.index = -1;
    queueButtonsEnabled = false;
    const ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(index)];
    buttons = SlotOpButtons(s, ReadEquipType(settings_));
    // All user slots are switched off before the chosen one is switched on, so it ends as the only
    // one of them displayed.
    for (int i = 0; i < kUserSlotCount; ++i) ShapeSlots[static_cast<std::size_t>(i)].display = false;
    ShapeSlots[static_cast<std::size_t>(index)].display = true;
    Touch();
}

void OperationPanel::ClearHide() {
    MORV_TRACE("ClearHide");
    // Mill type, strategy, sequence, lead segment and percentage, the aspect lock and the add
    // button's caption are left alone here; a caller that needs them reset must do it itself.
    Batch([&] {
        layout.milltypeShown = layout.wrapShown = false;
        layout.inputShown.fill(false);
        for (auto& t : boxes.opinput) t.clear();
        for (auto& t : boxes.pa) t.clear();
        EnableApproach(false);
        layout.sequenceShown = layout.scaleShown = layout.offShown = layout.paShown = false;
        layout.plungeShown = false;
        layout.toolShown = layout.optionsShown = false;
        boxes.leave.clear();
        tool.ClearValues();
        for (auto& t : scale) t.clear();
        boxes.scale4.clear();
        flood = mist = false;
        for (int i = 0; i < kUserSlotCount; ++i) ShapeSlots[static_cast<std::size_t>(i)].display = false;
        Touch();
    });
}

void OperationPanel::PathSetup(int t) {
    MORV_TRACE("PathSetup");
    const int equip = ReadEquipType(settings_);
    const char* title = PanelTitle(t);
    // Types handled by an editor window leave the layout exactly as it was.
    if (!title) return;
    Batch([&] {
        layout.frameCaption = "SHAPE " + std::to_string(choices_.pathShape) + title;
        layout.units = ProgramUnitsOf(settings_);
        const auto inputs = PanelInputs(t, equip);
        // Inputs are only switched on here, as are the mill type and wrap rows below. ClearHide
        // must have run before, or rows of the previous operation would stay visible.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            layout.labels[i] = inputs[i];
            layout.inputShown[i] = true;
        }
        const bool profile = t == opOffsetOut || t == opOffsetIn;
        const bool drill = t >= opDrillStd && t <= opPosPause;
        const bool mill = equip != etCutter;
        layout.offShown = profile;
        layout.paShown = drill;
        layout.sequenceShown = t == op4thAxis || t == opCenterLineA;
        layout.scaleShown = t == op4thAxis;
        // A profile shows the tool frame on a mill only; other types show it except position and
        // pause. The plunge row is narrower: a peck drill has a tool frame but no plunge, while
        // the rotary operation has both.
        layout.toolShown = layout.optionsShown = profile ? mill : t != opPosPause;
        layout.plungeShown = profile ? mill : !drill;
        if (profile) {
            layout.milltypeShown = true;
            layout.milltypeCaptions = {"Conv.", "Climb"};
        } else if (t == op4thAxis) {
            layout.milltypeShown = layout.wrapShown = true;
            layout.milltypeCaptions = {"X axis", "Y axis"};
        }
        if (t == op4thAxis) {
            layout.scaleEnabled = {true, true, true, true};
            SetSecondScaleRatio("1");
            // Releases a lock left by an earlier operation. LoadEntryFields relies on this when it
            // later compares the entry's lock with the panel's.
            if (lockAspect) LockScaleAspect(false);
        }
        Touch();
    });
}

void OperationPanel::ClearHidePanel() {
    MORV_TRACE("ClearHidePanel");
    Batch([&] {
        ClearHide();
        layout.panelShown = false;
        // Returns the panel to add mode; without it the next Values would still report an update.
        layout.addCaption = kAddCaption;
        Touch();
    });
}

// ---- inputs ----

void OperationPanel::SetOperationValue(int i, const std::string& text) {
    // at() throws for an index outside the array, before anything changes.
    boxes.opinput.at(static_cast<std::size_t>(i)) = text;
    Touch();
}
void OperationPanel::SetApproachValue(int i, const std::string& text) {
    boxes.pa.at(static_cast<std::size_t>(i)) = text;
    Touch();
}
void OperationPanel::SetStockLeave(const std::string& text) {
    boxes.leave = text;
    Touch();
}
void OperationPanel::SetSecondScaleRatio(const std::string& text) {
    boxes.scale4 = text;
    Touch();
}
void OperationPanel::SetMillType(int index) {
    if (index < 0 || index > 1) Fail(err::InvalidArgument, "Invalid option index");
    millType = index;
    Touch();
}

void OperationPanel::SetStrategy(int index) {
    if (index < 0 || index > 2) Fail(err::InvalidArgument, "Invalid option index");
    strategy = index;
    Touch();
}

void OperationPanel::SetLeadPercent(const std::string& text) {
    boxes.segPct = NormaliseSegPct(text);
    Touch();
}

namespace {
int32_t SlotSegs(int slot) {
    // A stepping handler fails on a bad slot, whereas LeadSegmentText, which only displays, treats
    // it as having no segments.
    if (slot < 0 || slot >= kSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    return ShapeSlots[static_cast<std::size_t>(slot)].nsegs;
}
}  // namespace

void OperationPanel::StepSegPct(bool up, bool fine) {
    // The step starts from the whole percentage below the text: 33.7 in the box counts as 33.
    const LeadPos at{ToInt32(std::floor(Val(boxes.segPct, false))), leadSeg};
    const int32_t segs = SlotSegs(choices_.pathShape);
    const LeadPos r = up ? SegPctUp(at, fine, segs) : SegPctDown(at, fine, segs);
    // A percentage step can also change the segment, so both are set in one batch and the preview
    // never sees the new segment with the old percentage.
    Batch([&] {
        leadSeg = r.seg;
        SetLeadPercent(std::to_string(r.pct));
    });
}
void OperationPanel::LeadPercentDown(bool fine) { StepSegPct(false, fine); }
void OperationPanel::LeadPercentUp(bool fine) { StepSegPct(true, fine); }

void OperationPanel::PreviousLeadSegment() {
    leadSeg = SegDown(leadSeg, SlotSegs(choices_.pathShape));
    Touch();
}
void OperationPanel::NextLeadSegment() {
    leadSeg = SegUp(leadSeg, SlotSegs(choices_.pathShape));
    Touch();
}

std::string OperationPanel::LeadSegmentText() const {
    const int slot = choices_.pathShape;
    const int32_t segs = slot >= 0 && slot < kSlotCount ? ShapeSlots[static_cast<std::size_t>(slot)].nsegs : 0;
    return std::to_string(leadSeg) + (segs > 0 ? " of " + std::to_string(segs) : "");
}

void OperationPanel::EnableApproach(bool checked) {
    MORV_TRACE("chkPAenable_Click");
    // Remembered so that setting the box to the state it already has asks for no refresh.
    const bool was = boxes.paEnabled;
    boxes.paEnabled = checked;
    if (checked) {
        // The distance box decides: when it reads zero, all three boxes take the stored settings,
        // including an angle or feed already entered. A distance other than zero keeps all three.
        if (Val(boxes.pa[1], false) == 0) {
            const bool metric = SettingFlag(settings_, "Options", "Metric");
            const char* keys[2][3] = {{"IAngle", "IDist", "IFeed"}, {"MAngle", "MDist", "MFeed"}};
            // The key order follows kPaCaptions: angle, distance, feed. The metric setting selects
            // the second row.
            for (std::size_t i = 0; i < 3; ++i) boxes.pa[i] = settings_.GetSetting("PA", keys[metric ? 1 : 0][i]);
        }
        layout.paBoxesEnabled = true;
    } else {
        for (auto& t : boxes.pa) t.clear();
        layout.paBoxesEnabled = false;
    }
    if (was != checked) Touch();
}

ScaleCalcResult OperationPanel::CalculateScale() {
    MORV_TRACE("butScaleCalc_Click");
    ScaleCalcResult r = ScaleCalc(scale[0], scale[1], scale[2]);
    // A refused calculation changes no scale box and asks for no refresh; at most its message goes
    // to the status line.
    if (!r.computed) {
        if (!r.message.empty()) boxes.MsgPath = r.message;
        return r;
    }
    Batch([&] {
        // The result is stored before the locked ratio is copied, because the result may be
        // scale[2] itself.
        scale[static_cast<std::size_t>(r.which)] = r.text;
        if (lockAspect) SetSecondScaleRatio(scale[2]);
        // The three boxes stay closed after a result until ResetScale or a new rotary set-up opens
        // them.
        layout.scaleEnabled[0] = layout.scaleEnabled[1] = layout.scaleEnabled[2] = false;
        boxes.MsgPath.clear();
        Touch();
    });
    return r;
}

void OperationPanel::ResetScale() {
    for (auto& t : scale) t.clear();
    layout.scaleEnabled[0] = layout.scaleEnabled[1] = layout.scaleEnabled[2] = true;
    // Comes last because this call is what asks for the refresh, once the three boxes are already
    // empty.
    SetSecondScaleRatio("1");
}

void OperationPanel::LockScaleAspect(bool checked) {
    lockAspect = checked;
    layout.scaleEnabled[3] = !checked;
    // Locking copies the wrap axis ratio into the fourth box, so 2.5 there gives 2.5 here;
    // unlocking sets it back to 1.
    SetSecondScaleRatio(checked ? scale[2] : "1");
}

// ---- re-edit ----

void OperationPanel::CheckLoadable(const MQEntry& e) {
    auto refuse = [&](const std::string& what) {
        Fail(err::InvalidArgument, "The queue entry cannot be edited: " + what);
    };
    // Tested before the editor types leave, since they take the slot from the entry too. The
    // remaining ranges concern only values shown on this panel.
    if (e.pshape < 0 || e.pshape >= kSlotCount) refuse("its shape slot " + std::to_string(e.pshape) + " does not exist");
    if (IsEditorType(e.selop)) return;
    if (e.milltype < 0 || e.milltype > 1) refuse("milling type " + std::to_string(e.milltype));
    if (e.lilocompstrat < 0 || e.lilocompstrat > 2) refuse("strategy " + std::to_string(e.lilocompstrat));
    if (e.multistrat < 0 || e.multistrat > 1) refuse("sequence " + std::to_string(e.multistrat));
    // Keeps the later conversion to a 32-bit integer in range: NaN, infinities and magnitudes
    // above 2147483647 are refused.
    if (!std::isfinite(e.liloseg) || std::fabs(e.liloseg) > 2147483647.0) refuse("lead segment");
}

EditAction OperationPanel::EditQueueEntry(int button, int shift, const Queue& queue, int index) {
    MORV_TRACE("butMQEdit_MouseDown");
    const bool left = (button & 1) != 0;
    // Tested before the index, so the gesture works with no entry highlighted.
    if (left && (shift & 2) && (shift & 4)) return EditAction::Unlocked;
    if (!left || index < 0) return EditAction::Nothing;
    if (index >= kQueueSize) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    const MQEntry& e = queue[static_cast<std::size_t>(index)];
    // Runs before ClearHide or LoadEntry touch anything, which keeps the panel as it was when an
    // entry is refused.
    CheckLoadable(e);
    if (IsEditorType(e.selop)) {
        ClearHide();
        choices_.opType = e.selop;
        choices_.pathShape = e.pshape;
        return EditAction::Editor;
    }
    LoadEntry(e);
    return EditAction::Panel;
}

void OperationPanel::LoadEntry(const MQEntry& e) {
    MORV_TRACE("LoadEntry");
    CheckLoadable(e);
    const MQEntry entry = e;  // the queue may be the caller's
    try {
        // The final refresh runs inside this try block as well, so a preview that throws also
        // leads to the clean-up below.
        Batch([&] {
            ClearHide();
            choices_.opType = entry.selop;
            choices_.pathShape = entry.pshape;
            LoadEntryFields(entry);
        });
    } catch (...) {
        // Never leave a half-loaded panel that could add a second entry.
        Batch([&] {
            // Puts the caption back to add mode and empties the boxes, then the first error is
            // passed on.
            ClearHidePanel();
        });
        throw;
    }
}

void OperationPanel::LoadEntryFields(const MQEntry& e) {
    FillToolList(choices_.opType);
    // The first item stands in when no item of the list has the entry's tool number.
    std::string item = tool.items.front();
    for (const std::string& it : tool.items) {
        if (ToolNumberOfItem(it) == e.toolnr) {
            item = it;
            break;
        }
    }
    // Choosing the tool precedes the writes of description, speed, feed and plunge further down,
    // so the entry's own values are the ones that remain.
    ChooseTool(item);
    PathSetup(choices_.opType);
    ShapeSlots[static_cast<std::size_t>(choices_.pathShape)].display = true;
    Touch();
    // Gives the scale boxes the state they have after a calculation. It must follow PathSetup,
    // which opens all four for the rotary operation.
    layout.scaleEnabled[0] = layout.scaleEnabled[1] = layout.scaleEnabled[2] = false;
    if (e.ScaleLockAspect) layout.scaleEnabled[3] = false;
    layout.panelShown = true;

    // Depends on the operation type that LoadEntry has already set to the entry's.
    const bool cutter = CutterProfile();
    SetOperationValue(0, EntryText(cutter ? e.feed : e.depth));
    auto pa = [&] {
        // Has to precede the three writes: switching on may fill in stored settings and switching
        // off empties the boxes, and either would replace the entry's values.
        EnableApproach(e.PAenable);
        SetApproachValue(0, EntryText(e.PAangle));
        SetApproachValue(1, EntryText(e.PAdist));
        SetApproachValue(2, EntryText(e.PAfeed));
    };
    // Each case writes to the positions that PanelInputs captions for its type; input 0 is already
    // done above. A new type needs matching lines in both places.
    switch (e.selop) {
    case opOffsetOut:
    case opOffsetIn:
        SetOperationValue(1, EntryText(cutter ? e.tooldia : e.step));
        SetOperationValue(2, EntryText(e.ztop));
        break;
    case opDrillStd:
        SetOperationValue(1, EntryText(e.retract));
        pa();
        break;
    case opDrillDwell:
        SetOperationValue(1, EntryText(e.retract));
        SetOperationValue(2, EntryText(e.time));
        pa();
        break;
    case opDrillPeck:
    case opDrillRapidPk:
        SetOperationValue(1, EntryText(e.retract));
        SetOperationValue(2, EntryText(e.step));
        pa();
        break;
    case opPosPause: pa(); break;
    case op4thAxis:
        SetOperationValue(1, EntryText(e.step));
        scale[0] = EntryText(e.scaleaxisunits);
        scale[1] = EntryText(e.scalestockdia);
        scale[2] = EntryText(e.scaleratio1);
        SetSecondScaleRatio(EntryText(e.scaleratio2));
        break;
    case opCenterLineA:
        SetOperationValue(1, EntryText(e.step));
        // The entry keeps the centre line's occurrences, start angle and degrees per occurrence in
        // its scaling fields, in that order.
        SetOperationValue(2, EntryText(e.scalestockdia));
        SetOperationValue(3, EntryText(e.scaleratio1));
        SetOperationValue(4, EntryText(e.scaleratio2));
        break;
    default: break;
    }
    // CheckLoadable has already confined this value to what fits in 32 bits.
    leadSeg = ToInt32(e.liloseg);
    SetLeadPercent(std::to_string(e.lilopos));
    SetMillType(e.milltype);
    strategy = e.lilocompstrat;
    sequence = e.multistrat;
    SetStockLeave(EntryText(e.stockleave));
    tool.st.description = e.ToolDesc;
    // Number 0 means the chosen item is not a numbered tool, so the diameter must come from the
    // entry. With a numbered tool the diameter set by ChooseTool stays.
    if (ToolNumberOfItem(tool.st.tool) == 0) {
        // The entry's own unit stands: it is what its numbers are in, and
        // what the diameter is calculated in.
        tool.st.unit = e.tmetric ? "mm" : "in";
        SetToolDiameter(EntryText(e.tooldia));
    }
    {
        // The flag covers the three writes as a group and is restored even if one of them throws.
        BusyFlag busy(tool.st.busy);
        SetToolValue(tvSpeed, EntryText(e.speed));
        SetToolValue(tvFeed, EntryText(e.feed));
        SetToolValue(tvPlunge, EntryText(e.Plunge));
    }
    flood = e.Flood;
    mist = e.Mist;
    // From here on Values reports an update instead of an add.
    layout.addCaption = kUpdateCaption;
    // Called only on a difference because it rewrites the second ratio. For an unlocked rotary
    // entry with a ratio of 0.5, PathSetup has already released the lock, so no call is made and
    // 0.5 stays; an unconditional call would turn it into 1.
    if (e.ScaleLockAspect != lockAspect) LockScaleAspect(e.ScaleLockAspect);
}

}  // namespace morv
