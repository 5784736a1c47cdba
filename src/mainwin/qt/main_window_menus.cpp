// The main window's menus and tool bar, and the commands behind them that
// live here: help, the About window, the update check, the wizards, the
// shape and tool libraries and the material window.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWhatsThis>

#include "core/globals.h"
#include "core/tracer.h"
#include "core/web_site.h"
#include "groups/undo_stack.h"
#include "mainwin/cad_launch.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/main_window_services.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_library_commands.h"
#include "ops/program_output.h"
#include "view/view_state.h"
#include "mainwin/qt/shape_page_widget.h"
#include "mainwin/qt/view_key_filter.h"
#include "mainwin/shape_page.h"
#include "mainwin/tab_switch.h"
#include "ops/qt/material_window.h"
#include "ops/qt/tool_table_window.h"
#include "ops/tool_library.h"
#include "platform/message_box.h"
#include "view/qt/main_view_widget.h"

namespace morv {

namespace {


// Builds the menus and the tool bar and runs the commands behind them. Menu actions are kept by
// name in one map and tool-bar actions by key in another, and later code finds them again only
// through those strings. A menu entry runs its own function and then repaints the view, while the
// tool-bar buttons share one handler that receives the key. BuildMenus also creates the services
// object that the help, About, update, web and CAD commands dereference without a check, so it has
// to run before them.
struct ButtonSpec {
    const char* key;  // nullptr: a gap
    const char* text;
    const char* tip;
    bool check;
};
// The order here is the order on the bar. A key serves as object name, as index into buttons_ and
// as the argument of ToolBarButton, so it must be unique: a repeated key would replace the earlier
// entry in the map. In a gap only the null key is read.
constexpr ButtonSpec kButtons[] = {
    {"new", "New", "", false},
    {"open", "Open", "", false},
    {"save", "Save", "", false},
    {nullptr, nullptr, nullptr, false},
    {"wiz", "Wizards", "Wizards", false},
    {nullptr, nullptr, nullptr, false},
    {"undo", "Undo", kUndoDisabled, false},
    {nullptr, nullptr, nullptr, false},
    {"head", "Heading", "Toggle Heading Indicator", true},
    {"axis", "Axis", "Toggle Axis Display", true},
    {"grid", "Grid", "Toggle Grid Display", true},
    {"cline", "Construction Lines", "Show/Hide Construction Lines", true},
    {"arrow", "Direction Arrows", "Toggle Direction Arrows", true},
    {"segnr", "Segment numbering", "Toggle segment numbering", true},
    {"chanr", "Chain numbering", "Toggle chain numbering", true},
    {nullptr, nullptr, nullptr, false},
    {"scale", "Auto Scaling", "Toggle Auto Display Resize", true},
};

std::string DefaultHelpFolder() {
    return HelpFolderFor(QCoreApplication::applicationDirPath().toStdString(),
                         [](const std::string& p) { return QFileInfo(QString::fromStdString(p)).isDir(); });
}

}  // namespace

// The two helpers share the variable menu: top() opens a menu and makes it current, and item() and
// the separators add to whichever is current. The sequence of calls therefore decides where an
// entry lands, and a top() must come before the first item().
void MainWindow::BuildMenus() {
    services_ = std::make_unique<Services>(*this, settings_, box_, DefaultHelpFolder());
    QMenu* menu = nullptr;
    auto top = [&](const char* text, const char* name) {
        menu = menuBar()->addMenu(text);
        menu->setObjectName(name);
        menu->setToolTipsVisible(true);
    };
    auto item = [&](const char* text, const char* name, std::function<void()> f) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        // The function is moved into the slot because the slot outlives this call; a reference to
        // the local f would dangle. The repaint follows even when the user cancelled the command.
        connect(a, &QAction::triggered, this, [this, f = std::move(f)] {
            f();
            RepaintView();
        });
        menus_[name] = a;
        return a;
    };
    top("&File", "m_file");
    item("&New", "m_new", [this] { NewProject(); });
    item("&Open..", "m_open", [this] { pathQueue_->Output().OpenProject(); });
    item("&Save", "m_save", [this] { pathQueue_->Output().SaveProject(); });
    item("Save &As...", "m_saveas", [this] { pathQueue_->Output().SaveProjectAs(); });
    menu->addSeparator()->setObjectName("m_sep1");
    item("&Export DXF...", "m_exportdxf", [this] { ShowDxfExport(); });
    menu->addSeparator()->setObjectName("m_sep1a");
    // Goes through close(), so closeEvent runs and can still keep the window open.
    item("E&xit", "m_exit", [this] { close(); });
    top("&Tools", "m_tools");
    item("SDL &Wizards", "m_wiz", [this] { ShowWizards(); });
    item("&Shape Library", "m_shape", [this] { ShowShapeLibrary(); });
    // No command of its own: text is made with "Create Text" of a drawing
    // slot. Kept out of sight.
    item("Te&xt Shape Wizard", "m_text", [] {})->setVisible(false);
    menu->addSeparator()->setObjectName("m_sep3");
    item("&Tool Table", "m_tool", [this] { ShowToolTable(); });
    item("&Material Settings", "m_mat", [this] { ShowMaterials(); });
    top("&Option", "m_option");
    item("&Settings", "m_settings", [this] { ShowSettings(); });
    top("&Help", "m_help");
    item("&Contents", "m_contents", [this] { ShowHelpContents(); });
    item("&Tutorial", "m_tutorial", [this] { ShowTutorial(); });
    item("Check for &Update", "m_Update", [this] { CheckForUpdates(); });
    item("Morv &Website", "m_website", [this] { OpenWebSite(); });
    item("&Online Help", "m_webhelp", [this] { OpenWebHelp(); });
    menu->addSeparator()->setObjectName("m_sep2");
    item("&About", "m_about", [this] { ShowAbout(); });
}

