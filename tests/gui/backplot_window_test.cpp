// The back-plot window opened from the queue's "Back Plot" button: the
// generated program's lines beside its moves, linked both ways.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gui_support.h"
#include "main_window_fixture.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/path_queue.h"
#include "ops/qt/queue_frame.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/backplot_window.h"
#include "view/qt/main_view_widget.h"
#include "test_chains.h"
#include "test_queue.h"

using namespace morv;
using namespace morv::test;
namespace fs = std::filesystem;

namespace {

// A click as the user makes it: press and release at a point of the widget.
void Click(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, mods);
        QApplication::sendEvent(target, &e);
    }
}

std::size_t CountLinesOf(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') ++n;
    return n;
}

class BackPlotWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        Open("backplot-gui", [](MemorySettingsStore& s) {
            s.SaveSetting("Constraint", "SafeZ", "1");
            s.SaveSetting("Constraint", "TPlane", "0.1");
        });
    }

    // A checked profile of a 2 x 1 rectangle with a half-round end.
    void QueueProfile() {
        ShapeSlots[0].grp = {Chain({Line(0, 0, 2, 0), Arc(2, 0, 2, 1, 2, .5, -180), Line(2, 1, 0, 1),
                                    Line(0, 1, 0, 0)},
                                   true)};
        ShapeSlots[0].hand = 0;
        ShapeSlots[0].active = true;
        MQ[0] = QuarterInchMillEntry(opOffsetOut, 0);
        MQ[0].depth = 0.1;
        MQ[0].step = 0.1;
        MQList.lines.push_back({"Offset Out    S0 T3", true});
        w->PathPanel()->Queue().RebuildKeepMode();
    }

    // Presses "Back Plot" and runs `inside` while the window is open.
    void WithBackPlot(const std::function<void(BackPlotWindow&)>& inside) {
        bool ran = false;
        std::function<void()> poll = [&] {
            auto* d = qobject_cast<BackPlotWindow*>(QApplication::activeModalWidget());
            if (!d || !d->Plot()->isValid()) {
                QTimer::singleShot(10, poll);
                return;
            }
            ran = true;
            EXPECT_FALSE(w->View()->RenderingActive()) << "the main view waits while the back plot is open";
            inside(*d);
            if (d->isVisible()) d->findChild<QPushButton*>("Command1")->click();
        };
        QTimer::singleShot(0, poll);
        w->PathPanel()->Frame()->QueueButton("butPlotMQ")->click();
        EXPECT_TRUE(ran);
    }

    // The pixel of the view where a drawn point lies in the top view.
    static QPoint Pixel(BackPlotWindow& d, double x, double y) {
        const BackPlotView& v = d.View();
        const int W = d.Plot()->width(), H = d.Plot()->height();
        const double px = (x - v.centerX) * W / (v.aspect * v.scale) + W / 2.0;
        const double py = H - ((y - v.centerY) * H / v.scale + H / 2.0);
        return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    }
};

}  // namespace

TEST_F(BackPlotWindowTest, OpensFromTheQueueAndLinksListAndViewBothWays) {
    QueueProfile();
    WithBackPlot([&](BackPlotWindow& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "BackPlot");
        const BackPlotProgram& p = d.Program();
        ASSERT_EQ(p.LineCount(), CountLinesOf(w->PathPanel()->Output().Program()));
        QListView* list = d.List();
        EXPECT_EQ(list->model()->rowCount(), static_cast<int>(p.LineCount()));
        // Opened on the first motion line, its move highlighted.
        EXPECT_EQ(d.SelectedLine(), p.FirstMotionLine());
        EXPECT_EQ(d.Plot()->Highlight(), p.FirstMotionLine());

        // A click on the line of the arc highlights the arc.
        long arcLine = -1;
        for (const PlotMove& m : p.Moves())
            if (m.kind >= mkArcCW) arcLine = static_cast<long>(m.line);
        ASSERT_GE(arcLine, 0) << w->PathPanel()->Output().Program();
        const QModelIndex index = list->model()->index(static_cast<int>(arcLine), 0);
        list->scrollTo(index);
        Click(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
        EXPECT_EQ(d.SelectedLine(), arcLine);
        EXPECT_EQ(d.Plot()->Highlight(), arcLine);

        // A pick (right button with Shift) on the middle of a feed selects
        // its line.
        long feedLine = -1;
        QPoint at;
        for (std::size_t i = 0; i < p.Moves().size(); ++i) {
            const PlotMove& m = p.Moves()[i];
            const AxisPos s = p.Start(i);
            if (m.kind == mkFeed && m.line != static_cast<uint32_t>(arcLine) &&
                std::hypot(m.end.x - s.x, m.end.y - s.y) > 1) {
                feedLine = static_cast<long>(m.line);
                at = Pixel(d, (s.x + m.end.x) / 2, (s.y + m.end.y) / 2);
                break;
            }
        }
        ASSERT_GE(feedLine, 0);
        const long expected = d.View().Pick(p, at.x(), at.y(), d.Plot()->width(), d.Plot()->height());
        ASSERT_GE(expected, 0);
        Click(d.Plot(), Qt::RightButton, Qt::ShiftModifier, at);
        EXPECT_EQ(d.SelectedLine(), expected);
        EXPECT_EQ(d.Plot()->Highlight(), expected);
        EXPECT_EQ(d.focusWidget(), list) << "the list takes the focus after a click in the view";

        // A pick beside the model selects nothing new.
        Click(d.Plot(), Qt::RightButton, Qt::ShiftModifier, QPoint(2, 2));
        EXPECT_EQ(d.SelectedLine(), expected);

        // Axis display off and on repaint the view.
        const int frames = d.Plot()->FrameCount();
        d.findChild<QRadioButton*>("optAxisDisp1")->click();
        EXPECT_FALSE(d.View().axesOn);
        WaitFor([&] { return d.Plot()->FrameCount() > frames; }, 2000);
        EXPECT_GT(d.Plot()->FrameCount(), frames);
    });
    EXPECT_TRUE(w->View()->RenderingActive());
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
}
