/*
 * Shows the machine queue as a list with check boxes and turns clicks into calls on the queue, the
 * program output or the host. Data comes in through ShowQueueList, which copies MQList into the
 * list widget, and goes out through the list's signals to HighlightEntry and EntryChecked. The
 * flag showing_ separates the two directions, so that filling the list is not taken for user
 * input. Handlers here do not refresh the list themselves: a change in MQList is seen once
 * ShowQueueList runs again.
 */
#include "ops/qt/queue_frame.h"

#include <QGridLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/queue_list.h"
#include "ops/machine_queue.h"
#include "ops/program_output.h"
#include "ops/qt/ops_widgets.h"
#include "ops/raw_entry.h"

namespace morv {

namespace {
// The buttons that act on the highlighted entry.
constexpr const char* kEntryButtons[] = {"butMQup",   "butMQdown", "butMQmark", "butMQclear",
                                         "butMQEdit", "butMQDel",  "butMQView", "butMQdup"};
}  // namespace

// The queue, the output and the host are kept as references and used by the button handlers, so
// they must outlive the frame.
QueueFrame::QueueFrame(MachineQueue& queue, ProgramOutput& output, IQueueHost& host, QWidget* parent)
    : QGroupBox("Machine Queue", parent), queue_(queue), output_(output), host_(host) {
    setObjectName("fra_Queue");
    auto* layout = new QVBoxLayout(this);
    listMQ_ = new QListWidget(this);
    listMQ_->setObjectName("listMQ");
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    listMQ_->setFont(mono);
    layout->addWidget(listMQ_, 1);

    auto* grid = new QGridLayout;
    grid->addWidget(Button("Up", "butMQup", this, [this] { queue_.MoveEntryUp(); }), 0, 0);
    grid->addWidget(Button("Down", "butMQdown", this, [this] { queue_.MoveEntryDown(); }), 0, 1);
    grid->addWidget(Button("MarkAll", "butMQmark", this, [this] { queue_.CheckAll(); }), 0, 2);
    grid->addWidget(Button("ClearAll", "butMQclear", this, [this] { queue_.UncheckAll(); }), 0, 3);
    grid->addWidget(Button("Edit", "butMQEdit", this, [this] { host_.EditEntry(); }), 1, 0);
    grid->addWidget(Button("Del", "butMQDel", this, [this] { queue_.DeleteEntry(); }), 1, 1);
    grid->addWidget(Button("View", "butMQView", this, [this] { queue_.ViewEntry(); }), 1, 2);
    grid->addWidget(Button("Dup", "butMQdup", this, [this] { queue_.DuplicateEntry(); }), 1, 3);
    layout->addLayout(grid);
    layout->addWidget(Button("Back Plot", "butPlotMQ", this, [this] { output_.BackPlot(); }));
    layout->addWidget(Button("Show G-Code", "butGcodeP", this, [this] { output_.ShowProgram(); }));
    // The doubled '&' shows as one; a single one would mark a shortcut key.
    layout->addWidget(Button("Generate G-Code && Exit", "butGcodeM", this, [this] { output_.WriteProgramAndExit(); }));
    // Ctrl and Alt held on "Edit" unlock the raw entry editor for the run.
    QueueButton("butMQEdit")->installEventFilter(this);

    // This signal also comes from setCurrentRow in ShowQueueList, hence the showing_ test.
    connect(listMQ_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) HighlightEntry(row);
    });
    // A click on the row that is already current emits no currentRowChanged, so it is passed on
    // here.
    connect(listMQ_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!showing_ && listMQ_->row(item) == MQList.index) HighlightEntry(MQList.index);
    });
    // Emitted for a change of text or flags as well as of the check mark, so filling the list
    // would set it off for each row.
    connect(listMQ_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!showing_) EntryChecked(item);
    });
    // Must follow the creation of the buttons, because it looks them up by name and uses them.
    ShowQueueList();
}

// Gives null for an unknown name. ShowQueueList uses the result unchecked, so the names in
// kEntryButtons must match those given in the constructor.
QPushButton* QueueFrame::QueueButton(const char* name) const { return findChild<QPushButton*>(name); }

void QueueFrame::ShowQueueList() {
    showing_ = true;
    // Rows are added or removed at the end until the counts match, and the rest are reused: with 5
    // rows and 3 lines the last two go. takeItem gives up ownership, so the item has to be
    // deleted.
    const int n = static_cast<int>(MQList.lines.size());
    while (listMQ_->count() > n) delete listMQ_->takeItem(listMQ_->count() - 1);
    while (listMQ_->count() < n) {
        // Constructing the item with the list as parent appends it, which is what ends the loop.
        auto* item = new QListWidgetItem(listMQ_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    for (int i = 0; i < n; ++i) {
        const QueueLine& l = MQList.lines[static_cast<std::size_t>(i)];
        QListWidgetItem* item = listMQ_->item(i);
        item->setText(Q(l.text));
        item->setCheckState(l.checked ? Qt::Checked : Qt::Unchecked);
    }
    listMQ_->setCurrentRow(MQList.index);
    // Without a highlighted entry no row may look selected either.
    if (MQList.index < 0) listMQ_->clearSelection();
    // Only the buttons that act on an entry follow this state; the plot and G-code buttons stay as
    // they are.
    for (const char* name : kEntryButtons) QueueButton(name)->setEnabled(queue_.ButtonsEnabled());
    showing_ = false;
}

void QueueFrame::ToggleDescriptions() { queue_.ToggleDescriptionMode(); }

void QueueFrame::HighlightEntry(int row) { queue_.SetHighlight(row); }

void QueueFrame::EntryChecked(QListWidgetItem* item) {
    // The row number identifies the entry, so list rows and MQList.lines must keep the same order.
    queue_.CheckLine(listMQ_->row(item), item->checkState() == Qt::Checked);
}

void QueueFrame::mouseDoubleClickEvent(QMouseEvent* e) {
    ToggleDescriptions();
    // Accepting keeps the double-click from travelling on to the parent widget.
    e->accept();
}

// Sees the events of the "Edit" button before the button does. Returning true swallows the press,
// so the unlock gesture neither pushes the button nor opens the entry through the host. Shift held
// as well makes no difference, since only Ctrl and Alt are tested.
bool QueueFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        const auto mods = m->modifiers();
        if (m->button() == Qt::LeftButton && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) {
            queue_.UnlockEntryEditing();
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, e);
}

}  // namespace morv
