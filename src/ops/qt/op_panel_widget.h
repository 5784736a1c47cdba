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

class OpPanelWidget : public QWidget {
    Q_OBJECT
public:
    OpPanelWidget(ISettingsStore& settings, const ToolLibrary& lib, IMessageBox& box,
                  OperationPanel::PreviewFn preview, QLabel* msgPath, QWidget* parent = nullptr);
    ~OpPanelWidget() override;

    OperationPanel& Panel() { return panel_; }
    // Puts the queue frame beside "Select Shape and Operation": both give way
    // to the panel while an operation is set up.
    void AddQueueFrame(QWidget* frame);

    // What the panel reaches of the window and the queue.
    struct Hooks {
        std::function<bool(const QueuePanel&)> add;   // butAdd2Q: the queue writes the entry
        std::function<void()> cancel;                 // butCanOP: the queue's cancel
        std::function<void()> showEntry;              // MachineQueue::ShowHighlighted
        std::function<void()> clearQueueHighlight;    // before a slot is chosen
        std::function<void()> rebuildIndicators;      // heading, origin, segment arrows
        std::function<void()> flashCaption;           // blink MsgPath
        std::function<void()> pauseView;              // before a modal editor
        std::function<void()> resumeView;             // after it, on every path out
        // Shows the editor window of op (contour, assistants) modally; false
        // when this build has none for it.
        std::function<bool(int op)> openEditor;
        // Shows the editor of op (CurOpType) loaded with the highlighted
        // queue entry, in update mode; false when this build has none.
        std::function<bool(int op)> reeditEditor;
    };
    Hooks hooks;

    // Handlers of the controls (also driven by tests).
    void butSelOp_Click(int index);
    void optPathShape_Click(int index);
    // The queue's Edit button on its highlighted entry.
    void butMQEdit_MouseDown(int button, int shift);
    // The slot options of the "Path" page (enabled, the chosen one) and the
    // slot choice for it.
    void SetSlotOptions(const std::array<bool, kUserSlotCount>& enabled, int chosen);
    // No slot option chosen (a queue entry is shown instead).
    void ClearSlotChoice();
    // The queue emptied the panel (after an add or a cancel).
    void ClearHidePanel();

    // Shows the logic's state on the controls.
    void Show();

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
    OperationPanel panel_;
    QLabel* msgPath_;

    QWidget* selectRow_ = nullptr;  // fra_Select and fra_Queue
    QWidget* panelArea_ = nullptr;  // fraOP, fraTool, fraOptions, MsgPath, the two buttons
    std::array<QRadioButton*, kUserSlotCount> optPathShape_{};
    std::array<QPushButton*, kOpTypeCount> butSelOp_{};
    std::array<QLabel*, 6> labSelop_{};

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
