// The main window's "Path" page (the operation side beside the queue) and
// the page change between "Path", "Constraint" and "Shape".
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "editors/qt/contour_dialog.h"
#include "editors/qt/assistant_dialogs.h"
#include "groups/group_flatten.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "mainwin/tab_switch.h"
#include "ops/qt/constraint_page.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/queue_frame.h"
#include "ops/tool_library.h"
#include "ops/cam_preview.h"
#include "view/qt/main_view_widget.h"
#include "view/recording_gl_sink.h"
#include "view/view_state.h"

namespace morv {

LeadResult MainWindow::PreviewOperation(int slot, OpPanel& boxes) {
    LeadResult leads;
    bool drawn = false;
    if (view_->isValid()) {
        view_->Draw([&](IGlSink& gl) {
            drawn = true;
            ProcessCAM(slot, choices_.opType, boxes, settings_, gl, MainView(), &leads);
        });
    }
    if (!drawn) {
        // No view to draw in: the checks still tell what is missing. What
        // is drawn goes nowhere, the arrows it collects included; the slot's
        // limits are measured as the view would (jumps with its switch).
        RecordingGlSink nowhere;
        ViewState unseen;
        unseen.TakeSwitches(MainView());
        ProcessCAM(slot, choices_.opType, boxes, settings_, nowhere, unseen, &leads);
    }
    return leads;
}

void MainWindow::BuildPathPage() {
    auto* page = static_cast<QVBoxLayout*>(PageArea(pgPath)->layout());
    opPanel_ = new OpPanelWidget(settings_, ToolLib, box_, *this, choices_, msgPath_, PageArea(pgPath));
    page->insertWidget(0, opPanel_, 1);
    opPanel_->AddQueueFrame(pathQueue_->Frame());
}

// ---- the operation panel's host

void MainWindow::AddToQueue(const QueuePanel& values) { pathQueue_->Queue().AddToQueue(values); }
void MainWindow::CancelOperation() { pathQueue_->Queue().CancelOperation(); }
void MainWindow::ShowQueueEntry() { pathQueue_->Queue().ShowHighlighted(); }
void MainWindow::ClearQueueHighlight() { pathQueue_->Queue().SetHighlight(-1); }
void MainWindow::RebuildIndicators() { view_->RebuildIndicators(); }
void MainWindow::PauseForEditor() { view_->SuspendRendering(); }

void MainWindow::ResumeAfterEditor() {
    ViewState& view = MainView();
    if (!view.head) BarButton("head").setChecked(false);
    view.aspect = ViewAspect(view_->width(), view_->height());
    view_->ResumeRendering();
}

void MainWindow::ShowEditor(int op, bool reedit) {
    if (op != opContour) {
        OpenAssistant(op, reedit, pathQueue_->Queue(), settings_, ToolLib, choices_, box_,
                      QCoreApplication::applicationDirPath().toStdString(), this);
        return;
    }
    // The entry re-edited is taken before the dialog loads.
    MQEntry entry;
    if (reedit) {
        const int k = MQList.index;
        if (k < 0 || k >= kQueueSize) return;
        entry = MQ[static_cast<std::size_t>(k)];
    }
    ContourDialog dialog(settings_, ToolLib, pathQueue_->Queue(), choices_, box_, this);
    if (dialog.LoadDialog(MainView()) && (!reedit || dialog.LoadEntry(entry))) dialog.exec();
}

void MainWindow::EnterPage(int previous) {
    if (Starting) return;
    MORV_TRACE("tabMode_Click");
    RunCommand([&] {
        const int page = tabMode_->currentIndex();
        if (previous == pgShape && page != pgShape) {
            ShapePageLogic& shape = shapePage_->Logic();
            ShapeSlot& cur = ShapeSlots[static_cast<std::size_t>(choices_.slot)];
            if (cur.source == ssSDL) {
                shape.StoreShapeText();
            } else {
                choices_.drawingMode = dmOrigin;
                // A drawing being filtered is already stored in its slot.
                if (!GroupHeldBySlot(choices_.slot)) morv::UpdateGroupShape(choices_.slot, choices_.drawingMode);
            }
            shape.SetRange(0);
            // The switches are the user's only while the Shape page shows:
            // a project opened on another page (which passes here to
            // rebuild the slots) finds them released and keeps the states.
            if (BarButton("head").isEnabled()) {
                tabHeadState_ = BarButton("head").isChecked() ? 1 : 0;
                tabClineState_ = BarButton("cline").isChecked() ? 1 : 0;
            }
            const CadHooks hooks = ShapeHooks();
            RebuildSlotGroups(choices_.slot, choices_.drawingMode, [&](int slot) {
                ProcessCAD(ShapeSlots[static_cast<std::size_t>(slot)].sdltext, slot, hooks);
            });
            shape.RunShapeProgram();
        }

        const PageControls c = PageControlsOf(page);
        CurrentHelpID = c.helpId;
        for (const char* key : {"head", "cline"}) {
            QAction* a = &BarButton(key);
            const int state = std::string(key) == "head" ? tabHeadState_ : tabClineState_;
            a->setChecked(c.viewKeys && state != 0);
            a->setEnabled(c.viewKeys);
        }
        MainView().head = BarButton("head").isChecked();
        MainView().cline = BarButton("cline").isChecked();
        for (const char* name : {"m_shape", "m_text", "m_settings"}) EnableCommand(name, c.wizard);
        // The wizards write a program: not while a drawing slot is shown.
        EnableWizards(c.wizard && ShapeSlots[static_cast<std::size_t>(choices_.slot)].source == ssSDL);
        for (const char* name : {"m_tool", "m_mat"}) EnableCommand(name, c.toolMenus);

        if (page == pgPath) {
            // An operation left open on the panel is dropped as "Cancel" would:
            // the frames come back in add mode, never in update mode.
            opPanel_->ClearHidePanel();
            MQList.index = -1;
            const PathSlots choice = ChoosePathSlots(ShapeSlots, choices_.slot);
            const int fixes = RevalidateQueue(
                MQ, MQList, choice, ShapeSlots,
                [](int op, int tool) { return ToolOpValid(ToolLib, op, tool); }, box_, [this] { RepaintView(); });
            if (fixes > 0) {
                AdjCaption();
                pathQueue_->Queue().RebuildKeepMode();
            }
            // No entry highlighted: the buttons that act on one are off.
            pathQueue_->Queue().SetHighlight(-1);
            opPanel_->SetSlotOptions(choice.enabled, choice.chosen);
        } else if (page == pgConstraint) {
            shapePage_->Logic().RunShapeProgram();
            constraintPage_->LoadPage();
        } else {
            for (int i = 0; i < kUserSlotCount; ++i) {
                ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
                s.display = s.tabdisp;
            }
            shapePage_->Logic().RunShapeProgram();
        }
        // The status bar speaks of the shape being built: the Shape page
        // writes it again when it shows, no other page keeps it.
        if (page != pgShape) SetStatusText("");
        view_->RebuildSlotLists();
    });
}

}  // namespace morv
