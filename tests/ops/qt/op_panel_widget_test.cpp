// The operation panel's widgets over the panel logic.
#include "ops/qt/op_panel_widget.h"

#include <QComboBox>
#include <QLabel>
#include <utility>
#include <vector>

#include "../../test_chains.h"
#include "../ops_fixture.h"
#include "core/queue_list.h"
#include "platform/scripted_message_box.h"
#include "ops/cam_preview.h"
#include "view/recording_gl_sink.h"
#include "view/view_state.h"
#include "window_helpers.h"

namespace morv {
namespace {

using test::Line;

// The window and the queue as the panel reaches them, recorded.
struct RecordingOpPanelHost : IOpPanelHost {
    // Takes the panel pointer by reference because the host is built before the widget exists. The
    // pointer is null at that time and is filled in by the fixture's SetUp.
    RecordingOpPanelHost(OpPanelWidget*& panel, const ISettingsStore& settings, RecordingGlSink& gl,
                         const EditingChoices& choices)
        : panel_(panel), settings_(settings), gl_(gl), choices_(choices) {}
    void AddToQueue(const QueuePanel&) override { ++adds; }
    void CancelOperation() override {
        ++cancels;
        panel_->ClearHidePanel();  // as the queue's cancel does
    }
    void ShowQueueEntry() override { ++entriesShown; }
    void ClearQueueHighlight() override { ++highlightsCleared; }
    void RebuildIndicators() override { ++indicators; }
    void FlashCaption() override { ++flashes; }
    void PauseForEditor() override { ++paused; }
    void ResumeAfterEditor() override { ++resumed; }
    void ShowEditor(int op, bool reedit) override { editors.emplace_back(op, reedit); }
    // Runs the real CAM step against the recording sink, so the panel gets genuine lead results
    // and checks without a window. The operation type is read from the shared choices at each
    // call, and the view starts fresh each time.
    LeadResult PreviewOperation(int slot, OpPanel& p) override {
        ++previews;
        ViewState view;
        LeadResult leads;
        ProcessCAM(slot, choices_.opType, p, settings_, gl_, view, &leads);
        return leads;
    }

    int adds = 0, cancels = 0, entriesShown = 0, highlightsCleared = 0, indicators = 0, flashes = 0;
    int paused = 0, resumed = 0, previews = 0;
    // One entry per editor opened: the operation and whether it was a re-edit.
    std::vector<std::pair<int, bool>> editors;

private:
    OpPanelWidget*& panel_;
    const ISettingsStore& settings_;
    RecordingGlSink& gl_;
    const EditingChoices& choices_;
};

// Puts a real panel widget on top of the recording host. Both refer to the same choices object, so
// what the panel selects is what the host previews.
class OpPanelWidgetTest : public test::OpsFixture {
protected:
    void SetUp() override {
        OpsFixture::SetUp();
        settings.SaveSetting("Constraint", "MaxFeed", "250");
        // Slot 2 gets the square that the tests then select with SetSlotOptions(..., 2).
        test::SquareSlot(2);
        label = new QLabel;
        w = std::make_unique<OpPanelWidget>(settings, lib, box, host, choices, label);
        // Gives the host its way back to the widget; CancelOperation follows this pointer, so it
        // must be set before any button is pressed.
        panel = w.get();
        // Qt reports a child as visible only when its parents are shown too, so Visible() depends
        // on this call.
        w->show();
    }
    void TearDown() override {
        // The widget holds references to the fixture's settings and library, so it goes before the
        // base class tears down.
        w.reset();
        OpsFixture::TearDown();
    }
    // Types into a box as the user does, and leaves it.
    void Enter(const char* name, const QString& text) {
        auto* e = test::Edit(w.get(), name);
        ASSERT_NE(e, nullptr);
        e->setText(text);
        // setText does not emit textEdited, which Qt keeps for typing by the user, so both signals
        // are sent by hand.
        emit e->textEdited(text);
        emit e->editingFinished();
    }
    bool Visible(const char* name) {
        // An unknown name is recorded as a failure and counts as not visible.
        auto* c = w->findChild<QWidget*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c && c->isVisible();
    }
    bool Enabled(const char* name) {
        auto* c = w->findChild<QWidget*>(name);
        return c && c->isEnabled();
    }

