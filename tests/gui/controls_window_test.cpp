// Controls that cannot act now look so and say why; boxes the program fills
// take no typing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/op_panel_widget.h"
#include "ops/qt/window_helpers.h"
#include "platform/scripted_message_box.h"
#include "sdl/qt/wizard_windows.h"

using namespace morv;
using namespace morv::test;

namespace {

class ControlsWindowTest : public MainWindowFixture {
protected:
    void Shape(const char* program) {
        ShapePage* page = w->ShapePanel();
        page->SetShapeText(program);
        page->Logic().RunShapeProgram();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    }
};

// An outline of open chains cannot take tabs: the button is disabled, shows
// it (no colour of its own over the disabled look) and says why.
TEST_F(ControlsWindowTest, TabsOnAnOpenOutlineLookDisabledAndSayWhy) {
    Open("controls-gui");
    Shape("D1 H90 D1 H90 D1");  // three sides: open
    bool ran = false;
    WhenModal<QDialog>([&](QDialog* d) {
        ran = true;
        d->findChild<QAbstractButton*>("optGeomSrc_1")->click();
        d->findChild<QAbstractButton*>("butCLlockselection")->click();
        auto* tabs = d->findChild<QAbstractButton*>("optFeatSel_1");
        ASSERT_TRUE(tabs->isVisible());
        EXPECT_FALSE(tabs->isEnabled());
        EXPECT_EQ(tabs->styleSheet(), "");
        EXPECT_NE(tabs->toolTip().indexOf("closed chains"), -1) << tabs->toolTip().toStdString();
        auto* ramp = d->findChild<QAbstractButton*>("optFeatSel_0");
        EXPECT_TRUE(ramp->isEnabled());
        EXPECT_EQ(ramp->toolTip(), "");
    });
    w->findChild<QAbstractButton*>("butSelOp_2")->click();
    EXPECT_TRUE(ran);
}

// The gear calculator's copy of "Nr. Teeth" and its results are filled by
// the window: they look read-only, and typing into one changes nothing.
TEST_F(ControlsWindowTest, TheGearCalculatorsBoxesTakeNoTyping) {
    Open("controls-gui");
    Shape("D1 H90 D1 H90 D1 H90 D1");
    bool ran = false;
    WhenModal<QDialog>([&](QDialog* d) {
        ran = true;
        auto* teeth = d->findChild<QLineEdit*>("txtopinput_0");
        for (const char* name : {"igd_nt", "igd_od", "igd_rdp", "igd_pd"}) {
            auto* box = d->findChild<QLineEdit*>(name);
            ASSERT_NE(box, nullptr) << name;
            EXPECT_TRUE(box->isReadOnly()) << name;
            EXPECT_EQ(box->focusPolicy(), Qt::ClickFocus) << name;
            EXPECT_NE(box->palette().color(QPalette::Base), teeth->palette().color(QPalette::Base)) << name;
        }
        auto* copy = d->findChild<QLineEdit*>("igd_nt");
        copy->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9");
        QApplication::sendEvent(copy, &key);
        EXPECT_EQ(copy->text(), "");
        EXPECT_EQ(teeth->text(), "");
        // "as entered above": the teeth box stands above the copy.
        EXPECT_LT(teeth->mapTo(d, QPoint()).y(), d->findChild<QLineEdit*>("igd_nt")->mapTo(d, QPoint()).y());
    });
    w->OperationPanel()->SelectOperation(opGearCut);
    EXPECT_TRUE(ran);
}

}  // namespace

namespace {

// A wizard's web link that no program takes is reported, not dropped.
TEST(WizardLinks, ALinkThatCannotBeOpenedIsReported) {
    ScriptedMessageBox box;
    WizardEnv env;
    env.folder = MORV_TEST_DATA "/wizards";
    env.box = &box;
    std::vector<std::string> asked;
    env.openUrl = [&](const QUrl& u) {
        asked.push_back(u.toString().toStdString());
        return false;
    };
    WizardDetailDialog d(env, "plate.mvz");
    d.OpenLink(0);
    EXPECT_EQ(asked, std::vector<std::string>{"https://example.org/plate"});
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Wizard Link");
    EXPECT_NE(box.shown[0].text.find("https://example.org/plate"), std::string::npos);
}

}  // namespace
