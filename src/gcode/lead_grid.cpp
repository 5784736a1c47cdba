#include "gcode/lead_grid.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/numtext.h"

namespace morv {

namespace {

// A point or a vector in steps of the grid (whole numbers, held exactly).
struct G {
    double x = 0;
    double y = 0;
};
G operator+(G a, G b) { return {a.x + b.x, a.y + b.y}; }
G operator-(G a, G b) { return {a.x - b.x, a.y - b.y}; }
double Cross(G a, G b) { return a.x * b.y - a.y * b.x; }
double Dot(G a, G b) { return a.x * b.x + a.y * b.y; }
double Len(G a) { return std::hypot(a.x, a.y); }
// The signed angle from a to b, positive towards the side s (+1 left).
double Turn(G a, G b, double s) { return std::atan2(s * Cross(a, b), Dot(a, b)); }
// A quarter turn clockwise (the sense of a positive sweep) or counter-clockwise.
G Quarter(G v, bool clockwise) { return clockwise ? G{v.y, -v.x} : G{-v.y, v.x}; }

class Grid {
public:
    explicit Grid(int decimals) : decimals_(decimals), scale_(std::pow(10.0, decimals)) {}
    // The point as the program writes it.
    G Of(const Point3& p) const { return {Whole(p.x), Whole(p.y)}; }
    // The exact vector in grid steps.
    G Exact(const Point3& a, const Point3& b) const { return {(b.x - a.x) * scale_, (b.y - a.y) * scale_}; }
    Point3 At(G g, double z) const { return {g.x / scale_, g.y / scale_, z}; }

private:
    double Whole(double v) const { return std::nearbyint(RoundHalfEven(v, decimals_) * scale_); }
    int decimals_;
    double scale_;
};

// The direction of travel of a contour element at its end (`atEnd`) or
// start, exact and as written (the exact one when the written element has
// no length).
struct Directions {
    G exact;
    G written;
};
Directions ElementDirections(const Grid& grid, const ChainElement& el, bool atEnd) {
    Directions d;
    if (el.isline) {
        d.exact = grid.Exact(el.p1, el.p2);
        d.written = grid.Of(el.p2) - grid.Of(el.p1);
    } else {
        const bool cw = el.sweep > 0;
        const Point3& at = atEnd ? el.p2 : el.p1;
        d.exact = Quarter(grid.Exact(el.center, at), cw);
        d.written = Quarter(grid.Of(at) - grid.Of(el.center), cw);
    }
    if (Len(d.written) == 0) d.written = d.exact;
    return d;
}

// Lead arcs smaller than this many grid steps are left as they are: the
// grid cannot hold their shape.
constexpr double kMinSteps = 8;
// How far, in grid steps, the tool circles of a lead arc and of a contour
// arc holding the tool outside it overlap at least: far above the noise of
// a controller's arithmetic, and a turn of little more than a grid step
// along the lead's radius.
constexpr double kOverlap = 0.005;

// One lead: its arc, its straight move and the contour element the arc
// meets. `in`: a lead-in (move, arc, then the contour's first element);
// otherwise a lead-out (the contour's last element, arc, then move).
void FitLead(const Grid& grid, ChainElement& arc, ChainElement& move, const ChainElement& contour, bool in,
             double s) {
    if (arc.isline || !move.isline || arc.sweep == 0) return;
    const bool cw = arc.sweep > 0;
    const Point3& meet = in ? arc.p2 : arc.p1;
    const G meetAt = grid.Of(meet);
    const G toCentre = grid.Exact(meet, arc.center);
    const double radius = Len(toCentre);
    if (radius < kMinSteps) return;
    // The arc's direction at the contour, and the corner the lead was built
    // to make with the contour element there (none for a tangent lead).
    const Directions c = ElementDirections(grid, contour, !in);
    const auto corner = [&](G arcDir, G contourDir) {
        return in ? Turn(arcDir, contourDir, s) : Turn(contourDir, arcDir, s);
    };
    const double built = corner(Quarter(G{-toCentre.x, -toCentre.y}, cw), c.exact);
    // Against an arc that holds the tool outside it, the tool circles of
    // the lead arc and of the contour arc touch exactly where the lead is
    // tangent (their radii, less and more the tool's, add up to the
    // distance of the centres, whatever the tool): a controller that takes
    // the joint as a corner turning towards the tool by the rounding's
    // hair finds no meeting of the two and refuses the program. The lead
    // turns towards the tool there by as much as makes the circles overlap
    // (it comes from the tool's side, and the controller turns where they
    // meet).
    const auto leastTurn = [&](double overlap) {
        if (contour.isline) return 0.0;
        const G toArcCentre = grid.Exact(meet, contour.center);
        const double b = Len(toArcCentre);
        if (!(b > 0) || !(Dot(toArcCentre, toCentre) < 0)) return 0.0;
        const double cosine = (std::pow(radius + b - overlap, 2) - radius * radius - b * b) / (2 * radius * b);
        return std::acos(std::clamp(cosine, -1.0, 1.0));
    };
    const double least = leastTurn(kOverlap), aim = std::max(built, least);
    // The centre turned with the written contour element, and on by what
    // the aim asks beyond the corner built.
    double a = std::atan2(Cross(c.exact, c.written), Dot(c.exact, c.written));
    if (aim > built) {
        const double hair = 1e-3;
        const G turned{toCentre.x * std::cos(hair) - toCentre.y * std::sin(hair),
                       toCentre.x * std::sin(hair) + toCentre.y * std::cos(hair)};
        const double more = corner(Quarter(G{-turned.x, -turned.y}, cw), c.exact) > built ? 1 : -1;
        a += more * (aim - built);
    }
    const G target{toCentre.x * std::cos(a) - toCentre.y * std::sin(a),
                   toCentre.x * std::sin(a) + toCentre.y * std::cos(a)};
    // The grid point nearest that keeps the corner as built and never turns
    // away from the tool, at the radius within a grid step and a half.
    std::optional<G> best;
    double bestScore = 0;
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy) {
            const G v{std::nearbyint(target.x) + dx, std::nearbyint(target.y) + dy};
            const double radiusOff = std::fabs(Len(v) - radius);
            if (radiusOff > 1.5) continue;
            const double turn = corner(Quarter(G{-v.x, -v.y}, cw), c.written);
            if (turn < least) continue;
            const double score = std::fabs(turn - aim) + 1e-9 * radiusOff;
            if (!best || score < bestScore) {
                best = v;
                bestScore = score;
            }
        }
    }
    if (!best) return;
    const G centre = meetAt + *best;
    const G fromCentre = meetAt - centre;
    // The arc's other end a quarter turn away, and the move along its
    // direction of travel there.
    const G far = centre + Quarter(fromCentre, in ? !cw : cw);
    const G along = Quarter(far - centre, cw);
    arc.center = grid.At(centre, arc.center.z);
    if (in) {
        arc.p1 = grid.At(far, arc.p1.z);
        arc.p2 = grid.At(meetAt, arc.p2.z);
        move.p1 = grid.At(far - along, move.p1.z);
        move.p2 = arc.p1;
    } else {
        arc.p1 = grid.At(meetAt, arc.p1.z);
        arc.p2 = grid.At(far, arc.p2.z);
        move.p1 = arc.p2;
        move.p2 = grid.At(far + along, move.p2.z);
    }
}

}  // namespace

void FitLeadsToGrid(ElementList& chain, int side, int decimals) {
    const Grid grid(decimals);
    const double s = side == 0 ? 1 : -1;
    const auto isContour = [](const ChainElement& el) { return el.cut && el.leadkind == lkContour; };
    // The lead-in: a move and an arc before the contour's first element.
    for (std::size_t i = 0; i + 2 < chain.size(); ++i) {
        if (chain[i].leadkind != lkLeadIn) continue;
        if (chain[i + 1].leadkind == lkLeadIn && isContour(chain[i + 2])) {
            FitLead(grid, chain[i + 1], chain[i], chain[i + 2], true, s);
            if (i > 0) chain[i - 1].p2 = chain[i].p1;
        }
        break;
    }
    // The lead-out: an arc and a move behind the contour's last element.
    for (std::size_t k = chain.size(); k-- > 2;) {
        if (chain[k].leadkind != lkLeadOut) continue;
        if (chain[k - 1].leadkind == lkLeadOut && isContour(chain[k - 2])) {
            FitLead(grid, chain[k - 1], chain[k], chain[k - 2], false, s);
            if (k + 1 < chain.size()) chain[k + 1].p1 = chain[k].p2;
        }
        break;
    }
}

}  // namespace morv
