// The nearness test against an offset's source: what it finds through its
// grid or its runs of elements (passed over whole where they lie far, taken
// by their chords where the point lies off their boxes) must be what trying
// every element finds, also for points right at the distance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_shapes.h"

using namespace morv;
using morv::offset_detail::NearSource;

namespace {

constexpr double kPiTest = test::kTestPi;

struct NamedSource {
    std::string name;
    ElementList chain;
};

// Sources of more elements than are tried one by one: flat arcs meeting
// lines nearly tangent, shallow arcs bulging either way, and arcs wider than
// a half turn.
std::vector<NamedSource> Sources() {
    std::vector<NamedSource> sources;
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 rng(seed);
        sources.push_back({"smooth " + std::to_string(seed), test::SmoothArcShape(rng, 300)});
        sources.push_back({"flat arcs " + std::to_string(seed), test::FlatArcShape(rng, 300)});
        sources.push_back({"random " + std::to_string(seed), test::RandomClosedShape(rng, 200)});
    }
    // Twenty bumps, each an arc of 300 degrees, round a square's edges.
    ElementList bumps;
    const double side = 40, pitch = side / 5;
    const auto bump = [&](double x1, double y1, double x2, double y2) { bumps.push_back(test::ArcBetween({x1, y1, 0}, {x2, y2, 0}, -300)); };
    for (int i = 0; i < 5; ++i) bump(i * pitch, 0, (i + 1) * pitch, 0);
    for (int i = 0; i < 5; ++i) bump(side, i * pitch, side, (i + 1) * pitch);
    for (int i = 0; i < 5; ++i) bump(side - i * pitch, side, side - (i + 1) * pitch, side);
    for (int i = 0; i < 5; ++i) bump(0, side - i * pitch, 0, side - (i + 1) * pitch);
    sources.push_back({"wide arcs", bumps});
    return sources;
}

// Points all over the source's box grown by the distance, and points just
// within and just beyond the distance off the middles of its elements.
std::vector<std::pair<double, double>> Probes(const ElementList& chain, double d, std::mt19937& rng) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const ChainElement& e : chain)
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const Point3 p = test::PointAt(e, t);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    std::uniform_real_distribution<double> ux(x0 - 2 * d, x1 + 2 * d), uy(y0 - 2 * d, y1 + 2 * d);
    std::vector<std::pair<double, double>> probes;
    for (int i = 0; i < 3000; ++i) probes.emplace_back(ux(rng), uy(rng));
    for (const ChainElement& e : chain) {
        const Point3 a = test::PointAt(e, 0.49), b = test::PointAt(e, 0.51), m = test::PointAt(e, 0.5);
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (!(len > 0)) continue;
        for (double side : {-1.0, 1.0})
            for (double f : {1 - 1e-6, 1 - 1e-7, 1 - 1e-9, 1.0, 1 + 1e-9, 1 + 1e-6})
                probes.emplace_back(m.x + side * f * d * dy / len, m.y - side * f * d * dx / len);
    }
    return probes;
}

TEST(NearSource, RunsFindWhatEveryElementFinds) {
    for (const NamedSource& s : Sources()) {
        const ProfileList source = test::ToProfile(s.chain);
        std::mt19937 rng(7);
        for (double d : {0.05, 1.0, 10.0}) {
            const NearSource cells(source, d, true), runs(source, d, true, nullptr, 1e-9, true), each(source, d, false);
            int near = 0;
            for (const auto& [x, y] : Probes(s.chain, d, rng)) {
                const bool found = each.TooNear(x, y);
                near += found;
                ASSERT_EQ(runs.TooNear(x, y), found) << s.name << " at distance " << d << ": " << x << ", " << y;
                ASSERT_EQ(cells.TooNear(x, y), found) << s.name << " at distance " << d << ": " << x << ", " << y;
                ASSERT_EQ(runs.Winding(x, y), each.Winding(x, y)) << s.name << ": " << x << ", " << y;
            }
            EXPECT_GT(near, 0) << s.name;  // the probes reach the source
        }
    }
}

// Where stretches of elements are left out (not cut), the rest no longer
// join into one run: the winding about points beside a gap, which turns by
// more than a half turn less than the chord across it, and the nearness
// still match trying every element.
TEST(NearSource, RunsOfASourceWithGaps) {
    std::mt19937 rng(3);
    const ElementList chain = test::SmoothArcShape(rng, 200);
    ProfileList source = test::ToProfile(chain);
    for (std::size_t first = 5; first + 12 < source.size(); first += 37)
        for (std::size_t k = first; k < first + 12; ++k) source[k].cut = false;
    const NearSource runs(source, 1.0, true, nullptr, 1e-9, true), each(source, 1.0, false);
    for (const auto& [x, y] : Probes(chain, 1.0, rng)) {
        ASSERT_EQ(runs.TooNear(x, y), each.TooNear(x, y)) << x << ", " << y;
        ASSERT_EQ(runs.Winding(x, y), each.Winding(x, y)) << x << ", " << y;
    }
}

