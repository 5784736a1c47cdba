// The settings dialog opened from the main window over a real INI file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_driver.h"
#include "gcode/gcode_blocks.h"
#include "gui_support.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/settings_dialog.h"
#include "ops/qt/constraint_page.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/scripted_color_chooser.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;
namespace fs = std::filesystem;

namespace {

// Runs the dialog over an INI file in a directory of its own, so tests can compare the stored text
// with the live globals and with the program generated from the same settings.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morv-settings-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ini = (dir / "Morv.ini").string();
        settings = std::make_unique<QtSettingsStore>(ini);
        SetupReg(*settings, (dir / "Morv.tap").string());
        // Puts the starting values into the file before the window is built over the store.
        settings->Sync();
        ErrH.SetMessageBox(&box);
        ErrH.SetDestination((dir / "error.log").string());
        w = std::make_unique<MainWindow>(*settings, box);
        w->SetColorChooser(&colours);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
    }
    void TearDown() override {
        if (w) w->close();
        w.reset();
        // The window uses the store, so it is destroyed first.
        settings.reset();
        ErrH.SetMessageBox(nullptr);
        fs::remove_all(dir);
    }

    // Opens the dialog from the tool bar and runs `inside` while it is open;
    // returns when it has closed.
    void WithDialog(const std::function<void(SettingsDialog&)>& inside) {
        bool ran = false;
        // The function reschedules itself by reference, so it must stay alive until the dialog is
        // found. It does, because trigger() below blocks while the dialog is open.
        std::function<void()> poll = [&] {
            auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (!d) {
                QTimer::singleShot(10, poll);
                return;
            }
            ran = true;
            inside(*d);
            // A dialog that `inside` left open is cancelled here, since trigger() would otherwise
            // not return.
            if (d->isVisible()) d->findChild<QAbstractButton*>("cmdCancel")->click();
        };
        // Queued before the trigger, because the dialog's own event loop is what runs it. It
        // retries every 10 ms until the dialog is the active modal window.
        QTimer::singleShot(0, poll);
        w->MenuAction("m_settings")->trigger();
        EXPECT_TRUE(ran);
    }
    template <class T = QAbstractButton>
    static T* In(SettingsDialog& d, const char* name) {
        auto* c = d.findChild<T*>(name);
        // An ASSERT cannot be used in a function that returns a value, so the message at least
        // names the missing widget.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    std::string IniText() {
        // Changes may still be held in the store, so they are flushed before the file is read.
        settings->Sync();
        return ReadWholeFile(ini);
    }
    std::string Program() {
        // Built from the global queue and slots with the stored settings, so a choice in the
        // dialog shows here only once it has been stored.
        GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, *settings);
        EXPECT_TRUE(r.ok) << r.message;
        return r.program;
    }

    fs::path dir;
    std::string ini;
    std::unique_ptr<QtSettingsStore> settings;
    ScriptedMessageBox box;
    ScriptedColorChooser colours;
    std::unique_ptr<MainWindow> w;
};

TEST_F(SettingsDialogTest, OkStoresTheControllerAndAColourInTheIniFileAndTheNextProgram) {
    // Shows that G50 is present for the starting controller; without this its absence at the end
    // would prove nothing.
    ASSERT_NE(Program().find("G50  (reset scale 1:1)"), std::string::npos);
    ASSERT_NE(IniText().find("Controller=0"), std::string::npos);
    // The answer the colour chooser gives when Command1 opens it.
    colours.answers.push_back(8421504);
    WithDialog([&](SettingsDialog& d) {
        EXPECT_EQ(d.Pages()->currentIndex(), 0);
        EXPECT_EQ(CurrentHelpID, kSettingsHelp);
        EXPECT_FALSE(d.Pages()->isTabEnabled(spFeedSpeed));
        EXPECT_TRUE(In(d, "optController_0")->isChecked());
        In(d, "optController_2")->click();  // "Generic (NIST standard)"
        In(d, "Option1_0")->click();        // "Metric"
        d.Pages()->setCurrentIndex(spColors);
        In(d, "Command1")->click();
        In(d, "cmdOK")->click();
        EXPECT_FALSE(d.isVisible());
    });
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
    EXPECT_EQ(colours.openedOn, std::vector<int32_t>{0});  // opened on the current colour
    EXPECT_EQ(CurrentHelpID, 0);
    const std::string text = IniText();
    EXPECT_NE(text.find("Controller=2"), std::string::npos) << text;
    EXPECT_NE(text.find("SDA=8421504"), std::string::npos) << text;
    // The colour has to reach the live global as well as the file.
    EXPECT_EQ(ColSDA, 8421504);
    // The main window follows the unit: captions and the active-unit keys.
    EXPECT_EQ(w->Constraint()->UnitsText(), "Metric");
    EXPECT_EQ(settings->GetSetting("Constraint", "SafeZ"), "20");
    const std::string program = Program();
    EXPECT_EQ(program.find("G50"), std::string::npos) << program;
    EXPECT_EQ(program.find("G91.1"), std::string::npos) << program;  // no arc-mode line for the generic controller
    EXPECT_NE(program.find("G21  (metric mode)"), std::string::npos) << program;  // but the unit, as for every one
}

