#include "mainwin/drawing_editor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "dxf/work_aside.h"
#include "groups/groups.h"
#include "ops/units.h"
#include "platform/memory_reuse.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "view/view_state.h"

namespace morv {

int32_t KindMask(const std::array<int, kKindBoxes>& b) {
    auto on = [&](int i) { return b[static_cast<std::size_t>(i)] == bsChecked; };
    int32_t m = 0;
    if (on(kbLines)) m |= 1;
    if (on(kbArcs)) m |= 2;
    if (on(kbPoints)) m |= 4;
    if (on(kbCircles)) m |= 8;
    if (on(kbCircles) && on(kbCircleAsPoint)) m |= 16;
    if (on(kbCircles) && on(kbCircleWithPoint)) m |= 32;
    if (on(kbArcs) && on(kbArcWithPoint)) m |= 64;
    return m;
}

namespace {

constexpr std::array<int, kKindBoxes> kFreshKinds{bsChecked, bsChecked, bsChecked, bsChecked,
                                                  bsUnchecked, bsUnchecked, bsUnchecked};

// What reading a drawing refuses of the file itself: not found or not
// readable, larger than a read holds, more entities than an import holds, no
// ASCII drawing. (A program fault throws other errors.)
bool IsDrawingRefusal(const MorvError& e) {
    const int n = e.Number();
    return n == err::FileNotFound || n == err::PathFileAccess || n == err::OutOfMemory || n == err::InvalidArgument;
}

bool MetricSetting(const ISettingsStore* s) { return s && s->GetSetting("Options", "Metric", "True") == "True"; }

// Plots the group being edited; one the slot holds alone (a drawing being
// filtered) is lent to Cgrp for the plot and given back, also when the
// plot fails.
void PlotCurrentGroup(int slot) {
    if (!GroupHeldBySlot(slot)) {
        GroupEditorHost().PlotGroup(slot);
        return;
    }
    struct Lend {
        Group& held;
        explicit Lend(Group& g) : held(g) { Cgrp.swap(held); }
        ~Lend() { Cgrp.swap(held); }
    } lend(ShapeSlots[static_cast<std::size_t>(slot)].grp);
    GroupEditorHost().PlotGroup(slot);
}

// Sets a busy flag for its own life.
class BusyWhile {
public:
    explicit BusyWhile(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyWhile() { busy_ = false; }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    bool& busy_;
};

}  // namespace

std::string DrawingRefusalText(const std::string& path, const std::string& reason) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string text = "The drawing \"" + path + "\"";
    if (!ec) text += " (" + GroupedDigits(size) + " bytes)";
    return text + " cannot be imported.\r\n" + reason;
}

DrawingEditor::DrawingEditor(ISettingsStore* settings, IDrawingEditorWindow& window, ViewState& view,
                             EditingChoices& choices)
    : settings_(settings), window_(window), view_(view), choices_(choices) {
    kinds = kFreshKinds;
}

bool DrawingEditor::Open(const std::string& path) {
    MORV_TRACE("OpenDXFfile");
    if (busy_) {
        Refuse("A drawing is being imported; wait until it is finished.");
        return false;
    }
    // Reading, ordering and drawing a drawing fill about ten times its
    // file's size where every line is a chain of its own (the costliest
    // kind): most of that is readied beforehand, up to 512 MB, for a file
    // the import reads at all.
    std::error_code ec;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, ec);
    if (!ec && fileBytes <= kMaxReadBytes)
        PrepareHeap(static_cast<std::size_t>(std::min<std::uintmax_t>(fileBytes * 8, std::uintmax_t{512} << 20)));
    DxfFile dxf;
    DxfReport read;
    try {
        // Reading a large drawing takes seconds: it is read beside the
        // window, its progress shown as the ordering's is, and the editor
        // is busy meanwhile (the progress lets the window's events run).
        const BusyWhile reads(busy_);
        RunAside(
            [&](const AsideProgress& tell) {
                DxfReadProgress reading;
                if (tell)
                    reading = [&tell](std::uint64_t done, std::uint64_t total) {
                        tell(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
                    };
                read = ImportDXF(path, dxf, kMaxDxfItems, reading);  // throws before anything changes
            },
            progress);
    } catch (const MorvError& e) {
        // A file that is no drawing, or one larger than an import holds, is
        // the user's to mend: told so plainly, naming the file and its size.
        if (!IsDrawingRefusal(e)) throw;
        const std::string text = DrawingRefusalText(path, e.Description());
        if (box_) box_->Show(text, "Import DXF File", mb::OKOnly | mb::Exclamation);
        else Refuse(text);
        return false;
    }
    if (settings_) settings_->SaveSetting("Setup", "RecentDXFFile", path);
    DXFData = std::move(dxf);
    ShowAllLayers(DXFData);
    report = std::move(read);
    kinds = kFreshKinds;
    scaleOption = 0;
    scaleText = "1";
    scaleTextEnabled = false;
    layers.clear();
    for (const DxfLayer& l : DXFData.layers) layers.emplace_back(l.name, true);
    fileIsCaption = MetricSetting(settings_) ? "File is Inch" : "File is Metric";
    stage = dsFiltering;
    Rebuild();
    return true;
}

void DrawingEditor::SetKind(int box, int state) {
    MORV_TRACE("chkDXFeleType_Click");
    if (box < 0 || box >= kKindBoxes) return;
    auto& k = kinds;
    k[static_cast<std::size_t>(box)] = state == bsChecked ? bsChecked : bsUnchecked;
    const bool on = state == bsChecked;
    switch (box) {
        case kbArcs: k[kbArcWithPoint] = on ? bsUnchecked : bsGrey; break;
        case kbCircles: k[kbCircleAsPoint] = k[kbCircleWithPoint] = on ? bsUnchecked : bsGrey; break;
        case kbCircleAsPoint: if (on) k[kbCircleWithPoint] = bsUnchecked; break;
        case kbCircleWithPoint: if (on) k[kbCircleAsPoint] = bsUnchecked; break;
        default: break;
    }
    Rebuild();
}

void DrawingEditor::SetLayer(int item, bool on) {
    MORV_TRACE("listDXFlayer_ItemCheck");
    if (item < 0 || item >= static_cast<int>(layers.size())) return;
    auto& l = layers[static_cast<std::size_t>(item)];
    l.second = on;
    SetLayerViz(DXFData, l.first, on);
    Rebuild();
}

void DrawingEditor::SetScaleOption(int option) {
    MORV_TRACE("optDXFscale_Click");
    if (option < 0 || option > 2) return;
    RebuildAtScale(option, option == 1 ? (MetricSetting(settings_) ? "25.4" : kMetricFileScale) : "1");
}

void DrawingEditor::RebuildAtScale(int option, const std::string& text) {
    const int optionBefore = scaleOption;
    const std::string textBefore = scaleText;
    scaleOption = option;
    scaleTextEnabled = option == 2;
    scaleText = text;
    try {
        Rebuild();
    } catch (const MorvError& e) {
        // A scale that takes the drawing past the coordinates it may hold
        // is the user's to change: said plainly, the drawing and its scale
        // as they were (the import throws before it changes the slot).
        if (e.Number() != err::Overflow) throw;
        scaleOption = optionBefore;
        scaleTextEnabled = optionBefore == 2;
        scaleText = textBefore;
        nextEnabled = !Current().grp.empty();
        Refuse(e.Description());
    }
}

void DrawingEditor::SetScaleText(const std::string& text) {
    MORV_TRACE("txtDXFscale_Change");
    const std::optional<double> f = ParseNumber(text);
    if (!f || !(*f > 0)) {
        GroupEditorHost().SetStatusText("The scale \"" + text + "\" is not a number greater than 0.");
        return;
    }
    RebuildAtScale(scaleOption, text);
}

void DrawingEditor::EndBurst() {
    if (burst_ > 0 && --burst_ == 0 && pending_) Rebuild();
}

void DrawingEditor::Rebuild() {
    if (stage != dsFiltering) return;
    if (burst_ > 0) {
        pending_ = true;
        return;
    }
    pending_ = false;
    if (busy_) return;
    const BusyWhile rebuilds(busy_);
    DXFEntityMask = KindMask(kinds);
    DxfImportHooks hooks;
    hooks.settings = settings_;
    hooks.progress = progress;
    hooks.drawingMode = choices_.drawingMode;
    nextEnabled = false;
    report.Merge(ProcessDXF(choices_.slot, DXFData, scaleText, hooks));
    // The slot holds the imported drawing now.
    ProjectChanged = true;
    nextEnabled = !Current().grp.empty();
    PlotCurrentGroup(choices_.slot);
}

void DrawingEditor::ShowBoundaryBoxes() {
    view_.shapeBox = shapeBoxChecked;
    view_.selectionBox = selectionBoxChecked;
}

void DrawingEditor::SetBoundaryBox(int box, bool on) {
    if (box == 0) shapeBoxChecked = on;
    else selectionBoxChecked = on;
    ShowBoundaryBoxes();
    PlotCurrentGroup(choices_.slot);
}

void DrawingEditor::Next() {
    MORV_TRACE("butDXFfilter_Click");
    ShowBoundaryBoxes();
    const Group& held = Current().grp;
    if (Cgrp != held) Cgrp = held;
    // Entering the Origin tab draws the group; it is drawn here only when
    // that tab is up already (a drawing of many arcs takes seconds and
    // hundreds of megabytes to draw, so never twice).
    if (tab == tabOrigin) GroupEditorHost().PlotGroup(choices_.slot);
    stage = dsEditing;
    if (tab != tabOrigin) SelectTab(tabOrigin);
}

void DrawingEditor::Restart() {
    MORV_TRACE("butDXFrestart_Click");
    ShowBoundaryBoxes();
    SelectTab(-1);
    stage = dsEmpty;
    WorkChain.clear();
    ShapeSlot& s = Current();
    if (s.active || !s.grp.empty() || !Cgrp.empty()) ProjectChanged = true;
    s.chain.clear();
    SetSelectionKind(0);
    ClearUndo();
    s.active = false;
    s.grp.clear();
    Cgrp.clear();
    GroupEditorHost().PlotGroup(choices_.slot);
    GroupEditorHost().SetStatusText("");
    layers.clear();
    nextEnabled = false;
    importShapePending = false;
    arrangeCaption = "Arrange";
    arrangeOptionsShown = true;
    // The text placement starts again at the origin.
    window_.ResetTextPlacement();
}

void DrawingEditor::RestartAsked() {
    MORV_TRACE("butDXFrestart_Click");
    if ((!Cgrp.empty() || GroupHeldBySlot(choices_.slot)) && box_ &&
        box_->Show("Are you sure you want to restart?\r\nThe drawing in this slot will be lost.", "Restart",
                   mb::YesNo | mb::Question | mb::DefaultButton2) != mb::Yes)
        return;
    Restart();
}

void DrawingEditor::CreateText() {
    MORV_TRACE("butCreateText_Click");
    ShapeSlot& s = Current();
    s.source = ssCAD;
    s.active = true;
    ProjectChanged = true;
    // The editor opens on the slot's group (still empty), then on "Text";
    // the slot stays active, though the tabs found no chain in it yet.
    stage = dsFiltering;
    Next();
    SelectTab(tabText);
    s.active = true;
}

void DrawingEditor::Close() {
    MORV_TRACE("optop_Click");
    tab = tabNone;
    choices_.drawingMode = dmNone;
    SetSelectionKind(0);
    stage = dsEmpty;
    importShapePending = false;
}

void DrawingEditor::SetMode(int mode) {
    MORV_TRACE("SetDXFmode");
    // Direction mode forces the arrows on; leaving it gives the tool-bar
    // button, and the arrows with it, the state they had before.
    if (choices_.drawingMode == dmDirection) {
        view_.arrows = savedArrowState != 0;
        window_.ShowArrowButton(view_.arrows);
    }
    if (choices_.drawingMode == dmOrder) view_.chainNr = false;
    choices_.drawingMode = mode;
    GroupRoller(choices_.slot, choices_.drawingMode);
    if (mode == dmDirection) {
        savedArrowState = window_.ArrowButtonPressed() ? 1 : 0;
        window_.ShowArrowButton(true);
        view_.arrows = true;
    }
    if (mode == dmOrder) view_.chainNr = true;
}

void DrawingEditor::SetSelectionKind(int kind) {
    MORV_TRACE("SetSelection");
    switch (kind) {
        case 0:
            selectionEnabled = false;
            selectFrameShown = false;
            cursorFirst = cursorLast = 0;
            break;
        case 1:
        case 2:
            selectionEnabled = selectFrameShown = true;
            granularityShown = kind == 1;
            pickGranularity = 1;
            break;
        case 3:
            selectionEnabled = selectFrameShown = true;
            granularityShown = false;
            pickGranularity = 0;
            break;
        default: break;
    }
}

void DrawingEditor::SetPickGranularity(int mode) {
    if (mode == 0 || mode == 1) pickGranularity = mode;
}

void DrawingEditor::SelectTab(int t) {
    MORV_TRACE("optop_Click");
    GroupEditorHost().SetStatusText("");
    switch (t) {
        case tabOrigin: SetMode(dmOrigin); SetSelectionKind(3); break;
        case tabModify: SetSelectionKind(1); break;
        case tabOffset: SetMode(dmOffset); SetSelectionKind(2); break;
        case tabArrange: SetSelectionKind(2); arrangeCaption = "Arrange"; break;
        case tabText: SetMode(dmText); SetSelectionKind(0); break;
        case tabNest: SetMode(dmNest); SetSelectionKind(0); ResetNest(); break;
        case tabManage:
            // Entering the tab keeps the user's arrow button to give back
            // when Direction mode ends (the option's SetMode takes the
            // stored mode for a departure from Direction mode).
            if (choices_.drawingMode != dmDirection) savedArrowState = window_.ArrowButtonPressed() ? 1 : 0;
            choices_.drawingMode = dmDirection;
            SetSelectionKind(2);
            break;
        default: choices_.drawingMode = dmNone; t = tabNone; break;
    }
    tab = t;
    if (t == tabModify) SetModifyOption(modifyOption);
    if (t == tabManage) SetManageOption(manageOption);
    if (t == tabArrange) SetArrangeOption(arrangeOption);
    ShowGroup();
}

void DrawingEditor::SetModifyOption(int option) {
    MORV_TRACE("optDXFmodify_Click");
    GroupEditorHost().SetStatusText("");
    static constexpr int kModes[] = {dmDelete, dmAdd, dmScale, dmReflow};
    if (option < 0 || option > 3) return;
    modifyOption = option;
    SetMode(kModes[option]);
    if (option == 1) ShowGroup();
    if (option != 3) return;
    // Reflow: rebuild the chains by end matching, unless a pocket result
    // would be lost.
    bool pocket = false;
    for (const GroupChain& c : Cgrp) pocket |= c.pocketres;
    if (!pocket && !Cgrp.empty()) {
        RebuildThroughFlatChain();
        ShowGroup();
    } else if (Cgrp.empty()) {
        GroupEditorHost().SetStatusText(ElementCountText(0));
    }
    SetModifyOption(0);
}

void DrawingEditor::SetManageOption(int option) {
    if (option < 0 || option > 1) return;
    GroupEditorHost().SetStatusText("");
    manageOption = option;
    if (option == 0) {
        SetMode(dmDirection);
    } else {
        SetMode(dmOrder);
        SetOrderOption(0);
    }
}

void DrawingEditor::Select(int mode) {
    MORV_TRACE("butDXFselect_Click");
    if (mode < 0 || mode > 7) return;
    GroupSelect(mode);
    ShowGroup();
}

void DrawingEditor::KeepSelection(bool keep) {
    MORV_TRACE("butDXFkeep_Click");
    PushUndo(keep ? "Keep Selection" : "Delete Selection");
    if (keep)
        GroupKeepSelection();
    else
        GroupRemoveSelection();
    GroupSelect(smNone);
    ShowGroup();
}

void DrawingEditor::Pick(int32_t pickId, bool alt) {
    if (!selectionEnabled) return;
    if (choices_.drawingMode == dmOrder) {
        GroupSetOrder(pickId, static_cast<int16_t>(orderOption + 1), choices_.slot, choices_.drawingMode);
        ProjectChanged = true;
    } else if (choices_.drawingMode == dmDirection && alt) {
        GroupSetClosedChainFirstElement(pickId);
        ProjectChanged = true;
    } else {
        GroupToggleSelect(pickId, pickGranularity == 1, cursorLast, cursorFirst);
    }
    GroupEditorHost().PlotGroup(choices_.slot);
    UpdateGroupShape(choices_.slot, choices_.drawingMode);
}

void DrawingEditor::Marquee(const Point3& a, const Point3& b) {
    if (!selectionEnabled) return;
    GroupMarqueeSelect(a, b);
    GroupEditorHost().PlotGroup(choices_.slot);
    UpdateGroupShape(choices_.slot, choices_.drawingMode);
}

template <class Op>
void DrawingEditor::ScopedCommand(const char* desc, int32_t count, Op op) {
    PushUndo(desc);
    if (count < 1) {
        op(false);
    } else {
        op(true);
        GroupSelect(smNone);
    }
    ShowGroup();
}

void DrawingEditor::CloseChains() {
    MORV_TRACE("butDXFjoin_Click");
    ScopedCommand("Close Chains", GroupNrSelected(), GroupCloseSelectOpenChain);
}

void DrawingEditor::AddCenterPoints() {
    ScopedCommand("Add points to Arcs", GroupEleSelected(), GroupAddPointsToArcs);
}

void DrawingEditor::ReverseChains() {
    MORV_TRACE("butDXFldirapply_Click");
    // GroupRoller in ShowGroup recomputes hand and ends of the reversed chains.
    ScopedCommand("Reverse Direction", GroupNrSelected(), GroupReverseChains);
}

void DrawingEditor::SetOrderOption(int option) {
    if (option < 0 || option > 2) return;
    orderOption = option;
}

void DrawingEditor::SetAllToAny() {
    MORV_TRACE("butDXForderpin_Click");
    GroupSetOrderAll(2, choices_.slot, choices_.drawingMode);
    ProjectChanged = true;
    ShowGroup();
}

void DrawingEditor::Undo() {
    MORV_TRACE("PopUndo");
    PopUndo(choices_.slot, choices_.drawingMode);
}

std::string DrawingEditor::LengthUnit() const {
    return ProgramUnitsOf(settings_ && SettingFlag(*settings_, "Options", "Metric")).length;
}

}  // namespace morv
