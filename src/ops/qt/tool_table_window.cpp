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

ToolTableWindow::ToolTableWindow(ToolLibrary& lib, IMessageBox& box, QWidget* parent)
    : QDialog(parent), lib_(lib), box_(box), previousHelpId_(CurrentHelpID) {
    setWindowTitle("Tool Table");
    setObjectName("frmTools");
    CurrentHelpID = kToolTableHelp;

    DataGrid1 = new QTableWidget(0, 4, this);
    DataGrid1->setObjectName("DataGrid1");
    DataGrid1->setHorizontalHeaderLabels({"ToolNr", "Description", "Diameter", "Metric"});
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DataGrid1->verticalHeader()->hide();
    DataGrid1->setMinimumSize(480, 260);

    Command1 = Button("Add", "Command1", this, [this] { Command1_Click(); });
    Command2 = Button("Edit", "Command2", this, [this] { Command2_Click(); });
    Command3 = Button("Delete", "Command3", this, [this] { Command3_Click(); });
    auto* close = Button("Close", "Command4", this, [this] { Command4_Click(); });
    connect(DataGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Command2_Click(); });

    auto* buttons = new QHBoxLayout;
    for (auto* b : {Command1, Command2, Command3, close}) buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    if (!lib_.IsOpen()) {
        auto* why = new QLabel(Q("The tool table could not be opened (" + lib_.Path() + "): only tool 0 is available."),
                               this);
        why->setObjectName("labUnavailable");
        why->setWordWrap(true);
        all->addWidget(why);
    }
    all->addWidget(DataGrid1);
    all->addLayout(buttons);

    // Without a library only tool 0 exists: nothing here can be changed.
    for (auto* b : {Command1, Command2, Command3}) b->setEnabled(lib_.IsOpen());
    if (lib_.IsOpen()) Refresh();
}

ToolTableWindow::~ToolTableWindow() = default;

void ToolTableWindow::Refresh() {
    std::int64_t keep = CurrentId();
    DataGrid1->setRowCount(0);
    RunCommand([&] {
        MORV_TRACE("frmTools.Refresh");
        auto tools = lib_.List();
        DataGrid1->setRowCount(static_cast<int>(tools.size()));
        for (int row = 0; row < static_cast<int>(tools.size()); ++row) {
            const ToolRecord& t = tools[row];
            const QString cells[4] = {Q(NumText(t.toolnr)), Q(t.Description), Q(NumText(t.Diameter)),
                                      t.IsMetric() ? "True" : "False"};
            for (int col = 0; col < 4; ++col) {
                auto* item = new QTableWidgetItem(cells[col]);
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.id));
                DataGrid1->setItem(row, col, item);
            }
        }
    });
    if (keep) SelectId(keep);
    if (CurrentId() == 0 && DataGrid1->rowCount() > 0) DataGrid1->selectRow(0);
}

std::int64_t ToolTableWindow::CurrentId() const {
    int row = DataGrid1->currentRow();
    if (row < 0 || !DataGrid1->item(row, 0)) return 0;
    return DataGrid1->item(row, 0)->data(Qt::UserRole).toLongLong();
}

void ToolTableWindow::SelectId(std::int64_t id) {
    for (int row = 0; row < DataGrid1->rowCount(); ++row)
        if (DataGrid1->item(row, 0)->data(Qt::UserRole).toLongLong() == id) {
            DataGrid1->selectRow(row);
            DataGrid1->setCurrentCell(row, 0);
            return;
        }
}

void ToolTableWindow::Command1_Click() {
    ToolEditWindow add(ToolEditWindow::Mode::Add, lib_, box_, {}, this);
    add.SetRenderHook(render_);
    if (add.exec() != QDialog::Accepted) return;
    Refresh();
    SelectId(add.StoredId());
}

void ToolTableWindow::Command2_Click() {
    std::int64_t id = CurrentId();
    if (id == 0) return;
    std::optional<ToolRecord> tool;
    if (!RunCommand([&] { tool = lib_.FindById(id); }) || !tool) return;
    ToolEditWindow edit(ToolEditWindow::Mode::Edit, lib_, box_, *tool, this);
    edit.SetRenderHook(render_);
    if (edit.exec() != QDialog::Accepted) return;
    Refresh();
    SelectId(id);
}

void ToolTableWindow::Command3_Click() {
    std::int64_t id = CurrentId();
    if (id == 0) return;
    RunCommand([&] {
        MORV_TRACE("Command3_Click");
        auto tool = lib_.FindById(id);
        if (!tool) return;
        int answer = box_.Show("Are you sure you would like to delete\ntool number " + NumText(tool->toolnr) +
                                   " from the table?",
                               "Delete Tool From Table", mb::YesNo | mb::Question | mb::DefaultButton2);
        if (answer == mb::Yes) lib_.Delete(id);
    });
    Refresh();
    Render();
}

void ToolTableWindow::Command4_Click() {
    CurrentHelpID = previousHelpId_;
    accept();
}

}  // namespace morv
