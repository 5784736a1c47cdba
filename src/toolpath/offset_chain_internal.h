// What the offset engine's files share: nearness to the source, room facts and the helpers used across them.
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
#include "toolpath/exact_sign.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shape.h"
#include "toolpath/offset_sort.h"

namespace morv {

namespace offset_detail {

// Elements whose ends agree to this many decimals have no length to offset.
// Small enough for tiny elements (a circle of radius 1e-7 is offset like any
// other), large enough that no direction is taken from rounding noise.
constexpr int kDegenerateDecimals = 10;

// An element in double, for measuring distances.
// A line has its ends only; centre, radius, sweep and angles are an arc's.
struct FlatElement {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cx = 0, cy = 0, r = 0;
    double sweep = 0;  // radians, positive clockwise
    double a1 = 0;     // the direction of the start from the centre, radians
    double r2 = 0;     // the radius at the end (made by NearSource only)
    // Made by NearSource only: the span's bounds as directions, counter-
    // clockwise from `lo` to `hi`, and whether it is narrower than a half
    // turn (1) or wider (2); 0 where the bounds do not decide (see
    // WithinSpan).
    double lox = 0, loy = 0, hix = 0, hiy = 0;
    int span = 0;
    bool line = true;
    // Made by NearSource only: the box of the points near which the
    // element can be found (ArcBox or a box holding it for an arc, its
    // ends' for a line).
    std::array<double, 4> box{};
};

FlatElement Flat(const ProfileElement& e, const FlatElement* before = nullptr, const DecPoint* beforeEnd = nullptr);
// Flat into f, as constructed (not `before`).
void FlatInto(FlatElement& f, const ProfileElement& e, const FlatElement* before, const DecPoint* beforeEnd);
// The rest of f, its ends set, as Flat makes it of the arc e: its centre
// (cx, cy: the nearest doubles of e's), sweep, radius and start direction.
void FlatArcInto(FlatElement& f, const ProfileElement& e, double cx, double cy);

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
bool NearerToLine(const FlatElement& e, double px, double py, double limit);
bool NearerToArc(const FlatElement& e, double px, double py, double h, double nearer);
std::array<double, 4> ArcBox(const FlatElement& e);
// A box holding ArcBox of an arc, made without its angles from the cosine
// and sine of its sweep (`cosSweep`, `sinSweep`, as std::cos and std::sin
// give them); ArcBox itself where that does not serve.
std::array<double, 4> ArcBoxTurned(const FlatElement& e, double cosSweep, double sinSweep);
// How far from its chord (from its start to its end) the points the
// nearness test takes for an element may lie, beyond rounding: 0 for a line;
// for an arc of up to half a turn its bulge, and how far the end its sweep
// gives lies from its end; infinite for a wider one.
double ChordSlack(const FlatElement& e);
// The largest magnitude among the element's ends, centre and radius.
double Magnitude(const FlatElement& e);
// How far from its chord and how large an element is, as ChordSlack and
// Magnitude give them, and its chord's length.
// For an arc of up to a quarter turn, also the unit directions of its
// span's bounds from its centre (from its start's, and from the one its
// sweep turns that to), and how far its end lies from the end its sweep
// gives (`cone` false where not known).
struct ChordBound {
    double slack = 0, size = 0;
    double len = 0;  // of the chord
    double ux1 = 0, uy1 = 0, ux2 = 0, uy2 = 0, off = 0;
    bool cone = false;
};
ChordBound BoundOf(const FlatElement& e);
// Whether no point of `f` can lie nearer than `nearer` to the source element
// `e` by the nearness test, clearly beyond rounding: its chord lies too far
// from e's, or all of it too far from e's circle.
bool ClearOf(const FlatElement& f, const ChordBound& fb, const FlatElement& e, const ChordBound& eb, double nearer);
// Its ends' box for a line, ArcBox for an arc.
std::array<double, 4> ElementBox(const FlatElement& e);

// A grid over boxes: each cell lists the boxes that cover it, and a point
// meets only the boxes of its cell.
class BoxGrid {
public:
    // The grid over `boxes`, which all lie within `bounds` (least x and y,
    // greatest x and y); none (Empty) where the cells that list any would
    // list more than `crowded` boxes on the mean (MeanList).
    void Build(const std::vector<std::array<double, 4>>& boxes, const std::array<double, 4>& bounds,
               double crowded = std::numeric_limits<double>::infinity()) {
        const double minx = bounds[0], miny = bounds[1], maxx = bounds[2], maxy = bounds[3];
        minx_ = minx, miny_ = miny;
        const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(boxes.size()))), 1, 256);
        cell_ = std::max({(maxx - minx) / side, (maxy - miny) / side, 1e-9});
        // Where the boxes are large beside the cells, each covers many:
        // the cells grow until the lists hold a few entries per box (else
        // their memory grows as the square of the boxes).
        const auto entries = [&] {
            double sum = 0;
            for (const auto& b : boxes) sum += (std::floor((b[2] - b[0]) / cell_) + 2) * (std::floor((b[3] - b[1]) / cell_) + 2);
            return sum;
        };
        while (entries() > kCellsPerBox * static_cast<double>(boxes.size())) cell_ *= 2;
        nx_ = static_cast<int>((maxx - minx) / cell_) + 1, ny_ = static_cast<int>((maxy - miny) / cell_) + 1;
        // The cells' lists one after the other: cell c's from first_[c] to
        // first_[c + 1].
        first_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) + 1, 0);
        auto eachCell = [&](std::size_t k, auto visit) {
            for (int i = At(boxes[k][0], minx_, nx_); i <= At(boxes[k][2], minx_, nx_); ++i)
                for (int j = At(boxes[k][1], miny_, ny_); j <= At(boxes[k][3], miny_, ny_); ++j) visit(Cell(i, j));
        };
        for (std::size_t k = 0; k < boxes.size(); ++k) eachCell(k, [&](std::size_t c) { ++first_[c + 1]; });
        for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        if (MeanList(first_.back()) > crowded) {
            *this = {};
            return;
        }
        cells_.resize(first_.back());
        std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
        for (std::size_t k = 0; k < boxes.size(); ++k)
            eachCell(k, [&](std::size_t c) { cells_[fill[c]++] = static_cast<int>(k); });
    }

    bool Empty() const { return first_.empty(); }

    // How many boxes the cells that list any list, on the mean.
    double MeanList() const { return MeanList(cells_.size()); }

    // Whether `found` says true of one of the boxes listed in the cell of
    // the point (the nearest cell for a point outside the grid), given each
    // box's index in turn.
    template <class Found>
    bool Any(double x, double y, Found found) const {
        const std::size_t c = Cell(At(x, minx_, nx_), At(y, miny_, ny_));
        for (uint32_t m = first_[c]; m < first_[c + 1]; ++m)
            if (found(static_cast<std::size_t>(cells_[m]))) return true;
        return false;
    }

