// Fold trimming: folds between lines cut out early, and the folds left cut from the pieces.
#include "toolpath/offset_chain_internal.h"

#include <memory>

namespace morv {

using namespace offset_detail;

namespace {

// Whether the line `cut` runs the way the line `was` does: the product of
// the nearest doubles of their exact differences above zero. Where the
// doubles of their ends (ToDoubleRough: each within 3u of its end, u =
// 2^-53) tell that product's sign clearly, they decide: each difference of
// two such doubles lies within 5u (|a| + |b|) of the exact one, so that
// their product lies within 30u S T of the exact product (S and T the sums
// of the magnitudes of the lines' ends), and so does the product the exact
// differences make (within 4u S T and 1e-28 of each difference).
// (The cut line from `from` to `to`; the rough doubles of the ends given:
// (x1, y1) to (x2, y2) of the cut line, (u1, v1) to (u2, v2) of `was`.)
bool RunsAlongFrom(double x1, double y1, double x2, double y2, double u1, double v1, double u2, double v2,
                   const DecPoint& from, const DecPoint& to, const DecLine& was) {
    const double s = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2);
    const double t = std::fabs(u1) + std::fabs(v1) + std::fabs(u2) + std::fabs(v2);
    const double quick = (x2 - x1) * (u2 - u1) + (y2 - y1) * (v2 - v1);
    const double bound = 1e-14 * s * t + 1e-26 * (s + t);
    if (QuickPathsAllowed() && std::fabs(quick) > bound) return quick > 0;
    const double along = (to.x - from.x).ToDouble() * (was.p2.x - was.p1.x).ToDouble() +
                         (to.y - from.y).ToDouble() * (was.p2.y - was.p1.y).ToDouble();
    return along > 0;
}

bool RunsAlong(const DecPoint& from, const DecPoint& to, const DecLine& was) {
    return RunsAlongFrom(from.x.ToDoubleRough(), from.y.ToDoubleRough(), to.x.ToDoubleRough(), to.y.ToDoubleRough(),
                         was.p1.x.ToDoubleRough(), was.p1.y.ToDoubleRough(), was.p2.x.ToDoubleRough(),
                         was.p2.y.ToDoubleRough(), from, to, was);
}

// Whether a chain running along `before` and turning at (px, py), where it
// crosses `after`, onto `after` turns clearly (the sine of the turn beyond
// a thousandth) to the right for a positive distance (`leftward` false),
// to the left for a negative one: as it turns where the two sides of a fold
// cross, the fold between them. The directions in double: a line's from its
// exact run, an arc's square to the run from its centre to the point, each
// far within that of its exact direction. (Where an arc's radius is no
// more than a millionth of the coordinates, nothing is told.)
bool TurnsAsAFold(const ProfileElement& before, const ProfileElement& after, double px, double py, bool leftward) {
    const auto travel = [&](const ProfileElement& e, double& tx, double& ty) {
        if (e.isline) {
            tx = (e.seg.p2.x - e.seg.p1.x).ToDouble(), ty = (e.seg.p2.y - e.seg.p1.y).ToDouble();
            return true;
        }
        const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
        const double rx = px - cx, ry = py - cy;
        if (!(std::hypot(rx, ry) > 1e-6 * (1 + std::fabs(px) + std::fabs(py) + std::fabs(cx) + std::fabs(cy))))
            return false;
        // Positive sweeps run clockwise.
        if (e.sweep > 0) tx = ry, ty = -rx;
        else tx = -ry, ty = rx;
        return true;
    };
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (!travel(before, ax, ay) || !travel(after, bx, by)) return false;
    const double cross = ax * by - ay * bx;
    if (!(std::fabs(cross) > 1e-3 * std::hypot(ax, ay) * std::hypot(bx, by))) return false;
    return (cross > 0) == leftward;
}

// The sign of the cross product of the directions of two lines, where the
// doubles of their exact runs (dax, day) and (dbx, dby) tell it clearly
// (the product beyond 1e-9 of theirs); else 0.
int TurnSignOfRuns(const Decimal& dax, const Decimal& day, const Decimal& dbx, const Decimal& dby) {
    const double ax = dax.ToDouble(), ay = day.ToDouble();
    const double bx = dbx.ToDouble(), by = dby.ToDouble();
    const double cross = ax * by - ay * bx;
    if (!(std::fabs(cross) > 1e-9 * std::hypot(ax, ay) * std::hypot(bx, by))) return 0;
    return cross > 0 ? 1 : -1;
}

// (Of the lines a and b.)
int TurnSign(const DecLine& a, const DecLine& b) {
    return TurnSignOfRuns(a.p2.x - a.p1.x, a.p2.y - a.p1.y, b.p2.x - b.p1.x, b.p2.y - b.p1.y);
}

// Where the lines through a and b meet, where a turns to b by less than a
// half turn the way `turn` tells (TurnSign); false elsewhere. (The runs
// made once for both.)
bool LinesMeetTurning(const DecLine& a, const DecLine& b, int turn, DecPoint& p) {
    if (turn == 0) return false;
    const Decimal ax = a.p2.x - a.p1.x, ay = a.p2.y - a.p1.y, bx = b.p2.x - b.p1.x, by = b.p2.y - b.p1.y;
    if (TurnSignOfRuns(ax, ay, bx, by) != turn) return false;
    const Decimal den = ax * by - ay * bx;
    if (den.IsZero()) return false;
    const Decimal t = ((b.p1.x - a.p1.x) * by - (b.p1.y - a.p1.y) * bx) / den;
    p = {a.p1.x + t * ax, a.p1.y + t * ay};
    return true;
}

// Where the line a runs on into the line b turning by a hair (less than
// 1e-6 radians) the point where their lines meet, where it lies within a
// thousandth of a's length of a's end and of b's length of b's start. The
// offsets of two lines about a corner that turns by so little, where they
// fold back over each other, overlap by only the distance times the turn;
// the lengths of their normals, to 15 digits, may move their lines apart by
// some 1e-15 of the distance, and so the point where they cross by that over
// the turn along them: past the ends that overlap (4.5e-7 past, where they
// overlapped by 1.9e-7, on a smooth outline of 100,000 lines offset in by
// 10). That point lies on both lines all the same.
bool NearlyRunOnMeet(const DecLine& a, const DecLine& b, DecPoint& p) {
    const Decimal ax = a.p2.x - a.p1.x, ay = a.p2.y - a.p1.y, bx = b.p2.x - b.p1.x, by = b.p2.y - b.p1.y;
    const double fax = ax.ToDouble(), fay = ay.ToDouble(), fbx = bx.ToDouble(), fby = by.ToDouble();
    const double la = std::hypot(fax, fay), lb = std::hypot(fbx, fby);
    if (!(la > 0 && lb > 0) || !(fax * fbx + fay * fby > 0) || !(std::fabs(fax * fby - fay * fbx) < 1e-6 * la * lb))
        return false;
    const Decimal den = ax * by - ay * bx;
    if (den.IsZero()) return false;
    const Decimal t = ((b.p1.x - a.p1.x) * by - (b.p1.y - a.p1.y) * bx) / den;
    const DecPoint q{a.p1.x + t * ax, a.p1.y + t * ay};
    const auto within = [&](const DecPoint& end, double length) {
        return std::hypot((q.x - end.x).ToDouble(), (q.y - end.y).ToDouble()) <= 1e-3 * length;
    };
    if (!within(a.p2, la) || !within(b.p1, lb)) return false;
    p = q;
    return true;
}

// Whether position a lies before b along an arc: a < b as NumSlot orders
// them (in Decimal where either is one), inlined wherever it is asked.
[[gnu::always_inline]] inline bool AlongBefore(const NumSlot& a, const NumSlot& b) {
    return a.IsDecimal() || b.IsDecimal() ? a.AsDecimal() < b.AsDecimal() : a.AsDouble() < b.AsDouble();
}

}  // namespace

