// Pieces and levels: cutting the joined offset into pieces and assembling the loops that keep the distance.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

// Appends to `out` the elements of `in` but those whose ends agree to 10
// decimals, giving the next element the dropped one's start (the first
// element, when it was the last) so that the chain stays joined.
void DropShortPieces(ProfileList& in, ProfileList& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const ProfileElement& w = in[i];
        if (DecEqualAt(w.seg.p1, w.seg.p2, 10)) {
            if (i + 1 < in.size()) in[i + 1].seg.p1 = w.seg.p1;
            else if (!out.empty()) out.front().seg.p1 = w.seg.p1;
            continue;
        }
        out.push_back(w);
    }
}

// The longest dead end PiecesAtDistance drops, as a share of the distance:
// the interior of a reversed arc of radius d about a concave corner, swept
// by t radians, comes nearer to the source than d by about d t^2 / 8, within
// the rounding NearSource allows (1e-7 d) while t stays below 9e-4.
constexpr double kSliver = 1e-3;

// The widest gap PiecesAtDistance bridges, as a share of 1 + the distance.
constexpr double kBridge = 1e-5;

// The pieces of a closed offset that keep the distance from the source,
// joined into closed loops, of which those on the asked side of the source
// (outside or inside) are kept, each loop in the order of its first piece:
// the choice where the crossing levels mislead (where nearly tangent pieces
// meet at points merged from different crossings, the levels can disagree
// with the geometry). A piece lies wholly on one side of the distance, as it
// is cut wherever another offset element crosses it. Nothing when the pieces
// kept do not close into loops.
//
// Where the source runs along itself (a step back along an edge and on
// again), its offset runs along itself too: pieces at the distance lie on
// the wrong side of the source (the offset of the stretch run backwards,
// inside an outline offset outwards) and lines lie on one another. Where
// the pieces do not close into loops, they are tried again without those
// (`strict`): a piece on the wrong side lies on no loop of the offset, and
// of lines on one another the one that holds the others is enough.
std::optional<ProfileList> PiecesAtDistance(const ProfileList& pieces, const NearSource& near, bool outside,
                                            double distance, bool strict, bool bridgeGaps, bool bridge) {
    std::vector<int32_t> kept;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].compsw) continue;  // runs backwards over the offset
        // (Its middle and a point a third of the way along: a piece that
        // touches the distance at one point, where the offset of a part
        // exactly twice the distance wide closes up, has its middle there.)
        const FlatElement f = Flat(pieces[i]);
        const auto [mx, my] = Middle(f);
        const auto [tx, ty] = PointAlong(f, 1.0 / 3);
        if (near.TooNear(mx, my) || near.TooNear(tx, ty)) continue;
        if (strict && (near.Winding(mx, my) != 0) == outside) continue;
        kept.push_back(static_cast<int32_t>(i));
    }
    if (strict) {
        // Of lines lying on one another the same way, the one that holds the
        // others is kept (of equal ones the first): the search cuts them at
        // their crossings with others, not at each other's ends.
        std::vector<FlatElement> lines(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) lines[k] = Flat(pieces[static_cast<std::size_t>(kept[k])]);
        const auto holds = [&](const FlatElement& a, const FlatElement& b) {
            if (!a.line || !b.line) return false;
            const double dx = a.x2 - a.x1, dy = a.y2 - a.y1, l2 = dx * dx + dy * dy;
            const double tol = 1e-12 * (1 + std::fabs(a.x1) + std::fabs(a.y1) + std::fabs(a.x2) + std::fabs(a.y2));
            if (!(l2 > 0) || (b.x2 - b.x1) * dx + (b.y2 - b.y1) * dy <= 0) return false;
            const auto on = [&](double x, double y) {
                const double t = (x - a.x1) * dx + (y - a.y1) * dy;
                return std::fabs((x - a.x1) * dy - (y - a.y1) * dx) <= tol * std::sqrt(l2) && t >= -tol * std::sqrt(l2) &&
                       t <= l2 + tol * std::sqrt(l2);
            };
            return on(b.x1, b.y1) && on(b.x2, b.y2);
        };
        std::vector<bool> under(kept.size(), false);
        for (std::size_t i = 0; i < kept.size(); ++i)
            for (std::size_t j = 0; j < kept.size() && !under[i]; ++j)
                if (j != i && !under[j] && holds(lines[j], lines[i]) && (j < i || !holds(lines[i], lines[j])))
                    under[i] = true;
        std::size_t left = 0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (!under[i]) kept[left++] = kept[i];
        kept.resize(left);
    }
    // Once more, strictly, where the pieces do not close; and then (with
    // `bridgeGaps`, the last resort) with their gaps bridged.
    const auto open = [&]() -> std::optional<ProfileList> {
        if (!strict) return PiecesAtDistance(pieces, near, outside, distance, true, bridgeGaps);
        if (bridgeGaps && !bridge) return PiecesAtDistance(pieces, near, outside, distance, true, true, true);
        return std::nullopt;
    };
    // Bridged: the end of a kept piece that no kept piece starts at is
    // joined by a line to the nearest start within a hair of it. (Where the
    // outline's parts come a hair from each other, a piece of the offset
    // about the one may end just short of where the other's starts, as the
    // rounding of their ends put the crossing that would have cut them:
    // the tips of a crescent 1e-5 apart, whose outer loop then stayed open.)
    ProfileList withBridges;
    if (bridge) {
        withBridges = pieces;
        const double hair = kBridge * (1 + distance);
        const std::size_t n = kept.size();
        for (std::size_t a = 0; a < n; ++a) {
            const DecPoint& end = pieces[static_cast<std::size_t>(kept[a])].seg.p2;
            int32_t nearest = -1;
            double best = hair;
            for (std::size_t b = 0; b < n && best > 0; ++b) {
                const DecPoint& s = pieces[static_cast<std::size_t>(kept[b])].seg.p1;
                const double gap = s == end ? 0 : std::hypot((s.x - end.x).ToDouble(), (s.y - end.y).ToDouble());
                if (gap <= best) best = gap, nearest = kept[b];
            }
            if (nearest < 0 || best == 0) continue;
            ProfileElement line = pieces[static_cast<std::size_t>(kept[a])];
            line.isline = true;
            line.center = {};
            line.sweep = Decimal();
            line.seg.p1 = end;
            line.seg.p2 = pieces[static_cast<std::size_t>(nearest)].seg.p1;
            kept.push_back(static_cast<int32_t>(withBridges.size()));
            withBridges.push_back(line);
        }
    }
    const ProfileList& all = bridge ? withBridges : pieces;
    // Follow every kept piece to the one that starts where it ends.
    std::multimap<std::pair<double, double>, int32_t> starts, ends;
    auto key = [](const DecPoint& p) { return std::make_pair(p.x.ToDouble(), p.y.ToDouble()); };
    for (int32_t i : kept) {
        const ProfileElement& p = all[static_cast<std::size_t>(i)];
        starts.emplace(key(p.seg.p1), i);
        ends.emplace(key(p.seg.p2), i);
    }
    // Dead ends: a piece that no kept piece continues, or that none leads
    // to, lies on no loop. Such pieces are the slivers that stay within the
    // rounding of the distance test (a short piece next to a reversed one,
    // a few tenths of a degree of arc about a concave corner): longer ones
    // mean the pieces do not close, and the offset is not found.
    std::vector<bool> dropped(all.size(), false);
    // Whether a piece not dropped starts (or ends) at p.
    auto linked = [&](const std::multimap<std::pair<double, double>, int32_t>& at, const DecPoint& p, bool start) {
        const auto [lo, hi] = at.equal_range(key(p));
        for (auto it = lo; it != hi; ++it) {
            const std::size_t k = static_cast<std::size_t>(it->second);
            if (!dropped[k] && (start ? all[k].seg.p1 : all[k].seg.p2) == p) return true;
        }
        return false;
    };
    for (bool again = true; again;) {
        again = false;
        for (int32_t i : kept) {
            const ProfileElement& p = all[static_cast<std::size_t>(i)];
            if (dropped[static_cast<std::size_t>(i)] ||
                (linked(starts, p.seg.p2, true) && linked(ends, p.seg.p1, false)))
                continue;
            // (Its length: an arc of all but a whole turn has a short chord.)
            const FlatElement f = Flat(p);
            const double length = f.line ? std::hypot(f.x2 - f.x1, f.y2 - f.y1) : f.r * std::fabs(f.sweep);
            if (!(length < kSliver * distance)) return open();  // an open end
            dropped[static_cast<std::size_t>(i)] = true;
            again = true;
        }
    }
    std::erase_if(kept, [&](int32_t i) { return dropped[static_cast<std::size_t>(i)]; });
    std::vector<bool> used(all.size(), false);
    ProfileList loops, loop;
    for (int32_t first : kept) {
        if (used[static_cast<std::size_t>(first)]) continue;
        const DecPoint start = all[static_cast<std::size_t>(first)].seg.p1;
        loop.clear();
        for (int32_t at = first;;) {
            used[static_cast<std::size_t>(at)] = true;
            loop.push_back(all[static_cast<std::size_t>(at)]);
            const DecPoint& end = loop.back().seg.p2;
            if (end == start) break;
            int32_t next = -1;
            const auto [lo, hi] = starts.equal_range(key(end));
            for (auto it = lo; it != hi; ++it) {
                const std::size_t k = static_cast<std::size_t>(it->second);
                if (!used[k] && !dropped[k] && all[k].seg.p1 == end && (next < 0 || it->second < next))
                    next = it->second;
            }
            if (next < 0) return open();  // an open end
            at = next;
        }
        const auto [mx, my] = Middle(Flat(loop.front()));
        if ((near.Winding(mx, my) != 0) == outside) continue;
        ProfileList joined;
        DropShortPieces(loop, joined);
        loops.insert(loops.end(), joined.begin(), joined.end());
    }
    return loops;
}

