#include "ops/cam_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "test_chains.h"
#include "view/recording_gl_sink.h"
#include "view/view_state.h"

using namespace morv;
using namespace morv::test;

namespace {

class CamPreview : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        ShapeSlots[2].grp = {
            Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)}, true)};
        ShapeSlots[2].active = true;
        panel.opinput = {"0.5", "0.1", "", "", ""};
        panel.tdia = "0.25";
        panel.tspeed = "12000";
        panel.tfeed = "20";
        panel.tplunge = "10";
    }
    // Radius of the lead-in arc of the previewed chain.
    static double LeadRadius() {
        const ChainElement& in2 = WorkChain.at(1);
        return std::hypot(in2.p2.x - in2.center.x, in2.p2.y - in2.center.y);
    }

    MemorySettingsStore settings;
    RecordingGlSink gl;
    ViewState view;
    OpPanel panel;
    int opType = opOffsetOut;  // the operation previewed
};

}  // namespace

TEST_F(CamPreview, ProfileShowsTheToolpathWithLeads) {
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "");
    EXPECT_EQ(panel.MsgPath, "");
    ASSERT_EQ(WorkChain.size(), 8u);
    EXPECT_EQ(WorkChain[0].leadkind, lkLeadIn);
    EXPECT_EQ(WorkChain[7].leadkind, lkLeadOut);
    EXPECT_NEAR(LeadRadius(), 0.1875, 1e-7);
    EXPECT_TRUE(gl.HasList(3));
    // Conventional outside: the square keeps its direction, leads on the right.
    EXPECT_LT(WorkChain[1].center.y, 0);
    // Climb reverses it and puts the leads on the left (still outside).
    panel.climb = true;
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_EQ(WorkChain[2].p1, (Point3{1, 0, 0}));
    EXPECT_EQ(WorkChain[2].p2, (Point3{0, 0, 0}));
    EXPECT_LT(WorkChain[1].center.y, 0);
    // Segment 2 at 50 %: the contour starts halfway along the second side.
    panel.climb = false;
    panel.seg = "2";
    panel.segPct = "50";
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_EQ(WorkChain.size(), 9u);
    EXPECT_EQ(WorkChain[2].p1, (Point3{1, 0.5, 0}));
}

// The preview works on the operation's slot alone: whatever slot the
// drawing editor works on keeps its marks.
TEST_F(CamPreview, NoOtherSlotIsMarked) {
    const SlotTable before = ShapeSlots;
    ASSERT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "");
    ASSERT_FALSE(WorkChain.empty());
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (i != 2) {
            EXPECT_EQ(ShapeSlots[i], before[i]) << "slot " << i;
        }
    }
}

// The segment the leads start at is marked, both its parts when the start
// splits it, also when the leads do not fit; nothing else is.
TEST_F(CamPreview, TheLeadsSegmentIsMarked) {
    const auto marked = [] {
        std::vector<std::pair<Point3, Point3>> out;
        for (const ChainElement& e : WorkChain)
            if (e.color == kLeadSegmentColor) out.emplace_back(e.p1, e.p2);
        return out;
    };
    using Ends = std::vector<std::pair<Point3, Point3>>;
    panel.seg = "3";
    panel.segPct = "0";
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_EQ(marked(), (Ends{{{1, 1, 0}, {0, 1, 0}}}));
    panel.seg = "2";
    panel.segPct = "50";
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_EQ(marked(), (Ends{{{1, 0.5, 0}, {1, 1, 0}}, {{1, 0, 0}, {1, 0.5, 0}}}));
    opType = opOffsetIn;
    panel.tdia = "1.5";
    panel.seg = "4";
    panel.segPct = "0";
    EXPECT_NE(ProcessCAM(2, opType, panel, settings, gl, view).find("at segment 4:"), std::string::npos)
        << panel.MsgPath;
    EXPECT_EQ(marked(), (Ends{{{1, 1, 0}, {1, 0, 0}}})) << "the inside profile runs the other way round";
}

