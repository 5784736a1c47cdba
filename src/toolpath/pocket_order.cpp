#include "toolpath/pocket_order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "core/tracer.h"
#include "toolpath/offset_engine.h"

namespace morv {

namespace {

// The engine closes a loop on the point it started from; the conversion
// back to doubles keeps them equal but for the last bits.
bool SamePoint(const Point3& a, const Point3& b) {
    const double tol = 1e-9 * (1 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)}));
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// One run of passes of a chain: its loops ([begin, end) of the chain's
// elements each) and the link after each loop but the last (the element at
// the loop's end).
struct PassRun {
    std::vector<std::pair<std::size_t, std::size_t>> loops;
};

// The chain's runs of passes. A run ends where the element after a loop is
// not a link from the loop's start (a further sub-path of the chain starts
// its own run).
std::vector<PassRun> SplitIntoPasses(const ElementList& el) {
    std::vector<PassRun> runs;
    std::size_t i = 0;
    bool linked = false;
    while (i < el.size()) {
        if (!linked) runs.emplace_back();
        const Point3 start = el[i].p1;
        std::size_t j = i;
        while (j < el.size() && !SamePoint(el[j].p2, start)) ++j;
        if (j == el.size()) Fail(err::InvalidArgument, "A pass of the pocket does not close: its passes cannot be put in order");
        runs.back().loops.emplace_back(i, j + 1);
        i = j + 1;
        // A link: a line from the loop's start to where the next loop starts.
        linked = i + 1 < el.size() && el[i].isline && el[i].passkind != pkFirst && SamePoint(el[i].p1, start) &&
                 SamePoint(el[i + 1].p1, el[i].p2);
        if (linked) ++i;
    }
    return runs;
}

ElementList ChainFromCentre(const ElementList& el) {
    ElementList out;
    out.reserve(el.size());
    for (const PassRun& run : SplitIntoPasses(el)) {
        for (std::size_t k = run.loops.size(); k-- > 0;) {
            if (k + 1 < run.loops.size()) {
                // The link that led from this loop to the one just cut, run
                // back: from that loop's start to this one's.
                ChainElement link = el[run.loops[k].second];
                std::swap(link.p1, link.p2);
                out.push_back(link);
            }
            out.insert(out.end(), el.begin() + static_cast<std::ptrdiff_t>(run.loops[k].first),
                       el.begin() + static_cast<std::ptrdiff_t>(run.loops[k].second));
        }
    }
    return out;
}

}  // namespace

void PassesFromCentre(Group& rows) {
    std::vector<ElementList> chains;
    chains.reserve(rows.size());
    for (const GroupChain& c : rows) chains.push_back(ChainFromCentre(c.elements));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].elements = std::move(chains[i]);
    std::reverse(rows.begin(), rows.end());
}

OffsetOutcome OffsetInDirection(OffsetEngine& engine, const Group& chains, const OffsetJob& job, int direction) {
    if (job.side != csPocket || direction == pdOutToIn) return engine.Offset(chains, job);
    MORV_TRACE("OffsetInDirection");
    // Chain by chain, so that the chains made of each source are known.
    OffsetOutcome all;
    all.chains.reserve(chains.size());
    for (const GroupChain& row : chains) {
        // (An open chain is no pocket's: it stays as it is.)
        if (!row.closed) {
            all.chains.push_back(row);
            continue;
        }
        OffsetOutcome one = engine.Offset(Group{row}, job);
        if (one.firstPass) all.firstPass = one.firstPass;
        if (one.nothingLeft != nullptr) {
            one.chains = chains;
            one.firstPass = all.firstPass;
            return one;
        }
        Group& got = one.chains;
        // A source kept in front of its pocket is not part of it; a pocket
        // result from before is left as it is.
        if (!row.pocketres) {
            const auto pocket = std::find_if(got.begin(), got.end(), [](const GroupChain& c) { return c.pocketres; });
            Group passes(std::make_move_iterator(pocket), std::make_move_iterator(got.end()));
            got.erase(pocket, got.end());
            PassesFromCentre(passes);
            std::move(passes.begin(), passes.end(), std::back_inserter(got));
        }
        std::move(got.begin(), got.end(), std::back_inserter(all.chains));
    }
    return all;
}

const char* OffsetGroupInDirection(OffsetEngine& engine, const Decimal& toolDia, int16_t side, bool& firstPass,
                                   const Decimal& stepOver, bool selectedOnly, bool keepSource, int direction,
                                   Point3* refusedAt) {
    return OffsetGroupInPlace(
        [&](const Group& chains) {
            return OffsetInDirection(engine, chains,
                                     {toolDia, static_cast<CompSideCode>(side), stepOver, selectedOnly, keepSource},
                                     direction);
        },
        firstPass, refusedAt);
}

}  // namespace morv
