// The source of an offset in double, and the test of how near a point or an element of the
// offset comes to it (the tool cutting into the shape).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "toolpath/offset_box_grid.h"
#include "toolpath/offset_flat_element.h"
#include "toolpath/offset_records.h"

namespace morv::offset_detail {

// The source's cutting elements in double, with a grid or a tree of runs of
// them for finding the ones near a point: what the distance of an offset's
// points is measured against.
class NearSource {
public:
    // Without `grid`, every point tried meets every element (for a few
    // points, a grid costs more than it saves). `kept`, where given, holds
    // the source's elements in double as made here before (they do not
    // depend on the distance), or takes them. `slack`: how much nearer than
    // the distance (besides 1e-7 of it) a point may come for rounding.
    // `runs`: with `grid`, points go down the tree of runs however few the
    // cells list (to compare the two ways). `keptNear`, where given with
    // `kept`, holds what the look-ups made of those elements before (their
    // tree of runs and bounds, which do not depend on the distance either),
    // taken while this one lives and given back after.
    struct Kept;
    NearSource(const ProfileList& source, double distance, bool grid = true, std::vector<FlatElement>* kept = nullptr,
               double slack = 1e-9, bool runs = false, Kept* keptNear = nullptr);
    ~NearSource();

    bool Empty() const { return src_.empty(); }

    // The source's cutting elements in double as a NearSource takes them:
    // `kept`, where given, as made before, or made into it; else made into
    // `own`.
    static std::vector<FlatElement>& FlatOf(const ProfileList& source, std::vector<FlatElement>* kept,
                                            std::vector<FlatElement>& own) {
        std::vector<FlatElement>& flat = kept != nullptr ? *kept : own;
        if (flat.empty()) Flatten(source, flat);
        return flat;
    }

    // Whether the point lies nearer to the source than the distance, beyond
    // rounding: the tool would cut into the shape there.
    bool TooNear(double x, double y) const { return TooNearAt<false>(x, y, nullptr); }

    // TooNear for points asked one after another along the elements (as
    // each lies near the element after the one the point before it lay
    // near): the elements from `hint` on, a few of them, are tried first,
    // and `hint` takes the element found near, or none (the size of the
    // source, where nothing is tried first) where the point lies near none.
    bool TooNearFrom(double x, double y, std::size_t& hint) const {
        const double nearer = distance_ * (1 - 1e-7) - slack_;
        for (std::size_t k = hint; k < std::min(hint + kHintsTried, src_.size()); ++k)
            if (NearElement(k, x, y, nearer)) {
                hint = k;
                return true;
            }
        if (TooNearAt<true>(x, y, &hint)) return true;
        hint = src_.size();
        return false;
    }

private:
    // TooNear, `at` taking the element found near where `kFound`.
    template <bool kFound>
    bool TooNearAt(double x, double y, std::size_t* at) const {
        if (src_.empty() || x < minx_ || x > maxx_ || y < miny_ || y > maxy_) return false;
        const double nearer = distance_ * (1 - 1e-7) - slack_;
        if (gridWanted_) {
            grid_.Build(boxes_, {minx_, miny_, maxx_, maxy_}, kCrowded);
            gridWanted_ = false;
        }
        const auto found = [&](std::size_t k) {
            if (!NearElement(k, x, y, nearer)) return false;
            if constexpr (kFound) *at = k;
            return true;
        };
        if (!grid_.Empty()) return grid_.Any(x, y, found);
        if (!runsWanted_) {
            for (std::size_t k = 0; k < src_.size(); ++k)
                if (found(k)) return true;
            return false;
        }
        MakeRuns();
        // The runs that may come that near, down to their elements.
        const double limit = nearer + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer));
        std::array<uint32_t, 64> stack;
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Run& run = runs_[stack[--top]];
            if (Outside(run, x, y, x, y) || (limit > 0 && Beyond(x, y, run.chord, limit + run.reach))) continue;
            if (run.left == 0) {
                for (uint32_t k = run.first; k < run.last; ++k)
                    if (found(k)) return true;
            } else {
                stack[top++] = run.left;
                stack[top++] = run.left + 1;
            }
        }
        return false;
    }

