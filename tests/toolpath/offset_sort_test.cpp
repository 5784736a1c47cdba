// The combined sorts of the split lists against the stable sorts by one key
// they stand for, on short lists and on lists long enough for the radix sorts,
// with values that only the exact Decimals tell apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "toolpath/decimal_points.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_sort.h"

namespace morv {
namespace {

// Coordinates that meet every branch of the sorts: equal doubles of
// different Decimals, doubles apart in their last bits only (one leading
// 33-bit prefix), equal values written with other scales, both signs, zero.
std::vector<Decimal> Coordinates() {
    std::vector<Decimal> v;
    for (const char* s : {"0", "0.0", "1", "1.00000000000000000001", "1.00000000000000000002", "1.0000000000001",
                          "0.30", "0.3", "-0.3", "-1.00000000000000000001", "-1", "-2.5", "12.345678901234567890123",
                          "12.345678901234567890124", "0.000000000000000000000000001"})
        v.push_back(Decimal::Parse(s));
    return v;
}

SplitRecordList RandomRecords(std::mt19937& rng, std::size_t n, bool decimalDist) {
    const std::vector<Decimal> c = Coordinates();
    std::uniform_int_distribution<std::size_t> pick(0, c.size() - 1);
    std::uniform_int_distribution<int> small(0, 5);
    std::uniform_real_distribution<double> unit(-50, 50);
    SplitRecordList l(n);
    for (std::size_t k = 0; k < n; ++k) {
        SplitRecord& r = l[k];
        r.other = static_cast<int32_t>(k);
        r.elem = small(rng) * 97 % 13;
        // Mostly shared points, some scattered ones.
        r.pt = small(rng) == 0 ? DecPoint{Decimal(unit(rng)), Decimal(unit(rng))} : DecPoint{c[pick(rng)], c[pick(rng)]};
        r.bend = small(rng) < 3 ? 0 : small(rng) - 2.5;
        if (decimalDist) r.dist = small(rng) == 0 ? NumSlot(0.0) : NumSlot(c[pick(rng)]);
        else r.dist = small(rng) * 45.0;
        r.flag = small(rng) % 2 == 0;
    }
    return l;
}

std::vector<int32_t> Ids(const SplitRecordList& l) {
    std::vector<int32_t> ids;
    for (const SplitRecord& r : l) ids.push_back(r.other);
    return ids;
}

TEST(SortSplits, CombinedSortsMatchTheSortsByOneKey) {
    std::mt19937 rng(22);
    for (std::size_t n : {std::size_t{1}, std::size_t{12}, kShortListMax, kShortListMax + 1, std::size_t{40},
                          std::size_t{700}, kRadixSortMin, 3 * kRadixSortMin + 5}) {
        for (int round = 0; round < 4; ++round) {
            // By element and position.
            SplitRecordList a = RandomRecords(rng, n, true), b = a;
            SortSplitsByElement(a);
            SortSplitsDist(b);
            SortSplitsIndex(b);
            EXPECT_EQ(Ids(a), Ids(b)) << n;

            // By point, direction and curvature; in the third round on one
            // vertical line, in the last with one Decimal for every double
            // (the doubles decide alone).
            a = RandomRecords(rng, n, false);
            if (round == 2)
                for (SplitRecord& r : a) r.pt.x = Decimal(-3);
            if (round == 3)
                for (SplitRecord& r : a) r.pt = {Decimal(r.pt.x.ToDouble()), Decimal(r.pt.y.ToDouble())};
            b = a;
            SortSplitsByPoint(a);
            std::stable_sort(b.begin(), b.end(), [](const SplitRecord& x, const SplitRecord& y) { return x.bend < y.bend; });
            SortSplitsDist(b);
            SortSplitsY(b);
            SortSplitsX(b);
            EXPECT_EQ(Ids(a), Ids(b)) << n;
        }
    }
}

TEST(SortByKey, OrderByDoubleOnAnyRange) {
    // A range too narrow for its steps to be counted in double, one of
    // a single value, and a wide one with both signs.
    for (const std::array<double, 3> v : {std::array<double, 3>{0, 5e-310, 1e-320}, std::array<double, 3>{2, 2, 2},
                                          std::array<double, 3>{-1e28, 3, 1e28}}) {
        std::vector<double> keys(3000);
        for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = v[(k * 7) % 3];
        const std::vector<uint32_t> order =
            OrderByDouble(keys, [&](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
        for (std::size_t k = 1; k < order.size(); ++k) {
            ASSERT_LE(keys[order[k - 1]], keys[order[k]]);
            if (keys[order[k - 1]] == keys[order[k]]) {
                ASSERT_LT(order[k - 1], order[k]);
            }
        }
    }
}

TEST(SortByKey, OrdersAsTheKeysAndKeepsTiesInOrder) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1e6, 1e6);
    for (std::size_t n : {std::size_t{100}, 5000ul}) {
        std::vector<double> xs(n);
        for (double& x : xs) x = rng() % 4 == 0 ? -0.0 : rng() % 3 == 0 ? std::round(unit(rng) / 1e5) : unit(rng);
        std::vector<KeyedIndex> v(n);
        for (std::size_t k = 0; k < n; ++k) v[k] = {OrderKey(xs[k]), static_cast<uint32_t>(k)};
        SortByKey(v);
        for (std::size_t k = 1; k < n; ++k) {
            const double p = xs[v[k - 1].at], q = xs[v[k].at];
            ASSERT_LE(p, q);
            if (p == q) {
                ASSERT_LT(v[k - 1].at, v[k].at);
            }
        }
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// The digit shortcuts against the Decimal arithmetic they stand for, on the
// boundary of the 5e-11 tolerance, across signs and scales, and at random.
TEST(SplitPointTests, DigitShortcutsMatchTheArithmetic) {
    const Decimal tol = Decimal::Parse("0.00000000005");
    std::vector<Decimal> v;
    for (const char* s : {"0", "0.00000000000", "1.00000000005", "1.00000000004999999", "1.00000000005000000",
                          "0.99999999995", "0.99999999995000000001", "1", "1.0", "-0.00000000002", "0.00000000003",
                          "0.000000000025", "-0.000000000025", "12345678901234567.8901", "12345678901234567.8902",
                          "79228162514264337593543950335", "-79228162514264337593543950335", "7.9228162514264337593543950335",
                          "-7.9228162514264337593543950335", "0.0000000000000000000000000001",
                          "0.0000000000499999999999999999", "0.0000000000500000000000000000",
                          "1.0000000000499999999999999999", "-1.0000000000500000000000000001",
                          "-1.00000000004", "7922816251426433759354395033.5", "-7922816251426433759354395033.5"})
        v.push_back(Decimal::Parse(s));
    std::mt19937 rng(11);
    std::uniform_int_distribution<int64_t> digits(-2000000000000, 2000000000000);
    std::uniform_int_distribution<int> scale(0, 20);
    for (int k = 0; k < 200; ++k) {
        Decimal d = Decimal(digits(rng));
        for (int s = scale(rng); s > 0; --s) d = d / 10;
        v.push_back(d);
        v.push_back(d + Decimal::Parse("0.00000000004"));
    }
    for (const Decimal& a : v) {
        for (const Decimal& b : v) {
            // 1, 0, or -1 where the difference is beyond the range.
            auto outcome = [](auto f) {
                try {
                    return f() ? 1 : 0;
                } catch (const MorvError&) {
                    return -1;
                }
            };
            ASSERT_EQ(outcome([&] { return WithinEndTolerance(a, b); }), outcome([&] { return Abs(a - b) < tol; }))
                << a.ToString() << " " << b.ToString();
            ASSERT_EQ(SameValue(a, b), a == b) << a.ToString() << " " << b.ToString();
        }
    }
}

}  // namespace
}  // namespace morv
