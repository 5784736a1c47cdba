/*
 * Shows the library's tools in a read-only grid and passes changes on to ToolEditWindow or the
 * library. Every filled cell carries its record's id under Qt::UserRole, so the commands work on
 * ids and not on row numbers, which shift when the grid is read again. After an accepted Add or
 * Edit, and after each Delete command that had a current row, Refresh() rebuilds the grid from the
 * library.
 */
#include "ops/qt/tool_table_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "ops/qt/tool_edit_window.h"
#include "ops/tool_library.h"
#include "platform/message_box.h"

namespace morv {

namespace {
constexpr int kToolTableHelp = 1120;
}

// previousHelpId_ takes the old CurrentHelpID in the initializer list, before the body replaces
// it. The order matters, since CloseWindow() puts that value back.
ToolTableWindow::ToolTableWindow(ToolLibrary& lib, IMessageBox& box, QWidget* parent)
    : QDialog(parent), lib_(lib), box_(box), previousHelpId_(CurrentHelpID) {
    setWindowTitle("Tool Table");
    setObjectName("frmTools");
    CurrentHelpID = kToolTableHelp;

    toolGrid_ = new QTableWidget(0, 4, this);
    toolGrid_->setObjectName("DataGrid1");
    toolGrid_->setHorizontalHeaderLabels({"ToolNr", "Description", "Diameter", "Metric"});
    toolGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    toolGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    toolGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    toolGrid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    toolGrid_->verticalHeader()->hide();
    toolGrid_->setMinimumSize(480, 260);

    addButton_ = Button("Add", "Command1", this, [this] { AddTool(); });
    editButton_ = Button("Edit", "Command2", this, [this] { EditTool(); });
    deleteButton_ = Button("Delete", "Command3", this, [this] { DeleteTool(); });
    auto* close = Button("Close", "Command4", this, [this] { CloseWindow(); });
    connect(toolGrid_, &QTableWidget::cellDoubleClicked, this, [this] { EditTool(); });

    auto* buttons = new QHBoxLayout;
    for (auto* b : {addButton_, editButton_, deleteButton_, close}) buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    if (!lib_.IsOpen()) {
        auto* why = new QLabel(Q("The tool table could not be opened (" + lib_.Path() + "): only tool 0 is available."),
                               this);
        why->setObjectName("labUnavailable");
        why->setWordWrap(true);
        all->addWidget(why);
    }
    all->addWidget(toolGrid_);
    all->addLayout(buttons);

    // Without a library only tool 0 exists: nothing here can be changed.
    for (auto* b : {addButton_, editButton_, deleteButton_}) b->setEnabled(lib_.IsOpen());
    // With a closed library the grid keeps its zero rows, and the label above explains why.
    if (lib_.IsOpen()) Refresh();
}

ToolTableWindow::~ToolTableWindow() = default;

void ToolTableWindow::Refresh() {
    // The id must be read before setRowCount(0), which deletes the items that hold it.
    std::int64_t keep = CurrentId();
    // The rows go before the library is read, so a failed read leaves an empty grid and no
    // outdated tools.
    toolGrid_->setRowCount(0);
    RunCommand([&] {
        MORV_TRACE("frmTools.Refresh");
        auto tools = lib_.List();
        toolGrid_->setRowCount(static_cast<int>(tools.size()));
        for (int row = 0; row < static_cast<int>(tools.size()); ++row) {
            const ToolRecord& t = tools[row];
            const QString cells[4] = {Q(NumText(t.toolnr)), Q(t.Description), Q(NumText(t.Diameter)),
                                      t.IsMetric() ? "True" : "False"};
            for (int col = 0; col < 4; ++col) {
                auto* item = new QTableWidgetItem(cells[col]);
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.id));
                toolGrid_->setItem(row, col, item);
            }
        }
    });
    // A deleted tool's id is no longer found, and the first row is chosen instead. With ids 4, 7
    // and 9 and 7 just deleted, SelectId(7) matches nothing, CurrentId() is 0, and the row of id 4
    // is selected.
    if (keep) SelectId(keep);
    if (CurrentId() == 0 && toolGrid_->rowCount() > 0) toolGrid_->selectRow(0);
}

std::int64_t ToolTableWindow::CurrentId() const {
    int row = toolGrid_->currentRow();
    // Id 0 stands for "no tool" throughout this window, so callers test for it before they touch
    // the library.
    if (row < 0 || !toolGrid_->item(row, 0)) return 0;
    return toolGrid_->item(row, 0)->data(Qt::UserRole).toLongLong();
}

// An id that is not in the grid leaves the selection as it is. Each row must have an item in
// column 0, which Refresh() provides.
void ToolTableWindow::SelectId(std::int64_t id) {
    for (int row = 0; row < toolGrid_->rowCount(); ++row)
        if (toolGrid_->item(row, 0)->data(Qt::UserRole).toLongLong() == id) {
            toolGrid_->selectRow(row);
            toolGrid_->setCurrentCell(row, 0);
            return;
        }
}

void ToolTableWindow::AddTool() {
    ToolEditWindow add(ToolEditWindow::Mode::Add, lib_, box_, {}, this);
    add.SetRenderHook(render_);
    if (add.exec() != QDialog::Accepted) return;
    Refresh();
    // The new tool has a row only after Refresh(), so it can be selected only now.
    SelectId(add.StoredId());
}

void ToolTableWindow::EditTool() {
    std::int64_t id = CurrentId();
    if (id == 0) return;
    std::optional<ToolRecord> tool;
    // The record is fetched again by id, because the grid holds just four display texts. A failed
    // read or a record that has since gone ends the command before the editor opens.
    if (!RunCommand([&] { tool = lib_.FindById(id); }) || !tool) return;
    ToolEditWindow edit(ToolEditWindow::Mode::Edit, lib_, box_, *tool, this);
    edit.SetRenderHook(render_);
    if (edit.exec() != QDialog::Accepted) return;
    Refresh();
    SelectId(id);
}

void ToolTableWindow::DeleteTool() {
    std::int64_t id = CurrentId();
    if (id == 0) return;
    RunCommand([&] {
        MORV_TRACE("Command3_Click");
        auto tool = lib_.FindById(id);
        // This leaves the lambda only: Refresh() below still runs and drops the row of a tool that
        // no longer exists.
        if (!tool) return;
        // DefaultButton2 preselects No, so pressing Return by habit deletes nothing.
        int answer = box_.Show("Are you sure you would like to delete\ntool number " + NumText(tool->toolnr) +
                                   " from the table?",
                               "Delete Tool From Table", mb::YesNo | mb::Question | mb::DefaultButton2);
        if (answer == mb::Yes) lib_.Delete(id);
    });
    // Reached after a No or a failed delete as well; the grid then shows what the library really
    // holds.
    Refresh();
    Render();
}

void ToolTableWindow::CloseWindow() {
    CurrentHelpID = previousHelpId_;
    accept();
}

}  // namespace morv
