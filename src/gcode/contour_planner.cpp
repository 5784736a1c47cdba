#include "gcode/contour_planner.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/chain_functions.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/contour_profile.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "toolpath/value_rules.h"

namespace morv {

namespace {

int ElementKind(const ChainElement& el) {
    if (el.isline) return pkFeed;
    return el.sweep > 0 ? pkArcCW : pkArcCCW;
}

// The step of pass i (counted from 1).
double PassStep(const MQEntry& e, int i) {
    return std::fabs(static_cast<double>(i) > e.CLnsteps ? e.CLfinalstep : e.CLstepsize);
}

class Planner {
public:
    Planner(const MQEntry& e, const GroupChain& c, double toolDia)
        : e_(e), chain_(c.elements), toolDia_(toolDia), tol_(1e-9 * std::max(1.0, std::fabs(c.chainlen))) {}

    ContourPlan Run(const GroupChain& c) {
        if (chain_.empty()) Fail(err::SubscriptOutOfRange, "The chain has no elements to cut");
        const int n = ContourPassCount(e_);
        // The steps add up to the full depth (ContourEntryProblem), but for
        // their rounding: the last pass cuts to the full depth itself.
        const double bottom = e_.ztop - e_.depth;
        // The tabs stand on the bottom of the cut, wherever the material top lies.
        const double zt = bottom + e_.CLtabheight;
        std::vector<double> tabs;
        if (e_.CLactivetabs) tabs = FitTabs(c.tabs, c.chainlen);
        std::vector<double> lengths;
        lengths.reserve(chain_.size());
        for (const ChainElement& el : chain_) lengths.push_back(el.elelen);

        // Each pass: a point per element, a few per tab, the ramp and its way back.
        plan_.points.reserve(
            std::min<std::size_t>(static_cast<std::size_t>(n) * (chain_.size() + 4 * tabs.size() + 8), 1u << 20));
        double zc = e_.ztop;
        bool closedRamp = false;
        DepthProfile profile;
        for (int i = 1; i <= n; ++i) {
            const double s = PassStep(e_, i);
            const double zp = i == n ? bottom : zc - s;
            passTop_ = zc;
            profile = FlatProfile(lengths, zp);
            if (!tabs.empty() && zp < zt) RaiseOverTabs(profile, tabs, e_.CLtablen, zt - zp, toolDia_);
            closedRamp = false;
            if (e_.CLactiveramp && LowerAlongRamp(profile, c.closed, e_.CLrampdist, zc, s)) {
                if (c.closed) {
                    closedRamp = true;
                } else {
                    AppendOpenRamp(profile, zc);
                }
            }
            AppendPass(profile, closedRamp ? zc : zp);
            zc = zp;
        }
        if (closedRamp) AppendRampTouchup(profile);
        return std::move(plan_);
    }

private:
    struct Piece {
        ChainElement el;
        double underStartZ = 0;  // Z of the pass (without the ramp) where the piece starts
    };

    // Tabs that reach past an end of the chain are moved onto it; tabs off
    // the chain, or wider than it, are left out.
    std::vector<double> FitTabs(const std::vector<double>& wanted, double len) {
        const double w = e_.CLtablen / 2 + toolDia_ / 2 + e_.CLtabheight;
        std::vector<double> fit;
        for (double c : wanted) {
            if (!std::isfinite(c) || RoundHalfEven(c, 3) < 0 || RoundHalfEven(c, 3) > RoundHalfEven(len, 3) ||
                RoundHalfEven(2 * w, 3) > RoundHalfEven(len, 3)) {
                ++plan_.tabsDropped;
                continue;
            }
            const double at = std::clamp(c, w, std::max(w, len - w));
            if (std::fabs(at - c) > 0.0005) ++plan_.tabsMoved;
            fit.push_back(at);
        }
        return fit;
    }

    // Appends a point unless it repeats the last one at 4 decimals; a pass
    // start always, and an arc all the same when it has a length (a whole
    // circle ends where it starts). An arc of less than a half turn whose
    // end repeats the last point in X and Y would be written as a whole
    // circle: it goes straight.
    void AddPoint(int kind, const Point3& p, const Point3& centre, double feed, double length) {
        const Point3 r{RoundHalfEven(p.x, 4), RoundHalfEven(p.y, 4), RoundHalfEven(p.z, 4)};
        if ((kind == pkArcCW || kind == pkArcCCW) && last_ && r.x == last_->x && r.y == last_->y &&
            length < kPi * std::hypot(p.x - centre.x, p.y - centre.y))
            kind = pkFeed;
        if (kind != pkPassStart && last_ && r == *last_ && (kind == pkFeed || RoundHalfEven(length, 4) == 0)) return;
        plan_.points.push_back({kind, p.x, p.y, p.z, centre.x, centre.y, feed, passTop_});
        last_ = r;
    }

