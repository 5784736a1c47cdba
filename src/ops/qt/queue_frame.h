#pragma once
// The "Machine Queue" frame of the "Path" page: the check-box list listMQ
// over the queue and the queue's buttons. A thin view: every handler calls
// the queue logic, and ShowQueueList() shows MQList and the buttons' state
// again.
#include <QGroupBox>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace morv {

class IQueueHost;
class MachineQueue;
class ProgramOutput;

class QueueFrame : public QGroupBox {
    Q_OBJECT
public:
    QueueFrame(MachineQueue& queue, ProgramOutput& output, IQueueHost& host, QWidget* parent = nullptr);

    QListWidget* List() const { return listMQ_; }
    // A queue button by its name ("butMQup", "butGcodeM", ...).
    QPushButton* QueueButton(const char* name) const;

    // Shows MQList (texts, marks, highlight) and the buttons' state.
    void ShowQueueList();

    void ToggleDescriptions();
    void HighlightEntry(int row);
    void EntryChecked(QListWidgetItem* item);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    MachineQueue& queue_;
    ProgramOutput& output_;
    QListWidget* listMQ_ = nullptr;
    IQueueHost& host_;
    bool showing_ = false;
};

}  // namespace morv
