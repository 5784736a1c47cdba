#include "dxf/normalize.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "groups/chain_measures.h"

namespace morv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A static 2-d tree over element ends, with removal. An end's key is
// 2 * element index + (0 for the start, 1 for the end), so ordering by key
// is ordering by element and then start before end: the order of a plain
// scan. Nearest() returns the least (distance, key), exactly as that scan
// finds it: box distances are computed with the same operations as point
// distances, and rounding is monotonic, so a box never looks farther than
// any point in it.
//
// The layout keeps the walk in cache: the ends lie in one flat array in tree
// order (each leaf a run of at most kLeaf of them), the nodes are implicit
// (node i has children 2i and 2i+1, leaf j is node leaves_ + j), and boxes
// and the least key left per node sit in two arrays of their own. Nothing is
// allocated per node, and a removal only updates the path above its leaf as
// far as the least key changes.
//
// The least key is what keeps ties cheap: a node no nearer than the best end
// found so far is passed over unless it still holds a lower key, so when
// thousands of ends share one point (lines radiating from a centre, an
// element drawn over and over) a search goes down to the lowest of them
// instead of looking at every one. A search
// given a hint (an end near the query point, as the walk always has: the
// other end of the element just placed) starts in the hint's leaf and
// climbs, looking into each sibling on the way only when its box could hold
// something nearer; it finds the same end as a search from the root.
class EndIndex {
public:
    struct End {
        double x, y;
        uint32_t key;
        uint8_t alive;
        uint8_t onStart;  // an element's end lying on its own start
    };
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    explicit EndIndex(std::vector<End> ends, std::size_t keyCount) : ends_(std::move(ends)) {
        const std::size_t n = ends_.size();
        while (n > std::size_t{leaves_} * kLeaf) leaves_ *= 2;
        leafSize_ = std::max<uint32_t>(1, static_cast<uint32_t>((n + leaves_ - 1) / leaves_));
        boxes_.assign(2 * std::size_t{leaves_}, Box{kInf, kInf, -kInf, -kInf});
        least_.assign(2 * std::size_t{leaves_}, kNone);
        if (n > 0) {
            Box cell = Box{kInf, kInf, -kInf, -kInf};
            for (End& e : ends_) {
                e.alive = 1;
                Grow(cell, e);
            }
            Build(1, 0, leaves_, cell);
        }
        pos_.assign(keyCount, kNone);
        for (uint32_t i = 0; i < n; ++i) pos_[ends_[i].key] = i;
    }

    bool Empty() const { return least_[1] == kNone; }
    uint32_t Size() const { return static_cast<uint32_t>(ends_.size()); }
    const End& At(uint32_t position) const { return ends_[position]; }
    const End& Of(uint32_t key) const { return ends_[pos_[key]]; }  // a key the index holds

    void Remove(uint32_t key) {
        const uint32_t p = pos_[key];
        if (p == kNone || !ends_[p].alive) return;
        ends_[p].alive = 0;
        uint32_t node = leaves_ + p / leafSize_;
        if (least_[node] != key) return;
        least_[node] = LeafLeast(node - leaves_);
        for (node /= 2; node >= 1 && least_[node] == key; node /= 2)
            least_[node] = std::min(least_[2 * node], least_[2 * node + 1]);
    }

    // The least (distance from q, key) of the ends left; false when none
    // is. The search starts at the end `hint` (kNone or an end this index
    // never held: from the root), removed or not.
    bool Nearest(const Point3& q, uint32_t hint, uint32_t& key, double& dist) const {
        if (Empty()) return false;
        bestKey_ = kNone;
        bestDist_ = kInf;
        const uint32_t p = hint == kNone ? kNone : pos_[hint];
        if (p == kNone) {
            Visit(1, q.x, q.y);
        } else {
            uint32_t node = leaves_ + p / leafSize_;
            Visit(node, q.x, q.y);
            for (; node > 1; node /= 2) Visit(node ^ 1, q.x, q.y);
        }
        key = bestKey_;
        dist = bestDist_;
        return bestKey_ != kNone;
    }

    // Whether an end left of another element lies closer than t to the end
    // at `position`.
    bool AnyCloser(uint32_t position, double t) const {
        const End& q = ends_[position];
        const uint32_t element = q.key / 2;
        uint32_t node = leaves_ + position / leafSize_;
        if (Closer(node, q.x, q.y, t, element)) return true;
        for (; node > 1; node /= 2)
            if (Closer(node ^ 1, q.x, q.y, t, element)) return true;
        return false;
    }

private:
    static constexpr uint32_t kLeaf = 8;

