#pragma once
// Whole-chain selection of the contour dialog on the group being edited
// (Cgrp): selection by kind, the pick and rectangle toggles, reversing a
// picked chain, the chain counters the dialog decides its features by, and
// the shortest chain. Unlike the drawing editor's selection these act on the
// chains' own `selected` flags.
#include <cstdint>
#include <string>

#include "core/records.h"

namespace morv {

class ISettingsStore;

// The chains of a group counted by kind, and by kind among the selected.
struct ChainCounters {
    int32_t open = 0, closed = 0, points = 0, circles = 0;
    int32_t selOpen = 0, selClosed = 0, selPoints = 0, selCircles = 0;
    int32_t Selected() const { return selOpen + selClosed + selPoints + selCircles; }
    bool operator==(const ChainCounters&) const = default;
};

// Commands of the selection buttons: 0 "All", 1 "None", 2 "Rev", 5 "Point",
// 6 "Open", 7 "Close", 8 "Circle"; other values change nothing.
enum ChainSelectMode : int { csmAll = 0, csmNone = 1, csmRev = 2, csmPoint = 5, csmOpen = 6, csmClosed = 7,
                             csmCircle = 8 };

// The message that stands while no chain is selected.
inline constexpr const char* kMakeSelection = "Make a selection to enable local shape";

// Counts the chains of the group by kind and by kind and selection.
ChainCounters CountChains(const Group& group);
// Colours every element of a selected chain 0 and of any other chain with the
// setting Color/Jconst.
void CLGrpColorBySelection(const ISettingsStore& settings);
// Selects by a command, then recounts and recolours. Returns the message
// the dialog shows: "" with a selection, kMakeSelection without.
std::string CLGrpSelect(int mode, const ISettingsStore& settings);
// Toggles every chain that has an element lying wholly inside the rectangle
// of the two corners (borders included); recounts and recolours.
std::string CLGrpMarqueeToggle(const Point3& corner1, const Point3& corner2, const ISettingsStore& settings);
// Toggles the chain holding the element with this pick number and recolours;
// false when no element carries it.
bool CLGrpSelectit(int32_t pick, const ISettingsStore& settings);
// Reverses the chain holding the element with this pick number (elements in
// reverse order, each run from its end, arcs' sweeps negated); its tab
// positions and other fields stay. False when no element carries it.
bool CLGrpReverseChain(int32_t pick);
// The smallest chain length of Cgrp; 0 for an empty group.
double CLGRPGetShortChain();
// The message for these counters: "" or kMakeSelection.
std::string SelectionMessage(const ChainCounters& counters);

}  // namespace morv
