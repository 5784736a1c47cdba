#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "dxf_fixture.h"
#include "normalize_reference.h"
#include "platform/memory_settings_store.h"

using namespace morv;
using namespace morv::test;

namespace {

ChainElement Pt(double x, double y) { return Line(x, y, x, y); }

ElementList Normalized(ElementList chain, double t = 0.0003, bool join = true, bool remove = false) {
    NormalizeChain(chain, NormalizeOptions{t, join, remove});
    return chain;
}

// The walk of the cutting elements of `in` through the import's compact
// heap, its pieces put together; `pieces` receives how many there were.
class Collect : public INormalizedSink {
public:
    void Begin(std::size_t n) override { paths = n; }
    void Piece(ElementList& piece) override {
        EXPECT_TRUE(all.empty() || !piece.front().cut);  // a piece begins with a jump
        all.insert(all.end(), piece.begin(), piece.end());
        ++pieces;
        sizes.push_back(piece.size());
    }
    ElementList all;
    std::size_t paths = 0, pieces = 0;
    std::vector<std::size_t> sizes;
};
ElementList NormalizedLoose(const ElementList& in, const NormalizeOptions& o, Collect& sink) {
    LooseElements loose;
    for (const ChainElement& e : in)
        if (e.cut && !e.skip) loose.Add(e);
    NormalizeElements(loose, o, {}, sink);
    EXPECT_TRUE(loose.Empty());
    return sink.all;
}

// Whether the chain and the compact heap both walk `in` as the plain walk.
::testing::AssertionResult WalksAsThePlainWalk(const ElementList& in, const NormalizeOptions& o) {
    ElementList fast = in;
    NormalizeChain(fast, o);
    if (fast != ReferenceNormalize(in, o)) return ::testing::AssertionFailure() << "the chain walks otherwise";
    Collect sink;
    if (NormalizedLoose(in, o, sink) != fast) return ::testing::AssertionFailure() << "the compact heap walks otherwise";
    return ::testing::AssertionSuccess();
}

void ExpectEl(const ChainElement& e, bool cut, double x1, double y1, double x2, double y2) {
    EXPECT_EQ(e.cut, cut);
    EXPECT_EQ(e.p1.x, x1);
    EXPECT_EQ(e.p1.y, y1);
    EXPECT_EQ(e.p2.x, x2);
    EXPECT_EQ(e.p2.y, y2);
}

}  // namespace

using NormalizeTest = DxfTest;

TEST_F(NormalizeTest, ReordersAndReversesIntoOneWalk) {
    // A connected chain from the origin comes out as it went in.
    const ElementList inOrder = {Line(0, 0, 4, 0), Arc(4, 0, 4, 4, 4, 2, -180), Line(4, 4, 0, 4)};
    EXPECT_EQ(Normalized(inOrder), inOrder);

    // The same pieces shuffled and turned: reordered, turned back, the arc's
    // sweep negated.
    const ElementList out = Normalized({Line(0, 4, 4, 4), Arc(4, 4, 4, 0, 4, 2, 180), Line(4, 0, 0, 0)});
    ASSERT_EQ(out.size(), 3u);
    ExpectEl(out[0], true, 0, 0, 4, 0);
    ExpectEl(out[1], true, 4, 0, 4, 4);
    EXPECT_EQ(out[1].sweep, -180);
    ExpectEl(out[2], true, 4, 4, 0, 4);
}

TEST_F(NormalizeTest, LeadingJumpAndJumpsBetweenPieces) {
    const ElementList one = Normalized({Line(2, 0, 5, 0)});
    ASSERT_EQ(one.size(), 2u);
    ExpectEl(one[0], false, 0, 0, 2, 0);
    ExpectEl(one[1], true, 2, 0, 5, 0);

    // Jumps and dead elements in the input are dropped; one axis matching
    // exactly does not save a gap beyond the tolerance on the other.
    ChainElement dead = Line(1, 1, 2, 2);
    dead.skip = true;
    const ElementList two = Normalized({Line(0, 0, 1, 0), Line(1, 0, 9, 9, false), dead, Line(1, 5, 1, 7)});
    ASSERT_EQ(two.size(), 3u);
    ExpectEl(two[1], false, 1, 0, 1, 5);
}

