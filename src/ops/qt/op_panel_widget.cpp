/*
 * Builds the operation page out of Qt controls and keeps it in step with the logic object panel_.
 * A user action goes through Run, which applies the change to panel_ or asks host_ for it, and
 * then Show writes the resulting state back to the controls. showing_ is set during that write, so
 * signals it causes are not taken for user input. Typed text reaches panel_ at once, while the
 * refresh it calls for waits until CommitTyped. The constructor must build the frames before its
 * first Show, which uses their pointers.
 */
#include "ops/qt/op_panel_widget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "ops/qt/tool_panel_widget.h"
#include "ops/qt/tool_zero_window.h"
#include "platform/message_box.h"

namespace morv {

namespace {

// Offset, thread milling, tapping head and spline are never offered: their
// editors open only for a stored entry of theirs loaded back.
bool NeverOffered(int op) { return op == opOffset || op == opThreadMill || op == opTapHead || op == opSpline; }

// Where each operation button and group label sits: column, row (1-based).
struct Place {
    // The order is column first, while QGridLayout::addWidget takes the row first, so the callers
    // swap the two.
    int col, row;
};
// Indexed by operation number, so a new operation needs its place at the same position. Operation
// 0 with {3, 4} lands in column 3, row 4, below the label "Legacy" at {3, 3}.
constexpr Place kButtonPlace[kOpTypeCount] = {
    {3, 4}, {3, 5}, {1, 2}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 2}, {1, 4}, {1, 5}, {3, 6}, {4, 3}, {4, 2}, {4, 5}, {4, 4},
};
constexpr const char* kLabelCaption[6] = {"General", "Rotary", "Drill", "Other", "Legacy", "Generators"};
constexpr Place kLabelPlace[6] = {{1, 1}, {1, 3}, {2, 1}, {3, 1}, {3, 3}, {4, 1}};

// Show runs after each accepted keystroke. setText moves the cursor to the end of the box, so
// rewriting equal text would throw the cursor out of place while the user types in the middle of a
// value.
void SetText(QLineEdit* e, const std::string& text) {
    const QString q = Q(text);
    if (e->text() != q) e->setText(q);
}

// A real change emits toggled, and the handler connected to it comes back to Run, which returns at
// once because showing_ is set.
void SetChecked(QAbstractButton* b, bool on) {
    if (b->isChecked() != on) b->setChecked(on);
}

}  // namespace

// The common path of the control handlers: trace, run the change, show the result. A call that
// arrives while Show is writing the controls is dropped whole, f included. showing_ is set only
// inside Show, so a Run started from within f still works; it shows the state itself, and the
// outer one then shows it again.
template <class F>
void OpPanelWidget::Run(const char* name, F&& f) {
    if (showing_) return;
    MORV_TRACE(name);
    RunCommand(std::forward<F>(f));
    Show();
}

