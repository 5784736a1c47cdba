// A keystroke in the operation panel's tool diameter with a gear outline of
// 500 elements in the slot (G41/42 Out, tool 0): what the user waits
// for between two keys (goal: under 50 ms), beside what the commit of the
// value costs (the preview with its lead search). The same in the contour
// dialog (the outline as its local shape, four holding tabs: the preview
// places them on it) and in the thread milling assistant (a thread about
// the slot's outline, whose checks measure the entry against it). Needs a
// display (scripts/bench.sh runs the benchmarks under xvfb-run).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "editors/qt/assistant_dialogs.h"
#include "editors/qt/contour_dialog.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/tool_library.h"
#include "ops/qt/op_panel_widget.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"

using namespace morv;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "panel_keystroke_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A gear of 100 square teeth, each four lines and an arc of 3.6 degrees
// along its root: 500 elements, closed.
std::string GearText() {
    std::string t;
    for (int i = 0; i < 100; ++i) t += "D1 H90 D1 H-90 D1 H-90 D1 H90 A3.6,5 ";
    return t;
}

struct PanelWindow {
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    std::unique_ptr<MainWindow> w;
    QLineEdit* dia = nullptr;
    std::size_t elements = 0;

    PanelWindow() {
        App();
        ResetSharedState();
        SetupReg(settings, "/tmp/panel_keystroke_bench.tap");
        settings.SaveSetting("Options", "Metric", "True");
        settings.SaveSetting("Tool", "T0unit", "True");
        w = std::make_unique<MainWindow>(settings, box);
        w->resize(1300, 700);
        w->show();
        for (int i = 0; i < 200 && !w->View()->isValid(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ShapePage* page = w->ShapePanel();
        page->SetShapeText(GearText());
        page->Logic().RunShapeProgram();
        elements = ShapeSlots[0].chain.size();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
        w->OperationPanel()->SelectOperation(opOffsetOut);
        Enter("txtopinput_0", "3");
        Enter("txtopinput_1", "1");
        dia = w->findChild<QLineEdit*>("txtTdia");
        Enter("txtTdia", "6");
        dia->setFocus();
        dia->end(false);
    }
    void Enter(const char* name, const char* text) {
        auto* e = w->findChild<QLineEdit*>(name);
        e->setText(text);
        emit e->textEdited(text);
        emit e->editingFinished();
    }
    void Key(int key, const QString& text) { KeyTo(dia, key, text); }
    static void KeyTo(QWidget* to, int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &release);
        QApplication::processEvents();
    }
    // Runs act on the modal window `open` shows, then closes it.
    static void InModal(const std::function<void()>& open, const std::function<void(QDialog*)>& act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            act(d);
            d->reject();
        });
        open();
    }
};

// Keystrokes (a digit typed after the box's text, then taken back, in turn)
// or, with `commit`, each followed by Return, in the box `name` of a window
// the bench opened; refreshes() counts the window's refreshes.
void TypeIn(benchmark::State& state, QDialog* d, const char* name, bool commit, const std::function<int()>& refreshes) {
    auto* e = d->findChild<QLineEdit*>(name);
    if (!e) {
        state.SkipWithError("the box is not there");
        return;
    }
    e->setFocus();
    e->end(false);
    const int before = refreshes();
    bool typed = false;
    for (auto _ : state) {
        PanelWindow::KeyTo(e, typed ? Qt::Key_Backspace : Qt::Key_5, typed ? "" : "5");
        if (commit) PanelWindow::KeyTo(e, Qt::Key_Return, "\r");
        typed = !typed;
    }
    state.counters["refreshes"] = refreshes() - before;
}

// One key: a digit typed after "6", then taken back, in turn.
void BM_PanelKeystroke(benchmark::State& state) {
    PanelWindow p;
    if (p.elements < 450) state.SkipWithError("the gear outline is not built");
    const int before = p.w->OperationPanel()->Panel().Refreshes();
    bool typed = false;
    for (auto _ : state) {
        if (typed) p.Key(Qt::Key_Backspace, "");
        else p.Key(Qt::Key_5, "5");
        typed = !typed;
    }
    state.counters["elements"] = static_cast<double>(p.elements);
    state.counters["previews"] = p.w->OperationPanel()->Panel().Refreshes() - before;
}
BENCHMARK(BM_PanelKeystroke)->Unit(benchmark::kMillisecond);

