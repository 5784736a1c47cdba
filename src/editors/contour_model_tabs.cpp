// The holding tabs of the contour dialog and the reload of a queue entry.
#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "editors/contour_groups.h"
#include "editors/contour_model.h"
#include "editors/contour_tabs.h"
#include "ops/tool_input.h"
#include "toolpath/op_checks.h"
#include "view/display_lists.h"

namespace morv {

namespace {

double N(const std::string& text) { return PanelNumber(text); }
std::size_t At(int i) { return static_cast<std::size_t>(i); }
// The position control works in whole thousandths of a drawing unit, so 12.3456 becomes 12346,
// with ties going to the even number.
int64_t Thousandths(double v) { return static_cast<int64_t>(RoundHalfEven(v * 1000)); }

}  // namespace

// Read afresh from the box texts and the tool diameter on every call, so it follows each edit. A
// 0.25 tool, height 0.1 and top length 0.125 give 0.25 + 0.2 + 0.125 = 0.575.
double ContourModel::TabWidth() const {
    return TabSize{N(st.tabLen), N(st.tabHeight), ToolDiameter()}.Width();
}

// ---- checks ----------------------------------------------------------------

std::string ContourModel::checkNrTabs() const {
    // An empty result means the count is acceptable. The first rule broken decides the message, so
    // the order of the tests matters to the user.
    if (st.nrTabs.empty()) return "Enter the number of tabs to leave";
    const double n = N(st.nrTabs);
    if (n <= 0) return "Number of tab must be greater than zero";
    if (std::floor(n) != n) return "Number of tabs must be a whole number";
    if (n > kMostTabs) return "Number of tabs must be 32767 or less";
    return "";
}

std::string ContourModel::checkTabLen() const {
    if (st.tabLen.empty()) return "Enter the final length of the top of the tab";
    return "";
}

std::string ContourModel::checkTabHeight() const {
    if (st.tabHeight.empty()) return "Enter the height of the tab to leave";
    const double h = N(st.tabHeight);
    if (h <= 0) return "Tab height must be greater than zero";
    // A tab may be as high as the full depth but no higher. The next test is what ties all three
    // boxes together: count times width has to fit the shortest chain, so width 0.575 with 4 tabs
    // needs at least 2.3, and exactly 2.3 passes.
    if (N(st.opinput[0]) < h) return "Tab height must less than or equal to Full Depth";
    if (TabWidth() * N(st.nrTabs) > shortChainLen)
        return "(tooldia + tabheight*2 + tabtoplen) * nrtabs cannot exceed shortest chain length";
    return "";
}

// ---- placement -------------------------------------------------------------

void ContourModel::PlaceAllTabs() {
    // Both the working chains and the saved ones are placed from the same count, which keeps their
    // tab lists in step. An unusable count leaves the old positions, because PlaceTabs then
    // returns without clearing.
    const double n = N(st.nrTabs);
    PlaceTabs(Cgrp, n);
    PlaceTabs(savedLocal, n);
}

void ContourModel::SyncSavedTabs() {
    // With offset or pocket on, the base chains are the ones flagged.
    const bool results = st.offsetOn || st.pocketOn;
    // Pairs by order, not by index: the first chain that counts goes to savedLocal[0], the second
    // to savedLocal[1]. Skipped chains don't advance j, and chains beyond the end of savedLocal
    // are ignored.
    std::size_t j = 0;
    for (const GroupChain& c : Cgrp) {
        if (results && !c.selected) continue;
        if (j < savedLocal.size()) savedLocal[j++].tabs = c.tabs;
    }
}

// msg works both ways. Empty on entry, it asks for the preview to be built; on return it holds the
// reason if a tab could not be laid on its chain. In either failure tabGroup ends up empty, so no
// stale tabs are drawn.
void ContourModel::TabPreview(std::string& msg) {
    if (msg.empty()) {
        st.tabsPositionShown = true;
        try {
            tabGroup = BuildTabGroup(Cgrp, {N(st.tabLen), N(st.tabHeight), ToolDiameter()}, st.tabChain - 1,
                                   st.tabTab - 1);
        } catch (const MorvError& e) {
            tabGroup.clear();
            msg = e.Description();
        }
        PlotSlot();
    } else {
        tabGroup.clear();
    }
    const int slot = choices_.pathShape;
    if (slot >= 0 && slot < kSlotCount) host_.Draw([&](IGlSink& gl) { PlotCLChain(gl, slot, tabGroup); });
}

// ---- the switch and the boxes ------------------------------------------------

void ContourModel::EnableTabs(bool on) {
    MORV_TRACE("chkCLactivetabs_Click");
    if (!on) return FeatureOffTabs();
    // The checks come before any state changes, so a refusal leaves the boxes and positions
    // untouched and only puts the switch back to off.
    if (!FeatureChecks(cfTabs, true)) {
        st.tabsOn = false;
        return;
    }
    Batch([&] {
        FeatureOn(cfTabs);
        st.tabsOn = st.tabBoxesEnabled = true;
        // At least 1 even with no chains, because SelectTabChain clamps to 1..tabChainMax and
        // std::clamp needs a valid range.
        st.tabChainMax = std::max<int>(1, static_cast<int>(Cgrp.size()));
        st.tabsPositionShown = false;
        // Starting values: half the tool diameter for the top, such as 0.1875 for a 0.375 tool,
        // and the step size for the height. Stored values have to be written after this call or
        // they are overwritten.
        SetTabLength(BoxNumberText(RoundHalfEven(ToolDiameter() / 2, 4)));
        SetTabHeight(BoxNumberText(st.CLstepsize));
    });
}

void ContourModel::FeatureOffTabs() {
    FeatureCrossCheck(cfTabs, false);
    st.featColour[cfTabs] = FeatureColour::Blue;
    st.tabsOn = st.tabBoxesEnabled = st.tabsPositionShown = false;
    st.nrTabs.clear();
    st.tabLen.clear();
    // The saved chains are copied back before the two loops clear the positions. Copied after the
    // first loop, they would bring their old tabs back into Cgrp.
    if (st.geomSrc == 1 && !savedLocal.empty()) Cgrp = savedLocal;
    for (GroupChain& c : Cgrp) c.tabs.clear();
    for (GroupChain& c : savedLocal) c.tabs.clear();
    tabGroup.clear();
    PlotSlot();
    const int slot = choices_.pathShape;
    if (slot >= 0 && slot < kSlotCount) host_.Draw([&](IGlSink& gl) { PlotCLChain(gl, slot, tabGroup); });
    Touch();
}

void ContourModel::SetTabCount(const std::string& text) {
    MORV_TRACE("txtCLnrtabs_Change");
    st.nrTabs = text;
    // A postponed call runs this whole method again with the same text; until then only the box
    // text has changed.
    if (Later("tab count", [this, text] { SetTabCount(text); })) return;
    // Placement precedes SelectTab below, which reads the new positions to set the limits of the
    // move control.
    if (!keepTabs_) PlaceAllTabs();
    const double n = N(text);
    if (n > 0 && n <= kMostTabs) {
        // A count such as 0.4 rounds to 0, so the floor of 1 keeps the clamp in SelectTab valid.
        // The test above also keeps the conversion to int in range.
        st.tabTabMax = std::max(1, static_cast<int>(RoundHalfEven(n)));
        SelectTab(1);
    }
    Touch();
}

void ContourModel::SetTabLength(const std::string& text) {
    // Tab centres depend only on count and chain length, so a new top length doesn't alter the
    // even placement. Placing again does discard moves made by hand, unless keepTabs_ is set.
    // SetTabHeight behaves the same way.
    st.tabLen = text;
    if (Later("tabs", [this] {
            if (!keepTabs_) PlaceAllTabs();
        }))
        return;
    // A re-edited entry keeps its stored positions.
    if (!keepTabs_) PlaceAllTabs();
    Touch();
}

void ContourModel::SetTabHeight(const std::string& text) {
    st.tabHeight = text;
    if (Later("tabs", [this] {
            if (!keepTabs_) PlaceAllTabs();
        }))
        return;
    if (!keepTabs_) PlaceAllTabs();
    Touch();
}

void ContourModel::ResetTabPositions() {
    MORV_TRACE("butTabPosReset_Click");
    if (!st.tabsOn) return;
    PlaceAllTabs();
    Touch();
}

// ---- the move controls -------------------------------------------------------

void ContourModel::SetAllTabsStep(int button, int shift) {
    // Bit 1 of button is the left button; bits 1 and 2 of shift are Shift and Ctrl, and Shift wins
    // when both are held. On a shortest chain of 20 the step is 0.2 plain, 0.04 with Ctrl and 0.02
    // with Shift.
    const bool left = (button & 1) != 0;
    const bool shiftKey = (shift & 1) != 0, ctrl = (shift & 2) != 0;
    if (left && shiftKey) st.tabGlobalDivisor = 1000;
    else if (!left || !ctrl) st.tabGlobalDivisor = 100;
    else st.tabGlobalDivisor = 500;
}

void ContourModel::ShiftAllTabs(bool up) {
    MORV_TRACE("tabglobalpos_Click");
    // One distance, taken from the shortest chain, serves every chain. The saved chains are then
    // brought in line, and SelectTab rereads the position and limits, which the move has made
    // stale.
    MoveAllTabs(Cgrp, shortChainLen / st.tabGlobalDivisor, TabWidth(), up);
    SyncSavedTabs();
    SelectTab(st.tabTab);
}

void ContourModel::SelectTabChain(int chainNr) {
    st.tabChain = std::clamp(chainNr, 1, st.tabChainMax);
    st.tabSelect[0] = std::to_string(st.tabChain);
    // Selecting the tab again clamps its number and loads the limits from the newly chosen chain.
    SelectTab(st.tabTab);
}

void ContourModel::SelectTab(int tabNr) {
    st.tabTab = std::clamp(tabNr, 1, st.tabTabMax);
    st.tabSelect[1] = std::to_string(st.tabTab);
    const int c = st.tabChain - 1, t = st.tabTab - 1;
    // The shown numbers count from 1, the indices from 0. If the chain or tab doesn't exist, the
    // position and limits keep their previous values.
    if (c >= 0 && c < static_cast<int>(Cgrp.size()) && t < static_cast<int>(Cgrp[At(c)].tabs.size())) {
        const TabRange r = LocalTabRange(Cgrp[At(c)], t, TabWidth());
        st.tabPosMin = Thousandths(r.low);
        st.tabPosMax = Thousandths(r.high);
        st.tabPos = Thousandths(Cgrp[At(c)].tabs[At(t)]);
    }
    Touch();
}

void ContourModel::SetTabStep(int button, int shift) {
    const bool left = (button & 1) != 0;
    const int c = st.tabChain - 1;
    const double len = c >= 0 && c < static_cast<int>(Cgrp.size()) ? Cgrp[At(c)].chainlen : 0;
    double f = 10;
    if (left && (shift & 1)) f = 1;
    else if (left && (shift & 2)) f = 5;
    // In thousandths, length times 10 is one percent of the chain: for length 20, 200 or 0.2
    // units. Ctrl gives 100 and Shift 20. The minimum of 1 lets the control move even on a very
    // short chain.
    st.tabPosStep = std::max<int64_t>(1, static_cast<int64_t>(RoundHalfEven(len * f)));
}

void ContourModel::ShiftTab(bool up) {
    MORV_TRACE("tablocalpos_Click");
    const int c = st.tabChain - 1, t = st.tabTab - 1;
    if (c < 0 || c >= static_cast<int>(Cgrp.size()) || t < 0 || t >= static_cast<int>(Cgrp[At(c)].tabs.size()))
        return;
    // The control stops at its limits: the tab never leaves its range.
    st.tabPos = std::clamp(st.tabPos + (up ? st.tabPosStep : -st.tabPosStep), st.tabPosMin, st.tabPosMax);
    // Back from thousandths to drawing units, so 5000 is stored as 5.0.
    Cgrp[At(c)].tabs[At(t)] = static_cast<double>(st.tabPos) / 1000;
    SyncSavedTabs();
    SelectTab(st.tabTab);
}

// ---- re-editing an entry -----------------------------------------------------

void ContourModel::LoadEntry(const MQEntry& e) {
    MORV_TRACE("butMQEdit_MouseDown");
    auto text = [](double v) { return BoxNumberText(v); };
    Batch([&] {
        if (e.GeomSrc) {
            SetGeometrySource(1);
            Cgrp = e.grp;
            // With neither offset nor pocket, every chain is a base chain. Otherwise the stored
            // flags must survive, since SyncSavedTabs uses them to tell base chains from results.
            if (!e.CLactiveoffset && !e.CLactivepocket)
                for (GroupChain& c : Cgrp) c.selected = true;
            LockSelection();
        }
        // The first item is the fallback when no listed tool has the entry's number, so the list
        // must not be empty.
        std::string item = tool.items.front();
        for (const std::string& it : tool.items) {
            if (ContourToolNumber(it) == e.toolnr) {
                item = it;
                break;
            }
        }
        tool.ChooseTool(item);
        // Number 0 means the chosen item brings no numbered tool, so unit and diameter come from
        // the entry.
        if (ContourToolNumber(tool.st.tool) == 0) {
            tool.st.unit = e.tmetric ? "mm" : "in";
            SetToolDiameter(text(e.tooldia));
        }
        SetOperationValue(2, text(e.ztop));
        SetOperationValue(0, text(e.depth));
        SetStepType(e.StepType);
        SetOperationValue(1, text(e.step));
        SetSequence(e.multistrat);
        tool.SetToolDescription(e.ToolDesc);
        tool.st.busy = true;
        try {
            tool.SetToolValue(tvSpeed, text(e.speed));
            tool.SetToolValue(tvFeed, text(e.feed));
            tool.SetToolValue(tvPlunge, text(e.Plunge));
        } catch (...) {
            // Lowered on the failing path too, so an exception can't leave the tool panel marked
            // busy.
            tool.st.busy = false;
            throw;
        }
        tool.st.busy = false;
        st.flood = e.Flood;
        st.mist = e.Mist;
        SetBidirection(e.Bidirection);
        if (e.CLactivepocket) {
            ShowFeaturePage(cfPocket);
            EnablePocket(true);
            SetPocketDirection(e.CLpocketdir);
            SetPocketAllowance(text(e.CLpocketallow));
        }
        if (e.CLactiveoffset) {
            ShowFeaturePage(cfOffset);
            EnableOffset(true);
            SetOffsetSide(e.CLoffside);
            SetOffsetAllowance(text(e.CLoffsetallow));
        }
        if (e.CLactivetabs) {
            // The stored positions stay: nothing places the tabs anew while
            // the entry's tab values are written.
            keepTabs_ = true;
            try {
                ShowFeaturePage(cfTabs);
                EnableTabs(true);
                SetTabCount(std::to_string(e.CLnrtabs));
                SetTabLength(text(e.CLtablen));
                SetTabHeight(text(e.CLtabheight));
                SetTabFeedPercent(text(e.CLtabfeedpct));
            } catch (...) {
                // Left raised, the flag would stop later edits of the count, length or height from
                // placing tabs.
                keepTabs_ = false;
                throw;
            }
            keepTabs_ = false;
        }
        if (e.CLactiveramp) {
            ShowFeaturePage(cfRamp);
            EnableRamp(true);
            SetRampDistance(text(e.CLrampdist));
        }
        ShapeSlots[At(choices_.pathShape)].display = true;
        PlotSlot();
        SetUpdateMode();
    });
}

}  // namespace morv