    struct Box {
        double minx, miny, maxx, maxy;
    };

    static void Grow(Box& b, const End& e) {
        b.minx = std::min(b.minx, e.x);
        b.miny = std::min(b.miny, e.y);
        b.maxx = std::max(b.maxx, e.x);
        b.maxy = std::max(b.maxy, e.y);
    }

    // The ends of a run of leaves.
    std::size_t First(uint32_t leaf) const { return std::min(std::size_t{leaf} * leafSize_, ends_.size()); }

    // The least key left in a leaf, kNone when none is.
    uint32_t LeafLeast(uint32_t leaf) const {
        uint32_t least = kNone;
        for (std::size_t i = First(leaf), hi = First(leaf + 1); i < hi; ++i)
            if (ends_[i].alive) least = std::min(least, ends_[i].key);
        return least;
    }

    // Splits node's run of `count` leaves from `leaf` at its middle leaf,
    // across the longer side of `cell` (a box holding the node's ends), and
    // fills in the boxes and least keys from the leaves up.
    void Build(uint32_t node, uint32_t leaf, uint32_t count, const Box& cell) {
        const std::size_t lo = First(leaf), hi = First(leaf + count);
        if (lo == hi) return;
        Box& box = boxes_[node];
        if (count == 1) {
            for (std::size_t i = lo; i < hi; ++i) Grow(box, ends_[i]);
            least_[node] = LeafLeast(leaf);
            return;
        }
        const bool byX = cell.maxx - cell.minx >= cell.maxy - cell.miny;
        const std::size_t mid = First(leaf + count / 2);
        Box left = cell, right = cell;
        if (mid < hi) {
            const auto at = ends_.begin() + static_cast<std::ptrdiff_t>(mid);
            std::nth_element(ends_.begin() + static_cast<std::ptrdiff_t>(lo), at,
                             ends_.begin() + static_cast<std::ptrdiff_t>(hi),
                             [byX](const End& a, const End& b) { return byX ? a.x < b.x : a.y < b.y; });
            (byX ? left.maxx : left.maxy) = byX ? at->x : at->y;
            (byX ? right.minx : right.miny) = byX ? at->x : at->y;
        }
        Build(2 * node, leaf, count / 2, left);
        Build(2 * node + 1, leaf + count / 2, count / 2, right);
        for (const Box& b : {boxes_[2 * node], boxes_[2 * node + 1]}) {
            box.minx = std::min(box.minx, b.minx);
            box.miny = std::min(box.miny, b.miny);
            box.maxx = std::max(box.maxx, b.maxx);
            box.maxy = std::max(box.maxy, b.maxy);
        }
        least_[node] = std::min(least_[2 * node], least_[2 * node + 1]);
    }

    static double BoxDistance(const Box& n, double qx, double qy) {
        const double dx = qx < n.minx ? n.minx - qx : (qx > n.maxx ? qx - n.maxx : 0.0);
        const double dy = qy < n.miny ? n.miny - qy : (qy > n.maxy ? qy - n.maxy : 0.0);
        return std::sqrt(dy * dy + dx * dx);
    }

    // Every end of a node lies at least its box distance away, so a node
    // farther than the best end found, or as far and with no lower key left,
    // cannot beat it (an empty node's least key is kNone).
    bool Beats(double boxDist, uint32_t least) const {
        return boxDist < bestDist_ || (boxDist == bestDist_ && least < bestKey_);
    }

    void Visit(uint32_t node, double qx, double qy) const {
        if (least_[node] == kNone || !Beats(BoxDistance(boxes_[node], qx, qy), least_[node])) return;
        if (node >= leaves_) {
            const std::size_t lo = First(node - leaves_), hi = std::min(lo + leafSize_, ends_.size());
            for (std::size_t i = lo; i < hi; ++i) {
                const End& e = ends_[i];
                if (!e.alive) continue;
                const double d = NormalizeDistance(Point3{qx, qy, 0}, Point3{e.x, e.y, 0});
                if (d < bestDist_ || (d == bestDist_ && e.key < bestKey_)) {
                    bestDist_ = d;
                    bestKey_ = e.key;
                }
            }
            return;
        }
        // The nearer child first, of equally near ones the one with the lower
        // key: among ends on one point that finds the lowest at once.
        const uint32_t l = 2 * node, r = l + 1;
        const double dl = BoxDistance(boxes_[l], qx, qy), dr = BoxDistance(boxes_[r], qx, qy);
        if (dl < dr || (dl == dr && least_[l] <= least_[r])) {
            Visit(l, qx, qy);
            Visit(r, qx, qy);
        } else {
            Visit(r, qx, qy);
            Visit(l, qx, qy);
        }
    }

