// Pieces and levels: cutting the joined offset into pieces and assembling the loops that keep the distance.
#include <numbers>
#include <tuple>

#include "toolpath/exact_path.h"
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

// Appends to `out` the elements of `in` but those whose ends agree to 10
// decimals, giving the next element the dropped one's start (the first
// element, when it was the last) so that the chain stays joined.
void DropShortPieces(ProfileList& in, ProfileList& out) { DropShortPieces(in, out, nullptr); }

namespace {

// (Where `rough` holds each element's ends as doubles within a few units in
// their last place, x1, y1, x2, y2: ends further apart by them than 1e-10
// in x or in y, by more than 1e-14 of their magnitudes (far above their
// rounding), lie more than 1e-10 apart, and values rounding alike to 10
// decimals lie closer: such an element is kept without the test, unless
// the one before it was dropped and its start moved.)
// (`keep(i)` takes element i as it stands then; `first()` is the first
// taken so far, nullptr before any.)
template <class Keep, class First>
void DropShortPiecesBy(ProfileList& in, const std::array<double, 4>* rough, Keep keep, First first) {
    const auto apart = [](double a, double b) { return std::fabs(a - b) > 1e-10 + 1e-14 * (std::fabs(a) + std::fabs(b)); };
    bool moved = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const ProfileElement& w = in[i];
        const bool clearlyLong =
            rough != nullptr && !moved && (apart(rough[i][0], rough[i][2]) || apart(rough[i][1], rough[i][3]));
        moved = false;
        if (!clearlyLong && DecEqualAt(w.seg.p1, w.seg.p2, 10)) {
            if (i + 1 < in.size()) in[i + 1].seg.p1 = w.seg.p1, moved = true;
            else if (ProfileElement* f = first()) f->seg.p1 = w.seg.p1;
            continue;
        }
        keep(i);
    }
}

}  // namespace

void DropShortPieces(ProfileList& in, ProfileList& out, const std::array<double, 4>* rough) {
    out.clear();
    out.reserve(in.size());
    DropShortPiecesBy(
        in, rough, [&](std::size_t i) { out.push_back(in[i]); },
        [&]() { return out.empty() ? nullptr : &out.front(); });
}

void DropShortPiecesInPlace(ProfileList& list, const std::array<double, 4>* rough) {
    std::size_t kept = 0;
    DropShortPiecesBy(
        list, rough,
        [&](std::size_t i) {
            if (kept != i) list[kept] = list[i];
            ++kept;
        },
        [&]() { return kept == 0 ? nullptr : &list.front(); });
    list.resize(kept);
}

namespace {

// The length of a piece, in double (an arc of all but a whole turn has a
// short chord, not a short length).
double Length(const FlatElement& f) { return f.line ? std::hypot(f.x2 - f.x1, f.y2 - f.y1) : f.r * std::fabs(f.sweep); }
double Length(const ProfileElement& p) { return Length(Flat(p)); }

// Of every element of `loops`, whether it ends the loop it belongs to: its
// end meets the start of the stretch of joined elements it belongs to (a
// loop a pass splits off may stand between two elements of another, and
// the next loop may start where one ends).
std::vector<char> LoopEnds(const ProfileList& loops) {
    std::vector<char> closes(loops.size());
    for (std::size_t k = 0, from = 0; k < loops.size(); ++k) {
        if (k > 0 && !(loops[k - 1].seg.p2 == loops[k].seg.p1)) from = k;
        closes[k] = loops[k].seg.p2 == loops[from].seg.p1;
        if (closes[k]) from = k + 1;
    }
    return closes;
}

// Whether element k of `loops` goes on from the one before it, in the same
// loop.
bool GoesOn(const ProfileList& loops, const std::vector<char>& closes, std::size_t k) {
    return k > 0 && k < loops.size() && !closes[k - 1] && loops[k - 1].seg.p2 == loops[k].seg.p1;
}

// A cutting element of a pass, not a fold left or a join to be worked out.
bool PlainMove(const ProfileElement& e) { return !e.skip && e.cut && !e.compsw && !e.sweepDue; }

}  // namespace

// Of `loops`, every line shorter than kSliverPiece, but not a short fold,
// that runs back along the line before it, ending on it within
// kSliverRunWidth, and is gone on from: the line before ends where the step
// back ends, and the step is dropped. Where a fold between two offsets
// meeting nearly tangent is left with its sides a hair past each other (too
// far apart for a short fold, too nearly parallel for their meeting to be
// found), the gap between them is bridged by such a step; the next pass of
// a pocket goes round both of its ends, a bubble of the pass's step that
// grows pass by pass out of the pocket, and the pocket is refused. (A step
// as short as a short fold is ironed out by the next offset, as such folds
// are.)
void DropBackSteps(ProfileList& loops) {
    const std::vector<char> closes = LoopEnds(loops);
    const std::size_t n = loops.size();
    std::vector<char> dropped(n);
    bool any = false;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const ProfileElement& e = loops[k];
        ProfileElement& before = loops[k - 1];
        if (!e.isline || !PlainMove(e) || !before.isline || !PlainMove(before) || dropped[k - 1] ||
            !GoesOn(loops, closes, k) || !GoesOn(loops, closes, k + 1))
            continue;
        const FlatElement f = Flat(e), b = Flat(before);
        const double ex = f.x2 - f.x1, ey = f.y2 - f.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
        const double step = std::hypot(ex, ey), l2 = bx * bx + by * by;
        if (!(step < kSliverPiece) || ShortFold(e) || !(l2 > step * step) || !(ex * bx + ey * by < 0)) continue;
        // Where along the line before the step ends, and how far off it.
        const double t = ((f.x2 - b.x1) * bx + (f.y2 - b.y1) * by) / l2;
        if (!(t > 0 && t < 1) ||
            !(std::fabs((f.x2 - b.x1) * by - (f.y2 - b.y1) * bx) / std::sqrt(l2) <= kSliverRunWidth))
            continue;
        before.seg.p2 = e.seg.p2;
        dropped[k] = 1;
        any = true;
    }
    if (!any) return;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (!dropped[k]) loops[kept++] = std::move(loops[k]);
    loops.resize(kept);
}