    ScriptedMessageBox box;
    RecordingGlSink gl;
    QLabel* label = nullptr;
    OpPanelWidget* panel = nullptr;
    EditingChoices choices;
    RecordingOpPanelHost host{panel, settings, gl, choices};
    std::unique_ptr<OpPanelWidget> w;
};

TEST_F(OpPanelWidgetTest, SlotChoiceEnablesTheButtonsThePanelReplacesTheFrames) {
    // Only the third shape flag is on, so optPathShape_0 is disabled and shape 2 becomes the
    // choice.
    w->SetSlotOptions({false, false, true}, 2);
    EXPECT_EQ(choices.pathShape, 2);
    EXPECT_TRUE(Enabled("butSelOp_0"));
    EXPECT_FALSE(Enabled("butSelOp_3"));
    EXPECT_TRUE(Enabled("butSelOp_12"));
    // Of the generators only "Gear Cut" is offered; "Offset" never.
    EXPECT_TRUE(Visible("butSelOp_12"));
    for (const char* hidden : {"butSelOp_10", "butSelOp_11", "butSelOp_13", "butSelOp_14"})
        EXPECT_FALSE(Visible(hidden)) << hidden;
    EXPECT_FALSE(Enabled("optPathShape_0"));
    EXPECT_TRUE(Visible("fra_Select"));
    EXPECT_FALSE(Visible("OperationPanel"));

    test::Press(w.get(), "butSelOp_0");
    EXPECT_FALSE(Visible("fra_Select"));
    EXPECT_TRUE(Visible("OperationPanel"));
    EXPECT_EQ(test::Text(w.get(), "txtopinput_2"), "0");
    EXPECT_TRUE(Visible("fraOff"));
    EXPECT_FALSE(Visible("fraPA"));
    EXPECT_TRUE(Visible("butToolUnit"));
    EXPECT_FALSE(Visible("labToolunit"));
    EXPECT_EQ(label->text(), "Enter a depth to cut the shape");  // the window's preview ran the checks
    EXPECT_GT(host.previews, 0);

    // With a depth and a tool diameter entered, the hint in the label goes away and a speed has
    // been worked out.
    Enter("txtopinput_0", "2");
    Enter("txtopinput_1", "1");
    Enter("txtTdia", "0.25");
    EXPECT_FALSE(test::Text(w.get(), "txtTspeed").isEmpty());
    EXPECT_EQ(label->text(), "");
    // A feed typed by hand brings up the button that calculates it again; using the button hides
    // it.
    Enter("txtTfeed", "12");
    EXPECT_TRUE(Visible("butCalcFeed"));
    test::Press(w.get(), "butCalcFeed");
    EXPECT_FALSE(Visible("butCalcFeed"));

    test::Press(w.get(), "butCanOP");
    EXPECT_TRUE(Visible("fra_Select"));
    EXPECT_FALSE(Visible("OperationPanel"));
}

TEST_F(OpPanelWidgetTest, EditorButtonsOpenTheirEditorWithTheViewPaused) {
    w->SetSlotOptions({false, false, true}, 2);
    test::Press(w.get(), "butSelOp_12");
    // Comparing the whole list also proves that the editor was opened just once, and not as a
    // re-edit.
    EXPECT_EQ(host.editors, (std::vector<std::pair<int, bool>>{{opGearCut, false}}));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(host.paused, 1);
    EXPECT_EQ(host.resumed, 1);
    // An operation with its own editor leaves the selection frame in place.
    EXPECT_TRUE(Visible("fra_Select"));
}

TEST_F(OpPanelWidgetTest, ScaleRefusalsFlashOncePerEmptyPair) {
    int& flashes = host.flashes;
    w->SetSlotOptions({false, false, true}, 2);
    test::Press(w.get(), "butSelOp_8");
    EXPECT_TRUE(Visible("fraScale"));
    EXPECT_TRUE(Visible("labWrap"));
    // One value out of three is too few to work out the rest, so the press is refused with a
    // message and leaves the flash count at 2.
    Enter("txtScale2", "50");
    test::Press(w.get(), "butScaleCalc");
    EXPECT_EQ(flashes, 2);
    EXPECT_EQ(label->text(), "Enter at least 2 of the 3 options for scaling");
    Enter("txtScale3", "1");
    test::Press(w.get(), "butScaleCalc");
    // The box left empty is the one filled in: 50 x pi = 157.0796, to four decimals. It is then
    // disabled, since its value follows from the other two.
    EXPECT_EQ(test::Text(w.get(), "txtScale1"), "157.0796");
    EXPECT_FALSE(Enabled("txtScale1"));
}

}  // namespace
}  // namespace morv
