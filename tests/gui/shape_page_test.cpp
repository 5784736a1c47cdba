/*
 * Drives the shape page inside a real main window, with keys, caret moves and clicks going in and
 * results read back from widgets, the view and globals such as ShapeSlots, Cgrp and CurSlot. A
 * typed program goes from the text box through the page's timer to the parser, then into the
 * current slot and the drawing. Tests that are not about this delay call RunShapeProgram
 * themselves and skip the timer. The modes, slots and sources are switched through the page's own
 * buttons, because the checks concern what each switch stores, shows or enables.
 */
#include "mainwin/qt/shape_page_widget.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/settings.h"
#include "groups/groups.h"
#include "gui_support.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/view_key_filter.h"
#include "platform/clock.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_input_prompt.h"
#include "platform/scripted_message_box.h"
#include "sdl/sdl_parser.h"
#include "view/qt/main_view_widget.h"
#include "view/display_lists.h"
#include "view/view_fixtures.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

class ShapePageGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        w = std::make_unique<MainWindow>(settings, box);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
        page = w->ShapePanel();
        // Builds take no time on this clock, so typing waits for no pause
        // whatever the first drawing of the view cost (the pause after a
        // slow build is tested with the page's logic).
        page->Logic().SetClock(clock);
        page->Logic().AfterNew();
        // A run still pending from the setup would fire in the middle of a test and upset its tick
        // count or slot state.
        WaitFor([&] { return !page->Timer().isActive(); });
    }
    void TearDown() override {
        ProjectChanged = false;
        w->close();
        w.reset();
    }
    // sendEvent() delivers the key at once, without a turn of the event loop, so no timer can fire
    // between two keys.
    static void Key(QWidget* target, QEvent::Type type, int key, const QString& text,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(type, key, mods, text);
        QApplication::sendEvent(target, &e);
    }
    // Presses and releases the keys of a text, one character after another.
    void Type(const QString& text) {
        // Qt's key codes for letters, digits and ASCII punctuation equal the upper-case character,
        // so 'e' gives Key_E and ',' gives Key_Comma. Both halves are sent: the press enters the
        // character, and the page also reacts to releases.
        for (QChar c : text) {
            const int key = c.toUpper().unicode();
            Key(page->TextBox(), QEvent::KeyPress, key, QString(c));
            Key(page->TextBox(), QEvent::KeyRelease, key, QString(c));
        }
    }

    MemorySettingsStore settings;
    ScriptedMessageBox box;
    // The page's logic is given this clock, so it is declared before w and outlives the window.
    ManualClock clock;
    std::unique_ptr<MainWindow> w;
    ShapePage* page = nullptr;
};

TEST_F(ShapePageGuiTest, TypedProgramIsDrawnAfterTheTimer) {
    int ticks = 0;
    // A second receiver on the page's own timer, which counts how often it really fires.
    QObject::connect(&page->Timer(), &QTimer::timeout, [&] { ++ticks; });
    page->TextBox()->setFocus();
    Type("M10,0E20,0E20,10E10,10");
    EXPECT_TRUE(page->Timer().isActive());
    // A second burst before the timer runs out (no event loop turn between
    // the two, so the timer cannot have fired whatever the machine's load).
    Type("E10,0");
    EXPECT_TRUE(page->Timer().isActive());
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(ShapeSlots[0].active) << "nothing runs before the timer";
    WaitFor([&] { return ticks > 0; });
    Pump(250);  // several intervals: the timer does not fire again
    // Two bursts of typing end in one run: the second restarted the wait and did not add a run.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(page->TextBox()->toPlainText(), "M10,0E20,0E20,10E10,10E10,0");
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_EQ(ShapeSlots[0].nclosed, 1);
    EXPECT_EQ(w->StatusText(), "Shape OK, enter a command...");
    // One closed contour, ending at 10 , 0 where it began.
    EXPECT_EQ(page->SummaryBox()->text(), "C:1  O:0  P:0  D:N     10 , 0");
    EXPECT_TRUE(ProjectChanged);
    EXPECT_EQ(w->windowTitle().toStdString(), ProjectCaption());
    // The square's lower side shows in the drawing colour.
    MainViewWidget* v = w->View();
    const QImage img = v->grabFramebuffer();
    const ViewState& shown = v->State();
    // The point 15,0 is the middle of the side from 10,0 to 20,0. Each coordinate is scaled by its
    // share of the visible range; with left 0, right 30 and a width of 300, x = 15 lands on pixel
    // 150. Pixel rows grow downwards, so y is measured from the top.
    const QPoint p(static_cast<int>((15 - shown.left) / (shown.right - shown.left) * v->width()),
                   static_cast<int>((shown.top - 0) / (shown.top - shown.bottom) * v->height()));
    const Rgb c = LongToRGB(ColDraw);
    const QColor draw = QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b));
    bool found = false;
    // One row above and below is accepted too, as rounding may move the line by a pixel.
    for (int dy = -1; dy <= 1; ++dy) found = found || img.pixelColor(p.x(), p.y() + dy) == draw;
    EXPECT_TRUE(found) << "slot 0 drawn";
}