// The commit of a changed diameter: the preview with its lead search.
void BM_PanelCommit(benchmark::State& state) {
    PanelWindow p;
    if (p.elements < 450) state.SkipWithError("the gear outline is not built");
    bool typed = false;
    for (auto _ : state) {
        p.Key(typed ? Qt::Key_Backspace : Qt::Key_5, typed ? "" : "5");
        p.Key(Qt::Key_Return, "\r");
        typed = !typed;
    }
    state.counters["elements"] = static_cast<double>(p.elements);
    state.SetLabel(p.w->OperationPanel()->Panel().StatusText().substr(0, 60));
}
BENCHMARK(BM_PanelCommit)->Unit(benchmark::kMillisecond);

// The contour dialog on the gear: a keystroke in Diameter (commit 0), or
// its commit (1), which places the tabs and draws the preview.
void BM_ContourDialog(benchmark::State& state) {
    PanelWindow p;
    if (p.elements < 450) state.SkipWithError("the gear outline is not built");
    const bool commit = state.range(0) != 0;
    bool ran = false;
    PanelWindow::InModal([&] { p.w->findChild<QAbstractButton*>("butSelOp_2")->click(); },
                         [&](QDialog* d) {
                             auto* c = qobject_cast<ContourDialog*>(d);
                             if (!c) return;
                             ran = true;
                             ContourModel& m = c->Model();
                             m.SetOperationValue(0, "3");
                             m.SetOperationValue(1, "1");
                             m.SetToolDiameter("6");
                             m.SetGeometrySource(1);
                             m.SelectChains(0);
                             m.LockSelection();
                             m.EnableTabs(true);
                             m.SetTabCount("4");
                             m.Flush();
                             c->Show();
                             TypeIn(state, d, "txtTdia", commit, [&m] { return m.Rebuilds(); });
                             state.SetLabel(m.st.msgPath.substr(0, 60));
                         });
    if (!ran) state.SkipWithError("the contour dialog did not open");
    state.counters["elements"] = static_cast<double>(p.elements);
}
BENCHMARK(BM_ContourDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The thread milling assistant, a thread about the slot's outline: a
// keystroke in the thread depth (commit 0), or its commit (1), whose checks
// measure the entry against the outline.
void BM_ThreadAssistant(benchmark::State& state) {
    PanelWindow p;
    if (p.elements < 450) state.SkipWithError("the gear outline is not built");
    const bool commit = state.range(0) != 0;
    bool ran = false;
    EditingChoices choices;
    choices.pathShape = 0;
    PanelWindow::InModal(
        [&] {
            OpenAssistant(opThreadMill, false, p.w->PathPanel()->Queue(), p.settings, ToolLib, choices, p.box, "",
                          p.w.get());
        },
        [&](QDialog* d) {
            ran = true;
            if (auto* at = d->findChild<QAbstractButton*>("optThreadLoc_1")) at->click();
            for (auto [name, text] : {std::pair{"txtopinput_0", "1.5"}, std::pair{"txtopinput_1", "10"},
                                      std::pair{"txtopinput_2", "8.4"}, std::pair{"txtopinput_3", "0.9"},
                                      std::pair{"txtopinput_4", "2"}, std::pair{"txtopinput_5", "1"},
                                      std::pair{"txtTdia", "6"}, std::pair{"txtTMShape", "0"}}) {
                if (auto* e = d->findChild<QLineEdit*>(name)) {
                    e->setText(text);
                    emit e->textEdited(text);
                    emit e->editingFinished();
                }
            }
            TypeIn(state, d, "txtopinput_3", commit, [d] { return d->property("refreshes").toInt(); });
            if (auto* msg = d->findChild<QLabel*>("MsgPath")) state.SetLabel(msg->text().toStdString().substr(0, 60));
        });
    if (!ran) state.SkipWithError("the thread milling window did not open");
    state.counters["elements"] = static_cast<double>(p.elements);
}
BENCHMARK(BM_ThreadAssistant)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
