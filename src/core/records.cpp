/*
 * Answers questions about operation types, packs and unpacks thread options, and resets slots and
 * queue entries. The type lookups share the table kOps and check the code first, so an unknown one
 * gives an empty text or false.
 */
#include "core/records.h"

namespace morv {

bool FailingProgram(const ShapeSlot& slot) {
    return slot.source == ssSDL && slot.result != 0 && slot.result != kResultNoGroup;
}

namespace {
struct OpInfo {
    const char* caption;
    const char* listText;
    bool gcode;
};
// Indexed by the operation code, so the rows must stay in the order of OpType.
constexpr OpInfo kOps[kOpTypeCount] = {
    {"G41/42 Out", "Offset Out    ", true},
    {"G41/G42 In", "Offset In     ", true},
    {"Contour", "Contour       ", true},
    {"Standard", "Drill Std     ", true},
    {"Dwell", "Drill Dwell   ", true},
    {"Peck", "Drill Peck    ", true},
    {"Rapid Peck", "Drill RapidPk ", true},
    {"Pos/Pause", "Pos/Pause     ", true},
    {"4th Axis", "4th Axis      ", true},
    {"CL+ 4th Idx", "CenterLine+A  ", true},
    {"Offset", "", false},
    {"Thread Mill", "Thread Mill   ", true},
    {"Gear Cut", "Gear Cutting  ", true},
    {"Tap Head", "", false},
    {"Spline", "", false},
};
}  // namespace

const char* OpButtonCaption(int op) { return op >= 0 && op < kOpTypeCount ? kOps[op].caption : ""; }
const char* OpListText(int op) { return op >= 0 && op < kOpTypeCount ? kOps[op].listText : ""; }
bool OpWritesGcode(int op) { return op >= 0 && op < kOpTypeCount && kOps[op].gcode; }
std::string NoGcodeLineText(int op) { return std::string(OpButtonCaption(op)) + " (no G-code)"; }

double ThreadOptionsCode(int side, int hand) { return (side == 1 ? 1 : 0) + (hand == 1 ? 2 : 0); }

void RestoreThreadOptions(MQEntry& e) {
    if (e.selop != opThreadMill) return;
    const double c = e.sparenum;
    // Comparing before the cast turns away fractions, NaN and values out of range, and the entry
    // stays untouched.
    if (!(c == 0 || c == 1 || c == 2 || c == 3)) return;
    const int code = static_cast<int>(c);
    // Bit 0 is the side and bit 1 the hand: code 2 gives CLoffside 0 and CLpocketdir 1, code 3
    // gives 1 and 1.
    e.CLoffside = static_cast<int16_t>(code & 1);
    e.CLpocketdir = static_cast<int16_t>(code >> 1);
}

void ResetSlots(SlotTable& slots) {
    for (ShapeSlot& s : slots) s = ShapeSlot{};
    // The user's slots start with the turtle heading up; the spare slot is
    // an empty record, heading 0.
    slots[kSlotCount - 1].heading = 0;
    slots[0].display = true;
}

void ResetQueue(Queue& q) {
    for (MQEntry& e : q) e = MQEntry{};
}

}  // namespace morv
