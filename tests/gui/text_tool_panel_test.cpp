// The text tool on the drawing panel as a user drives it: "Create Text",
// a text in DejaVu Sans placed with "+ LF", then "Undo".
#include "mainwin/qt/text_tool_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gui_support.h"
#include "groups/undo_stack.h"
#include "mainwin/qt/drawing_panel.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/shape_page_widget.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

class TextToolPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        settings.SaveSetting("Font", "FontName", "DejaVu Sans");
        settings.SaveSetting("Options", "Metric", "True");
        w = std::make_unique<MainWindow>(settings, box);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
        page = w->ShapePanel();
        page->Logic().AfterNew();
        tool = page->TextTool();
        ErrH.SetMessageBox(&box);
        ErrH.SetDestination("/dev/null");
    }
    void TearDown() override {
        ProjectChanged = false;
        ErrH.SetMessageBox(nullptr);
        w->close();
        w.reset();
    }
    template <class T>
    T* Child(const char* name) {
        T* c = tool->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A control of the drawing panel.
    template <class T>
    T* Panel(const char* name) {
        T* c = page->DrawingPanel()->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    MemorySettingsStore settings;
    ScriptedMessageBox box;
    std::unique_ptr<MainWindow> w;
    ShapePage* page = nullptr;
    TextToolPanel* tool = nullptr;
};

TEST_F(TextToolPanelTest, CreateTextPlaceWithLineFeedAndUndo) {
    page->SourceOption(1)->click();
    ASSERT_TRUE(page->DrawingPanel()->isVisible());
    EXPECT_FALSE(tool->isVisible()) << "the text tool is the Text tab's";
    Panel<QPushButton>("butCreateText")->click();
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    // The editor opens on its Text tab, with Restart in place of the imports.
    EXPECT_TRUE(Panel<QPushButton>("optop4")->isChecked());
    EXPECT_TRUE(Panel<QWidget>("fraDXFop4")->isVisible());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(w->Choices().drawingMode, dmText);
    EXPECT_FALSE(Panel<QPushButton>("butDXFimport")->isVisible());
    EXPECT_FALSE(Panel<QPushButton>("butCreateText")->isVisible());
    EXPECT_TRUE(Panel<QPushButton>("butDXFrestart")->isVisible());
    EXPECT_EQ(Child<QLabel>("labFontSelected")->text(), "DejaVu Sans");
    EXPECT_EQ(Child<QLabel>("labFontSize")->text(), "12pt = 4.232mm");
    EXPECT_FALSE(Child<QCheckBox>("chkFontSS")->isChecked());

    Child<QPushButton>("butDXFFontPlace")->click();
    EXPECT_EQ(w->StatusText(), "Enter text to place");

    Child<QLineEdit>("txtDXFfontstring")->setText("Oi");
    Child<QPushButton>("butFontLF")->click();
    // "O" has two contours, "i" two (stem and dot).
    EXPECT_EQ(Cgrp.size(), 4u);
    EXPECT_EQ(ShapeSlots[0].nclosed, 4);
    EXPECT_EQ(Child<QLineEdit>("txtDXFFontCoord1")->text(), "-4.236");
    // The panel's undo button names the placement, as the tool bar's does.
    EXPECT_EQ(Panel<QPushButton>("butDXFundo")->text(), "Undo Place Text + LF");
    EXPECT_TRUE(w->ToolButton("undo")->isEnabled());

    // Restart over the placed text asks first; No keeps the text.
    box.answers = {mb::No};
    Panel<QPushButton>("butDXFrestart")->click();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Restart");
    EXPECT_EQ(Cgrp.size(), 4u);
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_FALSE(UndoStack.Empty());

    Child<QLineEdit>("txtDXFfontstring")->setText("other");
    Child<QPushButton>("butFontUndo")->click();
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_EQ(Child<QLineEdit>("txtDXFFontCoord1")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>("txtDXFfontstring")->text(), "Oi");
    EXPECT_EQ(box.shown.size(), 1u);
}

// A long text pasted into the box is taken whole, past the 32,767
// characters a line box keeps by default, and placed whole; a paste past the
// box's bound is cut there, and that is said.
TEST_F(TextToolPanelTest, ALongPastedTextIsTakenWholeOrTheCutIsSaid) {
    page->SourceOption(1)->click();
    Panel<QPushButton>("butCreateText")->click();
    auto* text = Child<QLineEdit>("txtDXFfontstring");
    text->setFocus();
    w->SetStatusText("");
    QApplication::clipboard()->setText(QString(40000, QChar('.')));
    text->selectAll();
    text->paste();
    EXPECT_EQ(text->text().size(), 40000);
    EXPECT_EQ(w->StatusText(), "") << "nothing was cut";
    Child<QPushButton>("butDXFFontPlace")->click();
    EXPECT_EQ(Cgrp.size(), 40000u) << "one contour a full stop";
    EXPECT_EQ(w->StatusText(), "");

    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(kTextBoxMaxChars) + 5, QChar(' ')));
    text->selectAll();
    text->paste();
    EXPECT_EQ(static_cast<std::size_t>(text->text().size()), kTextBoxMaxChars);
    EXPECT_EQ(w->StatusText(), "The text box takes up to 100,000 characters: the text was cut there. Place it in "
                               "parts to place more.");
}

// A slot that holds text opens on its drawing, never on the import screen,
// and the text tool shows on the Text tab only.
TEST_F(TextToolPanelTest, ASlotHoldingTextOpensOnItsDrawing) {
    page->SourceOption(1)->click();
    Panel<QPushButton>("butCreateText")->click();
    Child<QLineEdit>("txtDXFfontstring")->setText("T");
    Child<QPushButton>("butDXFFontPlace")->click();
    const Group text = Cgrp;
    ASSERT_FALSE(text.empty());
    page->SlotButton(1)->click();
    page->SlotButton(0)->click();
    EXPECT_EQ(Cgrp, text);
    EXPECT_TRUE(Panel<QPushButton>("optop0")->isChecked());
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(Panel<QPushButton>("butDXFimport")->isVisible());
    EXPECT_FALSE(Panel<QPushButton>("butCreateText")->isVisible());
    Panel<QPushButton>("optop4")->click();
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(w->Choices().drawingMode, dmText);
    // Restart answered Yes empties the slot.
    box.answers = {mb::Yes};
    Panel<QPushButton>("butDXFrestart")->click();
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_FALSE(ShapeSlots[0].active);
    EXPECT_TRUE(Panel<QPushButton>("butDXFimport")->isVisible());
}

TEST_F(TextToolPanelTest, ChosenFontIsStoredAndBadStartReported) {
    tool->SetFontChooser([](const FontDesc&) {
        FontDesc f;
        f.family = "DejaVu Serif";
        f.pointSize = 20;
        return std::optional<FontDesc>(f);
    });
    Child<QPushButton>("butDXFfont")->click();
    EXPECT_EQ(settings.GetSetting("Font", "FontName"), "DejaVu Serif");
    EXPECT_EQ(settings.GetSetting("Font", "FontSize"), "20");
    Child<QLineEdit>("txtDXFfontstring")->setText("A");
    Child<QLineEdit>("txtDXFFontCoord0")->setText("x");
    Child<QPushButton>("butDXFFontPlace")->click();
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_TRUE(UndoStack.Empty());
}

}  // namespace
