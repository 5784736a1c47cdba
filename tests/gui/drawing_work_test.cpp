// The user's drawing work in the main window: an import and every edit of
// the drawing editor mark the project changed (the caption shows it, Exit
// and New ask), a save clears the mark; what the editor refuses of the
// user's drawing is said in plain words, never in the error report.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/globals.h"
#include "core/math_functions.h"
#include "dxf/dxf_model.h"
#include "groups/groups.h"
#include "main_window_fixture.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/shape_page_widget.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

class DrawingWorkTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("drawing-work");
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        ResetDxfState();
        MainWindowFixture::TearDown();
    }
    DrawingPanel* Panel() const { return w->ShapePanel()->Drawing(); }
    template <class T>
    T* Child(const char* name) const {
        T* c = Panel()->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    bool Marked() const { return w->windowTitle().contains('['); }
    // Asks the window to close, answering the question No; whether it asked.
    bool CloseAsks() {
        box.shown.clear();
        box.answers = {mb::No};
        QCloseEvent e;
        QApplication::sendEvent(w.get(), &e);
        box.answers.clear();
        for (const auto& m : box.shown)
            if (m.title == "Unsaved work") return true;
        return false;
    }
    // Presses and releases a button that acts on its press.
    static void Press(QPushButton* b) {
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPointF(4, 4), b->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(b, &e);
        }
    }
};

TEST_F(DrawingWorkTest, ImportAndEditsAskBeforeExitAndNewUntilSaved) {
    ASSERT_FALSE(ProjectChanged);
    EXPECT_FALSE(CloseAsks());
    w->OpenDXFfile(std::string(MORV_TEST_DATA) + "/dxf/layers_chains.dxf");
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Marked()) << w->windowTitle().toStdString();
    EXPECT_TRUE(CloseAsks()) << "the imported drawing";
    ASSERT_TRUE(w->isVisible());

    Child<QPushButton>("butDXFfilter")->click();
    // Saved: no question, no mark.
    ProjectPath = (dir / "work.mvj").string();
    w->MenuAction("m_save")->trigger();
    ASSERT_FALSE(ProjectChanged);
    EXPECT_FALSE(Marked());
    EXPECT_FALSE(CloseAsks());

    // Each edit of the drawing marks the project again.
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"Move right", [&] {
             Child<QPushButton>("optop3")->click();
             Child<QPushButton>("butDXFmove3")->click();
         }},
        {"Remove Selection", [&] {
             Child<QPushButton>("optop1")->click();
             Child<QPushButton>("butDXFselect7")->click();
             Child<QPushButton>("butDXFkeep1")->click();
         }},
        {"Undo", [&] { Child<QPushButton>("butDXFundo")->click(); }},
        {"Place Text", [&] {
             Child<QPushButton>("optop4")->click();
             w->findChild<QLineEdit*>("txtDXFfontstring")->setText("O");
             w->findChild<QPushButton*>("butDXFFontPlace")->click();
         }},
    };
    for (const Step& s : steps) {
        ProjectChanged = false;
        w->AdjCaption();
        s.run();
        EXPECT_TRUE(ProjectChanged) << s.name;
        EXPECT_TRUE(Marked()) << s.name;
    }

    // New asks; No keeps the drawing.
    box.shown.clear();
    box.answers = {mb::No};
    const Group drawing = ShapeSlots[0].grp;
    w->MenuAction("m_new")->trigger();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Clear without save?");
    EXPECT_EQ(ShapeSlots[0].grp, drawing);
    EXPECT_FALSE(drawing.empty());
    box.shown.clear();
}

// A pocket wider than one of the chains: the status bar names that chain,
// the drawing stays as it was, and nothing reaches the error report.
TEST_F(DrawingWorkTest, AChainNarrowerThanTheToolIsNamedInThePanel) {
    const std::string path = (dir / "narrow.dxf").string();
    {
        std::ofstream f(path);
        f << "0\nSECTION\n2\nENTITIES\n";
        auto line = [&](double x0, double y0, double x1, double y1) {
            f << "0\nLINE\n8\n0\n10\n" << x0 << "\n20\n" << y0 << "\n11\n" << x1 << "\n21\n" << y1 << "\n";
        };
        auto rect = [&](double x0, double y0, double x1, double y1) {
            line(x0, y0, x1, y0);
            line(x1, y0, x1, y1);
            line(x1, y1, x0, y1);
            line(x0, y1, x0, y0);
        };
        rect(0, 0, 10, 10);
        rect(20, 0, 21, 10);
        f << "0\nENDSEC\n0\nEOF\n";
    }
    w->OpenDXFfile(path);
    ASSERT_NE(Panel(), nullptr);
    Child<QPushButton>("butDXFfilter")->click();
    Child<QPushButton>("optop2")->click();
    const Group before = Cgrp;
    ASSERT_EQ(before.size(), 2u);
    Child<QLineEdit>("txtDXFoffset")->setText("3");
    QRadioButton* pocket = Child<QRadioButton>("optDXFside2");
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(4, 4), pocket->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pocket, &down);
    pocket->click();
    box.shown.clear();
    Press(Child<QPushButton>("butDXFapplyoff0"));
    for (const auto& m : box.shown) ADD_FAILURE() << m.title << ": " << m.text;
    EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
    EXPECT_EQ(Cgrp, before);
    const std::string status = w->StatusText();
    EXPECT_NE(status.find("Nothing is left inside chain 2 (starting at X "), std::string::npos) << status;
}

// A selected outline of elements a pixel long or less (a gear's teeth) shows
// at every zoom: it vanished when selected, the dash pattern starting again
// at every element.
TEST_F(DrawingWorkTest, ASelectedOutlineOfTinyElementsShowsAtEveryZoom) {
    const std::string path = (dir / "gear.dxf").string();
    constexpr int kPieces = 3000;
    {
        std::ofstream f(path);
        f.precision(17);
        f << "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < kPieces; ++i) {
            const double a0 = 2 * kPi * i / kPieces, a1 = 2 * kPi * (i + 1) / kPieces;
            f << "0\nLINE\n8\n0\n10\n" << 10 * std::cos(a0) << "\n20\n" << 10 * std::sin(a0) << "\n11\n"
              << 10 * std::cos(a1) << "\n21\n" << 10 * std::sin(a1) << "\n";
        }
        f << "0\nENDSEC\n0\nEOF\n";
    }
    w->OpenDXFfile(path);
    ASSERT_NE(Panel(), nullptr);
    Child<QPushButton>("butDXFfilter")->click();
    Child<QPushButton>("butDXFselect0")->click();  // "All"
    ASSERT_GT(GroupNrSelected(), 0);
    MainViewWidget* v = w->View();
    auto red = [&] {
        const QImage img = v->grabFramebuffer();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++n;
            }
        return n;
    };
    ViewState& view = v->State();
    // Fitted: the circle is a few hundred pixels round, each piece well
    // under a pixel; then zoomed in until a piece is some pixels long.
    const int fitted = red();
    const double round = 2 * kPi * 10 / (view.top - view.bottom) * v->height();
    EXPECT_GT(fitted, round / 4) << "of about " << round << " pixels round";
    view.autoScale = false;
    for (double scale : {view.scale / 4, view.scale / 16}) {
        view.scale = scale;
        view.centerX = 10;
        view.centerY = 0;
        const int shown = red();
        const double along = std::min(2 * kPi * 10, view.top - view.bottom) / (view.top - view.bottom) * v->height();
        EXPECT_GT(shown, along / 4) << "scale " << scale;
    }
}

}  // namespace
