// What the offset engine's files share: room facts, joins, the steps' thresholds and the helpers used across them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/exact_path.h"
#include "toolpath/exact_sign.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_near_source.h"
#include "toolpath/offset_shape.h"
#include "toolpath/offset_sort.h"

namespace morv {

namespace offset_detail {

// Elements whose ends agree to this many decimals have no length to offset.
// Small enough for tiny elements (a circle of radius 1e-7 is offset like any
// other), large enough that no direction is taken from rounding noise.
constexpr int kDegenerateDecimals = 10;

}  // namespace offset_detail

// An offset's output whose nearness check made its cutting elements'
// doubles (`flat`, Flat's, in order), and the list they were made of.
struct OutputDoubles {
    ProfileList list;
    std::vector<offset_detail::FlatElement> flat;
};

// AppendChainElements, taking an element's end and centre in double from
// `made` where the element is, to the digit, the one of made.list at its
// place (Flat made them its nearest doubles too).
void AppendChainElements(const ProfileList& list, ElementList& out, const OutputDoubles& made);

namespace offset_detail {

// The unit direction in which an element leaves its start (`atEnd`: arrives
// at its end), in rough doubles (positive sweeps run clockwise); zero for an
// element of no length.
std::pair<double, double> UnitDirection(const ProfileElement& e, bool atEnd);
// Whether the live elements of the chain turn back on themselves at a joint
// (by more than about 177 degrees): a cusp (closed: also from the last to
// the first).
bool HasCusp(const ProfileList& chain, bool closed);

bool ZeroRadiusArc(const ProfileElement& e);
ProfileElement& NewJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& from, const DecPoint& to);
ProfileElement& AppendJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& from, const DecPoint& to);
void SettleSweep(ProfileElement& j);
// A Decimal with n decimals lies below 1e9 in magnitude when its
// coefficient lies below 10^(9 + n). (Inline: every offset element and
// join asks it.)
inline bool BelowBillion(const DecPoint& p) {
    const auto& pow10 = decimal_detail::kPow10Wide;
    return p.x.Coefficient() < pow10[static_cast<std::size_t>(9 + p.x.Scale())] &&
           p.y.Coefficient() < pow10[static_cast<std::size_t>(9 + p.y.Scale())];
}
bool ShortFold(const ProfileElement& j);
void TurnAsTheChain(ProfileElement& j, const ProfileElement& in, const ProfileElement& out, const DecPoint& c,
                    bool clockwise, bool offsetRight, const ProfileList* chain);
