#pragma once
// What every run of the program sets up before its first window.
#include "platform/app_paths.h"

namespace morv {

class ISettingsStore;
class IMessageBox;

// Points the tracer at the user's data folder and the message box, and
// writes every missing settings default.
void SetupProgram(const AppPaths& paths, ISettingsStore& settings, IMessageBox& box);

}  // namespace morv
