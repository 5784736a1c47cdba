/*
 * Reverses, transforms, splits, measures and classifies chains, which are lists of line and arc
 * elements where a positive sweep runs clockwise. Some functions take their list as an argument;
 * others work on the shared WorkChain, and CondReverseChain also overwrites DChain with the chain
 * as it was before turning. Turning arcs into lines goes from the settings to a step count for
 * each arc, and ConvAtoL then appends the segments to WorkChain. ChainScaleWrap moves end points
 * only, so arcs have to be made into lines before it. The matrix functions, ChainKindOf and
 * GroupCalcHand accept an empty list, while the other functions on whole chains fail on one when
 * they have work to do.
 */
#include "core/chain_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

// Callers test for an empty chain before they change anything, so a failure here leaves their
// lists as they were.
[[noreturn]] void FailEmpty() { Fail(err::SubscriptOutOfRange, "Subscript out of range"); }

// The same arc travelled from its other end turns the other way, so its sweep changes sign while
// the centre stays. Only x and y are exchanged; each end keeps its z.
ChainElement Reversed(ChainElement e) {
    std::swap(e.p1.x, e.p2.x);
    std::swap(e.p1.y, e.p2.y);
    if (!e.isline) e.sweep = -e.sweep;
    return e;
}

// The coefficients run column by column: a=0, b=1, c=-1, d=0 takes (1, 0) to (0, 1), a quarter
// turn. z passes through.
Point3 Image(const Point3& p, double a, double b, double c, double d, double e, double f) {
    return Point3{a * p.x + c * p.y + e, b * p.x + d * p.y + f, p.z};
}

// The one loop of the three matrix transforms.
void Transform(ElementList& chain, double a, double b, double c, double d, double e, double f, bool exchange,
               bool negateSweep) {
    // The list order never changes, so after an exchange neighbouring elements join only when the
    // list is read backwards. The size of a sweep is kept too, which fits an arc only if the
    // matrix scales both axes alike.
    for (ChainElement& el : chain) {
        Point3 q1 = Image(el.p1, a, b, c, d, e, f);
        Point3 q2 = Image(el.p2, a, b, c, d, e, f);
        if (exchange) std::swap(q1, q2);
        el.p1 = q1;
        el.p2 = q2;
        if (!el.isline) {
            el.center = Image(el.center, a, b, c, d, e, f);
            if (negateSweep) el.sweep = -el.sweep;
        }
    }
}

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

// Turns WorkChain round when an odd number of the flags is set. The result depends on c alone and
// is its opposite: 1, 0, 0 reverses and returns 1, while 1, 1, 0 also returns 1 but leaves the
// chain alone, even an empty one.
int16_t CondReverseChain(int16_t a, int16_t b, int16_t c) {
    MORV_TRACE("CondReverseChain");
    int16_t out = c == 0 ? 1 : 0;
    int odd = (a != 0) + (b != 0) + (c != 0);
    if (odd % 2 == 0) return out;
    if (WorkChain.empty()) FailEmpty();
    std::size_t n = WorkChain.size();
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (WorkChain[i].cut) {
            first = i;
            break;
        }
    }
    if (first == n) return out;  // nothing cuts: nothing to turn round
    std::size_t last = first;
    for (std::size_t i = n - 1; i > first; --i) {
        if (WorkChain[i].cut) {
            last = i;
            break;
        }
    }
    // Elements before the first cut and after the last are dropped; moves between them stay. The
    // first cut keeps its place, so A B C D becomes A' D' C' B'. On a closed loop A' ends at A's
    // old start, which is where D' begins.
    DChain = WorkChain;
    WorkChain.clear();
    WorkChain.reserve(last - first + 1);
    WorkChain.push_back(Reversed(DChain[first]));
    for (std::size_t i = last; i > first; --i) WorkChain.push_back(Reversed(DChain[i]));
    return out;
}

// Unlike CondReverseChain, this turns the whole list, moves included, so A B C becomes C' B' A'.
void ReverseChain(ElementList& chain) {
    MORV_TRACE("ReverseChain");
    if (chain.empty()) FailEmpty();
    ElementList copy;
    copy.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) copy.push_back(Reversed(*it));
    chain = std::move(copy);
}