TEST_F(NormalizeTest, NearlyMeetingEndsAreJoinedOrBridged) {
    // 0.9 T apart on both axes: more than T in distance, still joined.
    const double d = 0.9 * 0.0003;
    const ElementList in = {Line(0, 0, 1, 0), Line(1 + d, d, 2, 0)};
    const ElementList joined = Normalized(in, 0.0003, true);
    ASSERT_EQ(joined.size(), 2u);
    ExpectEl(joined[1], true, 1, 0, 2, 0);
    const ElementList bridged = Normalized(in, 0.0003, false);
    ASSERT_EQ(bridged.size(), 3u);
    ExpectEl(bridged[1], true, 1, 0, 1 + d, d);
    ExpectEl(bridged[2], true, 1 + d, d, 2, 0);
}

TEST_F(NormalizeTest, ToleranceZeroPlacesEveryElementOnce) {
    // Every end is free at tolerance 0; placing an element takes both of its
    // entries off the free-end list, so nothing comes twice.
    const ElementList out = Normalized({Line(0, 0, 1, 0), Line(1, 0, 2, 0), Line(5, 5, 6, 5)}, 0);
    ASSERT_EQ(out.size(), 4u);
    ExpectEl(out[0], true, 0, 0, 1, 0);
    ExpectEl(out[1], true, 1, 0, 2, 0);
    ExpectEl(out[2], false, 2, 0, 5, 5);
    ExpectEl(out[3], true, 5, 5, 6, 5);
    // A negative tolerance counts as 0.
    EXPECT_EQ(Normalized({Line(0, 0, 1, 0), Line(1, 0, 2, 0), Line(5, 5, 6, 5)}, -1), out);
}

TEST_F(NormalizeTest, DeadEndsContinueAtTheNearestFreeEnd) {
    // A closed square lies nearer to the open line's end than the other open
    // line does: the walk goes on with the open piece first.
    ElementList in = {Line(0, 0, 1, 0), Line(20, 0, 21, 0)};
    for (const ChainElement& e : ElementList{Line(3, 0, 4, 0), Line(4, 0, 4, 1), Line(4, 1, 3, 1), Line(3, 1, 3, 0)})
        in.push_back(e);
    const ElementList out = Normalized(in);
    ASSERT_GE(out.size(), 4u);
    ExpectEl(out[1], false, 1, 0, 20, 0);
}

TEST_F(NormalizeTest, OnlyShortArcsAreStraightened) {
    const double t = 0.01;
    const ChainElement tiny = Arc(1, 0, 1.001, 0, 1.0005, 0, 180);             // length about 0.0016
    const ChainElement nearlyRound = Arc(1, 0, 1, 0.0001, 0, 0, -359.99);       // ends close, long
    const ChainElement minusRound = Arc(5, 0, 5, 0, 4, 0, -360);                // a whole turn
    const ElementList out = Normalized({Line(0, 0, 1, 0), tiny, nearlyRound, minusRound}, t);
    int straight = 0, arcs = 0;
    for (const ChainElement& e : out) {
        if (!e.cut) continue;
        if (e.isline && e.p1 != e.p2 && std::fabs(e.p2.x - e.p1.x) < 0.01) ++straight;
        if (!e.isline) ++arcs;
    }
    EXPECT_EQ(straight, 1);
    EXPECT_EQ(arcs, 2);
}

