#include "mainwin/qt/path_queue.h"

#include <QApplication>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "mainwin/qt/gcode_window.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/queue_frame.h"
#include "ops/qt/queue_windows.h"
#include "ops/cam_preview.h"
#include "platform/message_box.h"
#include "view/backplot_program.h"
#include "view/qt/backplot_window.h"
#include "view/qt/key_codes.h"
#include "view/qt/main_view_widget.h"

namespace morv {

PathQueue::PathQueue(MainWindow& window, ISettingsStore& settings, IMessageBox& box)
    : w_(window),
      settings_(settings),
      box_(box),
      dialog_(&window),
      rebuild_(window.Choices(), &settings, window.ShapeParseHooks()),
      queue_(*this, settings, box, window.Choices()),
      output_(*this, queue_, settings, box, dialog_, &rebuild_, window.Choices()),
      progress_(&window) {
    frame_ = new QueueFrame(queue_, output_, *this, window.PageArea(MainWindow::pgPath));
    output_.busy = [this](const std::string& text) { w_.ShowBusy(text); };
    output_.progress = &progress_;
}

void PathQueue::ShowQueueList() { frame_->ShowQueueList(); }

// The operation panel's own preview and checks of the slot.
void PathQueue::ProcessCAM(int slot) {
    OpPanelWidget* panel = w_.OperationPanel();
    panel->Panel().RefreshSlot(slot);
    panel->Show();
}

void PathQueue::ShowShape(int slot, int mode) {
    panel_.op.selectedMQ = MQList.index;
    const int opType = w_.Choices().opType;
    w_.View()->Draw([&](IGlSink& gl) {
        RunCommand([&] { morv::ShowShape(slot, mode, opType, panel_.op, settings_, gl, w_.MainView()); });
    });
}

void PathQueue::RenderMain() { w_.RepaintView(); }
void PathQueue::ClearSlotChoice() { w_.OperationPanel()->ClearSlotChoice(); }
void PathQueue::SelectPathShape(int slot) { w_.OperationPanel()->ChooseSlot(slot); }
void PathQueue::FlashCaption() { w_.FlashCaption(); }

void PathQueue::RefuseEntry(const std::string& reason) {
    // The panel keeps the message until its next check, as its own.
    w_.OperationPanel()->Panel().boxes.MsgPath = reason;
    w_.SetMessage(reason);
    w_.FlashCaption();
}
void PathQueue::ClearHidePanel() { w_.OperationPanel()->ClearHidePanel(); }
void PathQueue::AdjCaption() { w_.AdjCaption(); }

void PathQueue::ShowEntryEditor() {
    QueueEntryWindow editor(queue_, *this, box_, &w_);
    editor.exec();
}

// The command acts on the press: the button and the modifiers held.
void PathQueue::EditEntry() {
    if (w_.OperationPanel()->EditQueueEntry(1, ClassicShift(QApplication::keyboardModifiers())) ==
        EditAction::Unlocked)
        queue_.UnlockEntryEditing();
}

int PathQueue::ChooseDupSlot(int opType, int slot) {
    DupWindow window(opType, slot, &w_);
    return window.Choose();
}

void PathQueue::Repaint() { w_.RepaintView(); }
void PathQueue::RebuildIndicators() { w_.View()->RebuildIndicators(); }

// The main view draws nothing while the back plot, with its own OpenGL
// view, is open.
void PathQueue::ShowBackPlot() {
    // A program beyond what the back plot can hold is said so in a message:
    // it is the program's size, not a fault.
    std::optional<BackPlotProgram> program;
    std::string problem;
    try {
        program = ReadBackPlot(output_.Program());
        problem = BackPlotDrawProblem(*program);
    } catch (const MorvError& e) {
        problem = e.Description();
    }
    if (!problem.empty()) {
        box_.Show(problem, "BackPlot", mb::OKOnly | mb::Exclamation);
        return;
    }
    w_.SuspendView();
    {
        BackPlotWindow window(std::move(*program), settings_, &w_);
        window.exec();
    }
    w_.ResumeView();
}

// A long program takes seconds to go into the window's box: the progress
// is shown meanwhile, and Cancel shows no window (the program is generated
// again by the next Show G-Code: stopping loses nothing).
void PathQueue::ShowGcodeWindow() {
    constexpr std::size_t kLongProgram = std::size_t{4} << 20;
    const std::string& program = output_.Program();
    if (program.size() <= kLongProgram) {
        GcodeWindow window(program, output_, &w_);
        window.exec();
        return;
    }
    auto wait = std::make_unique<QProgressDialog>("Showing the G-code program...", "Cancel", 0, 1000, &w_);
    wait->setObjectName("progressGcode");
    wait->setWindowTitle("G-Code");
    wait->setWindowModality(Qt::WindowModal);
    wait->setMinimumDuration(0);
    wait->setAutoReset(false);
    wait->setValue(0);
    GcodeWindow window(program, output_, &w_, [&](std::size_t done, std::size_t total) {
        wait->setValue(static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total)));
        return !wait->wasCanceled();
    });
    wait.reset();
    if (window.Loaded()) window.exec();
}

void PathQueue::CloseMainWindow() { w_.close(); }
void PathQueue::OpenProjectFile(const std::string& path) { w_.OpenProjectFile(path); }

void PathQueue::StoreShapeText() {
    if (w_.ShapePanel()) w_.ShapePanel()->Logic().StoreShapeText();
}

}  // namespace morv
