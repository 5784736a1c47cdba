#include "dxf/normalize.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "groups/chain_measures.h"

namespace morv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs a() and b(), side by side on a second thread where one can be had
// (else one after the other). Neither may throw.
template <class A, class B>
void BothAtOnce(const A& a, const B& b) {
    std::thread other;
    try {
        other = std::thread(a);
    } catch (const std::system_error&) {
        a();
        b();
        return;
    }
    b();
    other.join();
}

// How many times the index's work may be split in two: enough halves for
// the processors there are, none on a machine with one.
int SplitDepth() {
    const unsigned cores = std::thread::hardware_concurrency();
    int depth = 0;
    while (depth < 3 && (2u << depth) <= cores) ++depth;
    return depth;
}

// Work below this many ends is not worth a thread of its own.
constexpr std::size_t kEndsPerThread = 1 << 16;

// Calls run(lo, hi) on runs that make up [lo, hi): a large one split in two
// whose halves go side by side, up to `splits` times.
template <class Run>
void SideBySide(uint32_t lo, uint32_t hi, int splits, const Run& run) {
    if (splits > 0 && hi - lo >= 2 * kEndsPerThread) {
        const uint32_t mid = lo + (hi - lo) / 2;
        BothAtOnce([&] { SideBySide(lo, mid, splits - 1, run); }, [&] { SideBySide(mid, hi, splits - 1, run); });
        return;
    }
    run(lo, hi);
}

// A static 2-d tree over element ends, with removal. An end's key is
// 2 * element index + (0 for the start, 1 for the end), so ordering by key
// is ordering by element and then start before end: the order of a plain
// scan. Nearest() returns the least (distance, key), exactly as that scan
// finds it: box distances are computed with the same operations as point
// distances, and rounding is monotonic, so a box never looks farther than
// any point in it. A search may be limited to the free ends (those no end
// of another element comes within the tolerance of): the tree keeps the
// least free key of every node beside its least key, so one tree serves
// both searches.
//
// The layout keeps the walk in cache: the ends lie in one flat array in tree
// order (each leaf a run of at most kLeaf of them), the nodes are implicit
// (node i has children 2i and 2i+1, leaf j is node leaves_ + j), and boxes
// and the least keys left per node sit in arrays of their own. Nothing is
// allocated per node, and a removal only updates the path above its leaf as
// far as the least key changes.
//
// The least key is what keeps ties cheap: a node no nearer than the best end
// found so far is passed over unless it still holds a lower key, so when
// thousands of ends share one point (lines radiating from a centre, an
// element drawn over and over) a search goes down to the lowest of them
// instead of looking at every one. A search given a hint (an end near the
// query point, as the walk always has: the other end of the element just
// placed) starts in the hint's leaf and climbs, looking into each sibling on
// the way only when its box could hold something nearer, and stops once the
// best end found is nearer than the edge of the node's cell (the part of
// the plane the node was split from: no end outside the node lies within
// it); it finds the same end as a search from the root. Marking the free
// ends climbs the same way.
class EndIndex {
public:
    using End = ElementEnd;
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // Takes the ends (all alive), whose keys lie below keyCount.
    EndIndex(std::vector<End>& ends, std::size_t keyCount) : ends_(std::move(ends)) {
        ends = {};
        const std::size_t n = ends_.size();
        while (n > std::size_t{leaves_} * kLeaf) leaves_ *= 2;
        leafSize_ = std::max<uint32_t>(1, static_cast<uint32_t>((n + leaves_ - 1) / leaves_));
        boxes_.assign(2 * std::size_t{leaves_}, Box{kInf, kInf, -kInf, -kInf});
        cells_.assign(2 * std::size_t{leaves_}, Box{kInf, kInf, -kInf, -kInf});
        least_.assign(2 * std::size_t{leaves_}, kNone);
        leastFree_.assign(2 * std::size_t{leaves_}, kNone);
        if (n > 0) {
            Box cell = Box{kInf, kInf, -kInf, -kInf};
            for (End& e : ends_) {
                e.alive = 1;
                e.free = 0;
                e.rim = 0;
                Grow(cell, e);
            }
            Build(1, 0, leaves_, cell, SplitDepth());
        }
        pos_.assign(keyCount, kNone);
        for (uint32_t i = 0; i < n; ++i) pos_[ends_[i].key] = i;
    }

    // Marks the free ends: no end of another element closer than t (an
    // element's end on its start counts once), and of them those with such
    // an end at t exactly (on their rim). Taken in tree order, where each
    // search starts next to the one before; a search only reads the tree,
    // so large runs of ends are marked side by side.
    void MarkFree(double t) {
        SideBySide(0, static_cast<uint32_t>(ends_.size()), SplitDepth(),
                   [this, t](uint32_t lo, uint32_t hi) { MarkFree(t, lo, hi); });
        for (uint32_t node = 2 * leaves_ - 1; node >= 1; --node)
            leastFree_[node] = node >= leaves_ ? LeafLeast(node - leaves_, true)
                                               : std::min(leastFree_[2 * node], leastFree_[2 * node + 1]);
    }

    bool Empty(bool freeOnly = false) const { return (freeOnly ? leastFree_ : least_)[1] == kNone; }
    const End& Of(uint32_t key) const { return ends_[pos_[key]]; }  // a key the index holds

    void Remove(uint32_t key) {
        const uint32_t p = pos_[key];
        if (p == kNone || !ends_[p].alive) return;
        ends_[p].alive = 0;
        const uint32_t leaf = p / leafSize_;
        Unlink(least_, leaf, key, false);
        if (ends_[p].free) Unlink(leastFree_, leaf, key, true);
    }

    // The least (distance from q, key) of the ends left (of the free ones
    // with freeOnly); false when none is. The search starts at the end
    // `hint` (kNone: from the root), removed or not.
    bool Nearest(const Point3& q, uint32_t hint, bool freeOnly, uint32_t& key, double& dist) const {
        if (Empty(freeOnly)) return false;
        bestKey_ = kNone;
        bestDist_ = kInf;
        freeOnly_ = freeOnly;
        const uint32_t p = hint == kNone ? kNone : pos_[hint];
        if (p == kNone) {
            Visit(1, q.x, q.y);
        } else {
            uint32_t node = leaves_ + p / leafSize_;
            Visit(node, q.x, q.y);
            for (; node > 1 && !(bestKey_ != kNone && Inside(node, q.x, q.y) > bestDist_); node /= 2)
                Visit(node ^ 1, q.x, q.y);
        }
        key = bestKey_;
        dist = bestDist_;
        return bestKey_ != kNone;
    }

    // The walk is over: only the ends are looked up from now on.
    void EndSearches() {
        // (Assigning {} would keep the memory: it empties a list in place.)
        boxes_ = std::vector<Box>();
        cells_ = std::vector<Box>();
        least_ = std::vector<uint32_t>();
        leastFree_ = std::vector<uint32_t>();
    }

private:
    // A leaf holds more than kLeaf / 2 ends and at most kLeaf: short scans,
    // and a node (72 bytes with its cell, box and least keys) for every 5
    // to 10 ends.
    static constexpr uint32_t kLeaf = 20;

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

    // The least key left in a leaf (of its free ends only with freeOnly),
    // kNone when none is.
    uint32_t LeafLeast(uint32_t leaf, bool freeOnly) const {
        uint32_t least = kNone;
        for (std::size_t i = First(leaf), hi = First(leaf + 1); i < hi; ++i)
            if (ends_[i].alive && (!freeOnly || ends_[i].free)) least = std::min(least, ends_[i].key);
        return least;
    }

