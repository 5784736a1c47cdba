#pragma once
// The window "Properties of Tool 0": unit, material, coating, type, teeth,
// chip loads and plunge percentage of the manual tool.
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <vector>

#include "ops/tool_zero.h"

class QLabel;

namespace morv {

class IMessageBox;

class ToolZeroWindow : public QDialog {
    Q_OBJECT
public:
    ToolZeroWindow(ISettingsStore& settings, IMessageBox& box, QWidget* parent = nullptr);

    ToolZeroProps Props() const;
    void SetProps(const ToolZeroProps& p);

    void ResetToolZero();
    void AcceptToolZero();
    void CancelToolZero() { reject(); }

private:
    ISettingsStore& settings_;
    IMessageBox& box_;
    std::vector<QRadioButton*> optToolUnit, optToolMat, optToolCoat, optToolType;
    QLineEdit* txtTeeth;
    QLineEdit* txtTLmin;
    QLineEdit* txtTLmax;
    QLineEdit* txtPlunge;
    int shownUnit_ = -1;  // the unit the cuts per tooth are shown in
    std::vector<QLabel*> loadUnits_;
};

}  // namespace morv
