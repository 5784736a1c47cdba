#pragma once
// The "Export DXF" window: a box for each user slot, "Export" and
// "Cancel". DxfExportLogic decides what is offered and writes the file.
#include <QDialog>
#include <array>

#include "dxf/dxf_export.h"

class QCheckBox;

namespace morv {

class DxfExportWindow : public QDialog {
    Q_OBJECT
public:
    DxfExportWindow(ISettingsStore& settings, IFileDialog& dialog, DxfRunProgram runProgram,
                    QWidget* owner = nullptr);

    QCheckBox* SlotBox(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
    // "Export": closes the window once the file is written or the file
    // dialog was cancelled; a failure is reported and the window stays.
    void OKButton_Click();
    void CancelButton_Click() { reject(); }

private:
    DxfExportLogic logic_;
    std::array<QCheckBox*, kUserSlotCount> boxes_{};
};

}  // namespace morv
