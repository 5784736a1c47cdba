#include "toolpath/leads.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/chain_functions.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "toolpath/element_index.h"

namespace morv {

namespace {

double Sgn(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Whether a contour is closed: the one rule of every check, its last end
// within the closing tolerance of its start (or a whole circle).
bool ClosedContour(const ElementList& contour) {
    const int16_t kind = ChainKindOf(contour);
    return kind == ckClosed || kind == ckCircle;
}

// The point at fraction f along an element from its start.
Point3 PointAlong(const ChainElement& el, int percent) {
    Point3 p = el.p1;
    if (el.isline) {
        p.x = (percent * el.p2.x + (100 - percent) * el.p1.x) / 100;
        p.y = (percent * el.p2.y + (100 - percent) * el.p1.y) / 100;
    } else {
        // The start turned about the centre by f * sweep, clockwise for a
        // positive sweep.
        double a = DtR(percent / 100.0 * el.sweep - 90);
        double dx = el.center.x - el.p1.x, dy = el.center.y - el.p1.y;
        p.x = el.center.x + std::sin(a) * dx - std::cos(a) * dy;
        p.y = el.center.y + std::cos(a) * dx + std::sin(a) * dy;
    }
    return p;
}

ChainElement LeadElement(bool line, LeadKind kind) {
    ChainElement el;
    el.cut = true;
    el.isline = line;
    el.compsw = line;
    el.leadkind = kind;
    el.color = kind == lkLeadIn ? kLeadInColor : kLeadOutColor;  // lkContour: the contour's own run-out
    return el;
}

struct V {
    double x = 0;
    double y = 0;
};
V Of(const Point3& p) { return {p.x, p.y}; }
Point3 At(V v) { return {v.x, v.y, 0}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(double k, V a) { return {k * a.x, k * a.y}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double Cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double Len(V a) { return std::hypot(a.x, a.y); }
V Unit(V a) {
    const double l = Len(a);
    return l > 0 ? (1 / l) * a : V{};
}

// Direction of travel of an element at the point q on it.
V Direction(const ChainElement& el, V q) {
    if (el.isline) return Unit(Of(el.p2) - Of(el.p1));
    const V u = Unit(q - Of(el.center));
    return el.sweep > 0 ? V{u.y, -u.x} : V{-u.y, u.x};  // clockwise for a positive sweep
}

// The point at fraction f along an element.
V Along(const ChainElement& el, double f) {
    if (el.isline) return Of(el.p1) + f * (Of(el.p2) - Of(el.p1));
    return Of(ArcPoint(el.p1, el.center, f * el.sweep));
}

// Whether a lead fits: the tool, of radius r, stays clear of the shape
// along the lead's tool-centre path (sampled). The path ends beside the
// contour on the compensation side; never nearer than r to the shape, it
// cannot cross to the other side.
class LeadFit {
public:
    LeadFit(const LeadFit&) = delete;  // the index points into shape_
    LeadFit& operator=(const LeadFit&) = delete;
    // `above`: the leads are cut at the safe height, above the work.
    LeadFit(const ElementList& chain, int side, double r, bool above = false) : side_(side), r_(r), above_(above) {
        for (const ChainElement& el : chain) {
            if (el.cut && el.leadkind == lkContour) shape_.push_back(el);
        }
        // A closed contour has a cutting side as a whole: the inside when
        // the compensation side is the side its interior lies on. Near a
        // cusp or in a narrow place a point can keep the tool's radius from
        // every element and still lie on the part's side.
        // Closed as every check of the program takes a chain: its ends
        // within the closing tolerance, whatever gaps lie between its
        // elements (they count as the straight moves the controller makes
        // across them).
        double size = 1;
        for (const ChainElement& el : shape_) size = std::max({size, std::fabs(el.p1.x), std::fabs(el.p1.y)});
        closed_ = ClosedContour(shape_);
        // (A contour that encloses nothing, running back over itself, has
        // no inside.)
        const double area = closed_ ? Area() : 0;
        closed_ = closed_ && std::fabs(area) > 1e-12 * size * size;
        if (closed_) cuttingInside_ = (side_ == 0) == (area > 0);
        Index();
    }
    // The compensation side's normal of a direction.
    V Normal(V d) const { return side_ == 0 ? V{-d.y, d.x} : V{d.y, -d.x}; }
    // Where the compensation puts the tool for the point q of el.
    V Comp(const ChainElement& el, V q) const { return q + r_ * Normal(Direction(el, q)); }
    double Radius() const { return r_; }
    // The leads cut nothing: only where the tool comes down onto the
    // contour, and where it leaves it, must keep the radius.
    bool LeadsAbove() const { return above_; }

    // Whether the tool's centre at p keeps the radius from the shape, on
    // its cutting side.
    bool Clear(V p) const { return Apart(p) && OnCuttingSide(p); }
    // How far p lies from the shape, up to twice the radius (the room a
    // lead asks for is less).
    double Distance(V p) const { return Near(p, 2 * r_); }
    bool OnCuttingSide(V p) const { return !closed_ || (Winding(p) != 0) == cuttingInside_; }
    bool Closed() const { return closed_; }
    // A path whose points all keep the radius from the shape never crosses
    // it: its side is its first point's.
    //
    // Paths are looked at in points (Samples): at most a 25th of the path
    // apart, and at most kStep of the radius. Between two points that keep
    // the radius, the path comes no nearer the shape than by the square of
    // their distance over four times the radius (the nearest a straight
    // line passing two points at the radius from a corner of the shape, or
    // a convex arc, comes to it; a line or a concave arc of the shape is no
    // nearer between the points than at them), and an arc of the path
    // bulges off its chord by as much again at most (the square over eight
    // times its own radius where that is half the tool's or more; a smaller
    // one turns by less than 4 degrees between two points, and bulges by a
    // 2000th of its radius): a path the check passes keeps the radius less
    // kStep * kStep / 2 of it (1/1250), besides the tolerance of Apart.
    static int Samples(double length, double r) {
        return std::max(kSamples, static_cast<int>(std::min(1e4, std::ceil(length / (kStep * r)))));
    }
    bool ClearSegment(V a, V b) const {
        const int n = Samples(Len(b - a), r_);
        for (int i = 0; i <= n; ++i) {
            if (!Apart(a + (static_cast<double>(i) / n) * (b - a))) return false;
        }
        return OnCuttingSide(a);
    }
    // The same for the entry move from p (the compensation off) onto q, as
    // the controller takes it: where the move turns towards the tool onto
    // `next` (the element after it), the tool runs straight from p to where
    // the move's offset meets the offset of `next`; elsewhere straight to
    // beside q, square to the move, then round q onto the offset of `next`.
    bool ClearEntry(V p, V q, const ChainElement& next) const {
        const V u = Unit(q - p);
        const V n = Normal(u);
        const V d1 = Direction(next, q);
        if (!Clear(p)) return false;
        if ((side_ == 0 ? 1 : -1) * Cross(u, d1) > 1e-12) {
            const std::optional<double> t = MeetsOffset(p + r_ * n, u, next, Len(q - p));
            return ClearSegment(p, t ? p + r_ * n + *t * u : q + r_ * n);
        }
        if (!ClearSegment(p, q + r_ * n)) return false;
        const V n1 = Normal(d1);
        const double turn = std::atan2(Cross(n, n1), Dot(n, n1));
        const int steps = Samples(r_ * std::fabs(turn), r_);
        for (int k = 1; k <= steps; ++k) {
            const double a = turn * k / steps;
            if (!Apart(q + r_ * V{std::cos(a) * n.x - std::sin(a) * n.y, std::sin(a) * n.x + std::cos(a) * n.y}))
                return false;
        }
        return true;
    }
    // How far along w from p the line meets the offset of el (the path the
    // compensation gives the tool along it, taken whole), ahead or behind:
    // the meeting nearest `near`; none where they do not meet.
    std::optional<double> MeetsOffset(V p, V w, const ChainElement& el, double near) const {
        if (el.isline) {
            const V d = Unit(Of(el.p2) - Of(el.p1));
            const double cross = Cross(w, d);
            if (std::fabs(cross) < 1e-12) return std::nullopt;
            return Cross(Of(el.p1) + r_ * Normal(d) - p, d) / cross;
        }
        const V c = Of(el.center);
        const double rho = Len(Comp(el, Of(el.p1)) - c);
        const V f = p - c;
        const double b = Dot(f, w), disc = b * b - (Dot(f, f) - rho * rho);
        if (disc < 0) return std::nullopt;
        const double t0 = -b - std::sqrt(disc), t1 = -b + std::sqrt(disc);
        return std::fabs(t0 - near) < std::fabs(t1 - near) ? t0 : t1;
    }
    bool ClearArc(const ChainElement& el) const {
        const int n = Samples(PathLength(el), r_);
        for (int i = 0; i <= n; ++i) {
            if (!Apart(Comp(el, Along(el, static_cast<double>(i) / n)))) return false;
        }
        return OnCuttingSide(Comp(el, Along(el, 0)));
    }
    // The length of the tool's path beside an element.
    double PathLength(const ChainElement& el) const {
        if (el.isline) return Len(Of(el.p2) - Of(el.p1));
        return Len(Comp(el, Of(el.p1)) - Of(el.center)) * std::fabs(el.sweep) * kPi / 180;
    }
    // The same for a lead arc that meets the contour across an inside
    // corner at P, where the controller ends (or starts) the arc's tool
    // path at the offset of the contour element on the corner's other side
    // (`wall`, running along d at P): the stretch beyond that offset is
    // never cut, so only the rest and the point where the controller turns
    // must be clear, and that point must lie beside the wall element itself.
    // `atEnd`: the arc ends at P (a lead-in); otherwise it starts there (a
    // lead-out).
    bool ClearArcToWall(const ChainElement& el, V P, const ChainElement& wall, V d, bool atEnd) const {
        const V n = Normal(d);
        const auto tool = [&](double f) { return Comp(el, Along(el, atEnd ? f : 1 - f)); };
        const auto beyond = [&](double f) { return Dot(tool(f) - P, n) < r_; };
        // From the corner back along the arc to the first sample the tool
        // reaches before meeting the wall's offset.
        int i = kSamples;
        while (i >= 0 && beyond(static_cast<double>(i) / kSamples)) --i;
        if (i < 0) return false;  // all of it beyond the offset
        if (i < kSamples) {
            double lo = static_cast<double>(i) / kSamples, hi = static_cast<double>(i + 1) / kSamples;
            for (int k = 0; k < 50; ++k) {
                const double mid = 0.5 * (lo + hi);
                (beyond(mid) ? hi : lo) = mid;
            }
            const V turn = tool(lo);
            if (std::fabs(Dot(turn - P, d)) > Len(Of(wall.p2) - Of(wall.p1)) || !Clear(turn)) return false;
        }
        // Above the work the arc cuts nothing: the tool comes down (or
        // leaves) where the controller turns, or at the arc's end.
        if (above_) return i < kSamples || Clear(tool(1));
        const int points = Samples(PathLength(el), r_);
        const double reached = static_cast<double>(i) / kSamples;
        for (int k = 0; k <= points; ++k) {
            if (!Apart(tool(reached * k / points))) return false;
        }
        return OnCuttingSide(tool(0));
    }

private:
    bool Apart(V p) const { return !(Near(p, r_, r_ - 1e-6 * std::max(r_, 1e-3)) < r_ - 1e-6 * std::max(r_, 1e-3)); }

    // The elements by the cells of a grid of the radius (or of a 256th of the
    // shape's size, the larger), so that a point looks only at the elements
    // near it: an outline of thousands of elements is asked about thousands
    // of points.
    void Index() {
        if (shape_.empty() || !(r_ > 0)) return;
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const ChainElement& el : shape_) {
            for (const Point3& p : {el.p1, el.p2}) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
        }
        const double size = std::max(x1 - x0, y1 - y0);
        if (!std::isfinite(size)) return;
        index_.emplace(std::max(r_, size / 256));
        for (const ChainElement& el : shape_) {
            if (el.isline) {
                index_->Add(el, std::min(el.p1.x, el.p2.x), std::min(el.p1.y, el.p2.y), std::max(el.p1.x, el.p2.x),
                            std::max(el.p1.y, el.p2.y));
            } else {
                const double R = Len(Of(el.p1) - Of(el.center));
                index_->Add(el, el.center.x - R, el.center.y - R, el.center.x + R, el.center.y + R);
            }
        }
    }

    // The distance from p to the nearest element within `reach` of it, or
    // `reach` when none is nearer; the search stops at the first element
    // nearer than `enough`.
    double Near(V p, double reach, double enough = -1) const {
        const Point3 q{p.x, p.y, 0};
        double d = reach;
        const auto look = [&](const ChainElement& el) {
            d = std::min(d, ElementDistance(q, el));
            return d < enough;
        };
        if (!index_) {
            for (const ChainElement& el : shape_)
                if (look(el)) return d;
            return d;
        }
        index_->Any(p.x - reach, p.y - reach, p.x + reach, p.y + reach, look);
        return d;
    }
    // Twice the signed area the closed contour encloses (positive
    // counter-clockwise); an arc adds the segment between it and its chord.
    double Area() const {
        double a = 0;
        for (std::size_t i = 0; i < shape_.size(); ++i) {
            const ChainElement& el = shape_[i];
            a += Cross(Of(el.p1), Of(el.p2)) + Cross(Of(el.p2), Of(shape_[(i + 1) % shape_.size()].p1));
            if (!el.isline) {
                const double R = Len(Of(el.p1) - Of(el.center));
                const double t = std::fabs(el.sweep) * kPi / 180;
                a += (el.sweep < 0 ? 1 : -1) * R * R * (t - std::sin(t));
            }
        }
        return a;
    }
    // How many times the closed contour winds about p: the angles its
    // elements turn through seen from p. Seen from outside its circle an
    // arc turns as its chord does; from inside, by less than a whole turn
    // in the arc's own sense.
    int Winding(V p) const {
        double total = 0;
        for (std::size_t i = 0; i < shape_.size(); ++i) {
            const ChainElement& el = shape_[i];
            const V a = Of(el.p1) - p, b = Of(el.p2) - p;
            // The gap to the next element, if any.
            const V next = Of(shape_[(i + 1) % shape_.size()].p1) - p;
            total += std::atan2(Cross(b, next), Dot(b, next));
            double turn = std::atan2(Cross(a, b), Dot(a, b));
            if (!el.isline && Len(p - Of(el.center)) < Len(Of(el.p1) - Of(el.center))) {
                const bool ccw = el.sweep < 0;
                if (std::fabs(el.sweep) >= 360) {
                    turn = ccw ? 2 * kPi : -2 * kPi;
                } else if (ccw && turn <= 0) {
                    turn += 2 * kPi;
                } else if (!ccw && turn >= 0) {
                    turn -= 2 * kPi;
                }
            }
            total += turn;
        }
        return static_cast<int>(std::lround(total / (2 * kPi)));
    }

    static constexpr int kSamples = 24;
    static constexpr double kStep = 0.04;
    int side_;
    double r_;
    bool above_;
    ElementList shape_;
    bool closed_ = false;
    bool cuttingInside_ = false;
    std::optional<ElementIndex> index_;  // over shape_, which stays as it is
};

// The lead-in or lead-out elements and, when they had to change to fit,
// why (no elements: none fits).
struct LeadShape {
    ElementList elements;
    std::string warning;
};

// Whether the corner between the directions d0 arriving and d1 leaving
// turns towards the compensation side (an inside corner for the tool).
bool InsideCorner(V d0, V d1, double s) { return s * Cross(d0, d1) > 1e-12; }

// The corner at point P between the direction d0 arriving and d1 leaving:
// where the compensation puts the tool there. On the inside of the corner
// the offsets of both meet; elsewhere the tool stands beside the leaving
// element.
V CornerTool(const LeadFit& fit, V P, V d0, V d1, double s) {
    const V n0 = fit.Normal(d0), n1 = fit.Normal(d1);
    const double k = 1 + Dot(n0, n1);
    if (InsideCorner(d0, d1, s) && k > 1e-9) return P + (fit.Radius() / k) * (n0 + n1);
    return P + fit.Radius() * n1;
}

// The side's direction halfway between two normals.
V Between(V n0, V n1) {
    const V b = Unit(n0 + n1);
    return Len(b) > 0 ? b : n1;
}

// The sizes tried, largest first: the full size, then shorter ones that
// still leave the compensated lead arc a radius and the entry move longer
// than the tool radius.
constexpr double kShrink[] = {1.0, 0.8, 0.7};
// The size asking a straight lead for the length that leaves the most room.
constexpr double kMostRoom = 0;

// The distance from `from` along `way`, longer than the tool's radius (a
// controller takes no shorter entry move) and at most a full lead's length,
// at which the tool's centre has the most room, up to where the way may
// cross the shape (past it lies the other side). A way that starts on the
// part's side gives the shortest length (which then fails the fit).
double MostRoom(const LeadFit& fit, V from, V way) {
    const double most = 1.5 * fit.Radius();
    const double least = 1.001 * fit.Radius();
    if (!(most > least) || !fit.OnCuttingSide(from + least * way)) return least;
    constexpr int kSteps = 32;
    const double span = (most - least) / kSteps;
    double best = least, room = fit.Distance(from + least * way);
    double last = room;
    for (int i = 1; i <= kSteps; ++i) {
        const double t = least + i * span;
        const double here = fit.Distance(from + t * way);
        // The distance changes no faster than the way runs: the way crosses
        // the shape between two points only where their distances add up
        // to no more than the step between them.
        if (!(last + here > span)) break;
        if (here > room) {
            room = here;
            best = t;
        }
        last = here;
    }
    double a = std::max(least, best - span), b = std::min(most, best + span);
    for (int k = 0; k < 40; ++k) {
        const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
        if (fit.Distance(from + m1 * way) < fit.Distance(from + m2 * way)) {
            a = m1;
        } else {
            b = m2;
        }
    }
    return 0.5 * (a + b);
}

// The forms of a lead, in the order they are tried: the arc tangent to the
// contour where it meets it; at an inside corner, the arc tangent to the
// element on the corner's other side (the controller then turns the corner
// as it turns every other inside corner of the contour); a straight move;
// for a lead-out, a straight move square off the contour, after following
// the contour itself over the stretch a straight lead-in passed over.
enum class LeadForm { kArc, kArcAcross, kStraight, kOffTheContour };

// The first lead that fits: each form at each size; `build`(form, size)
// gives the lead's elements when they fit. `name` starts the message when
// the lead had to change.
template <class Build>
LeadShape FirstFit(double L, const std::string& name, Build build) {
    for (LeadForm form : {LeadForm::kArc, LeadForm::kArcAcross, LeadForm::kStraight, LeadForm::kOffTheContour}) {
        const bool straight = form == LeadForm::kStraight || form == LeadForm::kOffTheContour;
        for (double k : kShrink) {
            if (std::optional<ElementList> lead = build(form, k * L)) {
                if (form == LeadForm::kStraight || form == LeadForm::kOffTheContour)
                    return {*lead, name + " was made straight to stay clear of the shape."};
                return {*lead, k == 1.0 ? "" : name + " was shortened to stay clear of the shape."};
            }
        }
        // A straight move of the length that leaves the tool the most room
        // (a tool nearly as wide as the place it enters).
        if (straight) {
            if (std::optional<ElementList> lead = build(form, kMostRoom)) {
                return {*lead, name + " was made straight to stay clear of the shape."};
            }
        }
    }
    return {{}, name + " does not fit beside the shape"};  // Addlilo names the place
}

// A lead of size l meeting the contour at P in the direction d: a quarter
// arc of radius l on the compensation side, tangent to d at P, and a
// straight move of length l square to d. A lead-in (the move, then the arc
// ending at P) or a lead-out (the arc starting at P, then the move).
ElementList ArcLead(const LeadFit& fit, V P, V d, double l, double s, LeadKind kind) {
    const bool in = kind == lkLeadIn;
    const V n = fit.Normal(d);
    ChainElement arc = LeadElement(false, kind);
    arc.center = At(P + l * n);
    const V far = P + l * n + (in ? -l : l) * d;
    arc.p1 = At(in ? far : P);
    arc.p2 = At(in ? P : far);
    arc.sweep = -s * 90;
    ChainElement move = LeadElement(true, kind);
    move.p1 = At(in ? far + l * n : far);
    move.p2 = At(in ? far : far + l * n);
    return in ? ElementList{move, arc} : ElementList{arc, move};
}

// The length of the contour's first element, in tool radii, a lead-in must
// leave the tool before it turns onto the next element.
constexpr double kRoomToLand = 1e-3;

// How far along the contour's first element the controller lands the tool
// after a straight entry move from P onto S: where the offsets of the entry
// move and of the first element meet (0 when they do not meet ahead of S).
// The contour from S to there is cut only by the lead-out.
double EntryLanding(const LeadFit& fit, const ChainElement& firstEl, V P) {
    const V S = Of(firstEl.p1);
    const V e = Unit(S - P);
    const V d1 = Direction(firstEl, S);
    const double cross = Cross(e, d1);
    if (std::fabs(cross) < 1e-12) return 0;
    // S + r n(e) + t e = S + r n1 + u d1, solved for u.
    const V w = fit.Radius() * (fit.Normal(e) - fit.Normal(d1));
    return std::max(0.0, Cross(e, w) / cross);
}

// How far along the contour (from S) the controller lands the tool after a
// straight entry move from P onto S: where the entry move's offset meets
// the offset of the contour's first element, a line or an arc (0 when they
// do not meet ahead of S).
double LandingAlongTheContour(const LeadFit& fit, const ChainElement& firstEl, V P) {
    if (firstEl.isline) return EntryLanding(fit, firstEl, P);
    const V S = Of(firstEl.p1);
    const V e = Unit(S - P);
    const V c = Of(firstEl.center);
    const double R = Len(S - c);
    // The entry's offset a + t e against the circle the tool follows along
    // the arc; a line that only touches the circle lands where it touches.
    const V toolAtS = fit.Comp(firstEl, S);
    const double Rt = Len(toolAtS - c);
    const V w = S + fit.Radius() * fit.Normal(e) - c;
    const double b = Dot(w, e);
    double disc = b * b - (Dot(w, w) - Rt * Rt);
    if (disc < -1e-9 * std::max(1.0, Rt * Rt)) return 0;
    disc = std::max(disc, 0.0);
    // The meeting reached first along the arc from S, in degrees.
    const double a0 = std::atan2(toolAtS.y - c.y, toolAtS.x - c.x);
    double best = -1;
    for (double t : {-b - std::sqrt(disc), -b + std::sqrt(disc)}) {
        const V T = w + t * e;  // from the centre
        double turned = (firstEl.sweep > 0 ? a0 - std::atan2(T.y, T.x) : std::atan2(T.y, T.x) - a0) * 180 / kPi;
        turned = std::fmod(turned + 720, 360);
        if (turned > 180) continue;  // behind S
        if (best < 0 || turned < best) best = turned;
    }
    return best < 0 ? 0 : best * kPi / 180 * R;
}

double ElementLength(const ChainElement& el) {
    if (el.isline) return Len(Of(el.p2) - Of(el.p1));
    return std::fabs(el.sweep) * kPi / 180 * Len(Of(el.p1) - Of(el.center));
}

// How far along the contour's first element the tool can go before it
// turns onto the next element: the element's length, less where the tool
// turns at an inside corner. A lead-in must land the tool before that (a
// controller refuses a move whose offset has no length left).
double UsableStart(const LeadFit& fit, const ElementList& contour) {
    const ChainElement& first = contour.front();
    double usable = ElementLength(first);
    if (contour.size() > 1) {
        const V end = Of(first.p2);
        const V a = Direction(first, end), b = Direction(contour[1], end);
        const double turn = std::atan2(std::fabs(Cross(a, b)), Dot(a, b));
        if (Dot(fit.Normal(a), b) > 1e-12) usable -= fit.Radius() * std::tan(turn / 2);
    }
    return usable;
}

// The ways back from S along which a straight lead-in may come, in the
// order they are tried: `way`, the normal, when the controller lands the
// tool on the contour's first element after it somewhat before `usable`.
// Otherwise the entry comes from further behind, against the direction of
// travel d1, by as little as will do: the controller then lands the tool
// sooner along the element, and on an arc that holds the tool inside it,
// where the entry's offset would only touch the arc's (an arc of twice the
// tool's radius), the two offsets cross. When no way lands so, the normal
// alone onto a line, and none onto an arc.
std::vector<V> EntryWays(const LeadFit& fit, const ChainElement& first, double usable, V way, V d1) {
    const V S = Of(first.p1);
    const double r = fit.Radius();
    const auto lands = [&](V u) {
        if (!(LandingAlongTheContour(fit, first, S + u) < usable - kRoomToLand * r)) return false;
        if (first.isline) return true;
        const V c = Of(first.center);
        const double toolRadius = Len(fit.Comp(first, S) - c);
        if (!(toolRadius < Len(S - c))) return true;  // the tool outside the arc
        // The distance from the centre at which the entry's offset passes.
        const V e = -1 * u;
        return std::fabs(Cross(e, c - (S + r * fit.Normal(e)))) <= toolRadius - 0.02 * r;
    };
    if (lands(way)) return {way};
    std::vector<V> ways;
    for (int degrees = 1; degrees <= 60; ++degrees) {
        const double a = degrees * kPi / 180;
        const V u = std::cos(a) * way - std::sin(a) * d1;
        if (lands(u)) ways.push_back(u);
    }
    // Onto an arc that holds the tool inside it, an entry whose offset
    // misses the arc's is refused by a controller as a gouge.
    if (ways.empty() && first.isline) ways.push_back(way);
    return ways;
}

LeadShape LeadIn(const LeadFit& fit, const ElementList& contour, double s, double L) {
    const ChainElement& firstEl = contour.front();
    const ChainElement& lastEl = contour.back();
    const Point3 S = firstEl.p1;
    const V d1 = Direction(firstEl, Of(S));
    const bool closed = ClosedContour(contour);
    const V d0 = closed ? Direction(lastEl, Of(lastEl.p2)) : d1;
    const V toolAtS = CornerTool(fit, Of(S), d0, d1, s);
    const bool inside = InsideCorner(d0, d1, s);
    // An arc lands the tool where it stands at S: the first element must
    // leave it room to go on before it turns onto the next one.
    const double usable = UsableStart(fit, contour);
    const bool roomAfterS = usable - Dot(toolAtS - Of(S), d1) > kRoomToLand * fit.Radius();
    return FirstFit(L, "The lead-in", [&](LeadForm form, double l) -> std::optional<ElementList> {
        if ((form == LeadForm::kArc || form == LeadForm::kArcAcross) && !roomAfterS) return std::nullopt;
        if (form == LeadForm::kArc) {
            // A quarter arc tangent to the contour at S, after a straight
            // move towards it.
            ChainElement in2 = LeadElement(false, lkLeadIn);
            in2.center = firstEl.isline ? PointOffset(S, firstEl.p2, -s * l)
                                        : AxelOffset(S, firstEl.center, -s * Sgn(firstEl.sweep) * l);
            in2.p2 = S;
            in2.p1 = PointOffset(in2.center, S, s * l);
            in2.sweep = -s * 90;
            ChainElement in1 = LeadElement(true, lkLeadIn);
            in1.p2 = in2.p1;
            in1.p1 = PointOffset(in2.p1, in2.center, -s * l);
            // Above the work, the tool comes down beside the first element
            // at S.
            if (fit.LeadsAbove() ? fit.Clear(fit.Comp(firstEl, Of(S)))
                                 : fit.ClearEntry(Of(in1.p1), Of(in1.p2), in2) && fit.ClearArc(in2)) {
                return ElementList{in1, in2};
            }
        } else if (form == LeadForm::kArcAcross) {
            // At an inside corner the arc tangent to the first element
            // cuts into the last one (by r (1 - cos) of the corner's turn,
            // however slight): arrive as the last element does, and the
            // controller turns onto the first element where their offsets
            // meet.
            if (!inside) return std::nullopt;
            const ElementList in = ArcLead(fit, Of(S), d0, l, s, lkLeadIn);
            if ((fit.LeadsAbove() || fit.ClearEntry(Of(in[0].p1), Of(in[0].p2), in[1])) &&
                fit.ClearArcToWall(in[1], Of(S), firstEl, d1, true)) {
                return in;
            }
        } else if (form == LeadForm::kStraight) {
            // A straight move onto S, halfway between the normals of
            // the elements that meet there.
            ChainElement in = LeadElement(true, lkLeadIn);
            in.p2 = S;
            for (const V way : EntryWays(fit, firstEl, usable, Between(fit.Normal(d0), fit.Normal(d1)), d1)) {
                in.p1 = At(Of(S) + (l == kMostRoom ? MostRoom(fit, Of(S), way) : l) * way);
                if (fit.ClearEntry(Of(in.p1), Of(S), firstEl)) return ElementList{in};
            }
        }
        return std::nullopt;
    });
}

// The lead-out that leaves the contour square to it. After a straight
// lead-in the controller landed the tool `landing` along the contour's first
// element: the tool first follows that element again from its start over
// that stretch and `beyond` more (cut as the contour is, on every pass);
// then it leaves along the contour's normal by l, the compensation
// cancelled. After a lead-in that lands at the start it leaves straight
// away, at the end.
std::optional<ElementList> OffTheContour(const LeadFit& fit, const ElementList& contour, V E, V toolAtE, V offAtE,
                                         double landing, double beyond, double l) {
    ElementList out;
    V at = E, tool = toolAtE, off = offAtE;
    if (landing > 0) {
        // Within the first element: a later pass takes up the contour from
        // where this stretch ends, on the same element.
        const ChainElement& first = contour.front();
        const double len = ElementLength(first);
        const double along = landing + beyond;
        if (along > len * (1 + 1e-9)) return std::nullopt;
        ChainElement piece = first;
        piece.leadkind = lkContour;
        piece.compsw = false;
        piece.color = kLeadOutColor;
        if (along < len) {
            const double f = along / len;
            piece.p2 = At(Along(first, f));
            if (!first.isline) piece.sweep = f * first.sweep;
        }
        out.push_back(piece);
        at = Of(piece.p2);
        tool = fit.Comp(piece, at);
        off = fit.Normal(Direction(piece, at));
        if (!fit.Clear(tool)) return std::nullopt;
    }
    ChainElement move = LeadElement(true, lkLeadOut);
    move.p1 = At(at);
    move.p2 = At(at + (l == kMostRoom ? MostRoom(fit, at, off) : l) * off);
    if (!fit.ClearSegment(tool, Of(move.p2))) return std::nullopt;
    out.push_back(move);
    return out;
}

LeadShape LeadOut(const LeadFit& fit, const ElementList& contour, double s, double L, double landing,
                  double contourLanding) {
    const ChainElement& firstEl = contour.front();
    const ChainElement& lastEl = contour.back();
    const Point3 E = lastEl.p2;
    const V d0 = Direction(lastEl, Of(E));
    const bool closed = ClosedContour(contour);
    const V d1 = closed ? Direction(firstEl, Of(firstEl.p1)) : d0;
    // Leaving a corner, the tool stands where the arriving element's offset
    // meets the next one's; the exit move then leaves from there.
    const V toolAtE = CornerTool(fit, Of(E), d0, d1, s);
    const bool inside = InsideCorner(d0, d1, s);
    // Where a straight entry passed over the contour's start, only a lead-out
    // that cuts it again will do: not an arc off the end.
    const bool passedOver = closed && landing > 0;
    return FirstFit(L, "The lead-out", [&](LeadForm form, double l) -> std::optional<ElementList> {
        if (form == LeadForm::kArc) {
            if (passedOver) return std::nullopt;
            ChainElement out1 = LeadElement(false, lkLeadOut);
            out1.center = lastEl.isline ? PointOffset(E, lastEl.p1, s * l)
                                        : AxelOffset(E, lastEl.center, -s * Sgn(lastEl.sweep) * l);
            out1.p1 = E;
            out1.p2 = PointOffset(out1.center, E, -s * l);
            out1.sweep = -s * 90;
            ChainElement out2 = LeadElement(true, lkLeadOut);
            out2.p1 = out1.p2;
            out2.p2 = PointOffset(out2.p1, out1.center, s * l);
            // Above the work, the tool leaves beside the last element at E.
            if (fit.LeadsAbove() ? fit.Clear(fit.Comp(lastEl, Of(E)))
                                 : fit.ClearArc(out1) && fit.ClearSegment(fit.Comp(out2, Of(out2.p1)), Of(out2.p2))) {
                return ElementList{out1, out2};
            }
        } else if (form == LeadForm::kArcAcross) {
            // At an inside corner: leave as the first element does; the
            // controller turns off the last element where their offsets
            // meet.
            if (!inside || passedOver) return std::nullopt;
            const ElementList out = ArcLead(fit, Of(E), d1, l, s, lkLeadOut);
            if (fit.ClearArcToWall(out[0], Of(E), lastEl, d0, false) &&
                (fit.LeadsAbove() || fit.ClearSegment(fit.Comp(out[1], Of(out[1].p1)), Of(out[1].p2)))) {
                return out;
            }
        } else if (form == LeadForm::kStraight) {
            // Straight on along the way the contour leaves E (over its
            // start, for a closed contour) with the compensation still
            // on, so that the controller turns the corner at E as inside
            // the contour and cuts the start the entry passed over; it
            // is cut like the contour, on every pass. Then straight off
            // the contour with the compensation cancelled.
            // (Not onto an arc: the straight move would leave its circle,
            // and the next pass take the arc up from off it.)
            if (closed && !firstEl.isline) return std::nullopt;
            ChainElement on = LeadElement(true, lkContour);
            on.compsw = false;
            on.p1 = E;
            double onward = std::max(l, landing + 0.5 * fit.Radius());
            if (closed) {
                // Within the contour's first element, short of where the
                // tool turns off it: the next pass takes up the contour
                // where this one ended, and from past that element it
                // would run back along it, or into the corner.
                onward = std::min(onward, UsableStart(fit, contour) - kRoomToLand * fit.Radius());
                if (!(onward > landing)) return std::nullopt;
            }
            on.p2 = At(Of(E) + onward * d1);
            ChainElement off = LeadElement(true, lkLeadOut);
            off.p1 = on.p2;
            off.p2 = At(Of(on.p2) + (l == kMostRoom ? MostRoom(fit, Of(on.p2), fit.Normal(d1)) : l) * fit.Normal(d1));
            const V toolOff = Of(on.p2) + fit.Radius() * fit.Normal(d1);
            if (fit.ClearSegment(toolAtE, toolOff) && fit.ClearSegment(toolOff, Of(off.p2))) {
                return ElementList{on, off};
            }
        } else if (closed) {
            // Square off the contour where the room beside it is: over the
            // stretch the entry passed over again, half a radius past it or
            // exactly to where the entry landed.
            // With the compensation cancelled right behind the contour's
            // last element, the controller leaves the tool at that element's
            // own offset end, not where it meets the next one's.
            const V toolAtEnd = Of(E) + fit.Radius() * fit.Normal(d0);
            for (const double beyond : {0.5 * fit.Radius(), 0.0}) {
                if (auto out = OffTheContour(fit, contour, Of(E), toolAtEnd, Between(fit.Normal(d0), fit.Normal(d1)),
                                             contourLanding, beyond, l)) {
                    return out;
                }
                if (!(contourLanding > 0)) break;
            }
        }
        return std::nullopt;
    });
}

// The contour started at the segment and percentage given, and its leads.
LeadResult LeadsAt(ElementList& chain, int side, double D, double segment, int percent, int strategy) {
    percent = std::clamp(percent, 0, 100);
    const double L = 0.75 * D;
    const double s = side == 0 ? 1 : -1;  // the left side's signs

    // Contour: the first to the last cutting element.
    std::size_t last = chain.size();
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (chain[i].cut) {
            last = i;
            break;
        }
    }
    if (last == chain.size()) return {};  // nothing to lead into
    std::size_t j = 0;
    while (!chain[j].cut && j < last) ++j;
    // A contour that starts at the chain's very last element is neither
    // turned nor split.
    const bool movable = j + 1 < chain.size();

    // Start segment: one rotation per whole number above 1 (2.5 rotates
    // twice); a full turn of the contour changes nothing, so only the rest
    // of the division is done.
    std::size_t k = 0;
    if (movable && segment > 1 && std::isfinite(segment)) {
        const double turns = std::ceil(segment - 1);
        const std::size_t len = last - j + 1;
        k = static_cast<std::size_t>(std::fmod(turns, static_cast<double>(len)));
        std::rotate(chain.begin() + static_cast<std::ptrdiff_t>(j),
                    chain.begin() + static_cast<std::ptrdiff_t>(j + k),
                    chain.begin() + static_cast<std::ptrdiff_t>(last + 1));
    }

    // Start point inside the segment: split it, the head going to the end.
    const bool split = movable && percent != 0 && percent != 100;
    if (split) {
        ChainElement& el = chain[j];
        const Point3 p = PointAlong(el, percent);
        const double f = percent / 100.0;
        ChainElement head = el;
        head.p2.x = p.x;
        head.p2.y = p.y;
        el.p1.x = p.x;
        el.p1.y = p.y;
        if (!el.isline) {
            head.sweep = f * el.sweep;
            el.sweep = (1 - f) * el.sweep;
        }
        head.elelen = f * el.elelen;
        el.elelen -= head.elelen;
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(last + 1), head);
        ++last;
    }

    // The leads: before the contour and behind it, on the compensation side
    // and clear of the shape.
    const auto span = [&] {
        return ElementList(chain.begin() + static_cast<std::ptrdiff_t>(j),
                           chain.begin() + static_cast<std::ptrdiff_t>(last + 1));
    };
    ElementList contour = span();
    const LeadFit fit(chain, side, D / 2, strategy == lsAtSafeZ);
    // A start inside a segment nearer its inside corner ahead than the
    // tool's radius lands the tool in that corner whatever the lead (and a
    // controller refuses the stretch before it, whose offset has no length):
    // the contour starts at the corner, the segment whole again at its end.
    if (split && contour.size() > 2 && UsableStart(fit, contour) <= kRoomToLand * fit.Radius()) {
        ChainElement& head = chain[last];
        const ChainElement& rest = chain[j];
        head.p2 = rest.p2;
        head.sweep += rest.sweep;
        head.elelen += rest.elelen;
        chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(j));
        --last;
        contour = span();
    }
    const ChainElement& firstEl = contour.front();
    const LeadShape in = LeadIn(fit, contour, s, L);
    // After a straight lead-in the contour's start is cut by the lead-out.
    const bool straightIn = in.elements.size() == 1;
    const double landing = straightIn ? EntryLanding(fit, firstEl, Of(in.elements[0].p1)) : 0;
    const double contourLanding = straightIn ? LandingAlongTheContour(fit, firstEl, Of(in.elements[0].p1)) : 0;
    const LeadShape out = LeadOut(fit, contour, s, L, landing, contourLanding);
    LeadResult result;
    result.segment = static_cast<int>(k + 1);
    for (const LeadShape* lead : {&in, &out}) {
        if (lead->warning.empty()) continue;
        if (!result.warning.empty()) result.warning += ' ';
        result.warning += lead->warning;
        if (lead->elements.empty()) {
            // The segment the user chose, by the number the panel shows.
            result.warning += " at segment " + std::to_string(result.segment) +
                              ": choose another segment or percentage.";
            result.fits = false;
        }
    }