// The widget and panel_ work on the caller's settings, box, host and choices by reference, so
// these must outlive the widget.
OpPanelWidget::OpPanelWidget(ISettingsStore& settings, const ToolLibrary& lib, IMessageBox& box, IOpPanelHost& host,
                             EditingChoices& choices, QLabel* msgPath, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      box_(box),
      host_(host),
      choices_(choices),
      panel_(settings, lib, host, choices),
      msgPath_(msgPath) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    selectRow_ = new QWidget(this);
    // The layout has to exist before BuildSelectFrame and AddQueueFrame, since both add their
    // frame through the row's layout().
    auto* selectLayout = new QHBoxLayout(selectRow_);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    BuildSelectFrame(selectRow_);
    layout->addWidget(selectRow_);

    panelArea_ = new QWidget(this);
    panelArea_->setObjectName("OperationPanel");
    auto* grid = new QGridLayout(panelArea_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(BuildOpFrame(panelArea_), 0, 0);
    grid->addWidget(BuildToolFrame(panelArea_), 0, 1);
    fraOptions_ = new QGroupBox("Options", panelArea_);
    fraOptions_->setObjectName("fraOptions");
    auto* opts = new QVBoxLayout(fraOptions_);
    chkFlood_ = new QCheckBox("Flood", fraOptions_);
    chkFlood_->setObjectName("chkFlood");
    chkMist_ = new QCheckBox("Mist", fraOptions_);
    chkMist_->setObjectName("chkMist");
    opts->addWidget(chkFlood_);
    opts->addWidget(chkMist_);
    opts->addStretch();
    // toggled fires for setChecked from Show as well as for a click, so these two handlers depend
    // on the showing_ test in Run.
    connect(chkFlood_, &QCheckBox::toggled, this, [this](bool on) { Run("chkFlood_Click", [&] { panel_.flood = on; }); });
    connect(chkMist_, &QCheckBox::toggled, this, [this](bool on) { Run("chkMist_Click", [&] { panel_.mist = on; }); });
    grid->addWidget(fraOptions_, 0, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    auto* bottom = new QHBoxLayout;
    if (msgPath_) {
        // The label comes from the caller, but from here on panelArea_ is its parent, hides it
        // along with itself and deletes it.
        msgPath_->setParent(panelArea_);
        bottom->addWidget(msgPath_, 1);
    }
    butCanOP_ = Button("Cancel", "butCanOP", panelArea_, [this] {
        Run("butCanOP_Click", [&] {
            host_.CancelOperation();
        });
    });
    butAdd2Q_ = Button(kAddCaption, "butAdd2Q", panelArea_, [this] {
        Run("butAdd2Q_Click", [&] {
            // A local copy, so the values handed to the queue stay whole even if the panel is
            // emptied during the add.
            const QueuePanel values = panel_.Values();
            // A refusal the values found shows before the label flashes.
            if (msgPath_) msgPath_->setText(Q(values.op.MsgPath));
            host_.AddToQueue(values);
        });
    });
    bottom->addWidget(butCanOP_);
    bottom->addWidget(butAdd2Q_);
    // Row 1 spans the three columns that hold the operation, tool and option frames in row 0.
    grid->addLayout(bottom, 1, 0, 1, 3);
    layout->addWidget(panelArea_);
    layout->addStretch(1);
    // The frames exist by now. This first call fills the captions, units and visibility that the
    // build methods left open.
    Show();
}

OpPanelWidget::~OpPanelWidget() = default;

// The frame becomes a child of selectRow_, so Show hides and shows it together with the select
// frame. It lands to the right of that frame, which the constructor added first.
void OpPanelWidget::AddQueueFrame(QWidget* frame) {
    frame->setParent(selectRow_);
    selectRow_->layout()->addWidget(frame);
}

// The label starts without text; Show fills it through InputUnit, so it follows a change of units.
QLabel* OpPanelWidget::Unit(QWidget* parent, QGridLayout* grid, int row, int col) {
    auto* l = new QLabel(parent);
    grid->addWidget(l, row, col);
    return l;
}

// Makes a value box whose typed text goes to onEdit. The handler keeps the name pointer, not a
// copy, so name must live as long as the box; the callers pass string literals.
QLineEdit* OpPanelWidget::Box(const char* name, QWidget* parent, std::function<void(const std::string&)> onEdit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(60);
    e->setMaximumWidth(90);
    // A keystroke changes the value; its preview waits for the commit.
    connect(e, &QLineEdit::textEdited, this, [this, name, onEdit = std::move(onEdit)](const QString& t) {
        Run(name, [&] { panel_.Typing([&] { onEdit(S(t)); }); });
    });
    // Return and loss of focus both end here, and CommitTyped sorts out whether a refresh is
    // waiting.
    connect(e, &QLineEdit::editingFinished, this, &OpPanelWidget::CommitTyped);
    return e;
}

void OpPanelWidget::BuildSelectFrame(QWidget* parent) {
    auto* fra = new QGroupBox("Select Shape and Operation", parent);
    fra->setObjectName("fra_Select");
    fra->setMinimumWidth(440);
    auto* v = new QVBoxLayout(fra);
    auto* slotRow = new QHBoxLayout;
    auto* slotGroup = new QButtonGroup(fra);
    for (int i = 0; i < kUserSlotCount; ++i) {
        auto* b = new QRadioButton(QString::number(i), fra);
        b->setObjectName(QString("optPathShape_%1").arg(i));
        slotGroup->addButton(b, i);
        slotRow->addWidget(b);
        optPathShape_[static_cast<std::size_t>(i)] = b;
        // clicked, unlike toggled, does not fire when code sets the button. Show can therefore
        // mark a slot without choosing it again.
        connect(b, &QRadioButton::clicked, this, [this, i] { ChooseSlot(i); });
    }
    slotRow->addStretch();
    v->addLayout(slotRow);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(kLabelCaption[i], fra);
        l->setObjectName(QString("labSelop_%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, kLabelPlace[i].row, kLabelPlace[i].col);
        labSelop_[static_cast<std::size_t>(i)] = l;
    }
    for (int op = 0; op < kOpTypeCount; ++op) {
        auto* b = Button(OpButtonCaption(op), "", fra, [this, op] { SelectOperation(op); });
        // The number in the name is the operation number, which is also the index into butSelOp_
        // and kButtonPlace.
        b->setObjectName(QString("butSelOp_%1").arg(op));
        grid->addWidget(b, kButtonPlace[op].row, kButtonPlace[op].col);
        butSelOp_[static_cast<std::size_t>(op)] = b;
        if (NeverOffered(op)) b->hide();
    }
    v->addLayout(grid);
    // Why the profiles are off, when the slot does not allow them.
    labOpWhy_ = new QLabel(fra);
    labOpWhy_->setObjectName("labOpWhy");
    labOpWhy_->setWordWrap(true);
    v->addWidget(labOpWhy_);
    v->addStretch();
    // Needs a parent that already has a layout.
    parent->layout()->addWidget(fra);
}

QWidget* OpPanelWidget::BuildOpFrame(QWidget* parent) {
    fraOP_ = new QGroupBox(parent);
    fraOP_->setObjectName("fraOP");
    auto* h = new QHBoxLayout(fraOP_);
    h->addLayout(BuildInputs(fraOP_));
    // Side by side, so that the panel stays low. A braced list is evaluated
    // in order: the frames are made left to right.
    for (QWidget* frame : {BuildApproachFrame(fraOP_), BuildSequenceFrame(fraOP_), BuildScaleFrame(fraOP_),
                           BuildOffsetFrame(fraOP_)})
        h->addWidget(frame, 0, Qt::AlignTop);
    h->addStretch();
    return fraOP_;
}

// Lays out five rows of label, box and unit, with the milling type below them. Labels and units
// stay blank here because their meaning changes with the operation; Show takes them from the
// panel's layout.
QGridLayout* OpPanelWidget::BuildInputs(QWidget* frame) {
    auto* inputs = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(frame);
        l->setObjectName(QString("labopinput_%1").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        static const char* names[5] = {"txtopinput_0", "txtopinput_1", "txtopinput_2", "txtopinput_3", "txtopinput_4"};
        // The box passes its row number, and panel_ decides what value that row stands for in the
        // current operation.
        auto* e = Box(names[i], frame, [this, i](const std::string& t) { panel_.SetOperationValue(i, t); });
        inputs->addWidget(l, i, 0);
        inputs->addWidget(e, i, 1);
        labopinput_[static_cast<std::size_t>(i)] = l;
        txtopinput_[static_cast<std::size_t>(i)] = e;
        labopunit_[static_cast<std::size_t>(i)] = Unit(frame, inputs, i, 2);
        labopunit_[static_cast<std::size_t>(i)]->setObjectName(QString("labopunit_%1").arg(i));
    }
    inputs->addWidget(BuildMillTypeRow(frame), 5, 0, 1, 3);
    // The empty row 6 takes up spare height, so the rows above stay together at the top.
    inputs->setRowStretch(6, 1);
    return inputs;
}

QWidget* OpPanelWidget::BuildMillTypeRow(QWidget* parent) {
    picMilltype_ = new QWidget(parent);
    picMilltype_->setObjectName("picMilltypecontainer");
    auto* mt = new QHBoxLayout(picMilltype_);
    mt->setContentsMargins(0, 0, 0, 0);
    labWrap_ = new QLabel("Wrap axis", picMilltype_);
    labWrap_->setObjectName("labWrap");
    mt->addWidget(labWrap_);
    // The two options in one row.
    auto* mtGroup = new QButtonGroup(picMilltype_);
    optMillingtype_.clear();
    for (int i = 0; i < 2; ++i) {
        // These captions are only a start: Show replaces them with the layout's milltypeCaptions.
        auto* b = new QRadioButton(i == 0 ? "Conv." : "Climb", picMilltype_);
        b->setObjectName(QString("optMillingtype_%1").arg(i));
        mtGroup->addButton(b, i);
        mt->addWidget(b);
        // The position in the vector is the value given to SetMillType, and Show marks the button
        // at index panel_.millType, so the order must stay.
        optMillingtype_.push_back(b);
    }
    mt->addStretch();
    for (int i = 0; i < 2; ++i) {
        connect(optMillingtype_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run("optMillingtype_Click", [&] { panel_.SetMillType(i); }); });
    }
    return picMilltype_;
}

QGroupBox* OpPanelWidget::BuildApproachFrame(QWidget* parent) {
    fraPA_ = new QGroupBox("Precision Approach", parent);
    fraPA_->setObjectName("fraPA");
    auto* pa = new QGridLayout(fraPA_);
    chkPAenable_ = new QCheckBox("Enable", fraPA_);
    chkPAenable_->setObjectName("chkPAenable");
    connect(chkPAenable_, &QCheckBox::toggled, this,
            [this](bool on) { Run("chkPAenable_Click", [&] { panel_.EnableApproach(on); }); });
    pa->addWidget(chkPAenable_, 0, 0, 1, 2);
    const char* paNames[3] = {"txtPA_0", "txtPA_1", "txtPA_2"};
    for (int i = 0; i < 3; ++i) {
        pa->addWidget(new QLabel(kPaCaptions[static_cast<std::size_t>(i)], fraPA_), i + 1, 0);
        txtPA_[static_cast<std::size_t>(i)] =
            Box(paNames[i], fraPA_, [this, i](const std::string& t) { panel_.SetApproachValue(i, t); });
        pa->addWidget(txtPA_[static_cast<std::size_t>(i)], i + 1, 1);
        // The pair keeps the caption because Show derives the unit from it. A unit label left out
        // of unitLabels_ would stay blank.
        unitLabels_.emplace_back(Unit(fraPA_, pa, i + 1, 2), kPaCaptions[static_cast<std::size_t>(i)]);
    }
    return fraPA_;
}

QGroupBox* OpPanelWidget::BuildSequenceFrame(QWidget* parent) {
    // Option 1 above option 0.
    fraSequence_ = OptionGroup("Sequence", "optSequence", {"All seg. per step", "Each seg. to depth"}, optSequence_, parent);
    fraSequence_->setObjectName("fraSequence");
    if (auto* l = static_cast<QVBoxLayout*>(fraSequence_->layout())) {
        // Taking the button out and adding it again moves it to the end of the layout without
        // deleting it. Its index does not change: optSequence_[0] still sets sequence 0, although
        // it now stands below option 1.
        l->removeWidget(optSequence_[0]);
        l->addWidget(optSequence_[0]);
    }
    for (int i = 0; i < 2; ++i) {
        connect(optSequence_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run("optSequence_Click", [&] { panel_.sequence = i; }); });
    }
    return fraSequence_;
}

QGroupBox* OpPanelWidget::BuildScaleFrame(QWidget* parent) {
    fraScale_ = new QGroupBox("Scaling", parent);
    fraScale_->setObjectName("fraScale");
    auto* sc = new QGridLayout(fraScale_);
    const char* scNames[4] = {"txtScale1", "txtScale2", "txtScale3", "txtScale4"};
    // Covers the first three boxes. The fourth belongs to the aspect lock and is made further
    // down, with its own setter and no unit label.
    for (int i = 0; i < 3; ++i) {
        sc->addWidget(new QLabel(kScaleCaptions[static_cast<std::size_t>(i)], fraScale_), i, 0);
        txtScale_[static_cast<std::size_t>(i)] =
            Box(scNames[i], fraScale_, [this, i](const std::string& t) { panel_.SetScaleBox(i, t); });
        sc->addWidget(txtScale_[static_cast<std::size_t>(i)], i, 1);
        unitLabels_.emplace_back(Unit(fraScale_, sc, i, 2), kScaleCaptions[static_cast<std::size_t>(i)]);
    }
    auto* reset = Button("Reset", "butScaleReset", fraScale_,
                         [this] { Run("butScaleReset_Click", [&] { panel_.ResetScale(); }); });
    auto* calc = Button("Calc", "butScaleCalc", fraScale_, [this] {
        Run("butScaleCalc_Click", [&] {
            // The result says how often the label blinks; with flashes at 0 the loop does nothing.
            // The message is put on the label here because Show refreshes it only after this
            // handler is done.
            const ScaleCalcResult r = panel_.CalculateScale();
            for (int i = 0; i < r.flashes; ++i) {
                msgPath_->setText(Q(panel_.boxes.MsgPath));
                host_.FlashCaption();
            }
        });
    });
    sc->addWidget(reset, 0, 3);
    sc->addWidget(calc, 1, 3);
    chkScaleLockAspect_ = new QCheckBox("Lock Aspect", fraScale_);
    chkScaleLockAspect_->setObjectName("chkScaleLockAspect");
    connect(chkScaleLockAspect_, &QCheckBox::toggled, this,
            [this](bool on) { Run("chkScaleLockAspect_Click", [&] { panel_.LockScaleAspect(on); }); });
    // Stored at index 3 beside the scale boxes, so that Show can enable the four in one loop; its
    // text comes from boxes.scale4, not from panel_.scale.
    txtScale_[3] = Box(scNames[3], fraScale_, [this](const std::string& t) { panel_.SetSecondScaleRatio(t); });
    sc->addWidget(chkScaleLockAspect_, 3, 0);
    sc->addWidget(txtScale_[3], 3, 1);
    return fraScale_;
}

QGroupBox* OpPanelWidget::BuildOffsetFrame(QWidget* parent) {
    fraOff_ = new QGroupBox("Offset compensation", parent);
    fraOff_->setObjectName("fraOff");
    auto* off = new QGridLayout(fraOff_);
    // Fills grid rows 0 and 1 of fraOff_, which must already be set. The stock row follows in row
    // 2, and the strategy group stands to the right across four rows.
    AddLeadRows(off);
    off->addWidget(new QLabel("Stock to leave", fraOff_), 2, 0, 1, 3);
    txtLeave_ = Box("txtLeave", fraOff_, [this](const std::string& t) { panel_.SetStockLeave(t); });
    off->addWidget(txtLeave_, 2, 3);
    unitLabels_.emplace_back(Unit(fraOff_, off, 2, 4), "Stock to leave");
    auto* strategy = OptionGroup("Strategy", "optStrategy", {"At Safe Z", "First/Last pass", "Every pass"}, optStrategy_, fraOff_);
    strategy->setObjectName("fraStrategy");
    for (int i = 0; i < 3; ++i) {
        connect(optStrategy_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run("optStrategy_Click", [&] { panel_.SetStrategy(i); }); });
    }
    off->addWidget(strategy, 0, 5, 4, 1, Qt::AlignTop);
    return fraOff_;
}

