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
class EndIndex {
public:
    struct End {
        double x, y;
        uint32_t key;
    };

    explicit EndIndex(std::vector<End> ends, std::size_t keyCount) : ends_(std::move(ends)) {
        pos_.assign(keyCount, kNone);
        alive_.assign(ends_.size(), 1);
        if (!ends_.empty()) Build(0, static_cast<uint32_t>(ends_.size()));
        for (uint32_t i = 0; i < ends_.size(); ++i) pos_[ends_[i].key] = i;
    }

    bool Empty() const { return nodes_.empty() || nodes_[0].alive == 0; }
    bool Contains(uint32_t key) const { return pos_[key] != kNone && alive_[pos_[key]]; }

    void Remove(uint32_t key) {
        const uint32_t p = pos_[key];
        if (p == kNone || !alive_[p]) return;
        alive_[p] = 0;
        uint32_t n = 0;
        for (;;) {
            Node& node = nodes_[n];
            --node.alive;
            if (node.left == kNone) break;
            n = p < nodes_[node.left].hi ? node.left : node.right;
        }
    }

    // The least (distance from q, key) of the ends left; false when none is.
    bool Nearest(const Point3& q, uint32_t& key, double& dist) const {
        if (Empty()) return false;
        bestKey_ = kNone;
        bestDist_ = kInf;
        Visit(0, q.x, q.y);
        key = bestKey_;
        dist = bestDist_;
        return bestKey_ != kNone;
    }

    // Whether an end left of an element other than `element` lies closer
    // than t to q.
    bool AnyCloser(const Point3& q, double t, uint32_t element) const {
        return !Empty() && Closer(0, q.x, q.y, t, element);
    }

private:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t kLeaf = 8;

    struct Node {
        double minx, miny, maxx, maxy;
        uint32_t lo, hi, alive, left = kNone, right = kNone;
    };

    uint32_t Build(uint32_t lo, uint32_t hi) {
        Node node{kInf, kInf, -kInf, -kInf, lo, hi, hi - lo};
        for (uint32_t i = lo; i < hi; ++i) {
            node.minx = std::min(node.minx, ends_[i].x);
            node.miny = std::min(node.miny, ends_[i].y);
            node.maxx = std::max(node.maxx, ends_[i].x);
            node.maxy = std::max(node.maxy, ends_[i].y);
        }
        const uint32_t id = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(node);
        if (hi - lo > kLeaf) {
            const bool byX = node.maxx - node.minx >= node.maxy - node.miny;
            const uint32_t mid = lo + (hi - lo) / 2;
            std::nth_element(ends_.begin() + lo, ends_.begin() + mid, ends_.begin() + hi,
                             [byX](const End& a, const End& b) { return byX ? a.x < b.x : a.y < b.y; });
            const uint32_t l = Build(lo, mid);
            const uint32_t r = Build(mid, hi);
            nodes_[id].left = l;
            nodes_[id].right = r;
        }
        return id;
    }

    static double BoxDistance(const Node& n, double qx, double qy) {
        const double dx = qx < n.minx ? n.minx - qx : (qx > n.maxx ? qx - n.maxx : 0.0);
        const double dy = qy < n.miny ? n.miny - qy : (qy > n.maxy ? qy - n.maxy : 0.0);
        return std::sqrt(dy * dy + dx * dx);
    }

    void Visit(uint32_t id, double qx, double qy) const {
        const Node& n = nodes_[id];
        if (n.alive == 0 || BoxDistance(n, qx, qy) > bestDist_) return;
        if (n.left == kNone) {
            for (uint32_t i = n.lo; i < n.hi; ++i) {
                if (!alive_[i]) continue;
                const End& e = ends_[i];
                const double d = NormalizeDistance(Point3{qx, qy, 0}, Point3{e.x, e.y, 0});
                if (d < bestDist_ || (d == bestDist_ && e.key < bestKey_)) {
                    bestDist_ = d;
                    bestKey_ = e.key;
                }
            }
            return;
        }
        const double dl = BoxDistance(nodes_[n.left], qx, qy), dr = BoxDistance(nodes_[n.right], qx, qy);
        if (dl <= dr) {
            Visit(n.left, qx, qy);
            Visit(n.right, qx, qy);
        } else {
            Visit(n.right, qx, qy);
            Visit(n.left, qx, qy);
        }
    }

