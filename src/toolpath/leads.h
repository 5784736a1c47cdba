#pragma once
// Lead-in and lead-out of a cutter-compensated profile.
#include <string>

#include "core/records.h"

namespace morv {

// Display colours of the lead elements (blue*65536 + green*256 + red).
constexpr int32_t kLeadInColor = 64 * 65536 + 255 * 256 + 0;  // RGB(0, 255, 64)
constexpr int32_t kLeadOutColor = 0 * 65536 + 255 * 256 + 255;  // RGB(255, 255, 0)

// Makes the contour of `chain` (its first to its last cutting element) start
// at cutting element `segment` (1 = the first; a fraction counts as the next
// whole number) and at `percent` of that element's length (0 and 100: at
// its start; other values split it, the head moving to the contour's end),
// then puts a lead-in before the contour and a lead-out behind it: each a
// straight move of length L and a quarter arc of radius L, L = 0.75 * D,
// tangent to the contour on the compensation side (0 left, otherwise right).
// The straight lead elements carry the compensation switch. A percentage
// outside 0 to 100 is clamped; a chain without a cutting element is left
// as it is.
//
// The tool (radius D / 2) must stay clear of the shape along each lead, so
// that an inside profile is entered from inside and an outside one from
// outside: a lead that would touch the shape (a start at an inside corner,
// a narrow shape) is shortened, or made a straight move onto the contour
// along the corner's bisector, or, when nothing fits, left out. The result
// says which, for the user. At a corner that turns towards the tool (a
// vertex of an outline of short lines, however slight its turn), an arc
// tangent to the contour's first element would cut into the last one: the
// lead-in arc then arrives as the last element does and the lead-out arc
// leaves as the first one does, and the controller turns the corner where
// the offsets meet, as at every other such corner of the contour.
//
// On a closed contour "clear" means on the cutting side of the contour as a
// whole, too: beside a cusp a point can keep the radius from every element
// and lie on the part's side. Where the segment and percentage chosen leave
// no room for a lead, the leads go where they fit (full ones first, then
// any), and the warning says where; `segment` is then the one they went to.
// Where they fit nowhere, `fits` is false and the warning sends the user to
// a smaller tool.
struct LeadResult {
    std::string warning;  // "" when both leads have their full size
    bool fits = true;     // false: a lead was left out, the chain must not be cut
    // Not fitting at any segment or percentage: the warning ends sending the
    // user to a smaller tool.
    bool nowhere = false;
    int segment = 0;      // the contour's element the leads meet, 1 = its first (0: no contour)
    int movedPercent = -1;  // moved: where along `segment` they went (0..99); -1: where chosen
    bool Moved() const { return movedPercent >= 0; }
};
//
// How the profile writer cuts the leads (the entry's lead strategy) tells
// what a lead must keep clear of: cut at the safe height, above the work
// (lsAtSafeZ), a lead cuts nothing, and only where the tool comes down onto
// the contour and where it leaves it must keep the radius; the controller
// must still be able to follow it. Cut at depth (on the first and last
// pass, or on every pass), the whole lead keeps the radius.
enum LeadStrategy : int { lsAtSafeZ = 0, lsFirstLastPass = 1, lsEveryPass = 2 };
LeadResult Addlilo(ElementList& chain, int side, double D, double segment, int percent,
                   int strategy = lsEveryPass);

// The largest tool diameter, a whole multiple of `grain` below `tooBig`,
// whose leads Addlilo lays on the chain (its effective diameter D =
// diameter x `scale` + 2 x `leave`, the other arguments as Addlilo's): what
// a user sent to a smaller tool is told. 0 when not even `grain` gets them.
// Found by halving the range: the diameter given is one tried and taken.
double LargestToolWithLeads(const ElementList& chain, int side, double scale, double leave, double segment,
                            int percent, int strategy, double tooBig, double grain);

// The leads alone switch the compensation and are cut as leads: the
// switches, lead kinds and dead marks a stored chain may carry (the window
// never sets them; a damaged or foreign project can) are cleared, so that
// nothing in the middle of a profile obeys them. Addlilo clears its chain so.
void ClearStoredFlags(ElementList& chain);

}  // namespace morv
