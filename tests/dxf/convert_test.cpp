#include <cmath>

#include "core/math_functions.h"
#include "dxf/extrusion.h"
#include "dxf_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

constexpr int32_t kAll = 1 | 2 | 4 | 8;

void ExpectPoint(const Point3& p, double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

Pairs Circle(double cx, double cy, double r, const char* z = "1") {
    return {{0, "CIRCLE"}, {10, std::to_string(cx)}, {20, std::to_string(cy)}, {40, std::to_string(r)}, {230, z}};
}

Pairs Polyline(int flags, const std::vector<DxfVertex>& vs, const char* z = "1") {
    Pairs p = {{0, "POLYLINE"}, {66, "1"}, {70, std::to_string(flags)}, {230, z}};
    for (const DxfVertex& v : vs)
        p = p + Pairs{{0, "VERTEX"}, {10, std::to_string(v.x)}, {20, std::to_string(v.y)}, {42, std::to_string(v.bulge)}};
    return p + Pairs{{0, "SEQEND"}};
}

Pairs LwPolyline(int flags, const std::vector<DxfVertex>& vs, const char* z = "1") {
    Pairs p = {{0, "LWPOLYLINE"}, {90, std::to_string(vs.size())}, {70, std::to_string(flags)}, {230, z}};
    for (const DxfVertex& v : vs)
        p = p + Pairs{{10, std::to_string(v.x)}, {20, std::to_string(v.y)}, {42, std::to_string(v.bulge)}};
    return p;
}

}  // namespace

using DxfConvertTest = DxfTest;

TEST_F(DxfConvertTest, ArcSweepsRunCounterClockwiseIntoOneTurn) {
    struct Case {
        double a1, a2, sweep;
    } cases[] = {{0, 90, -90}, {350, 10, -20}, {10, 350, -340}, {800, 10, -290}, {0, 360, -360}, {-90, 90, -180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a1);
        const ElementList w = Convert(Drawing(ArcPairs(0, 0, 10, c.a1, c.a2)), 2);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_FALSE(w[0].isline);
        EXPECT_NEAR(w[0].sweep, c.sweep, 1e-12);
        ExpectPoint(w[0].p1, 10 * std::cos(DtR(c.a1)), 10 * std::sin(DtR(c.a1)));
        ExpectPoint(w[0].p2, 10 * std::cos(DtR(c.a2)), 10 * std::sin(DtR(c.a2)));
    }
    // Equal angles make no arc, with a word; the centre point still comes
    // with bit 64.
    const ElementList eq = Convert(Drawing(ArcPairs(3, 4, 1, 30, 30)), 2 | 64);
    ASSERT_EQ(eq.size(), 1u);
    EXPECT_EQ(eq[0].p1, eq[0].p2);
    ExpectPoint(eq[0].p1, 3, 4);
    EXPECT_TRUE(Warned("ARC whose start and end angles are equal"));
}

TEST_F(DxfConvertTest, DownwardExtrusionMirrorsArcsAndCircles) {
    const ElementList a = Convert(Drawing(ArcPairs(5, 0, 1, 0, 90) + Pairs{{230, "-1"}}), 2 | 64);
    ASSERT_EQ(a.size(), 2u);
    ExpectPoint(a[0].p1, -5, 1);
    ExpectPoint(a[0].p2, -6, 0);
    ExpectPoint(a[0].center, -5, 0);
    EXPECT_EQ(a[0].sweep, -90);
    ExpectPoint(a[1].p1, -5, 0);  // the centre point follows the mirror

    const ElementList c = Convert(Drawing(Circle(3, 4, 2, "-1.0")), 8);
    ASSERT_EQ(c.size(), 1u);
    ExpectPoint(c[0].center, -3, 4);
    ExpectPoint(c[0].p1, -3, 6);
    EXPECT_EQ(c[0].sweep, 360);
}

