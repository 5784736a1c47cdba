#pragma once
// Holding tabs of the contour dialog: their even placement along every
// chain, moving them all or one alone, and the tab group the preview draws
// (for each tab the piece of its chain that it occupies, split into five
// coloured stretches: tool radius, flank, top, flank, tool radius).
//
// A tab at distance s from its chain's start, with top length L, height H
// and tool diameter D, occupies W = D + 2H + L of the chain, from
// s - L/2 - H - D/2 to s + L/2 + H + D/2.
#include <cstdint>
#include <vector>

#include "core/records.h"

namespace morv {

// Stretch colours (red in the low byte).
constexpr int32_t kTabRadiusColour = 65535;        // yellow
constexpr int32_t kTabFlankColour = 16711935;      // magenta
constexpr int32_t kTabTopColour = 65280;           // green
constexpr int32_t kTabSelFlankColour = 16776960;   // cyan
constexpr int32_t kTabSelTopColour = 16711680;     // blue

struct TabSize {
    double top = 0;     // L
    double height = 0;  // H
    double tool = 0;    // D
    double Width() const { return tool + 2 * height + top; }
};

// The most tabs a chain takes: the largest count a queue entry stores.
constexpr double kMostTabs = 32767;

// Places `count` tabs evenly on every chain of grp: tab k at (k + 1/2) x
// length / count. A count that is not above 0, or beyond kMostTabs (a number
// half typed, which would fill memory), changes nothing.
void PlaceTabs(Group& grp, double count);

// Moves every chain's tabs by `step` (down: towards the start). A chain
// moves only when its whole tab set stays at least W/2 from both ends.
void MoveAllTabs(Group& grp, double step, double width, bool up);

// The range a single tab may take: from its neighbour's footprint (or W/2 +
// 0.001 from the chain's start) to the next one's (or W/2 + 0.005 from its
// end), in drawing units.
struct TabRange {
    double low = 0, high = 0;
};
TabRange LocalTabRange(const GroupChain& chain, int tab, double width);

// Builds the tab group of grp: one row per tab, in chain and tab order,
// holding copies of the chain's elements split at the six points of the
// tab, coloured by stretch; the tab `selTab` of chain `selChain` (both from
// 0) in the selected colours. Chains without tab positions give no rows.
// Fails (MorvError) when a tab does not lie on its chain.
Group BuildTabGroup(const Group& grp, const TabSize& size, int selChain, int selTab);

}  // namespace morv