// Whether a corner join about c from the engine's LastEnd to the start of
// the next offset element clearly runs backwards (its sweep turns the way
// the distance's sign does) and clearly turns by less than 179.9 degrees
// (so that TurnAsTheChain leaves it), told without its sweep from (ax, ay)
// and (bx, by), the directions in which a positive distance moved LastEnd
// and moves that start from c (units in double within 2^-52 of the
// engine's). Both ends lie at c + d n for their unit n (d the distance),
// each rounded by less than 1e-27 (|c| + |d|): the join's exact cross
// product is d^2 (b x a) within 1e-15 d^2 and 4e-27 |d| (|c| + |d|), far
// below the 1e-12 d^2 asked of it where c lies below 1e9 and |d| within
// 1e-3 and 1e9; so are the Decimal steps' roundings of it. The sweep takes
// that product's sign (the arctangent of a quotient beyond 1e-12 is not
// zero), and with the dot product above -0.999 d^2 it lies more than two
// degrees from a half turn.
// (The distance's part, its sign where it lies within 1e-3 and 1e9, is
// made once for the offset: FoldSign, by SetJoinTests.)
//
// (Inline where every corner join asks it; ClearlyFolds out of line.)
[[gnu::always_inline]] inline bool ClearlyFoldsInline(const OffsetRunState& en, const DecPoint& c, double ax, double ay,
                                                      double bx, double by) {
    if (!en.DeferFoldSweeps || en.FoldSign == 0) return false;
    const double cross = bx * ay - by * ax, dot = bx * ax + by * ay;
    return std::fabs(cross) > 1e-12 && dot > -0.999 && (cross > 0) == (en.FoldSign > 0) && BelowBillion(c);
}
bool ClearlyFolds(const OffsetRunState& en, const DecPoint& c, double ax, double ay, double bx, double by);
// Whether the ends of a corner join about c lie clearly more than 1e-5
// apart in x or in y, told from the directions (ax, ay) and (bx, by) in
// which a positive distance moved LastEnd and moves the next element's
// start from c, as ClearlyFolds takes them (ApartTurn, by SetJoinTests).
// (The doubles first: at a tangent corner they say no at once.)
[[gnu::always_inline]] inline bool ClearlyApart(const OffsetRunState& en, const DecPoint& c, double ax, double ay,
                                                double bx, double by) {
    return (std::fabs(ax - bx) > en.ApartTurn || std::fabs(ay - by) > en.ApartTurn) && BelowBillion(c);
}
// NewJoin, inline where every corner join takes it.
[[gnu::always_inline]] inline ProfileElement& NewJoinInline(OffsetRunState& en, const DecPoint& c, const DecPoint& from,
                                                            const DecPoint& to) {
    en.AdjTchain();
    ProfileElement& j = en.ProfWork[static_cast<std::size_t>(en.ProfWorkTop)];
    j.cut = true;
    j.center = c;
    j.seg.p1 = from;
    j.seg.p2 = to;
    return j;
}
// The corner join in front of the next offset element, whose start s the
// distance moved from c in the direction (nx, ny), where it is the common
// one: LastEnd was moved from this very corner, the join's ends lie
// clearly apart (ClearlyApart) and it clearly runs backwards
// (ClearlyFoldsInline), so that it is neither dead nor a short fold and its
// sweep is left due. Made as CornerJoin makes it, without its call (every
// offset element asks); false, and nothing made, for any other join.
[[gnu::always_inline]] inline bool FoldingJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& s, double nx,
                                               double ny) {
    const double ax = en.LastEndNormalX, ay = en.LastEndNormalY;
    if (!(en.LastEndCorner != nullptr && ClearlyFoldsInline(en, c, ax, ay, nx, ny) &&
          ClearlyApart(en, c, ax, ay, nx, ny) && *en.LastEndCorner == c))
        return false;
    ProfileElement& j = NewJoinInline(en, c, en.LastEnd, s);
    j.compsw = true;
    j.sweepDue = true;
    j.sweep = Sgn(en.OffsetDist);
    en.LastEnd = s;
    return true;
}
void SetJoinTests(OffsetRunState& en);
void CornerJoin(OffsetRunState& en, const DecPoint& c, const DecPoint& s, const ProfileElement* in,
                const ProfileElement& out, double nx, double ny);

// The live elements of the offset chain `work`, joined, into `out`: where an
// element does not start at the end before it, a line is moved onto the arc
// it meets (an arc after an arc is moved onto the one before), and a closed
// side ends where it starts. Returns how many of them run backwards. The
// places of the elements changed here (each other one is its element of
// `work` as it stands) are listed in `touched`. Where `ironed` is given (a
// second try's short folds, dead in `work`, one flag for each element),
// each element joined is given its place in the first try's joined chain,
// where those folds were live, in `joinedAt`.
std::ptrdiff_t JoinedChain(const ProfileList& work, bool closedSide, ProfileList& out, std::vector<int32_t>& touched,
                           const uint8_t* ironed = nullptr, std::vector<int32_t>* joinedAt = nullptr);

void DropShortPieces(ProfileList& in, ProfileList& out);
void DropShortPieces(ProfileList& in, ProfileList& out, const std::array<double, 4>* rough);
// The same, the elements kept moved up in `list` in place of copied out.
void DropShortPiecesInPlace(ProfileList& list, const std::array<double, 4>* rough);
// The longest element MergeSliverRuns takes into a run, and how far from the
// run's line its points may lie.
constexpr double kSliverPiece = 1e-4;
constexpr double kSliverRunWidth = 1e-7;
void MergeSliverRuns(ProfileList& loops);
void DropBackSteps(ProfileList& loops);
// The longest dead end PiecesAtDistance drops, as a share of the distance:
// the interior of a reversed arc of radius d about a concave corner, swept
// by t radians, comes nearer to the source than d by about d t^2 / 8, within
// the rounding NearSource allows (1e-7 d) while t stays below 9e-4.
constexpr double kSliver = 1e-3;
// The longest way of such short pieces between two crossings that
// PiecesAtDistance drops, as a share of the distance: near a cusp of the
// offset of a smooth bend a little tighter than the distance, the offset
// comes nearer to the source than d by a power of the way from the cusp
// higher than two, and its pieces stay within the rounding for a few
// thousandths of d.
constexpr double kCuspTail = 1e-2;
// How near a way of pieces left over must run alongside the pieces walked
// for PiecesAtDistance to drop it, as a share of 1 + the distance: ten times
// the rounding NearSource allows.
constexpr double kAlongside = 1e-6;
std::optional<ProfileList> PiecesAtDistance(const ProfileList& pieces, const NearSource& near, bool outside,
                                            double distance, const std::vector<int32_t>* atDistance = nullptr,
                                            bool bridgeGaps = false, bool bridge = false);