private:
    // About how many cells the grid lists a box in, at the most.
    static constexpr double kCellsPerBox = 36;

    // The mean of `entries` over the cells that list any.
    double MeanList(std::size_t entries) const {
        std::size_t listing = 0;
        for (std::size_t c = 0; c + 1 < first_.size(); ++c) listing += first_[c + 1] > first_[c];
        return listing == 0 ? 0 : static_cast<double>(entries) / static_cast<double>(listing);
    }
    int At(double v, double lo, int n) const { return std::clamp(static_cast<int>((v - lo) / cell_), 0, n - 1); }
    std::size_t Cell(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(ny_) + static_cast<std::size_t>(j);
    }

    std::vector<uint32_t> first_;  // where each cell's list starts in cells_
    std::vector<int> cells_;       // the boxes of every cell
    double minx_ = 0, miny_ = 0, cell_ = 1;
    int nx_ = 1, ny_ = 1;
};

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
               double slack = 1e-9, bool runs = false, Kept* keptNear = nullptr)
        : distance_(distance), slack_(slack), src_(kept != nullptr ? *kept : own_) {
        if (kept == nullptr || kept->empty()) Flatten(source, kept != nullptr ? *kept : own_);
        if (src_.empty()) return;
        boxes_.reserve(src_.size());
        // Each cell lists the elements whose box, grown by the distance,
        // covers it; a point meets only the elements of its cell.
        for (const FlatElement& e : src_) {
            const std::array<double, 4>& box = e.box;
            const std::array<double, 4> b{box[0] - distance, box[1] - distance, box[2] + distance, box[3] + distance};
            minx_ = std::min(minx_, b[0]), miny_ = std::min(miny_, b[1]);
            maxx_ = std::max(maxx_, b[2]), maxy_ = std::max(maxy_, b[3]);
            boxes_.push_back(b);
        }
        // A few elements are all tried, each by its box.
        if (src_.size() <= kFewElements || !grid) return;
        // Each cell of the grid lists the elements whose box, grown by the
        // distance, covers it; a point meets only the elements of its cell.
        // Where the cells list many (the distance is large beside the
        // elements, or they are so many that the cells cannot be small), a
        // point goes down the tree of runs instead, passing over the runs
        // that lie far. The grid is made when a point is first asked
        // (TooNear): the look-ups for whole elements go down the runs.
        gridWanted_ = !runs;
        runsWanted_ = true;
        if (kept != nullptr && keptNear != nullptr) TakeKept(keptNear);
    }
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
    int Winding(double x, double y) const {
        double turned = 0;
        MakeRuns();
        if (runs_.empty()) {
            for (const FlatElement& e : src_) turned += Turn(e, x, y);
            return static_cast<int>(std::lround(turned / (2 * kPi)));
        }
        std::array<uint32_t, 64> stack;
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Run& run = runs_[stack[--top]];
            if (run.whole && (x < run.box[0] || y < run.box[1] || x > run.box[2] || y > run.box[3])) {
                const FlatElement &first = src_[run.first], &last = src_[run.last - 1];
                turned += ChordTurn(first.x1 - x, first.y1 - y, last.x2 - x, last.y2 - y);
            } else if (run.left == 0) {
                for (uint32_t k = run.first; k < run.last; ++k) turned += Turn(src_[k], x, y);
            } else {
                stack[top++] = run.left;
                stack[top++] = run.left + 1;
            }
        }
        return static_cast<int>(std::lround(turned / (2 * kPi)));
    }

    // The elements may be another's (kept): a copy would outlive them.
    NearSource(const NearSource&) = delete;
    NearSource& operator=(const NearSource&) = delete;