// Where the offset `result` of the closed `source` by `distance` (signed:
// positive to the right) misses a stretch of the true offset: a loop left
// out where the pieces' levels or a whole offset taken as it stands said
// nothing of it (where the outline touches itself at a cusp a hair across).
// Every source element's middle, moved by the distance to the offset side,
// lies on the true offset where the distance from the whole source keeps
// growing beyond it (a thousandth of the distance further on, no part of
// the source is nearer than half of that further): between the two points
// the true offset passes, and the result must pass within that. The first
// point missed, if any, on the asked side (`outside` the source or in it).
// (`kept` as NearSource takes it.)
std::optional<std::pair<double, double>> MissedOffset(const ProfileList& source, const ProfileList& result,
                                                      const Decimal& distance, bool outside,
                                                      std::vector<FlatElement>* kept) {
    constexpr double kBeyond = 1e-3;
    const double d = Abs(distance).ToDouble(), s = distance.IsNegative() ? -1 : 1;
    const NearSource farther(source, d * (1 + kBeyond / 2), true, kept);
    std::optional<NearSource> onResult;
    for (const ProfileElement& e : source) {
        if (e.skip || !e.cut) continue;
        const FlatElement f = Flat(e);
        const auto [mx, my] = Middle(f);
        // The normal to the right of the way the element runs at its middle.
        double nx = 0, ny = 0;
        if (f.line) {
            const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, l = std::hypot(dx, dy);
            if (!(l > 0)) continue;
            nx = dy / l, ny = -dx / l;
        } else {
            if (!(f.r > 0)) continue;
            const double ux = (mx - f.cx) / f.r, uy = (my - f.cy) / f.r;
            const double out = f.sweep > 0 ? -1 : 1;  // positive sweeps run clockwise: their right is inwards
            nx = out * ux, ny = out * uy;
            // (Towards the centre, an arc no wider than the distance collapses.)
            if (out * s < 0 && !(f.r > d * (1 + 2 * kBeyond))) continue;
        }
        const double px = mx + s * d * nx, py = my + s * d * ny;
        if (farther.TooNear(px + s * kBeyond * d * nx, py + s * kBeyond * d * ny)) continue;
        if (!onResult) onResult.emplace(result, 2 * kBeyond * d);
        // (Where the source runs back along itself, the side of an element
        // is not the side of the source: the point must lie outside it for
        // an offset outwards, inside for one inwards.)
        if (!onResult->TooNear(px, py) && (farther.Winding(px, py) == 0) == outside) return std::make_pair(px, py);
    }
    return std::nullopt;
}

}  // namespace offset_detail

