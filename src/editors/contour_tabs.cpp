/*
 * Computes where holding tabs sit on chains and cuts out the chain pieces they occupy. Each chain
 * carries its tab centres as distances from its start: PlaceTabs fills that list, MoveAllTabs
 * shifts it, and LocalTabRange gives the limits for changing one entry. BuildTabGroup only reads
 * the list and returns new rows, leaving the chains as they were. The centres must stay in
 * ascending order, because the move tests look only at the first and last tab and the splitting
 * walks forward once.
 */
#include "editors/contour_tabs.h"

#include <string>

#include "core/chain_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "groups/chain_measures.h"

namespace morv {

namespace {

// A stored length above zero is taken as it is; otherwise the length is computed from the element.
double Len(const ChainElement& e) { return e.elelen > 0 ? e.elelen : ElementLength(e); }

int32_t StretchColour(int mark, bool selected, int32_t keep) {
    switch (mark) {
        case 1:
        case 5:
        case 9: return kTabRadiusColour;
        case 2:
        case 4: return selected ? kTabSelFlankColour : kTabFlankColour;
        case 3: return selected ? kTabSelTopColour : kTabTopColour;
        default: return keep;
    }
}

}  // namespace

void PlaceTabs(Group& grp, double count) {
    MORV_TRACE("PlaceTabs");
    // Written as a negation so that NaN is refused as well.
    if (!(count > 0) || count > kMostTabs) return;
    const double step = 100 / count;
    const double half = step / 2;
    const auto m = static_cast<int>(RoundHalfEven(count - 1));
    for (GroupChain& c : grp) {
        c.tabs.clear();
        // Positions are worked out in percent of the chain. Four tabs on length 20 give step 25
        // and half 12.5, hence centres at 2.5, 7.5, 12.5 and 17.5.
        for (int k = 0; k <= m; ++k) c.tabs.push_back((k * step + half) / 100 * c.chainlen);
    }
}

void MoveAllTabs(Group& grp, double step, double width, bool up) {
    MORV_TRACE("UpdateTabPos");
    for (GroupChain& c : grp) {
        if (c.tabs.empty()) continue;
        // Only the outermost tab in the direction of travel can leave the chain, so testing it
        // covers the rest. A step that doesn't fit is dropped whole, not shortened, which
        // preserves the spacing.
        const bool fits = up ? c.chainlen - width / 2 >= c.tabs.back() + step : c.tabs.front() - step >= width / 2;
        if (!fits) continue;
        for (double& t : c.tabs) t += up ? step : -step;
    }
}

TabRange LocalTabRange(const GroupChain& c, int t, double width) {
    const auto n = static_cast<int>(c.tabs.size());
    if (t < 0 || t >= n) Fail(err::SubscriptOutOfRange, "The chosen tab does not exist");
    TabRange r;
    // Centres one full width apart have footprints that just touch. With width 0.5 and neighbours
    // at 2.5 and 12.5, the tab may lie from 3.0 to 12.0.
    r.low = t > 0 ? c.tabs[static_cast<std::size_t>(t - 1)] + width : width / 2 + 0.001;
    r.high = t < n - 1 ? c.tabs[static_cast<std::size_t>(t + 1)] - width : c.chainlen - (width / 2 + 0.005);
    return r;
}

Group BuildTabGroup(const Group& grp, const TabSize& size, int selChain, int selTab) {
    MORV_TRACE("GetTabGrp");
    Group rows;
    const double L = size.top, H = size.height, D = size.tool;
    for (std::size_t ci = 0; ci < grp.size(); ++ci) {
        const GroupChain& chain = grp[ci];
        if (chain.tabs.empty()) continue;
        // The six split points of every tab, in order, with their marks.
        struct SplitPoint {
            double at;
            int mark;
        };
        std::vector<SplitPoint> points;
        points.reserve(chain.tabs.size() * 6);
        for (double s : chain.tabs) {
            // For s = 10, L = 2, H = 1 and D = 4 the points are 6, 8, 9, 11, 12 and 14. Marks 1 to
            // 5 name the stretch that starts at the point; 9 marks the piece that ends there.
            const double p[6] = {s - L / 2 - D / 2 - H, s - L / 2 - H, s - L / 2, s + L / 2, s + L / 2 + H,
                                 s + L / 2 + D / 2 + H};
            const int marks[6] = {1, 2, 3, 4, 5, 9};
            for (int i = 0; i < 6; ++i) points.push_back({p[i], marks[i]});
        }
        if (points.front().at < 0 || points.back().at > chain.chainlen + 0.0005)
            Fail(err::InvalidArgument, "A holding tab of chain " + std::to_string(ci + 1) + " does not lie on the chain");

        // The split copy of the chain, built front to back: every piece is
        // appended, nothing is shifted. Marks stay beside the pieces.
        ElementList work;
        std::vector<int> marks;
        work.reserve(chain.elements.size() + points.size());
        marks.reserve(chain.elements.size() + points.size());
        std::size_t next = 0;
        double r = 0;
        int pending = 0;  // the mark of the element that follows
        for (const ChainElement& e : chain.elements) {
            ChainElement cur = e;
            cur.elelen = Len(e);
            int curMark = pending;
            pending = 0;
            while (next < points.size()) {
                const SplitPoint& p = points[next];
                // Comparing at three decimals treats a point that rounds to the element's end as
                // lying on it, which avoids splitting off a sliver.
                const double end = RoundHalfEven(r + cur.elelen, 3);
                const double at = RoundHalfEven(p.at, 3);
                if (end < at) break;
                ++next;
                if (end > at) {
                    ChainElement first = cur;
                    ChainElement second = SplitElementAt(first, p.at - r);
                    // The front piece is finished and the rest goes round the loop again, since
                    // further points may fall in it. On an element from 0 to 10, points 6 and 8
                    // yield 0–6, 6–8 and 8–10. After a 9 the remainder is unmarked, being outside
                    // the tab.
                    work.push_back(first);
                    marks.push_back(p.mark == 9 ? 9 : curMark);
                    r += first.elelen;
                    cur = second;
                    curMark = p.mark == 9 ? 0 : p.mark;
                    continue;
                }
                // The point falls on the element's end: nothing to split.
                if (p.mark == 9) curMark = 9;
                else pending = p.mark;
                break;
            }
            work.push_back(cur);
            marks.push_back(curMark);
            r += cur.elelen;
        }
        if (next < points.size())
            Fail(err::InvalidArgument, "A holding tab of chain " + std::to_string(ci + 1) + " runs past its end");

        // One row per tab, from the element marked 1 to the one marked 9.
        bool inTab = false;
        int mark = 0;
        int tab = -1;
        for (std::size_t k = 0; k < work.size(); ++k) {
            const int m = marks[k];
            if (!inTab) {
                if (m != 1) continue;
                inTab = true;
                ++tab;
                rows.emplace_back();
            }
            // Unmarked pieces inherit the last mark, so a stretch that runs over several elements
            // keeps one colour.
            if (m > 0) mark = m;
            ChainElement el = work[k];
            const bool selected = static_cast<int>(ci) == selChain && tab == selTab;
            el.color = StretchColour(mark, selected, el.color);
            rows.back().elements.push_back(el);
            if (m == 9) inTab = false;
        }
    }
    return rows;
}

}  // namespace morv
