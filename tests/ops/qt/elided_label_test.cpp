// A message label cut short at the window's width keeps the whole message
// readable in its tool tip.
#include <gtest/gtest.h>

#include <QApplication>

#include "ops/qt/ops_widgets.h"

using namespace morv;

TEST(ElidedLabel, AMessageCutShortIsWholeInItsToolTip) {
    ElidedLabel label;
    label.resize(200, 30);
    label.show();
    const QString longText = "The font file \"/home/user/fonts/a long folder name/Some Font.ttf\" is damaged: its "
                             "table \"glyf\" runs past the end of the file (200000 bytes).";
    struct Case {
        QString text;
        int width;
        bool tip;
    } cases[] = {{longText, 200, true}, {"Shape OK", 200, false}, {longText, 2000, false}, {"", 200, false}};
    for (const Case& c : cases) {
        label.setText(c.text);
        label.resize(c.width, 30);
        // Painted into a picture: a window the screen has not exposed yet
        // (a loaded test machine) takes no repaint.
        label.grab();
        EXPECT_EQ(label.toolTip(), c.tip ? c.text : QString()) << c.text.toStdString() << " at " << c.width;
    }
}
