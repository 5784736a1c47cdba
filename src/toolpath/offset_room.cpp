// Narrow-strip room: whether an inward offset of a chain must leave nothing.
#include <functional>

#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace {

// The sign of 4 d^2 |u|^2 - w^2, where w is the width of the chain's points
// across the direction u, measured along its normal and scaled by |u|
// (w = max - min of u x (p - o) over the starts and ends p of its elements):
// not negative exactly when the chain lies within a strip across u no wider
// than 2d. `of` turns a Decimal into the number type N.
template <class N, class Of>
int StripRoomSign(const std::vector<const ProfileElement*>& lines, const DecPoint& o, const DecPoint& u,
                  const Decimal& d, Of of) {
    const N ux = of(u.x), uy = of(u.y), ox = of(o.x), oy = of(o.y);
    const auto across = [&](const DecPoint& p) { return ux * (of(p.y) - oy) - uy * (of(p.x) - ox); };
    const N dd = of(d);
    const N room = (dd + dd) * (dd + dd) * (ux * ux + uy * uy);
    if constexpr (std::is_same_v<N, Approx>) {
        // The points at the largest and the smallest value, each value
        // within its bound of the exact one: the exact width lies within
        // twice the largest bound of their difference.
        double hi = -1e300, lo = 1e300, bound = 0;
        for (const ProfileElement* e : lines)
            for (const DecPoint* p : {&e->seg.p1, &e->seg.p2}) {
                const Approx w = across(*p);
                hi = std::max(hi, w.v), lo = std::min(lo, w.v), bound = std::max(bound, w.e);
            }
        const Approx difference = Approx(hi) - Approx(lo);
        const Approx width(difference.v, difference.e + 2 * bound);
        return SignOf(room - width * width);
    } else {
        bool any = false;
        N hi, lo;
        for (const ProfileElement* e : lines)
            for (const DecPoint* p : {&e->seg.p1, &e->seg.p2}) {
                const N w = across(*p);
                if (!any || SignOf(w - hi) > 0) hi = w;
                if (!any || SignOf(w - lo) < 0) lo = w;
                any = true;
            }
        const N width = hi - lo;
        return SignOf(room - width * width);
    }
}

// Whether an inward offset of the closed chain of lines `lines` by
// `distance` must leave nothing, decided exactly where NoRoomInside cannot
// tell beyond rounding: the chain lies within a strip no wider than twice
// the distance across one of the directions `across` (a square offset
// inwards by half its side). A disc of that radius inside a chain that does
// not touch itself lies within the strip, its centre on the strip's middle
// line: such centres enclose no area.
bool NoAreaInsideStrip(const std::vector<const ProfileElement*>& lines, const std::vector<DecPoint>& across,
                       const Decimal& distance) {
    for (const DecPoint& u : across) {
        if (u.x.IsZero() && u.y.IsZero()) continue;
        const DecPoint& o = lines.front()->seg.p1;
        int sign = StripRoomSign<Approx>(lines, o, u, distance, [](const Decimal& v) { return Approx::Of(v); });
        if (sign == kUnknownSign) {
            CommonScale scale;
            for (const ProfileElement* e : lines) scale.Add(e->seg.p1), scale.Add(e->seg.p2);
            scale.Add(u);
            scale.Add(distance);
            sign = StripRoomSign<BigInt>(lines, o, u, distance,
                                         [&](const Decimal& v) { return BigInt::ScaledInteger(v, scale.scale); });
        }
        if (sign >= 0) return true;
    }
    return false;
}

}  // namespace