    bool Closer(uint32_t id, double qx, double qy, double t, uint32_t element) const {
        const Node& n = nodes_[id];
        if (n.alive == 0 || !(BoxDistance(n, qx, qy) < t)) return false;
        if (n.left == kNone) {
            for (uint32_t i = n.lo; i < n.hi; ++i) {
                const End& e = ends_[i];
                if (alive_[i] && e.key / 2 != element &&
                    NormalizeDistance(Point3{qx, qy, 0}, Point3{e.x, e.y, 0}) < t)
                    return true;
            }
            return false;
        }
        return Closer(n.left, qx, qy, t, element) || Closer(n.right, qx, qy, t, element);
    }

    std::vector<End> ends_;
    std::vector<uint32_t> pos_;
    std::vector<uint8_t> alive_;
    std::vector<Node> nodes_;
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
    ElementList s = std::move(chain);
    std::erase_if(s, [](const ChainElement& e) { return e.skip || !e.cut || !FiniteElement(e); });
    chain = ElementList{};
    const std::size_t n = s.size();
    if (n == 0) return;
    if (n > std::numeric_limits<uint32_t>::max() / 2 - 1) Fail(err::OutOfMemory, "Too many elements to order");
    chain.reserve(n + n / 8 + 1);

    auto endOf = [&s](uint32_t key) -> Point3& { return key % 2 ? s[key / 2].p2 : s[key / 2].p1; };
    std::vector<EndIndex::End> all(2 * n);
    for (uint32_t i = 0; i < n; ++i) {
        all[2 * i] = {s[i].p1.x, s[i].p1.y, 2 * i};
        all[2 * i + 1] = {s[i].p2.x, s[i].p2.y, 2 * i + 1};
    }
    EndIndex left(std::move(all), 2 * n);

    // Free ends: no end of another element closer than t.
    std::vector<EndIndex::End> freeEnds;
    for (uint32_t i = 0; i < n; ++i) {
        if (!left.AnyCloser(s[i].p1, t, i)) freeEnds.push_back({s[i].p1.x, s[i].p1.y, 2 * i});
        if (!SameXY(s[i].p1, s[i].p2) && !left.AnyCloser(s[i].p2, t, i))
            freeEnds.push_back({s[i].p2.x, s[i].p2.y, 2 * i + 1});
    }
    EndIndex free(std::move(freeEnds), 2 * n);

    const Point3 origin{};
    uint32_t key = 0;
    double best = 0;
    if (!free.Empty()) {
        free.Nearest(origin, key, best);
        free.Remove(key);
    } else {
        left.Nearest(origin, key, best);
    }
    if (best != 0) chain.push_back(StraightElement(origin, endOf(key), false));

    std::size_t placed = 0;
    auto place = [&](uint32_t k) {
        ChainElement e = s[k / 2];
        if (k % 2) {
            std::swap(e.p1.x, e.p2.x);
            std::swap(e.p1.y, e.p2.y);
            if (!e.isline) e.sweep = -e.sweep;
        }
        chain.push_back(e);
        s[k / 2].skip = true;
        const uint32_t first = k & ~1u;
        free.Remove(first);
        free.Remove(first + 1);
        left.Remove(first);
        left.Remove(first + 1);
        ++placed;
        if (progress && (placed % 1024 == 0 || placed == n)) progress(placed, n);
    };
    place(key);

    while (left.Nearest(chain.back().p2, key, best)) {
        const Point3 c = chain.back().p2;
        if (best > t && !free.Empty()) {
            free.Nearest(c, key, best);
            free.Remove(key);
        }
        ChainElement& cand = s[key / 2];
        if (!cand.isline && !FullCircle(cand) && ElementLength(cand) <= t) {
            cand.isline = true;
            cand.sweep = 0;
        }
        Point3& end = endOf(key);
        int gap = 0;
        if (c.x != end.x) gap += std::fabs(c.x - end.x) > t ? 4 : 1;
        if (c.y != end.y) gap += std::fabs(c.y - end.y) > t ? 4 : 1;
        if (gap >= 3) {
            chain.push_back(StraightElement(c, end, false));
        } else if (gap >= 1) {
            if (options.join) {
                end.x = c.x;
                end.y = c.y;
            } else {
                chain.push_back(StraightElement(c, end, true));
            }
        }
        place(key);
    }

    if (options.remove && chain.size() >= 2) RemoveShort(chain, t);
}

void NormalizeChain(const ISettingsStore* settings, const NormalizeProgress& progress) {
    NormalizeChain(WorkChain, ReadNormalizeOptions(settings), progress);
}

}  // namespace morv
