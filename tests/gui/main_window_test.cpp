#include "mainwin/qt/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include "platform/memory_settings_store.h"
#include "view/qt/main_view_widget.h"

using namespace morv;

namespace {
void WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

TEST(MainWindow, ShowsTheViewClearedToTheBackgroundColour) {
    MemorySettingsStore s;
    s.SaveSetting("Color", "SDA", std::to_string(30 + 60 * 256 + 90 * 65536));  // r=30 g=60 b=90
    MainWindow w(s);
    w.show();
    WaitFor([&] { return w.View()->isValid() && w.View()->isVisible(); });
    ASSERT_TRUE(w.View()->isValid()) << "no OpenGL context";
    QImage img = w.View()->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    EXPECT_EQ(c.red(), 30);
    EXPECT_EQ(c.green(), 60);
    EXPECT_EQ(c.blue(), 90);
    EXPECT_TRUE(w.close());
}