private:
    inline void TakeKept(Kept* keptNear);
    // Sources of at most this many elements get no grid nor tree of runs.
    static constexpr std::size_t kFewElements = 16;
    // How many elements TooNearFrom tries from its hint.
    static constexpr std::size_t kHintsTried = 4;
    // Cells that list more elements than this on the mean are crowded.
    static constexpr double kCrowded = 48;

    // The source's cutting elements in double, an arc with its radius at
    // its end and the bounds of its span.
    static void Flatten(const ProfileList& source, std::vector<FlatElement>& flat) {
        const DecPoint* lastEnd = nullptr;
        flat.reserve(source.size());
        for (const ProfileElement& e : source) {
            if (e.skip || !e.cut) continue;
            // (Made where it stays: room for all was made.)
            flat.emplace_back();
            FlatInto(flat.back(), e, flat.size() > 1 ? &flat[flat.size() - 2] : nullptr, lastEnd);
            lastEnd = &e.seg.p2;
        }
        Finish(flat);
    }

public:
    // The cutting elements' Flat made elsewhere (each as Flat makes it)
    // given what the test takes besides: their boxes, an arc's radius at
    // its end and the bounds of its span. What Flatten makes of the same list.
    // With `boxed`, each element's box holds its ElementBox already (or a box
    // holding it).
    static void Finish(std::vector<FlatElement>& flat, bool boxed = false) {
        for (FlatElement& e : flat) FinishOne(e, flat.size(), boxed);
    }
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
    static double ChordTurn(double ax, double ay, double bx, double by) {
        return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    }
    static double Turn(const FlatElement& e, double x, double y) {
        double turned = ChordTurn(e.x1 - x, e.y1 - y, e.x2 - x, e.y2 - y);
        if (e.line || std::hypot(x - e.cx, y - e.cy) >= e.r) return turned;
        const double dx = e.x2 - e.x1, dy = e.y2 - e.y1;
        // What lies between an arc of at most half a turn and its chord lies
        // beside the chord, square to it. (An arc whose ends lie a rounding
        // apart, off each other radially more than along the circle, has a
        // chord across its circle's radius: beyond that chord's line lies
        // half the circle.)
        if (std::fabs(e.sweep) <= kPi) {
            const double along = (x - e.x1) * dx + (y - e.y1) * dy;
            if (!(along >= 0 && along <= dx * dx + dy * dy)) return turned;
        }
        const bool left = dx * (y - e.y1) - dy * (x - e.x1) > 0;
        if (left == (e.sweep > 0)) turned += e.sweep > 0 ? -2 * kPi : 2 * kPi;
        return turned;
    }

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
    static double SegmentDistance(double x, double y, const std::array<double, 4>& s) {
        const double dx = s[2] - s[0], dy = s[3] - s[1], len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len2, 0.0, 1.0) : 0;
        const double ax = x - s[0] - t * dx, ay = y - s[1] - t * dy;
        return std::sqrt(ax * ax + ay * ay);
    }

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
    static double Reach(const FlatElement& e, const std::array<double, 4>& s) {
        double reach = std::max(SegmentDistance(e.x1, e.y1, s), SegmentDistance(e.x2, e.y2, s));
        if (!e.line) {
            const double width = std::fabs(e.sweep), q = std::sin(width / 4);
            reach += (width <= kPi ? 2 * e.r * q * q : 2 * e.r) + std::fabs(e.r - e.r2) + 2e-6 * e.r;
        }
        return reach + 1e-9 * (1 + std::fabs(s[0]) + std::fabs(s[1]) + std::fabs(s[2]) + std::fabs(s[3]) + reach);
    }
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
    static double Farther(double a, double b) { return std::isnan(a) || b > a || std::isnan(b) ? (std::isnan(a) ? a : b) : a; }
    static void Widen(std::array<double, 4>& box, const std::array<double, 4>& b) {
        box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]), std::max(box[3], b[3])};
    }
    void MakeRun(std::size_t at, uint32_t first, uint32_t last) const {
        const std::array<double, 4> chord{src_[first].x1, src_[first].y1, src_[last - 1].x2, src_[last - 1].y2};
        Run run{{1e300, 1e300, -1e300, -1e300}, chord, 0, first, last, 0, true};
        if (last - first > kRunLeaf) {
            run.left = static_cast<uint32_t>(runs_.size());
            runs_.push_back({});
            runs_.push_back({});
            const uint32_t middle = first + (last - first) / 2;
            MakeRun(run.left, first, middle);
            MakeRun(run.left + 1, middle, last);
            for (const Run* half : {&runs_[run.left], &runs_[run.left + 1]}) {
                Widen(run.box, half->box);
                // The half's points lie within its reach of its chord, whose
                // ends lie so far from this one.
                const double ends = std::max(SegmentDistance(half->chord[0], half->chord[1], chord),
                                             SegmentDistance(half->chord[2], half->chord[3], chord));
                run.reach = Farther(run.reach, half->reach + ends + 1e-9 * (1 + half->reach + ends));
            }
            const FlatElement &end = src_[middle - 1], &start = src_[middle];
            run.whole = runs_[run.left].whole && runs_[run.left + 1].whole && end.x2 == start.x1 && end.y2 == start.y1;
        } else {
            for (uint32_t k = first; k < last; ++k) {
                const FlatElement& e = src_[k];
                run.whole = run.whole && std::isfinite(e.box[0]) && std::isfinite(e.box[1]) && std::isfinite(e.box[2]) &&
                            std::isfinite(e.box[3]) && (k == first || src_[k - 1].x2 == e.x1) &&
                            (k == first || src_[k - 1].y2 == e.y1);
                Widen(run.box, e.box);
                run.reach = Farther(run.reach, Reach(e, chord));
            }
        }
        run.len = std::sqrt((chord[2] - chord[0]) * (chord[2] - chord[0]) + (chord[3] - chord[1]) * (chord[3] - chord[1]));
        run.size = std::max({std::fabs(chord[0]), std::fabs(chord[1]), std::fabs(chord[2]), std::fabs(chord[3])}) + run.reach;
        runs_[at] = run;
    }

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
    bool VisitNear(const std::array<double, 4>& b, double nearer, Visit visit) const {
        const auto meets = [&](std::size_t k) {
            const std::array<double, 4>& g = boxes_[k];
            return !(b[2] < g[0] || b[0] > g[2] || b[3] < g[1] || b[1] > g[3]) && visit(k);
        };
        if (!runsWanted_) {
            for (std::size_t k = 0; k < src_.size(); ++k)
                if (meets(k)) return true;
            return false;
        }
        MakeRuns();
        // The runs that may come that near any point of the box, down to
        // their elements.
        const double x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2, half = std::hypot(b[2] - b[0], b[3] - b[1]) / 2;
        const double limit = nearer + half + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer) + half);
        std::array<uint32_t, 64> stack;
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Run& run = runs_[stack[--top]];
            if (Outside(run, b[0], b[1], b[2], b[3]) || Beyond(x, y, run.chord, limit + run.reach)) continue;
            if (run.left == 0) {
                for (uint32_t k = run.first; k < run.last; ++k)
                    if (meets(k)) return true;
            } else {
                stack[top++] = run.left;
                stack[top++] = run.left + 1;
            }
        }
        return false;
    }

    // The leaf runs that VisitNear would not pass over for any box within
    // `r` of (x, y), in the order it takes them, into leaves_.
    void CollectLeaves(double x, double y, double r, double nearer) const {
        leaves_.clear();
        leavesX_ = x, leavesY_ = y, leavesR_ = r;
        MakeRuns();
        const double wide = r + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + r);
        const double limit = nearer + r + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer) + 3 * r);
        std::array<uint32_t, 64> stack;
        std::size_t top = 0;
        stack[top++] = 0;
        // (Once collected often enough to pay for making them, every run's
        // tests are made once and read from there.)
        if (tests_.empty() && ++collected_ * kCollectedPerRun >= runs_.size()) {
            tests_.reserve(runs_.size());
            for (uint32_t at = 0; at < runs_.size(); ++at) tests_.push_back(LeafOf(at));
        }
        if (!tests_.empty()) {
            const std::array<double, 4> disk{x - wide, y - wide, x + wide, y + wide};
            while (top > 0) {
                const Leaf& test = tests_[stack[--top]];
                if (PassedOver(test, disk, x, y, limit)) continue;
                if (test.left == 0) {
                    leaves_.push_back(test);
                } else {
                    stack[top++] = test.left;
                    stack[top++] = test.left + 1;
                }
            }
            return;
        }
        while (top > 0) {
            const uint32_t at = stack[--top];
            const Run& run = runs_[at];
            if (Outside(run, x - wide, y - wide, x + wide, y + wide) || Beyond(x, y, run.chord, limit + run.reach))
                continue;
            if (run.left == 0) {
                leaves_.push_back(LeafOf(at));
            } else {
                stack[top++] = run.left;
                stack[top++] = run.left + 1;
            }
        }
    }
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
    Leaf LeafOf(uint32_t at) const {
        const Run& run = runs_[at];
        constexpr double inf = std::numeric_limits<double>::infinity();
        Leaf leaf{run.whole ? std::array<double, 4>{run.box[0] - distance_, run.box[1] - distance_,
                                                    run.box[2] + distance_, run.box[3] + distance_}
                            : std::array<double, 4>{-inf, -inf, inf, inf},
                  run.chord[0], run.chord[1], run.chord[2] - run.chord[0], run.chord[3] - run.chord[1], 0, run.reach, at,
                  run.left};
        leaf.len2 = leaf.dx * leaf.dx + leaf.dy * leaf.dy;
        return leaf;
    }
    // Outside and Beyond of the leaf's run for the box b, whose centre is
    // (x, y), and `bound` (the reach not yet added), the same sums made
    // from the leaf's parts.
    static bool PassedOver(const Leaf& leaf, const std::array<double, 4>& b, double x, double y, double bound) {
        const std::array<double, 4>& g = leaf.grown;
        if (b[2] < g[0] || b[3] < g[1] || b[0] > g[2] || b[1] > g[3]) return true;
        const double dx = leaf.dx, dy = leaf.dy, len2 = leaf.len2;
        const double t = len2 > 0 ? std::clamp(((x - leaf.x) * dx + (y - leaf.y) * dy) / len2, 0.0, 1.0) : 0;
        const double ax = x - leaf.x - t * dx, ay = y - leaf.y - t * dy;
        bound += leaf.reach;
        return ax * ax + ay * ay > bound * bound * (1 + 1e-12) + 1e-200;
    }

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

