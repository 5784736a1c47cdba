// Cutting the offset elements into pieces at their meeting points, and the
// crossing levels of the pieces at every point.
#include <algorithm>
#include <cmath>

#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_sort.h"

namespace morv {

double DecArcDepartAng(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2,
                       const Decimal& cx, const Decimal& cy, const Decimal& sweep, bool atEnd) {
    MORV_TRACE("DecArcDepartAng");
    const int s = Sgn(sweep);
    if (!atEnd) {
        const DecPoint t = DecPointOffset(x1, y1, cx, cy, -s);
        return DecGetAbsAngle(t.x, t.y, x1, y1);
    }
    const DecPoint t = DecPointOffset(x2, y2, cx, cy, s);
    return DecGetAbsAngle(t.x, t.y, x2, y2);
}

bool SameDirection(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    if (d > 180) d = 360 - d;
    return d < 1e-6;
}

double LeavingDirection(const ProfileElement& p, bool atEnd) {
    if (!p.isline) {
        // An arc piece whose end the offset put on its centre (or so near
        // that the square of the distance is 0) has no tangent there: it
        // leaves along its chord, as a line would (the division by that
        // distance failed, and the offset was refused naming no place).
        const DecPoint& at = atEnd ? p.seg.p2 : p.seg.p1;
        const Decimal dx = at.x - p.center.x, dy = at.y - p.center.y;
        if (!(dy * dy + dx * dx).IsZero())
            return DecArcDepartAng(p.seg.p1.x, p.seg.p1.y, p.seg.p2.x, p.seg.p2.y, p.center.x, p.center.y, p.sweep,
                                   atEnd);
    }
    return atEnd ? DecGetAbsAngle(p.seg.p1.x, p.seg.p1.y, p.seg.p2.x, p.seg.p2.y)
                 : DecGetAbsAngle(p.seg.p2.x, p.seg.p2.y, p.seg.p1.x, p.seg.p1.y);
}

namespace {

// Gives every point of Crossings that lies within 5e-11 of another in x and
// in y the point of the first record of its cluster, so that pieces meet
// exactly where their elements cross and no piece of (nearly) zero length is
// made: the same crossing reached through different elements can differ in
// the last of its 28 digits.
void MergeNearPoints(SplitRecordList& list) {
    const std::size_t count = list.size();
    // The points by x, with their doubles and indices. Points of equal x may
    // come in any order: the clusters are the same.
    struct Near {
        double x, y;
        uint32_t at;
    };
    ShortOrLong<Near, kShortListMax> byX(count);
    ShortOrLong<uint32_t, kShortListMax> root(count);
    std::size_t n = 0;  // points in byX
    for (std::size_t k = 0; k < count; ++k) {
        root[k] = static_cast<uint32_t>(k);
        // The end of one element and the start of the next share their
        // point. A point the record before has to the digit meets what that
        // one meets: it joins that one's cluster and is not searched again.
        // (Alone, it keeps its point, which is that one's.)
        if (k > 0 && list[k].pt.x.Identical(list[k - 1].pt.x) && list[k].pt.y.Identical(list[k - 1].pt.y)) {
            root[k] = static_cast<uint32_t>(k - 1);
            continue;
        }
        byX[n++] = Near{list[k].pt.x.ToDouble(), list[k].pt.y.ToDouble(), static_cast<uint32_t>(k)};
    }
    std::sort(byX.data(), byX.data() + n, [](const Near& a, const Near& b) { return a.x < b.x; });
    auto find = [&](uint32_t k) {
        while (root[k] != k) k = root[k] = root[root[k]];
        return k;
    };
    // The window in double is wide enough for the rounding of the conversion.
    const double window = kBeyondEndTolerance + 1e-15 * (n ? std::max(std::fabs(byX[0].x), std::fabs(byX[n - 1].x)) : 0);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n && byX[b].x - byX[a].x <= window; ++b) {
            // So is the window in y: points further apart in y stay apart.
            const double ya = byX[a].y, yb = byX[b].y;
            if (std::fabs(ya - yb) > kBeyondEndTolerance + 1e-15 * std::max(std::fabs(ya), std::fabs(yb))) continue;
            const DecPoint& p = list[byX[a].at].pt;
            const DecPoint& q = list[byX[b].at].pt;
            if (p == q || !WithinEndTolerance(p, q)) continue;
            const uint32_t ra = find(byX[a].at), rb = find(byX[b].at);
            if (ra < rb) root[rb] = ra;
            else if (rb < ra) root[ra] = rb;
        }
    }
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t r = find(k);
        if (r != k) list[k].pt = list[r].pt;
    }
}

