#pragma once
// The small rules of the operation panel that need no window: which
// operation buttons a slot offers, the lead-in position steppers, the
// value steppers of the tool panel and the 4th-axis scale calculator.
#include <array>
#include <string>

#include "core/records.h"
#include "core/settings.h"

namespace morv {


// The state of the operation buttons 0..9 and the group labels 0..3 of the
// "Select Shape and Operation" frame.
struct OpButtons {
    std::array<bool, 10> enabled{};
    // Why a shown button is off, in the user's words ("" when it is on or
    // there is nothing in the slot to explain).
    std::array<std::string, 10> why{};
    std::array<bool, 10> shown{};
    std::array<bool, 4> labels{};  // "General", "Rotary", "Drill", "Other"
    bool operator==(const OpButtons&) const = default;
};
// Buttons enabled by what the slot holds, shown by the slot program's
// button mask (pbutton, 0 = all) and the machine type.
OpButtons SlotOpButtons(const ShapeSlot& slot, int equipType);

// Lead-in position: the percentage box and the lead segment.
struct LeadPos {
    int pct = 50;      // txtSegPct, 0..99
    int32_t seg = 1;   // LeadSeg
    bool operator==(const LeadPos&) const = default;
};
// The segment steppers: wrap within 1..nsegs.
int32_t SegDown(int32_t seg, int32_t nsegs);
int32_t SegUp(int32_t seg, int32_t nsegs);
// The percentage steppers: 1 per press with Shift and the left button,
// else 10; wraps within 0..99 and carries into the neighbouring segment.
LeadPos SegPctDown(const LeadPos& at, bool fine, int32_t nsegs);
LeadPos SegPctUp(const LeadPos& at, bool fine, int32_t nsegs);
// What the percentage box keeps of a typed text: the whole part, 0..99.
std::string NormaliseSegPct(const std::string& text);

// The step buttons of the tool panel: value x 1.1 ("+") or / 1.1 ("--"),
// rounded to `decimals`; an empty box becomes "1".
std::string StepValueText(const std::string& text, bool up, int decimals);

// The 4th-axis scale boxes: U axis units per turn, D stock diameter, R wrap
// ratio, tied by R = D x pi / U.
struct ScaleCalcResult {
    bool computed = false;
    int which = -1;               // 0 U, 1 D, 2 R: the box written
    std::string text;             // its new text (4 decimals)
    std::string message;          // the refusal, "" when computed
    int flashes = 0;              // how often the refusal flashes
};
ScaleCalcResult ScaleCalc(const std::string& u, const std::string& d, const std::string& r);

// The aspect ratio of a view box; a box without height gives 1.
double ViewAspect(int width, int height);

}  // namespace morv