TEST_F(DxfConvertTest, CircleMaskBits) {
    struct Case {
        int32_t mask;
        std::size_t count;
        bool circleFirst;
    } cases[] = {{8, 1, true}, {8 | 32, 2, true}, {8 | 16 | 32, 1, false}, {16 | 32, 0, false}, {1 | 2 | 4, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const ElementList w = Convert(Drawing(Circle(3, 4, 2)), c.mask);
        ASSERT_EQ(w.size(), c.count);
        if (c.count == 0) continue;
        EXPECT_EQ(!w[0].isline, c.circleFirst);
        if (c.circleFirst) {
            EXPECT_EQ(w[0].p1, w[0].p2);
            ExpectPoint(w[0].p1, 3, 6);
            EXPECT_EQ(w[0].sweep, 360);
        }
        ExpectPoint(w.back().center.x != 0 ? w.back().center : w.back().p1, 3, 4);
    }
}

TEST_F(DxfConvertTest, BulgesBecomeArcs) {
    struct Case {
        double bulge;
        double cx, cy, sweep;
    } cases[] = {{1, 5, 0, -180}, {-1, 5, 0, 180}, {0.5, 5, 3.75, -4 * std::atan(0.5) * 180 / M_PI}, {2, 5, -3.75, -4 * std::atan(2.0) * 180 / M_PI}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bulge);
        for (const bool lw : {false, true}) {
            const std::vector<DxfVertex> vs = {{0, 0, c.bulge}, {10, 0, 0}};
            const ElementList w = Convert(Drawing(lw ? LwPolyline(0, vs) : Polyline(0, vs)), 1);
            ASSERT_EQ(w.size(), 1u);
            EXPECT_FALSE(w[0].isline);
            ExpectPoint(w[0].p1, 0, 0);
            ExpectPoint(w[0].p2, 10, 0);
            ExpectPoint(w[0].center, c.cx, c.cy);
            EXPECT_NEAR(w[0].sweep, c.sweep, 1e-9);
            if (std::fabs(c.bulge) == 1) {
                EXPECT_EQ(w[0].sweep, c.sweep);
            }
            // Downwards the polyline is mirrored and turns the other way.
            const ElementList m = Convert(Drawing(lw ? LwPolyline(0, vs, "-1") : Polyline(0, vs, "-1")), 1);
            ASSERT_EQ(m.size(), 1u);
            ExpectPoint(m[0].p2, -10, 0);
            ExpectPoint(m[0].center, -c.cx, c.cy);
            EXPECT_NEAR(m[0].sweep, -c.sweep, 1e-9);
        }
    }
}

// A bulge so large that its arc's centre lies beyond the largest coordinate
// leaves its segment out with the warning of every value that far (it was
// taken for its chord without a word); so does one so near 0 that its
// centre lies that far, unless the arc keeps within a ten-thousandth of its
// chord: then it is the chord.
TEST_F(DxfConvertTest, BulgesWhoseCentreLiesBeyondTheLargestCoordinate) {
    auto vertex = [](const char* x, const char* y, const char* bulge) {
        return Pairs{{10, x}, {20, y}, {42, bulge}};
    };
    struct Case {
        const char* bulge;
        const char* far;  // x of the second vertex
        std::size_t count;
        bool arc;
        bool told;
    } cases[] = {{"1e11", "10", 3, true, false},   {"1e12", "10", 2, false, true},  {"-1e12", "10", 2, false, true},
                 {"1e308", "10", 2, false, true},  {"-1e-13", "10", 3, false, false}, {"1e-7", "1e6", 2, false, true},
                 {"1e-5", "1e6", 3, true, false}, {"1e-12", "1000", 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bulge) + " over " + c.far);
        // A closed (0, 0), (far, 0), (far, 10), the bulge on its first vertex.
        const ElementList w = Convert(Drawing(Pairs{{0, "LWPOLYLINE"}, {90, "3"}, {70, "1"}} +
                                              vertex("0", "0", c.bulge) + vertex(c.far, "0", "0") +
                                              vertex(c.far, "10", "0")),
                                      1);
        ASSERT_EQ(w.size(), c.count);
        EXPECT_EQ(Warned("LWPOLYLINE reaching beyond the largest coordinate, 1E+12, left out"), c.told);
        if (c.count == 3) {
            EXPECT_EQ(w[0].isline, !c.arc);
            ExpectPoint(w[0].p2, std::stod(c.far), 0);
        }
        for (const ChainElement& e : w)
            EXPECT_TRUE(std::fabs(e.center.x) <= kMaxDrawingCoordinate && std::fabs(e.center.y) <= kMaxDrawingCoordinate);
    }
    // The arc of the bulge 1e11: nearly a whole turn of radius 2.5e11.
    const ElementList w = Convert(
        Drawing(Pairs{{0, "POLYLINE"}, {66, "1"}, {70, "0"}, {0, "VERTEX"}} + vertex("0", "0", "1e11") +
                Pairs{{0, "VERTEX"}} + vertex("10", "0", "0") + Pairs{{0, "SEQEND"}}),
        2);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NEAR(std::hypot(w[0].center.x, w[0].center.y), 2.5e11, 1);
    EXPECT_NEAR(w[0].sweep, -360, 1e-6);
}

