/*
 * Runs two dialogs of the queue: one picks a shape slot for a duplicated entry, the other shows an
 * entry's raw fields and can write them back. The first passes each choice to chooser_, mirrors
 * its status in the label and the OK button, and leaves the answer in result_ for Choose to
 * return. The second builds its controls from the RawEntryFields table, and controls_, the loaded
 * values and Values() all rely on that table's order. Its "Apply" button tracks unsaved edits:
 * Changed enables it, and ShowEntry or a successful apply disables it.
 */
#include "ops/qt/queue_windows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/queue_list.h"
#include "ops/qt/ops_widgets.h"
#include "ops/raw_entry.h"

namespace morv {

// ---- frmDupMQ ---------------------------------------------------------------

DupWindow::DupWindow(int opType, int slot, QWidget* owner) : QDialog(owner), chooser_(slot, opType) {
    setObjectName("frmDupMQ");
    setWindowTitle("Duplicate Machine Queue Entry");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        "The current Machine queue entry is based on a global shape. You may keep the same shape number in the "
        "duplicated queue entry or optionally you may change it to any other valid global shape that currently "
        "exists. All other values in the new duplicate enrty will be copied from the enrty being duplicated.",
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    // Position i in options_ is slot i, which lets CheckIndex select by slot number.
    for (int i = 0; i < kUserSlotCount; ++i) {
        auto* b = new QRadioButton(QString::number(i), this);
        b->setObjectName("optPathShape_" + QString::number(i));
        connect(b, &QRadioButton::clicked, this, [this, i] { ChooseSlot(i); });
        row->addWidget(b);
        options_.push_back(b);
    }
    layout->addLayout(row);
    snstatus_ = new QLabel(this);
    snstatus_->setObjectName("snstatus");
    layout->addWidget(snstatus_);
    ok_ = Button("OK", "OKButton", this, [this] { CopyEntry(); });
    layout->addLayout(ButtonRow({}, {ok_, Button("Cancel", "CancelButton", this, [this] { CancelCopy(); })}));
    // On opening: the entry's own slot chosen, as a click on it.
    CheckIndex(options_, slot);
    // Checking a button in code emits no clicked signal, so the choice is made explicitly. It
    // comes last because it writes to snstatus_ and ok_, which must exist by then.
    ChooseSlot(slot);
}

void DupWindow::ChooseSlot(int index) {
    chooser_.ChooseSlot(index);
    snstatus_->setText(Q(chooser_.Status().text));
    // A slot the chooser does not approve can be looked at, with its status text, but not
    // confirmed.
    ok_->setEnabled(chooser_.Status().ok);
}

void DupWindow::CopyEntry() {
    // The result is stored before accept() ends the modal loop, after which Choose reads it.
    result_ = chooser_.Accept();
    accept();
}

void DupWindow::CancelCopy() {
    result_ = DupChooser::Cancel();
    reject();
}

int DupWindow::Choose() {
    // Escape and the close box end the dialog without CancelCopy, so this reset is also what keeps
    // a slot from an earlier run from being returned.
    result_ = -1;  // the close box cancels, like Cancel
    exec();
    return result_;
}

// ---- frmQentry --------------------------------------------------------------

QueueEntryWindow::QueueEntryWindow(MachineQueue& queue, IQueueHost& host, IMessageBox& box, QWidget* owner)
    : QDialog(owner), queue_(queue), host_(host), box_(box) {
    setObjectName("frmQentry");
    setWindowTitle("Queue Entry");
    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    const auto& fields = RawEntryFields();
    // The left column: the first 13 fields and the four scale fields.
    auto inLeft = [](std::size_t i) { return i < 13 || i >= 23; };
    // Indexes 0 to 12 and from 23 on go left, 13 to 22 go right. controls_ takes every control in
    // table order whatever its column.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QWidget* w;
        if (fields[i].kind == RawField::Flag) {
            auto* c = new QCheckBox(this);
            connect(c, &QCheckBox::clicked, this, [this] { Changed(); });
            w = c;
        } else {
            auto* e = new QLineEdit(this);
            // Unlike a check box's clicked, textChanged also fires when the program sets the text,
            // so ShowEntry has to disable "Apply" after filling the boxes.
            connect(e, &QLineEdit::textChanged, this, [this] { Changed(); });
            w = e;
        }
        w->setObjectName(fields[i].control);
        // Fields start read-only; ShowEntry enables them once editing is unlocked.
        w->setEnabled(false);
        (inLeft(i) ? left : right)->addRow(fields[i].caption, w);
        controls_.push_back(w);
    }
    apply_ = Button("Apply", "Command1", this, [this] { ApplyEntry(); });
    apply_->setVisible(false);
    auto* close = Button("Close", "Command2", this, [this] { CloseWindow(); });
    auto* rightSide = new QVBoxLayout;
    rightSide->addLayout(right);
    rightSide->addStretch();
    rightSide->addLayout(ButtonRow({}, {apply_, close}));
    columns->addLayout(left);
    columns->addLayout(rightSide);
    setLayout(columns);
    // Tab order: down the left column, down the right, then the buttons.
    QWidget* prev = nullptr;
    // Two passes over the same table, one for each column, chain every control to the one before
    // it.
    for (bool leftColumn : {true, false})
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (inLeft(i) != leftColumn) continue;
            if (prev) setTabOrder(prev, controls_[i]);
            prev = controls_[i];
        }
    setTabOrder(prev, apply_);
    setTabOrder(apply_, close);
    // Needs the controls and apply_ in place, so it ends the construction.
    ShowEntry();
}

// Loads the highlighted entry into the boxes and offers editing if it is unlocked. It only ever
// enables: nothing here locks the fields again.
void QueueEntryWindow::ShowEntry() {
    if (queue_.EntryEditingUnlocked()) {
        for (QWidget* w : controls_) w->setEnabled(true);
        apply_->setVisible(true);
    }
    const int n = MQList.index;
    // With no valid highlight, such as index -1, the boxes keep what they show.
    if (n >= 0 && n < kQueueSize) {
        const auto values = LoadRawEntry(MQ[static_cast<std::size_t>(n)]);
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            // Exactly "1" ticks the box; any other value clears it. Values() writes the same "1"
            // and "0" back.
            if (auto* c = qobject_cast<QCheckBox*>(controls_[i])) c->setChecked(values[i] == "1");
            else static_cast<QLineEdit*>(controls_[i])->setText(Q(values[i]));
        }
    }
    // Must stay after the loop: each changed text has just enabled "Apply" through Changed.
    apply_->setEnabled(false);
}

std::vector<std::string> QueueEntryWindow::Values() const {
    std::vector<std::string> v;
    for (QWidget* w : controls_) {
        if (auto* c = qobject_cast<QCheckBox*>(w)) v.push_back(c->isChecked() ? "1" : "0");
        else v.push_back(S(static_cast<QLineEdit*>(w)->text()));
    }
    return v;
}

void QueueEntryWindow::Changed() { apply_->setEnabled(true); }

void QueueEntryWindow::ApplyEntry() {
    // When the apply is refused the button stays enabled and the boxes keep their texts, so the
    // user can correct them and try again.
    if (QueueEntryApply(Values(), queue_, host_, box_)) apply_->setEnabled(false);
}

// Edits that were not applied are dropped without a question.
void QueueEntryWindow::CloseWindow() { reject(); }

}  // namespace morv