// Of `loops`, each run of three or more joined elements shorter than
// kSliverPiece that keeps within kSliverRunWidth of the line from its start
// to its end becomes that line. A pocket's passes offset the pass before
// them: where three or more offsets crossed nearly at one point, a pass
// keeps a few such pieces, the next pass keeps their offsets and adds its
// own, and hundreds of moves shorter than kSliverPiece pile up pass by pass
// (on parts whose edges are drawn as flat arcs). The line takes the run's
// own end points, so the loop stays joined, and lies within the width of
// every point of the run. (A loop a pass splits off may stand between two
// elements of another, and two loops may touch where one ends and the
// next starts: a run goes on only where one element ends at the start of
// the next, never past the end of a loop, and never closes one.)
void MergeSliverRuns(ProfileList& loops) {
    // At most this many elements make one run (a pass may hold thousands
    // of slivers). Two short pieces side by side are common where a pass's
    // elements meet nearly tangent, and are kept: the piles run to three
    // and more.
    constexpr std::size_t kLongestRun = 64, kShortestRun = 3;
    // The farthest a point of `f` lies from the segment a-b, or more.
    const auto reach = [](const FlatElement& f, double ax, double ay, double bx, double by) {
        const auto fromSegment = [&](double px, double py) {
            const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0.0;
            return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
        };
        double far = std::max(fromSegment(f.x1, f.y1), fromSegment(f.x2, f.y2));
        if (!f.line) {
            const double turn = std::fabs(f.sweep);
            far += turn <= std::numbers::pi ? f.r * (1 - std::cos(turn / 2)) : 2 * f.r;
        }
        return far;
    };
    const std::size_t n = loops.size();
    std::vector<FlatElement> flat(n);
    std::vector<char> sliver(n);
    const std::vector<char> closes = LoopEnds(loops);
    bool any = false;
    for (std::size_t k = 0; k < n; ++k) {
        const ProfileElement& e = loops[k];
        if (!PlainMove(e)) continue;
        // (No element is shorter than its chord; arcs of more than a half
        // turn are left as they are.)
        const double chord =
            std::hypot(e.seg.p2.x.ToDouble() - e.seg.p1.x.ToDouble(), e.seg.p2.y.ToDouble() - e.seg.p1.y.ToDouble());
        if (!(chord < kSliverPiece) || (!e.isline && !(std::fabs(e.sweep.ToDouble()) <= 180))) continue;
        flat[k] = Flat(e);
        sliver[k] = Length(flat[k]) < kSliverPiece;
        any = any || (sliver[k] && k > 0 && sliver[k - 1]);
    }
    if (!any) return;
    ProfileList out;
    out.reserve(n);
    for (std::size_t k = 0; k < n;) {
        // The longest run from k that stays within the width.
        std::size_t end = k;
        for (std::size_t j = k + 1; sliver[k] && j < n && j - k < kLongestRun && sliver[j] &&
                                    GoesOn(loops, closes, j) && !(loops[j].seg.p2 == loops[k].seg.p1);
             ++j) {
            const FlatElement& a = flat[k];
            const FlatElement& b = flat[j];
            bool within = true;
            for (std::size_t m = k; m <= j && within; ++m)
                within = reach(flat[m], a.x1, a.y1, b.x2, b.y2) <= kSliverRunWidth;
            if (within) end = j;
        }
        if (end < k + kShortestRun - 1) {
            out.push_back(loops[k++]);
            continue;
        }
        ProfileElement line = loops[k];
        line.isline = true;
        line.seg.p2 = loops[end].seg.p2;
        line.center = DecPoint{};
        line.sweep = Decimal();
        out.push_back(line);
        k = end + 1;
    }
    loops.swap(out);
}

// The widest gap PiecesAtDistance bridges, as a share of 1 + the distance;
// the most piece starts it looks at within that of one end.
constexpr double kBridge = 1e-5;
constexpr std::size_t kCloud = 64;