void OpPanelWidget::AddLeadRows(QGridLayout* off) {
    // The lead-in segment.
    off->addWidget(new QLabel("Segment", fraOff_), 0, 0);
    off->addWidget(Button("--", "butSegDn", fraOff_, [this] { Run("butSegDn_Click", [&] { panel_.PreviousLeadSegment(); }); }), 0, 1);
    off->addWidget(Button("+", "butSegUp", fraOff_, [this] { Run("butSegUp_Click", [&] { panel_.NextLeadSegment(); }); }), 0, 2);
    txtSeg_ = new QLineEdit(fraOff_);
    txtSeg_->setObjectName("txtSeg");
    // This box only holds the segment number. It stays hidden and disabled, and labSeg_ shows the
    // segment's text in the same grid cell.
    txtSeg_->setEnabled(false);
    txtSeg_->hide();
    off->addWidget(txtSeg_, 0, 3);
    // The segment the leads start at, which the preview marks.
    labSeg_ = new QLabel(fraOff_);
    labSeg_->setObjectName("labSeg");
    off->addWidget(labSeg_, 0, 3, 1, 2);
    // Runs before the percentage buttons are made, so it narrows just the two segment buttons. The
    // percentage buttons get the same width in their own loop.
    for (auto* b : fraOff_->findChildren<QPushButton*>()) b->setMaximumWidth(32);
    // Its percentage, which steps on mouse down; Shift with the left button
    // steps by 1.
    off->addWidget(new QLabel("Seg %", fraOff_), 1, 0);
    auto pctButton = [this](const char* caption, const char* name, bool up) {
        auto* b = new QPushButton(caption, fraOff_);
        b->setObjectName(name);
        // The press itself makes the step, without waiting for the release.
        connect(b, &QPushButton::pressed, this, [this, up] {
            // Both conditions must hold. Pressing the button with the space bar while Shift is
            // down has no left mouse button, so it takes the normal step.
            const bool fine = (QApplication::keyboardModifiers() & Qt::ShiftModifier) &&
                              (QApplication::mouseButtons() & Qt::LeftButton);
            Run(up ? "butSegPctUp_MouseDown" : "butSegPctDn_MouseDown", [&] {
                if (up) panel_.LeadPercentUp(fine);
                else panel_.LeadPercentDown(fine);
            });
        });
        return b;
    };
    for (auto* b : {pctButton("--", "butSegPctDn", false), pctButton("+", "butSegPctUp", true)}) {
        b->setMaximumWidth(32);
        // The column is picked by object name, 1 for down and 2 for up, which puts the buttons
        // under those of the segment row. Renaming "butSegPctDn" means changing this test too.
        off->addWidget(b, 1, b->objectName() == "butSegPctDn" ? 1 : 2);
    }
    txtSegPct_ = Box("txtSegPct", fraOff_, [this](const std::string& t) { panel_.SetLeadPercent(t); });
    // Box sets a minimum of 60; this lowers it for the narrow percentage column.
    txtSegPct_->setMinimumWidth(36);
    off->addWidget(txtSegPct_, 1, 3);
}