// Seen from off their plane arcs are ellipses: an arc, circle or bulge
// drawn in a tilted plane is told about; straight segments project exactly.
TEST_F(DxfConvertTest, ArcsInATiltedPlaneAreTold) {
    const Pairs tilt = {{210, "0"}, {220, "0.6"}, {230, "0.8"}};
    auto lw = [&tilt](int flags, const char* lastBulge, const char* firstBulge) {
        return Pairs{{0, "LWPOLYLINE"}, {90, "3"}, {70, std::to_string(flags)}} + tilt +
               Pairs{{10, "0"}, {20, "0"}, {42, firstBulge}, {10, "10"}, {20, "0"}, {42, "0"},
                     {10, "10"}, {20, "10"}, {42, lastBulge}};
    };
    struct Case {
        const char* what;
        Pairs entities;
        const char* told;  // nullptr: no warning
    } cases[] = {
        {"arc", Pairs{{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "90"}} + tilt,
         "ARC drawn in a tilted plane"},
        {"circle", Pairs{{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "5"}} + tilt, "CIRCLE drawn in a tilted plane"},
        {"straight polyline", lw(1, "0", "0"), nullptr},
        {"bulge", lw(0, "0", "0.5"), "LWPOLYLINE drawn in a tilted plane: its arcs"},
        {"bulge closing it", lw(1, "0.5", "0"), "LWPOLYLINE drawn in a tilted plane: its arcs"},
        {"bulge at the open end", lw(0, "0.5", "0"), nullptr},
        {"old-style polyline",
         Pairs{{0, "POLYLINE"}, {66, "1"}, {70, "0"}} + tilt +
             Pairs{{0, "VERTEX"}, {10, "0"}, {20, "0"}, {42, "1"}, {0, "VERTEX"}, {10, "10"}, {20, "0"}, {0, "SEQEND"}},
         "POLYLINE drawn in a tilted plane: its arcs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Convert(Drawing(c.entities), kAll).empty());
        if (c.told) {
            ASSERT_EQ(report.warnings.size(), 1u);
            EXPECT_NE(report.warnings[0].text.find(c.told), std::string::npos) << report.warnings[0].text;
        } else {
            EXPECT_TRUE(report.warnings.empty());
        }
    }
}

TEST_F(DxfConvertTest, PolylineSegments) {
    // Repeated vertices add nothing; closed ones close from their own last vertex.
    const std::vector<DxfVertex> vs = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 5, 0}};
    for (const bool lw : {false, true}) {
        SCOPED_TRACE(lw);
        auto draw = [&](int flags, const std::vector<DxfVertex>& v) {
            return Drawing(lw ? LwPolyline(flags, v) : Polyline(flags, v));
        };
        EXPECT_EQ(Convert(draw(0, vs), 1).size(), 2u);
        EXPECT_EQ(Convert(draw(128, vs), 1).size(), 2u);
        const ElementList closed = Convert(draw(1, vs), 1);
        ASSERT_EQ(closed.size(), 3u);
        ExpectPoint(closed[2].p1, 10, 5);
        ExpectPoint(closed[2].p2, 0, 0);
        // Straight segments need bit 1, bulged ones bit 1 or 2.
        EXPECT_TRUE(Convert(draw(1, vs), 2).empty());
        EXPECT_EQ(Convert(draw(0, {{0, 0, 1}, {10, 0, 0}, {20, 0, 0}}), 2).size(), 1u);
        // A zero-length segment with a bulge, a single vertex, a closed
        // polyline whose last vertex is its first: nothing more.
        EXPECT_EQ(Convert(draw(0, {{0, 0, 0.5}, {0, 0, 0}, {5, 0, 0}}), 1).size(), 1u);
        EXPECT_TRUE(Convert(draw(1, {{4, 4, 0}}), 1).empty());
        EXPECT_EQ(Convert(draw(1, {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}}), 1).size(), 2u);
    }
    // A closed polyline as the very first entity closes from its own last vertex.
    const ElementList first = Convert(Drawing(LwPolyline(1, {{0, 0, 0}, {3, 0, 0}})), 1);
    ASSERT_EQ(first.size(), 2u);
    ExpectPoint(first[1].p1, 3, 0);
}

