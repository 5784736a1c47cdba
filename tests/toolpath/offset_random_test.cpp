// The offset engine on random shapes: the pre-filtered intersection search
// against the search of every pair, and the invariants of an offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shape.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

namespace morv {
namespace {

using test::ToChain;
using test::ToProfile;

// A random walk of lines and arcs in a small box, so that it crosses itself
// often; sometimes closed exactly, sometimes nearly, sometimes open.
ProfileList RandomScribble(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(2, 30);
    std::uniform_real_distribution<double> coord(0, 10);
    std::uniform_real_distribution<double> unit(0, 1);
    const int n = count(rng);
    ElementList c;
    Point3 start{std::round(coord(rng)), std::round(coord(rng)), 0};
    Point3 at = start;
    for (int i = 0; i < n; ++i) {
        Point3 next{coord(rng), coord(rng), 0};
        if (unit(rng) < 0.3) next = {std::round(next.x), std::round(next.y), 0};  // shared points and overlaps
        if (i == n - 1 && unit(rng) < 0.5) next = start;
        if (next.x == at.x && next.y == at.y) continue;
        if (unit(rng) < 0.4) c.push_back(test::ArcBetween(at, next, (unit(rng) < 0.5 ? 1 : -1) * (20 + 300 * unit(rng))));
        else c.push_back(test::Cut(at.x, at.y, next.x, next.y));
        at = next;
    }
    if (!c.empty() && unit(rng) < 0.2) c.back().p2.x += 1e-12;  // within the closing tolerance
    return ToProfile(c);
}

bool SameSplits(const SplitRecordList& a, const SplitRecordList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const SplitRecord &x = a[k], &y = b[k];
        if (x.elem != y.elem || x.other != y.other || x.flag != y.flag) return false;
        if (!x.pt.x.Identical(y.pt.x) || !x.pt.y.Identical(y.pt.y)) return false;
        if (x.dist.IsDecimal() != y.dist.IsDecimal() || !(x.dist == y.dist)) return false;
    }
    return true;
}

TEST(OffsetSearch, PreFiltersFindWhatEveryPairFinds) {
    std::mt19937 rng(1234);
    int withSplits = 0, toldMeetings = 0;
    for (int k = 0; k < 1000; ++k) {
        // A random scribble, or a joined offset of a random star as the
        // search meets it.
        const ProfileList work =
            k % 2 == 0 ? RandomScribble(rng)
                       : OffsetEngine({.stage = stS1})
                             .OffsetPath(ToProfile(test::RandomStarChain(rng)), osIn, Decimal(0.5 + (k % 7)));
        if (work.empty()) continue;
        const SplitRecordList fast = OffsetEngine().CrossingsOf(work);
        const SplitRecordList brute = OffsetEngine({.bruteForceSearch = true}).CrossingsOf(work);
        ASSERT_TRUE(SameSplits(fast, brute)) << "chain " << k;
        // The same from what fold trimming learns of the pairs, some
        // elements taken as folds (it passes over their sides).
        KnownPairs known;
        known.folds.resize(work.size());
        for (std::size_t e = 0; e < known.folds.size(); ++e) known.folds[e] = work[e].compsw || e % 5 == 2;
        MayMeetAwayFromJoints(work, true, known.folds.data(), &known.mayMeet);
        known.known = true;
        ASSERT_TRUE(SameSplits(OffsetEngine().CrossingsOf(work, &known), brute)) << "chain " << k;
        // And with where those pairs meet told as well (as fold trimming
        // tells what it tested), listed in another order than the search's.
        for (auto p = known.mayMeet.rbegin(); p != known.mayMeet.rend(); ++p) {
            KnownMeeting& m = known.met.emplace_back();
            m.a = p->first, m.b = p->second;
            m.found = MeetAsTheSearchDoes(work[static_cast<std::size_t>(m.a)], work[static_cast<std::size_t>(m.b)],
                                          m.p1, m.p2);
            toldMeetings += m.found;
        }
        ASSERT_TRUE(SameSplits(OffsetEngine().CrossingsOf(work, &known), brute)) << "chain " << k;
        if (fast.size() > 2 * work.size()) ++withSplits;
    }
    EXPECT_GT(withSplits, 200);  // the chains do cross
    EXPECT_GT(toldMeetings, 1000);
}

// The pairs of a chain made from an earlier one, some elements left out,
// some moved a hair and some folds taken as none, listed from what was
// listed of the earlier one as they are listed afresh: the same pairs in
// the same order.
TEST(OffsetSearch, PairsListedAgainAsListedAfresh) {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<double> unit(0, 1);
    int again = 0, withPairs = 0;
    for (int k = 0; k < 300; ++k) {
        const std::vector<Point3> pts =
            test::WavePoints(rng, 20 + k % 40, 3 + k % 5, unit(rng) * 6, 10 * unit(rng), k % 2 == 0);
        const ProfileList was = OffsetEngine({.stage = stS1})
                                    .OffsetPath(ToProfile(test::RandomEdges(rng, pts, 0.4, 5, 60)), osIn,
                                                Decimal(k % 3 == 0 ? -(2.0 + k % 9) : 2.0 + k % 9));
        if (was.size() <= 20) continue;
        std::vector<uint8_t> wasFolds(was.size());
        for (std::size_t e = 0; e < was.size(); ++e) wasFolds[e] = was[e].compsw || e % 11 == 4;
        std::vector<SearchShape> wasShapes(was.size());
        MakeShapes(was, wasShapes.data());
        std::vector<std::pair<int32_t, int32_t>> wasPairs;
        std::vector<int32_t> order;
        MayMeetAwayFromJoints(was, true, wasFolds.data(), &wasPairs, wasShapes.data(), &order);
        ProfileList work;
        std::vector<uint8_t> folds;
        std::vector<int32_t> wasAt;
        for (std::size_t e = 0; e < was.size(); ++e) {
            if (unit(rng) < 0.06) continue;
            ProfileElement& el = work.emplace_back(was[e]);
            if (unit(rng) < 0.04) el.seg.p2.x = el.seg.p2.x + Decimal(1e-7);
            folds.push_back(unit(rng) < 0.03 ? 0 : wasFolds[e]);
            wasAt.push_back(static_cast<int32_t>(e));
        }
        std::vector<SearchShape> shapes(work.size());
        MakeShapes(work, shapes.data());
        std::vector<std::pair<int32_t, int32_t>> fresh, listed;
        const bool mayMeet = MayMeetAwayFromJoints(work, true, folds.data(), &fresh, shapes.data());
        const std::optional<bool> told = MayMeetAwayFromJointsAgain(
            work, folds.data(), shapes.data(), wasAt, {wasShapes.data(), wasFolds.data(), was.size(), &wasPairs, &order},
            listed);
        if (!told) continue;
        ++again;
        withPairs += fresh.empty() ? 0 : 1;
        EXPECT_EQ(*told, mayMeet) << "chain " << k;
        EXPECT_EQ(listed, fresh) << "chain " << k;
    }
    EXPECT_GT(again, 150);
    EXPECT_GT(withPairs, 50);
}

// The offset of `source` alone (OffsetPath) by d to `side`, made with
// `options`; empty where it fails.
ProfileList OffsetAlone(const ElementList& source, double d, int16_t side, const OffsetOptions& options) {
    OffsetEngine en(options);
    const Decimal distance(DecCalcHand(ToProfile(source), side) == 1 ? (side == osOut ? -d : d)
                                                                      : (side == osOut ? d : -d));
    try {
        return en.OffsetPath(ToProfile(source), side, distance);
    } catch (const MorvError&) {
        return {};
    }
}

// The same with folds cut out where they are (first) and through the
// search of the whole chain (second).
std::array<ProfileList, 2> OffsetAloneAndSearched(const ElementList& source, double d, int16_t side) {
    return {OffsetAlone(source, d, side, {.trimFoldsAlone = true}), OffsetAlone(source, d, side, {.trimFoldsAlone = false})};
}

// Folds cut out where they are give what the search of the whole chain
// gives, to the bit, on outlines of lines and arcs, in and out: the
// crossings, the pieces, the sweeps and the check against the source are
// the same.
TEST(OffsetSearch, FoldsCutOutAloneAsTheSearchCutsThem) {
    std::mt19937 rng(5);
    int trimmed = 0;
    for (int k = 0; k < 60; ++k) {
        const ElementList source = k % 3 == 0   ? test::RandomStarChain(rng)
                                   : k % 3 == 1 ? test::RandomClosedShape(rng, 200)
                                                : test::SmoothArcShape(rng, 200);
        for (double d : {0.3, 2.0}) {
            for (int16_t side : {osOut, osIn}) {
                const std::array<ProfileList, 2> results = OffsetAloneAndSearched(source, d, side);
                ASSERT_EQ(results[0], results[1]) << "shape " << k << " d " << d << " side " << side;
                trimmed += !results[0].empty();
            }
        }
    }
    EXPECT_GT(trimmed, 200);
}

// Offsets of smooth outlines of flat arcs (SmoothArcShape of `vertices`
// from `seed`) with a short fold whose sides meet nowhere.
struct ShortFoldCase {
    int vertices;
    unsigned seed;
    double distance;
    int16_t side;
};
const ShortFoldCase kShortFoldCases[] = {
    {2000, 0, 0.3, osOut}, {2000, 19, 0.3, osIn}, {2000, 29, 0.3, osIn}, {3000, 2, 1.0, osOut}, {3000, 10, 2.0, osIn}};

ElementList ShortFoldOutline(const ShortFoldCase& c) {
    std::mt19937 rng(c.seed);
    return test::SmoothArcShape(rng, c.vertices);
}

// So are the offsets of smooth outlines of flat arcs with a short fold whose
// sides meet nowhere (two nearly tangent arcs whose offsets pass each other
// a hair from the corner): the fold cannot be cut out, and the offset is
// made with such folds taken as dead, at once where the folds are cut out
// alone, after the search of the whole chain fails to close its pieces
// into loops otherwise.
TEST(OffsetSearch, ShortFoldsWithSidesApartAsTheSearchLeavesThem) {
    for (const ShortFoldCase& c : kShortFoldCases) {
        const ElementList source = ShortFoldOutline(c);
        const std::array<ProfileList, 2> results = OffsetAloneAndSearched(source, c.distance, c.side);
        EXPECT_FALSE(results[1].empty()) << c.vertices << " vertices, seed " << c.seed;
        EXPECT_EQ(results[0], results[1]) << c.vertices << " vertices, seed " << c.seed;
    }
}

// The second try of an offset whose short folds are taken as dead, made
// from the offset elements of the first try and the meetings its fold
// trimming found, gives what offsetting the chain again gives, to the bit:
// through the group driver (the first try from what the engine keeps of the
// outline) and alone, with folds cut out where they are and through the
// search.
TEST(OffsetSearch, SecondTryFromTheFirstAsOffsetAgain) {
    struct Case {
        ElementList source;
        double distance;
        CompSideCode side;
        std::string name;
    };
    std::vector<Case> cases;
    for (const ShortFoldCase& c : kShortFoldCases)
        cases.push_back({ShortFoldOutline(c), c.distance, c.side == osIn ? csIn : csOut,
                         std::to_string(c.vertices) + " vertices, seed " + std::to_string(c.seed)});
    // A drawing's outline whose first try inwards goes through the search
    // of the whole chain (a fold's sides cross at an end of one of them)
    // before it is tried again.
    cases.push_back({test::ReadPeerProfiles(test::PeerDataPath("flat_arc_blob.txt")).front().ccw, 1.0, csIn, "blob"});
    for (const Case& c : cases) {
        std::array<OffsetOutcome, 2> grouped;
        for (bool reuse : {true, false})
            grouped[reuse ? 0 : 1] = OffsetEngine({.reuseFirstTry = reuse})
                                         .Offset(Group{test::Chain(c.source, true)}, {Decimal(2 * c.distance), c.side, 50});
        EXPECT_EQ(grouped[0].nothingLeft == nullptr, grouped[1].nothingLeft == nullptr) << c.name;
        EXPECT_EQ(grouped[0].chains, grouped[1].chains) << c.name;
        for (bool alone : {true, false}) {
            const ProfileList reused = OffsetAlone(c.source, c.distance, c.side, {.trimFoldsAlone = alone});
            EXPECT_FALSE(reused.empty()) << c.name;
            EXPECT_EQ(reused, OffsetAlone(c.source, c.distance, c.side, {.trimFoldsAlone = alone, .reuseFirstTry = false}))
                << c.name << (alone ? ", folds cut alone" : ", searched");
        }
    }
}

// Where a short fold's sides cross a hair from an end of one of them, the
// offset is made at once with short folds taken as dead. Where the search
// of the whole chain would close no loops past such a fold (the drawing's
// outline, in and out), that is what was made before, to the bit. Where the
// search closes them (a smooth outline of 3,000 inwards), the two differ
// only along the offset at short folds, within their size, and the result
// keeps the distance.
TEST(OffsetSearch, NearEndShortFoldsTakenAsDeadAtOnce) {
    const ElementList blob = test::ReadPeerProfiles(test::PeerDataPath("flat_arc_blob.txt")).front().ccw;
    for (int16_t side : {osIn, osOut}) {
        const ProfileList shortcut = OffsetAlone(blob, 1.0, side, {});
        EXPECT_FALSE(shortcut.empty()) << side;
        EXPECT_EQ(shortcut, OffsetAlone(blob, 1.0, side, {.nearEndFoldsIroned = false})) << side;
    }
    std::mt19937 rng(10);
    const ElementList smooth = test::SmoothArcShape(rng, 3000);
    const ProfileList shortcut = OffsetAlone(smooth, 0.3, osIn, {});
    const ProfileList searched = OffsetAlone(smooth, 0.3, osIn, {.nearEndFoldsIroned = false});
    ASSERT_FALSE(shortcut.empty());
    ASSERT_EQ(shortcut.size(), searched.size());
    EXPECT_NE(shortcut, searched);
    const auto apart = [](const DecPoint& p, const DecPoint& q) {
        return std::hypot((p.x - q.x).ToDouble(), (p.y - q.y).ToDouble());
    };
    double farthest = 0, offDistance = 0;
    for (std::size_t k = 0; k < shortcut.size(); ++k) {
        farthest = std::max({farthest, apart(shortcut[k].seg.p1, searched[k].seg.p1), apart(shortcut[k].seg.p2, searched[k].seg.p2)});
        const Point3 at{shortcut[k].seg.p1.x.ToDouble(), shortcut[k].seg.p1.y.ToDouble(), 0};
        offDistance = std::max(offDistance, std::fabs(test::ChainDistance(at, smooth) - 0.3));
    }
    EXPECT_LT(farthest, 1.5e-5);
    EXPECT_LT(offDistance, 1e-9);
}

// So are lobes: where the offsets of the elements on either side of a
// short element between concave corners cross each other, cutting off it
// and a fold beside it (the peer's profiles of arcs and lines, from half
// their largest distance on, in and out, both hands).
TEST(OffsetSearch, LobesCutOutAloneAsTheSearchCutsThem) {
    int offsets = 0;
    for (const test::PeerProfile& p : test::ReadPeerProfiles()) {
        if (p.ccw.size() > 25) continue;
        for (const ElementList& source : {p.ccw, test::Reversed(p.ccw)}) {
            for (int i = p.offsetCount / 2; i <= p.offsetCount; ++i) {
                for (int16_t side : {osOut, osIn}) {
                    const std::array<ProfileList, 2> results = OffsetAloneAndSearched(source, i * p.offsetDelta, side);
                    ASSERT_EQ(results[0], results[1]) << p.name << " d " << i * p.offsetDelta << " side " << side;
                    offsets += !results[0].empty();
                }
            }
        }
    }
    EXPECT_GT(offsets, 200);
}

TEST(OffsetSearch, LongSearchReportsProgress) {
    struct Strip : IOffsetProgress {
        int shown = 0, hidden = 0, steps = 0, lastDone = 0, lastTotal = 0;
        void ShowProgress() override { ++shown; }
        void SetProgress(int32_t done, int32_t total) override {
            ++steps;
            lastDone = done;
            lastTotal = total;
        }
        void HideProgress() override { ++hidden; }
    };
    for (int n : {101, 102}) {
        Strip strip;
        OffsetEngine en({.progress = &strip});
        std::vector<Point3> pts;
        for (int i = 0; i < n; ++i) {
            const double a = -2 * test::kTestPi * i / n;
            pts.push_back({10 * std::cos(a), 10 * std::sin(a), 0});
        }
        (void)en.CrossingsOf(ToProfile(test::Polygon(pts)));
        EXPECT_EQ(strip.shown, n > 101 ? 1 : 0);
        EXPECT_EQ(strip.hidden, strip.shown);
        if (n > 101) {
            EXPECT_EQ(strip.lastDone, 101);
            EXPECT_EQ(strip.lastTotal, 102);
        }
    }
}

// Every point of an offset lies at the offset distance from its source, and
// the offset never crosses itself.
TEST(OffsetInvariants, RandomShapes) {
    std::mt19937 rng(99);
    int checked = 0;
    for (int k = 0; k < 100; ++k) {
        const ElementList source = test::RandomStarChain(rng);
        for (double d : {0.4, 1.3, 3.0}) {
            for (int16_t side : {osOut, osIn}) {
                // (The stars turn clockwise.)
                const ElementList r =
                    ToChain(OffsetEngine().OffsetPath(ToProfile(source), side, Decimal(side == osOut ? -d : d)));
                for (const ChainElement& e : r) {
                    for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
                        const double dist = test::ChainDistance(test::PointAt(e, t), source);
                        ASSERT_NEAR(dist, d, 1e-6) << "shape " << k << " d " << d << " side " << side;
                    }
                }
                for (std::size_t i = 0; i < r.size(); ++i)
                    for (std::size_t j = i + 1; j < r.size(); ++j)
                        ASSERT_FALSE(test::ElementsCross(r[i], r[j], 1e-9))
                            << "shape " << k << " d " << d << " side " << side << " elements " << i << "," << j;
                if (!r.empty()) ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Open chains offset to either side: every point at the distance, no crossing.
TEST(OffsetInvariants, RandomOpenChains) {
    std::mt19937 rng(7);
    int checked = 0;
    for (int k = 0; k < 100; ++k) {
        ElementList source = test::RandomStarChain(rng);
        source.pop_back();
        for (double d : {0.4, 1.5}) {
            for (int16_t side : {osLeft, osRight}) {
                const ElementList r =
                    ToChain(OffsetEngine().OffsetPath(ToProfile(source), side, Decimal(side == osLeft ? -d : d)));
                for (const ChainElement& e : r)
                    for (double t : {0.0, 0.5, 1.0})
                        ASSERT_NEAR(test::ChainDistance(test::PointAt(e, t), source), d, 1e-6)
                            << "shape " << k << " d " << d << " side " << side;
                for (std::size_t i = 0; i < r.size(); ++i)
                    for (std::size_t j = i + 1; j < r.size(); ++j)
                        ASSERT_FALSE(test::ElementsCross(r[i], r[j], 1e-9)) << "shape " << k << " d " << d;
                if (!r.empty()) ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
}

// Pockets of random shapes: every pass keeps the tool inside the outline,
// the passes end and the path ends with the last mark.
TEST(OffsetInvariants, RandomPockets) {
    std::mt19937 rng(31);
    for (int k = 0; k < 40; ++k) {
        const ElementList source = test::RandomStarChain(rng);
        const OffsetOutcome out = OffsetEngine().Offset({test::Chain(source, true)}, {2, csPocket, 40});
        ASSERT_EQ(out.nothingLeft, nullptr) << "shape " << k;
        ASSERT_FALSE(out.chains.empty()) << "shape " << k;
        std::size_t elements = 0;
        for (const GroupChain& c : out.chains) elements += c.elements.size();
        EXPECT_GT(elements, 2 * source.size()) << "shape " << k;  // several passes
        for (const GroupChain& c : out.chains) {
            ASSERT_TRUE(c.pocketres);
            EXPECT_EQ(c.elements.back().passkind, 3);
            for (const ChainElement& e : c.elements)
                for (double t : {0.0, 0.5, 1.0})
                    ASSERT_GE(test::ChainDistance(test::PointAt(e, t), source), 1 - 1e-6) << "shape " << k;
        }
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

class RandomClosedShapes : public ::testing::Test {
protected:
    void SetUp() override { Cgrp.clear(); }
    void TearDown() override { Cgrp.clear(); }

    // Offsets `source` by d and checks the loops:
    // every point at the distance and on the asked side, no loop crossing
    // itself or another, and a loop wherever the shape is wider than twice
    // the distance (inwards: where the origin lies further than the distance
    // from the outline). Returns the number of loops.
    static int CheckOffset(const ElementList& source, double d, CompSideCode side, const std::string& label) {
        std::vector<ElementList> result;
        std::string failure;
        try {
            const OffsetOutcome out = OffsetEngine().Offset({test::Chain(source, true)}, {Decimal(2 * d), side, 50});
            if (out.nothingLeft != nullptr) failure = out.nothingLeft;
            else for (const GroupChain& c : out.chains) result.push_back(c.elements);
        } catch (const MorvError& e) {
            failure = e.Description();
        }
        if (side == csOut || d < test::ChainDistance({0, 0, 0}, source)) {
            EXPECT_FALSE(result.empty()) << label << ": " << failure;
        }
        EXPECT_EQ(test::OffsetFault(source, result, d, side == csOut), "") << label;
        return static_cast<int>(result.size());
    }

    static std::string Label(int k, int n, double d, int16_t side) {
        return "shape " + std::to_string(k) + " of " + std::to_string(n) + " d " + std::to_string(d) + " side " +
               std::to_string(side);
    }
};

// Offsets of random shapes of 50 to 2,000 vertices, in and out.
TEST_F(RandomClosedShapes, OffsetsKeepTheirInvariants) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    int loops = 0;
    for (int k = 0; k < 60; ++k) {
        // 50 to 600 vertices, log-uniform, and every tenth shape up to 2,000.
        const int n = static_cast<int>(50 * std::pow(k % 10 == 9 ? 40.0 : 12.0, unit(rng)));
        const ElementList source = test::RandomClosedShape(rng, n);
        for (double d : {0.5 + unit(rng), 3 + 10 * unit(rng)})
            for (CompSideCode side : {csOut, csIn}) loops += CheckOffset(source, d, side, Label(k, n, d, side));
    }
    EXPECT_GE(loops, 240);
}

// Shapes with spikes and notches at every vertex: their offsets fold over
// themselves at every notch, where nearly tangent pieces meet.
TEST_F(RandomClosedShapes, NoisyShapesKeepTheirInvariants) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> unit(0, 1);
    int loops = 0, shapes = 0;
    for (int k = 0; k < 80; ++k) {
        const int n = static_cast<int>(50 * std::pow(4.0, unit(rng)));
        const double noise = 4 + 12 * unit(rng);
        const ElementList source = test::RandomNoisyShape(rng, n, noise, k % 2 == 0 ? 0.0 : 0.33);
        const double near = 0.5 + unit(rng), far = 3 + 10 * unit(rng);
        if (test::PolylinesCross({test::Flatten(source, 1e-3)}, 1e-9)) continue;  // arcs across a spike
        ++shapes;
        for (double d : {near, far})
            for (CompSideCode side : {csOut, csIn}) loops += CheckOffset(source, d, side, Label(k, n, d, side));
    }
    EXPECT_GE(shapes, 50);
    EXPECT_GE(loops, 4 * shapes);
}

// Noisy shapes whose offsets once came out empty or failed: a nearly tangent
// join and offset line, crossed by a third piece within the merging distance
// of their crossings, made the crossing levels keep a piece running
// backwards. Each is the k-th shape of its generator's run.
TEST_F(RandomClosedShapes, FoldedNotchesGiveTheirLoops) {
    struct Case {
        unsigned seed;
        double noise, arcShare;
        int shape;
        bool farDistance;
        CompSideCode side;
    };
    for (const Case& c : {Case{1, 8, 0, 109, true, csOut}, Case{1, 16, 0, 200, true, csOut},
                          Case{1, 4, 0.33, 208, true, csIn}}) {
        std::mt19937 rng(c.seed);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int k = 0;; ++k) {
            const int n = static_cast<int>(50 * std::pow(4.0, unit(rng)));
            const ElementList source = test::RandomNoisyShape(rng, n, c.noise, c.arcShare);
            const double near = 0.5 + unit(rng), far = 3 + 10 * unit(rng);
            if (k < c.shape) continue;
            const double d = c.farDistance ? far : near;
            EXPECT_GE(CheckOffset(source, d, c.side, Label(k, n, d, c.side)), 1);
            break;
        }
    }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Shapes whose offsets once failed, each with the area of the peer's one loop
// (the double-precision offsetter's, within its rounding):
// - where the crossing levels kept a piece running backwards, the pieces
//   chosen by their distance took in a sliver shorter than the rounding of
//   the distance test (a few hundredths of a degree of a join about a concave
//   corner, or a tiny loop through one), which led nowhere and left the loops
//   open (seeds 61 and 182);
// - an arc of radius 0.9999931 offset by 1 towards its centre collapses to a
//   few millionths beyond it: the join about its end was moved onto the join
//   about its start, off its radius by 8e-7, and cut into the shape (seed 62).
TEST(OffsetSlivers, ShapesThatOnceFailedGiveThePeersLoop) {
    struct Case {
        unsigned seed;
        int vertices;
        double distance;
        CompSideCode side;
        double peerArea;
    };
    for (const Case& c : {Case{61, 1000, 1, csIn, -19414.864786216636}, Case{182, 1000, 2, csOut, -21527.291213305616},
                          Case{62, 1000, 1, csIn, 19579.324760441439}}) {
        std::mt19937 rng(c.seed);
        const ElementList source = test::RandomClosedShape(rng, c.vertices);
        const std::string label = "seed " + std::to_string(c.seed) + " side " + std::to_string(c.side);
        std::vector<ElementList> result;
        try {
            const OffsetOutcome out =
                OffsetEngine().Offset({test::Chain(source, true)}, {Decimal(2 * c.distance), c.side, 50});
            EXPECT_EQ(out.nothingLeft, nullptr) << label;
            for (const GroupChain& g : out.chains) result.push_back(g.elements);
        } catch (const MorvError& e) {
            ADD_FAILURE() << label << ": " << e.Description();
        }
        ASSERT_EQ(result.size(), 1u) << label;
        EXPECT_EQ(test::OffsetFault(source, result, c.distance, c.side == csOut), "") << label;
        EXPECT_NEAR(test::LoopArea(result[0]), c.peerArea, 1e-9 * std::fabs(c.peerArea)) << label;
    }
    Cgrp.clear();
}

// Outlines of 20,000 lines and flat arcs about the origin at radii
// 80 + 15 sin(w a), their bays nearly as tight as the distance or a little
// tighter, offset outwards:
// - five bays, by 13: the offset turns back on itself in each bay, and
//   about the cusps where it does, its pieces keep the distance within
//   rounding for a few thousandths of it. Such a tail, ending at a
//   crossing, led the walk of the pieces chosen by their distance to an end
//   with no way on (a way of 0.02, longer than a dead end may be), and the
//   offset was refused.
// - three bays, by 55: the offset elements in a bay are shorter than the
//   joins about its corners, each join keeps the distance within rounding,
//   and the pieces make a ladder of ways along one another; the way the
//   walk left over was refused.
// Each gives the peer's one loop.
TEST(OffsetSlivers, WaysWithinRoundingOfTheDistanceInTightBaysAreDropped) {
    struct Case {
        int waves;
        double distance, peerArea;
    };
    for (const Case& c : {Case{5, 13, 28791.5053108516}, Case{3, 55, 59696.480059704532}}) {
        std::mt19937 rng(1);
        const std::vector<Point3> pts = test::WavePoints(rng, 20000, c.waves, 0, 0, false);
        const std::size_t n = pts.size();
        // Three edges of every ten arcs that turn as the outline does along
        // them.
        ElementList source;
        for (std::size_t i = 0; i < n; ++i) {
            const Point3 &a = pts[i], &b = pts[(i + 1) % n];
            const double sweep = (test::TurnAt(pts, i) + test::TurnAt(pts, (i + 1) % n)) / 2;
            source.push_back(i % 10 < 3 ? test::ArcBetween(a, b, sweep) : test::Cut(a.x, a.y, b.x, b.y));
        }
        const std::string label = std::to_string(c.waves) + " bays, distance " + std::to_string(c.distance);
        std::vector<ElementList> result;
        try {
            const OffsetOutcome out =
                OffsetEngine().Offset({test::Chain(source, true)}, {Decimal(2 * c.distance), csOut, 50});
            for (const GroupChain& g : out.chains) result.push_back(g.elements);
        } catch (const MorvError& e) {
            ADD_FAILURE() << label << ": " << e.Description();
        }
        ASSERT_EQ(result.size(), 1u) << label;
        EXPECT_EQ(test::OffsetFault(source, result, c.distance, true, 1e-9, 60), "") << label;
        EXPECT_NEAR(test::LoopArea(result[0]), c.peerArea, 1e-9 * c.peerArea) << label;
    }
}

// Smooth polygons of 1,500 lines offset by 0.3 whose folds are all cut out
// before the search, leaving pairs that come near but meet nowhere: taken
// whole without the search where it would cut them at their joints alone,
// they are what the search gives, in and out.
TEST(OffsetRandom, SmoothPolygonsCutAtJointsAloneAreTakenWholeAsTheSearchTakesThem) {
    struct Case {
        int seed, lobes;
    };
    for (const Case& c : {Case{5, 3}, Case{12, 3}, Case{16, 7}}) {
        std::mt19937 rng(static_cast<unsigned>(c.seed));
        const ElementList source =
            test::Polygon(test::WavePoints(rng, 1500, c.lobes, 0.1 * (c.seed % 5), 0.001 * (c.seed % 3), c.seed % 2 == 0));
        for (CompSideCode side : {csOut, csIn}) {
            std::array<OffsetOutcome, 2> outcome;
            for (bool whole : {true, false})
                outcome[whole ? 0 : 1] = OffsetEngine({.wholeWhereOnlyJointsMeet = whole})
                                             .Offset(Group{test::Chain(source, true)}, {Decimal(0.6), side, 50});
            EXPECT_EQ(outcome[0].nothingLeft == nullptr, outcome[1].nothingLeft == nullptr) << c.seed << " " << side;
            EXPECT_EQ(outcome[0].chains, outcome[1].chains) << c.seed << " " << side;
            EXPECT_FALSE(outcome[0].chains.empty()) << c.seed << " " << side;
        }
    }
}

}  // namespace
}  // namespace morv
