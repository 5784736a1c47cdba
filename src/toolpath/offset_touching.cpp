// Closed chains that pass through one of their joints more than once.
#include "toolpath/offset_touching.h"

#include <algorithm>
#include <map>
#include <utility>

#include "toolpath/offset_sort.h"

namespace morv::offset_detail {

namespace {

// Whether two of the points are equal: a long list of few runs in x merged
// (SortByRuns), else sorted by a key that equal points share (22 bits of a
// mix of both coordinates' order keys, the two zeros alike: two passes of
// the radix sort), each run of one key looked through.
bool RepeatsAny(const std::vector<std::pair<double, double>>& points) {
    // Mostly the points rise and fall in x in a few runs along the loop:
    // put in the order of x, equal points are among those of equal x.
    std::vector<std::pair<double, double>> byX = points;
    if (SortByRuns(byX, [](const std::pair<double, double>& p) { return p.first; })) {
        for (std::size_t i = 0; i + 1 < byX.size(); ++i)
            for (std::size_t j = i + 1; j < byX.size() && byX[j].first == byX[i].first; ++j)
                if (byX[j].second == byX[i].second) return true;
        return false;
    }
    std::vector<KeyedIndex> byKey(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        uint64_t h = OrderKey(points[k].first) * 0x9E3779B97F4A7C15u + OrderKey(points[k].second);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9u;
        byKey[k] = {h >> 42, static_cast<uint32_t>(k)};
    }
    SortByNarrowKey(byKey);
    for (std::size_t i = 0; i + 1 < byKey.size(); ++i)
        for (std::size_t j = i + 1; j < byKey.size() && byKey[j].key == byKey[i].key; ++j)
            if (points[byKey[i].at] == points[byKey[j].at]) return true;
    return false;
}

}  // namespace

std::vector<ProfileList> LoopsAtRepeatedJoints(const ProfileList& chain) {
    if (chain.size() < 2) return {};
    using Key = std::pair<double, double>;
    const auto key = [](const DecPoint& p) { return Key{p.x.ToDouble(), p.y.ToDouble()}; };
    // Mostly no joint repeats: told by the sorted starts.
    std::vector<Key> starts;
    starts.reserve(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const ProfileElement& e = chain[k];
        const DecPoint& end = chain[k == 0 ? chain.size() - 1 : k - 1].seg.p2;
        if (!e.cut || e.skip || !(e.seg.p1 == end)) return {};
        starts.push_back(key(e.seg.p1));
    }
    if (starts.size() < kNarrowRadixMin) {
        std::sort(starts.begin(), starts.end());
        if (std::adjacent_find(starts.begin(), starts.end()) == starts.end()) return {};
    } else if (!RepeatsAny(starts)) {
        return {};
    }
    // The walk: the elements since each joint still open; a joint met again
    // closes the loop of the elements since it.
    std::vector<ProfileList> loops;
    std::vector<std::size_t> open;
    std::map<Key, std::size_t> openAt;  // a joint's place in `open`
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Key at = key(chain[k].seg.p1);
        const auto seen = openAt.find(at);
        if (seen != openAt.end() && chain[open[seen->second]].seg.p1 == chain[k].seg.p1) {
            const std::size_t from = seen->second;
            ProfileList& loop = loops.emplace_back();
            for (std::size_t j = from; j < open.size(); ++j) {
                loop.push_back(chain[open[j]]);
                openAt.erase(key(chain[open[j]].seg.p1));
            }
            open.resize(from);
        }
        openAt[at] = open.size();
        open.push_back(k);
    }
    if (loops.empty()) return {};
    ProfileList& last = loops.emplace_back();
    for (const std::size_t j : open) last.push_back(chain[j]);
    return loops;
}

}  // namespace morv::offset_detail
