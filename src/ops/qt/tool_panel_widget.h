#pragma once
// The frame "Tool" of an editor window over its ToolPanelLogic: the tool
// list, diameter with its unit (a button for tool 0), description, and
// speed, feed and plunge feed with "--", "+" and "Calc". Every control calls
// the logic through the window's run (which reports failures and shows the
// window's state again); Show() puts the logic's state on the controls.
// Every window with a tool panel builds it here; one that captions it
// otherwise sets its title.
#include <QGroupBox>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ops/tool_panel.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morv {

class IMessageBox;
class ISettingsStore;

class ToolPanelWidget : public QGroupBox {
    Q_OBJECT
public:
    using RunFn = std::function<void(const char* name, const std::function<void()>& f)>;
    // type: runs a keystroke in a value box; a window whose refresh waits
    // for the value's commit (valueCommitted) gives its own, else each
    // keystroke goes through run.
    ToolPanelWidget(ToolPanelLogic& logic, ISettingsStore& settings, IMessageBox& box, RunFn run,
                    QWidget* parent = nullptr, RunFn type = {});
    void Show();
    // Shows or hides the plunge row (the main panel hides it for the types
    // that plunge at no feed of their own); Show() leaves it as it is.
    void ShowPlunge(bool shown);
    // Puts a control of the window's own (its coolant options, say) below
    // the plunge row, across the frame.
    void AddBelow(QWidget* w);
    // The boxes, for a window that brings the one a message is about into sight.
    QLineEdit* DiameterBox() const { return txtTdia_; }
    QLineEdit* ValueBox(ToolValue which) const { return txtValue_[static_cast<std::size_t>(which)]; }

signals:
    // A value box's text was committed: Return pressed or the box left.
    void valueCommitted();

private:
    QLineEdit* Box(const char* name, std::function<void(const std::string&)> onEdit);

    ToolPanelLogic& logic_;
    ISettingsStore& settings_;
    IMessageBox& box_;
    RunFn run_;
    RunFn type_;
    QGridLayout* grid_ = nullptr;
    QComboBox* ComboTool_ = nullptr;
    QLineEdit *txtTdia_ = nullptr, *txtToolDesc_ = nullptr;
    QLabel* labToolunit_ = nullptr;
    QPushButton* butToolUnit_ = nullptr;
    std::array<QLineEdit*, 3> txtValue_{};
    std::array<QPushButton*, 3> butCalc_{};
    std::array<QWidget*, 5> plungeRow_{};  // label, box, unit, "--", "+"
    std::vector<QLabel*> feedUnits_;       // beside the feed and the plunge feed
    bool plungeShown_ = true;
};

}  // namespace morv