// The pieces cut wherever the end of another lies inside one, into `out`
// (true); false where no end does.
bool CutAtTouchingEnds(const ProfileList& pieces, ProfileList& out);
bool RoomBesidePieces(const ProfileList& pieces, const ProfileList& source, double distance,
                      std::vector<FlatElement>* kept);
std::optional<std::pair<double, double>> MissedOffset(const ProfileList& source, const ProfileList& result,
                                                      const Decimal& distance, bool outside,
                                                      std::vector<FlatElement>* kept,
                                                      std::vector<FlatElement>* resultFlat = nullptr);

// What NoRoomInside finds of a chain that does not depend on the distance:
// the width of its box and, where it came to them, the least of that and
// its widths across its longest lines (below 0 where not known), the pull,
// whether it has arcs, whether it is never taken (an element not cutting,
// too few elements), and whether it clearly does not touch itself (-1 where
// not known).
struct RoomFacts {
    double box = -1, acrossLines = -1, pull = 0;
    bool arcs = false, never = false;
    int8_t clearlySimple = -1;
};

// (`kept`, where given, holds the chain's cutting elements in double as a
// NearSource takes them, or takes them: NoRoomInside reads them there where
// every live element cuts.)
bool NoRoomInside(const ProfileList& chain, const Decimal& exactDistance, bool simple, RoomFacts* facts,
                  std::vector<FlatElement>* kept = nullptr);

// How many elements of a chain are live (not skipped), and how many of
// those are arcs.
struct LiveCount {
    int32_t live = 0;
    int32_t arcs = 0;
    // Whether snapping may have changed the chain (false: it was left to
    // the bit as it was, and snapping it again changes nothing either).
    bool changed = true;
    // Whether snapping the chain as it left it again changes nothing.
    bool stable = false;
};

LiveCount SnapLiveElements(ProfileList& chain, bool closedSide);

// Whether an element is without length or radius as SnapLiveElements takes
// it (its ends agree at kDegenerateDecimals, or ZeroRadiusArc).
bool Degenerate(const ProfileElement& e);

// Whether two values clearly do not agree at 10 decimals (as DecEqualAt
// finds of points), told from doubles each within three units in the last
// place of its value: values that agree lie within 1e-10 of each other, and
// doubles further apart than that by more than their rounding and their
// difference's (below 1e-15 of their magnitudes) stand for values further
// apart. False where that is not clear.
inline bool ClearlyApartAt10(double x, double y) {
    if (!QuickPathsAllowed()) return false;
    constexpr double kUnit = 1e-10;
    return std::fabs(x - y) > kUnit + 1e-15 * (std::fabs(x) + std::fabs(y) + kUnit);
}

// Whether two elements are the same to the digit (a second try's element
// and the first try's it came from): every test of them goes as it went.
inline bool SameToTheDigit(const ProfileElement& x, const ProfileElement& y) {
    return x.isline == y.isline && x.sweepDue == y.sweepDue && x.seg.p1.x.Identical(y.seg.p1.x) &&
           x.seg.p1.y.Identical(y.seg.p1.y) && x.seg.p2.x.Identical(y.seg.p2.x) && x.seg.p2.y.Identical(y.seg.p2.y) &&
           x.center.x.Identical(y.center.x) && x.center.y.Identical(y.center.y) && x.sweep.Identical(y.sweep);
}