    bool Closer(uint32_t node, double qx, double qy, double t, uint32_t element) const {
        if (least_[node] == kNone || !(BoxDistance(boxes_[node], qx, qy) < t)) return false;
        if (node >= leaves_) {
            const std::size_t lo = First(node - leaves_), hi = std::min(lo + leafSize_, ends_.size());
            for (std::size_t i = lo; i < hi; ++i) {
                const End& e = ends_[i];
                if (e.alive && e.key / 2 != element && NormalizeDistance(Point3{qx, qy, 0}, Point3{e.x, e.y, 0}) < t)
                    return true;
            }
            return false;
        }
        return Closer(2 * node, qx, qy, t, element) || Closer(2 * node + 1, qx, qy, t, element);
    }

    std::vector<End> ends_;        // in tree order
    std::vector<uint32_t> pos_;    // key -> place in ends_, kNone when not held
    std::vector<Box> boxes_;       // per node, 1-based
    std::vector<uint32_t> least_;  // least key left per node, kNone when none is; 1-based
    uint32_t leaves_ = 1, leafSize_ = 1;
    mutable uint32_t bestKey_ = kNone;
    mutable double bestDist_ = kInf;
};

bool SameXY(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; }

bool FullCircle(const ChainElement& e) { return !e.isline && std::fabs(e.sweep) >= 360.0; }

// Drops, after the walk, elements no longer than t that run straight on
// into the next one (which then starts where the dropped one did); points
// and full circles stay, and so does the last element left.
void RemoveShort(ElementList& chain, double t) {
    auto removable = [t](const ChainElement& e) {
        if (FullCircle(e)) return false;
        if (e.isline && SameXY(e.p1, e.p2)) return false;
        return ElementLength(e) <= t;
    };
    ElementList out;
    out.reserve(chain.size());
    ChainElement cur = chain[0];
    for (std::size_t k = 1; k < chain.size(); ++k) {
        ChainElement next = chain[k];
        if (removable(cur) && SameXY(cur.p2, next.p1)) {
            next.p1.x = cur.p1.x;
            next.p1.y = cur.p1.y;
        } else {
            out.push_back(cur);
        }
        cur = next;
    }
    if (out.empty() || !(removable(cur) && SameXY(cur.p2, out.front().p1))) out.push_back(cur);
    chain = std::move(out);
}

}  // namespace

bool FiniteElement(const ChainElement& e) {
    return std::isfinite(e.p1.x) && std::isfinite(e.p1.y) && std::isfinite(e.p2.x) && std::isfinite(e.p2.y) &&
           std::isfinite(e.center.x) && std::isfinite(e.center.y) && std::isfinite(e.sweep);
}

ChainElement StraightElement(const Point3& a, const Point3& b, bool cut) {
    ChainElement e;
    e.isline = true;
    e.cut = cut;
    e.p1 = Point3{a.x, a.y, 0};
    e.p2 = Point3{b.x, b.y, 0};
    return e;
}

NormalizeOptions ReadNormalizeOptions(const ISettingsStore* settings) {
    NormalizeOptions o;
    if (!settings) return o;
    o.tolerance = SettingNumber(*settings, "Options", "DXFCOU", 0.0003);
    o.join = SettingFlag(*settings, "Options", "DXFjoin", true);
    o.remove = SettingFlag(*settings, "Options", "DXFremove", false);
    return o;
}

