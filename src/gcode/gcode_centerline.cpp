// The contour writer (type 2): the chains of the entry's group along their
// planned trajectories, in depth passes with ramps and holding tabs.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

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
    if (tabless == 1) add("1 chain has no holding tabs and is cut without them");
    if (tabless > 1) add(Cat(std::to_string(tabless), " chains have no holding tabs and are cut without them"));
    return warning;
}

}  // namespace morv
