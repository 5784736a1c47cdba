#pragma once
// The button of an empty drawing slot that starts the external CAD program
// chosen in the settings (Options/CADbut shows it, CADbutname is its
// caption, CADbutpath the program), so that the user can draw there, save
// a DXF file and import it.
#include <string>

namespace morv {

class IMessageBox;
class ISettingsStore;
class ShellLauncher;

struct CadButton {
    bool visible = false;
    std::string caption;
};
// The button as an empty drawing slot shows it (hidden on any other slot).
CadButton CadButtonFor(const ISettingsStore& settings, bool emptyDrawingSlot);

// butCADLaunch_Click: starts the configured program on its own, by its path
// alone (no shell, no arguments). A path that names no program that may be
// run says "CAD program not found"; a program that fails to start says so.
// Returns whether it was started.
bool LaunchCadProgram(const ISettingsStore& settings, ShellLauncher& launcher, IMessageBox& box);

}  // namespace morv