    const auto at = [&chain](std::size_t i) { return chain.begin() + static_cast<std::ptrdiff_t>(i); };
    chain.insert(at(last + 1), out.elements.begin(), out.elements.end());
    chain.insert(at(j), in.elements.begin(), in.elements.end());
    const std::size_t after = last + in.elements.size() + out.elements.size() + 1;
    if (!in.elements.empty() && j > 0) chain[j - 1].p2 = in.elements.front().p1;
    if (!out.elements.empty() && after < chain.size()) chain[after].p1 = out.elements.back().p2;
    return result;
}

}  // namespace

void ClearStoredFlags(ElementList& chain) {
    for (ChainElement& el : chain) {
        el.compsw = false;
        el.leadkind = lkContour;
        if (el.cut) el.skip = false;
    }
}

LeadResult Addlilo(ElementList& chain, int side, double D, double segment, int percent, int strategy) {
    MORV_TRACE("Addlilo");
    ClearStoredFlags(chain);
    const ElementList original = chain;
    LeadResult chosen = LeadsAt(chain, side, D, segment, percent, strategy);
    if (chosen.fits) return chosen;
    // Where the start chosen leaves no room for a lead (a cusp, a corner, a
    // narrow place), the leads go where they fit: the segments from the
    // chosen one on (a dozen of them at most, spread over the contour),
    // each at its middle, its quarters and its start.
    std::size_t first = original.size(), last = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (!original[i].cut) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == original.size()) return chosen;
    const int count = static_cast<int>(last - first + 1);
    const int at = chosen.segment;
    // Full leads are taken first; else the first leads that fit. A start
    // the tool cannot stand beside is not tried.
    const LeadFit whole(original, side, D / 2);
    const double s = side == 0 ? 1 : -1;
    const auto roomBeside = [&](int seg, int pct) {
        const ChainElement& el = original[first + static_cast<std::size_t>(seg - 1)];
        if (!el.cut) return true;
        if (pct != 0) return whole.Clear(whole.Comp(el, Along(el, pct / 100.0)));
        if (seg == 1 && !whole.Closed()) return true;
        const ChainElement& before = original[first + static_cast<std::size_t>((seg - 2 + count) % count)];
        return whole.Clear(CornerTool(whole, Of(el.p1), Direction(before, Of(before.p2)), Direction(el, Of(el.p1)), s));
    };
    const int stride = std::max(1, count / 12);
    std::optional<ElementList> fallback;
    LeadResult fallbackResult;
    int fallbackAt[2] = {0, 0};
    const auto movedTo = [&](LeadResult moved, int seg, int pct) {
        moved.warning = "The leads do not fit beside the shape at segment " + std::to_string(at) +
                        ": they were moved to segment " + std::to_string(seg) + " at " + std::to_string(pct) + " %." +
                        (moved.warning.empty() ? "" : " " + moved.warning);
        moved.segment = seg;
        moved.movedPercent = pct;
        return moved;
    };
    for (int i = 0; i < count; i += stride) {
        const int seg = (at - 1 + i) % count + 1;
        for (const int pct : {50, 25, 75, 0}) {
            if (seg == at && (pct == percent || (pct == 0 && percent == 100))) continue;
            if (!roomBeside(seg, pct)) continue;
            ElementList trial = original;
            LeadResult moved = LeadsAt(trial, side, D, seg, pct, strategy);
            if (!moved.fits) continue;
            if (moved.warning.empty()) {
                chain = std::move(trial);
                return movedTo(moved, seg, pct);
            }
            if (!fallback) {
                fallback = std::move(trial);
                fallbackResult = moved;
                fallbackAt[0] = seg;
                fallbackAt[1] = pct;
            }
        }
    }
    if (fallback) {
        chain = std::move(*fallback);
        return movedTo(fallbackResult, fallbackAt[0], fallbackAt[1]);
    }
    chosen.warning = "No lead fits beside the shape at segment " + std::to_string(at) +
                     ": nor at any other segment or percentage; choose a smaller tool.";
    chosen.nowhere = true;
    return chosen;
}

