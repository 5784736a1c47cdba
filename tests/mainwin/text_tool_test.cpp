// The text tool: font display, placing with and without line feed, undo of
// a placement, and the refusals that leave the group and the undo history
// as they were.
#include "mainwin/text_tool.h"

#include <gtest/gtest.h>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/square_font.h"
#include "groups/groups.h"
#include "groups/recording_group_host.h"
#include "platform/memory_settings_store.h"

using namespace morv;
using morv::test::SquareFont;

namespace {

// The tool's widgets as plain values; the start point's Y lives in the
// group-editor host, as the main window's box does.
struct FakeTool : ITextToolControls {
    explicit FakeTool(RecordingGroupEditorHost& h) : host(h) {}
    std::string TextToPlace() const override { return host.textToPlace; }
    void SetTextToPlace(const std::string& t) override { host.textToPlace = t; }
    void FocusText() override { ++focus; }
    std::string StartX() const override { return x; }
    std::string StartY() const override { return host.textStartY; }
    void SetStartY(const std::string& t) override { host.textStartY = t; }
    bool SingleStroke() const override { return single; }
    void SetSingleStroke(bool on) override { single = on; }
    void ShowFont(const FontDesc& f, const std::string& size) override {
        shownFont = f.family;
        sizeText = size;
    }
    void SetStatus(const std::string& t) override { status = t; }

    RecordingGroupEditorHost& host;
    std::string x = "0";
    bool single = false;
    std::string shownFont, sizeText, status = "old";
    int focus = 0;
};

class TextToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProjectState();
        choices.drawingMode = dmText;
        UndoStack.Clear();
        ShapeSlots[0].source = ssCAD;
        ShapeSlots[0].active = true;
        host.textStartY = "0";
        settings.SaveSetting("Options", "Metric", "False");
    }
    void TearDown() override {
        ResetProjectState();
        UndoStack.Clear();
    }

    RecordingGroupEditorHost host;
    ScopedGroupEditorHost scoped{&host};
    MemorySettingsStore settings;
    FakeTool tool{host};
    EditingChoices choices;
    int opened = 0;
    std::string standIn;  // the family the opened font stands in with
    bool damaged = false;  // the font cannot be opened
    TextToolLogic logic{tool, settings, choices, [this](const FontDesc&) {
                            ++opened;
                            if (damaged) Fail(err::InvalidArgument, "The font file \"f.ttf\" is damaged");
                            auto font = std::make_unique<SquareFont>();
                            font->standIn = standIn;
                            return font;
                        }};
};

TEST_F(TextToolTest, LineDistanceAndSizeTexts) {
    EXPECT_NEAR(TextLineDistance(0, 12, false), 12.0 / 72, 1e-12);
    EXPECT_NEAR(TextLineDistance(0, 12, true), 305.0 / 72, 1e-12);
    // Far beyond a 16-bit sum.
    EXPECT_NEAR(TextLineDistance(40000, 2000, true), (40000.0 + 50800) / 72, 1e-9);
    EXPECT_EQ(FontSizeText(12, true), "12pt = 4.232mm");
    EXPECT_EQ(FontSizeText(12, false), "12pt = 0.166 in");
    EXPECT_EQ(ToolNumber(-0.16666), "-0.167");
}

TEST_F(TextToolTest, FontFromSettingsAndChooser) {
    settings.SaveSetting("Font", "FontName", "Machine Tool Gothic");
    settings.SaveSetting("Font", "FontSize", "18");
    logic.LoadFont();
    EXPECT_EQ(tool.shownFont, "Machine Tool Gothic");
    EXPECT_EQ(tool.sizeText, "18pt = 0.248 in");
    EXPECT_TRUE(tool.single);
    // Cancelled: the font stays.
    logic.ChooseFont(std::nullopt);
    EXPECT_EQ(logic.Font().family, "Machine Tool Gothic");
    FontDesc f;
    f.family = "DejaVu Sans";
    f.pointSize = 10.5;
    logic.ChooseFont(f);
    EXPECT_FALSE(tool.single);
    EXPECT_EQ(settings.GetSetting("Font", "FontName"), "DejaVu Sans");
    EXPECT_EQ(settings.GetSetting("Font", "FontSize"), "10.5");
}

