/*
 * Runs the shape library and wizard windows modally over the main window and gives that window the
 * inserter that programs take library shapes from. The wizard path writes into the shared
 * ShapeSlots and rebuilds slots through ProcessCAD, so the shape page has to be refreshed from
 * them afterwards.
 */
#include "mainwin/qt/shape_library_commands.h"

#include <QCoreApplication>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/shape_table.h"
#include "platform/qt/qt_message_box.h"
#include "sdl/qt/shape_library_windows.h"
#include "sdl/qt/wizard_windows.h"
#include "sdl/sdl_parser.h"

namespace morv {

namespace {

// The message box of the windows, owned by the main window.
QtMessageBox& Box(MainWindow& w) {
    // One box serves every call; its parent is set anew each time, so messages belong to the
    // window passed last.
    static QtMessageBox box;
    box.SetParent(&w);
    return box;
}

}  // namespace

void OpenShapeLibrary(MainWindow& w) {
    MORV_TRACE("m_shape_Click");
    ShapeLibraryDialog dialog(ShapeLib, Box(w), *w.ShapePanel(), &w);
    dialog.exec();
}

void OpenWizardSelection(MainWindow& w, const std::string& folder) {
    MORV_TRACE("frmWizHead");
    ShapePage* page = w.ShapePanel();
    IMessageBox& box = Box(w);
    WizardEnv env;
    env.programDir = QCoreApplication::applicationDirPath().toStdString();
    env.folder = folder.empty() ? WizardFolder(env.programDir) : folder;
    env.metric = SettingFlag(w.Settings(), "Options", "Metric");
    env.firstSlot = w.Choices().slot;
    env.box = &box;
    env.build = [&w](int slot) {
        ProcessCAD(ShapeSlots[static_cast<std::size_t>(slot)].sdltext, slot, w.ShapeHooks());
    };
    WizardSelectionDialog dialog(env, &w);
    // On any other result the shape text, button colours, ProjectChanged and caption are left
    // alone.
    if (dialog.exec() == QDialog::Accepted) {
        page->SetShapeText(ShapeSlots[static_cast<std::size_t>(w.Choices().slot)].sdltext);
        page->Logic().SetButCol();
        ProjectChanged = true;
        w.AdjCaption();
    }
}

void ConnectShapeLibrary(MainWindow& w) {
    // The window gets only a raw pointer, so this static keeps the inserter alive after the
    // function returns. A repeated call destroys the previous inserter, which is why the new
    // pointer must be handed over straight away.
    static std::unique_ptr<LibraryInserter> inserter;
    inserter = std::make_unique<LibraryInserter>(ShapeLib, w.Settings());
    w.SetShapeLibrary(inserter.get());
}

}  // namespace morv
