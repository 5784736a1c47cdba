#pragma once
// The measure every offset and pocket is held to before the engine gives it
// back: each cutting element of the result keeps at least the radius (less
// MeasureTolerance) from every cutting element of its source, and lies on
// the side asked. It works in double on its own copy of the source, with
// its own distance and side tests: it takes nothing from the steps that
// made the result, so a fault there shows here as a refusal rather than as
// a wrong cut.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/records.h"
#include "toolpath/offset_records.h"

namespace morv::offset_measure {

// An element in double: a line from (x1, y1) to (x2, y2), or an arc about
// (cx, cy) of radius r from its start turning `turn` radians, positive
// counter-clockwise.
struct Element {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double cx = 0, cy = 0, r = 0, turn = 0;
    bool line = true;
};

// Where a result must lie: on the inside of its closed source (the points
// an odd number of its loops go round), on the outside, or either.
enum class Side : uint8_t { Either, Inside, Outside };

// How much nearer than `radius` a result may come to its source, for the
// rounding of numbers of magnitude up to `size`: 1e-4 of the radius (a
// tenth of a micrometre for a tool of 2 mm: the offsets beside a fillet of
// the radius that edges drawn as flat arcs meet not quite tangent run past
// its centre by a hair), 1e-9
// and 1e-12 of the magnitudes.
double MeasureTolerance(double radius, double size);

// The cutting elements of a chain, in double. Arcs of no radius count as
// their ends; sweeps are degrees, positive clockwise, as chains hold them.
std::vector<Element> ElementsOf(std::span<const ProfileElement> chain);
// (A chain's elements moved by (dx, dy).)
std::vector<Element> ElementsOf(const ElementList& chain, double dx = 0, double dy = 0);

// The time this thread spends measuring (making a source's measure, its
// elements in double, measuring results against it), counted while
// `counting` is set: the benchmarks state the measure's share of an
// offset's time from it.
struct MeasureClock {
    bool counting = false;
    double seconds = 0;
};
MeasureClock& ThisThreadsMeasureClock();

// What the measure found wrong, and where (a point of the result).
struct Fault {
    enum Kind : uint8_t { TooNear, WrongSide } kind = TooNear;
    double x = 0, y = 0;
    // TooNear: how near it comes.
    double distance = 0;
};

// An element made ready for measuring (offset_measure.cpp): its ends,
// circle and the directions of its ends from the centre, and a box that
// holds it.
struct Prepared {
    // (Left unset: Prepare sets every field.)
    Prepared() {}
    double x1, y1, x2, y2;
    // The chord (x2 - x1, y2 - y1) and its length squared.
    double dx, dy, l2;
    // Arcs: the centre, the radius, and the ends from the centre.
    double cx, cy, r;
    double ux, uy, wx, wy;
    // Arcs: the length of (wx, wy), and how far the end lies off the
    // circle (the arc's points are on it, its ends as given).
    double wl, dev;
    // Lines: the length; arcs: the most any point of it lies from its
    // chord (infinite where that is not told).
    double len;
    double bulge;
    // Arcs: the magnitude their points are rounded at (r + |cx| + |cy|).
    double size;
    // The box holding it (x0, y0, x1, y1).
    double bx0, by0, bx1, by1;
    // Arcs: the turn, radians, counter-clockwise positive.
    double angle;
    bool arc;   // (an arc of no radius is measured as the line of its ends)
    bool wide;  // an arc turning more than a half turn
    bool full;  // one turning a whole turn or more
    int8_t turn;  // an arc's way: 1 counter-clockwise, -1 clockwise, 0 neither
};

// A source held for measuring its results.
class SourceMeasure {
public:
    explicit SourceMeasure(std::vector<Element> source);

    // The first fault of `result` (its elements in order, each run of them
    // that joins end to start taken as one path) measured at `radius`:
    // nothing where every element keeps the radius and lies on `side`.
    std::optional<Fault> FirstFault(const std::vector<Element>& result, double radius, Side side) const;
    // (The cutting elements of an engine's list, as ElementsOf makes them.)
    std::optional<Fault> FirstFault(std::span<const ProfileElement> result, double radius, Side side) const;

    // How many times the source goes round the point, counter-clockwise
    // positive (the point must not lie on it).
    int Winding(double x, double y) const;

    // The nearest the element comes to the source, where it is nearer than
    // `limit` (with the point of the element found so near); else nothing.
    std::optional<std::pair<double, std::array<double, 2>>> NearerThan(const Element& e, double limit) const;

    bool Empty() const { return source_.empty(); }

private:
    struct Box {
        double x0, y0, x1, y1;
        // Whether its run joins end to start throughout.
        bool joined;
    };
    // The box of run `index` of level `level`, and whether it joins end to
    // start throughout.
    const Box& RunBox(std::size_t level, std::size_t index) const { return runs_[levelStart_[level] + index]; }
    bool RunJoined(std::size_t level, std::size_t index) const { return RunBox(level, index).joined; }
    std::size_t RunsAt(std::size_t level) const { return levelStart_[level + 1] - levelStart_[level]; }
    std::size_t Levels() const { return levels_; }
    // The runs of the lowest level whose boxes come nearer than `limit` to
    // the box `eb` (x0, y0, x1, y1), in order.
    void LeavesNear(const std::array<double, 4>& eb, double limit, std::vector<uint32_t>& leaves) const;
    // NearerThan, looking only into the runs `leaves`.
    std::optional<std::pair<double, std::array<double, 2>>> NearerIn(const Prepared& e, double limit,
                                                                     std::span<const uint32_t> leaves) const;
    // FirstFault of the result's elements made ready (the greatest of
    // whose coordinates is `size`).
    std::optional<Fault> FaultOf(const std::vector<Prepared>& result, double size, double radius, Side side) const;
    // Whether `e` comes nearer than `limit` to source element `k`: how near,
    // and the point of e so near.
    std::optional<std::pair<double, std::array<double, 2>>> PairNearer(const Prepared& e, std::size_t k,
                                                                        double limit) const;
    std::vector<Prepared> source_;
    // The boxes of the source elements, on their own (x0, y0, x1, y1): most
    // look-ups look no further.
    std::vector<std::array<double, 4>> boxes_;
    // The boxes of runs of consecutive source elements, level by level:
    // level 0 of kLeaf elements each, each level above of two of the level
    // below; where each level begins (and one past the last).
    std::vector<Box> runs_;
    // (Each level has half the runs of the one below: 64 levels hold any.)
    std::array<std::size_t, 66> levelStart_{};
    std::size_t levels_ = 0;
    double size_ = 0;
    // The mean width and height of the source elements' boxes, summed.
    double meanSize_ = 0;
};

}  // namespace morv::offset_measure