TEST_F(NormalizeTest, RemovalSparesPointsAndFullCircles) {
    const ElementList out = Normalized({Line(0, 0, 5, 0), Line(5, 0, 5.0001, 0), Line(5.0001, 0, 9, 0), Pt(20, 20),
                                        Arc(30, 1, 30, 1, 30, 0, 360)},
                                       0.001, true, true);
    // The short line is gone and the next line starts where it did.
    ASSERT_EQ(out.size(), 6u);
    ExpectEl(out[1], true, 5, 0, 9, 0);
    EXPECT_EQ(out[3].sweep, 360);  // the circle lies nearer than the point
    EXPECT_EQ(out[5].p1, out[5].p2);
    EXPECT_TRUE(out[5].isline);
    // One short element alone stays.
    EXPECT_EQ(Normalized({Line(0, 0, 0.0001, 0)}, 0.001, true, true).size(), 1u);
}

TEST_F(NormalizeTest, EmptyInputSettingsAndProgress) {
    ElementList empty;
    NormalizeChain(empty, NormalizeOptions{});
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(Normalized({Line(0, 0, 1, 1, false)}).empty());

    MemorySettingsStore settings;
    settings.SaveSetting("Options", "DXFCOU", "0,5");
    settings.SaveSetting("Options", "DXFjoin", "0");
    settings.SaveSetting("Options", "DXFremove", "1");
    const NormalizeOptions o = ReadNormalizeOptions(&settings);
    EXPECT_EQ(o.tolerance, 0.5);
    EXPECT_FALSE(o.join);
    EXPECT_TRUE(o.remove);
    settings.SaveSetting("Options", "DXFCOU", "junk");
    EXPECT_EQ(ReadNormalizeOptions(&settings).tolerance, 0.0003);

    WorkChain = {Line(1, 0, 2, 0), Line(0, 0, 1, 0)};
    std::size_t last = 0, total = 0;
    NormalizeChain(nullptr, [&](std::size_t placed, std::size_t n) {
        last = placed;
        total = n;
    });
    EXPECT_EQ(last, 2u);
    EXPECT_EQ(total, 2u);
    ExpectEl(WorkChain[0], true, 0, 0, 1, 0);
}

// The indexed walk gives exactly what the plain walk gives, on many small
// random drawings full of shared ends, near misses and equal distances.
TEST_F(NormalizeTest, MatchesThePlainWalk) {
    std::mt19937 rng(20261214);
    const double tolerances[] = {0, 0.0003, 0.05, 0.5};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int drawing = 0; drawing < 3000; ++drawing) {
        const double t = tolerances[pick(4)];
        auto coord = [&] {
            double v = pick(9) * 0.5 - 2;
            if (pick(4) == 0) v += (pick(3) - 1) * t * 0.7;
            return v;
        };
        ElementList in;
        const int n = 1 + pick(30);
        for (int k = 0; k < n; ++k) {
            const double x1 = coord(), y1 = coord();
            double x2 = coord(), y2 = coord();
            switch (pick(6)) {
            case 0: in.push_back(Pt(x1, y1)); break;
            case 1: in.push_back(Arc(x1, y1, x1, y1, x1 + 1, y1, pick(2) ? 360 : -360)); break;
            case 2: in.push_back(Arc(x1, y1, x2, y2, (x1 + x2) / 2, (y1 + y2) / 2, pick(2) ? 180 : -180)); break;
            case 3: in.push_back(Arc(x1, y1, x1 + t / 3, y1, x1 + t / 6, y1, 90)); break;
            default: in.push_back(Line(x1, y1, x2, y2, pick(8) != 0)); break;
            }
            if (k > 0 && pick(3) == 0) in.back().p1 = in[static_cast<std::size_t>(pick(k))].p2;
        }
        const NormalizeOptions o{t, pick(2) == 0, pick(3) == 0};
        ElementList fast = in;
        NormalizeChain(fast, o);
        ASSERT_EQ(fast, ReferenceNormalize(in, o)) << "drawing " << drawing;
    }
}