double ElementDistance(const Point3& p, const ChainElement& el) {
    if (el.isline) {
        const double dx = el.p2.x - el.p1.x, dy = el.p2.y - el.p1.y, l2 = dx * dx + dy * dy;
        // t is the foot of the perpendicular from p as a fraction of the line, held to its ends; a
        // line of no length uses p1. For (0, 0) to (10, 0) and p (13, 4), t is 1.3, held to 1, and
        // the distance is 5.
        const double t = l2 > 0 ? std::clamp(((p.x - el.p1.x) * dx + (p.y - el.p1.y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - el.p1.x - t * dx, p.y - el.p1.y - t * dy);
    }
    const double radius = std::hypot(el.p1.x - el.center.x, el.p1.y - el.center.y);
    const double fromCentre = std::hypot(p.x - el.center.x, p.y - el.center.y);
    const double ends = std::min(std::hypot(p.x - el.p1.x, p.y - el.p1.y), std::hypot(p.x - el.p2.x, p.y - el.p2.y));
    // At the centre p has no direction, so the angle test below would mean nothing.
    if (fromCentre == 0) return std::min(radius, ends);
    if (std::fabs(el.sweep) >= 360) return std::fabs(fromCentre - radius);
    // Degrees from the arc's start to p in the arc's own sense.
    const double a1 = std::atan2(el.p1.y - el.center.y, el.p1.x - el.center.x);
    const double ap = std::atan2(p.y - el.center.y, p.x - el.center.x);
    double turned = (el.sweep > 0 ? a1 - ap : ap - a1) * 180 / kPi;
    // fmod keeps the sign of its argument, so 720 is added to bring the angle into 0 to 360: -180
    // becomes 540 and then 180.
    turned = std::fmod(turned + 720, 360);
    if (turned <= std::fabs(el.sweep)) return std::fabs(fromCentre - radius);
    // Outside the sweep the nearest point is one of the two ends. If rounding puts a point at the
    // start just under 360 degrees, this still gives the right distance.
    return ends;
}

// Cuts el at distance d from its start: el keeps the first part and the rest is returned. elelen
// must be up to date and d within it, as neither is checked. An arc of length 10 and sweep 90 cut
// at 4 gives sweeps of 36 and 54.
ChainElement SplitElementAt(ChainElement& el, double d) {
    const double len = el.elelen;
    Point3 at = el.p1;
    double theta = 0;
    if (len > 0) {
        if (el.isline) {
            // p1 + (p2 - p1) t: where p2 equals p1 the difference is 0 and
            // the sum p1 exactly.
            const double t = d / len;
            at.x = el.p1.x + (el.p2.x - el.p1.x) * t;
            at.y = el.p1.y + (el.p2.y - el.p1.y) * t;
        } else {
            theta = d / len * el.sweep;
            at = ArcPoint(el.p1, el.center, theta);
        }
    }
    // Copied before el is shortened, so the rest keeps the old end, centre and flags.
    ChainElement rest = el;
    el.p2.x = at.x;
    el.p2.y = at.y;
    el.elelen = d;
    rest.p1.x = at.x;
    rest.p1.y = at.y;
    rest.elelen = len - d;
    if (!el.isline) {
        el.sweep = theta;
        rest.sweep -= theta;
    }
    return rest;
}

// The chain may be empty afterwards, and the functions here that need an element would then fail.
void cleanchain() {
    MORV_TRACE("cleanchain");
    if (WorkChain.empty()) FailEmpty();
    ElementList kept;
    kept.reserve(WorkChain.size());
    for (const ChainElement& e : WorkChain)
        if (!e.skip && e.cut) kept.push_back(e);
    WorkChain = std::move(kept);
}

void ChainMatrix(ElementList& chain, double a, double b, double c, double d, double e, double f) {
    MORV_TRACE("ChainMatrix");
    Transform(chain, a, b, c, d, e, f, false, false);
}

void ChainMatrixReversed(ElementList& chain, double a, double b, double c, double d, double e, double f) {
    MORV_TRACE("ChainMatrixINVERT1");
    Transform(chain, a, b, c, d, e, f, true, true);
}

void ChainMatrixMirrored(ElementList& chain, double a, double b, double c, double d, double e, double f) {
    MORV_TRACE("ChainMatrixINVERT2");
    Transform(chain, a, b, c, d, e, f, true, false);
}

void ChainArctoSeg(const ISettingsStore& settings) {
    MORV_TRACE("ChainArctoSeg");
    // Older settings were written with the locale's separator: "," is read too.
    double maxAng = SettingNumber(settings, "Options", "4thMaxAng");
    double maxLen = SettingNumber(settings, "Options", "4thMaxLen");
    ChainArctoSeg(maxAng, maxLen);
}

void ChainArctoSeg(double maxAng, double maxLen) {
    MORV_TRACE("ChainArctoSeg");
    if (!PositiveFinite(maxAng) || !PositiveFinite(maxLen))
        Fail(err::InvalidArgument, "The arc step settings 4thMaxAng and 4thMaxLen must be positive numbers");
    if (WorkChain.empty()) FailEmpty();
    // ConvAtoL appends to WorkChain, so the source must be moved out of it first. On an exception
    // it is moved back, which also discards the segments made so far.
    ElementList copy = std::move(WorkChain);
    WorkChain.clear();
    try {
        for (const ChainElement& e : copy) {
            if (e.skip) continue;  // dead elements go, arcs included
            if (e.cut && !e.isline) {
                double r = Distance(e.p1, e.center);
                double len = 2 * kPi * r / 360 * std::fabs(e.sweep);
                double nA = std::fabs(e.sweep / maxAng);
                double nL = len / maxLen;
                // The limit that asks for more steps wins. With radius 10, sweep 90 and maxAng 5
                // the angle asks for 18; a maxLen of 1 asks for 15.7, so 18 is used, but a maxLen
                // of 0.5 asks for 31.4 and gives 32.
                double count = nA >= nL ? std::floor(std::fabs(e.sweep) / maxAng) : std::floor(nL + 1);
                // Written this way round so that NaN also becomes 1. The cap below must come
                // before the cast, since a huge count would not fit int32_t.
                if (!(count >= 1)) count = 1;
                if (count > kMaxArcSegments) count = kMaxArcSegments;
                ConvAtoL(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep,
                         static_cast<int32_t>(count));
            } else {
                WorkChain.push_back(e);
            }
        }
    } catch (...) {
        WorkChain = std::move(copy);
        throw;
    }
}

void ConvAtoL(double x1, double y1, double x2, double y2, double cx, double cy, double sweep, int32_t n) {
    MORV_TRACE("ConvAtoL");
    if (n < 1) n = 1;
    if (n > kMaxArcSegments) n = kMaxArcSegments;
    auto segment = [](double ax, double ay, double bx, double by) {
        ChainElement s;
        s.cut = true;
        s.isline = true;
        s.p1 = Point3{ax, ay, 0};
        s.p2 = Point3{bx, by, 0};
        return s;
    };
    double step = std::fabs(sweep) / n;
    if (sweep < 0) step = -step;
    double px = x1, py = y1;
    const double stop = sweep - 90;
    const Point3 start{x1, y1, 0}, centre{cx, cy, 0};
    // With no sweep there is nothing to step along, and the one straight segment below is all that
    // is added.
    if (step != 0) {
        // Stepping by index keeps the angles exact and the loop bounded.
        for (int32_t k = 0; k <= n + 1; ++k) {
            double a = -90 + k * step;
            // Stops once k * step passes the sweep. For sweep 90 and n 3 the points are at 0, 30,
            // 60 and 90 degrees, the first being the start itself.
            if (step > 0 ? a > stop : a < stop) break;
            const Point3 q = ArcPoint(start, centre, k * step);
            WorkChain.push_back(segment(px, py, q.x, q.y));
            px = q.x;
            py = q.y;
        }
    }
    // Ends on the given point rather than a computed one, so the next element joins without a
    // rounding gap. It also covers the last step if rounding stopped the loop early.
    WorkChain.push_back(segment(px, py, x2, y2));
}

void ChainScaleWrap(double ratio, double turn, int16_t axis) {
    MORV_TRACE("ChainScaleWrap");
    if (turn == 0 || !std::isfinite(turn) || !std::isfinite(ratio))
        Fail(err::DivisionByZero, "The units of one turn of the rotary axis must not be 0");
    if (WorkChain.empty()) FailEmpty();
    // Turns lengths along the wrapped axis into degrees: with a turn of 50, k is 7.2 and 25
    // becomes 180.
    const double k = 360 / turn;
    for (ChainElement& e : WorkChain) {
        for (Point3* p : {&e.p1, &e.p2}) {
            if (axis == 0) {
                p->x = k * p->x;
                p->y = p->y * ratio;
            } else {
                p->x = p->x * ratio;
                p->y = k * p->y;
            }
        }
    }
}

int16_t ChainKindOf(const ElementList& els) {
    const std::size_t n = els.size();
    if (n == 0) return ckOpen;
    const ChainElement& first = els.front();
    const ChainElement& last = els.back();
    // Only the chain's two outer ends are compared; gaps between elements inside it are not
    // noticed.
    if (n >= 2 && std::fabs(first.p1.x - last.p2.x) < kChainCloseTol &&
        std::fabs(first.p1.y - last.p2.y) < kChainCloseTol)
        return ckClosed;
    // A full circle in either direction is a closed loop.
    if (n == 1 && !first.isline && std::fabs(first.sweep) == 360.0) return ckCircle;
    // A full circle also ends where it starts, so the circle test has to come first.
    if (n == 1 && first.p1.x == first.p2.x && first.p1.y == first.p2.y) return ckPoint;
    return ckOpen;
}

namespace {

// Twice the signed area (clockwise positive) between an arc's chord and the
// arc itself. A clockwise arc bulges to the left of its chord, adding to a
// clockwise loop; a counter-clockwise one takes away.
double ArcSegmentTerm(const ChainElement& e) {
    if (e.isline || e.sweep == 0) return 0;
    const double r2 = (e.center.x - e.p1.x) * (e.center.x - e.p1.x) + (e.center.y - e.p1.y) * (e.center.y - e.p1.y);
    const double phi = DtR(std::fabs(e.sweep));
    // For radius 1 and sweep 180, phi is pi and the sine is 0, so the term is pi, twice the half
    // disc's area.
    const double term = r2 * (phi - std::sin(phi));
    return e.sweep > 0 ? term : -term;
}

}  // namespace

// Returns 1 for clockwise and -1 for counter-clockwise. An empty list, a single line and a loop of
// no area all count as clockwise.
int16_t GroupCalcHand(const ElementList& el) {
    MORV_TRACE("GroupCalcHand");
    const std::size_t n = el.size();
    if (n == 0) return 1;
    if (n == 1) return (!el[0].isline && el[0].sweep < 0) ? -1 : 1;
    if (n == 2 && !el[0].isline && std::fabs(el[0].sweep + el[1].sweep) == 360.0) return el[0].sweep < 0 ? -1 : 1;
    // Shoelace over the chain's start and every element's end (twice the
    // clockwise area), then the arcs' bulges.
    double s = (el[0].p2.x - el[0].p1.x) * (el[0].p1.y + el[0].p2.y);
    // Each element is taken to start where the one before ended. The clockwise square (0, 0), (0,
    // 1), (1, 1), (1, 0) sums to 2, twice its area, and gives 1.
    for (std::size_t k = 0; k + 1 < n; ++k) s += (el[k].p2.y + el[k + 1].p2.y) * (el[k + 1].p2.x - el[k].p2.x);
    for (const ChainElement& e : el) s += ArcSegmentTerm(e);
    return s < 0 ? -1 : 1;
}

}  // namespace morv