namespace offset_detail {

// Cuts out of the closed joined chain `joined` every fold between two lines
// that cross each other once (the fold not next to another), at that
// crossing: the line before it ends there, the line after it starts there.
// What is cut out is a loop of the chain (the rest of both lines and the
// fold) lying within the distance of the two source lines, which no part of
// the offset keeping the distance can enter; cutting it out leaves the
// crossings of the rest as they were but those with it. Where the offsets of
// many short lines overlap many of their neighbours (the inward offset of a
// circle drawn as thousands of lines), this leaves the search a chain that
// crosses itself little, where otherwise every line crosses most of the
// others. A line cut at both ends so that what is left of it runs backwards
// or has no length keeps both folds. False where nothing was cut.
//
// Where the chain is lines and folds alone, one after the other, and every
// fold is cut so, the source is a convex outline (every corner turns to the
// side of the offset), whose offset is what lies on the inner side of every
// offset line: each line from where the line before it that is kept meets
// it to where it meets the next, as far as the lines turn round once, each
// kept line to the next by less than a half turn. Where fewer than three
// lines are kept, or two kept lines turn by more (the lines leave no room
// between them), nothing is left (`nothing` is set, the chain unchanged)
// where `near` tells so of the ends and the middle of every line besides;
// else each fold is cut out alone as above.
template <class Near>
bool PreTrimFolds(ProfileList& joined, bool& nothing, const Near& near) {
    const std::size_t n = joined.size();
    nothing = false;
    if (n < 4) return false;
    std::vector<DecPoint> at(n);
    std::vector<uint8_t> cut(n, 0);
    // The runs of the last two lines met (the line between two folds is a
    // side of both, met one after the other): each made once.
    std::array<std::optional<DecRun>, 2> runs;
    std::array<std::size_t, 2> runOf{n, n};
    // (The run of line k, in the place that the one of `keep` is not.)
    const auto runAt = [&](std::size_t k, std::size_t keep) -> const DecRun& {
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runOf[i] == k) return *runs[i];
        const std::size_t i = runOf[0] == keep ? 1 : 0;
        const DecLine& l = joined[k].seg;
        runOf[i] = n;
        runs[i].emplace(l.p1.x, l.p1.y, l.p2.x, l.p2.y);
        runOf[i] = k;
        return *runs[i];
    };
    // The point where lines a and b (a before the fold, b after it) cross,
    // where they cross once, or where they nearly run on (NearlyRunOnMeet).
    const auto crossing = [&](std::size_t a, std::size_t b, DecPoint& p) {
        const std::size_t i = std::min(a, b), j = std::max(a, b);
        const DecRun& runI = runAt(i, j);
        return LinesMeetAsTheSearchDoes(joined[i], joined[j], runI, runAt(j, i), p) == 1 ||
               NearlyRunOnMeet(joined[a].seg, joined[b].seg, p);
    };
    bool any = false, alternating = n % 2 == 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!joined[k].compsw) {
            alternating = alternating && joined[k].isline && joined[(k + 1) % n].compsw;
            continue;
        }
        const std::size_t a = (k + n - 1) % n, b = (k + 1) % n;
        const ProfileElement& ea = joined[a];
        const ProfileElement& eb = joined[b];
        if (ea.compsw || eb.compsw || !ea.isline || !eb.isline || !crossing(a, b, at[k])) {
            alternating = false;
            continue;
        }
        cut[k] = 1;
        any = true;
    }
    if (!any) return false;
    if (alternating) {
        // The lines in chain order turn one way round once: what lies on the
        // inner side of all of them is found walking them in that order,
        // keeping a run of lines of which each meets the next on the inner
        // side of the rest.
        const std::size_t first = joined[0].compsw ? 1 : 0, lines = n / 2;
        const auto seg = [&](std::size_t m) -> const DecLine& { return joined[first + 2 * m].seg; };
        const int turn = TurnSign(seg(0), seg(1));
        // Each line of the run with where it meets the line before it in the
        // run (and that point's rough doubles), made the first time it is
        // asked: a line keeps the one before it for as long as it is in the
        // run (lines leave it at its ends alone), and the meeting of the
        // same two lines is asked again at every line walked past them and
        // once more for the corners.
        struct Kept {
            std::size_t m;
            bool met = false;
            DecPoint p;
            double x = 0, y = 0;
        };
        // The rough doubles of every line's ends, for QuickSideOfLine.
        std::vector<std::array<double, 4>> rough(lines);
        for (std::size_t m = 0; m < lines; ++m) {
            const DecLine& l = seg(m);
            rough[m] = {l.p1.x.ToDoubleRough(), l.p1.y.ToDoubleRough(), l.p2.x.ToDoubleRough(),
                        l.p2.y.ToDoubleRough()};
        }
        // Whether the point k kept lies clearly on the inner side of line m.
        const auto inside = [&](std::size_t m, const Kept& k) {
            const std::array<double, 4>& r = rough[m];
            const int quick = QuickSideOfLine(r[0], r[1], r[2], r[3], k.x, k.y);
            if (quick != 0) return turn > 0 ? quick > 0 : quick < 0;
            const DecLine& l = seg(m);
            const Decimal side = (l.p2.x - l.p1.x) * (k.p.y - l.p1.y) - (l.p2.y - l.p1.y) * (k.p.x - l.p1.x);
            return turn > 0 ? side > Decimal() : side < Decimal();
        };
        std::deque<Kept> run;
        bool stuck = turn == 0;
        const Kept* p = nullptr;
        // Where line `before` meets the line of `later`, the one after it.
        const auto meet = [&](std::size_t before, Kept& later) {
            if (stuck) return false;
            if (!later.met) {
                if (!LinesMeetTurning(seg(before), seg(later.m), turn, later.p)) stuck = true;
                later.met = !stuck;
                later.x = later.p.x.ToDoubleRough(), later.y = later.p.y.ToDoubleRough();
            }
            p = &later;
            return !stuck;
        };
        for (std::size_t m = 0; m < lines && !stuck; ++m) {
            while (run.size() >= 2 && meet(run[run.size() - 2].m, run.back()) && !inside(m, *p)) run.pop_back();
            while (run.size() >= 2 && meet(run[0].m, run[1]) && !inside(m, *p)) run.pop_front();
            run.push_back({m, false, {}, 0, 0});
        }
        while (!stuck && run.size() >= 3 && meet(run[run.size() - 2].m, run.back()) && !inside(run.front().m, *p))
            run.pop_back();
        while (!stuck && run.size() >= 3 && meet(run[0].m, run[1]) && !inside(run.back().m, *p)) run.pop_front();
        if (turn != 0 && (stuck || run.size() < 3)) {
            nothing = std::all_of(joined.begin(), joined.end(), [&](const ProfileElement& e) {
                if (e.compsw) return true;
                const double x1 = e.seg.p1.x.ToDouble(), y1 = e.seg.p1.y.ToDouble();
                const double x2 = e.seg.p2.x.ToDouble(), y2 = e.seg.p2.y.ToDouble();
                return near.TooNear((x1 + x2) / 2, (y1 + y2) / 2) && near.TooNear(x1, y1) && near.TooNear(x2, y2);
            });
            if (nothing) return false;
        } else if (!stuck) {
            // In chain order from the first line kept (the run's lines came
            // in chain order and left it at its ends: the run is in chain
            // order), each line from where the one before it meets it to
            // where it meets the next: the last line's meeting with the
            // first the one corner not made yet.
            const std::size_t count = run.size();
            Kept wrap{run.front().m, false, {}, 0, 0};
            const auto corner = [&](std::size_t i) -> Kept& { return i + 1 == count ? wrap : run[i + 1]; };
            for (std::size_t i = 0; i < count && !stuck; ++i) meet(run[i].m, corner(i));
            if (!stuck) {
                ProfileList out;
                out.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    ProfileElement& e = out.emplace_back(joined[first + 2 * run[i].m]);
                    e.seg.p1 = corner((i + count - 1) % count).p, e.seg.p2 = corner(i).p;
                }
                joined = std::move(out);
                return true;
            }
        }
    }
    // What is left of a line, from the crossing before it (where cut
    // there) to the one after it, runs backwards: as RunsAlong tells it, the
    // rough doubles of each crossing made once for both lines it cuts and
    // those of the line's own ends once for both uses.
    // (Dropping a cut only lengthens what is left of a line: one pass.)
    std::vector<std::pair<double, double>> atRough(n);
    for (std::size_t k = 0; k < n; ++k)
        if (cut[k]) atRough[k] = {at[k].x.ToDoubleRough(), at[k].y.ToDoubleRough()};
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
        if (joined[i].compsw || (!cut[before] && !cut[after])) continue;
        const DecLine& was = joined[i].seg;
        const DecPoint& from = cut[before] ? at[before] : was.p1;
        const DecPoint& to = cut[after] ? at[after] : was.p2;
        if (from == to) {
            cut[before] = cut[after] = 0;
            continue;
        }
        const std::pair<double, double> p1{was.p1.x.ToDoubleRough(), was.p1.y.ToDoubleRough()};
        const std::pair<double, double> p2{was.p2.x.ToDoubleRough(), was.p2.y.ToDoubleRough()};
        const std::pair<double, double>& f = cut[before] ? atRough[before] : p1;
        const std::pair<double, double>& t = cut[after] ? atRough[after] : p2;
        if (!RunsAlongFrom(f.first, f.second, t.first, t.second, p1.first, p1.second, p2.first, p2.second, from,
                           to, was))
            cut[before] = cut[after] = 0;
    }
    ProfileList out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (cut[i]) continue;
        ProfileElement& e = out.emplace_back(joined[i]);
        if (cut[(i + n - 1) % n]) e.seg.p1 = at[(i + n - 1) % n];
        if (cut[(i + 1) % n]) e.seg.p2 = at[(i + 1) % n];
    }
    if (out.size() == n) return false;
    joined = std::move(out);
    return true;
}

