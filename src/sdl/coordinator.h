#pragma once
// The turtle coordinator: walks the tokens of a parsed shape program and
// turns them into chain elements. The turtle starts every run at (0, 0)
// heading 90 (towards +Y). Absolute directions count counter-clockwise from
// +X; turns and arc sweeps count clockwise as positive.
//
// One Coordinator holds the state of one run (pen, heading, the working
// chain, the construction elements and the mirror scratch list), so runs
// never share anything. A token that gives no valid geometry (a value that
// would make a coordinate not a number or infinite, an argument that is not
// a number) fails the run with MorvError; nothing of it is to be used then.
// A run that would hold more than kMaxShapeElements elements (the working
// chain and the construction elements together) fails with ShapeTooLarge
// before it grows past that bound, so a short program that doubles its chain
// again and again ends quickly and within a bounded memory.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/tracer.h"
#include "toolpath/optimize_path.h"

namespace morv {

// Far more elements than any drawing holds.
constexpr std::size_t kMaxShapeElements = 1'000'000;

// The run would build more elements than its bound.
class ShapeTooLarge : public MorvError {
public:
    explicit ShapeTooLarge(std::size_t bound);
};

// The run was stopped from outside (the user pressed Esc).
class ShapeRunStopped : public MorvError {
public:
    ShapeRunStopped();
};

class Coordinator {
public:
    // Asked now and then during a run (every few thousand tokens); true
    // stops the run with ShapeRunStopped. Empty: the run is never stopped.
    std::function<bool()> Stop;

    // Resets the turtle and carries out every token in order.
    void Coordinate(const std::vector<std::string>& tokens);

    // The drawing commands.
    void Co_ORG(double x, double y);  // M: pen-up move to a point
    void Co_LIN(double x, double y);  // E: line to a point
    void Co_TRA(double d, double h);  // D: line along the heading, then turn h
    void Co_JHS(double d, double h, int16_t flag);
    void Co_ARC(double deg, double r, double h);
    void Co_WHS(double deg, double r, double h, int16_t flag);
    void Co_HED(double t);  // relative turn, clockwise positive
    void Co_Hash();         // "&": close back to the sub-chain's start
    // The construction commands.
    void Co_CRV(int16_t flag, double sign, double d, double off, double h);
    void Co_TLN(double r1, double r2, double h, double d, int16_t flag);
    void Co_Reflect(int n);
    void Co_Mirror(int n);

    // Appends a zero element to the list and returns it.
    ChainElement& AdjArray();
    ChainElement& AdjDChain();

    double CurHeading = 90;
    double CurX = 0, CurY = 0;
    double OrgX = 0, OrgY = 0;
    ElementList WorkChain;  // the shape's elements
    ElementList DChain;     // construction elements (skip, not cut)
    ElementList RChain;     // scratch of reflect and mirror: the sub-chain copied
    // The bound on WorkChain and DChain together (tests lower it).
    std::size_t MaxElements = kMaxShapeElements;

private:
    void Reset();
    void RunToken(const std::string& token);
    void AddConstructionLine(const Point3& a, const Point3& b);
    void AddConstructionCircle(const Point3& centre, const Point3& onCircle);
    // Reflect and mirror share their first steps; false when there is
    // nothing to copy. Leaves a copy of the sub-chain in RChain, moved so
    // that the pen is the origin, and its start in s.
    // needsLine: the copy is made about the line from s to the pen, so a
    // sub-chain back at its own start has nothing to copy.
    bool TakeSubChain(Point3& s, bool needsLine);
    // The first element of the sub-chain that ends at the pen: the one after
    // the last pen-up element before the chain's last element (0: none).
    std::size_t SubChainStart();
    void CheckFinite() const;
    // Throws ShapeTooLarge unless n more elements fit under the bound.
    void Room(std::size_t n) const;

    // Reflect and mirror finish the working chain before they copy from it;
    // each takes up where the one before stopped, and what stands before
    // `finished_.resume` no longer changes.
    FinishPoint finished_;
    // The last two pen-up elements before `scanned_` (SIZE_MAX: none), for
    // SubChainStart.
    std::size_t scanned_ = 0;
    std::size_t lastPenUp_ = SIZE_MAX, penUpBefore_ = SIZE_MAX;
};

}  // namespace morv