// The same on larger drawings, where the index is many levels deep: a dense
// cluster of near misses beside a sparse field with long runs of shared
// ends, so that the walk empties whole neighbourhoods and its searches must
// climb far from the end they start beside; removed ends are passed over.
TEST_F(NormalizeTest, MatchesThePlainWalkOnLargerDrawings) {
    std::mt19937 rng(1214);
    auto unit = [&] { return static_cast<double>(rng() % 1000) / 1000.0; };
    for (int drawing = 0; drawing < 12; ++drawing) {
        const double t = drawing % 3 == 0 ? 0.0 : 0.02;
        const int n = 300 + 130 * drawing;
        auto point = [&] {
            if (rng() % 3 == 0) return Point3{40 + std::round(unit() * 8) * t, 40 + std::round(unit() * 8) * t, 0};
            return Point3{std::round(unit() * 60) * 0.5, std::round(unit() * 60) * 0.5, 0};
        };
        ElementList in;
        Point3 last = point();
        for (int k = 0; k < n; ++k) {
            const Point3 a = rng() % 2 ? last : point(), b = point();
            switch (rng() % 5) {
            case 0: in.push_back(Arc(a.x, a.y, b.x, b.y, (a.x + b.x) / 2, (a.y + b.y) / 2, 180)); break;
            case 1: in.push_back(Line(a.x, a.y, a.x, a.y)); break;
            default: in.push_back(Line(a.x, a.y, b.x, b.y)); break;
            }
            last = b;
        }
        ASSERT_TRUE(WalksAsThePlainWalk(in, NormalizeOptions{t, drawing % 2 == 0, drawing % 4 == 1}))
            << "drawing " << drawing;
    }
}

// The import's compact heap walks as the chain does, handing the walk on in
// pieces that split no path, and counts its paths beforehand no higher than
// they come (the first may begin on the origin, without a jump; loops taken
// out of a path add more).
TEST_F(NormalizeTest, TheCompactHeapWalksAsTheChainDoes) {
    std::mt19937 rng(5012);
    ElementList in;
    for (int k = 0; k < 8500; ++k) {
        const double x = static_cast<double>(rng() % 400), y = static_cast<double>(rng() % 400);
        // Short runs of lines, some closed, a few arcs; one starts on the origin.
        const int run = 1 + static_cast<int>(rng() % 3);
        for (int j = 0; j < run; ++j) in.push_back(Line(x + j, y, x + j + 1, y));
        if (rng() % 4 == 0) in.push_back(Arc(x + run, y, x, y, x + run / 2.0, y, 180));
    }
    in.push_back(Line(0, 0, 0.25, 0.25));
    for (const NormalizeOptions& o : {NormalizeOptions{}, NormalizeOptions{0.0003, false, true}}) {
        ElementList chain = in;
        NormalizeChain(chain, o);
        Collect sink;
        EXPECT_EQ(NormalizedLoose(in, o, sink), chain);
        EXPECT_LE(sink.paths, static_cast<std::size_t>(std::count_if(chain.begin(), chain.end(),
                                                                     [](const ChainElement& e) { return !e.cut; })) +
                                  (chain.front().cut ? 1u : 0u));
        if (!o.remove) {
            EXPECT_GT(sink.pieces, 1u);
        }
    }
}

// A path longer than a piece comes as a piece of its own, between pieces
// of short paths: the sink can take it over whole, with room for no more.
TEST_F(NormalizeTest, ALongPathIsAPieceOfItsOwn) {
    ElementList in;
    for (int k = 0; k < 17000; ++k) in.push_back(Line(k, 5, k + 1, 5));
    for (int k = 0; k < 300; ++k) in.push_back(Line(-100 - 3 * k, 0, -101 - 3 * k, 0));
    std::shuffle(in.begin(), in.end(), std::mt19937(62));
    ElementList chain = in;
    NormalizeChain(chain, NormalizeOptions{});
    Collect sink;
    EXPECT_EQ(NormalizedLoose(in, NormalizeOptions{}, sink), chain);
    // The walk begins at the long path's end nearest the origin.
    ASSERT_GE(sink.sizes.size(), 2u);
    EXPECT_EQ(sink.sizes[0], 17001u);
}