TEST_F(ShapePageGuiTest, LineRangeRunsUpToTheCaretsLine) {
    // The option that runs the program only as far as the caret's line.
    page->RangeOption(2)->click();
    page->SetShapeText("D10\r\nD20");
    QTextCursor c = page->TextBox()->textCursor();
    c.setPosition(1);
    page->TextBox()->setTextCursor(c);
    EXPECT_EQ(page->CaretPos(), 1u);
    page->Logic().RunShapeProgram();
    EXPECT_DOUBLE_EQ(ShapeSlots[0].endy, 10);
    // Position 6 lies between the 2 and the 0 of "D20". The line still runs whole, giving 10 + 20
    // = 30, and the CR that the editor does not count makes the caret position 7.
    c.setPosition(6);  // in the second line
    page->TextBox()->setTextCursor(c);
    EXPECT_EQ(page->CaretPos(), 7u) << "counted with CR LF line ends";
    page->Logic().RunShapeProgram();
    EXPECT_DOUBLE_EQ(ShapeSlots[0].endy, 30);
}

TEST_F(ShapePageGuiTest, ManualModeWaitsForDraw) {
    page->ModeOption(1)->click();
    EXPECT_TRUE(page->DrawButton()->isEnabled());
    Type("D10");
    // The same wait covers several timer intervals in the automatic mode, so a run would have
    // shown by now.
    Pump(250);
    EXPECT_FALSE(ShapeSlots[0].active);
    page->DrawButton()->click();
    // The run may come after the click has returned, so the slot is waited for.
    WaitFor([&] { return ShapeSlots[0].active; });
    EXPECT_TRUE(ShapeSlots[0].active);
    page->ModeOption(0)->click();
    EXPECT_FALSE(page->DrawButton()->isEnabled());
}

