/*
 * Turns choices and typed values on the tool panel into changes of st, followed by a SpeedsFeeds
 * run where the input allows one and then by the window's refresh. The user flags in st record
 * which of speed, feed and plunge were typed rather than calculated. While st.busy is set no run
 * is started, but the text and flags are still stored. The GearCheck functions stand apart: they
 * read a panel state and return a message, or an empty text when nothing is wrong.
 */
#include "ops/tool_panel.h"

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "ops/panel_rules.h"
#include "ops/tool_input.h"
#include "ops/tool_library.h"
#include "ops/units.h"
#include "toolpath/op_checks.h"
#include "toolpath/value_rules.h"

namespace morv {

ToolPanelLogic::ToolPanelLogic(const ISettingsStore& settings, const ToolLibrary& lib, std::function<void()> refresh,
                               std::function<bool()> plungeMarks)
    : settings_(settings), lib_(lib), refresh_(std::move(refresh)), plungeMarks_(std::move(plungeMarks)) {}

void ToolPanelLogic::ClearValues() {
    st.diameter.clear();
    st.speed.clear();
    st.feed.clear();
    st.plunge.clear();
    // An emptied box holds no user value: the next tool is calculated.
    st.speedUser = st.feedUser = st.plungeUser = false;
    st.calcRPM = st.calcFeed = st.calcPlunge = 0;
    Refresh();
}

void ToolPanelLogic::FillToolList(int opType) {
    // Tool 0 goes in before the library is asked, so the list still offers it when ToolSelect
    // returns nothing or fails.
    items = {"0"};
    for (std::string& s : ToolSelect(lib_, opType)) items.push_back(std::move(s));
}

void ToolPanelLogic::RunSpeedsFeeds() { SpeedsFeeds(st, settings_, lib_); }

void ToolPanelLogic::ChooseTool(const std::string& item) {
    MORV_TRACE("ComboTool_Click");
    st.tool = item;
    if (item == "0") {
        diaEnabled = descEnabled = true;
        unitButtonShown = true;
        st.speedUser = st.feedUser = st.plungeUser = false;
        // Nothing is calculated until a diameter is typed.
        st.calcRPM = st.calcFeed = st.calcPlunge = 0;
        st.diameter.clear();
        st.description.clear();
        st.speed.clear();
        st.feed.clear();
        st.plunge.clear();
        // The unit tool 0 is calculated and stored in, from the start.
        st.unit = SettingFlag(settings_, "Tool", "T0unit") ? "mm" : "in";
    } else {
        diaEnabled = false;
        descEnabled = true;
        st.description.clear();
        unitButtonShown = false;
        // Unlike for tool 0, the user flags are left alone here, so the run still sees which
        // values were typed for the tool before.
        if (!st.busy) RunSpeedsFeeds();
    }
    Refresh();
}

void ToolPanelLogic::SetToolDiameter(const std::string& text) {
    MORV_TRACE("txttdia_Change");
    st.diameter = text;
    // Text that is not a number is kept but starts no run; the refresh still follows, so the
    // window's checks see what was typed.
    if (ParseNumber(text) && !st.busy) RunSpeedsFeeds();
    Refresh();
}

std::string& ToolPanelLogic::ValueText(ToolValue w) {
    return w == tvSpeed ? st.speed : w == tvFeed ? st.feed : st.plunge;
}
bool& ToolPanelLogic::UserFlag(ToolValue w) {
    return w == tvSpeed ? st.speedUser : w == tvFeed ? st.feedUser : st.plungeUser;
}
bool ToolPanelLogic::CalcShown(ToolValue w) const {
    return w == tvSpeed ? st.speedUser : w == tvFeed ? st.feedUser : st.plungeUser;
}

std::string ToolPanelLogic::FeedUnit() const { return ProgramUnitsOf(settings_).feed; }

void ToolPanelLogic::SetToolValue(ToolValue w, const std::string& text) {
    MORV_TRACE("txtTvalue_Change");
    ValueText(w) = text;
    // The plunge line is not shown for the drilling cycles and point to point.
    const bool plungeOff = w == tvPlunge && plungeMarks_ && !plungeMarks_();
    if (!plungeOff && ParseNumber(text)) {
        const double calc = w == tvSpeed ? st.calcRPM : w == tvFeed ? st.calcFeed : st.calcPlunge;
        // Typing the calculated number itself clears the mark: with calcRPM at 12000, "12000"
        // gives false and "11999" gives true. The flag is set before the run, which works on st.
        UserFlag(w) = PanelNumber(text) != calc;
        if (!st.busy) RunSpeedsFeeds();
    }
    Refresh();
}

void ToolPanelLogic::RecalculateToolValue(ToolValue w) {
    MORV_TRACE("butCalc_Click");
    // Cleared before the run, so that SpeedsFeeds no longer finds the value marked as the user's.
    UserFlag(w) = false;
    if (!st.busy) RunSpeedsFeeds();
    Refresh();
}

void ToolPanelLogic::StepToolValue(ToolValue w, bool up) {
    const std::string next = StepValueText(ValueText(w), up, w == tvSpeed ? 0 : 2);
    // A step goes the same way as typing and so can mark the value as the user's; a step that
    // leaves the text unchanged does nothing.
    if (next != ValueText(w)) SetToolValue(w, next);
}

void ToolPanelLogic::ReloadToolUnit() {
    MORV_TRACE("butToolUnit_Click");
    st.unit = SettingFlag(settings_, "Tool", "T0unit") ? "mm" : "in";
    if (!st.busy) RunSpeedsFeeds();
    Refresh();
}

std::string GearCheckDia(ToolPanelState& s) {
    if (s.diameter.empty()) return "Select a tool or enter a diameter for tool 0";
    // The rewritten text is put back into the state, which is why this check, unlike the other
    // two, takes it by non-const reference.
    s.diameter = StoredNumberText(std::move(s.diameter));
    return ToolDiameterProblem(Val(s.diameter, false));
}

std::string GearCheckSpeed(const ToolPanelState& s) {
    if (s.speed.empty()) return "Enter a spindle speed";
    return SpindleSpeedProblem(Val(s.speed, false));
}

std::string GearCheckFeed(const ToolPanelState& s) {
    if (s.feed.empty()) return "Enter a feed rate for the tool to pass through the material";
    return FeedRateProblem(Val(s.feed, false));
}

}  // namespace morv
