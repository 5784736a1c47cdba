#pragma once
// The "Path" page's operation side: the frame "Select Shape and Operation"
// (slot options and operation buttons) beside the queue frame, and the
// operation panel that takes their place while an operation is set up
// (inputs, option frames, milling type, the tool panel, coolant options, the
// message label, "Cancel" and "Add to Queue"). A thin view over
// OperationPanel: every control calls a handler of the logic and Show()
// puts the logic's state back on the controls.
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ops/op_panel.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morv {

class IMessageBox;
class ToolPanelWidget;

// What the operation panel reaches of the main window and the queue. The
// window implements it; tests record it.
class IOpPanelHost : public IOperationPreview {
public:
    virtual ~IOpPanelHost() = default;
    // "Add to Queue": the queue writes the entry from the panel's values.
    virtual void AddToQueue(const QueuePanel& values) = 0;
    // "Cancel": the queue's cancel, which empties the panel.
    virtual void CancelOperation() = 0;
    // The queue's highlighted entry shown again (MachineQueue::ShowHighlighted).
    virtual void ShowQueueEntry() = 0;
    // No queue entry highlighted (before a slot is chosen).
    virtual void ClearQueueHighlight() = 0;
    // The view's heading, origin and segment-arrow indicators rebuilt.
    virtual void RebuildIndicators() = 0;
    // Blinks the message label.
    virtual void FlashCaption() = 0;
    // The main view stops drawing before a modal editor opens, and comes
    // back after it on every way out.
    virtual void PauseForEditor() = 0;
    virtual void ResumeAfterEditor() = 0;
    // The editor window of operation type op (the contour dialog or an
    // assistant), modal; with reedit loaded with the highlighted queue
    // entry, in update mode.
    virtual void ShowEditor(int op, bool reedit) = 0;
};

class OpPanelWidget : public QWidget {
    Q_OBJECT
public:
    // choices: the main window's, whose operation and slot the panel sets.
    OpPanelWidget(ISettingsStore& settings, const ToolLibrary& lib, IMessageBox& box, IOpPanelHost& host,
                  EditingChoices& choices, QLabel* msgPath, QWidget* parent = nullptr);
    ~OpPanelWidget() override;

    OperationPanel& Panel() { return panel_; }
    // Puts the queue frame beside "Select Shape and Operation": both give way
    // to the panel while an operation is set up.
    void AddQueueFrame(QWidget* frame);

    // Handlers of the controls (also driven by tests).
    void SelectOperation(int index);
    void ChooseSlot(int index);
    // The queue's Edit button on its highlighted entry.
    EditAction EditQueueEntry(int button, int shift);
    // The slot options of the "Path" page (enabled, the chosen one) and the
    // slot choice for it.
    void SetSlotOptions(const std::array<bool, kUserSlotCount>& enabled, int chosen);
    // No slot option chosen (a queue entry is shown instead).
    void ClearSlotChoice();
    // The queue emptied the panel (after an add or a cancel).
    void ClearHidePanel();

    // Shows the logic's state on the controls.
    void Show();
    // Runs the refresh a typed value waits for (the value box's Return or
    // focus out), with the wait shown while it works.
    void CommitTyped();

private:
    template <class F>
    void Run(const char* name, F&& f);
    void BuildSelectFrame(QWidget* parent);
    // The operation frame: the value boxes and the milling type beside the
    // precision approach, sequence, scaling and offset frames.
    QWidget* BuildOpFrame(QWidget* parent);
    QGridLayout* BuildInputs(QWidget* frame);
    QWidget* BuildMillTypeRow(QWidget* parent);
    QGroupBox* BuildApproachFrame(QWidget* parent);
    QGroupBox* BuildSequenceFrame(QWidget* parent);
    QGroupBox* BuildScaleFrame(QWidget* parent);
    QGroupBox* BuildOffsetFrame(QWidget* parent);
    // The lead-in segment and percentage rows of the offset frame.
    void AddLeadRows(QGridLayout* off);
    QWidget* BuildToolFrame(QWidget* parent);
    void OpenEditor(int op, bool reedit);
    void ShowToolPanel();
    QLineEdit* Box(const char* name, QWidget* parent, std::function<void(const std::string&)> onEdit);
    // A label for a box's unit at (row, col) of grid.
    static QLabel* Unit(QWidget* parent, QGridLayout* grid, int row, int col);

    ISettingsStore& settings_;
    IMessageBox& box_;
    IOpPanelHost& host_;
    EditingChoices& choices_;
    OperationPanel panel_;
    QLabel* msgPath_;

    QWidget* selectRow_ = nullptr;  // fra_Select and fra_Queue
    QWidget* panelArea_ = nullptr;  // fraOP, fraTool, fraOptions, MsgPath, the two buttons
    std::array<QRadioButton*, kUserSlotCount> optPathShape_{};
    std::array<QPushButton*, kOpTypeCount> butSelOp_{};
    std::array<QLabel*, 6> labSelop_{};
    QLabel* labOpWhy_ = nullptr;  // why the shown operations that are off are off

    QGroupBox* fraOP_ = nullptr;
    std::array<QLabel*, 5> labopinput_{};
    std::array<QLineEdit*, 5> txtopinput_{};
    std::array<QLabel*, 5> labopunit_{};
    // The units of the approach, scaling and offset boxes, by the boxes'
    // captions.
    std::vector<std::pair<QLabel*, std::string>> unitLabels_;
    QGroupBox *fraPA_ = nullptr, *fraSequence_ = nullptr, *fraScale_ = nullptr, *fraOff_ = nullptr;
    QCheckBox* chkPAenable_ = nullptr;
    std::array<QLineEdit*, 3> txtPA_{};
    std::vector<QRadioButton*> optSequence_, optStrategy_, optMillingtype_;
    std::array<QLineEdit*, 4> txtScale_{};
    QCheckBox* chkScaleLockAspect_ = nullptr;
    QLineEdit *txtSeg_ = nullptr, *txtSegPct_ = nullptr, *txtLeave_ = nullptr;
    QLabel* labSeg_ = nullptr;  // the lead segment, beside its buttons
    QWidget* picMilltype_ = nullptr;
    QLabel* labWrap_ = nullptr;

    ToolPanelWidget* fraTool_ = nullptr;
    QGroupBox* fraOptions_ = nullptr;
    QCheckBox *chkFlood_ = nullptr, *chkMist_ = nullptr;
    QPushButton *butCanOP_ = nullptr, *butAdd2Q_ = nullptr;
    bool showing_ = false;
    bool slotChosen_ = false;  // an optPathShape option shows as chosen
};

}  // namespace morv
