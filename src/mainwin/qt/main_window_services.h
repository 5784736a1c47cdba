#pragma once
// The main window's services behind its Help and Tools menus: the launcher,
// the update check, the help and its window.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "core/shell_launcher.h"
#include "core/version.h"
#include "mainwin/help.h"
#include "mainwin/qt/about_box.h"
#include "mainwin/qt/help_window.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/update_check.h"
#include "platform/qt/qt_http_fetcher.h"
#include "platform/qt/qt_launcher.h"

namespace morv {

// Hands every call to the launcher set last (the desktop's by default).
class ForwardingLauncher : public ILauncher {
public:
    std::optional<int64_t> StartDetached(const std::string& path) override { return to->StartDetached(path); }
    bool Running(int64_t pid) const override { return to->Running(pid); }
    bool OpenUrl(const std::string& url) override { return to->OpenUrl(url); }
    QtLauncher desktop;
    ILauncher* to = &desktop;
};

class ForwardingFetcher : public IHttpFetcher {
public:
    void Get(const std::string& url, int timeoutMs, std::size_t maxBytes,
             std::function<void(const HttpResult&)> done) override {
        to->Get(url, timeoutMs, maxBytes, std::move(done));
    }
    QtHttpFetcher network;
    IHttpFetcher* to = &network;
};

struct MainWindow::Services : IHelpViewer {
    Services(MainWindow& w, ISettingsStore& settings, IMessageBox& box, const std::string& helpFolder)
        : window(w),
          shell(launcher),
          updates(settings, box, fetcher, shell, VersionNumber{kVersionMajor, kVersionMinor, kVersionRevision}),
          help(std::make_unique<HelpService>(helpFolder, *this, box)),
          box_(box) {}

    // IHelpViewer: the help window, made when first needed (again when the
    // window that owned it has gone).
    void ShowFile(const std::string& path) override { Viewer().ShowFile(path); }
    void ShowText(const std::string& text) override { Viewer().ShowText(text); }
    HelpWindow& Viewer() {
        if (!helpWindow) helpWindow = new HelpWindow(shell, box_, &window);
        return *helpWindow;
    }
    void SetHelpFolder(const std::string& folder) { help = std::make_unique<HelpService>(folder, *this, box_); }

    MainWindow& window;
    ForwardingLauncher launcher;
    ForwardingFetcher fetcher;
    ShellLauncher shell;
    UpdateCheck updates;
    std::unique_ptr<HelpService> help;
    QPointer<HelpWindow> helpWindow;
    QPointer<AboutBox> about;
    IMessageBox& box_;
};

}  // namespace morv