// A piece of an offset is cut at every crossing the search finds, but where
// an element only touches another (an arc tangent to a line at the arc's
// end), the rounding of the exact test may find no point, and the piece
// runs on past the touch, partly nearer to the source than the distance
// and partly not: cut there, the pieces may close into loops.
bool CutAtTouchingEnds(const ProfileList& pieces, ProfileList& out) {
    const std::size_t n = pieces.size();
    if (n < 2) return false;
    std::vector<FlatElement> flat(n);
    std::vector<std::array<double, 4>> boxes(n);
    std::array<double, 4> bounds{1e300, 1e300, -1e300, -1e300};
    const auto tolerance = [](double x, double y) { return 1e-9 * (1 + std::fabs(x) + std::fabs(y)); };
    for (std::size_t i = 0; i < n; ++i) {
        flat[i] = Flat(pieces[i]);
        std::array<double, 4> b = ElementBox(flat[i]);
        const double m =
            tolerance(std::max(std::fabs(b[0]), std::fabs(b[2])), std::max(std::fabs(b[1]), std::fabs(b[3])));
        b = {b[0] - m, b[1] - m, b[2] + m, b[3] + m};
        if (!std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v) && std::fabs(v) < 1e15; }))
            return false;
        boxes[i] = b;
        bounds = {std::min(bounds[0], b[0]), std::min(bounds[1], b[1]), std::max(bounds[2], b[2]),
                  std::max(bounds[3], b[3])};
    }
    BoxGrid grid;
    grid.Build(boxes, bounds);
    // Of every piece cut: where along it (in double, a share of a line, the
    // angle turned along an arc) and the end that cuts it.
    struct Touch {
        std::size_t piece;
        double along;
        const DecPoint* at;
    };
    std::vector<Touch> touches;
    for (std::size_t k = 0; k < n; ++k) {
        for (const DecPoint* end : {&pieces[k].seg.p1, &pieces[k].seg.p2}) {
            const double px = end->x.ToDouble(), py = end->y.ToDouble();
            const double tol = tolerance(px, py);
            grid.Any(px, py, [&](std::size_t i) {
                const std::array<double, 4>& b = boxes[i];
                if (i == k || px < b[0] || px > b[2] || py < b[1] || py > b[3]) return false;
                const FlatElement& f = flat[i];
                // Clear of both ends of the piece, by more than the rounding.
                if (std::hypot(px - f.x1, py - f.y1) <= 10 * tol || std::hypot(px - f.x2, py - f.y2) <= 10 * tol)
                    return false;
                double along = 0;
                if (f.line) {
                    const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, l2 = dx * dx + dy * dy;
                    if (!(l2 > 0)) return false;
                    along = ((px - f.x1) * dx + (py - f.y1) * dy) / l2;
                    if (!(along > 0 && along < 1) ||
                        std::fabs((px - f.x1) * dy - (py - f.y1) * dx) > tol * std::sqrt(l2))
                        return false;
                } else {
                    if (std::fabs(std::hypot(px - f.cx, py - f.cy) - f.r) > tol) return false;
                    // Turned from the start in the arc's sense (positive sweeps run clockwise).
                    double turned = f.a1 - std::atan2(py - f.cy, px - f.cx);
                    if (f.sweep < 0) turned = -turned;
                    turned = std::fmod(turned, 2 * kPi);
                    if (turned < 0) turned += 2 * kPi;
                    if (!(turned > 0 && turned < std::fabs(f.sweep))) return false;
                    along = turned;
                }
                touches.push_back({i, along, end});
                return false;
            });
        }
    }
    if (touches.empty()) return false;
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
        return a.piece != b.piece ? a.piece < b.piece : a.along < b.along;
    });
    out.clear();
    out.reserve(n + touches.size());
    std::size_t t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ProfileElement& was = pieces[i];
        std::vector<const DecPoint*> cuts;
        for (; t < touches.size() && touches[t].piece == i; ++t)
            if (cuts.empty() || !(*cuts.back() == *touches[t].at)) cuts.push_back(touches[t].at);
        if (cuts.empty()) {
            out.push_back(was);
            continue;
        }
        ProfileElement whole = was;
        if (whole.sweepDue) SettleSweep(whole);
        // Where along an arc each cut lies, exactly; the arc is left whole
        // where they do not come in order.
        std::vector<NumSlot> at{NumSlot(0.0)};
        if (!whole.isline) {
            bool inOrder = true;
            for (const DecPoint* c : cuts) {
                bool atEnd = false;
                at.push_back(PositionAlong(whole, *c, atEnd));
                inOrder = inOrder && !atEnd && at[at.size() - 2] < at.back();
            }
            at.push_back(NumSlot(Abs(whole.sweep)));
            if (!inOrder || !(at[at.size() - 2] < at.back())) {
                out.push_back(was);
                continue;
            }
        }
        for (std::size_t c = 0; c <= cuts.size(); ++c) {
            ProfileElement& e = out.emplace_back(whole);
            if (c > 0) e.seg.p1 = *cuts[c - 1];
            if (c < cuts.size()) e.seg.p2 = *cuts[c];
            if (e.isline) continue;
            const Decimal diff = (at[c + 1] - at[c]).AsDecimal();
            e.sweep = Sgn(diff) != Sgn(whole.sweep) ? -diff : diff;
        }
    }
    return true;
}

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
// (strictly, given `atDistance`: the pieces found to keep the distance the
// first time): a piece on the wrong side lies on no loop of the offset, and
// of lines on one another the one that holds the others is enough.
std::optional<ProfileList> PiecesAtDistance(const ProfileList& pieces, const NearSource& near, bool outside,
                                            double distance, const std::vector<int32_t>* atDistance, bool bridgeGaps,
                                            bool bridge) {
    const bool strict = atDistance != nullptr;
    std::vector<int32_t> kept;
    if (!strict) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].compsw) continue;  // runs backwards over the offset
            // (Its middle and a point a third of the way along: a piece that
            // touches the distance at one point, where the offset of a part
            // exactly twice the distance wide closes up, has its middle there.)
            const FlatElement f = Flat(pieces[i]);
            const auto [mx, my] = Middle(f);
            const auto [tx, ty] = PointAlong(f, 1.0 / 3);
            if (near.TooNear(mx, my) || near.TooNear(tx, ty)) continue;
            kept.push_back(static_cast<int32_t>(i));
        }
    } else {
        for (int32_t i : *atDistance) {
            const auto [mx, my] = Middle(Flat(pieces[static_cast<std::size_t>(i)]));
            if ((near.Winding(mx, my) != 0) == outside) continue;
            kept.push_back(i);
        }
    }
    const std::vector<int32_t> firstKept = strict ? std::vector<int32_t>{} : kept;
    if (strict) {
        // Of lines lying on one another the same way, the one that holds the
        // others is kept (of equal ones the first): the search cuts them at
        // their crossings with others, not at each other's ends.
        std::vector<FlatElement> lines(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) lines[k] = Flat(pieces[static_cast<std::size_t>(kept[k])]);
        const auto tolerance = [](const FlatElement& a) {
            return 1e-12 * (1 + std::fabs(a.x1) + std::fabs(a.y1) + std::fabs(a.x2) + std::fabs(a.y2));
        };
        const auto holds = [&](const FlatElement& a, const FlatElement& b) {
            if (!a.line || !b.line) return false;
            const double dx = a.x2 - a.x1, dy = a.y2 - a.y1, l2 = dx * dx + dy * dy;
            const double tol = tolerance(a);
            if (!(l2 > 0) || (b.x2 - b.x1) * dx + (b.y2 - b.y1) * dy <= 0) return false;
            const auto on = [&](double x, double y) {
                const double t = (x - a.x1) * dx + (y - a.y1) * dy;
                return std::fabs((x - a.x1) * dy - (y - a.y1) * dx) <= tol * std::sqrt(l2) && t >= -tol * std::sqrt(l2) &&
                       t <= l2 + tol * std::sqrt(l2);
            };
            return on(b.x1, b.y1) && on(b.x2, b.y2);
        };
        // A line holds another only where the other's ends lie within its
        // tolerance of it: within its box grown by twice that (four times,
        // beyond the rounding of the test). Each line is listed in the
        // cells of a grid its box covers, on the level whose cells are at
        // least half as large as the box (cells of the size of the mean box
        // on level 0, twice that on level 1, and so on); lines whose box or
        // length is not finite may hold any.
        std::vector<std::array<double, 4>> boxes(lines.size());
        std::vector<std::size_t> boxed, wide;
        double minx = 1e300, miny = 1e300, sizes = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const FlatElement& a = lines[k];
            if (!a.line) continue;
            const double m = 4 * tolerance(a), dx = a.x2 - a.x1, dy = a.y2 - a.y1;
            const std::array<double, 4> b{std::min(a.x1, a.x2) - m, std::min(a.y1, a.y2) - m, std::max(a.x1, a.x2) + m,
                                          std::max(a.y1, a.y2) + m};
            if (!std::isfinite(dx * dx + dy * dy) || !std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); }) ||
                std::max(std::fabs(b[0]), std::fabs(b[1])) > 1e15) {
                wide.push_back(k);
                continue;
            }
            boxes[k] = b;
            minx = std::min(minx, b[0]), miny = std::min(miny, b[1]);
            sizes += std::max(b[2] - b[0], b[3] - b[1]);
            boxed.push_back(k);
        }
        struct Listed {
            int level;
            int64_t i, j;
            std::size_t line;
            auto operator<=>(const Listed&) const = default;
        };
        std::vector<Listed> listed;
        const double cell0 = boxed.empty() ? 1 : std::max(sizes / static_cast<double>(boxed.size()), 1e-9);
        int levels = 0;
        const auto at = [&](double v, double lo, double cell) {
            return static_cast<int64_t>(std::floor(std::min((v - lo) / cell, 1e18)));
        };
        for (std::size_t k : boxed) {
            const std::array<double, 4>& b = boxes[k];
            int level = 0;
            double cell = cell0;
            while (std::max(b[2] - b[0], b[3] - b[1]) > 2 * cell) cell *= 2, ++level;
            levels = std::max(levels, level + 1);
            for (int64_t i = at(b[0], minx, cell); i <= at(b[2], minx, cell); ++i)
                for (int64_t j = at(b[1], miny, cell); j <= at(b[3], miny, cell); ++j) listed.push_back({level, i, j, k});
        }
        std::sort(listed.begin(), listed.end());
        std::vector<bool> under(kept.size(), false);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const auto heldBy = [&](std::size_t j) {
                return j != i && !under[j] && holds(lines[j], lines[i]) && (j < i || !holds(lines[i], lines[j]));
            };
            const FlatElement& b = lines[i];
            if (!b.line) continue;
            if (!std::isfinite(b.x1) || !std::isfinite(b.y1) || std::max(std::fabs(b.x1), std::fabs(b.y1)) > 1e15) {
                for (std::size_t j = 0; j < kept.size() && !under[i]; ++j) under[i] = heldBy(j);
                continue;
            }
            under[i] = std::any_of(wide.begin(), wide.end(), heldBy);
            double cell = cell0;
            for (int level = 0; level < levels && !under[i]; ++level, cell *= 2) {
                const Listed key{level, at(b.x1, minx, cell), at(b.y1, miny, cell), 0};
                for (auto it = std::lower_bound(listed.begin(), listed.end(), key);
                     it != listed.end() && it->level == level && it->i == key.i && it->j == key.j && !under[i]; ++it)
                    under[i] = heldBy(it->line);
            }
        }
        std::size_t left = 0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (!under[i]) kept[left++] = kept[i];
        kept.resize(left);
    }
    // Once more, strictly, where the pieces do not close; and then (with
    // `bridgeGaps`, the last resort) with their gaps bridged.
    const auto open = [&]() -> std::optional<ProfileList> {
        if (!strict) return PiecesAtDistance(pieces, near, outside, distance, &firstKept, bridgeGaps);
        if (bridgeGaps && !bridge) return PiecesAtDistance(pieces, near, outside, distance, atDistance, true, true);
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
        // The kept pieces' starts in a grid of cells a reach wide (below),
        // to find those within a hair of an end (tried in their order in
        // `kept`: the nearest, of equals the last, but the first at the
        // very end).
        std::vector<std::pair<double, double>> startAt(n);
        double widest = 0;
        for (std::size_t b = 0; b < n; ++b) {
            const DecPoint& s = pieces[static_cast<std::size_t>(kept[b])].seg.p1;
            startAt[b] = {s.x.ToDouble(), s.y.ToDouble()};
            widest = std::max({widest, std::fabs(startAt[b].first), std::fabs(startAt[b].second)});
        }
        const double cellSize = hair + 1e-9 * (1 + widest);
        const auto cellOf = [&](double v) { return std::floor(v / cellSize); };
        std::vector<std::tuple<double, double, std::size_t>> byCell(n);
        for (std::size_t b = 0; b < n; ++b) byCell[b] = {cellOf(startAt[b].first), cellOf(startAt[b].second), b};
        std::sort(byCell.begin(), byCell.end());
        std::vector<std::size_t> within;
        for (std::size_t a = 0; a < n; ++a) {
            const DecPoint& end = pieces[static_cast<std::size_t>(kept[a])].seg.p2;
            int32_t nearest = -1;
            double best = hair;
            // (Beyond the hair in x or in y, beyond it in all, the rounding
            // of the differences allowed for.)
            const double ex = end.x.ToDouble(), ey = end.y.ToDouble();
            const double reachX = hair + 1e-9 * (1 + std::fabs(ex)), reachY = hair + 1e-9 * (1 + std::fabs(ey));
            within.clear();
            for (const double i : {cellOf(ex) - 1, cellOf(ex), cellOf(ex) + 1})
                for (const double j : {cellOf(ey) - 1, cellOf(ey), cellOf(ey) + 1})
                    for (auto it =
                             std::lower_bound(byCell.begin(), byCell.end(), std::make_tuple(i, j, std::size_t{0}));
                         it != byCell.end() && std::get<0>(*it) == i && std::get<1>(*it) == j; ++it) {
                        const auto [sx, sy] = startAt[std::get<2>(*it)];
                        if (std::fabs(sx - ex) <= reachX && std::fabs(sy - ey) <= reachY)
                            within.push_back(std::get<2>(*it));
                    }
            // Where more than kCloud starts lie within a hair of one end,
            // the pieces are a cloud of slivers (the passes of an outline
            // whose arcs miss their ends, grown pass by pass), which no
            // bridge closes into loops worth the name.
            if (within.size() > kCloud) return std::nullopt;
            std::sort(within.begin(), within.end());
            for (std::size_t b : within) {
                if (!(best > 0)) break;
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
    // (Each list sorted by the point in double, to look up the pieces at a
    // point by it.)
    using Ends = std::vector<std::pair<std::pair<double, double>, int32_t>>;
    Ends starts, ends;
    auto key = [](const DecPoint& p) { return std::make_pair(p.x.ToDouble(), p.y.ToDouble()); };
    for (int32_t i : kept) {
        const ProfileElement& p = all[static_cast<std::size_t>(i)];
        starts.emplace_back(key(p.seg.p1), i);
        ends.emplace_back(key(p.seg.p2), i);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    const auto piecesAt = [](const Ends& list, const std::pair<double, double>& point) {
        return std::equal_range(list.begin(), list.end(), std::make_pair(point, int32_t{0}),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    // Dead ends: a piece that no kept piece continues, or that none leads
    // to, lies on no loop. Such pieces are the slivers that stay within the
    // rounding of the distance test (a short piece next to a reversed one,
    // a few tenths of a degree of arc about a concave corner): longer ones
    // mean the pieces do not close, and the offset is not found.
    std::vector<bool> dropped(all.size(), false);
    // Whether a piece not dropped starts (or ends) at p.
    auto linked = [&](const Ends& list, const DecPoint& p, bool start) {
        const auto [lo, hi] = piecesAt(list, key(p));
        for (auto it = lo; it != hi; ++it) {
            const std::size_t k = static_cast<std::size_t>(it->second);
            if (!dropped[k] && (start ? all[k].seg.p1 : all[k].seg.p2) == p) return true;
        }
        return false;
    };
    // (A piece dropped leaves those that end where it starts and those that
    // start where it ends to be looked at again; the pieces dropped in the
    // end do not depend on the order.)
    std::vector<int32_t> look(kept.rbegin(), kept.rend());
    while (!look.empty()) {
        const int32_t i = look.back();
        look.pop_back();
        const ProfileElement& p = all[static_cast<std::size_t>(i)];
        if (dropped[static_cast<std::size_t>(i)] || (linked(starts, p.seg.p2, true) && linked(ends, p.seg.p1, false)))
            continue;
        if (!(Length(p) < kSliver * distance)) return open();  // an open end
        dropped[static_cast<std::size_t>(i)] = true;
        for (const auto& [list, at] : {std::pair{&ends, &p.seg.p1}, std::pair{&starts, &p.seg.p2}}) {
            const auto [lo, hi] = piecesAt(*list, key(*at));
            for (auto it = lo; it != hi; ++it)
                if (!dropped[static_cast<std::size_t>(it->second)]) look.push_back(it->second);
        }
    }
    std::erase_if(kept, [&](int32_t i) { return dropped[static_cast<std::size_t>(i)]; });
    std::vector<bool> used(all.size(), false);
    ProfileList loops, loop;
    // Every piece walked before the walk at hand.
    ProfileList walked;
    // Whether the pieces [0, from) of the walk at hand run alongside the
    // pieces walked before or after them, within the rounding of the
    // distance test (each end and middle of every one).
    const auto alongside = [&](std::size_t from) {
        ProfileList others = walked;
        others.insert(others.end(), loop.begin() + static_cast<std::ptrdiff_t>(from), loop.end());
        const NearSource by(others, kAlongside * (1 + distance));
        return !by.Empty() && std::all_of(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(from), [&](const ProfileElement& p) {
                   const FlatElement f = Flat(p);
                   const auto [mx, my] = Middle(f);
                   return by.TooNear(f.x1, f.y1) && by.TooNear(f.x2, f.y2) && by.TooNear(mx, my);
               });
    };
    for (int32_t first : kept) {
        if (used[static_cast<std::size_t>(first)]) continue;
        const DecPoint start = all[static_cast<std::size_t>(first)].seg.p1;
        loop.clear();
        for (int32_t at = first;;) {
            used[static_cast<std::size_t>(at)] = true;
            loop.push_back(all[static_cast<std::size_t>(at)]);
            const DecPoint& end = loop.back().seg.p2;
            if (end == start) break;
            // Of two ways on, the one on the crossing level of the piece
            // before, else the first: where the levels mislead, they do so
            // at a few pieces, and the way that leaves the level is the
            // sliver below.
            int32_t next = -1;
            const auto better = [&](int32_t k) {
                if (next < 0) return true;
                const bool same = all[static_cast<std::size_t>(k)].color == loop.back().color;
                const bool was = all[static_cast<std::size_t>(next)].color == loop.back().color;
                return same != was ? same : k < next;
            };
            const auto [lo, hi] = piecesAt(starts, key(end));
            for (auto it = lo; it != hi; ++it) {
                const std::size_t k = static_cast<std::size_t>(it->second);
                if (!used[k] && !dropped[k] && all[k].seg.p1 == end && better(it->second)) next = it->second;
            }
            if (next < 0) {
                // Where the offsets of three or more elements cross nearly
                // at one point, the pieces between their crossings all keep
                // the distance within rounding, and two ways may lead from
                // one point to another: the walk took one, and the other is
                // left over, ending where a piece walked before starts. Such
                // a way is dropped where it is a sliver, as a dead end is:
                // the loop closes where the walk came to that point before,
                // or the walk is all of the way. (So is a way of pieces each
                // as short as a dead end's, up to kCuspTail in all: near a
                // cusp of the offset, where it turns back on itself, the
                // pieces within rounding of the distance reach further, and
                // where the tail so kept ends at a crossing, it leads on.
                // And so is a way of any length that runs alongside pieces
                // walked: where the bend of the outline is nearly as tight
                // as the distance, its offset elements are shorter than the
                // joins about its corners, every join keeps the distance
                // within rounding, and the pieces make a ladder of ways
                // within rounding of one another.)
                std::size_t from = 0;
                while (from < loop.size() && !(loop[from].seg.p1 == end)) ++from;
                double way = 0, longest = 0;
                for (std::size_t k = 0; k < from; ++k) {
                    const double length = Length(loop[k]);
                    way += length;
                    longest = std::max(longest, length);
                }
                const bool sliver =
                    way < kSliver * distance || (longest < kSliver * distance && way < kCuspTail * distance);
                if (!sliver && !alongside(from)) return open();  // an open end
                loop.erase(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(from));
                break;
            }
            at = next;
        }
        walked.insert(walked.end(), loop.begin(), loop.end());
        if (loop.empty()) continue;
        const auto [mx, my] = Middle(Flat(loop.front()));
        if ((near.Winding(mx, my) != 0) == outside) continue;
        ProfileList joined;
        DropShortPieces(loop, joined);
        loops.insert(loops.end(), joined.begin(), joined.end());
    }
    return loops;
}

// Whether a point a hair off some piece of an inward offset (on either side
// of it, at nine points along it) lies inside the closed `source` and
// farther from it than the distance, beyond rounding. Where the true offset
// holds anything, its edge is made of pieces, and beside them, away from
// the source, lie points farther than the distance; where no such point is
// found, nothing is left but what lies within a hair of the pieces (a strip
// of the source exactly twice the distance wide, whose offsets from either
// side run along each other). (`kept` as NearSource takes it.)
bool RoomBesidePieces(const ProfileList& pieces, const ProfileList& source, double distance,
                      std::vector<FlatElement>* kept) {
    const double hair = 1e-6 * (1 + distance);
    const NearSource farther(source, distance + hair / 2, true, kept);
    for (const ProfileElement& p : pieces) {
        const FlatElement f = Flat(p);
        for (int k = 0; k <= 8; ++k) {
            const auto [x, y] = PointAlong(f, k / 8.0);
            // The normal there.
            double nx = 0, ny = 0;
            if (f.line) {
                const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, l = std::hypot(dx, dy);
                if (!(l > 0)) break;
                nx = -dy / l, ny = dx / l;
            } else {
                if (!(f.r > 0)) break;
                nx = (x - f.cx) / f.r, ny = (y - f.cy) / f.r;
            }
            for (const double side : {1.0, -1.0}) {
                const double px = x + side * hair * nx, py = y + side * hair * ny;
                if (farther.Winding(px, py) != 0 && !farther.TooNear(px, py)) return true;
            }
        }
    }
    return false;
}

namespace {

// Whether the point (px, py) lies clearly nearer to the element than
// `limit`, told from doubles within a few units in the last place of its
// values: a line by its distance from the point; an arc by the point's
// distance from its circle (at its start's radius) where its direction from
// the centre lies at least 1e-6 radians inside the arc's span. Where this is
// true and `limit` is at most half of the nearness test's own `nearer` and
// above 1e-9 of the magnitudes, that test (NearSource::TooNear, whose
// roundings and those of its nearest doubles stay below a few 1e-15 of the
// magnitudes) finds the point nearer than `nearer` too: the point lies
// inside the element's box grown by the distance, nearer than it to the
// line or the circle, and inside the span whichever way that is told.
// (The values in double: its ends, an arc's centre and its sweep in
// radians, positive clockwise, as Flat has them; `arc` the centre and sweep
// where it is one, made where asked.)
template <class Arc>
bool ClearlyNear(bool line, double x1, double y1, double x2, double y2, Arc arc, double px, double py, double limit) {
    double size = 1 + std::fabs(px) + std::fabs(py) + std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2);
    if (line) {
        if (!(limit > 1e-9 * size)) return false;
        const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / len2, 0.0, 1.0) : 0;
        const double ax = px - x1 - t * dx, ay = py - y1 - t * dy;
        return ax * ax + ay * ay < limit * limit;
    }
    const auto [cx, cy, sweep] = arc();
    size += std::fabs(cx) + std::fabs(cy);
    const double sx = x1 - cx, sy = y1 - cy, vx = px - cx, vy = py - cy;
    const double r = std::sqrt(sx * sx + sy * sy), h = std::sqrt(vx * vx + vy * vy);
    // (Directions from the centre well defined at the start and the point.)
    if (!(limit > 1e-9 * size) || !(r > 1e-6 * size) || !(std::fabs(h - r) < limit)) return false;
    // Turned from the start's direction to the point's in the arc's own
    // sense (a positive sweep runs clockwise), 0 to 2 pi.
    const double cross = sx * vy - sy * vx, dot = sx * vx + sy * vy;
    // (An arc of up to half a radian, mostly a join, is clearly left without
    // the angle where the point's direction lies behind its start's (the
    // angle's sign is the cross product's where the dot product is
    // positive), or more than a quarter turn from it, or further along than
    // its sweep: tan w <= w + w^3 / 2 there, and the products' rounding lies
    // far inside 1e-12 of them.)
    const double width = std::fabs(sweep), along = sweep > 0 ? -cross : cross;
    constexpr double kInside = 1e-6;
    if (width <= 0.5 && (dot < 0 || (dot > 0 && along <= 0) ||
                         along > dot * (width + width * width * width / 2) * (1 + 1e-12)))
        return false;
    // (Within a quarter turn ahead of the start, the angle, atan(q) for q =
    // along / dot, lies at most q and at least atan(1.01e-6) above 1e-6
    // where q is (beyond q's rounding): atan2, within a unit in its last
    // place, then finds it inside where q with room for those roundings
    // lies below the sweep less 1e-6.)
    if (dot > 0 && along > 0) {
        const double q = along / dot;
        if (q >= 1.01e-6 && q * (1 + 1e-12) < width - kInside) return true;
    }
    const double ccw = std::atan2(cross, dot);
    double turned = sweep > 0 ? -ccw : ccw;
    if (turned < 0) turned += 2 * kPi;
    return turned >= kInside && turned <= std::fabs(sweep) - kInside;
}

// (`end`, where given, holds the rough doubles of the end of the element
// tried before and takes e's: a start that is that end to the digit takes
// them.)
struct RoughEnd {
    const DecPoint* at = nullptr;
    double x = 0, y = 0;
};

bool ClearlyNear(const ProfileElement& e, double px, double py, double limit, RoughEnd& end) {
    const bool joined = end.at != nullptr && e.seg.p1.x.Identical(end.at->x) && e.seg.p1.y.Identical(end.at->y);
    const double x1 = joined ? end.x : e.seg.p1.x.ToDoubleRough(), y1 = joined ? end.y : e.seg.p1.y.ToDoubleRough();
    const double x2 = e.seg.p2.x.ToDoubleRough(), y2 = e.seg.p2.y.ToDoubleRough();
    end = {&e.seg.p2, x2, y2};
    return ClearlyNear(
        e.isline, x1, y1, x2, y2,
        [&] {
            return std::array{e.center.x.ToDoubleRough(), e.center.y.ToDoubleRough(),
                              e.sweep.ToDoubleRough() * kPi / 180};
        },
        px, py, limit);
}

bool ClearlyNear(const FlatElement& f, double px, double py, double limit) {
    return ClearlyNear(f.line, f.x1, f.y1, f.x2, f.y2, [&] { return std::array{f.cx, f.cy, f.sweep}; }, px, py, limit);
}

}  // namespace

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
// (`kept` as NearSource takes it; `resultFlat` the result's as CutInAt
// leaves them.)
std::optional<std::pair<double, double>> MissedOffset(const ProfileList& source, const ProfileList& result,
                                                      const Decimal& distance, bool outside,
                                                      std::vector<FlatElement>* kept,
                                                      std::vector<FlatElement>* resultFlat) {
    constexpr double kBeyond = 1e-3;
    const double d = Abs(distance).ToDouble(), s = distance.IsNegative() ? -1 : 1;
    // (The source's cutting elements in double, as its nearness test holds
    // them; that test, a little beyond the distance, made when first asked:
    // most points lie on the result, which is asked first.)
    std::vector<FlatElement> own;
    std::vector<FlatElement>& flat = NearSource::FlatOf(source, kept, own);
    std::optional<NearSource> fartherMade;
    const auto farther = [&]() -> const NearSource& {
        if (!fartherMade) fartherMade.emplace(source, d * (1 + kBeyond / 2), true, &flat);
        return *fartherMade;
    };
    std::optional<NearSource> onResult;
    // (Mostly a point lies on the element of the result that offsets its
    // own, which comes soon after the one the point before lay on (a join
    // may lie between): a few from there are tried first, each by
    // ClearlyNear within half of the nearness test's `nearer`, until that
    // test is made. The first point tries the first elements.)
    constexpr double kOnResult = 2 * kBeyond;
    const double clearly = (kOnResult * d * (1 - 1e-7) - 1e-9) / 2;
    // (The result's cutting elements in double where given, as Flat made
    // them, else its elements, whose doubles are made here.)
    const bool resultFlatMade = resultFlat != nullptr && !resultFlat->empty();
    const std::size_t onResultCount = resultFlatMade ? resultFlat->size() : result.size();
    std::size_t onAt = onResultCount == 0 ? 0 : onResultCount - 1;
    RoughEnd end;  // of the result's element tried last
    const auto clearlyOnResult = [&](double px, double py) {
        constexpr std::size_t kTried = 4;
        if (!QuickPathsAllowed()) return false;  // (the nearness test itself)
        const auto next = [&](std::size_t k) { return k + 1 == onResultCount ? 0 : k + 1; };
        for (std::size_t tried = 0, k = next(onAt); tried < std::min(kTried, onResultCount); ++tried, k = next(k)) {
            if (resultFlatMade) {
                if (!ClearlyNear((*resultFlat)[k], px, py, clearly)) continue;
            } else {
                const ProfileElement& e = result[k];
                if (e.skip || !e.cut || !ClearlyNear(e, px, py, clearly, end)) continue;
            }
            onAt = k;
            return true;
        }
        return false;
    };
    // (Past that, the points lie along the result in turn, where it follows
    // the source's order: each is tried first at the result's elements from
    // the one the point before it lay near.)
    std::size_t along = 0;
    for (const FlatElement& f : flat) {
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
        if (!onResult && clearlyOnResult(px, py)) continue;
        // (Else the source is asked first, whose test is made of its kept
        // elements: mostly the result has no element there because the
        // source comes nearer beyond the point.)
        if (farther().TooNear(px + s * kBeyond * d * nx, py + s * kBeyond * d * ny)) continue;
        if (!onResult) {
            // (The result's elements as the check against the source left
            // them, with what the test takes besides.)
            if (resultFlatMade) NearSource::Finish(*resultFlat, true);
            onResult.emplace(result, kOnResult * d, true, resultFlat);
        }
        if (onResult->TooNearFrom(px, py, along)) continue;
        // (Where the source runs back along itself, the side of an element
        // is not the side of the source: the point must lie outside it for
        // an offset outwards, inside for one inwards.)
        if ((farther().Winding(px, py) == 0) == outside) return std::make_pair(px, py);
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