// The element-kind boxes treat a polyline alike wherever it lies: its arcs
// come with Lines or Arcs (its straight segments with Lines), in a block
// as in the drawing itself.
TEST_F(DxfConvertTest, APolylineInABlockKeepsTheKindsItKeepsOutside) {
    const Pairs polyline = {{0, "LWPOLYLINE"}, {90, "3"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "0.5"},
                            {10, "10"},        {20, "0"},  {10, "10"}, {20, "5"}};
    const Pairs block = Pairs{{0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}} + polyline + Pairs{{0, "ENDBLK"}};
    const Pairs insert = {{0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}};
    for (const int32_t mask : {1, 2, 3, 1 | 4 | 8}) {
        SCOPED_TRACE(mask);
        const ElementList outside = Convert(Drawing(polyline), mask);
        EXPECT_EQ(outside.size(), (mask & 1 ? 1u : 0u) + 1u);
        const ElementList inside = Convert(Drawing(insert, block), mask);
        ASSERT_EQ(inside.size(), outside.size());
        for (std::size_t i = 0; i < inside.size(); ++i) {
            EXPECT_EQ(inside[i].isline, outside[i].isline);
            EXPECT_EQ(inside[i].p2, outside[i].p2);
        }
    }
}

TEST_F(DxfConvertTest, MeshPolylinesAndSplineFramesAreLeftOut) {
    EXPECT_TRUE(Convert(Drawing(Polyline(16, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})), 1).empty());
    EXPECT_TRUE(Warned("Mesh and polyface POLYLINE"));
    EXPECT_TRUE(Convert(Drawing(Polyline(64, {{0, 0, 0}, {1, 0, 0}})), 1).empty());
    // A POLYLINE without vertices takes nothing of the entity after it.
    EXPECT_EQ(Convert(Drawing(Pairs{{0, "POLYLINE"}, {70, "1"}} + LinePairs(0, 0, 1, 1)), 1).size(), 1u);
    // Frame control points of a spline-fit polyline are not on the curve.
    Pairs p = Polyline(4, {{0, 0, 0}, {10, 0, 0}});
    p.insert(p.begin() + 8, {{0, "VERTEX"}, {10, "5"}, {20, "9"}, {70, "16"}});
    const ElementList w = Convert(Drawing(p), 1);
    ASSERT_EQ(w.size(), 1u);
    ExpectPoint(w[0].p2, 10, 0);
}

TEST_F(DxfConvertTest, LinesPointsAndMask) {
    const std::string d = Drawing(LinePairs(1, 2, 3, 4) + Pairs{{0, "POINT"}, {10, "5"}, {20, "6"}} +
                                  ArcPairs(0, 0, 1, 0, 90) + Circle(0, 0, 1));
    EXPECT_EQ(Convert(d, kAll).size(), 4u);
    const ElementList lines = Convert(d, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].cut);
    EXPECT_TRUE(lines[0].isline);
    ExpectPoint(lines[0].p2, 3, 4);
    const ElementList points = Convert(d, 4);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].p1, points[0].p2);
    // An invisible entity adds nothing.
    DxfFile f = Open(d);
    SetLayerViz(f, "0", false);
    WorkChain.clear();
    DXFEntityMask = kAll;
    for (std::size_t i = 0; i < f.entities.size(); ++i) DXFtoChain(0, f, f.entities, i);
    EXPECT_TRUE(WorkChain.empty());
}

TEST(DxfExtrusion, ArbitraryAxes) {
    struct Case {
        Point3 n;
        double x, y;
    } cases[] = {{{0, 0, 1}, 3, 4}, {{0, 0, -1}, -3, 4}, {{0.000001, 0, -1}, -3, 4}, {{0, 0, 0}, 3, 4}};
    for (const Case& c : cases) {
        double x = 3, y = 4;
        OCStransform(c.n, 0, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    const OcsMatrix m = SetOCS({0.6, 0, 0.8});
    ExpectPoint(m.ax, 0, 1, 1e-15);
    EXPECT_NEAR(m.ay.x, -0.8, 1e-15);
    EXPECT_NEAR(m.ay.z, 0.6, 1e-15);
    const OcsMatrix near = SetOCS({0.01, 0, 1});
    const double len = std::sqrt(1 + 0.0001);
    EXPECT_NEAR(near.ax.x, 1 / len, 1e-15);
    EXPECT_NEAR(near.ax.z, -0.01 / len, 1e-15);
    // A direction whose axes cannot be made unit long leaves points alone.
    double x = 3, y = 4;
    OCStransform({0.001, 0, 0}, 0, x, y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}
