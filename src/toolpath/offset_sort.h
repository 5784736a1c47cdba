#pragma once
// Helpers of the split lists: sorting indices on packed 64-bit keys, and
// comparing Decimals without their arithmetic where the digits decide.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolpath/decimal.h"

namespace morv {

// An index into a list with the key it is sorted by.
struct KeyedIndex {
    // (Every list of them is filled before it is read: its room is not
    // cleared first.)
    KeyedIndex() {}
    KeyedIndex(uint64_t k, uint32_t a) : key(k), at(a) {}
    uint64_t key;
    uint32_t at;
};

// A key that orders as the doubles do (the two zeros alike; no NaN).
inline uint64_t OrderKey(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// A key that orders as the integers do.
inline uint64_t OrderKey(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }

// Lists at least this long are sorted by radix sorts.
constexpr std::size_t kRadixSortMin = 2048;

// Lists at most this long are sorted with their keys on the stack and
// their records moved in place: no allocation.
constexpr std::size_t kShortListMax = 128;

// Room for n values: on the stack up to N, else on the heap.
template <class T, std::size_t N>
class ShortOrLong {
public:
    explicit ShortOrLong(std::size_t n) {
        if (n > N) long_.resize(n);
        data_ = n > N ? long_.data() : &short_[0];
    }
    ShortOrLong(const ShortOrLong&) = delete;
    ShortOrLong& operator=(const ShortOrLong&) = delete;
    T& operator[](std::size_t k) { return data_[k]; }
    const T& operator[](std::size_t k) const { return data_[k]; }
    T* data() { return data_; }
    // The first n values into `out` (n no more than room was made for):
    // moved where they lie on the heap, which `out` then holds (and this
    // reads there while `out` keeps them), else copied.
    void MoveInto(std::vector<T>& out, std::size_t n) {
        if (data_ != long_.data()) {
            out.assign(data_, data_ + n);
            return;
        }
        out = std::move(long_);
        out.resize(n);
        data_ = out.data();
    }

private:
    std::array<T, N> short_;
    std::vector<T> long_;
    T* data_ = nullptr;
};

// Sorts [first, last) by `less`: by insertion where the range is short.
template <class It, class Less>
void SortRun(It first, It last, Less less) {
    if (last - first > 16) {
        std::sort(first, last, less);
        return;
    }
    for (It i = first + 1; i < last; ++i) {
        auto v = std::move(*i);
        It j = i;
        for (; j > first && less(v, *(j - 1)); --j) *j = std::move(*(j - 1));
        *j = std::move(v);
    }
}

// Sorts by key, equal keys by index. Long lists by a radix sort on 11-bit
// digits (which keeps the order of equal keys: the indices must come in
// ascending order), as many digits as the largest key has, skipping those
// every key shares.
inline void SortByKey(std::vector<KeyedIndex>& v) {
    const std::size_t n = v.size();
    if (n < kRadixSortMin) {
        std::sort(v.begin(), v.end(), [](const KeyedIndex& a, const KeyedIndex& b) {
            return a.key != b.key ? a.key < b.key : a.at < b.at;
        });
        return;
    }
    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr uint64_t kMask = kBuckets - 1;
    uint64_t all = 0;
    for (const KeyedIndex& e : v) all |= e.key;
    const unsigned passes = (static_cast<unsigned>(std::bit_width(all)) + kBits - 1) / kBits;
    std::vector<uint32_t> counts(passes * kBuckets);
    for (unsigned p = 0; p < passes; ++p) {
        uint32_t* c = &counts[p * kBuckets];
        const unsigned shift = p * kBits;
        for (const KeyedIndex& e : v) ++c[(e.key >> shift) & kMask];
    }
    std::vector<KeyedIndex> out(n);
    for (unsigned p = 0; p < passes; ++p) {
        uint32_t* c = &counts[p * kBuckets];
        const unsigned shift = p * kBits;
        if (c[(v[0].key >> shift) & kMask] == n) continue;
        uint32_t sum = 0;
        for (std::size_t d = 0; d < kBuckets; ++d) {
            const uint32_t t = c[d];
            c[d] = sum;
            sum += t;
        }
        for (const KeyedIndex& e : v) out[c[(e.key >> shift) & kMask]++] = e;
        v.swap(out);
    }
}

// SortByKey's order of keys below 2^22 at any length: the two passes of its
// radix sort, the counts of both made in one pass on the stack. (SortByKey
// sorts a list shorter than kRadixSortMin by comparison, its keys being as
// wide as a double's bits: where they are this narrow, the passes cost less
// from some 500 keys on.)
inline void SortByNarrowKey(std::vector<KeyedIndex>& v) {
    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr uint64_t kMask = kBuckets - 1;
    const std::size_t n = v.size();
    if (n < 2) return;
    std::array<std::array<uint32_t, kBuckets>, 2> counts{};
    for (const KeyedIndex& e : v) ++counts[0][e.key & kMask], ++counts[1][(e.key >> kBits) & kMask];
    std::vector<KeyedIndex> out(n);
    for (unsigned p = 0; p < 2; ++p) {
        std::array<uint32_t, kBuckets>& c = counts[p];
        const unsigned shift = p * kBits;
        if (c[(v[0].key >> shift) & kMask] == n) continue;
        uint32_t sum = 0;
        for (uint32_t& d : c) {
            const uint32_t t = d;
            d = sum;
            sum += t;
        }
        for (const KeyedIndex& e : v) out[c[(e.key >> shift) & kMask]++] = e;
        v.swap(out);
    }
}

// Lists of narrow keys at least this long are sorted by SortByNarrowKey.
constexpr std::size_t kNarrowRadixMin = 512;

// The indices 0 to n - 1 ordered by `less`, a strict total order that
// orders by keys[i] first (finite doubles). A long list is sorted first on
// the keys' places in their range in 2^22 steps (a radix sort; the rounded
// place never decreases as the key grows), then each run of one place by
// `less`.
template <class Less>
std::vector<uint32_t> OrderByDouble(const std::vector<double>& keys, Less less) {
    const std::size_t n = keys.size();
    std::vector<uint32_t> order(n);
    if (n < kRadixSortMin) {
        for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<uint32_t>(k);
        std::sort(order.begin(), order.end(), less);
        return order;
    }
    const auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
    constexpr double kSteps = (1 << 22) - 1;
    const double low = *lo, steps = kSteps / (*hi - low), scale = *hi > low && std::isfinite(steps) ? steps : 0;
    std::vector<KeyedIndex> byKey(n);
    for (std::size_t k = 0; k < n; ++k)
        byKey[k] = {static_cast<uint64_t>(std::min(kSteps, (keys[k] - low) * scale)), static_cast<uint32_t>(k)};
    SortByKey(byKey);
    for (std::size_t k = 0; k < n; ++k) order[k] = byKey[k].at;
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && byKey[last].key == byKey[first].key) ++last;
        SortRun(order.begin() + static_cast<std::ptrdiff_t>(first), order.begin() + static_cast<std::ptrdiff_t>(last), less);
        first = last;
    }
    return order;
}