void NormalizeChain(ElementList& chain, const NormalizeOptions& options, const NormalizeProgress& progress) {
    MORV_TRACE("NormalizeChain");
    const double t = options.tolerance > 0 ? options.tolerance : 0.0;
    // One pass over the elements keeps those to order, gathers their ends
    // and marks the arcs short enough to be straightened when placed; after
    // it the walk needs the index alone.
    ElementList s = std::move(chain);
    chain = ElementList{};
    std::vector<EndIndex::End> all;
    all.reserve(2 * s.size());
    std::vector<uint8_t> straighten;
    straighten.reserve(s.size());
    std::size_t n = 0;
    for (const ChainElement& e : s) {
        if (e.skip || !e.cut || !FiniteElement(e)) continue;
        const auto key = static_cast<uint32_t>(2 * n);
        all.push_back({e.p1.x, e.p1.y, key, 1, 0});
        all.push_back({e.p2.x, e.p2.y, key + 1, 1, SameXY(e.p1, e.p2)});
        straighten.push_back(!e.isline && !FullCircle(e) && ElementLength(e) <= t);
        s[n++] = e;
    }
    s.resize(n);
    if (n == 0) return;
    if (n > std::numeric_limits<uint32_t>::max() / 2 - 1) Fail(err::OutOfMemory, "Too many elements to order");
    EndIndex left(std::move(all), 2 * n);
    auto endOf = [&left](uint32_t key) {
        const EndIndex::End& e = left.Of(key);
        return Point3{e.x, e.y, 0};
    };

    // Free ends: no end of another element closer than t (an element's end
    // on its start counts once). Taken in the index's order, where each
    // search starts next to the one before.
    std::vector<EndIndex::End> freeEnds;
    for (uint32_t p = 0; p < left.Size(); ++p) {
        const EndIndex::End& e = left.At(p);
        if (!e.onStart && !left.AnyCloser(p, t)) freeEnds.push_back(e);
    }
    EndIndex free(std::move(freeEnds), 2 * n);

    // The walk records its steps (which end comes next, and whether a
    // straight element goes before it or its start moves onto the end before
    // it); the chain is written from them afterwards in one pass.
    enum : uint8_t { kDirect, kJump, kBridge, kJoin };
    struct Step {
        uint32_t key;
        uint8_t before;
    };
    std::vector<Step> steps;
    steps.reserve(n);

    const Point3 origin{};
    uint32_t key = 0;
    double best = 0;
    if (!free.Empty()) {
        free.Nearest(origin, EndIndex::kNone, key, best);
        free.Remove(key);
    } else {
        left.Nearest(origin, EndIndex::kNone, key, best);
    }
    std::size_t straights = best != 0 ? 1 : 0;
    straighten[key / 2] = 0;  // the first element is placed as it is

    auto place = [&](uint32_t k, uint8_t before) {
        steps.push_back({k, before});
        const uint32_t first = k & ~1u;
        free.Remove(first);
        free.Remove(first + 1);
        left.Remove(first);
        left.Remove(first + 1);
        if (progress && (steps.size() % 1024 == 0 || steps.size() == n)) progress(steps.size(), n);
    };
    place(key, best != 0 ? kJump : kDirect);

    // The walk goes on from the other end of the element just placed (ends
    // an element is placed from never move).
    for (uint32_t from = key ^ 1u;; from = key ^ 1u) {
        const Point3 c = endOf(from);
        if (!left.Nearest(c, from, key, best)) break;
        if (best > t && !free.Empty()) {
            free.Nearest(c, from, key, best);
            free.Remove(key);
        }
        const Point3 end = endOf(key);
        int gap = 0;
        if (c.x != end.x) gap += std::fabs(c.x - end.x) > t ? 4 : 1;
        if (c.y != end.y) gap += std::fabs(c.y - end.y) > t ? 4 : 1;
        uint8_t before = kDirect;
        if (gap >= 3) before = kJump;
        else if (gap >= 1) before = options.join ? kJoin : kBridge;
        if (before == kJump || before == kBridge) ++straights;
        place(key, before);
    }

    // A straight element runs from where the element before ended (the
    // origin for the first) to the start of the next; a join moves that
    // start there instead.
    chain.reserve(n + straights);
    Point3 at = origin;
    for (const Step& step : steps) {
        if (step.before == kJump || step.before == kBridge)
            chain.push_back(StraightElement(at, endOf(step.key), step.before == kBridge));
        ChainElement& e = chain.emplace_back(s[step.key / 2]);
        if (straighten[step.key / 2]) {
            e.isline = true;
            e.sweep = 0;
        }
        if (step.key % 2) {
            std::swap(e.p1.x, e.p2.x);
            std::swap(e.p1.y, e.p2.y);
            if (!e.isline) e.sweep = -e.sweep;
        }
        if (step.before == kJoin) {
            e.p1.x = at.x;
            e.p1.y = at.y;
        }
        at = e.p2;
    }

    if (options.remove && chain.size() >= 2) RemoveShort(chain, t);
}

void NormalizeChain(const ISettingsStore* settings, const NormalizeProgress& progress) {
    NormalizeChain(WorkChain, ReadNormalizeOptions(settings), progress);
}

}  // namespace morv
