#pragma once
// The tool panel (frame "Tool") that every operation window carries: the
// tool choice, diameter and description, and the spindle speed, feed and
// plunge feed with their step and "Calc" buttons. Each window holds its own
// instance with its own refresh (the window's checks and preview).
#include <functional>
#include <string>
#include <vector>

#include "ops/speeds_feeds.h"

namespace morv {

class ISettingsStore;
class ToolLibrary;

// The values SpeedsFeeds works on and the states of the panel's controls.
struct ToolPanel {
    ToolPanelState st;                 // tool text, diameter, description, unit, values, user flags
    std::vector<std::string> items;    // ComboTool: "0", then the suitable library tools
    bool diaEnabled = false;           // txtTdia
    bool descEnabled = false;          // txtToolDesc
    bool unitButtonShown = false;      // butToolUnit (tool 0) instead of labToolunit
    ToolPanel() { st.unit = "uu"; }
};

// The value boxes of the tool panel.
enum ToolValue : int { tvSpeed = 0, tvFeed = 1, tvPlunge = 2 };

class ToolPanelLogic : public ToolPanel {
public:
    // refresh: the window's checks and preview after a change. plungeMarks:
    // whether a typed plunge feed is marked and recalculated (the main
    // window skips it for the types without a plunge line); empty: always.
    ToolPanelLogic(const ISettingsStore& settings, const ToolLibrary& lib, std::function<void()> refresh,
                   std::function<bool()> plungeMarks = {});
    virtual ~ToolPanelLogic() = default;
    ToolPanelLogic(const ToolPanelLogic&) = delete;
    ToolPanelLogic& operator=(const ToolPanelLogic&) = delete;

    // "0" and the library tools that suit the operation type.
    void FillToolList(int opType);
    void ChooseTool(const std::string& item);
    // A window whose other values follow the tool's size adds to this.
    virtual void SetToolDiameter(const std::string& text);
    void SetToolDescription(const std::string& text) { st.description = text; }
    void SetToolValue(ToolValue which, const std::string& text);
    void RecalculateToolValue(ToolValue which);
    void StepToolValue(ToolValue which, bool up);
    // After the tool 0 properties window closed (OK or Cancel).
    void ReloadToolUnit();
    bool CalcShown(ToolValue which) const;
    // The unit of the feed and plunge feed: the program's per minute.
    std::string FeedUnit() const;
    // Empties the diameter and the values; an emptied box holds no user value.
    void ClearValues();

private:
    std::string& ValueText(ToolValue which);
    bool& UserFlag(ToolValue which);
    void RunSpeedsFeeds();
    void Refresh() {
        if (refresh_) refresh_();
    }

    const ISettingsStore& settings_;
    const ToolLibrary& lib_;
    std::function<void()> refresh_;
    std::function<bool()> plungeMarks_;
};

// The gear assistant's own checks of its tool panel: "" or the message. A
// diameter typed with "," is rewritten with ".".
std::string GearCheckDia(ToolPanelState& st);
std::string GearCheckSpeed(const ToolPanelState& st);
std::string GearCheckFeed(const ToolPanelState& st);

}  // namespace morv