    // Brings the least keys above a leaf up to date once `key` has gone.
    // It was the leaf's least: every end before it in the leaf (whose ends
    // lie by key) is gone or, with freeOnly, not free, so the new least is
    // the first end after it that counts.
    void Unlink(std::vector<uint32_t>& least, uint32_t leaf, uint32_t key, bool freeOnly) {
        uint32_t node = leaves_ + leaf;
        if (least[node] != key) return;
        least[node] = kNone;
        for (std::size_t i = pos_[key] + 1, hi = First(leaf + 1); i < hi; ++i) {
            if (ends_[i].alive && (!freeOnly || ends_[i].free)) {
                least[node] = ends_[i].key;
                break;
            }
        }
        for (node /= 2; node >= 1 && least[node] == key; node /= 2)
            least[node] = std::min(least[2 * node], least[2 * node + 1]);
    }

    void MarkFree(double t, uint32_t lo, uint32_t hi) {
        for (uint32_t p = lo; p < hi; ++p) {
            bool rim = false;
            if (!ends_[p].onStart && !AnyCloser(p, t, rim)) {
                ends_[p].free = 1;
                ends_[p].rim = rim;
            }
        }
    }

    // Splits node's run of `count` leaves from `leaf` at its middle leaf,
    // across the longer side of `cell` (a box holding the node's ends), and
    // fills in the boxes and least keys from the leaves up. The two halves
    // touch apart ends and nodes: up to `splits` levels down, large ones are
    // built side by side.
    void Build(uint32_t node, uint32_t leaf, uint32_t count, const Box& cell, int splits) {
        const std::size_t lo = First(leaf), hi = First(leaf + count);
        if (lo == hi) return;
        cells_[node] = cell;
        Box& box = boxes_[node];
        if (count == 1) {
            // A leaf's ends by key: the least left after a removal is the
            // first alive one past it (see Unlink).
            std::sort(ends_.begin() + static_cast<std::ptrdiff_t>(lo), ends_.begin() + static_cast<std::ptrdiff_t>(hi),
                      [](const End& a, const End& b) { return a.key < b.key; });
            for (std::size_t i = lo; i < hi; ++i) Grow(box, ends_[i]);
            least_[node] = LeafLeast(leaf, false);
            return;
        }
        const bool byX = cell.maxx - cell.minx >= cell.maxy - cell.miny;
        const std::size_t mid = First(leaf + count / 2);
        Box left = cell, right = cell;
        if (mid < hi) {
            const auto at = ends_.begin() + static_cast<std::ptrdiff_t>(mid);
            const auto first = ends_.begin() + static_cast<std::ptrdiff_t>(lo);
            const auto last = ends_.begin() + static_cast<std::ptrdiff_t>(hi);
            if (byX) std::nth_element(first, at, last, [](const End& a, const End& b) { return a.x < b.x; });
            else std::nth_element(first, at, last, [](const End& a, const End& b) { return a.y < b.y; });
            (byX ? left.maxx : left.maxy) = byX ? at->x : at->y;
            (byX ? right.minx : right.miny) = byX ? at->x : at->y;
        }
        auto buildLeft = [&, this] { Build(2 * node, leaf, count / 2, left, splits - 1); };
        auto buildRight = [&, this] { Build(2 * node + 1, leaf + count / 2, count / 2, right, splits - 1); };
        if (splits > 0 && hi - lo >= 2 * kEndsPerThread) {
            BothAtOnce(buildLeft, buildRight);
        } else {
            buildLeft();
            buildRight();
        }
        for (const Box& b : {boxes_[2 * node], boxes_[2 * node + 1]}) {
            box.minx = std::min(box.minx, b.minx);
            box.miny = std::min(box.miny, b.miny);
            box.maxx = std::max(box.maxx, b.maxx);
            box.maxy = std::max(box.maxy, b.maxy);
        }
        least_[node] = std::min(least_[2 * node], least_[2 * node + 1]);
    }

