#pragma once
// The contour operation dialog as data: its boxes, options, frames and
// feature switches, the input checks and the step plan, the tool panel, the
// preview pipeline (ProcessCAMCL: checks, tabs, offset or pocket, message),
// the preview's mouse, the chain selection of a local shape and the queue
// entry that "Add Only", "Add and Close" and "Update and Close" write. The
// dialog window only shows this state and calls the handlers.
//
// A handler that changes an input asks for one refresh (ProcessCAMCL). A
// host that defers refreshes gets one Flush() per turn of its event loop; a
// step that makes many changes refreshes once at its end. A keystroke in a
// box (Typing) changes the value and nothing more: the refresh, and what
// else the value sets off (placing the holding tabs again), wait for the
// value's commit.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/editing_choices.h"
#include "core/records.h"
#include "core/step_nesting.h"
#include "ops/tool_panel.h"
#include "toolpath/offset_engine.h"
#include "view/view_state.h"

namespace morv {

class IGlSink;
class IPickSource;
class ISettingsStore;
class MachineQueue;
class ToolLibrary;

// Captions of the dialog's second add button.
inline constexpr const char* kAddAndClose = "Add and Close";
inline constexpr const char* kUpdateAndClose = "Update and Close";
inline constexpr const char* kEntryCreated = "Machine Queue entry created sucessfully";
inline constexpr const char* kLocalShapeHint =
    "Select the chains to be included in the local shape and click \"Move Current Selection to Local Shape\"";

// The path features, by the index of their buttons ("Ramping", "Tabs",
// "Offset", "Pocket", "Lead", "Speed", "Feed").
enum ContourFeature : int { cfRamp = 0, cfTabs = 1, cfOffset = 2, cfPocket = 3 };
constexpr int kFeatureButtons = 7;
// Text colour of a feature button.
enum class FeatureColour { Red, Green, Blue };

// The view buttons above the preview.
enum class ContourView { Axis, Grid, ChainNrs, SegNrs, Direction };

// What the model reaches of its window.
class IContourHost {
public:
    virtual ~IContourHost() = default;
    // Runs f with the preview's drawing context current (nothing without a
    // context), then repaints the preview.
    virtual void Draw(const std::function<void(IGlSink&)>& f) = 0;
    // The window will call Flush() at the next turn of its event loop;
    // false: the model refreshes at once.
    virtual bool DeferRefresh() = 0;
    // Blinks the message label: green for a success, red otherwise.
    virtual void Flash(bool success) = 0;
    // Unloads the dialog.
    virtual void Close() = 0;
};

// The boxes a check message can be about (ContourState::msgBox).
enum class ContourBox {
    None,
    Depth,  // "Full Depth"
    Step,
    Top,    // "Material Top"
    Diameter,
    Speed,
    Feed,
    Plunge,
    RampDistance,
    TabCount,
    TabLength,
    TabHeight,
    OffsetAllowance,
    PocketAllowance,
};

// Everything the dialog shows.
struct ContourState {
    // "Passes": 0 "Full Depth", 1 "Step", 2 "Material Top".
    std::array<std::string, 3> opinput;
    int stepType = 0;   // 0 "Size", 1 "Equal (set max)", 2 "Nr. of steps"
    int sequence = 0;   // 0 "All chains per step", 1 "Each chain to depth"
    bool bidirection = false, bidirectionEnabled = false;
    std::array<std::string, 2> narration;  // labStepnaration
    double CLnsteps = 0, CLstepsize = 0, CLfinalstep = 0;
    bool flood = false, mist = false;

    // Geometry and frames.
    int geomSrc = 0;  // 0 "Global Shape", 1 "Local Shape"
    bool passesShown = true, toolShown = true, selectShown = false, featuresShown = false;
    bool reloadShown = false;
    bool lockEnabled = false;  // "Move Current Selection to Local Shape"
    bool pickOn = false, selectOn = false;

    // Features.
    std::array<bool, kFeatureButtons> featShown{true, true, false, false, false, false, false};
    std::array<bool, kFeatureButtons> featEnabled{true, true, true, true, true, true, true};
    // Why a feature button is disabled ("" while it is enabled).
    std::array<std::string, kFeatureButtons> featWhy;
    std::array<FeatureColour, kFeatureButtons> featColour{FeatureColour::Red, FeatureColour::Red,
                                                          FeatureColour::Red, FeatureColour::Red,
                                                          FeatureColour::Red, FeatureColour::Red,
                                                          FeatureColour::Red};
    int page = cfRamp;  // the feature page shown, -1 none
    bool rampOn = false, rampEnabled = false;
    std::string rampDist, maxRampDist = "0.0", rampAngle;
    bool tabsOn = false, tabBoxesEnabled = false, tabsPositionShown = false;
    std::string nrTabs, tabLen, tabHeight, tabFeedPct;
    std::array<std::string, 2> tabSelect{"1", "1"};  // chain number, tab number
    // The tab move controls: all tabs ("Global"), the chosen chain and tab
    // ("ChainNr", "Tab Nr.") and the chosen tab's position in thousandths
    // of a drawing unit ("Move").
    double tabGlobalDivisor = 100;
    int tabChainMax = 1, tabTabMax = 1;
    int tabChain = 1, tabTab = 1;
    int64_t tabPos = 0, tabPosMin = 0, tabPosMax = 0, tabPosStep = 1;
    bool offsetOn = false, offsetEnabled = false;
    int offSide = 0;  // 0 "Outside", 1 "Inside"
    std::string offsetAllow;
    bool pocketOn = false, pocketEnabled = false;
    int pocketDir = 0;  // 0 "In to Out", 1 "Out to In"
    std::string pocketAllow;

