#pragma once
// The tool table window ("Tool Table"): the tools of the library in a grid,
// with Add, Edit, Delete and Close.
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <functional>

namespace morv {

class IMessageBox;
class ToolLibrary;

class ToolTableWindow : public QDialog {
    Q_OBJECT
public:
    ToolTableWindow(ToolLibrary& lib, IMessageBox& box, QWidget* parent = nullptr);
    ~ToolTableWindow() override;

    // Redraws the main view after a refused input and after Delete.
    void SetRenderHook(std::function<void()> hook) { render_ = std::move(hook); }

    // Reads the library into the grid again, keeping the current row where
    // it can.
    void Refresh();
    QTableWidget* Grid() const { return toolGrid_; }
    // The key of the grid's current row; 0 when there is none.
    std::int64_t CurrentId() const;
    void SelectId(std::int64_t id);

    void AddTool();  // Add
    void EditTool();  // Edit
    void DeleteTool();  // Delete
    void CloseWindow();  // Close

private:
    void Render() {
        if (render_) render_();
    }

    ToolLibrary& lib_;
    IMessageBox& box_;
    std::function<void()> render_;
    int previousHelpId_;
    QTableWidget* toolGrid_;
    QPushButton* addButton_;
    QPushButton* editButton_;
    QPushButton* deleteButton_;
};

}  // namespace morv
