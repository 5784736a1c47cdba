/*
 * Shows one check box per user slot and turns the ticks into an export. The export logic supplies
 * each box's initial state once, at construction; pressing Export reads the boxes back into an
 * array with the same slot numbering and hands it over.
 */
#include "dxf/qt/dxf_export_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/tracer.h"
#include "platform/message_box.h"

namespace morv {

// The message box is held by reference, so it must outlive the window.
DxfExportWindow::DxfExportWindow(ISettingsStore& settings, IFileDialog& dialog, IMessageBox& box, int current,
                                 DxfRunProgram runProgram, QWidget* owner)
    : QDialog(owner), logic_(settings, dialog, current, std::move(runProgram)), box_(box) {
    setObjectName("frmDXFexport");
    setWindowTitle("Export DXF");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select shapes to export to DXF", this));
    for (int i = 0; i < kUserSlotCount; ++i) {
        auto* check = new QCheckBox(QString::number(i), this);
        check->setObjectName(QString("chkShape%1").arg(i));
        const DxfExportBox& b = logic_.Boxes()[static_cast<std::size_t>(i)];
        check->setEnabled(b.enabled);
        check->setChecked(b.ticked);
        boxes_[static_cast<std::size_t>(i)] = check;
        layout->addWidget(check);
    }
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("Export", this);
    ok->setObjectName("OKButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { ExportDrawing(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelExport(); });
}

void DxfExportWindow::ExportDrawing() {
    // Ticks are read whether or not a box is enabled, so a disabled box counts as it was set at
    // construction.
    std::array<bool, kUserSlotCount> ticked{};
    for (int i = 0; i < kUserSlotCount; ++i)
        ticked[static_cast<std::size_t>(i)] = boxes_[static_cast<std::size_t>(i)]->isChecked();
    std::string written;
    // On failure the window stays open with its ticks intact, ready for another try.
    if (!RunCommand([&] { written = logic_.Export(ticked); })) return;
    // An empty path means the file dialog was cancelled, so nothing is announced.
    if (!written.empty()) {
        const std::string notes = logic_.Notes().Text();
        box_.Show("The drawing was exported to\r\n" + written + (notes.empty() ? "" : "\r\n\r\n" + notes),
                  "Export DXF", notes.empty() ? mb::OKOnly | mb::Information : mb::OKOnly | mb::Exclamation);
    }
    // A cancelled file dialog also ends here, so an Accepted result doesn't prove that a file was
    // written.
    accept();
}

}  // namespace morv