QWidget* OpPanelWidget::BuildToolFrame(QWidget* parent) {
    // The tool panel gets two ways back into this class. Finished actions go through Run alone,
    // while typed values are also wrapped in Typing, so their refresh waits as it does for the
    // boxes made by Box. Both get the showing_ test and the Show that follows.
    fraTool_ = new ToolPanelWidget(
        panel_.tool, settings_, box_, [this](const char* name, const std::function<void()>& f) { Run(name, f); }, parent,
        [this](const char* name, const std::function<void()>& f) { Run(name, [&] { panel_.Typing(f); }); });
    connect(fraTool_, &ToolPanelWidget::valueCommitted, this, &OpPanelWidget::CommitTyped);
    // As wide as its labels, boxes and buttons need (with the "Calc"
    // buttons shown too): the window widens to show the page whole.
    return fraTool_;
}

// ---- handlers ----

void OpPanelWidget::SelectOperation(int index) {
    bool editor = false;
    Run("butSelOp_Click", [&] { editor = panel_.SelectOperation(index) == SelOpAction::Editor; });
    if (editor) OpenEditor(index, false);
    host_.RebuildIndicators();
}

// Runs the modal editor, then shows again what was current before it: the highlighted queue entry
// if there is one, otherwise the chosen slot.
void OpPanelWidget::OpenEditor(int op, bool reedit) {
    MORV_TRACE("OpenEditor");
    // The main view pauses while a modal editor is open and comes back on
    // every way out, a failure included.
    struct Pause {
        IOpPanelHost& h;
        explicit Pause(IOpPanelHost& host) : h(host) { h.PauseForEditor(); }
        ~Pause() { h.ResumeAfterEditor(); }
    };
    RunCommand([&] {
        // The guard ends with this lambda, so the view has resumed before the refresh below
        // starts.
        Pause pause(host_);
        host_.ShowEditor(op, reedit);
    });
    Run("OpenEditor", [&] {
        // A highlighted entry wins over the slot. Index 0 is already an entry; a negative index
        // means none, and then pathShape has to lie in 0 to kUserSlotCount - 1 to be used.
        if (MQList.index >= 0) host_.ShowQueueEntry();
        else if (choices_.pathShape >= 0 && choices_.pathShape < kUserSlotCount) {
            slotChosen_ = true;
            // Calls the logic directly, as ChooseSlot of this class would first clear the queue
            // highlight.
            panel_.ChooseSlot(choices_.pathShape);
        }
    });
}

