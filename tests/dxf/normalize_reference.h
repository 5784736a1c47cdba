/*
 * Works on a filtered copy of the elements in four passes. The first places every element once,
 * starting near the origin and going on from the end just reached, with non-cutting jumps over the
 * gaps. The next closes paths that nearly meet their own start, and the third takes loops out of
 * paths. The last, if asked for, drops short elements. The order matters: loops are found by exact
 * equality of points, which joining and closing bring about.
 */
#pragma once
// The chain normalisation written as the plain walk it stands for: every
// search scans every element or every free-end entry, in index order, so a
// run grows with the square of the elements. The spatial index of the real
// normalisation must give exactly what this gives.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dxf/normalize.h"
#include "groups/chain_measures.h"

namespace morv::test {

inline ElementList ReferenceNormalize(const ElementList& in, const NormalizeOptions& o) {
    // A negative or NaN tolerance becomes 0.
    const double t = o.tolerance > 0 ? o.tolerance : 0.0;
    // Only x and y count; z plays no part in whether two points meet.
    auto same = [](const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; };
    auto full = [](const ChainElement& e) { return !e.isline && std::fabs(e.sweep) >= 360.0; };
    auto dist = NormalizeDistance;

    ElementList s;
    for (const ChainElement& e : in)
        if (!e.skip && e.cut && FiniteElement(e)) s.push_back(e);
    ElementList out;
    if (s.empty()) return out;

    struct Entry {
        std::size_t i;
        int end;
        Point3 pt;
    };
    std::vector<Entry> list;
    auto endOf = [&s](std::size_t i, int end) -> Point3& { return end == 1 ? s[i].p1 : s[i].p2; };
    // An end is free when no other element has an end nearer than t; the element's own other end
    // is not asked. The comparison is strict, so at t = 0 every end is free.
    auto isFree = [&](std::size_t i, const Point3& p) {
        for (std::size_t j = 0; j < s.size(); ++j)
            if (j != i && (dist(p, s[j].p1) < t || dist(p, s[j].p2) < t)) return false;
        return true;
    };
    // The list must not be empty. On a tie the earlier entry wins, so the order of the list
    // decides the result.
    auto closest = [&list, &dist](const Point3& p) {
        std::size_t k = 0;
        for (std::size_t m = 1; m < list.size(); ++m)
            if (dist(p, list[m].pt) < dist(p, list[k].pt)) k = m;
        return k;
    };

    const Point3 origin{};
    std::size_t si = 0;
    int send = 0;
    double best = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (int end = 1; end <= 2; ++end) {
            const double d = dist(origin, endOf(i, end));
            if (send == 0 || d < best) {
                si = i;
                send = end;
                best = d;
            }
        }
        if (isFree(i, s[i].p1)) list.push_back({i, 1, s[i].p1});
        // An element whose ends coincide gets one entry, not two.
        if (!same(s[i].p1, s[i].p2) && isFree(i, s[i].p2)) list.push_back({i, 2, s[i].p2});
    }
    // A free end is preferred even when another end lies nearer the origin. The nearest end of all
    // is used only when no end is free, as in a drawing of closed outlines.
    if (!list.empty()) {
        const std::size_t k = closest(origin);
        si = list[k].i;
        send = list[k].end;
        best = dist(origin, list[k].pt);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (best != 0) out.push_back(StraightElement(origin, endOf(si, send), false));
    // Reversing swaps x and y but leaves each z in its place. Both of the element's entries leave
    // the list here, so a later search cannot choose it again.
    auto place = [&](std::size_t i, int end) {
        ChainElement e = s[i];
        if (end == 2) {
            std::swap(e.p1.x, e.p2.x);
            std::swap(e.p1.y, e.p2.y);
            if (!e.isline) e.sweep = -e.sweep;
        }
        out.push_back(e);
        s[i].skip = true;
        std::erase_if(list, [i](const Entry& x) { return x.i == i; });
    };
    place(si, send);

    for (;;) {
        // This must be a copy, since adding to out may move its elements.
        const Point3 c = out.back().p2;
        bool found = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i].skip) continue;
            for (int end = 1; end <= 2; ++end) {
                const double d = dist(c, endOf(i, end));
                if (!found || d < best) {
                    found = true;
                    si = i;
                    send = end;
                    best = d;
                }
            }
        }
        if (!found) break;
        // With nothing within t, the walk goes to the nearest free end, even if an end that is not
        // free is closer.
        if (best > t && !list.empty()) {
            const std::size_t k = closest(c);
            si = list[k].i;
            send = list[k].end;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        }
        ChainElement& cand = s[si];
        if (!cand.isline && !full(cand) && ElementLength(cand) <= t) {
            cand.isline = true;
            cand.sweep = 0;
        }
        Point3& e = endOf(si, send);
        // Each axis that differs adds 1, or 4 when it differs by more than t. Two near misses give
        // 2 and are joined or bridged, though 0.9 t on both axes is about 1.27 t apart; one axis
        // beyond t gives at least 4, a jump.
        int gap = 0;
        if (c.x != e.x) gap += 1 + (std::fabs(c.x - e.x) > t ? 3 : 0);
        if (c.y != e.y) gap += 1 + (std::fabs(c.y - e.y) > t ? 3 : 0);
        if (gap >= 3) {
            out.push_back(StraightElement(c, e, false));
        } else if (gap >= 1) {
            // This moves the end in s itself, so it has to happen before place copies the element.
            if (o.join) e = Point3{c.x, c.y, e.z};
            else out.push_back(StraightElement(c, e, true));
        }
        place(si, send);
    }

    // A path (a cutting run between jumps) whose last end came back to
    // within t of its first start on both axes closes, joined or bridged.
    for (std::size_t a = 0; a < out.size();) {
        if (!out[a].cut) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b < out.size() && out[b].cut) ++b;
        // Copies, because the insert below may move the elements of out.
        const ChainElement head = out[a], last = out[b - 1];
        if (b - a >= 2 && !same(head.p1, head.p2) && !same(last.p1, last.p2) && !same(last.p2, head.p1) &&
            std::fabs(last.p2.x - head.p1.x) <= t && std::fabs(last.p2.y - head.p1.y) <= t) {
            if (o.join) {
                out[b - 1].p2.x = head.p1.x;
                out[b - 1].p2.y = head.p1.y;
            } else {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(b), StraightElement(last.p2, head.p1, true));
                ++b;
            }
        }
        a = b;
    }

    // Each loop a path makes back to a point it passed becomes a path of
    // its own (but a loop of one element, or of two straight lines); what
    // is left comes first, or, when nothing is, the loop back to the start.
    {
        ElementList split;
        std::size_t a = 0;
        // The extra step at k == out.size() finishes a path that runs to the end.
        for (std::size_t k = 0; k <= out.size(); ++k) {
            if (k < out.size() && out[k].cut) continue;
            if (k > a) {
                std::vector<std::size_t> left;
                std::vector<Point3> at;  // the point before each element left, then the end
                std::vector<std::vector<std::size_t>> loops;
                at.push_back(out[a].p1);
                for (std::size_t i = a; i < k; ++i) {
                    left.push_back(i);
                    const Point3 v = out[i].p2;
                    std::size_t d = 0;
                    while (d < at.size() && !same(at[d], v)) ++d;
                    // Here left and at are equally long, so a point not met before gives size 0.
                    // For A-B, arc B-C, arc C-B, B-D, the third element finds B at d = 1 and size
                    // 2: both arcs go out as a loop, and B-D follows A-B.
                    const std::size_t size = left.size() - d;
                    const bool slit = size == 2 && out[left[d]].isline && out[left[d + 1]].isline;
                    if (d < at.size() && size >= 2 && !slit && !(d == 0 && i + 1 == k && loops.empty())) {
                        loops.emplace_back(left.begin() + static_cast<std::ptrdiff_t>(d), left.end());
                        left.resize(d);
                        // The meeting point stays as the current end, from which the next element
                        // goes on.
                        at.resize(d + 1);
                    } else {
                        at.push_back(v);
                    }
                }
                if (left.empty() && !loops.empty()) std::rotate(loops.begin(), loops.end() - 1, loops.end());
                loops.insert(loops.begin(), left);
                bool any = false;
                for (const std::vector<std::size_t>& run : loops) {
                    if (run.empty()) continue;
                    if (any) split.push_back(StraightElement(split.back().p2, out[run.front()].p1, false));
                    for (std::size_t i : run) split.push_back(out[i]);
                    any = true;
                }
            }
            if (k < out.size()) {
                ChainElement jump = out[k];
                // The path may now end with a loop taken out of it, so the jump must leave from
                // there.
                if (!split.empty()) jump.p1 = Point3{split.back().p2.x, split.back().p2.y, jump.p1.z};
                split.push_back(jump);
            }
            a = k + 1;
        }
        out = std::move(split);
    }

    if (o.remove && out.size() >= 2) {
        auto removable = [&](const ChainElement& e) {
            return !full(e) && !(e.isline && same(e.p1, e.p2)) && ElementLength(e) <= t;
        };
        std::size_t i = 0;
        while (i + 1 < out.size()) {
            if (removable(out[i]) && same(out[i].p2, out[i + 1].p1)) {
                out[i + 1].p1.x = out[i].p1.x;
                out[i + 1].p1.y = out[i].p1.y;
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // The last element has no successor to take over its start, so it goes only if it ends
        // where the walk begins.
        if (out.size() >= 2 && removable(out.back()) && same(out.back().p2, out.front().p1)) out.pop_back();
    }
    return out;
}

}  // namespace morv::test
