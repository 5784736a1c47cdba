#pragma once
// The "Export DXF" window: a box for each user slot, "Export" and
// "Cancel". DxfExportLogic decides what is offered and writes the file.
#include <QDialog>
#include <array>

#include "dxf/dxf_export.h"

class QCheckBox;

namespace morv {

class IMessageBox;

class DxfExportWindow : public QDialog {
    Q_OBJECT
public:
    // box: where the window says where the drawing went; current: the slot
    // being edited, offered ticked.
    DxfExportWindow(ISettingsStore& settings, IFileDialog& dialog, IMessageBox& box, int current,
                    DxfRunProgram runProgram, QWidget* owner = nullptr);

    QCheckBox* SlotBox(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
    // "Export": says where the file went and closes the window once it is
    // written, or closes it when the file dialog was cancelled; a failure is
    // reported and the window stays.
    void ExportDrawing();
    void CancelExport() { reject(); }

private:
    DxfExportLogic logic_;
    IMessageBox& box_;
    std::array<QCheckBox*, kUserSlotCount> boxes_{};
};

}  // namespace morv