    // How far (qx, qy) lies inside node's cell: every end the node does not
    // hold lies at least that far away (0 or less: no such bound). The
    // distance of an end is at least its distance along either axis, as
    // computed, unless squares fall below the smallest normal number: a
    // bound that small counts as none.
    double Inside(uint32_t node, double qx, double qy) const {
        const Box& c = cells_[node];
        const double in = std::min(std::min(qx - c.minx, c.maxx - qx), std::min(qy - c.miny, c.maxy - qy));
        return in >= 1e-150 ? in : 0.0;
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

    uint32_t Least(uint32_t node) const { return freeOnly_ ? leastFree_[node] : least_[node]; }

    void Visit(uint32_t node, double qx, double qy) const {
        if (Least(node) == kNone || !Beats(BoxDistance(boxes_[node], qx, qy), Least(node))) return;
        if (node >= leaves_) {
            const std::size_t lo = First(node - leaves_), hi = std::min(lo + leafSize_, ends_.size());
            for (std::size_t i = lo; i < hi; ++i) {
                const End& e = ends_[i];
                if (!e.alive || (freeOnly_ && !e.free)) continue;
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
        if (dl < dr || (dl == dr && Least(l) <= Least(r))) {
            Visit(l, qx, qy);
            Visit(r, qx, qy);
        } else {
            Visit(r, qx, qy);
            Visit(l, qx, qy);
        }
    }

    // Whether an end of another element lies closer than t to the end at
    // `position`; when none does, rim tells whether one lies at t exactly.
    bool AnyCloser(uint32_t position, double t, bool& rim) const {
        const End& q = ends_[position];
        const uint32_t element = q.key / 2;
        uint32_t node = leaves_ + position / leafSize_;
        if (Closer(node, q.x, q.y, t, element, rim)) return true;
        for (; node > 1 && !(Inside(node, q.x, q.y) > t); node /= 2)
            if (Closer(node ^ 1, q.x, q.y, t, element, rim)) return true;
        return false;
    }

    bool Closer(uint32_t node, double qx, double qy, double t, uint32_t element, bool& rim) const {
        if (least_[node] == kNone || !(BoxDistance(boxes_[node], qx, qy) <= t)) return false;
        if (node >= leaves_) {
            const std::size_t lo = First(node - leaves_), hi = std::min(lo + leafSize_, ends_.size());
            for (std::size_t i = lo; i < hi; ++i) {
                const End& e = ends_[i];
                if (e.alive && e.key / 2 != element) {
                    const double d = NormalizeDistance(Point3{qx, qy, 0}, Point3{e.x, e.y, 0});
                    if (d <= t) {
                        if (d < t) return true;
                        rim = true;
                    }
                }
            }
            return false;
        }
        return Closer(2 * node, qx, qy, t, element, rim) || Closer(2 * node + 1, qx, qy, t, element, rim);
    }

    std::vector<End> ends_;            // in tree order
    std::vector<uint32_t> pos_;        // key -> place in ends_, kNone when not held
    std::vector<Box> boxes_;           // per node, 1-based
    std::vector<Box> cells_;           // per node: the part of the plane it was split from; 1-based
    std::vector<uint32_t> least_;      // least key left per node, kNone when none is; 1-based
    std::vector<uint32_t> leastFree_;  // the same of the free ends
    uint32_t leaves_ = 1, leafSize_ = 1;
    mutable uint32_t bestKey_ = kNone;
    mutable double bestDist_ = kInf;
    mutable bool freeOnly_ = false;
};

// The same searches through a uniform grid of cells, for ends spread
// evenly enough over their box that a cell holds a few of them, with counts
// of the ends left (and of the free ones) per cell, and above them per
// block of 2x2, 4x4, ... cells of its parts that hold any (so a removal
// mostly changes its cell's count alone). It is built in two passes,
// without sorting.
// A search scans its point's cell, then climbs the blocks around it,
// looking into each neighbouring block (and down into its parts, nearer
// ones first) only when it holds ends left that could be nearer than the
// best found, and stops once that is nearer than the edge of the block it
// has climbed to. It finds what the tree finds, the least (distance, key),
// with the same distances: bounds are taken in cells, from the same
// computed place of a point that put it into its cell, and kept short of
// the true ones by more than the rounding of those places.
class GridIndex {
public:
    using End = ElementEnd;
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // Takes the ends over (all alive) when they suit a grid whose cells
    // are no smaller than t; leaves them and returns false otherwise.
    bool Take(std::vector<End>& ends, std::size_t keyCount, double t) {
        const std::size_t n = ends.size();
        if (n == 0 || n >= kNone / 4) return false;
        double minx = kInf, miny = kInf, maxx = -kInf, maxy = -kInf;
        for (const End& e : ends) {
            minx = std::min(minx, e.x);
            miny = std::min(miny, e.y);
            maxx = std::max(maxx, e.x);
            maxy = std::max(maxy, e.y);
        }
        // About four ends a cell where they are spread evenly: most
        // searches end within the cells around their point.
        const double w = maxx - minx, h = maxy - miny, cells = std::max(1.0, static_cast<double>(n) / 4);
        const double s = std::max({std::sqrt(w * h / cells), std::max(w, h) / cells, t});
        if (!(s >= 1e-100) || !std::isfinite(w) || !std::isfinite(h)) return false;
        // Places are taken by multiplying with the inverse of the cell's
        // size (the size differs from its inverse's by less than bounds
        // leave out).
        const double inverse = 1 / s;
        const double columns = std::floor(w * inverse) + 1, rows = std::floor(h * inverse) + 1;
        if (!(columns * rows <= 4 * cells + 64)) return false;
        x0_ = minx;
        y0_ = miny;
        s_ = s;
        inverse_ = inverse;
        columns_ = static_cast<uint32_t>(columns);
        rows_ = static_cast<uint32_t>(rows);
        // Ends per cell, then whether they are spread evenly enough: a few
        // crowded cells (many ends on one point) would be scanned over and
        // over.
        std::vector<uint32_t> start(std::size_t{columns_} * rows_ + 1, 0);
        for (const End& e : ends) ++start[CellOf(e.x, e.y)];
        std::size_t squares = 0;
        for (std::size_t c = 0; c + 1 < start.size(); ++c) {
            if (start[c] > kCrowded) return false;
            squares += std::size_t{start[c]} * start[c];
        }
        if (squares > 16 * n) return false;
        // In cell order (and as they came within a cell), moved in place
        // (a copy would take as much memory again): each end's place goes
        // into pos_, then the ends are moved there (see MoveToPlaces).
        uint32_t sum = 0;
        for (uint32_t& c : start) {
            const uint32_t count = c;
            c = sum;
            sum += count;
        }
        pos_.assign(keyCount, kNone);
        for (End& e : ends) {
            const uint32_t p = start[CellOf(e.x, e.y)]++;
            pos_[e.key] = p;
            SetStretch(e, p >> kStretchShift);
        }
        MoveToPlaces(ends);
        ends_ = std::move(ends);
        ends = std::vector<End>();
        // start[c] is now where cell c + 1 begins.
        start_ = std::move(start);
        std::copy_backward(start_.begin(), start_.end() - 1, start_.end());
        start_[0] = 0;
        for (End& e : ends_) {
            e.alive = 1;
            e.free = 0;
            e.rim = 0;
        }
        // The counts, cells first, then each level of blocks from the one
        // below.
        Level cellLevel{columns_, rows_, {}};
        cellLevel.counts.resize(std::size_t{columns_} * rows_);
        for (std::size_t c = 0; c < cellLevel.counts.size(); ++c)
            cellLevel.counts[c] = Count{static_cast<uint8_t>(start_[c + 1] - start_[c]), 0};
        levels_.push_back(std::move(cellLevel));
        while (levels_.back().columns > 1 || levels_.back().rows > 1) {
            const Level& below = levels_.back();
            Level up{(below.columns + 1) / 2, (below.rows + 1) / 2, {}};
            up.counts.assign(std::size_t{up.columns} * up.rows, Count{0, 0});
            for (uint32_t y = 0; y < below.rows; ++y)
                for (uint32_t x = 0; x < below.columns; ++x)
                    if (below.At(x, y).alive != 0) ++up.counts[std::size_t{y / 2} * up.columns + x / 2].alive;
            levels_.push_back(std::move(up));
        }
        return true;
    }

    // As EndIndex::MarkFree.
    void MarkFree(double t) {
        SideBySide(0, static_cast<uint32_t>(ends_.size()), SplitDepth(),
                   [this, t](uint32_t lo, uint32_t hi) { MarkFree(t, lo, hi); });
        std::vector<Count>& cells = levels_[0].counts;
        for (std::size_t c = 0; c < cells.size(); ++c)
            for (uint32_t i = start_[c]; i < start_[c + 1]; ++i)
                if (ends_[i].free) ++cells[c].free;
        for (std::size_t l = 1; l < levels_.size(); ++l) {
            const Level& below = levels_[l - 1];
            for (uint32_t y = 0; y < below.rows; ++y)
                for (uint32_t x = 0; x < below.columns; ++x)
                    if (below.At(x, y).free != 0) ++levels_[l].At(x / 2, y / 2).free;
        }
    }

    bool Empty(bool freeOnly = false) const {
        const Count& all = levels_.back().counts[0];
        return (freeOnly ? all.free : all.alive) == 0;
    }
    const End& Of(uint32_t key) const { return ends_[pos_[key]]; }

    void Remove(uint32_t key) {
        const uint32_t p = pos_[key];
        if (p == kNone || !ends_[p].alive) return;
        End& e = ends_[p];
        e.alive = 0;
        const Place at = PlaceOf(e.x, e.y);
        // A block above loses a part only when that part has emptied.
        for (uint32_t l = 0; l < levels_.size() && --levels_[l].At(at.column >> l, at.row >> l).alive == 0; ++l) {
        }
        if (e.free)
            for (uint32_t l = 0; l < levels_.size() && --levels_[l].At(at.column >> l, at.row >> l).free == 0; ++l) {
            }
    }

    // The least (distance from q, key) of the ends left (of the free ones
    // with freeOnly); false when none is.
    bool Nearest(const Point3& q, bool freeOnly, uint32_t& key, double& dist) const {
        if (Empty(freeOnly)) return false;
        Search f{q, PlaceOf(q.x, q.y), freeOnly, kNone, kInf};
        const Place& at = f.at;
        // The point's cell, then the cells around it: most searches end
        // there.
        Visit(f, 0, at.column, at.row);
        if (f.bestKey != kNone && f.bestDist < Inside(at, 0)) return Found(f, key, dist);
        for (uint32_t y = at.row > 0 ? at.row - 1 : 0; y <= std::min(at.row + 1, rows_ - 1); ++y)
            for (uint32_t x = at.column > 0 ? at.column - 1 : 0; x <= std::min(at.column + 1, columns_ - 1); ++x)
                if (x != at.column || y != at.row) Visit(f, 0, x, y);
        if (f.bestKey != kNone && !at.outside && f.bestDist < Bound(1 + Depth(at) - at.slack))
            return Found(f, key, dist);
        // Then the blocks around, climbing (the cells around took the
        // parts of the first block).
        for (uint32_t l = 1; l + 1 < levels_.size(); ++l) {
            const uint32_t x = at.column >> l, y = at.row >> l;
            if (f.bestKey != kNone && f.bestDist < Inside(at, l)) break;
            // The other parts of the block above.
            const Level& level = levels_[l];
            const uint32_t x0 = x & ~1u, y0 = y & ~1u;
            for (uint32_t yy = y0; yy < std::min(y0 + 2, level.rows); ++yy)
                for (uint32_t xx = x0; xx < std::min(x0 + 2, level.columns); ++xx)
                    if (xx != x || yy != y) Visit(f, l, xx, yy);
        }
        return Found(f, key, dist);
    }

    // The walk is over: only the ends are looked up from now on.
    void EndSearches() {
        start_ = std::vector<uint32_t>();
        levels_ = std::vector<Level>();
    }

private:
    // Most ends one cell may hold (its count is a byte).
    static constexpr uint32_t kCrowded = 64;
    // Places are moved to a stretch of 2^kStretchShift at a time (some
    // 400 KB of ends, within the processor's second cache).
    static constexpr uint32_t kStretchShift = 14;

    // While the ends are moved, the stretch of places an end goes to is
    // kept in its flags, which are set afresh after.
    static void SetStretch(End& e, uint32_t stretch) {
        e.alive = static_cast<uint8_t>(stretch);
        e.free = static_cast<uint8_t>(stretch >> 8);
        e.rim = static_cast<uint8_t>(stretch >> 16);
    }
    static uint32_t StretchOf(const End& e) {
        return uint32_t{e.alive} | uint32_t{e.free} << 8 | uint32_t{e.rim} << 16;
    }

    // Moves every end to its place in pos_, in place. Going round each
    // cycle of places at once, end after end, each move waits on a read
    // from anywhere in the list (and in pos_), which in a drawing whose
    // neighbours in the file lie far apart in the plane misses every
    // cache: so the ends are first sorted into their stretches of places,
    // each filled from its front (a few hundred places written at once,
    // each read where the one before was), then moved within each stretch,
    // in cache.
    void MoveToPlaces(std::vector<End>& ends) const {
        const auto n = static_cast<uint32_t>(ends.size());
        const uint32_t stretches = ((n - 1) >> kStretchShift) + 1;
        auto front = [n](uint32_t s) { return std::min(n, s << kStretchShift); };
        std::vector<uint32_t> next(stretches);
        for (uint32_t s = 0; s < stretches; ++s) next[s] = front(s);
        for (uint32_t s = 0; s < stretches; ++s) {
            const uint32_t stop = front(s + 1);
            for (uint32_t& i = next[s]; i < stop;) {
                const uint32_t to = StretchOf(ends[i]);
                if (to == s) ++i;
                else std::swap(ends[i], ends[next[to]++]);
            }
        }
        std::vector<uint32_t> place;
        for (uint32_t s = 0; s < stretches; ++s) {
            const uint32_t lo = front(s), hi = front(s + 1);
            place.resize(hi - lo);
            for (uint32_t i = lo; i < hi; ++i) place[i - lo] = pos_[ends[i].key] - lo;
            for (uint32_t i = 0; i < hi - lo; ++i)
                while (place[i] != i) {
                    const uint32_t to = place[i];
                    std::swap(ends[lo + i], ends[lo + to]);
                    std::swap(place[i], place[to]);
                }
        }
    }
    // How far a computed place in cells may be from the true one, and
    // more: a few units in 2^-52 of a place below 2^32.
    static constexpr double kSlack = 1e-5;

    struct Count {
        uint8_t alive, free;
    };
    // Cells (level 0), counting their ends, or blocks of 2^l x 2^l cells,
    // counting their parts (the blocks or cells of the level below) that
    // hold any.
    struct Level {
        uint32_t columns, rows;
        std::vector<Count> counts;
        Count& At(uint32_t x, uint32_t y) { return counts[std::size_t{y} * columns + x]; }
        const Count& At(uint32_t x, uint32_t y) const { return counts[std::size_t{y} * columns + x]; }
    };

    // A point's place in cells (u along x, v along y) and its cell, the
    // nearest one for a point off the grid; and how far, in cells, a
    // distance taken from its place may pass the true one (kSlack, and the
    // rounding of a place as large as its own).
    struct Place {
        double u, v;
        uint32_t column, row;
        bool outside;
        double slack;
    };

    // Every use computes a point's place alike.
    Place PlaceOf(double x, double y) const {
        Place p{(x - x0_) * inverse_, (y - y0_) * inverse_, 0, 0, false, 0};
        p.slack = kSlack + (std::fabs(p.u) + std::fabs(p.v)) * 1e-15;
        auto index = [&p](double w, uint32_t count) -> uint32_t {
            if (!(w >= 0)) {
                p.outside = true;
                return 0;
            }
            if (w >= count) {
                p.outside = true;
                return count - 1;
            }
            return static_cast<uint32_t>(w);
        };
        p.column = index(p.u, columns_);
        p.row = index(p.v, rows_);
        return p;
    }

    std::size_t CellOf(double x, double y) const {
        const Place p = PlaceOf(x, y);
        return std::size_t{p.row} * columns_ + p.column;
    }

    // A distance in cells as a bound on distances computed from points:
    // below 1e-150 squares of distances may round to 0, so no bound.
    double Bound(double cells) const {
        const double bound = cells * s_ * (1 - 1e-12);
        return bound >= 1e-150 ? bound : 0.0;
    }

    // How near an end outside the block of level l that holds the point's
    // cell may lie: the point's distance to the block's edges, but those on
    // the edge of the grid, past which no end lies (0 for a point off the
    // grid).
    double Inside(const Place& at, uint32_t l) const {
        if (at.outside) return 0;
        const auto size = static_cast<double>(uint64_t{1} << l);
        const double x0 = static_cast<double>(at.column >> l) * size, y0 = static_cast<double>(at.row >> l) * size;
        double in = kInf;
        if (x0 > 0) in = std::min(in, at.u - x0);
        if (x0 + size < columns_) in = std::min(in, x0 + size - at.u);
        if (y0 > 0) in = std::min(in, at.v - y0);
        if (y0 + size < rows_) in = std::min(in, y0 + size - at.v);
        return in == kInf ? kInf : Bound(in - at.slack);
    }

    // How near an end of block (x, y) of level l may lie to the point.
    double Reach(const Place& at, uint32_t l, uint32_t x, uint32_t y) const {
        const auto size = static_cast<double>(uint64_t{1} << l);
        const double x0 = static_cast<double>(x) * size, y0 = static_cast<double>(y) * size;
        const double du = x0 > at.u ? x0 - at.u : (at.u > x0 + size ? at.u - (x0 + size) : 0.0);
        const double dv = y0 > at.v ? y0 - at.v : (at.v > y0 + size ? at.v - (y0 + size) : 0.0);
        if (du == 0 && dv == 0) return 0;
        return Bound(std::sqrt(dv * dv + du * du) - at.slack);
    }

    struct Search {
        Point3 q;
        Place at;
        bool freeOnly;
        uint32_t bestKey;
        double bestDist;
    };

    static bool Found(const Search& f, uint32_t& key, double& dist) {
        key = f.bestKey;
        dist = f.bestDist;
        return f.bestKey != kNone;
    }

    // How deep a point on the grid lies inside its cell, in cells.
    static double Depth(const Place& at) {
        const double fu = at.u - at.column, fv = at.v - at.row;
        return std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
    }

    // Looks into block (x, y) of level l, and into its parts nearer ones
    // first, where they hold ends left that could be nearer than the best
    // found (or as near, of a lower key).
    void Visit(Search& f, uint32_t l, uint32_t x, uint32_t y) const {
        const Count& count = levels_[l].At(x, y);
        if ((f.freeOnly ? count.free : count.alive) == 0 || Reach(f.at, l, x, y) > f.bestDist) return;
        if (l == 0) {
            const std::size_t c = std::size_t{y} * columns_ + x;
            for (uint32_t i = start_[c]; i < start_[c + 1]; ++i) {
                const End& e = ends_[i];
                if (!e.alive || (f.freeOnly && !e.free)) continue;
                const double d = NormalizeDistance(f.q, Point3{e.x, e.y, 0});
                if (d < f.bestDist || (d == f.bestDist && e.key < f.bestKey)) {
                    f.bestDist = d;
                    f.bestKey = e.key;
                }
            }
            return;
        }
        const Level& below = levels_[l - 1];
        struct Part {
            double reach;
            uint32_t x, y;
        };
        Part parts[4];
        int count4 = 0;  // parts on the grid
        for (uint32_t yy = 2 * y; yy < std::min(2 * y + 2, below.rows); ++yy)
            for (uint32_t xx = 2 * x; xx < std::min(2 * x + 2, below.columns); ++xx)
                parts[count4++] = Part{Reach(f.at, l - 1, xx, yy), xx, yy};
        for (int i = 1; i < count4; ++i)
            for (int j = i; j > 0 && parts[j].reach < parts[j - 1].reach; --j) std::swap(parts[j], parts[j - 1]);
        for (int i = 0; i < count4; ++i) Visit(f, l - 1, parts[i].x, parts[i].y);
    }

    // Every end within t of each end: the cells out to where none can be.
    void MarkFree(double t, uint32_t lo, uint32_t hi) {
        for (uint32_t p = lo; p < hi; ++p) {
            End& q = ends_[p];
            if (q.onStart) continue;
            const Place at = PlaceOf(q.x, q.y);
            // Cells whose ends could lie within t: r cells around, where r
            // cells and the point's depth inside its own reach past t.
            uint32_t r = 0;
            while (!(Bound(r + Depth(at) - at.slack) > t)) ++r;
            const uint32_t element = q.key / 2;
            bool closer = false, rim = false;
            const uint32_t left = at.column > r ? at.column - r : 0, right = std::min(columns_ - 1, at.column + r);
            const uint32_t low = at.row > r ? at.row - r : 0, high = std::min(rows_ - 1, at.row + r);
            for (uint32_t y = low; y <= high && !closer; ++y) {
                for (std::size_t i = start_[std::size_t{y} * columns_ + left],
                                 stop = start_[std::size_t{y} * columns_ + right + 1];
                     i < stop; ++i) {
                    const End& e = ends_[i];
                    if (e.key / 2 == element) continue;
                    const double d = NormalizeDistance(Point3{q.x, q.y, 0}, Point3{e.x, e.y, 0});
                    if (d < t) {
                        closer = true;
                        break;
                    }
                    if (d == t) rim = true;
                }
            }
            if (!closer) {
                q.free = 1;
                q.rim = rim;
            }
        }
    }

    std::vector<End> ends_;        // by cell, row by row
    std::vector<uint32_t> pos_;    // key -> place in ends_, kNone when not held
    std::vector<uint32_t> start_;  // per cell: its first end; one more at the end
    std::vector<Level> levels_;    // cells, then blocks up to one of the whole grid
    double x0_ = 0, y0_ = 0, s_ = 1, inverse_ = 1;
    uint32_t columns_ = 1, rows_ = 1;
};

// The ordering's searches: through a grid where the ends suit one, else
// through the tree.
class EndSearch {
public:
    using End = ElementEnd;
    static constexpr uint32_t kNone = EndIndex::kNone;

    EndSearch(std::vector<End>& ends, std::size_t keyCount, double t) {
        if (!grid_.Take(ends, keyCount, t)) tree_ = std::make_unique<EndIndex>(ends, keyCount);
    }

    void MarkFree(double t) { tree_ ? tree_->MarkFree(t) : grid_.MarkFree(t); }
    bool Empty(bool freeOnly = false) const { return tree_ ? tree_->Empty(freeOnly) : grid_.Empty(freeOnly); }
    const End& Of(uint32_t key) const { return tree_ ? tree_->Of(key) : grid_.Of(key); }
    void Remove(uint32_t key) { tree_ ? tree_->Remove(key) : grid_.Remove(key); }
    void EndSearches() { tree_ ? tree_->EndSearches() : grid_.EndSearches(); }

    // The hint serves the tree (see EndIndex::Nearest).
    bool Nearest(const Point3& q, uint32_t hint, bool freeOnly, uint32_t& key, double& dist) const {
        return tree_ ? tree_->Nearest(q, hint, freeOnly, key, dist) : grid_.Nearest(q, freeOnly, key, dist);
    }

private:
    GridIndex grid_;
    std::unique_ptr<EndIndex> tree_;
};

// How a step of the walk reaches the end it places: straight on, by a jump
// or a bridging cut from where the walk stands, or with the element's start
// moved onto it.
enum : uint8_t { kDirect, kJump, kBridge, kJoin };

// One step of the walk in 32 bits: the end an element is placed from, and
// how it is reached.
uint32_t Step(uint32_t key, uint8_t before) { return key << 2 | before; }
uint32_t StepKey(uint32_t step) { return step >> 2; }
uint8_t StepBefore(uint32_t step) { return static_cast<uint8_t>(step & 3); }

// Elements the walk can order: keys (2n) and steps must fit.
constexpr std::size_t kMaxOrdered = std::size_t{1} << 29;

// The walk: from the free end nearest the origin (or, with none, the end
// nearest it) on to the nearest end left, or past a dead end to the nearest
// free end left. Returns its steps, one per element.
std::vector<uint32_t> Walk(EndSearch& left, std::size_t n, double t, bool join, const NormalizeProgress& progress) {
    std::vector<uint32_t> steps;
    steps.reserve(n);
    auto endOf = [&left](uint32_t key) {
        const EndSearch::End& e = left.Of(key);
        return Point3{e.x, e.y, 0};
    };
    const Point3 origin{};
    uint32_t key = 0;
    double best = 0;
    left.Nearest(origin, EndSearch::kNone, !left.Empty(true), key, best);

    auto place = [&](uint32_t k, uint8_t before) {
        steps.push_back(Step(k, before));
        const uint32_t first = k & ~1u;
        left.Remove(first);
        left.Remove(first + 1);
        if (progress && (steps.size() % 1024 == 0 || steps.size() == n)) progress(steps.size(), n);
    };
    place(key, best != 0 ? kJump : kDirect);

    // The walk goes on from the other end of the element just placed (ends
    // an element is placed from never move).
    for (uint32_t from = key ^ 1u;; from = key ^ 1u) {
        const Point3 c = endOf(from);
        const EndSearch::End& here = left.Of(from);
        if (here.free && !here.rim && !left.Empty(true)) {
            // No end lies within t of a free end (but on its rim): a dead
            // end, past which the walk goes on at the nearest free end.
            left.Nearest(c, from, true, key, best);
        } else {
            if (!left.Nearest(c, from, false, key, best)) break;
            // Past a dead end the walk goes on at the nearest free end: the
            // end just found when it is free itself.
            if (best > t && !left.Of(key).free && !left.Empty(true)) left.Nearest(c, from, true, key, best);
        }
        const Point3 end = endOf(key);
        int gap = 0;
        if (c.x != end.x) gap += std::fabs(c.x - end.x) > t ? 4 : 1;
        if (c.y != end.y) gap += std::fabs(c.y - end.y) > t ? 4 : 1;
        uint8_t before = kDirect;
        if (gap >= 3) before = kJump;
        else if (gap >= 1) before = join ? kJoin : kBridge;
        place(key, before);
    }
    return steps;
}

// Builds the index over the ends, marks the free ones and walks.
std::vector<uint32_t> Order(EndSearch& index, std::size_t n, double t, bool join, const NormalizeProgress& progress) {
    index.MarkFree(t);
    std::vector<uint32_t> steps = Walk(index, n, t, join, progress);
    index.EndSearches();
    return steps;
}

bool SameXY(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; }

bool FullCircle(const ChainElement& e) { return !e.isline && std::fabs(e.sweep) >= 360.0; }

// Writes the walk's elements in order. A straight element runs from where
// the element before ended (the origin for the first) to the start of the
// next; a join moves that start there instead. An arc no longer than t
// (but a full circle) is placed straight, unless it comes first.
class StepWriter {
public:
    explicit StepWriter(double t) : t_(t) {}

    // Hands the element placed by `step` (e, as it was drawn) to
    // add(element), preceded by its jump or bridge.
    template <class Add>
    void Write(uint32_t step, ChainElement e, const Add& add) {
        const uint32_t key = StepKey(step);
        const uint8_t before = StepBefore(step);
        const Point3 start = key % 2 ? e.p2 : e.p1;
        if (before == kJump || before == kBridge) add(StraightElement(at_, start, before == kBridge));
        if (!first_ && !e.isline && !FullCircle(e) && ElementLength(e) <= t_) {
            e.isline = true;
            e.sweep = 0;
        }
        first_ = false;
        if (key % 2) {
            std::swap(e.p1.x, e.p2.x);
            std::swap(e.p1.y, e.p2.y);
            if (!e.isline) e.sweep = -e.sweep;
        }
        if (before == kJoin) {
            e.p1.x = at_.x;
            e.p1.y = at_.y;
        }
        at_ = e.p2;
        add(e);
    }

private:
    double t_;
    Point3 at_{};
    bool first_ = true;
};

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

// A point of the plane as a key of the tables of passed points and of
// shared edges (x and y alone; a -0 made 0 by whoever makes it).
struct PlanePoint {
    double x, y;
    bool operator==(const PlanePoint&) const = default;
};
struct PlanePointHash {
    std::size_t operator()(const PlanePoint& p) const {
        return std::hash<double>()(p.x) * 31 + std::hash<double>()(p.y);
    }
};

// Closes every path (a run of cutting elements between jumps) whose last
// end has come back to within t of its first start on both axes, as the
// walk joins (or bridges) every other meeting of ends that close: the walk
// reaches that one last, and would leave an outline open by a gap its
// tolerance closes elsewhere. Paths of one element, and paths that begin
// or end on a point or a whole circle, are left as they are.
void ClosePaths(ElementList& piece, double t, bool join) {
    struct Bridge {
        std::size_t after;  // the path's last element
        Point3 to;          // its first start
    };
    std::vector<Bridge> bridges;
    std::size_t first = 0;
    auto close = [&](std::size_t end) {
        if (end < first + 2) return;
        ChainElement& last = piece[end - 1];
        const ChainElement& head = piece[first];
        if (SameXY(last.p1, last.p2) || SameXY(head.p1, head.p2) || SameXY(last.p2, head.p1)) return;
        if (!(std::fabs(last.p2.x - head.p1.x) <= t && std::fabs(last.p2.y - head.p1.y) <= t)) return;
        const Point3 to = head.p1;
        if (join) {
            last.p2.x = to.x;
            last.p2.y = to.y;
        } else {
            bridges.push_back(Bridge{end - 1, to});
        }
        // The jump after the path leaves from its new end.
        if (end < piece.size()) {
            piece[end].p1.x = to.x;
            piece[end].p1.y = to.y;
        }
    };
    for (std::size_t k = 0; k < piece.size(); ++k) {
        if (piece[k].cut) continue;
        close(k);
        first = k + 1;
    }
    close(piece.size());
    if (bridges.empty()) return;
    ElementList out;
    out.reserve(piece.size() + bridges.size());
    std::size_t b = 0;
    for (std::size_t k = 0; k < piece.size(); ++k) {
        out.push_back(piece[k]);
        if (b < bridges.size() && bridges[b].after == k)
            out.push_back(StraightElement(piece[k].p2, bridges[b++].to, true));
    }
    piece = std::move(out);
}

// Outlines that meet at a point (parts butted together, or touching at a
// corner) may be strung into one path that comes back to that point before
// it ends: each loop that comes back to a point the path passed is taken
// out as a path of its own, so that every outline is its own chain. A loop
// of one element (a point, a whole circle) stays where it is, and so does
// a loop of two straight lines (a slit drawn there and back, no outline).
// What is left of the path comes first, then the loops in the order they
// closed, joined by jumps.
void SplitLoops(ElementList& piece) {
    using Vertex = PlanePoint;
    ElementList out;
    bool split = false;
    std::vector<std::size_t> stack;                 // the elements left of the path
    std::vector<Vertex> reached;                    // the vertex after each of them
    std::vector<std::vector<std::size_t>> loops;
    auto vertex = [](const Point3& p) { return Vertex{p.x + 0.0, p.y + 0.0}; };
    // The loops of the cutting run [a, b): found, and when `write`, the run
    // written to out as its paths.
    auto path = [&](std::size_t a, std::size_t b, bool write) {
        stack.clear();
        reached.clear();
        loops.clear();
        // Where the path passed: a table of its own, as large as the path
        // (one kept from a long path would be cleared whole for each short
        // one after it).
        std::unordered_map<Vertex, std::size_t, PlanePointHash> depth;
        depth.emplace(vertex(piece[a].p1), 0);
        for (std::size_t i = a; i < b; ++i) {
            stack.push_back(i);
            const Vertex v = vertex(piece[i].p2);
            const auto it = depth.find(v);
            if (it != depth.end()) {
                const std::size_t d = it->second, size = stack.size() - d;
                const bool slit = size == 2 && piece[stack[d]].isline && piece[stack[d + 1]].isline;
                if (size >= 2 && !slit && !(d == 0 && i + 1 == b && loops.empty())) {
                    loops.emplace_back(stack.begin() + static_cast<std::ptrdiff_t>(d), stack.end());
                    // The points inside the loop are passed no more.
                    for (std::size_t k = d; k < reached.size(); ++k) {
                        const auto inside = depth.find(reached[k]);
                        if (inside != depth.end() && inside->second > d) depth.erase(inside);
                    }
                    stack.resize(d);
                    reached.resize(d);
                    continue;
                }
            } else {
                depth.emplace(v, stack.size());
            }
            reached.push_back(v);
        }
        if (!write) {
            split |= !loops.empty();
            return;
        }
        if (loops.empty()) {
            for (std::size_t i = a; i < b; ++i) out.push_back(piece[i]);
            return;
        }
        bool any = false;
        auto add = [&](const std::vector<std::size_t>& run) {
            if (run.empty()) return;
            if (any) out.push_back(StraightElement(out.back().p2, piece[run.front()].p1, false));
            for (std::size_t i : run) out.push_back(piece[i]);
            any = true;
        };
        // The run that begins where the jump before the path ends comes
        // first: what is left of the path, or the loop back to its start.
        if (stack.empty()) std::rotate(loops.begin(), loops.end() - 1, loops.end());
        add(stack);
        for (const std::vector<std::size_t>& loop : loops) add(loop);
    };
    // Whether the run [a, b) passes a point twice (but its start at its
    // end): a flat table stamped per run, so that most runs, which do not,
    // cost a probe per element and no allocation.
    struct Slot {
        Vertex v;
        uint32_t stamp;
    };
    std::vector<Slot> table;
    uint32_t stamp = 0;
    auto passesTwice = [&](std::size_t a, std::size_t b) {
        const std::size_t need = std::bit_ceil(2 * (b - a + 1));
        if (table.size() < need || stamp == UINT32_MAX) {
            table.assign(std::max(need, table.size()), Slot{{0, 0}, 0});
            stamp = 0;
        }
        ++stamp;
        const std::size_t mask = table.size() - 1;
        auto seen = [&](const Vertex& v) {  // true when v was there already
            uint64_t h = std::bit_cast<uint64_t>(v.x) * 0x9E3779B97F4A7C15ull ^ std::bit_cast<uint64_t>(v.y);
            h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
            for (std::size_t at = (h ^ (h >> 29)) & mask;; at = (at + 1) & mask) {
                Slot& slot = table[at];
                if (slot.stamp != stamp) {
                    slot = Slot{v, stamp};
                    return false;
                }
                if (slot.v == v) return true;
            }
        };
        const Vertex start = vertex(piece[a].p1);
        seen(start);
        for (std::size_t i = a; i < b; ++i) {
            const Vertex v = vertex(piece[i].p2);
            if (i + 1 == b && v == start) break;
            if (seen(v)) return true;
        }
        return false;
    };
    // A look for loops first: most pieces have none, and are not copied.
    auto paths = [&](bool write) {
        std::size_t first = 0;
        for (std::size_t k = 0; k <= piece.size(); ++k) {
            if (k < piece.size() && piece[k].cut) continue;
            if (k > first) {
                // (A loop taken out leaves at least one element besides.)
                if (k - first >= 3 && passesTwice(first, k)) {
                    path(first, k, write);
                } else if (write) {
                    out.insert(out.end(), piece.begin() + static_cast<std::ptrdiff_t>(first),
                               piece.begin() + static_cast<std::ptrdiff_t>(k));
                }
            }
            if (write && k < piece.size()) {
                // A jump runs on from wherever the path before it now ends.
                ChainElement jump = piece[k];
                if (!out.empty()) jump.p1 = Point3{out.back().p2.x, out.back().p2.y, jump.p1.z};
                out.push_back(jump);
            }
            first = k + 1;
        }
    };
    paths(false);
    if (!split) return;
    out.reserve(piece.size() + piece.size() / 8);
    paths(true);
    piece = std::move(out);
}

// What the walk leaves to do on each piece: close the paths that came back
// within the tolerance, then take loops out of them.
void FinishPaths(ElementList& piece, double t, bool join) {
    ClosePaths(piece, t, join);
    SplitLoops(piece);
}

double Tolerance(const NormalizeOptions& o) { return o.tolerance > 0 ? o.tolerance : 0.0; }

// Pieces of the walk handed on are at least this long (but for the last).
constexpr std::size_t kPiece = 16384;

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
    const double t = Tolerance(options);
    // One pass keeps the elements to order and gathers their ends.
    ElementList s = std::move(chain);
    chain = ElementList{};
    std::vector<ElementEnd> ends;
    ends.reserve(2 * s.size());
    std::size_t n = 0;
    for (const ChainElement& e : s) {
        if (e.skip || !e.cut || !FiniteElement(e)) continue;
        const auto key = static_cast<uint32_t>(2 * n);
        ends.push_back({e.p1.x, e.p1.y, key, 1, 0, 0});
        ends.push_back({e.p2.x, e.p2.y, key + 1, 1, static_cast<uint8_t>(SameXY(e.p1, e.p2)), 0});
        s[n++] = e;
    }
    s.resize(n);
    if (n == 0) return;
    if (n >= kMaxOrdered) Fail(err::OutOfMemory, "Too many elements to order");
    EndSearch index(ends, 2 * n, t);
    const std::vector<uint32_t> steps = Order(index, n, t, options.join, progress);

    std::size_t straights = 0;
    for (uint32_t step : steps) straights += StepBefore(step) == kJump || StepBefore(step) == kBridge;
    chain.reserve(n + straights);
    StepWriter writer(t);
    for (uint32_t step : steps)
        writer.Write(step, s[StepKey(step) / 2], [&chain](const ChainElement& e) { chain.push_back(e); });

    FinishPaths(chain, t, options.join);
    if (options.remove && chain.size() >= 2) RemoveShort(chain, t);
}

void NormalizeChain(const ISettingsStore* settings, const NormalizeProgress& progress) {
    NormalizeChain(WorkChain, ReadNormalizeOptions(settings), progress);
}

// --- loose elements ---

void LooseElements::Reserve(std::size_t n, std::size_t arcs) {
    ends_.reserve(2 * n);
    arc_.reserve(n);
    arcs_.reserve(arcs);
}

void LooseElements::Add(const ChainElement& e) {
    const auto key = static_cast<uint32_t>(ends_.size());
    ends_.push_back({e.p1.x, e.p1.y, key, 1, 0, 0});
    ends_.push_back({e.p2.x, e.p2.y, key + 1, 1, static_cast<uint8_t>(SameXY(e.p1, e.p2)), 0});
    if (e.isline) {
        arc_.push_back(kStraight);
    } else {
        arc_.push_back(static_cast<uint32_t>(arcs_.size()));
        arcs_.push_back(ArcPart{e.center.x, e.center.y, e.sweep});
    }
}

namespace {

// An element of ends a and b, straight or the arc.
ChainElement MakeElement(const ElementEnd& a, const ElementEnd& b, const ArcPart* arc) {
    ChainElement e = StraightElement(Point3{a.x, a.y, 0}, Point3{b.x, b.y, 0}, true);
    if (arc) {
        e.isline = false;
        e.center = Point3{arc->cx, arc->cy, 0};
        e.sweep = arc->sweep;
    }
    return e;
}

}  // namespace

ChainElement LooseElements::At(std::size_t i) const {
    return MakeElement(ends_[2 * i], ends_[2 * i + 1], arc_[i] == kStraight ? nullptr : &arcs_[arc_[i]]);
}

void LooseElements::Scale(double s) {
    for (ElementEnd& e : ends_) {
        e.x *= s;
        e.y *= s;
    }
    for (ArcPart& a : arcs_) {
        a.cx *= s;
        a.cy *= s;
    }
}

bool LooseElements::Within(double bound) const {
    for (const ElementEnd& e : ends_)
        if (!(std::fabs(e.x) <= bound && std::fabs(e.y) <= bound)) return false;
    for (const ArcPart& a : arcs_)
        if (!(std::fabs(a.cx) <= bound && std::fabs(a.cy) <= bound)) return false;
    return true;
}

namespace {

// A value as duplicates are compared: on a grid of 1e-9, so that copies
// that differ by rounding alone (written with other digits, or computed
// through another insert) are one; + 0.0 makes -0 and 0 one value.
double Snap(double v) { return std::nearbyint(v * 1e9) / 1e9 + 0.0; }

}  // namespace

std::size_t LooseElements::DropDuplicates(bool keepSharedEdges) {
    const std::size_t n = Size();
    if (n < 2) return 0;
    // Each element in one form whichever way it was drawn: the lesser end
    // first, an arc's sweep turned with it, a full turn counted one way.
    struct Form {
        double x1, y1, x2, y2, cx, cy, sweep;
        bool operator==(const Form&) const = default;
    };
    auto formOf = [this](std::size_t i) {
        const ElementEnd& a = ends_[2 * i];
        const ElementEnd& b = ends_[2 * i + 1];
        const ArcPart arc = arc_[i] == kStraight ? ArcPart{} : arcs_[arc_[i]];
        Form f{Snap(a.x), Snap(a.y), Snap(b.x), Snap(b.y), Snap(arc.cx), Snap(arc.cy), Snap(arc.sweep)};
        if (f.x2 < f.x1 || (f.x2 == f.x1 && f.y2 < f.y1)) {
            std::swap(f.x1, f.x2);
            std::swap(f.y1, f.y2);
            f.sweep = -f.sweep;
        }
        if (f.x1 == f.x2 && f.y1 == f.y2 && std::fabs(f.sweep) == 360) f.sweep = 360;
        if (f.sweep == 0) f.cx = f.cy = f.sweep = 0;
        return f;
    };
    // Every bit of every value stirs every bit of the hash (the finish of
    // splitmix64 after each): coordinates on a grid differ in a few bits
    // only.
    auto hashOf = [](const Form& f) {
        uint64_t h = 0;
        for (double v : {f.x1, f.y1, f.x2, f.y2, f.cx, f.cy, f.sweep}) {
            h ^= std::bit_cast<uint64_t>(v);
            h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
            h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
            h ^= h >> 31;
        }
        return h;
    };
    // One pass through a table of the elements kept, open addressed by the
    // hash of their form: an element whose form is there already is a copy
    // of an earlier one. A slot keeps the upper half of its element's hash,
    // so only a likely match has its form read again; and the slot of an
    // element some way ahead is fetched while this one is looked up, so the
    // table's memory is not waited for element by element.
    struct Slot {
        uint32_t element;
        uint32_t tag;
    };
    constexpr uint32_t kEmpty = UINT32_MAX;
    const std::size_t slots = std::bit_ceil(2 * n);
    std::vector<Slot> table(slots, Slot{kEmpty, 0});
    std::vector<bool> dropped(n, false);
    std::vector<uint32_t> copyOf;  // per dropped element: the element it copies
    constexpr std::size_t kAhead = 16;
    Form forms[kAhead];
    uint64_t hashes[kAhead];
    auto fetch = [&](std::size_t i) {
        forms[i % kAhead] = formOf(i);
        hashes[i % kAhead] = hashOf(forms[i % kAhead]);
        __builtin_prefetch(&table[hashes[i % kAhead] & (slots - 1)]);
    };
    for (std::size_t i = 0; i < std::min(kAhead, n); ++i) fetch(i);
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Form f = forms[i % kAhead];
        const uint64_t h = hashes[i % kAhead];
        if (i + kAhead < n) fetch(i + kAhead);
        const auto tag = static_cast<uint32_t>(h >> 32);
        for (std::size_t at = h & (slots - 1);; at = (at + 1) & (slots - 1)) {
            if (table[at].element == kEmpty) {
                table[at] = Slot{static_cast<uint32_t>(i), tag};
                break;
            }
            if (table[at].tag == tag && formOf(table[at].element) == f) {
                if (copyOf.empty()) copyOf.resize(n, kEmpty);
                copyOf[i] = table[at].element;
                dropped[i] = true;
                ++count;
                break;
            }
        }
    }
    if (count == 0) return 0;
    if (keepSharedEdges) count -= KeepSharedEdges(dropped, copyOf);
    if (count == 0) return 0;
    std::size_t kept = 0, keptArcs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (dropped[i]) continue;
        const auto key = static_cast<uint32_t>(2 * kept);
        ends_[2 * kept] = ends_[2 * i];
        ends_[2 * kept].key = key;
        ends_[2 * kept + 1] = ends_[2 * i + 1];
        ends_[2 * kept + 1].key = key + 1;
        if (arc_[i] != kStraight) {
            arcs_[keptArcs] = arcs_[arc_[i]];
            arc_[kept] = static_cast<uint32_t>(keptArcs++);
        } else {
            arc_[kept] = kStraight;
        }
        ++kept;
    }
    ends_.resize(2 * kept);
    arc_.resize(kept);
    arcs_.resize(keptArcs);
    return count;
}