double LargestToolWithLeads(const ElementList& chain, int side, double scale, double leave, double segment,
                            int percent, int strategy, double tooBig, double grain) {
    MORV_TRACE("LargestToolWithLeads");
    if (!(grain > 0) || !(tooBig > grain)) return 0;
    // What keeps a lead out lies within a few of the shape's sizes: the
    // search goes no higher than 64 of them (a tool typed as 1e300 is not
    // halved a thousand times).
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const ChainElement& el : chain) {
        const double R = el.isline ? 0 : Len(Of(el.p1) - Of(el.center));
        for (const Point3& p : {el.p1, el.p2}) {
            x0 = std::min(x0, p.x - R), y0 = std::min(y0, p.y - R);
            x1 = std::max(x1, p.x + R), y1 = std::max(y1, p.y + R);
        }
    }
    const double size = std::max(x1 - x0, y1 - y0);
    const double top = std::isfinite(size) && scale > 0 ? std::min(tooBig, 64 * size / scale + grain) : tooBig;
    // Diameters k x grain: lo gets its leads (or is 0), hi does not.
    double lo = 0, hi = std::ceil(top / grain - 1e-9);
    for (int halvings = 0; halvings < 64 && hi - lo > 1; ++halvings) {
        const double mid = std::floor((lo + hi) / 2);
        ElementList trial = chain;
        if (Addlilo(trial, side, mid * grain * scale + 2 * leave, segment, percent, strategy).fits) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo * grain;
}

}  // namespace morv
