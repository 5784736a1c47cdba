// A keystroke in the operation panel's tool diameter with a gear outline of
// 500 elements in the slot (G41/42 Out, tool 0): what the user waits
// for between two keys (goal: under 50 ms), beside what the commit of the
// value costs (the preview with its lead search). Needs a display
// (scripts/bench.sh runs the benchmarks under xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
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
    void Key(int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(dia, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(dia, &release);
        QApplication::processEvents();
    }
};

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

}  // namespace