// An edge two outlines share (parts butted together, copies of an array
// side by side) is drawn once by each: both copies must stay, or neither
// outline closes. Such an edge is told from an edge drawn twice by mistake
// by what else ends where it ends: two other edges or more at each of its
// ends (the two outlines going on their ways), where a stray copy, or a
// whole outline drawn twice, has one (its own outline's next edge) or none.
// Points and whole circles keep one copy. Returns how many copies stay.
std::size_t LooseElements::KeepSharedEdges(std::vector<bool>& dropped, const std::vector<uint32_t>& copyOf) const {
    const std::size_t n = Size();
    auto at = [this](std::size_t end) { return PlanePoint{Snap(ends_[end].x), Snap(ends_[end].y)}; };
    // How many of the elements kept (each one of a kind) end at each end of
    // a copied edge: the table holds those points alone, however large the
    // drawing is around a few copies.
    std::unordered_map<PlanePoint, uint32_t, PlanePointHash> ending;
    for (std::size_t i = 0; i < n; ++i) {
        if (!dropped[i]) continue;
        ending.try_emplace(at(2 * i), 0);
        ending.try_emplace(at(2 * i + 1), 0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (dropped[i]) continue;
        const PlanePoint a = at(2 * i), b = at(2 * i + 1);
        if (const auto it = ending.find(a); it != ending.end()) ++it->second;
        if (b == a) continue;
        if (const auto it = ending.find(b); it != ending.end()) ++it->second;
    }
    std::vector<bool> seen(n, false);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!dropped[i] || seen[copyOf[i]]) continue;
        seen[copyOf[i]] = true;
        const PlanePoint a = at(2 * i), b = at(2 * i + 1);
        if (a == b || ending.at(a) < 3 || ending.at(b) < 3) continue;  // itself and two others at each end
        dropped[i] = false;
        ++kept;
    }
    return kept;
}

