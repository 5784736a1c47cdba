#pragma once
// The main window's commands of the shape library and the wizards, for its
// menus and tool bar.
#include <string>

namespace morv {

class MainWindow;

// The shape library window, modal over the main window; its insert
// commands put the shape into the shape text.
void OpenShapeLibrary(MainWindow& w);

// The wizard selection window, modal; a wizard's OK writes its programs into
// the current slot and those after it, and the shape text shows the current
// slot's new program. The wizards come from `folder`, by default the
// program's wizard folder. The question before and the redraw after are the
// main window's wizard command's.
void OpenWizardSelection(MainWindow& w, const std::string& folder = "");

// The program's I command reads the shape library of the program's
// database; the Metric setting of `w` decides the units of an insert.
void ConnectShapeLibrary(MainWindow& w);

}  // namespace morv