// Along a whole element of an offset: wherever one of a thousand points
// along it comes too near, the test along the element finds a point too
// near, and every point it names is too near; through the runs and trying
// every element alike. The elements are lines and arcs of all sweeps with
// their ends anywhere about the source, most crossing it or passing close
// by, and lines and arcs bulging towards the source's elements (arcs from
// outside their circles and from inside), within the distance at their
// middles only.
TEST(NearSource, AlongAnElementFindsWhatItsPointsFind) {
    using morv::offset_detail::FlatElement;
    for (const NamedSource& s : Sources()) {
        const ProfileList source = test::ToProfile(s.chain);
        std::mt19937 rng(11);
        for (double d : {0.05, 1.0, 10.0}) {
            const NearSource runs(source, d, true), each(source, d, false);
            const std::vector<std::pair<double, double>> ends = Probes(s.chain, d, rng);
            std::uniform_int_distribution<std::size_t> pick(0, ends.size() - 1);
            std::uniform_real_distribution<double> sweep(-350, 350);
            ElementList tried;
            for (int i = 0; i < 300; ++i) {
                const auto [x1, y1] = ends[pick(rng)];
                const auto [x2, y2] = ends[pick(rng)];
                tried.push_back(i % 2 == 0 ? test::Cut(x1, y1, x2, y2)
                                           : test::ArcBetween({x1, y1, 0}, {x2, y2, 0}, sweep(rng)));
            }
            for (std::size_t k = 0; k < s.chain.size(); k += 5) {
                const ChainElement& e = s.chain[k];
                if (e.isline) {
                    // An arc bulging towards the line's middle from its side.
                    const double l = std::hypot(e.p2.x - e.p1.x, e.p2.y - e.p1.y);
                    if (!(l > 0)) continue;
                    const double nx = (e.p2.y - e.p1.y) / l, ny = (e.p1.x - e.p2.x) / l, a = std::atan2(-ny, -nx);
                    const Point3 m = test::PointAt(e, 0.5);
                    for (double gap : {0.5 * d, 0.999 * d, (1 - 2e-7) * d, 1.001 * d}) {
                        const double cx = m.x + (gap + l) * nx, cy = m.y + (gap + l) * ny;
                        tried.push_back(test::Arc(cx + l * std::cos(a - 0.3), cy + l * std::sin(a - 0.3),
                                                  cx + l * std::cos(a + 0.3), cy + l * std::sin(a + 0.3), cx, cy,
                                                  -0.6 / kPiTest * 180));
                    }
                    continue;
                }
                const Point3 m = test::PointAt(e, 0.5);
                const double r = std::hypot(m.x - e.center.x, m.y - e.center.y), ux = (m.x - e.center.x) / r,
                             uy = (m.y - e.center.y) / r, a = std::atan2(-uy, -ux);
                for (double gap : {0.5 * d, 0.999 * d, (1 - 2e-7) * d, 1.001 * d}) {
                    // A line square to the radius, `gap` off the middle.
                    const double px = m.x + gap * ux, py = m.y + gap * uy;
                    tried.push_back(test::Cut(px - r / 2 * uy, py + r / 2 * ux, px + r / 2 * uy, py - r / 2 * ux));
                    // Outside, a circle of twice the radius whose nearest point
                    // is `gap` off the middle; inside, one of half the radius.
                    for (const auto& [radius, away, facing] : {std::tuple{2 * r, r + gap + 2 * r, a},
                                                               std::tuple{r / 2, r - gap - r / 2, a + kPiTest}}) {
                        if (!(away > 0)) continue;
                        const double cx = e.center.x + away * ux, cy = e.center.y + away * uy;
                        const double b1 = facing - 0.5, b2 = facing + 0.5;
                        tried.push_back(test::Arc(cx + radius * std::cos(b1), cy + radius * std::sin(b1),
                                                  cx + radius * std::cos(b2), cy + radius * std::sin(b2), cx, cy,
                                                  -1.0 / kPiTest * 180));
                    }
                }
            }
            int near = 0, far = 0;
            for (std::size_t i = 0; i < tried.size(); ++i) {
                const ProfileList element = test::ToProfile({tried[i]});
                const FlatElement f = offset_detail::Flat(element.front());
                bool sampled = false;
                for (int k = 0; k <= 1000 && !sampled; ++k) {
                    const auto [x, y] = offset_detail::PointAlong(f, k / 1000.0);
                    sampled = each.TooNear(x, y);
                }
                for (const NearSource* near : {&runs, &each}) {
                    const auto at = near->TooNearAlong(f);
                    // One look-up for the start, the middle and along it
                    // finds what the three tests find one after the other.
                    std::optional<std::pair<double, double>> first;
                    const auto [mx, my] = offset_detail::Middle(f);
                    if (near->TooNear(f.x1, f.y1)) first = std::make_pair(f.x1, f.y1);
                    else if (near->TooNear(mx, my)) first = std::make_pair(mx, my);
                    else first = at;
                    ASSERT_EQ(near->FirstNear(f, true), first) << s.name << " " << d << ", element " << i;
                    if (sampled) {
                        ASSERT_TRUE(at.has_value()) << s.name << " at distance " << d << ", element " << i;
                    }
                    if (at) {
                        ASSERT_TRUE(each.TooNear(at->first, at->second)) << s.name << " " << d << ", element " << i;
                    }
                }
                sampled ? ++near : ++far;
            }
            EXPECT_GT(near, 0) << s.name;
            EXPECT_GT(far, 0) << s.name;
        }
    }
}

}  // namespace
