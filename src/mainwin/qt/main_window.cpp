#include "mainwin/qt/main_window.h"

#include <algorithm>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWhatsThis>
#include <QOpenGLContext>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QScrollArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/project_file.h"
#include "mainwin/qt/project_progress.h"
#include "mainwin/project_rebuild.h"
#include "core/shared_state.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "dxf/qt/dxf_export_window.h"
#include "groups/groups.h"
#include "groups/undo_stack.h"
#include "sdl/sdl_parser.h"
#include "mainwin/qt/main_window_services.h"
#include "mainwin/qt/shape_page_widget.h"
#include "mainwin/qt/text_tool_panel.h"
#include "mainwin/qt/view_key_filter.h"
#include "mainwin/qt/path_queue.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/ops_widgets.h"
#include "ops/qt/queue_frame.h"
#include "mainwin/settings_model.h"
#include "mainwin/window_placement.h"
#include "ops/qt/constraint_page.h"
#include "ops/tool_library.h"
#include "platform/message_box.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/qt/qt_timers.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

namespace morv {

// A blinking label driven by timed calls; a new start drops the calls of
// the one before.
class MainWindow::Flash : public IFlashTarget {
public:
    Flash(QLabel* label, bool caption)
        : label_(label), flash_(caption ? MessageFlash::Caption(*this) : MessageFlash::Status(*this)) {}
    void Start() { Next(flash_.Start()); }
    void SetTimers(ITimers& timers) { timers_ = &timers; }
    bool Active() const { return flash_.Active(); }

    std::string Text() const override { return label_->text().toStdString(); }
    void SetText(const std::string& text) override { label_->setText(QString::fromStdString(text)); }
    void SetAlert(bool on) override {
        if (on == alert_) return;
        alert_ = on;
        if (on) {
            kept_ = label_->styleSheet();
            // White on a dark red: the text reads well while it blinks.
            label_->setStyleSheet("background-color: rgb(176, 0, 0); color: rgb(255, 255, 255);");
        } else {
            label_->setStyleSheet(kept_);
        }
    }

private:
    void Next(int ms) {
        const unsigned step = ++step_;
        if (ms >= 0)
            timers_->After(ms, [this, step] {
                if (step == step_) Next(flash_.Tick());
            });
    }
    QLabel* label_;
    MessageFlash flash_;
    QtTimers qtTimers_;
    ITimers* timers_ = &qtTimers_;
    unsigned step_ = 0;
    QString kept_;
    bool alert_ = false;
};

namespace {

// The main view over the page control: the view keeps at least half of the
// window's height, the pages take what they need of the rest and scroll
// when that is not enough. Sizes follow the window, never the pages'
// contents, so nothing moves while the user works on a page.
class ViewOverPages : public QWidget {
public:
    explicit ViewOverPages(QWidget* parent) : QWidget(parent) {}
    void Set(QWidget* view, QTabWidget* pages) {
        view_ = view;
        pages_ = pages;
    }
    QSize minimumSizeHint() const override {
        return {pages_->minimumSizeHint().width() + 2 * kMargin, 200};
    }
    QSize sizeHint() const override { return minimumSizeHint().expandedTo({640, 480}); }

protected:
    void resizeEvent(QResizeEvent*) override {
        // What the tallest page needs on screens that have the room.
        const int need = 26 * fontMetrics().height();
        const int pages = PageAreaHeight(height(), window()->height(), need, 2 * kMargin + kMargin);
        view_->setGeometry(kMargin, kMargin, width() - 2 * kMargin, height() - 3 * kMargin - pages);
        pages_->setGeometry(kMargin, height() - kMargin - pages, width() - 2 * kMargin, pages);
    }

private:
    static constexpr int kMargin = 2;
    QWidget* view_ = nullptr;
    QTabWidget* pages_ = nullptr;
};

// The area for a window on the screen under the stored position, or on the
// primary screen when no screen is there: the screen's area for windows,
// with room for the window's frame (the title bar and borders, as
// the window has them or, before it is first shown, as most desktops draw
// them).
ScreenArea AvailableArea(const WindowPlacement& p, const QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(p.left / kTwipsPerPixel, p.top / kTwipsPerPixel));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (!window.isVisible() || frame.isNull()) frame = QMargins(4, 32, 4, 4);
    // A position is the frame's corner, a size the inside's.
    const QRect r = screen->availableGeometry();
    return {r.x(), r.y(), r.width() - frame.left() - frame.right(), r.height() - frame.top() - frame.bottom()};
}
}  // namespace