TEST_F(SettingsDialogTest, CancelAfterAUnitClickAndACancelledColourStoresNothing) {
    settings->SaveSetting("Options", "Metric", "True");
    settings->SaveSetting("Options", "DXFCOU", "0.01");
    // Taken after both values are saved, so any later difference comes from the dialog.
    const std::string before = IniText();
    WithDialog([&](SettingsDialog& d) {
        In(d, "Option1_1")->click();  // "Inch"
        // The unit click converts the text in the dialog, 0.01 / 25.4 = 0.000393700787401575,
        // while the store still says metric.
        EXPECT_EQ(In<QLineEdit>(d, "txtDXFCOU")->text(), "0.000393700787401575");
        EXPECT_EQ(settings->GetSetting("Options", "Metric"), "True");
        d.Pages()->setCurrentIndex(spColors);
        auto* head = In(d, "Command2");
        // The button shows its colour through its style sheet, so an unchanged sheet means the
        // cancelled choice left it alone.
        const QString shown = head->styleSheet();
        head->click();  // the chooser cancels
        EXPECT_EQ(head->styleSheet(), shown);
        EXPECT_EQ(d.Model().Values().viewColour[1], 2139610);
        // Gives Cancel one more edit to discard.
        In(d, "butDefaultColors")->click();
        In(d, "cmdCancel")->click();
    });
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(ColHead, 2139610);
}

TEST_F(SettingsDialogTest, ARefusedNumberKeepsTheDialogOpenOnItsPage) {
    WithDialog([&](SettingsDialog& d) {
        d.Pages()->setCurrentIndex(sp4thAxis);
        In(d, "opt4thsetup_3")->click();  // "B -"
        auto* desc = In<QLabel>(d, "labRotdesc");
        EXPECT_NE(desc->text().indexOf("at the back of The Y axis."), -1);
        // The chosen setup is marked green and the others carry no style.
        EXPECT_NE(In(d, "opt4thsetup_3")->styleSheet().indexOf("0, 255, 0"), -1);
        EXPECT_EQ(In(d, "opt4thsetup_0")->styleSheet(), "");
        In(d, "opt4thRot_1")->click();
        EXPECT_NE(desc->text().indexOf("in a counter clockwise direction."), -1);
        In<QLineEdit>(d, "txtMaxLen")->setText("abc");
        // Leaves the page with the bad number, so that its return below is the work of OK.
        d.Pages()->setCurrentIndex(spSetup);
        In(d, "cmdOK")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Pages()->currentIndex(), sp4thAxis);
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_NE(box.shown[0].text.find("Max Length"), std::string::npos);
        // The setup choice was valid but is not stored either: one refused number holds back the
        // rest.
        EXPECT_EQ(settings->GetSetting("Options", "4thsetup"), "0");
        // A decimal comma is accepted and stored as a point, giving 0.02.
        In<QLineEdit>(d, "txtMaxLen")->setText("0,02");
        In(d, "cmdApply")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(settings->GetSetting("Options", "4thMaxLen"), "0.02");
        EXPECT_EQ(settings->GetSetting("Options", "4thsetup"), "3");
        EXPECT_EQ(settings->GetSetting("Options", "4thdir"), "1");
        In(d, "cmdCancel")->click();  // keeps what "Apply" stored
    });
    EXPECT_EQ(settings->GetSetting("Options", "4thsetup"), "3");
}

// What the dialog asks of its window, in order: a refused number asks
// nothing, a stored change has the window follow it and the program run
// again, and Cancel runs the program again only.
TEST_F(SettingsDialogTest, TheWindowFollowsWhatWasStored) {
    // Logs the calls in one list, so that comparing it checks their order as well as their number.
    struct RecordingHost : ISettingsDialogHost {
        std::vector<std::string> calls;
        void SettingsApplied() override { calls.push_back("applied"); }
        void RestartShapeTimer() override { calls.push_back("timer"); }
    } host;
    // The dialog is built directly and shown without an event loop of its own, so each click has
    // finished when the next line runs. The host is declared first and therefore outlives it.
    SettingsDialog d(*settings, box, colours, host, w.get());
    d.show();
    In<QLineEdit>(d, "txtMaxLen")->setText("abc");
    In(d, "cmdApply")->click();
    EXPECT_TRUE(host.calls.empty());
    In<QLineEdit>(d, "txtMaxLen")->setText("0.5");
    In(d, "cmdApply")->click();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"applied", "timer"}));
    In(d, "cmdCancel")->click();
    // Cancel adds a single timer call to the two from Apply, and the value stored by Apply stays.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"applied", "timer", "timer"}));
    EXPECT_EQ(settings->GetSetting("Options", "4thMaxLen"), "0.5");
}

}  // namespace