// Directions in double from the exact differences are within this many
// degrees of LeavingDirection's (which rounds to 15 digits on its way).
constexpr double kQuickDirectionError = 1e-9;

// A direction in degrees, 0 to 360.
double Degrees(double dy, double dx) {
    double a = std::atan2(dy, dx) * 180 / 3.14159265358979323846;
    if (a < 0) a += 360;
    return a;
}

// The radius of an arc to a point: the exact difference from the centre in
// double, and its length. A crossing inside an arc ends one piece and starts
// the next, about the same centre: it is made once for both.
struct Radial {
    double rx, ry, length;
};

Radial RadialAt(const DecPoint& at, const DecPoint& centre) {
    const double rx = (at.x - centre.x).ToDouble(), ry = (at.y - centre.y).ToDouble();
    return {rx, ry, std::hypot(rx, ry)};
}

// LeavingDirection in double: the direction of the exact difference of the
// ends for a line (in DecomposeChain), of the exact radius turned by a right
// angle for an arc (here, from the radius at the start, atEnd false, or at
// the end). Arcs without sweep or radius take LeavingDirection itself.
double ArcLeaving(const ProfileElement& p, const Radial& r, bool atEnd) {
    if (p.sweep.IsZero() || r.length < 1e-9) return LeavingDirection(p, atEnd);
    // Clockwise travel turns the radius by -90 degrees; backwards from the
    // end, or counter-clockwise, by +90.
    const bool minus = (p.sweep > 0) != atEnd;
    return Degrees(minus ? -r.rx : r.rx, minus ? r.ry : -r.ry);
}

// The signed curvature with which an arc piece leaves its start, from the
// radius there; backwards from its end it is the opposite.
double ArcBend(const ProfileElement& p, const Radial& start) {
    if (p.sweep.IsZero()) return 0;
    const double r = start.length;
    if (r == 0) return 0;
    return p.sweep > 0 ? -1 / r : 1 / r;  // a clockwise arc turns right
}

// Orders the records of one point by direction and curvature, ties in the
// order the records were made (the start and then the end record of every
// piece), as sorting the whole list by point, direction and curvature does.
void SortByLeaving(SplitRecordList::iterator first, SplitRecordList::iterator last) {
    std::sort(first, last, [](const SplitRecord& a, const SplitRecord& b) {
        if (a.dist < b.dist) return true;
        if (b.dist < a.dist) return false;
        if (a.bend != b.bend) return a.bend < b.bend;
        return 2 * a.elem + a.flag < 2 * b.elem + b.flag;
    });
}

}  // namespace

