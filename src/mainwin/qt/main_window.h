#pragma once
// The main window: the main view over the page control ("Path",
// "Constraint", "Shape"), the tool bar of view switches, the status bar and
// the operation panel's message label. It opens with the stored placement,
// colours and switches, asks before closing
// over unsaved work and stores its placement when it closes.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/editing_choices.h"
#include "groups/group_host.h"
#include "mainwin/drawing_editor.h"
#include "mainwin/message_flash.h"
#include "mainwin/qt/settings_dialog_host.h"
#include "mainwin/startup.h"
#include "ops/qt/op_panel_widget.h"
#include "sdl/process_cad.h"
#include "sdl/sdl_parser.h"
#include "view/navigation.h"

class QAction;
class QLabel;
class QTabWidget;

namespace morv {

class ISettingsStore;
class IMessageBox;
class IColorChooser;
class ITimers;
class MainViewWidget;
class ConstraintPage;
class ShapePage;
class PathQueue;
class OpPanelWidget;
struct OpPanel;
class ViewKeyFilter;
class AboutBox;
class HelpService;
class HelpWindow;
class IHttpFetcher;
class ILauncher;
class UpdateCheck;
class MainWindow;

// The main window's duties to the parse of a shape program: its events run
// between the parser's steps, so that a released Esc stops a long run, and
// the Shape page's trace window shows the variables.
class ShapeRunWindow final : public IParseWindow {
public:
    explicit ShapeRunWindow(MainWindow& window) : window_(window) {}
    void PumpEvents() override;
    void ShowVars(const SdlVarTable& vars) override;

private:
    MainWindow& window_;
};

class MainWindow : public QMainWindow,
                   public IStartupHost,
                   public IViewActions,
                   public IGroupEditorHost,
                   public IDrawingEditorWindow,
                   public IOpPanelHost,
                   public ISettingsDialogHost {
    Q_OBJECT
public:
    MainWindow(ISettingsStore& settings, IMessageBox& box, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainViewWidget* View() const { return view_; }
    // The main view's state (its switches, window, arrows).
    ViewState& MainView();
    QTabWidget* Tabs() const { return tabMode_; }
    enum Page { pgPath = 0, pgConstraint = 1, pgShape = 2 };
    // The page's area, for the panels that fill it.
    QWidget* PageArea(Page page) const;
    // The "Constraint" page (machine limits, material, transit plane).
    ConstraintPage* Constraint() const { return constraintPage_; }
    // The "Shape" page and the view's keys and grid box.
    ShapePage* ShapePanel() const { return shapePage_; }
    ISettingsStore& Settings() const { return settings_; }
    // The slot, operation and drawing mode the pages and the view follow.
    EditingChoices& Choices() { return choices_; }
    // The machining queue of the "Path" page with its commands.
    PathQueue* PathPanel() const { return pathQueue_.get(); }
    // The operation side of the "Path" page: slot choice, operation buttons
    // and the operation panel.
    OpPanelWidget* OperationPanel() const { return opPanel_; }
    // The page change; previous is the page that was shown.
    void EnterPage(int previous);
    ViewKeyFilter* ViewKeys() const { return viewKeys_; }
    // A tool-bar button by its key ("head", "cline", "grid", "axis",
    // "arrow", "segnr", "chanr", "scale").
    QAction* ToolButton(const std::string& key) const;
    // The same for a button the window itself made: an unknown key is a
    // fault in the program and throws std::logic_error naming it.
    QAction& BarButton(const std::string& key) const;

    // The status bar's text (StatusBar1).
    void SetStatusText(const std::string& text) override;
    // Long work that holds the window: its text in the status bar, painted
    // at once; "" when it is over (the status bar is emptied).
    void ShowBusy(const std::string& text);
    std::string StatusText() const;
    // The operation panel's message label (MsgPath).
    void SetMessage(const std::string& text);
    std::string Message() const;
    // Blink the message label / the status bar; neither blocks.
    void FlashCaption() override;
    void FlashStatusCaption();
    // Whether either of them is blinking.
    bool Flashing() const;
    // The timers the blinking runs on: Qt's unless a test gives its own.
    void SetFlashTimers(ITimers& timers);
    // The caption for the open project (its path, marked while unsaved).
    void AdjCaption();
    // Repaints the main view now.
    void RepaintView();

    // What ProcessCAD needs to draw a slot in this window's view and show
    // its outcome in the status bar.
    CadHooks ShapeHooks();
    // The hooks of every parse the window runs: this window, and the shape
    // library once one is set.
    const ParseHooks& ShapeParseHooks() const { return parseHooks_; }
    void SetShapeLibrary(IShapeLibrary* library) { parseHooks_.library = library; }

    // Where clicks and rectangles in the view act; by default the group
    // operations on the group being edited.
    void SetGroupActions(IViewActions* actions) { groupActions_ = actions; }

    // IStartupHost
    void NewProject() override;
    void SelectShapeSource(int index) override;
    void OpenProjectFile(const std::string& path) override;
    void OpenDXFfile(const std::string& path) override;

    // IViewActions
    void ToggleSelect(int32_t pickNumber, int32_t& last, int32_t& first) override;
    void SetOrder(int32_t pickNumber) override;
    void SetClosedChainFirstElement(int32_t pickNumber) override;
    void MarqueeSelect(const Point3& corner1, const Point3& corner2) override;
    void UpdateGroupShape(int slot) override;
    void PlotGroup(int slot) override;
    void ShowScaleButton(bool pressed) override;

    // IGroupEditorHost (PlotGroup and SetStatusText above)
    void SetUndoButton(bool enabled, const std::string& tooltip) override;
    // The text tool's start-point Y and text boxes.
    std::string TextStartY() const override;
    void SetTextStartY(const std::string& text) override;
    void SetTextToPlace(const std::string& text) override;

    // IOpPanelHost (FlashCaption above)
    void AddToQueue(const QueuePanel& values) override;
    void CancelOperation() override;
    void ShowQueueEntry() override;
    void ClearQueueHighlight() override;
    void RebuildIndicators() override;
    void PauseForEditor() override;
    void ResumeAfterEditor() override;
    void ShowEditor(int op, bool reedit) override;
    // ProcessCAM of the operation panel: the preview in the view, the checks.
    LeadResult PreviewOperation(int slot, OpPanel& boxes) override;

    // IDrawingEditorWindow
    bool ArrowButtonPressed() const override;
    void ShowArrowButton(bool pressed) override;
    void FlashStatus() override { FlashStatusCaption(); }
    void ResetTextPlacement() override;

    // Around a modal window that draws with OpenGL of its own (an operation
    // editor, the back plot): the main view stops drawing before it opens;
    // afterwards the view's indicator lists and the current slot are built
    // again and the view is drawn.
    void SuspendView();
    void ResumeView();

    // Option/Settings: the settings dialog, modal; the view is repainted
    // when it closes.
    void ShowSettings();
    // ISettingsDialogHost
    void SettingsApplied() override;
    void RestartShapeTimer() override;
    // File/Export DXF...: the export window, modal.
    void ShowDxfExport();
    // The colour chooser of the settings dialog; by default Qt's dialog.
    void SetColorChooser(IColorChooser* chooser) { colorChooser_ = chooser; }

    // The menus (File, Tools, Option, Help), their entries by name
    // ("m_new", "m_about", ...); nullptr for an unknown name.
    QAction* MenuAction(const std::string& name) const;
    // Where the wizard command finds its wizards; by default the program's
    // wizard folder.
    void SetWizardFolder(const std::string& folder) { wizardFolder_ = folder; }
    // The wizard command (menu and tool bar): on asks for it while a program
    // slot is shown; it stays off on the other pages.
    void EnableWizards(bool on);
    // The menu commands.
    void ShowWizards();
    void ShowShapeLibrary();
    void ShowToolTable();
    void ShowMaterials();
    void ShowAbout();
    void ShowHelpContents();
    void ShowTutorial();
    void OpenWebSite();
    void OpenWebHelp();
    void CheckForUpdates();
    // F1: the help topic of the active page or window.
    void DispHelp();
    HelpService& Help();
    // The help window once it has been shown, else nullptr.
    HelpWindow* HelpViewer() const;
    // The About window while it is open, else nullptr.
    AboutBox* About() const;
    // The short help (Shift+F1) of a control: that of the named control it
    // is or is part of, or the text for none.
    std::string PopupTextOf(QWidget* w);
    // Where the help topics are (by default beside the program).
    void SetHelpFolder(const std::string& folder);
    // What starts programs and opens addresses, and what fetches the update
    // server's answer; by default the desktop's. Tests give their own.
    void SetLauncher(ILauncher& launcher);
    void SetHttpFetcher(IHttpFetcher& fetcher);
    UpdateCheck& Updates();

    // The drawing panel's button of the external CAD program: starts it.
    void LaunchCad();

    // Brings the window to the front (a second copy's hand-over).
    void Activate();
    // Whether the view has or can get its OpenGL context; when not, tells the user once
    // ("Morv internal error in OpenGL interface") and the program goes on
    // without the view, so work can still be saved.
    bool CheckViewContext();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    class Flash;
    void LoadWindowState();
    void BuildToolBar();
    void BuildMenus();
    // Enables a menu entry or tool-bar button by its name.
    void EnableCommand(const std::string& name, bool on);
    // The Shift+F1 pop-up of a control: its own text, or "No help available".
    bool ShowWhatsThis(QWidget* w, QEvent* e);
    void BuildPathPage();
    void ToolBarButton(const std::string& key, bool checked);
    void StorePlacement();
    // The window's minimum: what its pages need, at least 673 x 500.
    void FitMinimumSize();
    // The window grows to the right, as far as its screen allows, until the
    // current page no longer scrolls sideways. Maximised, it stays as it is.
    void WidenToShowPage();
    // Another project (Open, New) under a page other than "Shape": the page
    // is entered again, as from the "Shape" page, so that its slot choices
    // and view are the new project's, and the "Shape" page shows the slots
    // the project's opening chose when it comes back.
    void PageFollowsProject();
    // What New does after asking: the project cleared, and the pages and the
    // view showing the empty one. Open does it once its file is read whole.
    void ClearProject();

    ISettingsStore& settings_;
    IMessageBox& box_;
    EditingChoices choices_;  // slot, operation and drawing mode the pages and the view follow
    ShapeRunWindow shapeRun_{*this};
    ParseHooks parseHooks_{shapeRun_, nullptr};
    MainViewWidget* view_ = nullptr;
    QTabWidget* tabMode_ = nullptr;
    std::array<QWidget*, 3> pages_{};  // the pages' areas, inside their scroll areas
    ConstraintPage* constraintPage_ = nullptr;
    ShapePage* shapePage_ = nullptr;
    std::unique_ptr<PathQueue> pathQueue_;
    OpPanelWidget* opPanel_ = nullptr;
    int currentTab_ = pgPath;
    bool loaded_ = false;  // the page changes of the window's own set-up do nothing
    int tabHeadState_ = 0, tabClineState_ = 0;
    ViewKeyFilter* viewKeys_ = nullptr;
    QLabel* msgPath_ = nullptr;
    QLabel* statusText_ = nullptr;
    std::map<std::string, QAction*> buttons_;
    IViewActions* groupActions_ = nullptr;
    std::string wizardFolder_;
    std::unique_ptr<Flash> captionFlash_;
    std::unique_ptr<Flash> statusFlash_;
    bool contextReported_ = false;
    IColorChooser* colorChooser_ = nullptr;
    std::map<std::string, QAction*> menus_;
    struct Services;
    std::unique_ptr<Services> services_;
};

}  // namespace morv
