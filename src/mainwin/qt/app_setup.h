#pragma once
// What every run of the program does before its event loop: refuse a second
// copy (handing over to the running one), set up the tracer, separators and
// settings defaults, open and show the main window, and open the file named
// on the command line or the last project.
#include <memory>
#include <string>
#include <vector>

#include "platform/app_paths.h"

namespace morv {

class ISettingsStore;
class IMessageBox;
class MainWindow;
class SingleInstance;

// Points the tracer at the user's data folder and the message box, and
// writes every missing settings default.
void SetupProgram(const AppPaths& paths, ISettingsStore& settings, IMessageBox& box);

struct StartupOptions {
    std::vector<std::string> args;  // the command line after the program name
    bool shiftDown = false;         // Shift held at start: a new job instead
};

// Runs the start-up. Returns the shown main window, or nullptr when another
// copy runs: then the user has been told, and the running copy was asked to
// come to the front. `instance` must outlive the window.
std::unique_ptr<MainWindow> StartMorv(const AppPaths& paths, ISettingsStore& settings, IMessageBox& box,
                                      SingleInstance& instance, const StartupOptions& options);

}  // namespace morv