// Whether the line `cut` runs the way the line `was` does: the product of
// the nearest doubles of their exact differences above zero. Where the
// doubles of their ends (ToDoubleRough: each within 3u of its end, u =
// 2^-53) tell that product's sign clearly, they decide: each difference of
// two such doubles lies within 5u (|a| + |b|) of the exact one, so that
// their product lies within 30u S T of the exact product (S and T the sums
// of the magnitudes of the lines' ends), and so does the product the exact
// differences make (within 4u S T and 1e-28 of each difference).
// (The cut line from `from` to `to`; the rough doubles of the ends given:
// (x1, y1) to (x2, y2) of the cut line, (u1, v1) to (u2, v2) of `was`.)
inline bool RunsAlongFrom(double x1, double y1, double x2, double y2, double u1, double v1, double u2, double v2,
                          const DecPoint& from, const DecPoint& to, const DecLine& was) {
    const double s = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2);
    const double t = std::fabs(u1) + std::fabs(v1) + std::fabs(u2) + std::fabs(v2);
    const double quick = (x2 - x1) * (u2 - u1) + (y2 - y1) * (v2 - v1);
    const double bound = 1e-14 * s * t + 1e-26 * (s + t);
    if (QuickPathsAllowed() && std::fabs(quick) > bound) return quick > 0;
    const double along = (to.x - from.x).ToDouble() * (was.p2.x - was.p1.x).ToDouble() +
                         (to.y - from.y).ToDouble() * (was.p2.y - was.p1.y).ToDouble();
    return along > 0;
}

inline bool RunsAlong(const DecPoint& from, const DecPoint& to, const DecLine& was) {
    return RunsAlongFrom(from.x.ToDoubleRough(), from.y.ToDoubleRough(), to.x.ToDoubleRough(), to.y.ToDoubleRough(),
                         was.p1.x.ToDoubleRough(), was.p1.y.ToDoubleRough(), was.p2.x.ToDoubleRough(),
                         was.p2.y.ToDoubleRough(), from, to, was);
}

// Snapped sub-paths of up to this many elements are kept with the facts:
// the offsets after the first take their units and elements in double from
// them (without them a long outline had each made again for every offset).
// (What is kept of an outline, these and its conversion (kKeptRow), takes
// about 900 bytes an element: some 30 MB for the largest.)
constexpr std::size_t kKeptSnapped = std::size_t{1} << 15;

// Joined chains of at least this many elements have their folds between
// lines cut out before anything else (PreTrimFolds).
constexpr std::size_t kPreTrimFrom = 256;

template <class Near>
bool PreTrimFolds(ProfileList& joined, bool& nothing, const Near& near);

// The sign of (b - a) x (q - a) (q to the left of the line from a to b:
// positive) where doubles of the points tell it clearly, else 0: as
// PreTrimFolds tells which side of a line the meeting of two others lies
// on, where the Decimal products take it longest. The doubles each within
// 3u of their Decimal (u = 2^-53, ToDoubleRough): each difference of two
// lies within 4.01u (|a| + |b|) of the exact one, each product within
// 9.04u A Q of the exact one (A the sum of the magnitudes of a's and b's
// coordinates, Q that of q's and a's; every difference no more than those),
// and the sum of the two within 20.2u A Q, under 2.3e-15 A Q. The side the
// Decimals give (every difference and product rounded to 28 digits and
// no finer than 1e-28) lies within 1e-27 (1 + A + Q + A Q) of the exact
// one: where the doubles' side lies beyond 1e-14 A Q + 1e-26 (1 + A + Q),
// the Decimals' has its sign.
inline int QuickSideOfLine(double ax, double ay, double bx, double by, double qx, double qy) {
    if (!QuickPathsAllowed()) return 0;
    const double a = std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
    const double q = std::fabs(qx) + std::fabs(qy) + std::fabs(ax) + std::fabs(ay);
    const double side = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
    const double bound = 1e-14 * a * q + 1e-26 * (1 + a + q);
    if (side > bound) return 1;
    if (side < -bound) return -1;
    return 0;
}

}  // namespace offset_detail

// FindLiveSelfCrossing; where it finds the chain live as it stands and
// every element of it cuts, `flat` takes the chain's elements in double as
// NearSource::FlatOf makes them (Flat's, finished), from the doubles the
// check made of them; else `flat` is left empty.
std::optional<std::pair<double, double>> FindLiveSelfCrossing(const ProfileList& chain, bool* touches, bool* asItStands,
                                                              std::vector<offset_detail::FlatElement>* flat);