// A drawing large enough for the index to be built and its free ends found
// on several threads: rows of short lines, three apart, each row its own
// path and every other one drawn right to left, beside a long upright path
// of short lines that passes half a unit from the rows' right-hand ends.
// Given shuffled and many lines turned round, the walk takes the rows in
// turn (past each row's end the nearest end is on the upright path, not
// free, so it goes on at the nearest free end: the next row's), then the
// upright path; through the chain and the compact heap alike.
TEST_F(NormalizeTest, ALargeShuffledDrawingIsWalkedRowByRow) {
    constexpr int kRows = 230, kCols = 300, kUpright = 1456;
    auto at = [](int row, int i) {  // the i-th point of a row, in its own direction
        return Point3{1.0 + (row % 2 ? kCols - 1 - i : i), 1.0 + 3 * row, 0};
    };
    ElementList in;
    auto add = [&in](const Point3& a, const Point3& b) {
        in.push_back(in.size() % 3 ? Line(a.x, a.y, b.x, b.y) : Line(b.x, b.y, a.x, a.y));
    };
    for (int row = 0; row < kRows; ++row)
        for (int i = 0; i + 1 < kCols; ++i) add(at(row, i), at(row, i + 1));
    for (int j = 0; j < kUpright; ++j) add({kCols + 0.5, -20 + 0.5 * j, 0}, {kCols + 0.5, -19.5 + 0.5 * j, 0});
    std::shuffle(in.begin(), in.end(), std::mt19937(4711));
    ElementList chain = in;
    NormalizeChain(chain, NormalizeOptions{});
    Collect sink;
    const ElementList loose = NormalizedLoose(in, NormalizeOptions{}, sink);
    for (const ElementList* out : std::initializer_list<const ElementList*>{&chain, &loose}) {
        ASSERT_EQ(out->size(), std::size_t{kRows} * kCols + 1 + kUpright);
        for (int row = 0; row < kRows; ++row) {
            const std::size_t first = static_cast<std::size_t>(row) * kCols;
            const ChainElement& jump = (*out)[first];
            ASSERT_TRUE(!jump.cut && jump.p2 == at(row, 0)) << "row " << row;
            for (int i = 0; i + 1 < kCols; ++i) {
                const ChainElement& e = (*out)[first + 1 + static_cast<std::size_t>(i)];
                ASSERT_TRUE(e.cut && e.p1 == at(row, i) && e.p2 == at(row, i + 1)) << "row " << row << " step " << i;
            }
        }
        for (std::size_t k = std::size_t{kRows} * kCols + 1; k < out->size(); ++k)
            ASSERT_EQ((*out)[k].p1.x, kCols + 0.5) << "element " << k;
    }
}

