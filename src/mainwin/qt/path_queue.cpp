#include "mainwin/qt/path_queue.h"

#include <QVBoxLayout>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "mainwin/qt/gcode_window.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/queue_frame.h"
#include "ops/qt/queue_windows.h"
#include "toolpath/cam_preview.h"
#include "view/qt/backplot_window.h"
#include "view/qt/main_view_widget.h"

namespace morv {

PathQueue::PathQueue(MainWindow& window, ISettingsStore& settings, IMessageBox& box)
    : w_(window),
      settings_(settings),
      box_(box),
      dialog_(&window),
      rebuild_(&settings),
      queue_(*this, settings, box),
      output_(*this, queue_, settings, box, dialog_, &rebuild_) {
    frame_ = new QueueFrame(queue_, output_, window.PageArea(MainWindow::pgPath));
}

void PathQueue::ShowQueueList() { frame_->ShowQueueList(); }

void PathQueue::ProcessCAM(int slot) {
    if (processCAM) return processCAM(slot);
    MainViewWidget* v = w_.View();
    if (v->isValid()) {
        v->Draw([&](IGlSink& gl) { RunCommand([&] { morv::ProcessCAM(slot, panel_.op, settings_, gl); }); });
    } else {
        panel_.op.MsgPath = CheckOperation(CurOpType, panel_.op);
    }
    w_.SetMessage(panel_.op.MsgPath);
}

void PathQueue::ShowShape(int slot, int mode) {
    panel_.op.selectedMQ = MQList.index;
    w_.View()->Draw([&](IGlSink& gl) { RunCommand([&] { morv::ShowShape(slot, mode, panel_.op, settings_, gl); }); });
}

void PathQueue::RenderMain() { w_.RepaintView(); }
void PathQueue::ClearSlotChoice() {
    if (clearSlotChoice) clearSlotChoice();
}
void PathQueue::SelectPathShape(int slot) {
    if (selectPathShape) selectPathShape(slot);
}
void PathQueue::FlashCaption() { w_.FlashCaption(); }
void PathQueue::ClearHidePanel() {
    if (clearHidePanel) clearHidePanel();
}
void PathQueue::AdjCaption() { w_.AdjCaption(); }

void PathQueue::ShowEntryEditor() {
    QueueEntryWindow editor(queue_, *this, box_, &w_);
    editor.exec();
}

int PathQueue::ChooseDupSlot() {
    DupWindow window(&w_);
    return window.Choose();
}

void PathQueue::Repaint() { w_.RepaintView(); }
void PathQueue::RebuildIndicators() { w_.View()->RebuildIndicators(); }

// The main view draws nothing while the back plot, with its own OpenGL
// view, is open.
bool PathQueue::ShowBackPlot() {
    w_.SuspendView();
    {
        BackPlotWindow window(GcodeText, settings_, &w_);
        window.exec();
    }
    w_.ResumeView();
    return true;
}

void PathQueue::ShowGcodeWindow() {
    GcodeWindow window(output_, &w_);
    window.exec();
}

void PathQueue::CloseMainWindow() { w_.close(); }
void PathQueue::NewProject() { w_.NewProject(); }
void PathQueue::OpenProjectFile(const std::string& path) { w_.OpenProjectFile(path); }

void PathQueue::StoreShapeText() {
    if (w_.ShapePanel()) w_.ShapePanel()->Logic().StoreShapeText();
}

}  // namespace morv