// Orders loose elements (a friend of theirs, to take their ends over).
class LooseOrder {
public:
    static void Run(LooseElements& loose, const NormalizeOptions& options, const NormalizeProgress& progress,
                    INormalizedSink& sink) {
        const std::size_t n = loose.Size();
        if (n == 0) return;
        if (n >= kMaxOrdered) Fail(err::OutOfMemory, "Too many elements to order");
        const double t = Tolerance(options);
        // The walk's elements in its order, in blocks. The index and the
        // steps go before the sink is given anything, and each block once
        // it is written: what the sink builds takes their memory instead of
        // memory the system has to clear first.
        PlacedBlocks placed;
        std::size_t paths = 0;
        {
            EndSearch index(loose.ends_, 2 * n, t);
            std::vector<uint32_t> steps = Order(index, n, t, options.join, progress);
            // A jump begins every path but perhaps the first (which may
            // begin on the origin).
            paths = StepBefore(steps[0]) != kJump;
            placed.reserve((n + kBlock - 1) / kBlock);
            for (std::size_t i = 0; i < n; ++i) {
                if (i % kBlock == 0) placed.push_back(std::make_unique_for_overwrite<Placed[]>(std::min(kBlock, n - i)));
                const uint32_t step = steps[i];
                const uint32_t element = StepKey(step) / 2;
                const ElementEnd& a = index.Of(2 * element);
                const ElementEnd& b = index.Of(2 * element + 1);
                placed.back()[i % kBlock] = Placed{a.x, a.y, b.x, b.y, loose.arc_[element], step};
                paths += StepBefore(step) == kJump;
            }
        }
        loose.arc_ = std::vector<uint32_t>();
        sink.Begin(paths);

        StepWriter writer(t);
        ElementList out;
        auto stepAt = [&placed](std::size_t i) { return placed[i / kBlock][i % kBlock].step; };
        // Writes the walk; before(i) comes before each step.
        auto write = [&](auto before) {
            for (std::size_t i = 0; i < n; ++i) {
                before(i);
                std::unique_ptr<Placed[]>& block = placed[i / kBlock];
                const Placed& p = block[i % kBlock];
                writer.Write(p.step,
                             MakeElement(ElementEnd{p.x1, p.y1}, ElementEnd{p.x2, p.y2},
                                         p.arc == LooseElements::kStraight ? nullptr : &loose.arcs_[p.arc]),
                             [&out](const ChainElement& e) { out.push_back(e); });
                if (i % kBlock == kBlock - 1 || i + 1 == n) block.reset();
            }
        };
        if (options.remove) {
            out.reserve(n + n / 8);
            write([](std::size_t) {});
            FinishPaths(out, t, options.join);
            if (out.size() >= 2) RemoveShort(out, t);
            sink.Piece(out);
            return;
        }
        auto hand = [&] {
            FinishPaths(out, t, options.join);
            sink.Piece(out);
            // The room of a long path the sink did not take goes with it.
            if (out.capacity() > 4 * kPiece) out = ElementList{};
            out.clear();
        };
        write([&](std::size_t i) {
            // A piece ends before a jump, once it is long enough. A long
            // path is a piece of its own, given the room it needs at once:
            // a list grown by doubling would hold up to twice its elements
            // (the sink may take its memory over for its one chain).
            if (i > 0 && StepBefore(stepAt(i)) != kJump) return;
            const std::size_t path = PathLength(i, n, stepAt);
            if (!out.empty() && (out.size() >= kPiece || path >= kPiece)) hand();
            if (path >= kPiece) out.reserve(path + 2);
            else if (out.capacity() < kPiece) out.reserve(kPiece + kPiece / 4);
        });
        if (!out.empty()) hand();
    }

private:
    // How many elements the path that begins at step i writes: its steps
    // up to the next jump, each with its bridge, and its own jump.
    template <class StepAt>
    static std::size_t PathLength(std::size_t i, std::size_t n, const StepAt& stepAt) {
        std::size_t length = 1;
        for (std::size_t j = i; j < n; ++j) {
            const uint8_t before = StepBefore(stepAt(j));
            if (j > i && before == kJump) break;
            length += 1 + (before == kBridge);
        }
        return length;
    }

    // One element as the walk places it: its ends as drawn, its arc part
    // (or kStraight) and its step.
    struct Placed {
        double x1, y1, x2, y2;
        uint32_t arc;
        uint32_t step;
    };
    using PlacedBlocks = std::vector<std::unique_ptr<Placed[]>>;
    static constexpr std::size_t kBlock = 16384;
};

void NormalizeElements(LooseElements& elements, const NormalizeOptions& options, const NormalizeProgress& progress,
                       INormalizedSink& sink) {
    MORV_TRACE("NormalizeChain");
    LooseOrder::Run(elements, options, progress, sink);
    elements = LooseElements{};
}

}  // namespace morv
