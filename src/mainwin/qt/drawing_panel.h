#pragma once
// The drawing panel of a "CAD" slot: import buttons, the import filter
// (element kinds, layers, scale, "Next") and the editor's row of tabs with
// their panels (Origin, Arrange, Modify, Offset, Manage, Nest, Text) and the
// selection frame. A thin face of DrawingEditor; clicks and rectangles in
// the main view reach the editor through this panel too.
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/tracer.h"
#include "mainwin/drawing_editor.h"
#include "platform/qt/qt_file_dialog.h"
#include "toolpath/offset_engine.h"
#include "view/navigation.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace morv {

class IMessageBox;
class LayerListModel;
class ISettingsStore;
class TextToolPanel;

// What the drawing panel reaches of the main window; the Shape page
// implements it.
class IDrawingPanelHost {
public:
    virtual ~IDrawingPanelHost() = default;
    // The main view picks elements (while the editor's tab asks for it) or
    // picks nothing.
    virtual void SetViewPicking(bool on) = 0;
    // The main view's drawing of the slot, rebuilt from the group being
    // edited; the tool bar's "Auto Scaling" button.
    virtual void PlotGroup(int slot) = 0;
    virtual void ShowScaleButton(bool pressed) = 0;
    // After a command of the panel: the slot buttons' colours and the caption.
    virtual void DrawingChanged() = 0;
    // The external CAD program's button (shown on an empty slot when the
    // settings ask for it).
    virtual void LaunchCadProgram() = 0;
};

class DrawingPanel : public QWidget, public IViewActions, public IOffsetProgress {
public:
    // choices: the main window's, where the editor keeps its mode.
    DrawingPanel(IMessageBox& box, ISettingsStore* settings, IDrawingEditorWindow& window, ViewState& view,
                 EditingChoices& choices, IDrawingPanelHost& host, QWidget* parent = nullptr);

    DrawingEditor& Editor() { return ed_; }
    // Opens the drawing at path into the current slot; a file that cannot
    // be read is reported and changes nothing. Refused while an import runs.
    void OpenFile(const std::string& path);
    // "Import DXF File": the file dialog, then OpenFile.
    void ImportClicked();
    void Restart();
    // The "Restart" button: asks first over a drawing.
    void RestartClicked();
    // "Create Text" of an empty slot: the editor on its "Text" tab.
    void CreateText();
    // A tab of the editor chosen (the Text tab also fills its font fields).
    void ChooseTab(int tab);
    // The text tool: the "Text" tab's panel. The panel's own buttons refresh
    // this panel after their commands (the undo button).
    void SetTextTool(TextToolPanel* tool);
    // A slot with an edited drawing became current: show it in the tabs.
    void ShowEditing();
    // The panel gives way to the program panel (or the slot's source
    // changes): no tab, nothing picked in the view.
    void CloseEditor();
    void SetFileDialog(IFileDialog& d) { dialog_ = &d; }
    // Shows the panel's state again (after a command from outside, or a
    // change of the settings) and tells the host.
    void Refresh();

    // IViewActions: the main view's clicks and rectangles.
    void ToggleSelect(int32_t pickNumber, int32_t& last, int32_t& first) override;
    void SetOrder(int32_t pickNumber) override;
    void SetClosedChainFirstElement(int32_t pickNumber) override;
    void MarqueeSelect(const Point3& corner1, const Point3& corner2) override;
    void UpdateGroupShape(int slot) override;
    void PlotGroup(int slot) override;
    void ShowScaleButton(bool pressed) override;

    // IOffsetProgress
    void ShowProgress() override;
    void SetProgress(int32_t done, int32_t total) override;
    void HideProgress() override;

private:
    // A command of the panel: failures reported, then the panel shown again.
    template <class F>
    void Run(F&& f) {
        if (refreshing_) return;
        RunCommand(std::forward<F>(f));
        Refresh();
    }
    void Progress(std::size_t done, std::size_t total);
    QWidget* BuildTabs();
    QWidget* BuildOrigin();
    QWidget* BuildArrange();
    QWidget* BuildModify();
    QWidget* BuildOffset();
    QWidget* BuildManage();
    QWidget* BuildNest();
    QLineEdit* Edit(QWidget* parent, const char* name, std::string DrawingEditor::*field);
    // The panel's controls from the editor's state.
    void ShowState();
    // A label showing the unit of the lengths typed beside it.
    QLabel* LengthUnitLabel(QWidget* parent);
    void RefreshTabs();
    // The Text tab shown: its font fields filled, the focus on its text.
    void ShowTextTab();

    IMessageBox& box_;
    ISettingsStore* settings_;
    DrawingEditor ed_;
    QtFileDialog qtDialog_;
    IFileDialog* dialog_;
    bool refreshing_ = false;
    IDrawingPanelHost& host_;
    QPushButton* butImport_ = nullptr;
    QPushButton* butLoadShape_ = nullptr;
    QPushButton* butRestart_ = nullptr;
    QPushButton* butCreateText_ = nullptr;
    TextToolPanel* textTool_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QGroupBox* filter_ = nullptr;
    std::array<QCheckBox*, kKindBoxes> kinds_{};
    QListView* layers_ = nullptr;
    LayerListModel* layerModel_ = nullptr;
    std::array<QRadioButton*, 3> scaleOpts_{};
    QLineEdit* scaleText_ = nullptr;
    QPushButton* butNext_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QPushButton* butUndo_ = nullptr;
    QPushButton* butCADLaunch_ = nullptr;
    // Tabs and panels.
    std::array<QPushButton*, 7> tabs_{};
    std::array<QGroupBox*, 7> panels_{};
    QGroupBox* select_ = nullptr;
    std::array<QRadioButton*, 2> granularity_{};
    QCheckBox* shapeBox_ = nullptr;
    QCheckBox* selectionBox_ = nullptr;
    std::array<QRadioButton*, 4> modifyOpts_{};
    std::array<QWidget*, 3> modifySubs_{};
    std::array<QRadioButton*, 2> manageOpts_{};
    std::array<QWidget*, 2> manageSubs_{};
    std::array<QRadioButton*, 3> orderOpts_{};
    std::array<QRadioButton*, 4> arrangeOpts_{};
    QWidget* arrangeOptStrip_ = nullptr;
    std::array<QWidget*, 3> arrangeSubs_{};
    std::array<QPushButton*, 10> slotButtons_{};
    QCheckBox* loadSelected_ = nullptr;
    std::array<QRadioButton*, 5> sides_{};
    std::array<QRadioButton*, 2> pocketDirs_{};
    std::array<QRadioButton*, 5> stages_{};
    QWidget* stageStrip_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    QLineEdit* stepEdit_ = nullptr;
    std::array<QRadioButton*, 2> skewOpts_{};
    std::vector<QLabel*> lengthUnits_;
    // Boxes mirrored from the editor's texts.
    std::vector<std::pair<QLineEdit*, std::string DrawingEditor::*>> edits_;
};

}  // namespace morv