    std::string msgPath;
    // The box the check message in msgPath asks about: the window keeps it
    // in sight when it scrolls other controls into view.
    ContourBox msgBox = ContourBox::None;
    std::string addCaption = kAddAndClose;
    bool addOnlyShown = true;
};

class ContourModel;

// The dialog's tool panel: a diameter typed in its box also places the
// holding tabs again, as the model's own SetToolDiameter does.
class ContourToolPanel : public ToolPanelLogic {
public:
    ContourToolPanel(ContourModel& model, const ISettingsStore& settings, const ToolLibrary& lib,
                     std::function<void()> refresh)
        : ToolPanelLogic(settings, lib, std::move(refresh)), model_(model) {}
    void SetToolDiameter(const std::string& text) override;

private:
    ContourModel& model_;
};

class ContourModel {
public:
    // choices: the operation's slot (pathShape) the contour is made on.
    ContourModel(const ISettingsStore& settings, const ToolLibrary& lib, MachineQueue& queue, IContourHost& host,
                 const EditingChoices& choices);

    ContourState st;
    ContourToolPanel tool;
    Group savedLocal;  // the local shape as set; the offset and pocket previews start from it
    double shortChainLen = 0;
    ViewState preview;  // the preview's own view state
    Group tabGroup;     // the tab pieces the preview shows; display only

    // Opening and closing (Form_Load, Form_Unload). The preview opens with
    // the display switches of the main view (`mainView`), fitted to its
    // slot; it never changes the main view.
    void Load(const ViewState& mainView);
    void Unload();

    // The unit of the depths, steps, heights and lengths typed here: the
    // program's; "" for the step when it is a number of steps.
    std::string LengthUnit() const;
    std::string StepUnit() const { return st.stepType == 2 ? "" : LengthUnit(); }

    // Passes.
    void SetOperationValue(int i, const std::string& text);
    void SetStepType(int index);
    void SetSequence(int index);
    void SetBidirection(bool on) { st.bidirection = on && st.bidirectionEnabled; }

    // Geometry source and chain selection.
    void SetGeometrySource(int index);
    void SelectChains(int index);
    void LockSelection();
    void ReloadGeometry();

    // Features.
    void ShowFeaturePage(int index);
    void FeatureCrossCheck(int feature, bool on);
    void EnableRamp(bool on);
    void EnableOffset(bool on);
    void EnablePocket(bool on);
    void SetRampDistance(const std::string& text);
    void UseMaxRampDistance() { SetRampDistance(st.maxRampDist); }
    void SetOffsetSide(int index);
    void SetOffsetAllowance(const std::string& text);
    // The pocket's passes from the centre outward (0) or from the outline
    // inward (1); the preview, and the entry's shape with it, follow.
    void SetPocketDirection(int index);
    void SetPocketAllowance(const std::string& text) { st.pocketAllow = text; }

    // Holding tabs.
    void EnableTabs(bool on);
    void SetTabCount(const std::string& text);
    void SetTabLength(const std::string& text);
    void SetTabHeight(const std::string& text);
    void SetTabFeedPercent(const std::string& text) { st.tabFeedPct = text; }
    void ResetTabPositions();
    // Mouse press on a move control (buttons 1 left, 2 right; shift 1
    // Shift, 2 Ctrl, 4 Alt), then its arrows.
    void SetAllTabsStep(int button, int shift);
    void ShiftAllTabs(bool up);
    void SelectTabChain(int chainNr);
    void SelectTab(int tabNr);
    void SetTabStep(int button, int shift);
    void ShiftTab(bool up);

    // Loads a queue entry of this type for re-editing (after Load()); the
    // dialog is then in update mode.
    void LoadEntry(const MQEntry& e);

    // Tool panel (the shared panel logic; a new diameter also places the
    // holding tabs again).
    void ChooseTool(const std::string& item) { tool.ChooseTool(item); }
    void SetToolDiameter(const std::string& text);
    void SetToolDescription(const std::string& text) { tool.SetToolDescription(text); }
    void SetToolValue(ToolValue which, const std::string& text) { tool.SetToolValue(which, text); }
    void RecalculateToolValue(ToolValue which) { tool.RecalculateToolValue(which); }
    void StepToolValue(ToolValue which, bool up) { tool.StepToolValue(which, up); }
    void ReloadToolUnit() { tool.ReloadToolUnit(); }

