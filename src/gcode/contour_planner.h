#pragma once
// The trajectory of a contour entry (type 2) over one chain: the depth
// passes from the material top down, each raised over the holding tabs and
// entered along a ramp, as a list of 3D path points that the contour writer
// turns into G-code.
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// Kinds of a path point.
enum PathKind : int {
    pkPassStart = 0,  // move over the point and down to its Z at the plunge feed
    pkFeed = 1,       // straight feed move
    pkArcCW = 2,      // clockwise arc about (cx, cy)
    pkArcCCW = 3,     // counter-clockwise arc about (cx, cy)
};

struct PathPoint3D {
    int kind = pkFeed;
    double x = 0, y = 0, z = 0;  // end of the move
    double cx = 0, cy = 0;       // arc centre, absolute
    double feed = 0;             // the plunge feed for a pass start, the feed otherwise
    // A pass start: where the material still stands under it (the material
    // top on the first pass, the level of the pass before on later ones).
    double top = 0;
};

struct ContourPlan {
    std::vector<PathPoint3D> points;
    int tabsMoved = 0;    // tabs that reached past an end of the chain, moved onto it
    int tabsDropped = 0;  // tabs off the chain, or wider than it, left out
};

// The number of depth passes of the entry's step plan (CLnsteps equal steps
// of CLstepsize, then CLfinalstep when it is above 0; at least one).
int ContourPassCount(const MQEntry& e);

// The reason a contour entry's step plan, ramp or tabs cannot be cut, or "".
std::string ContourEntryProblem(const MQEntry& e);

// Plans the chain for the entry, cut with a tool of diameter toolDia in the
// program's unit (the entry's tooldia may be in the other one). The chain
// must have been recomputed (element lengths, closure) and hold at least one
// element; every element is cut as a feed move in list order.
ContourPlan PlanContour(const MQEntry& e, const GroupChain& chain, double toolDia);

}  // namespace morv
