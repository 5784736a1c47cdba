#pragma once
// The operation panel of the "Path" page as data: the boxes, options and
// frames an operation of the main panel (types 0, 1 and 3 to 10) is set up
// in, the tool panel beside it, and the handlers that act on them.
//
// A handler changes the model and asks for one refresh (ProcessCAM on the
// chosen slot: the preview and the first failed check). A compound step (an
// operation's set-up, a re-edit) makes many changes but refreshes once, at
// its end, on the final values: the same message and preview that a refresh
// after every single write would end with.
#include <array>
#include <string>
#include <vector>

#include "core/editing_choices.h"
#include "core/records.h"
#include "core/step_nesting.h"
#include "ops/panel_rules.h"
#include "ops/queue_panel.h"
#include "ops/speeds_feeds.h"
#include "ops/tool_panel.h"
#include "ops/units.h"
#include "toolpath/leads.h"
#include "toolpath/op_checks.h"

namespace morv {

class ISettingsStore;
class ToolLibrary;

// Captions of the add button: "Update Queue" is the whole of update mode.
inline constexpr const char* kAddCaption = "Add to Queue";
inline constexpr const char* kUpdateCaption = "Update Queue";

// What shows on the panel and how it is labelled.
struct PanelLayout {
    std::string frameCaption = "Contour Center";     // fraOP
    std::array<std::string, 5> labels{"cap1", "cap1", "cap1", "cap1", "cap1"};  // labopinput
    std::array<bool, 5> inputShown{};                 // labopinput(i) and txtopinput(i)
    bool milltypeShown = false;                       // picMilltypecontainer
    bool wrapShown = false;                           // labWrap "Wrap axis"
    std::array<std::string, 2> milltypeCaptions{"Conv.", "Climb"};
    bool paShown = false, sequenceShown = false, scaleShown = false, offShown = false;
    bool toolShown = false;     // fraTool
    bool optionsShown = false;  // fraOptions
    bool plungeShown = false;   // the plunge row of the tool panel
    bool paBoxesEnabled = false;
    std::array<bool, 4> scaleEnabled{true, true, true, true};  // txtScale1..4
    // The panel stands in place of fra_Select and fra_Queue.
    bool panelShown = false;
    std::string addCaption = kAddCaption;
    // The units beside the boxes (InputUnit by their captions).
    ProgramUnits units = ProgramUnitsOf(false);
};


// Captions of the precision-approach and scaling boxes.
inline constexpr std::array<const char*, 3> kPaCaptions{"Angle", "Distance", "Feed"};
inline constexpr std::array<const char*, 3> kScaleCaptions{"Axis units in 360", "A-axis stock dia.",
                                                           "Wrap axis ratio"};

// Result of an operation button.
enum class SelOpAction { Panel, Editor };

// Result of the queue's Edit button.
enum class EditAction { Nothing, Unlocked, Panel, Editor };

// The main window's preview of the operation being made.
class IOperationPreview {
public:
    virtual ~IOperationPreview() = default;
    // Runs ProcessCAM for the slot on the boxes (the preview and the check
    // message, which it leaves in boxes.MsgPath); returns what became of
    // the leads.
    virtual LeadResult PreviewOperation(int slot, OpPanel& boxes) = 0;
};

class OperationPanel {
public:
    // choices: the operation being made (opType) and its slot (pathShape),
    // which the panel sets and follows.
    OperationPanel(const ISettingsStore& settings, const ToolLibrary& lib, IOperationPreview& preview,
                   EditingChoices& choices);

    // The values on the panel. boxes holds the texts the checks read; its
    // tool texts are copied from `tool` before every refresh.
    OpPanel boxes;
    ToolPanelLogic tool;
    PanelLayout layout;
    int millType = 0;    // optMillingtype
    int strategy = 2;    // optStrategy: 0 "At Safe Z", 1 "First/Last pass", 2 "Every pass"
    int sequence = 0;    // optSequence: 0 "All seg. per step", 1 "Each seg. to depth"
    bool flood = false, mist = false;
    std::array<std::string, 3> scale;  // txtScale1..3 (txtScale4 is boxes.scale4)
    bool lockAspect = false;           // chkScaleLockAspect
    int32_t leadSeg = 1;               // LeadSeg, shown in the hidden txtSeg
    // Where the last preview moved the leads to, and why ("" when they are
    // where the panel says). The panel's segment and percentage follow
    // them, so that what is shown and queued is what is cut.
    std::string leadNotice;
    // The "Select Shape and Operation" frame.
    OpButtons buttons;
    bool queueButtonsEnabled = false;  // "Up" .. "Dup"

    // The panel's status line: the first failed check, else what the
    // preview did with the leads.
    const std::string& StatusText() const { return boxes.MsgPath.empty() ? leadNotice : boxes.MsgPath; }
    // Number of refreshes run so far.
    int Refreshes() const { return refreshes_; }