MainWindow::MainWindow(ISettingsStore& settings, IMessageBox& box, QWidget* parent)
    : QMainWindow(parent), settings_(settings), box_(box) {
    setWindowTitle("Morv");

    auto* central = new ViewOverPages(this);
    view_ = new MainViewWidget(choices_, central);
    view_->SetActions(this);
    tabMode_ = new QTabWidget(central);
    central->Set(view_, tabMode_);
    // Each page scrolls when the window is too low for it: the view keeps
    // its half of the window and the controls stay where they are.
    int index = 0;
    for (const char* name : {"Path", "Constraint", "Shape"}) {
        auto* scroll = new QScrollArea(tabMode_);
        scroll->setObjectName(QString("page%1").arg(name));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget(scroll);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        scroll->setWidget(page);
        tabMode_->addTab(scroll, name);
        pages_[static_cast<std::size_t>(index++)] = page;
    }
    msgPath_ = new QLabel(PageArea(pgPath));
    msgPath_->setWordWrap(true);
    msgPath_->setObjectName("MsgPath");
    pathQueue_ = std::make_unique<PathQueue>(*this, settings_, box_);
    BuildPathPage();
    constraintPage_ = new ConstraintPage(settings_, ToolLib, box_, PageArea(pgConstraint));
    constraintPage_->SetRenderHook([this] { RepaintView(); });
    static_cast<QVBoxLayout*>(PageArea(pgConstraint)->layout())->addWidget(constraintPage_);
    connect(tabMode_, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = currentTab_;
        currentTab_ = index;
        if (loaded_ && previous != index) EnterPage(previous);
        if (loaded_) WidenToShowPage();
    });
    setCentralWidget(central);

    statusText_ = new ElidedLabel(this);
    statusText_->setObjectName("StatusBar1");
    statusBar()->addWidget(statusText_, 1);
    captionFlash_ = std::make_unique<Flash>(msgPath_, true);
    statusFlash_ = std::make_unique<Flash>(statusText_, false);

    shapePage_ = new ShapePage(*this, box_, PageArea(pgShape));
    PageArea(pgShape)->layout()->addWidget(shapePage_);
    viewKeys_ = new ViewKeyFilter(view_, settings_, *this, choices_);

    BuildMenus();
    BuildToolBar();
    SetGroupEditorHost(this);
    // Coming back to the program shows the view at once.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState st) {
        if (st == Qt::ApplicationActive) view_->RequestRepaint();
    });
    // The view shows global state (slots, display flags, switches) that the
    // handlers of many controls change; after each click or key the view is
    // drawn again once, when the handler has run. Idle, nothing is drawn.
    qApp->installEventFilter(this);
    for (QWidget* page : pages_) CompactLayouts(page);
    FitMinimumSize();
    LoadWindowState();
    loaded_ = true;
}

void MainWindow::FitMinimumSize() {
    // Never smaller than 673 x 500, nor narrower than the tool bar with all
    // its buttons; the pages scroll when they need more.
    QSize least = QSize(673, 500).expandedTo(minimumSizeHint());
    if (auto* bar = findChild<QToolBar*>("tbMain")) least.setWidth(std::max(least.width(), bar->sizeHint().width()));
    setMinimumSize(least);
}

void MainWindow::WidenToShowPage() {
    auto* scroll = qobject_cast<QScrollArea*>(tabMode_->currentWidget());
    if (!scroll || !isVisible() || isMaximized() || isFullScreen() || isMinimized()) return;
    const int short_by = scroll->widget()->minimumSizeHint().width() - scroll->viewport()->width();
    if (short_by <= 0) return;
    // Never past the right edge of the screen the window is on; what still
    // does not fit scrolls, as before.
    QScreen* on = screen();
    if (!on) return;
    const QRect frame = frameGeometry();
    const int room = on->availableGeometry().right() - frame.right();
    const int wider = std::min(short_by, room);
    if (wider > 0) resize(width() + wider, height());
}

bool MainWindow::event(QEvent* e) {
    const bool done = QMainWindow::event(e);
    if (e->type() == QEvent::LayoutRequest) FitMinimumSize();
    return done;
}

MainWindow::~MainWindow() {
    if (&GroupEditorHost() == this) SetGroupEditorHost(nullptr);
}

QWidget* MainWindow::PageArea(Page page) const { return pages_[static_cast<std::size_t>(page)]; }

