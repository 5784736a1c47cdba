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

// What the measure found wrong, and where (a point of the result).
struct Fault {
    enum Kind : uint8_t { TooNear, WrongSide } kind = TooNear;
    double x = 0, y = 0;
    // TooNear: how near it comes.
    double distance = 0;
};

// A source held for measuring its results.
class SourceMeasure {
public:
    explicit SourceMeasure(std::vector<Element> source);

    // The first fault of `result` (its elements in order, each run of them
    // that joins end to start taken as one path) measured at `radius`:
    // nothing where every element keeps the radius and lies on `side`.
    std::optional<Fault> FirstFault(const std::vector<Element>& result, double radius, Side side) const;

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
    };
    // The runs of the lowest level whose boxes come nearer than `limit` to
    // the box `eb` (x0, y0, x1, y1), in order.
    void LeavesNear(const std::array<double, 4>& eb, double limit, std::vector<uint32_t>& leaves) const;
    // NearerThan, looking only into the runs `leaves` (`eb`: the box of e).
    std::optional<std::pair<double, std::array<double, 2>>> NearerIn(const Element& e, const std::array<double, 4>& eb,
                                                                     double limit,
                                                                     std::span<const uint32_t> leaves) const;
    std::vector<Element> source_;
    // The box of each source element.
    std::vector<Box> boxes_;
    // The length of each source element that is a line (0 for arcs).
    std::vector<double> lengths_;
    // The boxes of runs of consecutive source elements: level 0 of
    // kLeaf elements each, each level above of two of the level below.
    std::vector<std::vector<Box>> levels_;
    // Whether the run of each box joins end to start throughout.
    std::vector<std::vector<uint8_t>> joined_;
    double size_ = 0;
    // The mean width and height of the source elements' boxes, summed.
    double meanSize_ = 0;
};

}  // namespace morv::offset_measure