// Ends spread evenly enough are searched through a grid of cells: the walk
// is the plain walk's at any size of the drawing's numbers (down to where
// squares of distances near the cells' size would underflow), far from the
// origin, with ends on the cells' edges (a fine lattice), with ends spread
// along one line only, with a tolerance larger than the ends' spacing, and
// with a few ends far off, which the searches reach across emptied ground.
TEST_F(NormalizeTest, MatchesThePlainWalkThroughAGridOfCells) {
    std::mt19937 rng(8420);
    const double scales[] = {1, 1e-120, 1e-7, 1e6, 0.001};
    const double offsets[] = {0, -7.5, 3e11, 1e5};
    for (int drawing = 0; drawing < 20; ++drawing) {
        const double scale = scales[drawing % 5], offset = offsets[drawing % 4] * (scale >= 1 ? 1 : scale);
        const double t = drawing % 3 == 0 ? 0.0 : (drawing % 3 == 1 ? 0.0003 * scale : 0.6 * scale);
        const bool line = drawing % 7 == 3;
        auto point = [&] {
            const double x = static_cast<double>(rng() % 120) * 0.25;
            const double y = line ? 0.0 : static_cast<double>(rng() % 120) * 0.25;
            if (rng() % 50 == 0) return Point3{offset + (x + 15) * scale, offset + (y - 10) * scale, 0};
            return Point3{offset + x * scale, offset + y * scale, 0};
        };
        ElementList in;
        Point3 last = point();
        for (int k = 0; k < 700; ++k) {
            Point3 a = rng() % 3 ? last : point(), b = point();
            if (rng() % 5 == 0) b.x += (static_cast<double>(rng() % 3) - 1) * t * 0.9;
            switch (rng() % 6) {
            case 0: in.push_back(Arc(a.x, a.y, b.x, b.y, (a.x + b.x) / 2, (a.y + b.y) / 2, rng() % 2 ? 180 : -180)); break;
            case 1: in.push_back(Pt(a.x, a.y)); break;
            default: in.push_back(Line(a.x, a.y, b.x, b.y)); break;
            }
            last = b;
        }
        ASSERT_TRUE(WalksAsThePlainWalk(in, NormalizeOptions{t, drawing % 2 == 0, drawing % 4 == 1}))
            << "drawing " << drawing;
    }
}

// Separate bends of two lines (a polyline each, its lines given in order)
// laid at random, each turned a random way, with every tenth one drawn
// back to front: the order of the file says nothing of where its ends lie,
// so the index's cells are filled from all over its list of ends, more of
// them than it moves into place at once; the walk is the plain walk's, at a
// tolerance that joins the bends' near misses and at none.
TEST_F(NormalizeTest, MatchesThePlainWalkOnARandomLayout) {
    std::mt19937 rng(9316);
    auto unit = [&] { return static_cast<double>(rng()) / 4294967296.0; };
    constexpr int kBends = 4200;
    const double side = std::sqrt(static_cast<double>(kBends));
    ElementList in;
    for (int k = 0; k < kBends; ++k) {
        const double x = unit() * side, y = unit() * side, a = unit() * 2 * M_PI;
        const double c = 0.5 * std::cos(a), s = 0.5 * std::sin(a);
        const Point3 p{x, y, 0}, q{x + c, y + s, 0}, r{x + c - s, y + s + c, 0};
        if (k % 10 == 9) {
            in.push_back(Line(r.x, r.y, q.x, q.y));
            in.push_back(Line(q.x, q.y, p.x, p.y));
        } else {
            in.push_back(Line(p.x, p.y, q.x, q.y));
            in.push_back(Line(q.x, q.y, r.x, r.y));
        }
    }
    for (const double t : {0.0, 0.05})
        ASSERT_TRUE(WalksAsThePlainWalk(in, NormalizeOptions{t, true, false})) << "tolerance " << t;
}