QAction* MainWindow::ToolButton(const std::string& key) const {
    auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

QAction& MainWindow::BarButton(const std::string& key) const {
    QAction* a = ToolButton(key);
    if (!a) throw std::logic_error("The tool bar has no button \"" + key + "\"");
    return *a;
}

std::string MainWindow::TextStartY() const { return shapePage_->TextTool()->StartY(); }
void MainWindow::SetTextStartY(const std::string& text) { shapePage_->TextTool()->SetStartY(text); }
void MainWindow::SetTextToPlace(const std::string& text) { shapePage_->TextTool()->SetTextToPlace(text); }

void MainWindow::ShowDxfExport() {
    QtFileDialog dialog(this);
    // A program slot without a chain runs its program for the export only:
    // nothing is drawn and the status bar stays as it is.
    DxfExportWindow w(
        settings_, dialog, box_, choices_.slot,
        [this](int slot) {
            CadHooks hooks;
            hooks.settings = &settings_;
            const std::string text = ShapeSlots[static_cast<std::size_t>(slot)].sdltext;
            ProcessCAD(text, slot, hooks);
        },
        this);
    w.exec();
}

void MainWindow::LoadWindowState() {
    MORV_TRACE("Form_Load");
    RunCommand([&] {
        const WindowPlacement stored = ReadWindowPlacement(settings_);
        const WindowPlacement p = OpeningPlacement(stored, AvailableArea(stored, *this));
        move(p.left / kTwipsPerPixel, p.top / kTwipsPerPixel);
        resize(p.width / kTwipsPerPixel, p.height / kTwipsPerPixel);
        if (p.state == wsMaximised) setWindowState(Qt::WindowMaximized);

        LoadViewColours(settings_);

        tabMode_->setCurrentIndex(pgShape);
        ShapeSlots[choices_.slot].source = ssSDL;
        ShapeSlots[choices_.slot].display = true;  // the current slot is shown while it is current
        ViewState& view = MainView();
        view.cline = true;
        view.autoScale = true;
        view.grid = SettingFlag(settings_, "Options", "ShowGrid");
        view.axis = SettingFlag(settings_, "Options", "ShowAxis");
        view.head = true;
        BarButton("cline").setChecked(true);
        BarButton("scale").setChecked(true);
        BarButton("grid").setChecked(view.grid);
        BarButton("axis").setChecked(view.axis);
        BarButton("head").setChecked(true);
        BarButton("arrow").setChecked(view.arrows);
        BarButton("segnr").setChecked(view.segNr);
        BarButton("chanr").setChecked(view.chainNr);
        viewKeys_->GridBox()->setVisible(view.grid);
    });
}

void MainWindow::ToolBarButton(const std::string& key, bool checked) {
    MORV_TRACE("tbMain_ButtonClick");
    RunCommand([&] {
        if (key == "new") return NewProject();
        if (key == "open") return pathQueue_->Output().OpenProject();
        if (key == "save") return static_cast<void>(pathQueue_->Output().SaveProject());
        if (key == "wiz") return ShowWizards();
        if (key == "undo") return PopUndo(choices_.slot, choices_.drawingMode);
        ViewState& view = MainView();
        if (key == "head") view.head = checked;
        else if (key == "arrow") view.arrows = checked;
        else if (key == "segnr") view.segNr = checked;
        else if (key == "chanr") view.chainNr = checked;
        else if (key == "scale") view.autoScale = checked;
        else if (key == "grid") {
            view.grid = checked;
            viewKeys_->GridBox()->setVisible(checked);
            if (checked) viewKeys_->Keys().SetGridStep(0);
            settings_.SaveSetting("Options", "ShowGrid", FlagText(checked));
        } else if (key == "axis") {
            view.axis = checked;
            settings_.SaveSetting("Options", "ShowAxis", FlagText(checked));
        } else if (key == "cline") {
            // The lists capture the switch: show it by rebuilding them.
            view.cline = checked;
            view_->RebuildSlotLists();
        }
        view_->RequestRepaint();
    });
}

void MainWindow::SetStatusText(const std::string& text) { statusText_->setText(QString::fromStdString(text)); }

void MainWindow::ShowBusy(const std::string& text) {
    SetStatusText(text);
    if (statusText_->isVisible()) statusText_->repaint();
}
std::string MainWindow::StatusText() const { return statusText_->text().toStdString(); }
void MainWindow::SetMessage(const std::string& text) { msgPath_->setText(QString::fromStdString(text)); }
std::string MainWindow::Message() const { return msgPath_->text().toStdString(); }
void MainWindow::FlashCaption() { captionFlash_->Start(); }
void MainWindow::FlashStatusCaption() { statusFlash_->Start(); }
bool MainWindow::Flashing() const { return captionFlash_->Active() || statusFlash_->Active(); }
void MainWindow::SetFlashTimers(ITimers& timers) {
    captionFlash_->SetTimers(timers);
    statusFlash_->SetTimers(timers);
}

void MainWindow::RepaintView() { view_->repaint(); }

void MainWindow::NewProject() {
    MORV_TRACE("m_new_Click");
    RunCommand([&] {
        if (MayDropChanges(box_)) ClearProject();
    });
}

void MainWindow::ClearProject() {
    ResetSharedState(StateScope::Project);
    MainView().ResetWindow();
    // Nothing of the old job stays: no undo back into it, no picture of it.
    ClearUndo();
    view_->RebuildSlotLists();
    AdjCaption();
    // The emptied queue and panel hide every slot: before the Shape page
    // shows its current slot again.
    opPanel_->ClearHidePanel();
    pathQueue_->Queue().ShowHighlighted();
    shapePage_->Logic().AfterNew();
    PageFollowsProject();
}

void MainWindow::PageFollowsProject() {
    if (tabMode_->currentIndex() != pgShape) EnterPage(pgShape);
}

void MainWindow::SelectShapeSource(int index) {
    MORV_TRACE("optsource_Click");
    shapePage_->Logic().ChooseSource(index == 1 ? ssCAD : ssSDL);
}

void MainWindow::OpenProjectFile(const std::string& path) {
    MORV_TRACE("OpenProjectFile");
    RunCommand([&] {
        ProgramProjectRebuild rebuild(choices_, &settings_, parseHooks_);
        ProjectEnv env;
        env.box = &box_;
        env.settings = &settings_;
        env.plotter = view_;
        env.rebuild = &rebuild;
        env.adjCaption = [this] { AdjCaption(); };
        env.repaint = [this] { RepaintView(); };
        // The open project stays until the file has been read whole.
        env.clear = [this] { ClearProject(); };
        env.slot = choices_.slot;
        ProjectProgressDialog progress(this);
        env.progress = &progress;
        const ProjectOpenResult opened = [&] {
            struct Busy {
                MainWindow& w;
                ~Busy() { w.ShowBusy(""); }
            } busy{*this};
            ShowBusy("Opening the project...");
            return ReadMorvFile(path, env);
        }();
        // A refused or damaged file leaves the open project as it was.
        if (opened.status == ProjectOpenResult::Loaded) {
            // The list's rebuild highlighted its last line: that entry is
            // shown, then the Shape page takes the project's slot.
            if (MQList.index >= 0) pathQueue_->Queue().ShowHighlighted();
            shapePage_->Logic().AfterProjectOpen(&rebuild);
            PageFollowsProject();
        }
        pathQueue_->ShowQueueList();
    });
}

// A drawing named on the command line opens into the current slot as a
// drawing.
void MainWindow::OpenDXFfile(const std::string& path) {
    MORV_TRACE("OpenDXFfile");
    RunCommand([&] {
        if (ShapeSlots[static_cast<std::size_t>(choices_.slot)].source != ssCAD)
            shapePage_->Logic().ChooseSource(ssCAD);
        shapePage_->Drawing()->OpenFile(path);
    });
}

void MainWindow::ToggleSelect(int32_t n, int32_t& last, int32_t& first) {
    if (groupActions_) groupActions_->ToggleSelect(n, last, first);
    else GroupToggleSelect(n, false, last, first);  // no drawing editor: elements one by one
}
void MainWindow::SetOrder(int32_t n) {
    if (groupActions_) groupActions_->SetOrder(n);
    else GroupSetOrder(n, 0, choices_.slot, choices_.drawingMode);  // no drawing editor to choose an order yet
}
void MainWindow::SetClosedChainFirstElement(int32_t n) {
    if (groupActions_) groupActions_->SetClosedChainFirstElement(n);
    else GroupSetClosedChainFirstElement(n);
}
void MainWindow::MarqueeSelect(const Point3& a, const Point3& b) {
    if (groupActions_) groupActions_->MarqueeSelect(a, b);
    else GroupMarqueeSelect(a, b);
}
void MainWindow::UpdateGroupShape(int slot) {
    if (groupActions_) groupActions_->UpdateGroupShape(slot);
    else morv::UpdateGroupShape(slot, choices_.drawingMode);
    AdjCaption();  // an order or direction click changes the project
}
void MainWindow::AdjCaption() { setWindowTitle(QString::fromStdString(ProjectCaption())); }
void MainWindow::SetUndoButton(bool enabled, const std::string& tooltip) {
    if (QAction* a = ToolButton("undo")) {
        a->setEnabled(enabled);
        a->setToolTip(QString::fromStdString(tooltip));
    }
}

bool MainWindow::ArrowButtonPressed() const { return BarButton("arrow").isChecked(); }
void MainWindow::ShowArrowButton(bool pressed) { BarButton("arrow").setChecked(pressed); }
void MainWindow::ResetTextPlacement() { shapePage_->TextTool()->ResetPlacement(); }

void ShapeRunWindow::PumpEvents() { QCoreApplication::processEvents(); }
void ShapeRunWindow::ShowVars(const SdlVarTable& vars) {
    if (ShapePage* page = window_.ShapePanel()) page->ShowTraceVars(vars);
}

CadHooks MainWindow::ShapeHooks() {
    CadHooks h;
    h.parse = [this](std::string_view text, ShapeSlot& slot, std::vector<std::string>& tokens) {
        return ParseShape(text, slot, tokens, parseHooks_);
    };
    h.plotter = view_;
    h.showStatus = [this](const std::string& m) { SetStatusText(m); };
    h.settings = &settings_;
    h.stop = [this] { return ShapeRunAborted(parseHooks_); };
    return h;
}
void MainWindow::PlotGroup(int slot) { view_->PlotGroupNow(slot); }
ViewState& MainWindow::MainView() { return view_->State(); }
void MainWindow::ShowScaleButton(bool pressed) { BarButton("scale").setChecked(pressed); }

void MainWindow::SuspendView() { view_->SuspendRendering(); }

void MainWindow::ResumeView() {
    if (view_->height() > 0) MainView().aspect = static_cast<double>(view_->width()) / view_->height();
    view_->RebuildIndicators();
    view_->PlotSlot(choices_.slot);
    view_->ResumeRendering();
}

void MainWindow::Activate() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

bool MainWindow::CheckViewContext() {
    if (view_->isValid()) return true;
    // Not made yet (the view makes it when first shown): can one be made?
    QOpenGLContext probe;
    probe.setFormat(ViewSurfaceFormat());
    if (probe.create()) return true;
    if (!contextReported_) {
        contextReported_ = true;
        box_.Show("Morv internal error in OpenGL interface", "Morv", mb::OKOnly);
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    if (t == QEvent::KeyPress) {
        // F1 anywhere in the program: the topic of the active page or window;
        // Shift+F1: the pop-up help of the control clicked next.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F1 && !k->isAutoRepeat()) {
            if (k->modifiers() == Qt::ShiftModifier) QWhatsThis::enterWhatsThisMode();
            else if (k->modifiers() == Qt::NoModifier) DispHelp();
            else return QMainWindow::eventFilter(watched, e);
            return true;
        }
    }
    // An operation panel or a drawing tab shown on the page: once its layout
    // is done, the window widens to show the page whole if the screen has room.
    if (t == QEvent::LayoutRequest && loaded_ && watched == pages_[static_cast<std::size_t>(currentTab_)])
        QMetaObject::invokeMethod(this, [this] { WidenToShowPage(); }, Qt::QueuedConnection);
    if ((t == QEvent::WhatsThis || t == QEvent::QueryWhatsThis) && watched->isWidgetType() &&
        ShowWhatsThis(static_cast<QWidget*>(watched), e))
        return true;
    // Typing in the shape text draws nothing by itself (the build after it
    // redraws the view), so a large shape is not drawn again at every key.
    const bool typing = t == QEvent::KeyRelease && shapePage_ && QApplication::focusWidget() == shapePage_->TextBox();
    if (t == QEvent::MouseButtonRelease || (t == QEvent::KeyRelease && !typing))
        QMetaObject::invokeMethod(view_, [v = view_] { v->RequestRepaint(); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    MORV_TRACE("Form_Unload");
    bool close = true;
    RunCommand([&] {
        if (ProjectChanged) {
            const int a = box_.Show("Are you sure you would like to exit without saving?", "Unsaved work",
                                    mb::YesNo | mb::Question | mb::DefaultButton2);
            RepaintView();
            if (a != mb::Yes) {
                close = false;
                return;
            }
        }
        view_->SuspendRendering();
        StorePlacement();
    });
    if (close) e->accept();
    else e->ignore();
}

void MainWindow::StorePlacement() {
    int state = wsNormal;
    if (isMinimized()) state = wsMinimised;
    else if (isMaximized()) state = wsMaximised;
    WindowPlacement p;
    p.top = y() * kTwipsPerPixel;
    p.left = x() * kTwipsPerPixel;
    p.height = height() * kTwipsPerPixel;
    p.width = width() * kTwipsPerPixel;
    // A window larger than the screen (dragged so, or grown past it) is not
    // stored so: the next start would open it off the screen too.
    if (state == wsNormal) p = FitToScreen(p, AvailableArea(p, *this));
    StoreWindowPlacement(settings_, state, p);
}

}  // namespace morv