void OpPanelWidget::ChooseSlot(int index) {
    // The queue loses its highlight and its entry buttons go off.
    host_.ClearQueueHighlight();
    // Set before Run, because the Show at its end marks the slot's option only when this flag is
    // true.
    slotChosen_ = true;
    Run("optPathShape_Click", [&] { panel_.ChooseSlot(index); });
}

// Only the mark goes: choices_.pathShape keeps its value, and Show passes -1 for the chosen option
// while the flag is false.
void OpPanelWidget::ClearSlotChoice() {
    slotChosen_ = false;
    Show();
}

void OpPanelWidget::SetSlotOptions(const std::array<bool, kUserSlotCount>& enabled, int chosen) {
    for (int i = 0; i < kUserSlotCount; ++i) optPathShape_[static_cast<std::size_t>(i)]->setEnabled(enabled[static_cast<std::size_t>(i)]);
    // Runs even when the slot is the one already chosen, so a call here also clears the queue
    // highlight.
    ChooseSlot(chosen);
}

// Passes the mouse button and shift state on to the logic, which picks the action. The action is
// also returned, so the caller can react to it; it is Nothing when Run drops the call.
EditAction OpPanelWidget::EditQueueEntry(int button, int shift) {
    EditAction a = EditAction::Nothing;
    Run("butMQEdit_MouseDown", [&] { a = panel_.EditQueueEntry(button, shift, MQ, MQList.index); });
    // opType is read after Run, so a type that the logic has just set for the entry is the one
    // whose editor opens.
    if (a == EditAction::Editor) OpenEditor(choices_.opType, true);
    host_.RebuildIndicators();
    return a;
}

