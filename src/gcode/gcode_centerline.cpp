// The contour writer (type 2): the chains of the entry's group along their
// planned trajectories, in depth passes with ramps and holding tabs.
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/contour_planner.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_limits.h"
#include "gcode/gcode_writers.h"
#include "groups/group_roller.h"

namespace morv {

namespace {

class CenterLineWriter {
public:
    explicit CenterLineWriter(EntryWriter& writer)
        : writer_(writer),
          program_(writer.Program()),
          gbrl_(program_.Gbrl()),
          safeZ_(program_.State().SafeZ),
          z_(safeZ_),
          wz_(safeZ_) {
        // Only a machine that the entry-start block has just sent home is
        // known to stand over X0 Y0; otherwise the first pass start moves.
        if (program_.State().StartsAtHome) xy_ = Point2{0, 0};
    }

    void Write(const std::vector<PathPoint3D>& path) {
        for (const PathPoint3D& p : path) {
            if (p.kind == pkPassStart) {
                PassStart(p);
            } else {
                Move(p);
            }
        }
    }

private:
    struct Point2 {
        double x = 0, y = 0;
    };

    void PassStart(const PathPoint3D& p) {
        if (!xy_ || xy_->x != p.x || xy_->y != p.y) {
            if (z_ != safeZ_) {
                z_ = safeZ_;
                program_.Line(program_.RetractLine());
                wz_ = safeZ_;
            }
            xy_ = Point2{p.x, p.y};
            program_.Line(Cat("G00 X", CoordText(p.x), " Y", CoordText(p.y)));
            wx_ = p.x;
            wy_ = p.y;
        }
        z_ = p.z;
        f_ = p.feed;
        if (wz_ == safeZ_) {
            writer_.RapidToTransitPlane(p.top, "Z", "CheckRapidPlunge2");
        }
        if (gbrl_) {
            program_.Line(Cat("F", FeedText(f_), " G01 Z", CoordText(z_)));
        } else {
            program_.Line(Cat("G01 Z", CoordText(z_), " F", FeedText(f_)));
        }
        wz_ = z_;
        wf_ = f_;
    }

    void Move(const PathPoint3D& p) {
        const bool arc = p.kind != pkFeed;
        double i = p.cx, j = p.cy;
        if (arc && !program_.State().AbsIJ) {
            // The current position is still the arc's start.
            i -= xy_ ? xy_->x : 0;
            j -= xy_ ? xy_->y : 0;
        }
        xy_ = Point2{p.x, p.y};
        z_ = p.z;
        f_ = p.feed;
        std::string line;
        const bool feedWord = f_ != wf_;
        if (gbrl_ && feedWord) line += Cat("F", FeedText(f_), " ");
        line += arc ? (p.kind == pkArcCW ? "G02 " : "G03 ") : "G01 ";
        if (p.x != wx_) line += Cat("X", CoordText(p.x), " ");
        if (p.y != wy_) line += Cat("Y", CoordText(p.y), " ");
        if (z_ != wz_) line += Cat("Z", CoordText(z_), (gbrl_ && !arc) ? "" : " ");
        if (arc) line += Cat("I", CoordText(i), " J", CoordText(j), gbrl_ ? "" : " ");
        if (!gbrl_ && feedWord) line += Cat("F", FeedText(f_));
        program_.Line(line);
        wx_ = p.x;
        wy_ = p.y;
        wz_ = z_;
        wf_ = f_;
    }