public:
    // A point of the element `f` (of an offset, in double) that lies nearer
    // to the source than the distance, beyond rounding, if any: anywhere
    // along it, not only where TooNear is asked.
    std::optional<std::pair<double, double>> TooNearAlong(const FlatElement& f) const;

    // The first point of `f` that lies nearer to the source than the
    // distance, beyond rounding: its start, its middle (as Middle gives it)
    // and, with `along`, the point TooNearAlong gives, in that order; the
    // same as asking TooNear and TooNearAlong one after the other, looking
    // up the source elements near f once, and only at those ClearOf leaves.
    std::optional<std::pair<double, double>> FirstNear(const FlatElement& f, bool along) const;
    // The same, `box` being f's ElementBox or a box holding it (and
    // `bound`, where given, its BoundOf).
    std::optional<std::pair<double, double>> FirstNear(const FlatElement& f, bool along,
                                                       const std::array<double, 4>& box,
                                                       const ChordBound* bound = nullptr) const;

    // How often the source winds about the point (counter-clockwise positive);
    // the point lies off the source. The turns of the elements add up; a
    // run of joined elements whose box leaves the point out lies in a half-
    // plane without it, and turns about it as the chord from its start to
    // its end does: such runs are taken whole.
    int Winding(double x, double y) const;

    // The elements may be another's (kept): a copy would outlive them.
    NearSource(const NearSource&) = delete;
    NearSource& operator=(const NearSource&) = delete;

private:
    void TakeKept(Kept* keptNear);
    // Sources of at most this many elements get no grid nor tree of runs.
    static constexpr std::size_t kFewElements = 16;
    // How many elements TooNearFrom tries from its hint.
    static constexpr std::size_t kHintsTried = 4;
    // Cells that list more elements than this on the mean are crowded.
    static constexpr double kCrowded = 48;

    // The source's cutting elements in double, an arc with its radius at
    // its end and the bounds of its span.
    static void Flatten(const ProfileList& source, std::vector<FlatElement>& flat);

public:
    // The cutting elements' Flat made elsewhere (each as Flat makes it)
    // given what the test takes besides: their boxes, an arc's radius at
    // its end and the bounds of its span. What Flatten makes of the same list.
    // With `boxed`, each element's box holds its ElementBox already (or a box
    // holding it).
    static void Finish(std::vector<FlatElement>& flat, bool boxed = false);
    // The same of one element of a list of `count` (where the list is
    // made: one pass over it).
    [[gnu::always_inline]] static void FinishOne(FlatElement& e, std::size_t count, bool boxed = false) {
        // (A few elements are all tried, each by its box alone: an arc's
        // box may be its circle's, with its ends.)
        const bool few = count <= kFewElements;
        if (few && !e.line) e.box = CircleBox(e);
        else if (!boxed && e.line) e.box = ElementBox(e);
        if (e.line) return;
        // (The sweep's cosine and sine, for an arc's box and the bounds
        // of its span both.)
        const double c = std::cos(e.sweep), s = std::sin(e.sweep);
        if (!few && !boxed) e.box = ArcBoxTurned(e, c, s);
        e.r2 = std::hypot(e.x2 - e.cx, e.y2 - e.cy);
        // The span's bounds where it is clearly neither none, a half
        // turn nor a whole one.
        const double width = std::fabs(e.sweep);
        if (!(e.r > 0 && e.r < 1e100 && width > 1e-6 && std::fabs(width - kPi) > 1e-6 && width < 2 * kPi - 1e-6))
            return;
        const double ux = (e.x1 - e.cx) / e.r, uy = (e.y1 - e.cy) / e.r;
        const double wx = ux * c + uy * s, wy = uy * c - ux * s;  // turned clockwise by the sweep
        const bool clockwise = e.sweep > 0;
        e.lox = clockwise ? wx : ux, e.loy = clockwise ? wy : uy;
        e.hix = clockwise ? ux : wx, e.hiy = clockwise ? uy : wy;
        e.span = width < kPi ? 1 : 2;
    }