TEST_F(CamPreview, LeadThatDoesNotFitIsTheMessage) {
    // Inside the unit square from a corner: straight leads, no message.
    opType = opOffsetIn;
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "");
    EXPECT_EQ(WorkChain.front().leadkind, lkLeadIn);
    EXPECT_TRUE(WorkChain.front().isline);
    panel.tdia = "1.5";
    // A tool wider than the square: no leads, and the operation is refused,
    // naming the largest tool that gets them in the tool's unit.
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view),
              "No lead fits beside the shape at segment 1: nor at any other segment or percentage; choose a "
              "smaller tool: the largest tool that gets its leads is .6335 in");
    EXPECT_TRUE(std::none_of(WorkChain.begin(), WorkChain.end(), [](const ChainElement& e) { return e.leadkind; }));
    // A tool in millimetres is named in millimetres, and gets its leads.
    panel.toolUnit = "mm";
    panel.tdia = "38";
    const std::string inMm = ProcessCAM(2, opType, panel, settings, gl, view);
    const std::size_t is = inMm.rfind(" is ");
    ASSERT_NE(is, std::string::npos) << inMm;
    ASSERT_EQ(inMm.substr(inMm.size() - 3), " mm") << inMm;
    panel.tdia = inMm.substr(is + 4, inMm.size() - 3 - (is + 4));
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "") << panel.tdia;
    panel.toolUnit = "in";
    // Leads cut at the safe height need room only where the tool comes
    // down: the preview's leads follow the lead strategy.
    panel.tdia = "0.9";
    panel.segPct = "50";
    panel.strategy = 2;
    EXPECT_NE(ProcessCAM(2, opType, panel, settings, gl, view).find("No lead fits"), std::string::npos);
    panel.strategy = 0;
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "");
    EXPECT_EQ(WorkChain.front().leadkind, lkLeadIn);
    panel.tdia = "1.5";
    // A box message comes first.
    panel.tfeed = "";
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view),
              "Enter a feed rate for the tool to pass through the material");
}

TEST_F(CamPreview, LeadSizeFollowsUnitsAndStock) {
    settings.SaveSetting("Options", "Metric", "True");
    panel.leave = "0.5";
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_NEAR(LeadRadius(), 0.75 * (0.25 * 25.4 + 1), 1e-5);
    settings.SaveSetting("Options", "Metric", "False");
    panel.toolUnit = "mm";
    panel.tdia = "6";
    panel.leave = "";
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_NEAR(LeadRadius(), 0.75 * 6 * 0.039370079, 1e-7);
}

TEST_F(CamPreview, OtherCasesDrawTheGroup) {
    // No diameter: the group as it is, and the check says why.
    panel.tdia = "";
    WorkChain.clear();
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "Select a tool or enter a diameter for tool 0");
    EXPECT_TRUE(WorkChain.empty());
    EXPECT_TRUE(gl.HasList(3));
    // A slot without a group draws nothing; the checks still run.
    gl.Reset();
    panel.opinput[0] = "";
    EXPECT_EQ(ProcessCAM(4, opType, panel, settings, gl, view), "Enter a depth to cut the shape");
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_TRUE(gl.lists.empty());
    EXPECT_TRUE(gl.arrays.Empty());
    // Indexed contour with a diameter: nothing drawn.
    panel.tdia = "0.25";
    opType = opCenterLineA;
    ProcessCAM(2, opType, panel, settings, gl, view);
    EXPECT_TRUE(gl.lists.empty());
    EXPECT_TRUE(gl.arrays.Empty());
    // Assistants' types: the group is drawn and the message emptied.
    panel.MsgPath = "old";
    opType = opThreadMill;
    EXPECT_EQ(ProcessCAM(2, opType, panel, settings, gl, view), "");
    EXPECT_EQ(panel.MsgPath, "");
    EXPECT_TRUE(gl.HasList(3));
}

TEST_F(CamPreview, QueueEntryModeAndBadIndices) {
    MQ[5].grp = {Chain({Line(0, 0, 2, 0)}, false)};
    panel.selectedMQ = 5;
    ShowShape(2, 1, opType, panel, settings, gl, view);
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_EQ(Cgrp[0].elements[0].p2.x, 2);
    panel.selectedMQ = 101;
    EXPECT_THROW(ShowShape(2, 1, opType, panel, settings, gl, view), MorvError);
    EXPECT_THROW(ShowShape(11, 0, opType, panel, settings, gl, view), MorvError);
    // A lead percentage beyond any integer is clamped, not overflowed.
    panel.segPct = "1e12";
    EXPECT_NO_THROW(ProcessCAM(2, opType, panel, settings, gl, view));
}