void MainWindow::LaunchCad() { LaunchCadProgram(settings_, services_->shell, box_); }

void MainWindow::BuildToolBar() {
    QToolBar* bar = addToolBar("Main");
    bar->setObjectName("tbMain");
    // Narrow buttons: the whole bar fits a window of the smallest width.
    bar->setStyleSheet("QToolButton { padding: 1px 2px; }");
    for (const ButtonSpec& b : kButtons) {
        if (!b.key) {
            // A gap is a plain 6-pixel widget without an action, so it never enters buttons_.
            auto* gap = new QWidget(bar);
            gap->setFixedWidth(6);
            bar->addWidget(gap);
            continue;
        }
        QAction* a = bar->addAction(b.text);
        // Two-word captions on two lines, so that the bar fits the window.
        const QString caption(b.text);
        // Only captions with exactly one space are split: "Direction Arrows" takes two lines,
        // "New" stays as it is. The icon text alone changes; the action's text keeps its space.
        if (caption.count(' ') == 1) a->setIconText(QString(caption).replace(' ', '\n'));
        a->setObjectName(b.key);
        a->setToolTip(b.tip);
        a->setCheckable(b.check);
        const std::string key = b.key;
        // triggered comes from the user's activation and not from setChecked, so code can set a
        // button to match the view without running the command. For a button that isn't checkable,
        // checked is false.
        connect(a, &QAction::triggered, this, [this, key](bool checked) { ToolBarButton(key, checked); });
        buttons_[b.key] = a;
    }
    // BarButton throws for an unknown key, so these lines must follow the loop that fills
    // buttons_.
    BarButton("undo").setEnabled(false);
    // The button is out of sight and disabled but remains in the map, so looking up "chanr" still
    // succeeds.
    BarButton("chanr").setVisible(false);
    BarButton("chanr").setEnabled(false);
}

// Menu names are tried before tool-bar keys, and a name found in neither is ignored. The two sets
// don't collide, as menu names start with "m_".
void MainWindow::EnableCommand(const std::string& name, bool on) {
    QAction* a = MenuAction(name);
    if (!a) a = ToolButton(name);
    if (a) a->setEnabled(on);
}