private:
    // The box of an arc's circle (at the radius from its start, as the test
    // takes it) and its ends.
    static std::array<double, 4> CircleBox(const FlatElement& e) {
        return {std::min({e.cx - e.r, e.x1, e.x2}), std::min({e.cy - e.r, e.y1, e.y2}),
                std::max({e.cx + e.r, e.x1, e.x2}), std::max({e.cy + e.r, e.y1, e.y2})};
    }

    // How far an element turns about a point off it, counter-clockwise
    // positive: its chord's turn, and for an arc a whole turn more about the
    // points between the two, inside its circle on the side of the chord
    // where the arc lies (the left for a clockwise arc).
    static double ChordTurn(double ax, double ay, double bx, double by);
    static double Turn(const FlatElement& e, double x, double y);

    // A run of the source's elements, from `first` to before `last`, with
    // the box of all their boxes, and whether it is whole: each element
    // starts where the one before it ends and every box is finite. `chord`
    // runs from the first element's start to the last one's end, and every
    // point NearElement can find near the elements lies within `reach` of
    // it. Runs of more than kRunLeaf elements are split in two halves, the
    // runs `left` and `left + 1` (0: not split).
    struct Run {
        std::array<double, 4> box;
        std::array<double, 4> chord;
        double reach;
        uint32_t first, last, left;
        bool whole;
        // The chord's length, and the largest magnitude of its ends with
        // the reach added (for RunClearOf).
        double len = 0, size = 0;
    };

    // Whether the box from (x1, y1) to (x2, y2) meets the box of none of the
    // run's elements grown by the distance (their boxes in boxes_, which a
    // point must lie in for NearElement to find it near): where the run is
    // whole, its box holds its elements' boxes, all finite.
    bool Outside(const Run& run, double x1, double y1, double x2, double y2) const {
        return run.whole && (x2 < run.box[0] - distance_ || y2 < run.box[1] - distance_ ||
                             x1 > run.box[2] + distance_ || y1 > run.box[3] + distance_);
    }

    // The distance of a point from the segment (x1, y1, x2, y2), for the
    // runs' reaches: the root of the sum of the squares, within a few units
    // in the last place of hypot's, far inside the 1e-9 (and more) those
    // allow beyond it. (Where the squares overflow the reach is not finite
    // and nothing is passed over; where they lose digits the distance lies
    // below 1e-150, inside that allowance too.)
    static double SegmentDistance(double x, double y, const std::array<double, 4>& s);

    // Whether a point lies further than `bound` from the segment (x1, y1,
    // x2, y2), beyond the rounding of the squares.
    static bool Beyond(double x, double y, const std::array<double, 4>& s, double bound) {
        const double dx = s[2] - s[0], dy = s[3] - s[1], len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len2, 0.0, 1.0) : 0;
        const double ax = x - s[0] - t * dx, ay = y - s[1] - t * dy;
        return ax * ax + ay * ay > bound * bound * (1 + 1e-12) + 1e-200;
    }

    // How far from the segment the points NearElement can find near an
    // element lie, at the most: a line's ends; an arc's ends, its bulge
    // beyond its chord and the radius at its end apart from the one at its
    // start, its span widened as ArcBox widens it (1e-6 radians either
    // way); beyond these, 1e-9 of the sizes involved for rounding.
    static double Reach(const FlatElement& e, const std::array<double, 4>& s);
    static constexpr uint32_t kRunLeaf = 8;

    // The runs, the whole source first, where wanted and not made before.
    void MakeRuns() const {
        if (!runsWanted_ || !runs_.empty()) return;
        runs_.reserve(2 * (src_.size() / kRunLeaf + 1));
        runs_.push_back({});
        MakeRun(0, 0, static_cast<uint32_t>(src_.size()));
    }
    // The greater reach; not a number once either is not (such a run is
    // never passed over).
    static double Farther(double a, double b);
    static void Widen(std::array<double, 4>& box, const std::array<double, 4>& b);
    void MakeRun(std::size_t at, uint32_t first, uint32_t last) const;

    // The source elements that may come nearer than the distance to `f`,
    // which ClearOf leaves, into asked_ in the order VisitNear gives them;
    // the distance allowing for rounding (0 where none is asked).
    double AskFor(const FlatElement& f, const std::array<double, 4>& b, const ChordBound* bound = nullptr) const;
    // The first point of `f` TooNearAlong finds near the elements asked_.
    std::optional<std::pair<double, double>> AlongAsked(const FlatElement& f, double nearer) const;

    // Gives `visit` the index of every source element whose box, grown by
    // the distance, meets the box `b` of an element of an offset, and that
    // the tree of runs (where made) does not pass over as farther than
    // `nearer` from all of `b`, in the order TooNearAlong takes them, until
    // `visit` says true (then true).
    template <class Visit>
    bool VisitNear(const std::array<double, 4>& b, double nearer, Visit visit) const;

    // The leaf runs that VisitNear would not pass over for any box within
    // `r` of (x, y), in the order it takes them, into leaves_.
    void CollectLeaves(double x, double y, double r, double nearer) const;
    // How many runs making every run's tests costs about as much as one
    // collection saves by them.
    static constexpr std::size_t kCollectedPerRun = 40;

    // A run as CollectLeaves and AskFor test it (a leaf for each element of
    // an offset): its box grown by the distance (none where the run is not
    // whole: Outside passes nothing over), its chord's start and the way to
    // its end with that way's squared length, as Outside and Beyond compute
    // them, its reach and its halves.
    struct Leaf {
        std::array<double, 4> grown;
        double x, y, dx, dy, len2, reach;
        uint32_t at, left;
    };
    Leaf LeafOf(uint32_t at) const;
    // Outside and Beyond of the leaf's run for the box b, whose centre is
    // (x, y), and `bound` (the reach not yet added), the same sums made
    // from the leaf's parts.
    static bool PassedOver(const Leaf& leaf, const std::array<double, 4>& b, double x, double y, double bound);

    // Whether the point lies nearer to element k than `nearer`.
    bool NearElement(std::size_t k, double x, double y, double nearer) const {
        const std::array<double, 4>& b = boxes_[k];
        if (x < b[0] || y < b[1] || x > b[2] || y > b[3]) return false;
        const FlatElement& e = src_[k];
        if (e.line) return NearerToLine(e, x, y, nearer);
        // An arc is known no better than its ends: where they lie at radii a
        // little apart, its offset, kept at the distance from either end's
        // circle, comes nearer to the other by as much. The passes of a
        // pocket offset the pass before them, and the cuts of flat arcs at
        // their nearly tangent neighbours move their ends off their circles
        // by up to some 1e-10 a pass (5e-8 after 1,400 passes on a circle of
        // radius 1e6; 3.6e-7 after 4,500 passes of a 0.01 step): up to 1e-3
        // of the distance is allowed for it, 1e-5 at the most a pocket's
        // 100,000 passes of a 0.01 step can drift. (The chains of a group
        // keep their ends to 10 decimals.) An end found on a circle of radius
        // 1e6 lies off it by some 1e-15 of its radius and the centre's place
        // besides (square roots are taken in double).
        const double known = std::fabs(e.r - e.r2) + 1e-14 * (e.r + std::fabs(e.cx) + std::fabs(e.cy));
        nearer -= std::clamp(known, 0.0, 1e-3 * std::fabs(nearer));
        // An arc is no nearer than its circle (at either end's radius):
        // clearly further than that needs no angles. The root of the sum of
        // the squares lies within 6e-16 of hypot and moves the test by no
        // more; with the rounding of the test itself this stays below the
        // slack: further than that is further for hypot too (an overflow
        // gives NaN, and hypot).
        const double ax = x - e.cx, ay = y - e.cy;
        const double root = std::sqrt(ax * ax + ay * ay);
        const double slack = 1e-14 * (root + e.r + e.r2 + std::fabs(nearer));
        if (std::min(std::fabs(root - e.r), std::fabs(root - e.r2)) - (nearer + 1e-12 * (root + e.r + e.r2)) > slack)
            return false;
        const double h = std::hypot(ax, ay);
        if (std::min(std::fabs(h - e.r), std::fabs(h - e.r2)) > nearer + 1e-12 * (h + e.r + e.r2)) return false;
        return NearerToArc(e, x, y, h, nearer);
    }

    double distance_;
    double slack_;
    std::vector<FlatElement> own_;  // the source's elements where none are kept
    const std::vector<FlatElement>& src_;
    std::vector<std::array<double, 4>> boxes_;  // each element's box grown by the distance
    // Over boxes_, made on TooNear's first use where wanted; none for a few
    // elements or crowded cells.
    mutable BoxGrid grid_;
    mutable bool gridWanted_ = false;
    // The runs for Winding and where the grid's cells are crowded, made on
    // first use (none for a few elements).
    mutable std::vector<Run> runs_;
    mutable std::vector<uint32_t> asked_;  // the elements AskFor leaves
    // The leaf runs near a disk (CollectLeaves), for AskFor's elements of an
    // offset one after another; none yet where the radius is below 0.
    mutable std::vector<Leaf> leaves_;
    // Every run as a Leaf (by its index in runs_), made once CollectLeaves
    // has been asked often enough, and how often it was asked before.
    mutable std::vector<Leaf> tests_;
    mutable std::size_t collected_ = 0;
    mutable double leavesX_ = 0, leavesY_ = 0, leavesR_ = -1;
    // How well AskFor's test of the runs did lately (4 up for each leaf it
    // passed over, 1 down for each it did not, within 0 to 64), and how
    // often it was left out.
    mutable int runScore_ = 64;
    mutable std::size_t runSkips_ = 0;
    mutable std::vector<ChordBound> bounds_;  // each element's, made on AskFor's first use
    // For each leaf run (by its index in runs_), the largest size and slack
    // of its elements' bounds (infinite where one is not a number), made
    // with bounds_.
    mutable std::vector<std::array<double, 2>> leafBounds_;
    bool runsWanted_ = false;
    double minx_ = 1e300, miny_ = 1e300, maxx_ = -1e300, maxy_ = -1e300;
    Kept* keptNear_ = nullptr;  // where runs_, bounds_ and leafBounds_ go back to
};

