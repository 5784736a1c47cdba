#pragma once
// The "Shape" page of the main window: the source option pair, the ten slot
// buttons with their display toggles, the SDL panel (the shape text box, the
// range and mode options, "Draw!", "Format", the summary line and the
// runner's one-shot timer) with its two command help panes, and the panel
// the drawing editor fills. The widgets only show; ShapePageLogic acts.
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

#include "mainwin/qt/drawing_panel.h"
#include "mainwin/shape_page.h"
#include "sdl/qt/shape_text_host.h"
#include "sdl/sdl_parser.h"

class QButtonGroup;
class QDialog;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace morv {

class MainWindow;
class DrawingPanel;
class TextToolPanel;

// The shape text box: reports key releases and clicks.
class ShapeTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
signals:
    void keyReleased(int keyCode, int shift);
    void clicked();

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class ShapePage : public QWidget,
                  public IShapePageControls,
                  public IShapePageHost,
                  public IDrawingPanelHost,
                  public IShapeTextHost {
    Q_OBJECT
protected:
    // A click on a command label of the help panes opens its help topic.
    bool eventFilter(QObject* watched, QEvent* e) override;

public:
    ShapePage(MainWindow& window, IMessageBox& box, QWidget* parent = nullptr);
    ~ShapePage() override;

    ShapePageLogic& Logic() { return *logic_; }
    ShapeTextEdit* TextBox() const { return txtCAD_; }
    QLineEdit* SummaryBox() const { return txtCSstat_; }
    QTimer& Timer() { return timer1_; }
    QPushButton* SlotButton(int i) const { return butSelShape_[static_cast<std::size_t>(i)]; }
    QPushButton* DisplayButton(int i) const { return butDispShape_[static_cast<std::size_t>(i)]; }
    QPushButton* DrawButton() const { return butDraw_; }
    QRadioButton* RangeOption(int i) const { return optrange_[static_cast<std::size_t>(i)]; }
    QRadioButton* ModeOption(int i) const { return optprocess_[static_cast<std::size_t>(i)]; }
    QRadioButton* SourceOption(int i) const { return optsource_[static_cast<std::size_t>(i)]; }
    QWidget* SdlPanel() const { return picSDL_; }
    // The drawing editor's panel (empty until the editor fills it).
    QWidget* DrawingPanel() const { return picDXF_; }
    class DrawingPanel* Drawing() const { return drawing_; }
    // The drawing editor's text tool, on the drawing panel.
    TextToolPanel* TextTool() const { return textTool_; }
    QFrame* HelpPane(int i) const { return i == 0 ? fraShapeHelp_ : fraShapeHelp2_; }

    // IShapePageControls
    std::string ShapeText() const override;
    void SetShapeText(const std::string& text) override;
    std::size_t CaretPos() const override;
    // IShapeTextHost (ShapeText above): the shape library's inserts.
    std::size_t SelectionEnd() const override;
    void ReplaceShapeProgram(const std::string& text) override;
    void RepaintMainView() override;
    void SelectAllShapeText() override;
    void FocusShapeText() override;
    void SetSummary(const std::string& text) override;
    void EnableTimer(bool on) override;
    void ShowProcessMode(int index) override;
    void ShowRange(int index) override;
    void SetDrawEnabled(bool on) override;
    void SetRangeEnabled(bool on) override;
    void ShowSource(int index) override;
    void ShowSdlPanel(int helpPane) override;
    void ShowDrawingPanel(bool active) override;
    void SetSlotColour(int slot, const SlotButtonColour& colour) override;

    // IShapePageHost: the main window and the drawing panel.
    CadHooks ShapeHooks() override;
    void SetStatusText(const std::string& text) override;
    void AdjCaption() override;
    void NewProject() override;
    void ShowTrace() override;
    // The variables of a running parse, in the trace window while it is
    // open.
    void ShowTraceVars(const SdlVarTable& vars);
    void EnableWizards(bool on) override;
    void CloseDrawingEditor() override;
    void OpenDrawing() override;
    void RestartDrawing() override;
    void ExplodeSlot(int slot) override;

    // IDrawingPanelHost: the main window.
    void SetViewPicking(bool on) override;
    void PlotGroup(int slot) override;
    void ShowScaleButton(bool pressed) override;
    void DrawingChanged() override;
    void LaunchCadProgram() override;

private:
    // Option buttons <name>0, <name>1 ... in a row on frame, the first
    // selected; a click runs onClick with the index.
    void AddOptions(QWidget* frame, const char* name, std::initializer_list<const char*> captions, QRadioButton** out,
                    int margin, std::function<void(int)> onClick);
    QWidget* BuildSlotColumn();
    QWidget* BuildSdlPanel();
    QFrame* BuildHelpPane(int first, int last, const char* button, int other);

    MainWindow& window_;
    std::unique_ptr<ShapePageLogic> logic_;
    QTimer timer1_;
    std::array<QRadioButton*, 2> optsource_{};
    std::array<QPushButton*, kUserSlotCount> butSelShape_{};
    std::array<QPushButton*, kUserSlotCount> butDispShape_{};
    std::array<QRadioButton*, 3> optrange_{};
    std::array<QRadioButton*, 2> optprocess_{};
    QWidget* fraType_ = nullptr;
    QPushButton* butDraw_ = nullptr;
    QPushButton* butFormat_ = nullptr;
    ShapeTextEdit* txtCAD_ = nullptr;
    QLineEdit* txtCSstat_ = nullptr;
    QWidget* picSDL_ = nullptr;
    QWidget* picDXF_ = nullptr;
    class DrawingPanel* drawing_ = nullptr;
    TextToolPanel* textTool_ = nullptr;
    QFrame* fraShapeHelp_ = nullptr;
    QFrame* fraShapeHelp2_ = nullptr;
    QPointer<QDialog> trace_;
    QListWidget* traceList_ = nullptr;
};

}  // namespace morv