TEST_F(ShapePageGuiTest, EscReleasedDuringARunStopsIt) {
    page->SetShapeText("<A=1>D(A)");
    // The release waits in the queue until the parser lets events run.
    QApplication::postEvent(page->TextBox(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    page->Logic().RunShapeProgram();
    EXPECT_EQ(ShapeSlots[0].result, 194);
    // The flag has to be down again for the run scheduled by the release to go through.
    EXPECT_FALSE(SDLAbort);
    // The release also scheduled a run, which goes through.
    WaitFor([&] { return ShapeSlots[0].result == 0; });
    EXPECT_EQ(ShapeSlots[0].result, 0);
}

TEST_F(ShapePageGuiTest, SlotButtonsKeepEachSlotsProgram) {
    page->SetShapeText("D10");
    page->Logic().RunShapeProgram();
    // Changing the slot first keeps the text under the old slot and then shows that of the new
    // one, here empty.
    page->SlotButton(4)->click();
    EXPECT_EQ(CurSlot, 4);
    EXPECT_EQ(ShapeSlots[0].sdltext, "D10");
    EXPECT_EQ(page->TextBox()->toPlainText(), "");
    EXPECT_EQ(page->SlotButton(4)->styleSheet(), "background-color: #60b048;");
    EXPECT_EQ(page->SlotButton(0)->styleSheet(), "");
    EXPECT_EQ(page->DisplayButton(0)->styleSheet(), "background-color: #0000ff;") << "hidden: blue";
    // No run is asked for before the next slot change, so that change alone has to keep this text.
    page->SetShapeText("J5D7");
    page->SlotButton(0)->click();
    EXPECT_EQ(page->TextBox()->toPlainText(), "D10");
    EXPECT_EQ(ShapeSlots[4].sdltext, "J5D7");
    page->DisplayButton(0)->click();
    EXPECT_FALSE(ShapeSlots[0].display);
}

TEST_F(ShapePageGuiTest, ConvertingShowsTheDrawingPanel) {
    page->SetShapeText("M10,0E20,0E20,10E10,10E10,0");
    page->Logic().RunShapeProgram();
    // Answers the question about converting a program slot into a drawing; an empty slot, as in
    // later tests, asks nothing.
    box.answers = {mb::Yes};
    page->SourceOption(1)->click();
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    EXPECT_FALSE(page->SdlPanel()->isVisible());
    EXPECT_TRUE(page->DrawingPanel()->isVisible());
    // The converted shape is now the working group, and the summary is the same as for the
    // program.
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(page->SummaryBox()->text(), "C:1  O:0  P:0  D:N     10 , 0");
}

// A drawing being filtered is held by its slot alone: leaving the page or
// the slot keeps it, and coming back to the slot takes it for editing.
TEST_F(ShapePageGuiTest, ADrawingBeingFilteredOutlastsPageAndSlotChanges) {
    // Counts over all chains, so the result does not depend on how the elements are grouped.
    auto elements = [](const Group& g) {
        std::size_t n = 0;
        for (const GroupChain& c : g) n += c.elements.size();
        return n;
    };
    page->SourceOption(1)->click();  // an empty slot: no question
    page->Drawing()->OpenFile(MORV_TEST_DATA "/dxf/layers_chains.dxf");
    // Fatal if it fails, because what follows is about a drawing still in this stage.
    ASSERT_EQ(page->Drawing()->Editor().stage, dsFiltering);
    ASSERT_EQ(elements(ShapeSlots[0].grp), 10u);
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_EQ(ShapeSlots[0].nsegs, 10);
    EXPECT_EQ(elements(ShapeSlots[0].grp), 10u);
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    page->SlotButton(1)->click();
    EXPECT_EQ(elements(ShapeSlots[0].grp), 10u);
    page->SlotButton(0)->click();
    // Coming back moves the drawing on from filtering to editing. Working group and slot then both
    // hold the 10 elements, so none are lost or doubled.
    EXPECT_EQ(page->Drawing()->Editor().stage, dsEditing);
    EXPECT_EQ(elements(Cgrp), 10u);
    EXPECT_EQ(elements(ShapeSlots[0].grp), 10u);
}

TEST_F(ShapePageGuiTest, FormatAndHelpPanes) {
    page->SetShapeText("B1{D10J5}");
    // The page acts on the release of the shortcut, so no press is needed.
    Key(page->TextBox(), QEvent::KeyRelease, Qt::Key_F, "", Qt::ControlModifier);
    EXPECT_EQ(page->TextBox()->toPlainText(), "B1{\nD10\nJ5\n}\n");
    EXPECT_TRUE(page->HelpPane(0)->isVisible());
    // The button on the first help pane swaps it for the second.
    page->HelpPane(0)->findChild<QPushButton*>("butShapeHelp2Select")->click();
    EXPECT_FALSE(page->HelpPane(0)->isVisible());
    EXPECT_TRUE(page->HelpPane(1)->isVisible());
}

TEST_F(ShapePageGuiTest, CtrlTShowsTheVariables) {
    Key(page->TextBox(), QEvent::KeyRelease, Qt::Key_T, "", Qt::ControlModifier);
    EXPECT_TRUE(SDLTraceOn);
    QDialog* trace = page->findChild<QDialog*>();
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(trace->isVisible());
    EXPECT_EQ(trace->windowTitle(), "SDL Variable Values");
    // The list is filled by a run, so the window has to be open before this one starts.
    page->SetShapeText("<A=5>D(A)");
    page->Logic().RunShapeProgram();
    auto* list = trace->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "A = 5");
    trace->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // Closing the window must also switch tracing off, not just hide the list.
    EXPECT_FALSE(SDLTraceOn);
    EXPECT_FALSE(trace->isVisible());
}

TEST_F(ShapePageGuiTest, GridBoxAndViewKeys) {
    settings.SaveSetting("Options", "Metric", "True");
    ScriptedInputPrompt prompt;
    // Taken by the prompt that the double-click on the grid box opens.
    prompt.answers = {std::string("5")};
    w->ViewKeys()->SetPrompt(&prompt);
    QLineEdit* grid = w->ViewKeys()->GridBox();
    const QPoint at(5, 5);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), grid->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &dbl);
    EXPECT_EQ(grid->text(), "Grid:5");
    EXPECT_FLOAT_EQ(GridSpacing, 5);

    // Two chains of one line each, at y = 0 and y = 5, so the cursor has to step from one chain to
    // the next.
    Cgrp = {GroupChain{}, GroupChain{}};
    Cgrp[0].elements = {Line(0, 0, 10, 0)};
    Cgrp[1].elements = {Line(0, 5, 10, 5)};
    ShapeSlots[0].source = ssCAD;
    w->View()->PlotGroupNow(0);
    // The element cursor picks while the drawing editor's tab picks.
    DrawingEditor& ed = page->Drawing()->Editor();
    ed.stage = dsEditing;
    ed.SetSelectionKind(3);
    // Stage and selection kind are set straight on the editor; the refresh is what carries them to
    // the view's navigator.
    page->Drawing()->Refresh();
    EXPECT_TRUE(w->View()->Navigator().PickEnabled);
    Key(w->View(), QEvent::KeyPress, Qt::Key_Right, "");
    // The second press moves the pick on to the other chain and drops the first, so one element
    // stays selected.
    Key(w->View(), QEvent::KeyPress, Qt::Key_Right, "");
    EXPECT_FALSE(Cgrp[0].elements[0].selected);
    EXPECT_TRUE(Cgrp[1].elements[0].selected);
    // An empty answer stands for Cancel. Ctrl+G asks through the same prompt as the double-click,
    // hence two questions in all.
    prompt.answers = {std::nullopt};
    Key(w->View(), QEvent::KeyPress, Qt::Key_G, "", Qt::ControlModifier);
    EXPECT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(grid->text(), "Grid:5") << "a cancelled prompt keeps the step";
    // The prompt is local to this test and the window lives until TearDown, so the pointer is
    // taken back.
    w->ViewKeys()->SetPrompt(nullptr);
}

