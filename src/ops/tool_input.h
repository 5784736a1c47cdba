#pragma once
// The checks of the tool add and edit windows and of the tool 0 properties:
// what a user types becomes a tool only when it makes sense to cut with.
#include <cstdint>
#include <string>

#include "ops/tool_library.h"

namespace morv {

// The text of a number as the tool windows show it: shortest form, up to
// 15 significant digits, "." as separator, a digit before the point
// ("0.0005", "12.5", "1000").
std::string BoxNumberText(double x);
// A typed number as the settings keep it: every "," turned into ".".
std::string StoredNumberText(std::string text);

// The cutting data typed for a tool: teeth, chip-load limits and plunge
// percentage. Returns the first message, or "" when they are sound.
std::string CheckCutData(const std::string& teeth, const std::string& loadMin, const std::string& loadMax,
                         const std::string& plunge);

// The boxes and options of the add and edit windows.
struct ToolInput {
    std::string number;       // "Tool Nr"
    std::string description;  // "Description"
    std::string diameter;     // "Diameter"
    std::string cutLength;    // "Cut Length"
    std::string teeth;        // "Teeth"
    std::string loadMin;      // "Min cut per tooth"
    std::string loadMax;      // "Max cut per tooth"
    std::string plunge;       // "Plunge %"
    bool metric = false;      // "Metric"
    int type = ttEndmill;     // the chosen "Type", -1 for none
    int material = 0;         // 0 "HSS", 1 "Carbide"
    int coating = 0;          // 0 "Un-Coated", 1 "Coated"
};

// The add window's defaults (inch, as the window opens).
ToolInput NewToolInput();
// The boxes after the "Metric" box was switched to `metric`: the chip loads
// per tooth converted to the new unit (by 25.4), so that the defaults and
// any loads typed keep their size. The diameter and cut length are what the
// user reads off the tool in the unit being ticked and stay as typed. A box
// that holds no number is left as it is.
ToolInput SwitchToolUnit(ToolInput in, bool metric);
// A chip load per tooth typed in one unit, in the other (by 25.4) in the
// fewest digits within 5 millionths of it; a text that is no number stays
// as it is.
std::string LoadInOtherUnit(const std::string& text, bool toMetric);
// A stored tool as the edit window shows it.
ToolInput ToolInputOf(const ToolRecord& rec);

struct ToolCheck {
    std::string message;  // the first failed test; empty when the input is sound
    ToolRecord record;    // the tool to store (valid only without a message)
};

// Tests the input of the add window (editingId 0) or of the edit window
// (editingId the row being changed), in this order: tool number (a whole
// number 1 to 255), no other tool with that number, diameter above 0, then
// cut length, teeth, chip loads and plunge percentage. Only the first
// failure is reported. Fails when the library cannot be read.
ToolCheck CheckToolInput(const ToolInput& in, const ToolLibrary& lib, std::int64_t editingId);

}  // namespace morv