inline void NearSource::TakeKept(Kept* keptNear) {
    keptNear_ = keptNear;
    runs_.swap(keptNear->runs);
    bounds_.swap(keptNear->bounds);
    leafBounds_.swap(keptNear->leafBounds);
}

// (What it made is given back where none was kept meanwhile.)
inline NearSource::~NearSource() {
    if (keptNear_ == nullptr || !keptNear_->runs.empty()) return;
    keptNear_->runs.swap(runs_);
    keptNear_->bounds.swap(bounds_);
    keptNear_->leafBounds.swap(leafBounds_);
}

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
std::pair<double, double> PointAlong(const FlatElement& f, double t);
std::pair<double, double> Middle(const FlatElement& f);
// (`flat`, where given, takes the cutting elements of an offset found clear
// of the source, each as Flat makes it with its box as NearSource takes it,
// to be finished (NearSource::Finish, boxed) before a NearSource takes
// them; else it is left empty.)
bool CutsIntoSource(const ProfileList& offset, const NearSource& near, bool alongElements = false,
                    std::vector<FlatElement>* flat = nullptr);
std::optional<std::pair<double, double>> CutInAt(const ProfileList& offset, const NearSource& near,
                                                 bool alongElements = false, std::vector<FlatElement>* flat = nullptr);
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