    // Walks the chain's elements along the runs, appending a point per
    // element or piece, to the chain's end (a pass) or to the end of the
    // runs (a ramp). With startZ it begins with a pass start there. With
    // pieces, every piece appended is kept, with the Z of the `under` runs
    // where it starts.
    void Walk(const std::vector<DepthRun>& runs, std::optional<double> startZ, bool wholeChain,
              const DepthProfile* under, std::vector<Piece>* pieces) {
        if (runs.empty()) return;
        std::size_t e = 0, j = 0;
        ChainElement el;
        DepthRun run;
        int kind = pkFeed;
        bool needEl = true, needRun = true, first = true;
        double underZ = under ? under->startZ : 0;
        auto append = [&] {
            el.p2.z = run.z;
            AddPoint(kind, el.p2, el.center, e_.feed, el.elelen);
            if (pieces) {
                pieces->push_back({el, underZ});
                if (j < under->runs.size()) underZ = under->runs[j].z;
            }
        };
        while (true) {
            if (needRun) {
                if (j >= runs.size()) {
                    Fail(err::InvalidArgument, "The depth profile does not cover the whole chain");
                }
                run = runs[j];
                needRun = false;
            }
            if (needEl) {
                el = chain_[e];
                kind = ElementKind(el);
                needEl = false;
            }
            if (startZ && first) {
                el.p1.z = *startZ;
                AddPoint(pkPassStart, el.p1, el.center, e_.Plunge, 0);
            }
            first = false;
            if (std::fabs(el.elelen - run.len) <= tol_) {
                append();
                ++j;
                ++e;
                needRun = needEl = true;
            } else if (el.elelen < run.len) {
                append();
                run.len -= el.elelen;
                ++e;
                needEl = true;
            } else {
                ChainElement rest = SplitElementAt(el, run.len);
                append();
                el = rest;
                ++j;
                needRun = true;
            }
            if (e >= chain_.size() || (!wholeChain && j >= runs.size())) break;
        }
    }

    void AppendPass(const DepthProfile& p, double startZ) {
        MORV_TRACE("BuildModel");
        Walk(p.runs, startZ, true, nullptr, nullptr);
    }

    // The ramp of an open chain: forward along the ramp, then back to the
    // chain's start along the pass below it (over any tab there).
    void AppendOpenRamp(const DepthProfile& p, double startZ) {
        MORV_TRACE("BuildModelOpenRamp");
        std::vector<Piece> pieces;
        Walk(p.rampRuns, startZ, false, &p, &pieces);
        ElementList back;
        back.reserve(pieces.size());
        for (const Piece& piece : pieces) back.push_back(piece.el);
        ReverseChain(back);
        for (std::size_t i = 0; i < back.size(); ++i) {
            ChainElement& el = back[i];
            el.p2.z = pieces[pieces.size() - 1 - i].underStartZ;
            AddPoint(ElementKind(el), el.p2, el.center, e_.feed, el.elelen);
        }
    }

    void AppendRampTouchup(const DepthProfile& p) {
        MORV_TRACE("BuildModelRampTouchup");
        Walk(p.rampRuns, std::nullopt, false, nullptr, nullptr);
    }

    const MQEntry& e_;
    const ElementList& chain_;
    const double toolDia_;
    const double tol_;
    ContourPlan plan_;
    double passTop_ = 0;          // the level the pass being planned starts from
    std::optional<Point3> last_;  // the last point appended, rounded to 4 decimals
};

}  // namespace

int ContourPassCount(const MQEntry& e) {
    const double n = RoundHalfEven(e.CLnsteps + (e.CLfinalstep > 0 ? 1 : 0));
    if (!(n >= 1)) return 1;
    return n > kMaxPasses ? kMaxPasses : static_cast<int>(n);
}

std::string ContourEntryProblem(const MQEntry& e) {
    if (std::string problem = FeedRateProblem(e.feed); !problem.empty()) return problem;
    if (std::string problem = PlungeRateProblem(e.Plunge); !problem.empty()) return problem;
    for (double v : {e.CLnsteps, e.CLstepsize, e.CLfinalstep, e.CLrampdist, e.CLtablen, e.CLtabheight}) {
        if (!std::isfinite(v)) return "The entry holds a value that is not a finite number";
    }
    const double n = e.CLnsteps;
    if (n < 0 || n != std::floor(n)) {
        return Cat("The number of depth steps (", NumText(n), ") must be a whole number of 0 or more");
    }
    if (n + (e.CLfinalstep > 0 ? 1 : 0) > kMaxPasses) {
        return Cat("The cut would take more than ", std::to_string(kMaxPasses), " depth passes");
    }
    if (n > 0 && e.CLstepsize == 0) return "Step must not be zero";
    // The full depth lies at or below the top (at the top: one pass there,
    // as a cutter that works at the top wants it); the steps must reach it,
    // within the rounding of each step to 4 decimals, and go no further.
    if (e.depth < 0) return "Enter a depth as a positive number representing depth below material top";
    const int passes = ContourPassCount(e);
    double reach = 0;
    for (int i = 1; i <= passes; ++i) reach += PassStep(e, i);
    if (std::fabs(reach - e.depth) > 0.00005 * passes + 1e-9 * e.depth) {
        return Cat("The depth steps (", NumText(e.CLnsteps), " of ", NumText(std::fabs(e.CLstepsize)),
                   e.CLfinalstep > 0 ? Cat(" and a final step of ", NumText(e.CLfinalstep)) : std::string(),
                   ") reach ", NumText(RoundHalfEven(reach, 4)), " below the top, not the full depth of ",
                   NumText(e.depth));
    }
    if (e.CLactivetabs) {
        if (!(e.CLtabheight > 0)) return "Tab height must be greater than zero";
        if (e.CLtablen < 0) return "The length of the tab top must not be negative";
        if (std::string problem = ToolDiameterProblem(e.tooldia); !problem.empty()) return problem;
    }
    return "";
}

ContourPlan PlanContour(const MQEntry& e, const GroupChain& chain, double toolDia) {
    MORV_TRACE("TrajPlanner");
    return Planner(e, chain, toolDia).Run(chain);
}

}  // namespace morv