template bool PreTrimFolds<LazyNearSource>(ProfileList& joined, bool& nothing, const LazyNearSource& near);

}  // namespace offset_detail

bool OffsetEngine::TrimFolds(const ProfileList& source, const SearchShape* joinedShapes, KnownPairs* pairs,
                             std::vector<std::pair<int32_t, int32_t>>* listed) {
    const std::size_t n = ProfOutput.size();
    UnmetShortFolds = false;
    NearEndShortFold = false;
    if (n < 4) return false;
    // Where two elements cross to cut out what lies between them: the fold
    // between the two on either side of it, or a run of elements holding
    // folds between two that come together across it (a lobe). `before` is
    // cut at its end, `after` at its start; the position of the point along
    // each of them.
    struct Cut {
        DecPoint at;
        NumSlot alongBefore, alongAfter;
        int32_t before = 0, after = 0;
        bool arcBefore = false, arcAfter = false;
        double roughX = 0, roughY = 0;  // the rough doubles of `at` (told as it is placed)
        int32_t met = -1;               // the place in FirstTry.met of the meeting it cuts at
        bool turnedBefore = false, turnedAfter = false;  // alongBefore, alongAfter made
    };
    ShortOrLong<uint8_t, kShortListMax> folds(n);
    std::fill_n(folds.data(), n, uint8_t{0});
    std::size_t foldCount = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!ProfOutput[k].compsw) continue;
        if (ProfOutput[(k + n - 1) % n].compsw || ProfOutput[(k + 1) % n].compsw) return false;
        folds[k] = 1;
        ++foldCount;
    }
    // Nothing else may meet: pairs that come near (mostly the two sides of
    // a join too short to keep them apart) are tested as the search tests
    // them, and must meet nowhere, but for lobes.
    // (A first try that may be tried again so keeps them, its folds and the
    // order of the boxes; a second takes over what it may of them.)
    std::vector<std::pair<int32_t, int32_t>> near;
    const bool given = listed != nullptr && foldCount == 0;
    if (given) near.swap(*listed);
    std::optional<bool> mayMeetAgain;
    if (!given && IronFolds && FirstTry.metKept && FirstTry.joinedAt.size() == n && joinedShapes != nullptr &&
        FirstTry.shapes.size() == FirstTry.joined.size() && FirstTry.folds.size() == FirstTry.joined.size() &&
        FirstTry.order.size() == FirstTry.joined.size())
        mayMeetAgain = MayMeetAwayFromJointsAgain(
            ProfOutput, folds.data(), joinedShapes, FirstTry.joinedAt,
            {FirstTry.shapes.data(), FirstTry.folds.data(), FirstTry.joined.size(), &FirstTry.near, &FirstTry.order,
             FirstTry.same.size() == n ? FirstTry.same.data() : nullptr},
            near);
    const bool mayMeet = given          ? !near.empty()
                         : mayMeetAgain ? *mayMeetAgain
                                        : MayMeetAwayFromJoints(ProfOutput, true, folds.data(), &near, joinedShapes,
                                                                FirstTry.kept ? &FirstTry.order : nullptr);
    if (FirstTry.kept && !given) {
        FirstTry.near = near;
        FirstTry.folds.assign(folds.data(), folds.data() + n);
    }

    // Where it gives up, the search that follows takes over what this
    // learnt of its pairs, and the meetings of the pairs of `near` tested
    // (in `met`, as they are tested).
    const auto giveUp = [&] {
        if (pairs != nullptr) {
            pairs->mayMeet = std::move(near);
            pairs->folds.assign(folds.data(), folds.data() + n);
            pairs->known = true;
        }
        return false;
    };
    // (A fold whose sweep waits is tested with it worked out.)
    const auto asMade = [](const ProfileElement& e) {
        ProfileElement made = e;
        if (made.sweepDue) SettleSweep(made);
        return made;
    };
    // On the second try of an offset from the first try's offset elements
    // (short folds taken as dead): the meetings the first try's fold
    // trimming found, by its joined chain's indices. A pair of elements the
    // same to the digit there meets as it met there. (Which elements are
    // the same is told where their shapes were taken over.)
    const bool fromFirst = IronFolds && FirstTry.metKept && FirstTry.joinedAt.size() == n;
    const bool sameTold = FirstTry.same.size() == n;
    const auto metBefore = [&](int32_t a, int32_t b) -> const KnownMeeting* {
        if (sameTold && !(FirstTry.same[static_cast<std::size_t>(a)] && FirstTry.same[static_cast<std::size_t>(b)]))
            return nullptr;
        const int32_t wa = FirstTry.joinedAt[static_cast<std::size_t>(a)];
        const int32_t wb = FirstTry.joinedAt[static_cast<std::size_t>(b)];
        const KnownMeeting* met = nullptr;
        for (int32_t k = FirstTry.metAt[static_cast<std::size_t>(wa)]; k < FirstTry.metAt[static_cast<std::size_t>(wa) + 1]; ++k) {
            const KnownMeeting& m = FirstTry.met[static_cast<std::size_t>(FirstTry.metOrder[static_cast<std::size_t>(k)])];
            if (m.b == wb) {
                met = &m;
                break;
            }
        }
        if (met == nullptr) return nullptr;
        const bool unchanged =
            sameTold ||
            (SameToTheDigit(ProfOutput[static_cast<std::size_t>(a)], FirstTry.joined[static_cast<std::size_t>(wa)]) &&
             SameToTheDigit(ProfOutput[static_cast<std::size_t>(b)], FirstTry.joined[static_cast<std::size_t>(wb)]));
        return unchanged ? met : nullptr;
    };
    // (The place in FirstTry.met of the meeting last tested: kept there on
    // a first try, taken from there on a second; -1 for neither.)
    int32_t lastMet = -1;
    // Each arc made once, when its first test comes (mostly a side of two
    // folds, met twice). (Reserved in full: references stay valid. Room
    // for every element, not written until made, where that is modest (up
    // to some 20 MB), rather than the arcs counted first, every element read
    // again for it: a second try makes few.)
    std::vector<DecArc> arcs;
    std::vector<int32_t> arcOf;
    const auto arcAt = [&](int32_t k) -> const DecArc* {
        const ProfileElement& e = ProfOutput[static_cast<std::size_t>(k)];
        if (e.isline) return nullptr;
        if (arcOf.empty()) {
            arcOf.assign(n, -1);
            arcs.reserve(n <= std::size_t{1} << 16 ? n
                                                   : static_cast<std::size_t>(std::count_if(
                                                         ProfOutput.begin(), ProfOutput.end(),
                                                         [](const ProfileElement& x) { return !x.isline; })));
        }
        int32_t& at = arcOf[static_cast<std::size_t>(k)];
        if (at < 0) {
            at = static_cast<int32_t>(arcs.size());
            arcs.emplace_back(e.center.x, e.center.y, e.seg.p1.x, e.seg.p1.y, e.seg.p2.x, e.seg.p2.y, e.sweep);
        }
        return &arcs[static_cast<std::size_t>(at)];
    };
    // Each line's run (and squared length) made likewise, when its first
    // test comes: most lines are a side of two folds.
    std::vector<std::optional<DecSquaredRun>> runs;
    const auto runAt = [&](int32_t k) -> const DecSquaredRun* {
        const ProfileElement& e = ProfOutput[static_cast<std::size_t>(k)];
        if (!e.isline) return nullptr;
        if (runs.empty()) runs.resize(n);
        std::optional<DecSquaredRun>& run = runs[static_cast<std::size_t>(k)];
        if (!run) run.emplace(e.seg.p1.x, e.seg.p1.y, e.seg.p2.x, e.seg.p2.y);
        return &*run;
    };
    // The elements a and b tested as the search tests the pair (a < b).
    // (On a first try that may be tried again so, each meeting is kept.)
    const auto meet = [&](int32_t a, int32_t b, DecPoint& p1, DecPoint& p2) {
        lastMet = -1;
        if (fromFirst) {
            if (const KnownMeeting* m = metBefore(a, b)) {
                p1 = m->p1, p2 = m->p2;
                lastMet = static_cast<int32_t>(m - FirstTry.met.data());
                return m->found;
            }
        }
        const ProfileElement& ea = ProfOutput[static_cast<std::size_t>(a)];
        const ProfileElement& eb = ProfOutput[static_cast<std::size_t>(b)];
        // (The shapes hold the rough doubles of the ends.)
        const int16_t found =
            ea.sweepDue || eb.sweepDue ? MeetAsTheSearchDoes(asMade(ea), asMade(eb), p1, p2)
            : joinedShapes != nullptr
                ? MeetAsTheSearchDoes(ea, eb, ea.isline ? nullptr : arcAt(a), eb.isline ? nullptr : arcAt(b),
                                      ea.isline ? runAt(a) : nullptr, eb.isline ? runAt(b) : nullptr, joinedShapes[a],
                                      joinedShapes[b], p1, p2)
                                       : MeetAsTheSearchDoes(ea, eb, arcAt(a), arcAt(b), p1, p2);
        if (FirstTry.kept) {
            lastMet = static_cast<int32_t>(FirstTry.met.size());
            KnownMeeting& meeting = FirstTry.met.emplace_back();
            meeting.a = a, meeting.b = b, meeting.found = found, meeting.p1 = p1, meeting.p2 = p2;
        }
        return found;
    };
    // What the first try kept of a cut at the meeting it took over, where it
    // cut the same elements there (before and after the point as here).
    const auto keptOf = [&](const Cut& cut) -> const FirstTryWork::CutFacts* {
        if (!fromFirst || cut.met < 0 || static_cast<std::size_t>(cut.met) >= FirstTry.cuts.size()) return nullptr;
        const FirstTryWork::CutFacts& f = FirstTry.cuts[static_cast<std::size_t>(cut.met)];
        return f.before == FirstTry.joinedAt[static_cast<std::size_t>(cut.before)] &&
                       f.after == FirstTry.joinedAt[static_cast<std::size_t>(cut.after)]
                   ? &f
                   : nullptr;
    };
    // Where a first try keeps the facts of a cut for the second.
    const auto keepFor = [&](const Cut& cut) -> FirstTryWork::CutFacts* {
        if (!FirstTry.kept || cut.met < 0) return nullptr;
        // (Grown by half again at least: a cut is kept for most meetings,
        // one by one. Places beyond the meetings hold no cut: none is read.)
        if (FirstTry.cuts.size() < FirstTry.met.size())
            FirstTry.cuts.resize(std::max(FirstTry.met.size(), FirstTry.cuts.size() + FirstTry.cuts.size() / 2));
        FirstTryWork::CutFacts& f = FirstTry.cuts[static_cast<std::size_t>(cut.met)];
        if (f.before != cut.before || f.after != cut.after) f = {cut.before, cut.after, -1, false, 0, 0};
        return &f;
    };
    // (At most one cut for every fold: a lobe leaves out at least one.
    // Room for them is reserved, not filled: each is written as it is
    // found, at cuts[cutCount], which the cuts found so far precede.)
    std::vector<Cut> cuts;
    cuts.reserve(foldCount);
    // (Each cut copied from a fresh one: value-initialised, it is cleared by
    // a string store, slow to start.)
    static const Cut kFreshCut{};
    std::size_t cutCount = 0;
    // Of every element: the cuts at its start and at its end (-1 for
    // none) and whether a lobe leaves it out.
    struct Mark {
        int32_t cutAtStart, cutAtEnd;
        bool dropped;
    };
    ShortOrLong<Mark, kShortListMax> marks(n);
    std::fill_n(marks.data(), n, Mark{-1, -1, false});
    // Whether the cut lies clearly inside both elements it cuts (the search
    // takes a crossing near an end for the end), and which of them are
    // arcs. (Told as the cut is found, while its elements are at hand.)
    const auto placed = [&](Cut& cut) {
        const ProfileElement& b = ProfOutput[static_cast<std::size_t>(cut.before)];
        const ProfileElement& a = ProfOutput[static_cast<std::size_t>(cut.after)];
        const DecPoint& x = cut.at;
        // An end told far from the point by the rough doubles (each within a
        // few units of the last place of the nearest one: 1e-15 of the
        // magnitudes allowed, twice over for the difference) lies beyond the
        // margin below as the nearest doubles give it; only the ends that
        // may not are measured with the nearest doubles.
        // (The shapes of the joined chain hold the rough doubles of the
        // ends: taken from there where given.)
        const double rx = x.x.ToDoubleRough(), ry = x.y.ToDoubleRough();
        cut.roughX = rx, cut.roughY = ry;
        const double roughMargin = 2e-9 * (1 + std::fabs(rx) + std::fabs(ry));
        // (An end is so told where |e - r| exceeds the margin and 4e-15 of
        // |e| + |r| in x or in y: where, taken on one axis, d = |e - r|
        // exceeds (m + 8e-15 |r|) (1 + 1e-14), d - 4e-15 d exceeds m + 8e-15
        // |r|, at least m + 4e-15 (|r| + |r| + d), and |e| is at most |r| +
        // d. One bound an axis for all four ends; it lies above that margin
        // by less than 1e-14 of it, so that hardly an end more is measured.)
        const double reachX = (roughMargin + 8e-15 * std::fabs(rx)) * (1 + 1e-14);
        const double reachY = (roughMargin + 8e-15 * std::fabs(ry)) * (1 + 1e-14);
        bool measured = false;
        double px = 0, py = 0, margin = 0;
        // Whether end e (its rough doubles ex, ey) lies within the margin.
        const auto near = [&](double ex, double ey, const DecPoint& e) {
            if (QuickPathsAllowed() && (std::fabs(ex - rx) > reachX || std::fabs(ey - ry) > reachY)) return false;
            if (!measured) {
                px = x.x.ToDouble(), py = x.y.ToDouble();
                margin = 1e-9 * (1 + std::fabs(px) + std::fabs(py));
                measured = true;
            }
            return std::hypot(e.x.ToDouble() - px, e.y.ToDouble() - py) <= margin;
        };
        if (joinedShapes != nullptr) {
            const SearchShape& sb = joinedShapes[static_cast<std::size_t>(cut.before)];
            const SearchShape& sa = joinedShapes[static_cast<std::size_t>(cut.after)];
            if (near(sb.x1, sb.y1, b.seg.p1) || near(sb.x2, sb.y2, b.seg.p2) || near(sa.x1, sa.y1, a.seg.p1) ||
                near(sa.x2, sa.y2, a.seg.p2))
                return false;
        } else {
            for (const DecPoint* e : {&b.seg.p1, &b.seg.p2, &a.seg.p1, &a.seg.p2})
                if (near(e->x.ToDoubleRough(), e->y.ToDoubleRough(), *e)) return false;
        }
        cut.arcBefore = !b.isline, cut.arcAfter = !a.isline;
        return true;
    };
    // Cut c marked at the end of the element it cuts before and at the
    // start of the one after: false where one of them is left out or cut
    // there already.
    const auto marked = [&](std::size_t c) {
        Mark &atBefore = marks[static_cast<std::size_t>(cuts[c].before)];
        Mark &atAfter = marks[static_cast<std::size_t>(cuts[c].after)];
        if (atBefore.dropped || atAfter.dropped || atBefore.cutAtEnd >= 0 || atAfter.cutAtStart >= 0) return false;
        atBefore.cutAtEnd = atAfter.cutAtStart = static_cast<int32_t>(c);
        return true;
    };
    const auto last = static_cast<int32_t>(n) - 1;
    // (A meeting is kept for every pair tested below at most.)
    if (FirstTry.kept) FirstTry.met.reserve(FirstTry.met.size() + near.size() + foldCount);
    for (std::size_t k = 0; mayMeet && k < near.size(); ++k) {
        const auto [a, b] = near[k];
        DecPoint p1, p2;
        const int16_t found = meet(a, b, p1, p2);
        if (pairs != nullptr) pairs->met.push_back({a, b, found, p1, p2});
        if (found == 0) continue;
        // Neighbours here meet at an angle (an arc between them collapsed to
        // a point): where they meet only at their joint, they meet nowhere
        // else.
        if (b == a + 1 || (a == 0 && b == last)) {
            const DecPoint& joint = b == a + 1 ? ProfOutput[static_cast<std::size_t>(a)].seg.p2 : ProfOutput[0].seg.p1;
            if (AtJoint(p1, joint) && (found == 1 || AtJoint(p2, joint))) continue;
            return giveUp();
        }
        // Two elements that are no neighbours and no folds, crossing once:
        // the chain runs from one of them (`before`) on through a lobe
        // back to the crossing and on along the other (`after`). Where it
        // turns at the crossing from `before` onto `after` as it turns
        // where the sides of a fold cross, the pieces of the lobe lie on
        // the level next to the rest, beyond the extreme one, as a fold's
        // do: the lobe, holding a fold, is cut out as a fold is.
        if (found != 1 || b == a + 1 || (a == 0 && b == last) || folds[static_cast<std::size_t>(a)] ||
            folds[static_cast<std::size_t>(b)] || cutCount == foldCount)
            return giveUp();
        const ProfileElement& ea = ProfOutput[static_cast<std::size_t>(a)];
        const ProfileElement& eb = ProfOutput[static_cast<std::size_t>(b)];
        const double px = p1.x.ToDouble(), py = p1.y.ToDouble();
        const bool leftward = OffsetDist.IsNegative();
        const bool forward = TurnsAsAFold(ea, eb, px, py, leftward);
        if (!forward && !TurnsAsAFold(eb, ea, px, py, leftward)) return giveUp();
        const int32_t before = forward ? a : b, after = forward ? b : a;
        bool holdsFold = false;
        for (int32_t e = (before + 1) % static_cast<int32_t>(n); e != after; e = (e + 1) % static_cast<int32_t>(n)) {
            Mark& mark = marks[static_cast<std::size_t>(e)];
            if (mark.dropped) return giveUp();
            mark.dropped = true;
            holdsFold = holdsFold || folds[static_cast<std::size_t>(e)];
        }
        if (!holdsFold) return giveUp();
        cuts.push_back(Cut{p1, {}, {}, before, after});
        cuts[cutCount].met = lastMet;
        if (!placed(cuts[cutCount++])) return giveUp();
    }
    // (Every lobe is known: what each leaves out too.)
    for (std::size_t c = 0; c < cutCount; ++c)
        if (!marked(c)) return giveUp();
    // Each fold outside a lobe: its sides cross once. Each fold inside one:
    // its sides meet nowhere (the lobe holds no crossing but its own). (A
    // short fold outside a lobe whose sides meet nowhere is left uncut, in
    // `unmet`: see below.)
    std::vector<std::size_t> unmet;
    for (std::size_t k = 0; k < n; ++k) {
        if (!folds[k]) continue;
        const auto a = static_cast<int32_t>((k + n - 1) % n), b = static_cast<int32_t>((k + 1) % n);
        DecPoint x, other;
        const int16_t found = meet(std::min(a, b), std::max(a, b), x, other);
        if (marks[k].dropped) {
            if (found != 0) return giveUp();
            continue;
        }
        if (found == 0 && !IronFolds && ShortFold(ProfOutput[k])) {
            unmet.push_back(k);
            continue;
        }
        if (found != 1 || cutCount == foldCount) return giveUp();
        Cut& cut = cuts.emplace_back(kFreshCut);  // (cuts[cutCount])
        cut.at = x, cut.before = a, cut.after = b;
        cut.met = lastMet;
        if (!marked(cutCount)) return giveUp();
        // (Where the first try placed the same cut, as it placed it: the
        // same elements to the digit, the same point, the same shapes. A
        // first try that may be tried again so keeps each placed cut.)
        if (const FirstTryWork::CutFacts* kept = keptOf(cut); kept != nullptr && kept->placed) {
            cut.roughX = kept->roughX, cut.roughY = kept->roughY;
            cut.arcBefore = !ProfOutput[static_cast<std::size_t>(a)].isline;
            cut.arcAfter = !ProfOutput[static_cast<std::size_t>(b)].isline;
        } else if (!placed(cut)) {
            NearEndShortFold = !IronFolds && ShortFold(ProfOutput[k]);
            return giveUp();
        } else if (FirstTryWork::CutFacts* keep = keepFor(cut)) {
            keep->placed = true, keep->roughX = cut.roughX, keep->roughY = cut.roughY;
        }
        ++cutCount;
    }
    if (cutCount == 0) return giveUp();
    // Where each cut lies along the arcs it cuts. (Where the first try cut
    // the same elements at the same point, as it found it: a first try
    // keeps them where it left short folds unmet, as goes before a second.)
    // (Every cut was placed clearly inside both elements, more than 1e-9
    // from each of their ends: PositionAlong's tests of the ends would find
    // neither.) An arc cut at both ends is turned along to both cuts at
    // once, its start and centre taken once for both.
    const auto turnAlongBoth = [&](int32_t k) {
        const ProfileElement& arc = ProfOutput[static_cast<std::size_t>(k)];
        const Mark& mark = marks[static_cast<std::size_t>(k)];
        const DecAngleFrom fromStart(arc.seg.p1, arc.center);
        Cut &atEnd = cuts[static_cast<std::size_t>(mark.cutAtEnd)], &atStart = cuts[static_cast<std::size_t>(mark.cutAtStart)];
        atEnd.alongBefore = TurnAlongArc(arc, fromStart, atEnd.at);
        atStart.alongAfter = TurnAlongArc(arc, fromStart, atStart.at);
        atEnd.turnedBefore = atStart.turnedAfter = true;
    };
    for (std::size_t c = 0; c < cutCount; ++c) {
        Cut& cut = cuts[c];
        if (!cut.arcBefore && !cut.arcAfter) continue;
        if (const FirstTryWork::CutFacts* kept = keptOf(cut); kept != nullptr && kept->along >= 0) {
            const auto& [before, after] = FirstTry.alongs[static_cast<std::size_t>(kept->along)];
            cut.alongBefore = before, cut.alongAfter = after;
            cut.turnedBefore = cut.turnedAfter = true;
            continue;
        }
        if (cut.arcBefore && !cut.turnedBefore) {
            if (marks[static_cast<std::size_t>(cut.before)].cutAtStart >= 0) turnAlongBoth(cut.before);
            else cut.alongBefore = TurnAlongArc(ProfOutput[static_cast<std::size_t>(cut.before)], cut.at);
        }
        if (cut.arcAfter && !cut.turnedAfter) {
            if (marks[static_cast<std::size_t>(cut.after)].cutAtEnd >= 0) turnAlongBoth(cut.after);
            else cut.alongAfter = TurnAlongArc(ProfOutput[static_cast<std::size_t>(cut.after)], cut.at);
        }
        if (FirstTryWork::CutFacts* keep = unmet.empty() ? nullptr : keepFor(cut)) {
            keep->along = static_cast<int32_t>(FirstTry.alongs.size());
            FirstTry.alongs.emplace_back(cut.alongBefore, cut.alongAfter);
        }
    }
    // Of element i, not a fold nor left out, as keeping the level leaves
    // it: the positions along it (an arc) of its ends, the cut at its start
    // (else its start) and the one at its end (else its end); and whether
    // a line cut at both ends still runs along as it ran. Where an arc's new
    // start does not lie before its new end or such a line runs back, the
    // cuts overlap, and fold trimming gives up.
    const auto alongEnds = [&](std::size_t i) {
        const int32_t atStart = marks[i].cutAtStart, atEnd = marks[i].cutAtEnd;
        return std::pair{atStart >= 0 ? cuts[static_cast<std::size_t>(atStart)].alongAfter : NumSlot(0.0),
                         atEnd >= 0 ? cuts[static_cast<std::size_t>(atEnd)].alongBefore
                                    : NumSlot(Abs(ProfOutput[i].sweep))};
    };
    const auto runsAlong = [&](std::size_t i) {
        const int32_t atStart = marks[i].cutAtStart, atEnd = marks[i].cutAtEnd;
        if (atStart < 0 || atEnd < 0) return true;
        const Cut &from = cuts[static_cast<std::size_t>(atStart)], &to = cuts[static_cast<std::size_t>(atEnd)];
        const DecLine& was = ProfOutput[i].seg;
        return joinedShapes == nullptr
                   ? RunsAlong(from.at, to.at, was)
                   : RunsAlongFrom(from.roughX, from.roughY, to.roughX, to.roughY, joinedShapes[i].x1,
                                   joinedShapes[i].y1, joinedShapes[i].x2, joinedShapes[i].y2, from.at, to.at, was);
    };
    // A short fold whose sides meet nowhere, everything else cut out so:
    // the search of the whole chain finds the same crossings, which leave
    // the fold a piece running backwards between the pieces of its sides,
    // nothing starting where the side before it ends nor ending where the
    // side after it starts but the fold. Where either side is longer than
    // the dead ends the loops of pieces may drop, no loop closes past it
    // and the offset is made again with short folds taken as dead: told
    // (UnmetShortFolds) for that to be done at once.
    // (Where keeping the level would give up below, this is not told:
    // each element cut is tested as there, by the cut at its start, else
    // by the one at its end, without the pieces made.)
    // (Out of line: most offsets leave no short fold unmet.)
    const auto keepsDirections = [&]() __attribute__((noinline)) {
        for (std::size_t c = 0; c < cutCount; ++c) {
            for (const int32_t k : {cuts[c].after, cuts[c].before}) {
                const auto i = static_cast<std::size_t>(k);
                if ((k == cuts[c].before && marks[i].cutAtStart >= 0) || folds[i] || marks[i].dropped) continue;
                if (ProfOutput[i].isline) {
                    if (!runsAlong(i)) return false;
                } else if (const auto [from, to] = alongEnds(i); !AlongBefore(from, to)) {
                    return false;
                }
            }
        }
        return true;
    };
    if (!unmet.empty()) {
        if (!keepsDirections()) return giveUp();
        const double sliver = kSliver * Abs(OffsetDist).ToDouble();
        const auto chord = [&](const DecPoint& p, const DecPoint& q) {
            return std::hypot((q.x - p.x).ToDouble(), (q.y - p.y).ToDouble());
        };
        UnmetShortFolds = std::all_of(unmet.begin(), unmet.end(), [&](std::size_t k) {
            const std::size_t a = (k + n - 1) % n, b = (k + 1) % n;
            const ProfileElement &ea = ProfOutput[a], &eb = ProfOutput[b];
            const int32_t atStart = marks[a].cutAtStart, atEnd = marks[b].cutAtEnd;
            const DecPoint& from = atStart >= 0 ? cuts[static_cast<std::size_t>(atStart)].at : ea.seg.p1;
            const DecPoint& to = atEnd >= 0 ? cuts[static_cast<std::size_t>(atEnd)].at : eb.seg.p2;
            return chord(from, ea.seg.p2) > 2 * sliver || chord(eb.seg.p1, to) > 2 * sliver;
        });
        return giveUp();
    }
    // What keeping the level leaves, into ProfWork (free here): the elements
    // cut at the crossings (an arc's sweep, as the pieces' are made, the
    // difference of the positions of its ends), the folds and lobes left
    // out. An element cut at both ends must keep its direction, or the cuts
    // overlap.
    ProfWork.clear();
    ProfWork.reserve(n);
    // (The rough doubles of each piece's ends, from the shapes and the
    // cuts, where the shapes are given: for the probe below.)
    // (Made in place: room for every element, cut to the pieces made.)
    // (Not cleared first: each is written before it is read.)
    const auto roughEnds = std::make_unique_for_overwrite<std::array<double, 4>[]>(joinedShapes != nullptr ? n : 0);
    std::size_t roughCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (folds[i] || marks[i].dropped) continue;
        const ProfileElement& was = ProfOutput[i];
        ProfileElement& e = ProfWork.emplace_back(was);
        e.color = 0;
        const int32_t atStart = marks[i].cutAtStart, atEnd = marks[i].cutAtEnd;
        if (joinedShapes != nullptr) {
            const SearchShape& shape = joinedShapes[i];
            std::array<double, 4>& r = roughEnds[roughCount++];
            r = {shape.x1, shape.y1, shape.x2, shape.y2};
            if (atStart >= 0) r[0] = cuts[static_cast<std::size_t>(atStart)].roughX, r[1] = cuts[static_cast<std::size_t>(atStart)].roughY;
            if (atEnd >= 0) r[2] = cuts[static_cast<std::size_t>(atEnd)].roughX, r[3] = cuts[static_cast<std::size_t>(atEnd)].roughY;
        }
        if (atStart < 0 && atEnd < 0) continue;
        if (atStart >= 0) e.seg.p1 = cuts[static_cast<std::size_t>(atStart)].at;
        if (atEnd >= 0) e.seg.p2 = cuts[static_cast<std::size_t>(atEnd)].at;
        if (e.isline) {
            if (!runsAlong(i)) return giveUp();
            continue;
        }
        const auto [from, to] = alongEnds(i);
        if (!AlongBefore(from, to)) return giveUp();
        const bool fromStart = !from.IsDecimal() && from.AsDouble() == 0 && to.IsDecimal();
        const Decimal diff = fromStart ? to.AsDecimal() : (to - from).AsDecimal();
        e.sweep = Sgn(diff) != Sgn(was.sweep) ? -diff : diff;
    }
    // With no crossing but the cuts', the rest of the chain is one loop
    // of pieces that keeps the distance from the source everywhere or
    // nowhere (anywhere it came nearer, another offset would cross it): one
    // point of it tells. (Not so where the source touches itself: there
    // all of it is tried.) The middle of the piece of the longest chord:
    // where an arc of the source's collapses to its centre between elements
    // that meet it not quite tangent, their offsets may run past that centre
    // by its radius times the angle they meet it at, a piece a hair long
    // and as much nearer to the source.
    // (Where the probe is not asked for, it is not made. Where the rough
    // doubles of the ends are at hand, a piece's chord from them lies
    // within `slack` of the one below: each rough double within 3 units of
    // the last place of the nearest, the differences, their doubles and
    // the roots within a few more; only the pieces that may be the longest
    // by that are measured below, in order, so that the first of the
    // longest is the one it was.)
    const bool probing = !(SourceTouches || PreTrimmedFolds);
    const auto chord = [](const ProfileElement& e) {
        return std::hypot((e.seg.p2.x - e.seg.p1.x).ToDouble(), (e.seg.p2.y - e.seg.p1.y).ToDouble());
    };
    if (probing && roughCount == ProfWork.size()) {
        const auto rough = [&](std::size_t k, double& slack) {
            const std::array<double, 4>& r = roughEnds[k];
            const double dx = r[2] - r[0], dy = r[3] - r[1], length = std::sqrt(dx * dx + dy * dy);
            slack = 4e-15 * (std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]) + std::fabs(r[3]) + length);
            return length;
        };
        // (Each piece's chord plus its slack kept from the first pass.)
        const auto upTo = std::make_unique_for_overwrite<double[]>(ProfWork.size());
        double floor = -1, slack = 0;
        for (std::size_t k = 0; k < ProfWork.size(); ++k) {
            const double length = rough(k, slack);
            floor = std::max(floor, length - slack);
            upTo[k] = length + slack;
        }
        const ProfileElement* probed = nullptr;
        double longest = 0;
        for (std::size_t k = 0; k < ProfWork.size(); ++k) {
            if (!(upTo[k] >= floor)) continue;
            const double length = chord(ProfWork[k]);
            if (probed == nullptr || length > longest) probed = &ProfWork[k], longest = length;
        }
        Probes.assign(1, Middle(Flat(probed != nullptr ? *probed : ProfWork.front())));
    } else if (probing) {
        const ProfileElement* probed = &ProfWork.front();
        double longest = chord(*probed);
        for (const ProfileElement& e : ProfWork)
            if (const double length = chord(e); length > longest) probed = &e, longest = length;
        Probes.assign(1, Middle(Flat(*probed)));
    }
    // (The pieces kept in ProfWork's place, taken over from there: free
    // again once fold trimming is done.)
    DropShortPiecesInPlace(ProfWork, roughCount == ProfWork.size() ? roughEnds.get() : nullptr);
    ProfileList result;
    result.swap(ProfWork);
    std::optional<ProfileList> checked =
        CheckedAgainstSource(source, std::move(result), false, {}, probing ? &Probes : nullptr);
    if (!checked) return giveUp();
    ProfOutput = std::move(*checked);
    return true;
}

}  // namespace morv