    EntryWriter& writer_;
    GcodeProgram& program_;
    const bool gbrl_;
    const double safeZ_;
    std::optional<Point2> xy_;  // where the tool stands, when known
    double z_;
    double f_ = 0;
    double wx_ = 0, wy_ = 0;  // the X, Y, Z and F words last written
    double wz_;
    double wf_ = 0;
};

// A point of the group's chains and how far along its chain it lies.
struct ChainPoint {
    std::size_t chain;
    double along;
    double x, y;
};

// Points along every chain of the group, at most `step` apart.
std::vector<ChainPoint> PointsAlong(const Group& group, double step) {
    std::vector<ChainPoint> pts;
    for (std::size_t c = 0; c < group.size(); ++c) {
        double along = 0;
        for (const ChainElement& el : group[c].elements) {
            const double len =
                el.isline ? std::hypot(el.p2.x - el.p1.x, el.p2.y - el.p1.y)
                          : std::fabs(el.sweep) * kPi / 180 * std::hypot(el.p1.x - el.center.x, el.p1.y - el.center.y);
            const int n = std::max(1, static_cast<int>(std::min(1e5, std::ceil(len / step))));
            for (int i = 0; i <= n; ++i) {
                const double f = static_cast<double>(i) / n;
                const Point3 p = el.isline
                                     ? Point3{el.p1.x + f * (el.p2.x - el.p1.x), el.p1.y + f * (el.p2.y - el.p1.y), 0}
                                     : ArcPoint(el.p1, el.center, f * el.sweep);
                pts.push_back({c, along + f * len, p.x, p.y});
            }
            along += len;
        }
    }
    return pts;
}

// The holding tabs that a pass along another stretch of a chain (beside a
// cusp, across a narrow place) cuts through: the tool's centre passes
// nearer the tab's middle than its radius where it runs below the tab's top
// (away from the stretch it is raised over: on the ramps either side it is
// already below, and beside a cusp the ramp beyond it folds back over the
// tab). One text naming each.
std::string TabsCutAway(const Group& group, double toolDia, double tabLen) {
    const double r = toolDia / 2;
    if (!(r > 0)) return "";
    const std::vector<ChainPoint> pts = PointsAlong(group, r / 8);
    // The points by square cells of the radius: a tab looks only at the
    // cells around it.
    const auto cell = [r](double v) { return static_cast<long long>(std::floor(v / r)); };
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> cells;
    for (std::size_t i = 0; i < pts.size(); ++i) cells[{cell(pts[i].x), cell(pts[i].y)}].push_back(i);
    std::string text;
    std::size_t end = 0;
    for (std::size_t c = 0; c < group.size(); ++c) {
        const GroupChain& chain = group[c];
        // The chain's points: the next run of the list.
        const std::size_t first = end;
        while (end < pts.size() && pts[end].chain == c) ++end;
        const double length = end > first ? pts[end - 1].along : 0;
        // The stretch the tool is raised over to the tab's top.
        const double half = tabLen / 2 + r;
        for (std::size_t k = 0; k < chain.tabs.size(); ++k) {
            const double at = chain.tabs[k];
            if (!(at >= 0 && at <= length)) continue;  // moved or left out, and said so
            // The tab's middle: between the points along the chain either
            // side of it.
            std::optional<ChainPoint> middle;
            for (std::size_t i = first; i + 1 < end && !middle; ++i) {
                const ChainPoint& a = pts[i];
                const ChainPoint& b = pts[i + 1];
                if (a.chain != c || b.chain != c || at < a.along || at > b.along) continue;
                const double f = b.along > a.along ? (at - a.along) / (b.along - a.along) : 0;
                middle = ChainPoint{c, at, a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
            }
            if (!middle) continue;
            double nearest = HUGE_VAL;
            for (long long dx = -1; dx <= 1; ++dx) {
                for (long long dy = -1; dy <= 1; ++dy) {
                    const auto it = cells.find({cell(middle->x) + dx, cell(middle->y) + dy});
                    if (it == cells.end()) continue;
                    for (const std::size_t i : it->second) {
                        const ChainPoint& p = pts[i];
                        if (p.chain == c) {
                            double apart = std::fabs(p.along - at);
                            if (chain.closed) apart = std::min(apart, length - apart);
                            if (apart <= half) continue;
                        }
                        nearest = std::min(nearest, std::hypot(p.x - middle->x, p.y - middle->y));
                    }
                }
            }
            if (nearest < r) {
                text += Cat(text.empty() ? "" : "; ", "holding tab ", std::to_string(k + 1), " of chain ",
                            std::to_string(c + 1), " (", NumText(RoundHalfEven(at, 4)), " along it, at X",
                            NumText(RoundHalfEven(middle->x, 4)), " Y", NumText(RoundHalfEven(middle->y, 4)),
                            ") is cut away by the pass ", NumText(RoundHalfEven(nearest, 4)),
                            " from it, nearer than the tool's radius");
            }
        }
    }
    return text;
}

}  // namespace

std::string EntryWriter::WriteContour(Group& group) {
    MORV_TRACE("GcodeCL");
    const MQEntry& e = entry_;
    if (group.empty()) {
        Fail(err::SubscriptOutOfRange, e.GeomSrc ? std::string("The entry's own shape holds no chain to cut")
                                                 : Cat("Shape slot ", std::to_string(e.pshape),
                                                       " holds no chain to cut"));
    }
    for (std::size_t c = 0; c < group.size(); ++c) {
        if (group[c].elements.empty()) {
            Fail(err::SubscriptOutOfRange, Cat("Chain ", std::to_string(c), " of the group has no elements"));
        }
    }
    // Lengths, closure and the tab positions' chain lengths as they are now,
    // whatever the group was when it was stored.
    for (GroupChain& c : group) {
        RollChain(c);
        CheckArcs(c.elements, true);
    }
    CenterLineWriter writer(*this);
    int moved = 0, dropped = 0, tabless = 0;
    for (const GroupChain& c : group) {
        const ContourPlan plan = PlanContour(e, c, unitScale_ * e.tooldia);
        moved += plan.tabsMoved;
        dropped += plan.tabsDropped;
        if (e.CLactivetabs && c.tabs.empty()) ++tabless;
        writer.Write(plan.points);
    }
    std::string warning;
    auto add = [&](const std::string& text) { warning += (warning.empty() ? "" : "; ") + text; };
    if (moved == 1) add("1 holding tab reached past an end of its chain and was moved onto it");
    if (moved > 1) {
        add(Cat(std::to_string(moved), " holding tabs reached past the ends of their chains and were moved onto them"));
    }
    if (dropped == 1) add("1 holding tab lay off its chain or was wider than it and was left out");
    if (dropped > 1) {
        add(Cat(std::to_string(dropped),
                " holding tabs lay off their chains or were wider than them and were left out"));
    }
    if (e.CLactivetabs) {
        if (std::string cut = TabsCutAway(group, unitScale_ * e.tooldia, e.CLtablen); !cut.empty()) {
            add(cut);
        }
    }
    if (tabless == 1) add("1 chain has no holding tabs and is cut without them");
    if (tabless > 1) add(Cat(std::to_string(tabless), " chains have no holding tabs and are cut without them"));
    return warning;
}

}  // namespace morv