namespace {

// The end (one past) of the records at the point of record `first`.
std::size_t PointEnd(const SplitRecordList& list, std::size_t first) {
    std::size_t last = first + 1;
    while (last < list.size() && SamePoint(list[last].pt, list[first].pt)) ++last;
    return last;
}

// A point of one start and one end record (where a piece goes on, or a join
// turns back along the piece before it) gives both the level 0 in either
// order: SplitLevels needs no directions there.
bool GoesOn(const SplitRecordList& list, std::size_t first, std::size_t last) {
    return last - first == 2 && list[first].flag != list[first + 1].flag;
}

// ResolveNearDirections at the point of the records [first, last).
void ResolvePoint(SplitRecordList& list, std::size_t first, std::size_t last, const ProfileList& pieces) {
    auto direction = [&](std::size_t k) { return list[k].dist.AsDouble(); };
    // Directions apart by more than twice the error, and none so near 0 or
    // 360 that the exact one could lie across, are ordered as the exact ones
    // and differ as they do. The others (those near a neighbour, or near 0
    // or 360) get their exact directions. A direction of exactly 0 comes
    // from a difference of exactly 0 and is exact already.
    const double gap = 2 * kQuickDirectionError;
    auto wraps = [&](std::size_t k) { return (direction(k) > 0 && direction(k) < gap) || direction(k) > 360 - gap; };
    bool near = false;
    ShortOrLong<char, 16> exact(last - first);  // a flag a record
    std::fill_n(exact.data(), last - first, char{0});
    for (std::size_t k = first; k < last; ++k) {
        if (!wraps(k)) continue;
        exact[k - first] = 1;
        near = true;
    }
    for (std::size_t k = first + 1; k < last; ++k) {
        if (direction(k) - direction(k - 1) > gap) continue;
        exact[k - first] = exact[k - 1 - first] = 1;
        near = true;
    }
    if (!near) return;
    for (std::size_t k = first; k < last; ++k)
        if (exact[k - first]) list[k].dist = LeavingDirection(pieces[static_cast<std::size_t>(list[k].elem)], list[k].flag);
    SortByLeaving(list.begin() + static_cast<std::ptrdiff_t>(first), list.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace

void ResolveNearDirections(SplitRecordList& list, const ProfileList& pieces) {
    for (std::size_t first = 0, last; first < list.size(); first = last) {
        last = PointEnd(list, first);
        if (!GoesOn(list, first, last)) ResolvePoint(list, first, last, pieces);
    }
}

void OffsetEngine::DecomposeChain() {
    MORV_TRACE("DecomposeChain");
    ProfOutput.clear();
    PieceEnds.clear();
    if (Crossings.empty()) return;
    Crossings[0].dist = 0;
    MergeNearPoints(Crossings);
    ProfOutput.reserve(Crossings.size());
    PieceEnds.reserve(2 * Crossings.size());
    EndsPending.clear();
    EndsPending.reserve(2 * Crossings.size());
    // The radius at the last crossing made, about the centre of its element.
    Radial held{};
    std::size_t heldAt = Crossings.size();  // none yet
    for (std::size_t k = 1; k < Crossings.size(); ++k) {
        const SplitRecord& rec = Crossings[k];
        const SplitRecord& prev = Crossings[k - 1];
        if (rec.dist.IsDecimal() ? rec.dist.AsDecimal().IsZero() : rec.dist.AsDouble() == 0) continue;
        if (rec.pt == prev.pt) continue;  // no piece of zero length
        const ProfileElement& source = ProfWork[static_cast<std::size_t>(rec.elem)];
        const int32_t n = static_cast<int32_t>(ProfOutput.size());
        ProfileElement& piece = ProfOutput.emplace_back(source);
        piece.seg.p1 = prev.pt;
        piece.seg.p2 = rec.pt;
        PieceEnds.resize(PieceEnds.size() + 2);
        SplitRecord& start = PieceEnds[PieceEnds.size() - 2];
        SplitRecord& end = PieceEnds.back();
        start.elem = n;
        start.pt = piece.seg.p1;
        end.elem = n;
        end.pt = piece.seg.p2;
        end.flag = true;
        // Where an element ends and the next starts there are mostly just
        // the two records of the pieces that go on: their directions wait
        // until the points are sorted (PieceDirections).
        EndsPending.push_back(prev.flag);
        EndsPending.push_back(rec.flag);
        if (piece.isline) {
            if (prev.flag && rec.flag) continue;
            const double dx = (piece.seg.p2.x - piece.seg.p1.x).ToDouble();
            const double dy = (piece.seg.p2.y - piece.seg.p1.y).ToDouble();
            if (!prev.flag) start.dist = Degrees(dy, dx);
            if (!rec.flag) end.dist = Degrees(-dy, -dx);
            continue;
        }
        // From an element's start (the double 0) the difference is the
        // position itself: x - 0 keeps x's coefficient and scale.
        const bool fromStart = !prev.dist.IsDecimal() && prev.dist.AsDouble() == 0 && rec.dist.IsDecimal();
        const Decimal diff = fromStart ? rec.dist.AsDecimal() : (rec.dist - prev.dist).AsDecimal();
        piece.sweep = Sgn(diff) != Sgn(source.sweep) ? -diff : diff;
        if (prev.flag && rec.flag) continue;
        // The curvature of either record comes from the radius at the start.
        const Radial from = heldAt == k - 1 && Crossings[heldAt].elem == rec.elem ? held : RadialAt(prev.pt, source.center);
        if (!prev.flag) start.dist = ArcLeaving(piece, from, false);
        start.bend = ArcBend(piece, from);
        end.bend = start.bend == 0 ? 0 : -start.bend;
        if (rec.flag) continue;
        held = RadialAt(rec.pt, source.center);
        heldAt = k;
        end.dist = ArcLeaving(piece, held, true);
    }
    // The crossings are used up: their memory serves the steps that follow.
    SplitRecordList().swap(Crossings);
}

namespace {

// PieceDirections at the point of the records [first, last).
void DirectionsAtPoint(SplitRecordList& list, std::size_t first, std::size_t last, const ProfileList& pieces,
                       const std::vector<uint8_t>& pending) {
    if (GoesOn(list, first, last)) return;
    auto waits = [&](const SplitRecord& r) { return pending[2 * static_cast<std::size_t>(r.elem) + (r.flag ? 1 : 0)] != 0; };
    bool made = false;
    for (std::size_t k = first; k < last; ++k) {
        SplitRecord& r = list[k];
        if (!waits(r)) continue;
        const ProfileElement& p = pieces[static_cast<std::size_t>(r.elem)];
        made = true;
        if (p.isline) {
            const double dx = (p.seg.p2.x - p.seg.p1.x).ToDouble();
            const double dy = (p.seg.p2.y - p.seg.p1.y).ToDouble();
            r.dist = r.flag ? Degrees(-dy, -dx) : Degrees(dy, dx);
            continue;
        }
        const Radial from = RadialAt(p.seg.p1, p.center);
        const double bend = ArcBend(p, from);
        if (!r.flag) {
            r.dist = ArcLeaving(p, from, false);
            r.bend = bend;
            continue;
        }
        r.dist = ArcLeaving(p, RadialAt(p.seg.p2, p.center), true);
        r.bend = bend == 0 ? 0 : -bend;
    }
    if (made) SortByLeaving(list.begin() + static_cast<std::ptrdiff_t>(first), list.begin() + static_cast<std::ptrdiff_t>(last));
    ResolvePoint(list, first, last, pieces);
}

}  // namespace

void PieceDirections(SplitRecordList& list, const ProfileList& pieces, const std::vector<uint8_t>& pending) {
    for (std::size_t first = 0, last; first < list.size(); first = last) {
        last = PointEnd(list, first);
        DirectionsAtPoint(list, first, last, pieces, pending);
    }
}

namespace {

// Two records leave their point the same way: the same direction and, for
// tangent pieces, the same curvature.
bool SameLeaving(const SplitRecord& a, const SplitRecord& b) { return a.dist == b.dist && a.bend == b.bend; }

// SplitLevels at the point of the records [first, last).
void LevelsAtPoint(SplitRecordList& list, std::size_t first, std::size_t last) {
    int32_t c = 0;
    for (std::size_t k = first; k < last; ++k) {
        list[k].count = c;
        if (k + 1 < last && !SameLeaving(list[k + 1], list[k])) {
            int32_t s = 0;
            for (std::size_t m = k + 1; m < last && SameLeaving(list[m], list[k + 1]); ++m) s += list[m].flag ? 1 : -1;
            if (s > 0) --c;
            else if (s < 0) ++c;
        }
    }
    int32_t lowest = 999;
    for (std::size_t k = first; k < last; ++k) lowest = std::min(lowest, list[k].count);
    for (std::size_t t = first; t < last; ++t) {
        std::size_t u = t;
        if (!list[t].flag) u = t == first ? last - 1 : t - 1;
        list[t].level = list[u].count - lowest;
    }
}

}  // namespace

void OffsetEngine::SplitLevels() {
    for (std::size_t first = 0, last; first < PieceEnds.size(); first = last) {
        last = PointEnd(PieceEnds, first);
        LevelsAtPoint(PieceEnds, first, last);
    }
}

void PieceDirectionsAndLevels(SplitRecordList& list, const ProfileList& pieces, const std::vector<uint8_t>& pending) {
    // Ordering within a point keeps its records together: one pass finds
    // every point once for both steps.
    for (std::size_t first = 0, last; first < list.size(); first = last) {
        last = PointEnd(list, first);
        DirectionsAtPoint(list, first, last, pieces, pending);
        LevelsAtPoint(list, first, last);
    }
}

}  // namespace morv