// Puts `v` in the order of key(element), a double, equal keys as listed,
// where the list is a few runs along which the key never falls or always
// falls: along a loop the elements' x mostly rise and fall in a few long runs
// (a convex outline's in two). A falling run is turned round where it lies
// (its keys all differ), and neighbouring runs are merged, equal keys of
// the first before those of the second. False, `v` as it was, where the runs
// are more or a key is not a number.
template <class T, class Key>
bool SortByRuns(std::vector<T>& v, Key key) {
    constexpr std::size_t kMostRuns = 32;
    const std::size_t n = v.size();
    // The runs' ends, and whether each falls.
    std::array<std::size_t, kMostRuns + 1> bounds{};
    std::array<bool, kMostRuns> falls{};
    std::size_t runs = 0;
    for (std::size_t i = 0; i < n;) {
        if (runs == kMostRuns) return false;
        double last = key(v[i]);
        if (std::isnan(last)) return false;
        std::size_t j = i + 1;
        const bool falling = j < n && key(v[j]) < last;
        for (; j < n; ++j) {
            const double k = key(v[j]);
            if (falling ? !(k < last) : !(k >= last)) break;
            last = k;
        }
        if (j < n && std::isnan(key(v[j]))) return false;
        falls[runs] = falling;
        bounds[++runs] = j;
        i = j;
    }
    const auto at = [&](std::size_t b) { return v.begin() + static_cast<std::ptrdiff_t>(bounds[b]); };
    for (std::size_t r = 0; r < runs; ++r)
        if (falls[r]) std::reverse(at(r), at(r + 1));
    const auto less = [&](const T& a, const T& b) { return key(a) < key(b); };
    while (runs > 1) {
        std::size_t kept = 0;
        for (std::size_t r = 0; r < runs; r += 2) {
            if (r + 1 < runs) std::inplace_merge(at(r), at(r + 1), at(r + 2), less);
            bounds[++kept] = bounds[std::min(r + 2, runs)];
        }
        runs = kept;
    }
    return true;
}

// a == b: at one scale, equal values have the same digits and sign (zero is
// never negative), so Decimals of one scale that are not identical differ.
inline bool SameValue(const Decimal& a, const Decimal& b) {
    if (a.Identical(b)) return true;
    return a.Scale() != b.Scale() && a == b;
}

inline bool SamePoint(const DecPoint& a, const DecPoint& b) { return SameValue(a.x, b.x) && SameValue(a.y, b.y); }

}  // namespace morv