// The chain an engine converted last (its elements, whether it is closed)
// and the list it gave: a preview or a pocket offsets one chain again and
// again. Chains of up to kKeptRow elements are kept (where ConvertRow is
// given a place to keep them).
struct ConvertedRow {
    ElementList elements;
    bool closed = false;
    ProfileList work;
    // Whether LoopsMeetingAtJoints found loops in the list moved to the
    // engine's origin (1) or none (0); -1 where it is not known.
    int8_t loopsAtJoints = -1;
};

namespace offset_detail {

// The elements of `list` moved by (dx, dy) in Decimal: exactly where the sum
// fits 28 digits (offset_whole_shift.cpp).
void MoveBy(ProfileList& list, const Decimal& dx, const Decimal& dy);
// `from` as chain elements (AppendChainElements), moved from the engine's
// frame into the group's by (dx, dy) (a list no longer needed is moved
// where it lies).
void ToGroupElements(ProfileList&& from, ElementList& into, const Decimal& dx, const Decimal& dy);
void ToGroupElements(const ProfileList& from, ElementList& into, const Decimal& dx, const Decimal& dy);
// Which way a loop turns (-1, 0 or 1), 0 where it encloses no area worth
// the name (offset_loop_area.cpp).
int LoopSense(const ProfileList& loop);
int LoopSense(const ElementList& loop);
// Where the engine's origin lies for offsetting `row`, and the row's
// cutting elements as the engine takes them; true where `kept` holds the
// row's conversion (offset_rows.cpp).
std::pair<Decimal, Decimal> OriginFor(const GroupChain& row);
bool ConvertRow(const GroupChain& row, ProfileList& work, ConvertedRow* kept);
// A chain and its elements selected or not.
void SelectChain(GroupChain& chain, bool state);
// Of a closed chain (offset_joints.cpp): turned to start at a joint it
// passes once, where it has one; the middle of an element it passes twice
// the same way, if any; its joints a hair apart moved onto one another
// (whether any was); whether it comes back to its start before its last
// element.
void StartAtJointPassedOnce(ProfileList& chain);
std::optional<std::pair<double, double>> ElementPassedTwice(const ProfileList& chain);
bool JoinJointsAHairApart(ProfileList& chain);
bool PassesItsStartAgain(const ProfileList& chain);
// `work` done, an overflow in it refused naming the chain that starts at
// `start`.
template <class Work>
void RefusingOverflow(const Point3& start, Work work) {
    try {
        work();
    } catch (const MorvError& e) {
        if (e.Number() != err::Overflow) throw;
        Fail(err::Overflow, "The offset of the chain that starts near X " + CoordinateText(start.x) + " Y " +
                                CoordinateText(start.y) +
                                " runs beyond the numbers the offset can hold: an element of it is too large (an "
                                "arc of a huge radius) or too far out");
    }
}

}  // namespace offset_detail

// The outline an engine checked last: where it crosses itself, and what its
// offsets found of it that does not depend on the distance.
struct SourceFacts {
    ProfileList chain;
    // How many outlines the engine checked before this one (the facts of
    // each made anew over the last's).
    uint64_t made = 0;
    std::optional<std::pair<double, double>> crossing;
    bool touches = false;
    // DecCalcHand on a closed side (all give the same); 0 where not yet
    // known.
    int16_t hand = 0;
    // The chain as SnapLiveElements leaves it on a closed side, and its
    // count of live elements and arcs, where known (and whether snapping it
    // again changes nothing).
    std::optional<ProfileList> snapped;
    // Where snapping the chain changes nothing (the check found it live as
    // it stands): `chain` holds it, and `snapped` stays empty.
    bool snappedAsChecked = false;
    int32_t live = 0, arcs = 0;
    bool snapStable = false;
    // What offsetting takes of each element of the snapped chain.
    std::vector<ElementUnits> units;
    // What NoRoomInside found of the snapped chain.
    offset_detail::RoomFacts room;
    // HasCusp of the snapped chain, closed: 1 or 0; -1 where not yet known.
    int8_t cusp = -1;
    // The way the chain turns, as LoopSense tells it (-1, 0 or 1), where
    // known.
    std::optional<int> sense;
    // The snapped chain's cutting elements in double, as the checks of its
    // offsets against it take them, and what their look-ups made of them.
    std::vector<offset_detail::FlatElement> flat;
    offset_detail::NearSource::Kept near;
};

}  // namespace morv
