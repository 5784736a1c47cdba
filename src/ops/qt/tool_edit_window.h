#pragma once
// The tool add window ("Tool Table - Add") and edit window ("Tool Table -
// Edit"): the boxes of one tool; OK checks them and stores the tool.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <vector>

#include "ops/tool_input.h"

class QLabel;

namespace morv {

class IMessageBox;
class ToolLibrary;

class ToolEditWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    // Edit shows `tool`; Add starts from the add window's defaults.
    ToolEditWindow(Mode mode, ToolLibrary& lib, IMessageBox& box, const ToolRecord& tool = {},
                   QWidget* parent = nullptr);

    // Called after each refused OK (the main view is redrawn).
    void SetRenderHook(std::function<void()> hook) { render_ = std::move(hook); }

    ToolInput Input() const;
    void SetInput(const ToolInput& in);
    // The key of the row written by the last successful OK.
    std::int64_t StoredId() const { return storedId_; }

    void AcceptTool();
    void CancelTool() { reject(); }

private:
    Mode mode_;
    ToolLibrary& lib_;
    IMessageBox& box_;
    std::int64_t editingId_;
    std::int64_t storedId_ = 0;
    std::function<void()> render_;
    QLineEdit* toolNumber_;  // Tool Nr
    QLineEdit* description_;  // Description
    QLineEdit* diameter_;  // Diameter
    QLineEdit* teeth_;  // Teeth
    QLineEdit* cutLength_;  // Cut Length
    QLineEdit* minChip_;  // Min cut per tooth
    QLineEdit* maxChip_;  // Max cut per tooth
    QLineEdit* plunge_;  // Plunge %
    QCheckBox* metric_;  // Metric
    std::vector<QLabel*> units_;  // beside the diameter, cut length and cuts per tooth
    std::vector<QRadioButton*> material_, coating_, type_;
};

}  // namespace morv