// The wizards write a program into the current slot: they are offered while
// a program slot is shown, never over a drawing slot, whatever page was
// shown between.
TEST_F(ShapePageGuiTest, WizardsAreOfferedOnProgramSlotsOnly) {
    w->SetWizardFolder(MORV_WIZARDS);
    // Tool button and menu entry are separate actions, and both have to follow the slot's source.
    QAction* wiz = w->ToolButton("wiz");
    QAction* menu = w->MenuAction("m_wiz");
    EXPECT_TRUE(wiz->isEnabled());
    page->SourceOption(1)->click();  // an empty slot: no question
    EXPECT_FALSE(wiz->isEnabled());
    EXPECT_FALSE(menu->isEnabled());
    w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    w->Tabs()->setCurrentIndex(MainWindow::pgShape);
    EXPECT_FALSE(wiz->isEnabled()) << "the Shape page shows the drawing slot again";
    page->SlotButton(1)->click();
    EXPECT_TRUE(wiz->isEnabled());
    EXPECT_TRUE(menu->isEnabled());
    page->SlotButton(0)->click();
    EXPECT_FALSE(wiz->isEnabled());
    // The command does not reach the wizard window on a drawing slot.
    bool shown = false;
    QTimer closer;
    // Rejects whatever modal dialog appears, so a wizard window opened by mistake is reported by
    // the check below and does not block the test.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            m->reject();
        }
    });
    closer.start(20);
    // Called directly, because a disabled action ignores its trigger and would leave the command's
    // own check untested.
    w->ShowWizards();
    EXPECT_FALSE(shown);
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    EXPECT_TRUE(box.shown.empty());
    // Turning the slot back into a program slot offers the wizards again.
    page->SourceOption(0)->click();
    EXPECT_TRUE(wiz->isEnabled());
}

}  // namespace