QAction* MainWindow::MenuAction(const std::string& name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void MainWindow::EnableWizards(bool on) {
    // A request to enable counts only on the "Shape" page: EnableWizards(true) with "Path" in
    // front turns both commands off.
    on = on && tabMode_->currentIndex() == pgShape;
    EnableCommand("m_wiz", on);
    EnableCommand("wiz", on);
}

void MainWindow::ShowWizards() {
    MORV_TRACE("m_wiz_Click");
    // A wizard writes a program into the current slot: never into a drawing.
    if (ShapeSlots[static_cast<std::size_t>(CurSlot)].source != ssSDL) return;
    RunCommand([&] {
        ShapePageLogic& shape = shapePage_->Logic();
        // An empty program is replaced without asking. Any answer but Yes leaves the lambda before
        // the wizard selection opens, so the text stays.
        if (!shapePage_->ShapeText().empty() &&
            box_.Show("Are you sure you want to replace the current shape with a wizard?", "Replace Current Shape",
                      mb::YesNo | mb::Question) != mb::Yes)
            return;
        OpenWizardSelection(*this, wizardFolder_);
        // Only ever clears the button, when the view's heading switch is off afterwards; it never
        // presses it.
        if (!MainView().head) BarButton("head").setChecked(false);
        // No real key was released: the zeros just run the page's key-up handling on the text as
        // it now stands.
        shape.ShapeTextKeyUp(0, 0);
        RepaintView();
    });
}

void MainWindow::ShowShapeLibrary() {
    MORV_TRACE("m_shape_Click");
    OpenShapeLibrary(*this);
}

void MainWindow::ShowToolTable() {
    MORV_TRACE("m_tool_Click");
    ToolTableWindow w(ToolLib, box_, this);
    // The table window is modal, so the main view is redrawn through this hook while it is open.
    w.SetRenderHook([this] { RepaintView(); });
    w.exec();
}

void MainWindow::ShowMaterials() {
    MORV_TRACE("m_mat_Click");
    MaterialWindow w(settings_, box_, this);
    w.exec();
    RepaintView();
    // The "Constraint" page shows the changed material names.
    if (tabMode_->currentIndex() == pgConstraint) EnterPage(pgConstraint);
}

void MainWindow::ShowAbout() {
    // An About window that is already open is reused; raise and activateWindow then bring it
    // forward, which show alone would not do for a visible window.
    if (!services_->about) services_->about = new AboutBox(this);
    services_->about->show();
    services_->about->raise();
    services_->about->activateWindow();
}

AboutBox* MainWindow::About() const { return services_->about; }

HelpService& MainWindow::Help() { return *services_->help; }
HelpWindow* MainWindow::HelpViewer() const { return services_->helpWindow; }
void MainWindow::SetHelpFolder(const std::string& folder) { services_->SetHelpFolder(folder); }
// Only the address is kept, so the launcher must outlive its use by this window. The same holds
// for the fetcher below.
void MainWindow::SetLauncher(ILauncher& launcher) { services_->launcher.to = &launcher; }
void MainWindow::SetHttpFetcher(IHttpFetcher& fetcher) { services_->fetcher.to = &fetcher; }
UpdateCheck& MainWindow::Updates() { return services_->updates; }

void MainWindow::DispHelp() {
    RunCommand([&] { services_->help->DispHelp(); });
}

void MainWindow::ShowHelpContents() {
    RunCommand([&] { services_->help->ShowContents(); });
}

void MainWindow::ShowTutorial() {
    MORV_TRACE("m_tutorial_Click");
    RunCommand([&] { services_->help->ShowTopic(kHelpTutorial); });
}

void MainWindow::OpenWebSite() { OpenAddress(services_->shell, box_, kWebSite, "Morv Website"); }
void MainWindow::OpenWebHelp() { OpenAddress(services_->shell, box_, WebPage("html/help.html"), "Online Help"); }
void MainWindow::CheckForUpdates() { services_->updates.CheckForUpdate(); }

std::string MainWindow::PopupTextOf(QWidget* w) {
    // The control's own text, or that of the named control it is part of;
    // Qt's own parts of a control (a text box's viewport) are named "qt_...".
    auto unnamed = [](QWidget* c) { return c->objectName().isEmpty() || c->objectName().startsWith("qt_"); };
    // Climbs from the control to the first ancestor with a name of its own, stopping at the
    // window. A click on a text box's "qt_..." viewport thus gives the text box's help. A null
    // control, or a window without a name, gives the text for none.
    QWidget* named = w;
    while (named && unnamed(named) && !named->isWindow()) named = named->parentWidget();
    if (!named || unnamed(named)) return kNoHelpText;
    return services_->help->PopupText(named->objectName().toStdString());
}

// Returns false to leave the event to the normal handling: for no control, for anything in the
// help window, and for controls with a What's This text of their own. The caller must pass only
// QueryWhatsThis or WhatsThis events, since the cast below relies on a QHelpEvent.
bool MainWindow::ShowWhatsThis(QWidget* w, QEvent* e) {
    if (!w || w->window() == services_->helpWindow || !w->whatsThis().isEmpty()) return false;
    if (e->type() == QEvent::QueryWhatsThis) return true;  // every control has a text, if only "none"
    // Escaping comes before the line breaks are inserted; the other way round, the break tags
    // would be escaped too and show as text.
    const QString shown = QString::fromStdString(PopupTextOf(w)).toHtmlEscaped().replace("\n", "<br>");
    QWhatsThis::showText(static_cast<QHelpEvent*>(e)->globalPos(), shown, w);
    return true;
}

}  // namespace morv