    // Operation selection. For the contour and the assistants (2, 11..14)
    // only the operation type is set and the caller opens the editor window.
    SelOpAction SelectOperation(int index);
    // The slot choice: the operation's slot, no queue highlight, the buttons.
    void ChooseSlot(int index);
    // Hides and empties the panel; lays it out for an operation type.
    void ClearHide();
    void PathSetup(int opType);
    // After "Cancel" and an add: the panel hidden and emptied, the frames
    // "Select Shape and Operation" and "Machine Queue" back, add mode.
    void ClearHidePanel();
    // The values an add or update writes into the queue entry. A shown box
    // that does not hold a number leaves its refusal in op.MsgPath.
    QueuePanel Values();
    // "<caption> must be a number" for the first shown box whose text is
    // not a number, or "" (empty boxes are left to the operation's checks).
    std::string BoxNumberProblem() const;

    // Inputs that only refresh.
    void SetOperationValue(int i, const std::string& text);
    void SetApproachValue(int i, const std::string& text);
    void SetStockLeave(const std::string& text);
    void SetSecondScaleRatio(const std::string& text);
    void SetMillType(int index);
    // How the leads are cut: the preview's leads follow it.
    void SetStrategy(int index);
    // Inputs without a handler: the next refresh or the queue writer reads them.
    void SetScaleBox(int i, const std::string& text) { scale.at(static_cast<std::size_t>(i)) = text; }

    // Lead-in position.
    void SetLeadPercent(const std::string& text);
    void LeadPercentDown(bool fine);
    void LeadPercentUp(bool fine);
    void PreviousLeadSegment();
    void NextLeadSegment();
    // The lead segment as it shows beside its buttons: "3 of 24" (the
    // slot's segments), or the number alone when the slot has none.
    std::string LeadSegmentText() const;

    // Precision approach: checked proposes the last stored values.
    void EnableApproach(bool checked);
    // Scale calculator; returns what it did (the caller flashes refusals).
    ScaleCalcResult CalculateScale();
    void ResetScale();
    void LockScaleAspect(bool checked);

    // Tool panel (the main window's instance).
    void FillToolList(int opType) { tool.FillToolList(opType); }
    void ChooseTool(const std::string& item) { tool.ChooseTool(item); }
    void SetToolDiameter(const std::string& text) { tool.SetToolDiameter(text); }
    void SetToolDescription(const std::string& text) { tool.SetToolDescription(text); }
    void SetToolValue(ToolValue which, const std::string& text) { tool.SetToolValue(which, text); }
    void RecalculateToolValue(ToolValue which) { tool.RecalculateToolValue(which); }
    void StepToolValue(ToolValue which, bool up) { tool.StepToolValue(which, up); }
    void ReloadToolUnit() { tool.ReloadToolUnit(); }
    bool CalcShown(ToolValue which) const { return tool.CalcShown(which); }

    // The queue's Edit button (mouse down; button 1 left, shift mask 1
    // Shift, 2 Ctrl, 4 Alt) on the highlighted entry `index` of `queue`.
    // Main-panel types are loaded here; the contour and assistants are left
    // to their editors (operation type and slot set). The unlock gesture
    // (Ctrl+Alt) only answers Unlocked: the queue keeps that. An entry that
    // cannot be loaded fails before anything changes.
    EditAction EditQueueEntry(int button, int shift, const Queue& queue, int index);
    // The main-panel reload of a stored entry (update mode afterwards).
    void LoadEntry(const MQEntry& e);
    // Fails when the entry holds a value the panel cannot show.
    static void CheckLoadable(const MQEntry& e);

    // Runs f as one step: one refresh at its end.
    template <class F>
    void Batch(F&& f) {
        if (steps_.Run(f)) Flush();
    }
    // Runs f as a keystroke in a box: the value changes at once, but the
    // refresh (the preview with its lead search, which may take seconds on
    // a large outline) waits until the value is committed (Commit), or
    // until any other handler, the queue's values among them, asks for one.
    template <class F>
    void Typing(F&& f) {
        typing_.Run(std::forward<F>(f));
    }
    // A typed value waits for its refresh.
    bool RefreshPending() const { return dirty_; }
    // The refresh a typed value waits for, if any.
    void Commit() { Flush(); }
    // Asks for a refresh (now, or at the end of the running step, or at the
    // commit of the value being typed).
    void Touch();
    // The preview and checks of the panel's values on another slot (the
    // queue shows an entry's slot).
    void RefreshSlot(int slot);

private:
    void Flush();
    void SyncBoxes();
    // The operation is a profile on a machine that cuts at the top.
    bool CutterProfile() const;
    // The preview and checks of the boxes on a slot, then the number test.
    LeadResult Preview(int slot);
    void StepSegPct(bool up, bool fine);
    void LoadEntryFields(const MQEntry& e);

    const ISettingsStore& settings_;
    const ToolLibrary& lib_;
    IOperationPreview& preview_;
    EditingChoices& choices_;
    StepNesting steps_;
    bool dirty_ = false;
    KeystrokeScope typing_;
    int refreshes_ = 0;
};

}  // namespace morv