// Hundreds of ends on one point: lines radiating from a centre, drawn either
// way, some of them again (also turned), points and full circles on the
// centre, and a square drawn over and over; every search there is a tie
// among many ends, broken as the plain walk breaks it.
TEST_F(NormalizeTest, MatchesThePlainWalkWithManyEndsOnOnePoint) {
    std::mt19937 rng(2612);
    for (int drawing = 0; drawing < 8; ++drawing) {
        const double t = drawing % 4 == 0 ? 0.0 : (drawing % 4 == 1 ? 0.0003 : 0.4);
        const Point3 c{drawing * 0.5 - 1, 3, 0};
        ElementList in;
        for (int k = 0; k < 300; ++k) {
            // Outer ends on a coarse grid, so that some of them meet too.
            const double x = c.x + static_cast<double>(rng() % 21) - 10, y = c.y + static_cast<double>(rng() % 21) - 10;
            switch (rng() % 8) {
            case 0: in.push_back(Line(x, y, c.x, c.y)); break;
            case 1: in.push_back(Arc(c.x, c.y, x, y, (c.x + x) / 2, (c.y + y) / 2, rng() % 2 ? 180 : -180)); break;
            case 2: in.push_back(Pt(c.x, c.y)); break;
            case 3: in.push_back(Arc(c.x, c.y, c.x, c.y, c.x + 1, c.y, 360)); break;
            default: in.push_back(Line(c.x, c.y, x, y)); break;
            }
            if (rng() % 4 == 0) in.push_back(in[rng() % in.size()]);
            if (rng() % 6 == 0) {
                ChainElement e = in[rng() % in.size()];
                std::swap(e.p1, e.p2);
                e.sweep = -e.sweep;
                in.push_back(e);
            }
        }
        for (int k = 0; k < 200; ++k) {
            const double corner[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
            in.push_back(Line(corner[k % 4][0], corner[k % 4][1], corner[(k + 1) % 4][0], corner[(k + 1) % 4][1]));
        }
        std::shuffle(in.begin(), in.end(), rng);
        const NormalizeOptions o{t, drawing % 2 == 0, drawing % 3 == 2};
        ElementList fast = in;
        NormalizeChain(fast, o);
        ASSERT_EQ(fast, ReferenceNormalize(in, o)) << "drawing " << drawing;
    }
}

// Copies are found as a plain pairwise search finds them: on a drawing of
// thousands of elements with copies near and far behind their originals,
// some turned round (an arc's sweep with them), full circles drawn either
// way, -0 beside 0, and arcs that differ from a line or from each other
// only in their centre or their turn.
TEST_F(NormalizeTest, DuplicatesAreDroppedAsAPlainSearchFindsThem) {
    auto same = [](const ChainElement& a, const ChainElement& b) {
        if (a.isline != b.isline) return false;
        const bool arcsAlike = a.isline || a.center == b.center;
        if (a.p1 == b.p1 && a.p2 == b.p2 && arcsAlike && (a.isline || a.sweep == b.sweep)) return true;
        if (a.p1 == b.p2 && a.p2 == b.p1 && arcsAlike && (a.isline || a.sweep == -b.sweep)) return true;
        return !a.isline && a.p1 == a.p2 && a.p1 == b.p1 && b.p1 == b.p2 && arcsAlike &&
               std::fabs(a.sweep) == 360 && std::fabs(b.sweep) == 360;
    };
    std::mt19937 rng(9071);
    ElementList in;
    auto coord = [&rng] { return rng() % 9 == 0 ? -0.0 : static_cast<double>(rng() % 7); };
    while (in.size() < 4000) {
        const double x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        switch (rng() % 6) {
        // (Arcs other than full circles end apart.)
        case 0: in.push_back(Arc(x1, y1, x2 + 7, y2, (x1 + x2 + 7) / 2, (y1 + y2) / 2, rng() % 2 ? 180 : -180)); break;
        case 1: in.push_back(Arc(x1, y1, x2 + 7, y2, (x1 + x2 + 7) / 2, (y1 + y2) / 2 + 1, 90)); break;
        case 2: in.push_back(Arc(x1, y1, x1, y1, x1 + 1, y1, rng() % 2 ? 360 : -360)); break;
        default: in.push_back(Line(x1, y1, x2, y2)); break;
        }
        if (rng() % 3 == 0) {
            ChainElement e = in[rng() % in.size()];
            if (rng() % 2) {
                std::swap(e.p1, e.p2);
                e.sweep = -e.sweep;
            }
            in.push_back(e);
        }
    }
    ElementList kept;
    for (const ChainElement& e : in)
        if (std::none_of(kept.begin(), kept.end(), [&](const ChainElement& k) { return same(k, e); })) kept.push_back(e);
    ASSERT_LT(kept.size(), in.size() / 2);  // many copies, far apart

    LooseElements loose;
    for (const ChainElement& e : in) loose.Add(e);
    EXPECT_EQ(loose.DropDuplicates(), in.size() - kept.size());
    ASSERT_EQ(loose.Size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ChainElement e = loose.At(i);
        EXPECT_TRUE(e.isline == kept[i].isline && e.p1 == kept[i].p1 && e.p2 == kept[i].p2 &&
                    (e.isline || (e.center == kept[i].center && e.sweep == kept[i].sweep)))
            << "element " << i;
    }
}

namespace {

// An element as a set member, whichever way it runs: its ends in order,
// and for an arc its centre and the size of its sweep.
std::tuple<double, double, double, double, double, double, double> Unturned(const ChainElement& e) {
    std::pair<double, double> a{e.p1.x, e.p1.y}, b{e.p2.x, e.p2.y};
    if (b < a) std::swap(a, b);
    return {a.first, a.second, b.first, b.second, e.isline ? 0 : e.center.x, e.isline ? 0 : e.center.y,
            e.isline ? 0 : std::fabs(e.sweep)};
}

// Outlines on a lattice that meet at corners and share edges, lines here
// and there turned, half circles between neighbouring points, and stray
// paths through the same points, shuffled.
ElementList LatticeDrawing(std::mt19937& rng) {
    ElementList in;
    std::uniform_int_distribution<int> cell(0, 5), pick(0, 9);
    for (int k = 0; k < 12; ++k) {
        const double x = cell(rng), y = cell(rng), s = 1 + pick(rng) % 2;
        const std::array<std::pair<double, double>, 4> c{{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}};
        for (int i = 0; i < 4; ++i) {
            const auto [x1, y1] = c[static_cast<std::size_t>(i)];
            const auto [x2, y2] = c[static_cast<std::size_t>((i + 1) % 4)];
            if (pick(rng) == 0) in.push_back(Arc(x1, y1, x2, y2, (x1 + x2) / 2, (y1 + y2) / 2, 180));
            else if (pick(rng) < 3) in.push_back(Line(x2, y2, x1, y1));
            else in.push_back(Line(x1, y1, x2, y2));
        }
    }
    for (int k = 0; k < 4; ++k) {
        double x = cell(rng), y = cell(rng);
        for (int step = 0; step < 4; ++step) {
            const double nx = x + (pick(rng) % 3 - 1), ny = y + (pick(rng) % 3 - 1);
            if (nx != x || ny != y) in.push_back(Line(x, y, nx, ny));
            x = nx, y = ny;
        }
    }
    std::shuffle(in.begin(), in.end(), rng);
    return in;
}

}  // namespace

// Ordering takes nothing away and adds nothing on drawings whose outlines
// meet at points (where loops are taken out as paths of their own): every
// element comes out once, each path runs on from end to start, and each
// jump leaves where the path before it ended and lands where the next one
// begins; the chain and the import's compact heap agree.
TEST_F(NormalizeTest, OrderingKeepsEveryElementWhereOutlinesMeet) {
    std::mt19937 rng(20261215);
    for (int drawing = 0; drawing < 300; ++drawing) {
        const ElementList in = LatticeDrawing(rng);
        const NormalizeOptions o{0.0003, drawing % 2 == 0, false};
        ElementList out = in;
        NormalizeChain(out, o);
        std::multiset<decltype(Unturned(in[0]))> want, got;
        for (const ChainElement& e : in) want.insert(Unturned(e));
        for (std::size_t k = 0; k < out.size(); ++k) {
            const ChainElement& e = out[k];
            if (k > 0) {
                ASSERT_EQ(e.p1.x, out[k - 1].p2.x) << "drawing " << drawing << " element " << k;
                ASSERT_EQ(e.p1.y, out[k - 1].p2.y) << "drawing " << drawing << " element " << k;
            }
            if (e.cut) got.insert(Unturned(e));
        }
        EXPECT_EQ(got, want) << "drawing " << drawing;
        Collect sink;
        EXPECT_EQ(NormalizedLoose(in, o, sink), out) << "drawing " << drawing;
    }
}
