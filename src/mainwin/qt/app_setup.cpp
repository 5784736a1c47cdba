/*
 * Brings the program up in a fixed order: claim the single instance, set up error handling and
 * settings, open the tool library, build and show the window, then open what the startup plan
 * names. Much of the setup goes into globals such as ErrH, ToolLib and GridSpacing. The caller
 * receives the window, or null when another copy holds the claim.
 */
#include "mainwin/qt/app_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QObject>
#include <filesystem>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "core/version.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_library_commands.h"
#include "mainwin/qt/shape_page_widget.h"
#include "mainwin/qt/single_instance.h"
#include "mainwin/startup.h"
#include "ops/tool_library.h"
#include "view/qt/main_view_widget.h"

namespace morv {

void SetupProgram(const AppPaths& paths, ISettingsStore& settings, IMessageBox& box) {
    ErrH.SetMessageBox(&box);
    ErrH.SetLogFolder(paths.dataDir);
    // Without a data folder the destination stays empty; joining the names would give a relative
    // "error.log" in the current directory.
    ErrH.SetDestination(paths.dataDir.empty() ? std::string()
                                              : (std::filesystem::path(paths.dataDir) / "error.log").string());
    ErrH.SetVersion(kVersionMajor, kVersionMinor, kVersionRevision);
    DecimalSep = ".";
    AltSep = ",";
    SetupReg(settings, DefaultMachPath(paths.homeDir));
}

namespace {

// Lets the window be drawn before anything is opened: a large drawing named
// on the command line takes seconds to read, and the window would stay
// blank (or black) until then. Waits for the main view's first frame, a
// second at most (a view without OpenGL draws none).
void ShowDrawn(MainWindow& window) {
    QApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    // Ends at the first frame or after 1000 ms, so a view that never draws cannot hold up the
    // start.
    while (window.View()->FrameCount() == 0 && waited.elapsed() < 1000) {
        QThread::msleep(2);
        // Clicks and keys stay queued during this wait, so they cannot act on a window that is
        // still starting.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace

std::unique_ptr<MainWindow> StartMorv(const AppPaths& paths, ISettingsStore& settings, IMessageBox& box,
                                      SingleInstance& instance, const StartupOptions& options) {
    // Comes before any setup, so a second copy leaves the globals and settings untouched.
    if (!instance.Claim()) {
        ShowSecondCopyMessage(box);
        instance.SendActivate();
        return nullptr;
    }
    Starting = true;
    SetupProgram(paths, settings, box);
    OpenToolLibrary(ToolLib, ToolDatabasePath(paths), box);
    auto window = std::make_unique<MainWindow>(settings, box);
    ConnectShapeLibrary(*window);
    // The window is the receiver, so Qt drops the connection when it is destroyed.
    QObject::connect(&instance, &SingleInstance::activateRequested, window.get(), &MainWindow::Activate);
    GridSpacing = ReadGridStep(settings);
    ResetUserSlotArrows(window->MainView().segArrows);
    Starting = false;
    window->show();
    // Must follow show() and precede the opening below, which may keep the event loop waiting for
    // seconds.
    ShowDrawn(*window);
    window->CheckViewContext();
    window->ShapePanel()->Logic().SetButCol();
    window->ShapePanel()->Logic().RunShapeProgram();
    const StartupPlan plan = PlanStartupOpen(CommandLinePath(options.args), settings, options.shiftDown,
                                             [](const std::string& p) {
                                                 // The error code makes a path that cannot be
                                                 // examined count as no file, rather than ending the
                                                 // start with an exception.
                                                 std::error_code ec;
                                                 return std::filesystem::is_regular_file(p, ec);
                                             });
    RunStartupOpen(plan, *window, box);
    return window;
}

}  // namespace morv