TEST_F(TextToolTest, LineFeedMovesDownAndUndoRestoresTheBoxes) {
    for (const char* metric : {"False", "True"}) {
        SCOPED_TRACE(metric);
        settings.SaveSetting("Options", "Metric", metric);
        Cgrp.clear();
        UndoStack.Clear();
        host.textStartY = "0";
        tool.SetTextToPlace("A*B");
        logic.PlaceLF();
        const bool mm = std::string(metric) == "True";
        EXPECT_EQ(host.textStartY, mm ? "-4.236" : "-0.167");
        EXPECT_EQ(Cgrp.size(), 3u);
        EXPECT_EQ(UndoStack.Entry(0).desc, mm ? "Place Text + LF*4.236*A*B" : "Place Text + LF*0.167*A*B");
        EXPECT_EQ(host.undoTooltip, "Undo Place Text + LF");
        // The next line goes one line lower.
        tool.SetTextToPlace("C");
        logic.PlaceLF();
        EXPECT_EQ(host.textStartY, mm ? "-8.472" : "-0.334");
        EXPECT_EQ(Cgrp.size(), 4u);

        logic.Undo();
        EXPECT_EQ(Cgrp.size(), 3u);
        EXPECT_EQ(host.textToPlace, "C");
        logic.Undo();
        EXPECT_TRUE(Cgrp.empty());
        EXPECT_EQ(host.textStartY, "0");
        EXPECT_EQ(host.textToPlace, "A*B");  // split at the first two "*" only
        EXPECT_FALSE(host.undoEnabled);
    }
}

// A text that reaches the box's bound (a paste beyond it, cut there) is said.
TEST_F(TextToolTest, TextAtTheBoxBoundIsSaid) {
    for (const std::size_t chars : {std::size_t{0}, std::size_t{32767}, std::size_t{80000}, kTextBoxMaxChars - 1}) {
        tool.status = "old";
        logic.TextChanged(chars);
        EXPECT_EQ(tool.status, "old") << chars;
    }
    logic.TextChanged(kTextBoxMaxChars);
    EXPECT_EQ(tool.status, "The text box takes up to 100,000 characters: the text was cut there. Place it in parts "
                           "to place more.");
}

TEST_F(TextToolTest, PlaceKeepsTheStartPoint) {
    tool.SetTextToPlace("AA");
    logic.Place();
    logic.Place();
    ASSERT_EQ(Cgrp.size(), 4u);
    EXPECT_EQ(Cgrp[0].elements, Cgrp[2].elements);  // the copies lie on top of each other
    EXPECT_EQ(host.textStartY, "0");
    EXPECT_EQ(UndoStack.Entry(0).desc, "Place Text");
    EXPECT_EQ(tool.status, "");
    EXPECT_EQ(tool.focus, 2);
}

TEST_F(TextToolTest, AStandInFontIsNamed) {
    settings.SaveSetting("Font", "FontName", "Arial");
    logic.LoadFont();
    standIn = "DejaVu Sans";
    tool.SetTextToPlace("A");
    logic.Place();
    EXPECT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(tool.status, "The font \"Arial\" is not installed: the text was placed in \"DejaVu Sans\".");
}

TEST_F(TextToolTest, RefusalsChangeNothing) {
    tool.SetTextToPlace("");
    logic.Place();
    EXPECT_EQ(tool.status, "Enter text to place");
    EXPECT_EQ(opened, 0);

    tool.SetTextToPlace("A");
    tool.x = "1.5.";
    EXPECT_THROW(logic.PlaceLF(), MorvError);
    tool.x = "1,5";
    host.textStartY = "abc";
    EXPECT_THROW(logic.Place(), MorvError);
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_EQ(host.textStartY, "abc");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(tool.focus, 3);

    // Text beyond the drawing's bound (1,250,001 squares of 4 elements):
    // refused before the undo entry, with the line feed's start point kept.
    host.textStartY = "2";
    tool.SetTextToPlace(std::string(1250001, 'A'));
    logic.PlaceLF();
    EXPECT_EQ(tool.status, "The text would make 5,000,004 elements, and the drawing holds 0: a drawing holds "
                           "up to 5,000,000. The text is not placed.");
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_EQ(host.textStartY, "2");
}

// A font that cannot be opened is said on the tool, plainly; nothing is
// placed and nothing enters the undo history.
TEST_F(TextToolTest, AFontThatCannotBeOpenedIsSaidOnTheTool) {
    damaged = true;
    tool.SetTextToPlace("A");
    logic.Place();
    EXPECT_EQ(tool.status, "The font file \"f.ttf\" is damaged");
    EXPECT_TRUE(UndoStack.Empty());
    EXPECT_TRUE(Cgrp.empty());
}

TEST_F(TextToolTest, FailedCharactersAreReportedOnceAfterTheOthers) {
    tool.SetTextToPlace("A##A");
    try {
        logic.Place();
        FAIL() << "no error";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description(),
                  "These characters could not be placed: \"##\". The font has no character U+0023");
    }
    EXPECT_EQ(Cgrp.size(), 2u);
    EXPECT_EQ(UndoStack.Count(), 1);
}

}  // namespace