void OpPanelWidget::CommitTyped() {
    // Focus can leave a box in which nothing was typed, and then there is nothing to commit.
    // Hiding a focused box inside Show can also end its editing. Both cases return here, before
    // the wait is displayed, and not only in Run.
    if (!panel_.RefreshPending() || showing_) return;
    WorkingOutThePreview(msgPath_, [&] { Run("CommitTyped", [&] { panel_.Commit(); }); });
}

void OpPanelWidget::ClearHidePanel() { Run("ClearHidePanel", [&] { panel_.ClearHidePanel(); }); }

// ---- the state on the controls ----

void OpPanelWidget::Show() {
    showing_ = true;
    const PanelLayout& L = panel_.layout;
    const OpPanel& b = panel_.boxes;
    // The two areas exclude each other: panelShown decides which one takes the page.
    selectRow_->setVisible(!L.panelShown);
    panelArea_->setVisible(L.panelShown);
    // An index of -1 stands for no option, which is the case while a queue entry is shown instead
    // of a slot.
    CheckIndex(std::vector<QRadioButton*>(optPathShape_.begin(), optPathShape_.end()),
               slotChosen_ ? choices_.pathShape : -1);
    // Only operations 0 to 9 follow the logic's shown and enabled flags. The later ones keep the
    // state they were built with, apart from the hide further down.
    for (std::size_t op = 0; op < 10; ++op) {
        butSelOp_[op]->setVisible(panel_.buttons.shown[op]);
        butSelOp_[op]->setEnabled(panel_.buttons.enabled[op]);
        butSelOp_[op]->setToolTip(Q(panel_.buttons.why[op]));
    }
    // The profiles' reason also stands below the buttons: a slot of chains
    // is mostly made for them. The others say theirs in their tool tips.
    const std::string why = panel_.buttons.shown[opOffsetOut] ? panel_.buttons.why[opOffsetOut] : "";
    labOpWhy_->setText(Q(why));
    labOpWhy_->setVisible(!why.empty());
    for (int op = 10; op < kOpTypeCount; ++op)
        if (NeverOffered(op)) butSelOp_[static_cast<std::size_t>(op)]->hide();
    for (int i = 0; i < 4; ++i) labSelop_[static_cast<std::size_t>(i)]->setVisible(panel_.buttons.labels[static_cast<std::size_t>(i)]);

    fraOP_->setTitle(Q(L.frameCaption));
    for (std::size_t i = 0; i < 5; ++i) {
        labopinput_[i]->setText(Q(L.labels[i]));
        labopinput_[i]->setVisible(L.inputShown[i]);
        txtopinput_[i]->setVisible(L.inputShown[i]);
        // The unit depends on the label text as well as the unit system, so it is worked out anew
        // whenever the operation changes the labels.
        labopunit_[i]->setText(Q(InputUnit(L.labels[i], L.units)));
        labopunit_[i]->setVisible(L.inputShown[i]);
        // Right after a keystroke the box usually holds this text already, and SetText then leaves
        // it alone.
        SetText(txtopinput_[i], b.opinput[i]);
    }
    for (const auto& [label, caption] : unitLabels_) label->setText(Q(InputUnit(caption, L.units)));
    picMilltype_->setVisible(L.milltypeShown);
    labWrap_->setVisible(L.wrapShown);
    for (std::size_t i = 0; i < 2; ++i) optMillingtype_[i]->setText(Q(L.milltypeCaptions[i]));
    CheckIndex(optMillingtype_, panel_.millType);
    fraPA_->setVisible(L.paShown);
    fraSequence_->setVisible(L.sequenceShown);
    fraScale_->setVisible(L.scaleShown);
    fraOff_->setVisible(L.offShown);
    SetChecked(chkPAenable_, b.paEnabled);
    for (std::size_t i = 0; i < 3; ++i) {
        SetText(txtPA_[i], b.pa[i]);
        txtPA_[i]->setEnabled(L.paBoxesEnabled);
        SetText(txtScale_[i], panel_.scale[i]);
    }
    SetText(txtScale_[3], b.scale4);
    for (std::size_t i = 0; i < 4; ++i) txtScale_[i]->setEnabled(L.scaleEnabled[i]);
    SetChecked(chkScaleLockAspect_, panel_.lockAspect);
    CheckIndex(optSequence_, panel_.sequence);
    CheckIndex(optStrategy_, panel_.strategy);
    SetText(txtSeg_, std::to_string(panel_.leadSeg));
    labSeg_->setText(Q(panel_.LeadSegmentText()));
    SetText(txtSegPct_, b.segPct);
    SetText(txtLeave_, b.leave);
    fraTool_->setVisible(L.toolShown);
    fraOptions_->setVisible(L.optionsShown);
    SetChecked(chkFlood_, panel_.flood);
    SetChecked(chkMist_, panel_.mist);
    butAdd2Q_->setText(Q(L.addCaption));
    // Replaces whatever a handler wrote on the label while it ran, so a lasting message has to
    // come out of StatusText.
    if (msgPath_) msgPath_->setText(Q(panel_.StatusText()));
    // Has to come before showing_ is cleared, so that signals from the tool panel's controls are
    // dropped by Run as well.
    ShowToolPanel();
    showing_ = false;
}

void OpPanelWidget::ShowToolPanel() {
    fraTool_->Show();
    // Whether the plunge part shows depends on the operation's layout, which the tool panel is not
    // given, so it is passed in here.
    fraTool_->ShowPlunge(panel_.layout.plungeShown);
}

}  // namespace morv
