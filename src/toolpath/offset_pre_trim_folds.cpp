// Folds between lines cut out of a long joined chain before anything else (PreTrimFolds).
#include "toolpath/offset_chain_internal.h"

#include <memory>

namespace morv {

using namespace offset_detail;

namespace {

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

}  // namespace

namespace offset_detail {

namespace {

// The folds of `joined` marked in `cut` cut out at their crossings `at`,
// each alone, where what is left of the lines either side keeps its
// direction; true where any was.
bool CutFoldsAlone(ProfileList& joined, std::vector<uint8_t>& cut, const std::vector<DecPoint>& at) {
    const std::size_t n = joined.size();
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
        if (!RunsAlongFrom(f.first, f.second, t.first, t.second, p1.first, p1.second, p2.first, p2.second, from, to,
                           was))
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

}  // namespace

// PreTrimFolds of a chain of lines and folds alone, one after the other:
// the lines in chain order turn one way round once, and what lies on the
// inner side of all of them is found walking them in that order, keeping a
// run of lines of which each meets the next on the inner side of the rest.
// True where the chain became that (`joined` replaced); false where nothing
// is left (`nothing` set, the chain unchanged); none where that is not told
// so (each fold is then cut out alone).
template <class Near>
std::optional<bool> TrimAlternatingLines(ProfileList& joined, bool& nothing, const Near& near) {
    const std::size_t n = joined.size();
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
        rough[m] = {l.p1.x.ToDoubleRough(), l.p1.y.ToDoubleRough(), l.p2.x.ToDoubleRough(), l.p2.y.ToDoubleRough()};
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
    return std::nullopt;
}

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
        if (const std::optional<bool> trimmed = TrimAlternatingLines(joined, nothing, near)) return *trimmed;
    }
    return CutFoldsAlone(joined, cut, at);
}

template bool PreTrimFolds<LazyNearSource>(ProfileList& joined, bool& nothing, const LazyNearSource& near);

}  // namespace offset_detail

}  // namespace morv
