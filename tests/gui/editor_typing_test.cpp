// Keystrokes in the contour dialog's and the assistants' number boxes change
// the value and nothing more: the preview (the contour's offsets and tabs)
// or the checks (the assistants', which measure the entry against the
// slot) wait until the value is committed (Return, or the box left), then
// run once on what was typed. Return commits and presses no button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <vector>

#include "editors/qt/contour_dialog.h"
#include "main_window_fixture.h"
#include "mainwin/qt/shape_page_widget.h"
#include "ops/qt/window_helpers.h"

using namespace morv;
using namespace morv::test;

namespace {

struct Typed {
    const char* box;
    const char* keys;
};

class EditorTypingTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("typing-gui", [](MemorySettingsStore& s) { s.SaveSetting("Constraint", "MaxFeed", "1000"); });
        ShapePage* page = w->ShapePanel();
        page->SetShapeText("D10 H90 D10 H90 D10 H90 D10");
        page->Logic().RunShapeProgram();
        w->Tabs()->setCurrentIndex(MainWindow::pgPath);
    }

    // Types keys into the box as the keyboard does, over what it held.
    static void TypeKeys(QLineEdit* e, const char* keys) {
        e->setFocus();
        e->selectAll();
        for (const char* c = keys; *c; ++c)
            Key(e, *c == '.' ? Qt::Key_Period : Qt::Key_0 + (*c - '0'), QString(QChar(*c)));
    }

    // Presses Return in the box of window d; any other window it opens is
    // noted and closed.
    static bool ReturnOpensAWindow(QWidget* d, QLineEdit* e) {
        bool opened = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* m = QApplication::activeModalWidget(); m && m != d) {
                opened = true;
                m->close();
            }
        });
        watch.start();
        Key(e, Qt::Key_Return, "\r");
        watch.stop();
        return opened;
    }

    // Types each value into window d, checking that its keystrokes run no
    // refresh (refreshes()) and leave the message as it was, and that its
    // Return runs one and opens nothing.
    static void TypeEach(QWidget* d, const std::vector<Typed>& typed, const std::function<int()>& refreshes) {
        auto* msg = d->findChild<QLabel*>("MsgPath");
        ASSERT_NE(msg, nullptr);
        for (const Typed& t : typed) {
            auto* e = d->findChild<QLineEdit*>(t.box);
            ASSERT_TRUE(e && e->isVisible()) << t.box;
            const QString message = msg->text();
            const int before = refreshes();
            TypeKeys(e, t.keys);
            Pump(50);  // a refresh the window puts off to its next turn would run here
            EXPECT_EQ(e->text().toStdString(), t.keys) << t.box;
            EXPECT_EQ(refreshes(), before) << t.box << ": a keystroke ran the refresh";
            EXPECT_EQ(msg->text(), message) << t.box;
            EXPECT_FALSE(ReturnOpensAWindow(d, e)) << t.box << ": Return pressed a button";
            EXPECT_EQ(refreshes(), before + 1) << t.box;
            EXPECT_EQ(e->text().toStdString(), t.keys) << t.box;
        }
        // Every value typed is kept, none put back by a later refresh.
        for (const Typed& t : typed) EXPECT_EQ(d->findChild<QLineEdit*>(t.box)->text().toStdString(), t.keys) << t.box;
    }
};

TEST_F(EditorTypingTest, ContourDialogRunsThePreviewOnceAValueIsCommitted) {
    bool ran = false;
    WhenModal<ContourDialog>([&](ContourDialog* d) {
        ran = true;
        d->activateWindow();
        WaitFor([&] { return d->isActiveWindow(); }, 5000);
        auto* msg = d->findChild<QLabel*>("MsgPath");
        WaitFor([&] { return !msg->text().isEmpty(); }, 2000);  // the first refresh
        const int opened = d->Model().Rebuilds();
        TypeEach(d,
                 {{"txtopinput_0", "3"}, {"txtopinput_1", "1.5"}, {"txtopinput_2", "0.25"}, {"txtTdia", "0.5"},
                  {"txtTspeed", "9000"}, {"txtTfeed", "321"}, {"txtTplunge", "77"}},
                 [d] { return d->Model().Rebuilds(); });
        EXPECT_EQ(d->Model().Rebuilds(), opened + 7);
        EXPECT_EQ(msg->text().toStdString(), "");
        EXPECT_EQ(d->findChild<QLabel*>("labStepnaration_0")->text().toStdString(), "2 steps of 1.5");
        // A value typed and left for another control is committed on the
        // way.
        auto* depth = d->findChild<QLineEdit*>("txtopinput_0");
        depth->setFocus();
        depth->selectAll();
        const int before = d->Model().Rebuilds();
        Key(depth, Qt::Key_Delete, "");
        EXPECT_EQ(d->Model().Rebuilds(), before);
        d->findChild<QLineEdit*>("txtTfeed")->setFocus();
        WaitFor([&] { return d->Model().Rebuilds() > before; }, 5000);
        EXPECT_EQ(d->Model().Rebuilds(), before + 1);
        EXPECT_EQ(msg->text().toStdString(), "Enter a depth to cut the shape");
        // Typed and not committed, the add checks what was typed.
        TypeKeys(depth, "2");
        d->findChild<QAbstractButton*>("butAdd2Q_0")->click();
        EXPECT_EQ(msg->text().toStdString(), kEntryCreated);
        EXPECT_EQ(MQ[0].depth, 2);
        d->reject();
    });
    w->findChild<QAbstractButton*>("butSelOp_2")->click();
    EXPECT_TRUE(ran);
}

TEST_F(EditorTypingTest, AssistantsCheckOnceAValueIsCommitted) {
    const struct {
        const char* button;
        std::vector<Typed> typed;
    } cases[] = {
        {"butSelOp_12",
         {{"txtopinput_0", "20"}, {"igd_dp", "16"}, {"txtopinput_1", "0.07"}, {"txtopinput_2", "2"},
          {"txtopinput_3", "0.5"}, {"txtopinput_4", "0.05"}, {"txtTdia", "1"}}},
        {"butSelOp_11",
         {{"txtopinput_0", "13"}, {"txtopinput_1", "0.5"}, {"txtopinput_2", "0.4167"}, {"txtopinput_3", "0.5"},
          {"txtopinput_4", "1"}, {"txtopinput_5", "0.1"}, {"txtTdia", "0.25"}}},
        {"butSelOp_13", {{"txtopinput_0", "6"}, {"txtopinput_1", "0.3"}, {"txtTdia", "0.125"}}},
        {"butSelOp_14", {{"txtopinput_2", "4"}, {"txtopinput_4", "0.2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        bool ran = false;
        WhenModal<QDialog>([&](QDialog* d) {
            ran = true;
            d->activateWindow();
            WaitFor([&] { return d->isActiveWindow(); }, 5000);
            TypeEach(d, c.typed, [d] { return d->property("refreshes").toInt(); });
            if (auto* table = d->findChild<QListWidget*>("lstdepthtable")) {
                // The gear's own results follow the committed values.
                EXPECT_EQ(table->count(), 2);
                EXPECT_EQ(d->findChild<QLineEdit*>("igd_od")->text().toStdString(), "1.3750");
            }
            EXPECT_EQ(d->findChild<QLabel*>("MsgPath")->text(), "");
            d->reject();
        });
        auto* b = w->findChild<QAbstractButton*>(c.button);
        ASSERT_TRUE(b && b->isEnabled());
        b->click();
        EXPECT_TRUE(ran);
    }
}

}  // namespace