    // View buttons: each inverts its switch.
    void ToggleView(ContourView which);

    // Preview mouse (pixels of a w x h preview, y down; buttons 1 left, 2
    // right; shift 1 Shift, 2 Ctrl, 4 Alt).
    void PressButton(int button, int shift, double x, double y, IPickSource& picker);
    void MovePointer(int button, int shift, double x, double y, double w, double h);
    void ReleaseButton(int button, int shift, double x, double y);
    void EnableAutoScale();

    // The add buttons: 0 "Add Only", 1 "Add and Close" / "Update and Close".
    // Returns whether an entry was written.
    bool AddToQueue(int index);
    // Update mode for the highlighted queue entry (the re-edit command).
    void SetUpdateMode();

    // The check sequence: the first message, or "", and in st.msgBox the
    // box it is about.
    std::string CheckSequence();
    // Checks and preview.
    void ProcessCAMCL();
    // The refresh a deferring host asked for, with what typed values set
    // off (nothing when none is due, nor while a value is being typed).
    void Flush();
    // Runs f as a keystroke in a box: the value changes at once, but what
    // it sets off (the preview with its offsets and tabs, placing the tabs
    // again, which may take seconds on a large outline) waits until the
    // value is committed (Commit), or until any other handler, the add
    // buttons among them, asks for a refresh.
    template <class F>
    void Typing(F&& f) {
        typing_.Run(std::forward<F>(f));
    }
    // A typed value waits for its refresh.
    bool RefreshPending() const { return dirty_ || typed_ || !due_.empty(); }
    // The refresh a typed value waits for, if any.
    void Commit();
    // Number of preview rebuilds so far.
    int Rebuilds() const { return rebuilds_; }

    // Runs f as one step: one refresh at its end.
    template <class F>
    void Batch(F&& f) {
        if (steps_.Run(f) && dirty_) Touch();
    }
    // Asks for a refresh (now, at the end of the running step, or at the
    // host's next turn).
    void Touch();

    // The individual checks ("" when the input is acceptable).
    std::string checkinput0() const;
    std::string checkinput1() const;
    std::string checkinput2() const;
    std::string checkDia();
    std::string checkSpeed() const;
    std::string checkFeed() const;
    std::string checkPlunge() const;
    std::string checkRampDist();
    std::string checkNrTabs() const;
    std::string checkTabLen() const;
    std::string checkTabHeight() const;

    // Redraws the operation's slot from Cgrp.
    void PlotSlot();

private:
    void BuildStepPlan();
    void TabPreview(std::string& msg);
    void PlaceAllTabs();
    void SyncSavedTabs();
    double TabWidth() const;
    // The tool's diameter in the drawing's (the program's) unit, whatever
    // unit the tool is given in: what the tabs, the ramp and the offsets
    // measure the tool by.
    double ToolDiameter() const;
    void FeatureOffTabs();
    void OffsetPreview(int side, int stepOver, std::string& msg);
    bool FeatureChecks(int feature, bool needDepth);
    void FeatureOn(int feature);
    void FeatureOff(int feature);
    // "<caption> must be a number" for the first box that holds text that
    // is no number, with that box; "" when there is none.
    std::string BoxNumberProblem(ContourBox& box) const;
    MQEntry EntryFrom(MQEntry base) const;

    const ISettingsStore& settings_;
    MachineQueue& queue_;
    IContourHost& host_;
    const EditingChoices& choices_;
    // While a value is typed: keeps f, what its setter sets off, for the
    // commit (the latest of each `what`) and returns true; else false.
    bool Later(const char* what, std::function<void()> f);
    // Runs what typed values set off.
    void RunDue();

    StepNesting steps_;
    bool dirty_ = false;  // a handler asked for a refresh
    KeystrokeScope typing_;
    bool typed_ = false;  // a typed value waits for its commit
    std::vector<std::pair<const char*, std::function<void()>>> due_;
    int rebuilds_ = 0;
    // Set while a re-edited entry writes its tab values: the stored
    // positions are kept instead of placing the tabs anew.
    bool keepTabs_ = false;

    // Preview mouse state.
    bool mouseLeft_ = false, panDrag_ = false, zoomDrag_ = false, centreDrag_ = false, pickHit_ = false;
    double lastX_ = 0, lastY_ = 0, pressX_ = 0, pressY_ = 0;

    // The previews' offsets: one engine, which keeps what it knows of the
    // outline it offset last for the next preview of it.
    OffsetEngine offsets_;
};

// The tool number of a tool list text: the number before its separator
// ("12  6 mm end mill" -> 12, "1234  big" -> 1234, "0" -> 0).
int ContourToolNumber(const std::string& toolText);

}  // namespace morv
