#pragma once
// The depth profile of one pass of a contour over one chain: runs along the
// chain, each a length and the Z the tool reaches at its end (between the
// end of one run and the end of the next the tool moves in a straight line
// in Z). A pass starts flat at its depth, one run per element; holding tabs
// raise it as trapezoids with 45-degree flanks and the entry ramp lowers its
// start from the level above. Runs are only ever split, never joined, so
// every run lies within one element.
#include <cstddef>
#include <vector>

namespace morv {

struct DepthRun {
    double len = 0;  // length along the chain
    double z = 0;    // Z at the run's end
};

struct DepthProfile {
    double startZ = 0;            // Z at the chain's start
    std::vector<DepthRun> runs;   // the pass, runs in order from the chain's start
    // Copies of the runs under the ramp: for a closed chain as they were
    // before the ramp (the touch-up cuts them again), for an open chain
    // with the ramp's Z (runs stays as it was).
    std::vector<DepthRun> rampRuns;
};

// A flat profile at z: one run of each length.
DepthProfile FlatProfile(const std::vector<double>& lengths, double z);

// The sum of the run lengths.
double ProfileLength(const DepthProfile& p);

// Puts a run boundary inside run `index`, `position` from its start. The
// first part ends at the Z the run passes there, raised by `raise` when
// that is above 0; the second keeps the run's end.
void SplitRun(DepthProfile& p, std::size_t index, double position, double raise);

// Raises the runs over holding tabs: each centred at a position along the chain,
// with a flat top tabLen plus the tool diameter long and flanks that rise
// tabHeight over a length of tabHeight. Run ends within 0.001 of a tab's
// corner are taken as that corner. Where tabs overlap the higher one holds.
// Tabs are expected to lie wholly on the chain; the planner sees to that.
void RaiseOverTabs(DepthProfile& p, const std::vector<double>& tabs, double tabLen, double tabHeight,
                   double toolDia);

// Lets the start of the pass fall in a straight line from z0 at the chain's
// start to z0 - step at rampDist along it (at the chain's end when that is
// shorter), keeping the profile where it lies higher (over a tab). Returns
// false, with the profile unchanged, when the ramp has no length.
bool LowerAlongRamp(DepthProfile& p, bool closed, double rampDist, double z0, double step);

}  // namespace morv
