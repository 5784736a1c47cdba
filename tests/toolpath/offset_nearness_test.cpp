// The nearness test against an offset's source: what it finds through its
// grid or its runs of elements (passed over whole where they lie far, taken
// by their chords where the point lies off their boxes) must be what trying
// every element finds, also for points right at the distance.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_shapes.h"

using namespace morv;
using morv::offset_detail::NearSource;

namespace {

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

}  // namespace