// What a NearSource's look-ups made of kept elements, for the next one over
// them: the tree of runs, the elements' bounds and the leaves' (each empty
// where not made, or while a NearSource has them).
struct NearSource::Kept {
    std::vector<Run> runs;
    std::vector<ChordBound> bounds;
    std::vector<std::array<double, 2>> leafBounds;
};

// A NearSource (with its grid) made when it is first asked: for a test
// that asks it only now and then.
class LazyNearSource {
public:
    LazyNearSource(const ProfileList& source, double distance, std::vector<FlatElement>* kept)
        : source_(source), distance_(distance), kept_(kept) {}
    bool TooNear(double x, double y) const {
        if (!near_) near_.emplace(source_, distance_, true, kept_);
        return near_->TooNear(x, y);
    }

private:
    const ProfileList& source_;
    double distance_;
    std::vector<FlatElement>* kept_;
    mutable std::optional<NearSource> near_;
};

// Up to this many points are tried against a source without a grid.
constexpr std::size_t kFewProbes = 4;

int SourceWinding(const ProfileList& chain, double x, double y);
// (`flat`, where given, takes the cutting elements of an offset found clear
// of the source, each as Flat makes it with its box as NearSource takes it,
// to be finished (NearSource::Finish, boxed) before a NearSource takes
// them; else it is left empty.)
bool CutsIntoSource(const ProfileList& offset, const NearSource& near, bool alongElements = false,
                    std::vector<FlatElement>* flat = nullptr);
std::optional<std::pair<double, double>> CutInAt(const ProfileList& offset, const NearSource& near,
                                                 bool alongElements = false, std::vector<FlatElement>* flat = nullptr);

}  // namespace morv::offset_detail