namespace offset_detail {

// Whether an inward offset of the closed chain by `distance` must leave
// nothing. A point of such an offset lies inside a chain that does not touch
// itself, at the distance or more from all of it, so a disc of that radius
// about it lies inside the chain and within its box: a box narrower than the
// disc, beyond rounding, has no room for one. (A chain that touches itself
// may have parts whose inward side is outside; it is never taken here.)
// Where the box or the chain's width across one of its lines leaves room
// within rounding, a chain of lines known not to touch itself (`simple`) is
// decided exactly (NoAreaInsideStrip). What depends on the chain alone (its
// widths, whether it clearly does not touch itself) is taken from and kept
// in `facts` where given.
bool NoRoomInside(const ProfileList& chain, const Decimal& exactDistance, bool simple, RoomFacts* facts,
                  std::vector<FlatElement>* kept) {
    const double distance = exactDistance.ToDouble();
    // Whether the chain clearly does not touch itself, with the pull.
    const auto clearlySimple = [&](double pull) {
        if (facts != nullptr && facts->clearlySimple >= 0) return facts->clearlySimple == 1;
        ProfileList loop;
        for (const ProfileElement& e : chain)
            if (!e.skip) loop.push_back(e);
        const bool clear = ClearlySimpleLoop(loop, pull);
        if (facts != nullptr) facts->clearlySimple = clear ? 1 : 0;
        return clear;
    };
    // What is known of the chain decides but within rounding of no room.
    if (facts != nullptr && facts->box >= 0) {
        if (facts->never) return false;
        const double width = facts->acrossLines >= 0 ? std::min(facts->box, facts->acrossLines) : facts->box;
        if (2 * distance > width + 8 * facts->pull) return clearlySimple(facts->pull);
        if (facts->acrossLines >= 0 && (!simple || facts->arcs || !(2 * distance > width - 8 * facts->pull)))
            return false;
    }
    if (facts != nullptr) *facts = RoomFacts{.clearlySimple = facts->clearlySimple};
    double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
    auto add = [&](double x, double y) {
        minx = std::min(minx, x), miny = std::min(miny, y);
        maxx = std::max(maxx, x), maxy = std::max(maxy, y);
    };
    std::vector<const ProfileElement*> live;
    live.reserve(chain.size());
    bool arcs = false;
    for (const ProfileElement& e : chain) {
        if (e.skip) continue;
        if (!e.cut) {
            if (facts != nullptr) facts->box = 0, facts->never = true;
            return false;
        }
        live.push_back(&e);
        arcs = arcs || !e.isline;
    }
    // (Every live element cuts: the kept elements in double, where given,
    // are these, each as Flat makes it, in order.)
    std::vector<FlatElement> own;
    const std::vector<FlatElement>& flat = kept != nullptr ? NearSource::FlatOf(chain, kept, own) : own;
    if (kept == nullptr) {
        own.reserve(live.size());
        for (const ProfileElement* e : live) own.push_back(Flat(*e));
    }
    for (const FlatElement& f : flat) {
        add(f.x1, f.y1);
        add(f.x2, f.y2);
        if (f.line) continue;
        // The quadrant points the arc passes (a degree of slack either way
        // only widens the box).
        ForArcQuarterPoints(f.cx, f.cy, f.r, f.a1 * 180 / kPi, f.sweep * 180 / kPi, add);
    }
    if (flat.size() < 2 || !(maxx >= minx && maxy >= miny)) {
        if (facts != nullptr) facts->box = 0, facts->never = true;
        return false;
    }
    const double size = std::max({std::fabs(minx), std::fabs(miny), std::fabs(maxx), std::fabs(maxy)});
    const double pull = 1e-4 + 1e-6 * size;
    double width = std::min(maxx - minx, maxy - miny);
    if (facts != nullptr) facts->box = width, facts->pull = pull, facts->arcs = arcs;
    if (!(2 * distance > width + 8 * pull)) {
        // The chain's width across the longest of its lines (a convex
        // polygon is narrowest across one of its sides); an arc counts with
        // its whole circle.
        // (Each line's length worked out once where needed, for the order
        // and the normal. Of two lines whose squared lengths, from the same
        // differences, lie more than 1e-13 of the smaller apart, the longer
        // has the larger length (the squares' rounding lies within 3e-16 of
        // them, hypot's within a unit in its last place, where the squares
        // are normal numbers short of overflow): a line whose square lies
        // further below the eighth largest is shorter than eight lines, and
        // only the others' lengths decide which eight are the longest. Where
        // they leave that in doubt (a tie), or a square is out of that
        // range, every line's length is made and ordered.)
        std::vector<std::size_t> lines;
        ShortOrLong<double, kShortListMax> lengths(flat.size()), squares(flat.size());
        std::array<double, 8> largest{};  // the largest squares, as a heap
        std::size_t counted = 0;
        bool plain = true;
        for (std::size_t k = 0; k < flat.size(); ++k) {
            if (!flat[k].line) continue;
            lines.push_back(k);
            const double dx = flat[k].x2 - flat[k].x1, dy = flat[k].y2 - flat[k].y1, square = dx * dx + dy * dy;
            squares[k] = square;
            plain = plain && square > 1e-280 && square < 1e300;
            // (The least of the largest is the heap's first.)
            if (counted < largest.size()) {
                largest[counted++] = square;
                std::push_heap(largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(counted),
                               std::greater<>());
            } else if (square > largest.front()) {
                std::pop_heap(largest.begin(), largest.end(), std::greater<>());
                largest.back() = square;
                std::push_heap(largest.begin(), largest.end(), std::greater<>());
            }
        }
        const double eighth = largest.front();
        const auto length = [&](std::size_t k) {
            return lengths[k] = std::hypot(flat[k].x2 - flat[k].x1, flat[k].y2 - flat[k].y1);
        };
        const auto longer = [&](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; };
        const std::size_t tried = std::min<std::size_t>(lines.size(), 8);
        bool ordered = false;
        if (plain && lines.size() > tried) {
            std::vector<std::size_t> near;
            for (const std::size_t k : lines)
                if (squares[k] * (1 + 1e-13) >= eighth) near.push_back(k), length(k);
            std::sort(near.begin(), near.end(), longer);
            if (near.size() == tried || lengths[near[tried - 1]] > lengths[near[tried]]) {
                near.resize(tried);
                lines.swap(near);
                ordered = true;
            }
        }
        if (!ordered) {
            for (const std::size_t k : lines) length(k);
            std::partial_sort(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(tried), lines.end(), longer);
        }
        for (std::size_t k = 0; k < tried; ++k) {
            const double len = lengths[lines[k]];
            if (!(len > 0)) break;
            const FlatElement& line = flat[lines[k]];
            const double nx = -(line.y2 - line.y1) / len, ny = (line.x2 - line.x1) / len;
            double lo = 1e300, hi = -1e300;
            // (The width only grows along the chain: once it reaches the
            // narrowest so far, this line leaves that as it is.)
            for (const FlatElement& f : flat) {
                for (const double v : {f.x1 * nx + f.y1 * ny, f.x2 * nx + f.y2 * ny}) lo = std::min(lo, v), hi = std::max(hi, v);
                if (!f.line) {
                    const double c = f.cx * nx + f.cy * ny;
                    lo = std::min(lo, c - f.r), hi = std::max(hi, c + f.r);
                }
                if (hi - lo >= width) break;
            }
            width = std::min(width, hi - lo);
        }
        if (facts != nullptr) facts->acrossLines = width;
        if (!(2 * distance > width + 8 * pull)) {
            if (!simple || arcs || !(2 * distance > width - 8 * pull)) return false;
            // Within rounding of no room: the box's sides and the lines
            // tried, exactly.
            std::vector<DecPoint> across{{Decimal(1), Decimal(0)}, {Decimal(0), Decimal(1)}};
            for (std::size_t k = 0; k < tried; ++k) {
                const DecLine& seg = live[lines[k]]->seg;
                across.push_back({seg.p2.x - seg.p1.x, seg.p2.y - seg.p1.y});
            }
            return NoAreaInsideStrip(live, across, exactDistance);
        }
    }
    return clearlySimple(pull);
}

}  // namespace offset_detail

}  // namespace morv