void OffsetEngine::CutIntoPieces(const SearchShape* joinedShapes, const KnownPairs* pairs) {
    // The joined chain becomes the work list; the list it leaves behind
    // takes the pieces.
    ProfWork.swap(ProfOutput);
    ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
    ProfWorkEmpty = false;
    FindIntersects(joinedShapes, pairs);
    SortSplitsByElement(Crossings);
    DecomposeChain();
}

int32_t OffsetEngine::PieceLevels() {
    SortSplitsByPoint(PieceEnds);
    PieceDirectionsAndLevels(PieceEnds, ProfOutput, EndsPending);

    // The crossing level of every piece, walking the pieces in order. Every
    // piece has one start and one end record (as DecomposeChain makes them):
    // the level of the start of piece i goes to 2i, of its end to 2i + 1.
    ShortOrLong<int32_t, 2 * kShortListMax> levels(PieceEnds.size());
    std::fill_n(levels.data(), PieceEnds.size(), 0);
    for (const SplitRecord& r : PieceEnds) levels[2 * static_cast<std::size_t>(r.elem) + (r.flag ? 1 : 0)] = r.level;
    // A piece starts a run of pieces that go on into each other where more
    // than the end of one and the start of the next meet at its start: at a
    // crossing (or a touch). Along a run the level stays, and so does
    // whether it keeps the distance from the source.
    StartsAtCrossing.assign(ProfOutput.size(), 0);
    for (std::size_t first = 0; first < PieceEnds.size();) {
        std::size_t last = first + 1;
        while (last < PieceEnds.size() && PieceEnds[last].pt == PieceEnds[first].pt) ++last;
        if (last - first != 2 || PieceEnds[first].flag == PieceEnds[first + 1].flag)
            for (std::size_t k = first; k < last; ++k)
                if (!PieceEnds[k].flag) StartsAtCrossing[static_cast<std::size_t>(PieceEnds[k].elem)] = 1;
        first = last;
    }
    const int s = Sgn(OffsetDist);
    int32_t level = 100 * s;
    ProfOutput[0].color = level;
    int32_t extreme = level;
    for (std::size_t i = 1; i < ProfOutput.size(); ++i) {
        level += levels[2 * i] - levels[2 * i - 1];
        ProfOutput[i].color = level;
        extreme = s == 1 ? std::min(extreme, level) : std::max(extreme, level);
    }
    return extreme;
}

bool OffsetEngine::KeepLevel(int32_t level) {
    ProfWork.clear();
    ProfWorkEmpty = true;
    Probes.clear();
    for (std::size_t i = 0; i < ProfOutput.size(); ++i) {
        const ProfileElement& p = ProfOutput[i];
        if (p.color != level) continue;
        // The middle of the first kept piece of every run.
        if (Probes.empty() || StartsAtCrossing[i]) Probes.push_back(Middle(Flat(p)));
        if (p.compsw && CompDebug != stS3) {
            ProfWork.clear();
            ProfWorkEmpty = true;
            return false;
        }
        // As AdjTchain appends, the element filled at once.
        ProfWork.push_back(p);
        ProfWork.back().color = 0;
        ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
        ProfWorkEmpty = false;
    }
    return true;
}

}  // namespace morv
