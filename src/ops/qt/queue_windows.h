#pragma once
// The small windows of the queue: "Duplicate Machine Queue Entry"
// (frmDupMQ) and the raw entry editor "Queue Entry" (frmQentry).
#include <QDialog>
#include <vector>

#include "ops/machine_queue.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morv {

class IMessageBox;

// Chooses the slot of a duplicate of an entry of type opType, starting at
// slot.
class DupWindow : public QDialog {
    Q_OBJECT
public:
    DupWindow(int opType, int slot, QWidget* owner = nullptr);
    // Shows the window modally: the chosen slot, or -1 when it was cancelled
    // or closed.
    int Choose();

    void ChooseSlot(int index);
    void CopyEntry();
    void CancelCopy();

private:
    DupChooser chooser_;
    std::vector<QRadioButton*> options_;
    QLabel* snstatus_ = nullptr;
    QPushButton* ok_ = nullptr;
    int result_ = -1;
};

// The raw fields of the highlighted entry; editable after the unlock
// gesture (MachineQueue::UnlockEntryEditing), with "Apply".
class QueueEntryWindow : public QDialog {
    Q_OBJECT
public:
    QueueEntryWindow(MachineQueue& queue, IQueueHost& host, IMessageBox& box, QWidget* owner = nullptr);

    void ShowEntry();
    void ApplyEntry();  // Apply
    void CloseWindow();  // Close
    // The boxes' values in table order (check boxes as "1" or "0").
    std::vector<std::string> Values() const;

private:
    void Changed();

    MachineQueue& queue_;
    IQueueHost& host_;
    IMessageBox& box_;
    std::vector<QWidget*> controls_;
    QPushButton* apply_ = nullptr;
};

}  // namespace morv
