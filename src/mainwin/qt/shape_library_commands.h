#pragma once
// The main window's commands of the shape library and the wizards, for its
// menus and tool bar.
#include <string>

namespace morv {

class MainWindow;

// The Shape menu command: the shape library window, modal over the main
// window; its insert commands put the shape into the shape text.
void OpenShapeLibrary(MainWindow& w);

// The wizard command (menu and tool-bar key "wiz"): asks before a wizard
// replaces the current shape, then the wizard selection window, modal;
// afterwards the shape text shows the current slot's new program. The
// wizards come from `folder`, by default the program's wizard folder.
void OpenWizardSelection(MainWindow& w, const std::string& folder = "");

// The program's I command reads the shape library of the program's
// database; the Metric setting of `w` decides the units of an insert.
void ConnectShapeLibrary(MainWindow& w);

}  // namespace morv
