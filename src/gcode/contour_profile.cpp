#include "gcode/contour_profile.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "core/tracer.h"

namespace morv {

namespace {

bool Same3(double a, double b) { return RoundHalfEven(a, 3) == RoundHalfEven(b, 3); }

// How far a tab raises the profile at a position along the chain.
double TabRaise(double pos, double centre, double half, double h) {
    const double a = centre - half - h, b = centre - half, d = centre + half, e = centre + half + h;
    if (pos < a - 0.001 || pos > e + 0.001) return 0;
    for (double corner : {a, b, d, e}) {
        if (Same3(pos, corner)) {
            pos = corner;
            break;
        }
    }
    if (pos <= a || pos >= e) return 0;
    if (pos < b) return pos - a;
    if (pos <= d) return h;
    return e - pos;
}

}  // namespace

DepthProfile FlatProfile(const std::vector<double>& lengths, double z) {
    DepthProfile p;
    p.startZ = z;
    p.runs.reserve(lengths.size() + 16);
    for (double len : lengths) p.runs.push_back({len, z});
    return p;
}

double ProfileLength(const DepthProfile& p) {
    double total = 0;
    for (const DepthRun& r : p.runs) total += r.len;
    return total;
}

void SplitRun(DepthProfile& p, std::size_t index, double position, double raise) {
    if (index >= p.runs.size()) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    const DepthRun run = p.runs[index];
    const double zs = index == 0 ? p.startZ : p.runs[index - 1].z;
    // A run on a flank or the ramp is split at the Z it passes there, so the
    // pieces keep its slope.
    double z = run.len != 0 ? zs + (run.z - zs) * (position / run.len) : run.z;
    if (raise > 0) z += raise;
    p.runs.insert(p.runs.begin() + static_cast<std::ptrdiff_t>(index), DepthRun{position, z});
    p.runs[index + 1].len = run.len - position;
}

void RaiseOverTabs(DepthProfile& p, const std::vector<double>& tabs, double tabLen, double tabHeight,
                   double toolDia) {
    MORV_TRACE("PlaceTabsinLD");
    if (tabs.empty()) return;
    const double half = tabLen / 2 + toolDia / 2;
    const double h = tabHeight;
    // The tabs in order along the chain, each place once: one walk along
    // the runs then serves them all, however many there are.
    std::vector<double> centres(tabs);
    std::sort(centres.begin(), centres.end());
    centres.erase(std::unique(centres.begin(), centres.end()), centres.end());
    std::vector<double> corners;
    corners.reserve(4 * centres.size());
    for (double c : centres) {
        for (double x : {c - half - h, c - half, c + half, c + half + h}) corners.push_back(x);
    }
    std::sort(corners.begin(), corners.end());

    // A run boundary at every corner: the run in which a corner lies
    // strictly inside (at 3 decimals) is split there, at the Z it passes
    // there; a run ending at the corner already has its boundary. The runs
    // are written anew, each split costing nothing more.
    std::vector<DepthRun> out;
    out.reserve(p.runs.size() + corners.size());
    std::size_t i = 0;
    DepthRun cur = p.runs.empty() ? DepthRun{} : p.runs[0];  // what is left of run i
    double start = 0;       // where cur starts along the chain
    double zs = p.startZ;   // the Z at cur's start
    auto advance = [&] {
        out.push_back(cur);
        start += cur.len;
        zs = cur.z;
        if (++i < p.runs.size()) cur = p.runs[i];
    };
    for (double x : corners) {
        while (i < p.runs.size()) {
            const double end = start + cur.len;
            if (end < x - 0.001) {
                advance();
                continue;
            }
            const double s3 = RoundHalfEven(start, 3), x3 = RoundHalfEven(x, 3), e3 = RoundHalfEven(end, 3);
            if (e3 < x3) {
                advance();
                continue;
            }
            if (s3 < x3 && e3 > x3) {
                const double position = x - start;
                // The piece keeps the run's slope (a flank or the ramp).
                const double z = cur.len != 0 ? zs + (cur.z - zs) * (position / cur.len) : cur.z;
                out.push_back(DepthRun{position, z});
                cur.len -= position;
                start += position;
                zs = z;
            }
            break;
        }
    }
    while (i < p.runs.size()) advance();
    p.runs = std::move(out);

    // Each run end raised by the tabs around it. The raise of a tab only
    // falls away from its centre, so the nearest tabs on either side hold
    // (two a side, for ends within the rounding of a corner).
    const double lo = centres.front() - (half + h + 0.001), hi = centres.back() + (half + h + 0.001);
    std::size_t k = 0;  // the first tab beyond the run end
    double pos = 0;
    for (DepthRun& run : p.runs) {
        pos += run.len;
        if (pos < lo || pos > hi) continue;
        while (k < centres.size() && centres[k] <= pos) ++k;
        double raise = 0;
        for (std::size_t t = k >= 2 ? k - 2 : 0; t < std::min(centres.size(), k + 2); ++t)
            raise = std::max(raise, TabRaise(pos, centres[t], half, h));
        // Overlapping tabs make one wider tab, never a taller one.
        if (raise > 0) run.z = std::max(run.z, p.startZ + raise);
    }
}

bool LowerAlongRamp(DepthProfile& p, bool closed, double rampDist, double z0, double step) {
    MORV_TRACE("PlaceRampsinLD");
    p.rampRuns.clear();
    const double R = std::min(rampDist, ProfileLength(p));
    // A ramp of no length has nothing to fall along: the pass plunges.
    if (!(R > 0) || p.runs.empty()) return false;
    const double r6 = RoundHalfEven(R, 6);
    double pos = 0;
    std::size_t k = 0;
    while (k + 1 < p.runs.size() && RoundHalfEven(pos + p.runs[k].len, 6) < r6) pos += p.runs[k++].len;
    if (RoundHalfEven(pos + p.runs[k].len, 6) > r6) SplitRun(p, k, R - pos, 0);
    const double length = pos + p.runs[k].len;
    if (!(length > 0)) return false;
    p.rampRuns.assign(p.runs.begin(), p.runs.begin() + static_cast<std::ptrdiff_t>(k + 1));
    double zr = z0;
    for (std::size_t m = 0; m <= k; ++m) {
        zr -= p.runs[m].len / length * step;
        if (p.runs[m].z < zr) (closed ? p.runs[m] : p.rampRuns[m]).z = zr;
    }
    return true;
}

}  // namespace morv
