#include <array>
#include <cmath>
#include <initializer_list>
#include <random>
#include <thread>

#include "core/tracer.h"
#include "dxf_fixture.h"
#include "groups/group_flatten.h"
#include "groups/group_roller.h"
#include "platform/memory_settings_store.h"

using namespace morv;
using namespace morv::test;

namespace {

// A 10 x 10 square whose right side is a half circle about (10, 5), drawn
// out of order: one closed chain of length 30 + 5 pi.
const Pairs kSquareWithArc =
    LinePairs(0, 0, 10, 0) + ArcPairs(10, 5, 5, 270, 90) + LinePairs(0, 10, 0, 0) + LinePairs(10, 10, 0, 10);

Pairs Block(const std::string& name, int flags, double bx, double by, const Pairs& entities) {
    return Pairs{{0, "BLOCK"}, {2, name}, {70, std::to_string(flags)}, {10, std::to_string(bx)}, {20, std::to_string(by)}} +
           entities + Pairs{{0, "ENDBLK"}};
}

Pairs Insert(const std::string& name, double x, double y, double scale = 1, double rotation = 0) {
    return {{0, "INSERT"}, {2, name}, {10, std::to_string(x)}, {20, std::to_string(y)},
            {41, std::to_string(scale)}, {42, std::to_string(scale)}, {50, std::to_string(rotation)}};
}

const Pairs kClosedSquare = {{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "2"},
                             {20, "0"},          {10, "2"}, {20, "2"}, {10, "0"}, {20, "2"}};

}  // namespace

TEST_F(DxfImportTest, SquareWithArcIsOneClosedChain) {
    for (const char* scale : {"1", "2", "2,0"}) {
        SCOPED_TRACE(scale);
        Import(Drawing(kSquareWithArc), scale);
        const double s = std::atof(scale);
        ASSERT_EQ(Imported().size(), 1u);
        const GroupChain& c = Imported()[0];
        EXPECT_TRUE(c.closed);
        EXPECT_EQ(c.kind, 1);
        ASSERT_EQ(c.elements.size(), 4u);
        int arcs = 0;
        for (const ChainElement& e : c.elements)
            if (!e.isline) {
                ++arcs;
                EXPECT_EQ(e.sweep, -180);
            }
        EXPECT_EQ(arcs, 1);
        EXPECT_NEAR(c.chainlen, s * 45.70796326794895, 1e-12);
        const ShapeSlot& slot = ShapeSlots[0];
        EXPECT_EQ(slot.source, ssCAD);
        EXPECT_TRUE(slot.active);
        EXPECT_EQ(slot.nclosed, 1);
        EXPECT_EQ(slot.nsegs, 4);
        // The slot holds the only copy of the group.
        EXPECT_TRUE(Cgrp.empty());
        EXPECT_TRUE(GroupHeldBySlot(0));
        EXPECT_TRUE(slot.chain.empty());
        EXPECT_EQ(slot.chain.capacity(), 0u);
    }
}

// The room the import gives its elements before converting: never less
// than the entities make (the lists would grow to twice what they need),
// and no more than they make where nothing is left out.
TEST_F(DxfImportTest, TheElementRoomHoldsWhatTheEntitiesMake) {
    auto lw = [](const char* closed, std::initializer_list<std::array<const char*, 3>> vertices) {
        Pairs p = {{0, "LWPOLYLINE"}, {70, closed}};
        for (const auto& [x, y, bulge] : vertices) p = p + Pairs{{10, x}, {20, y}, {42, bulge}};
        return p;
    };
    const Pairs circle = {{0, "CIRCLE"}, {10, "5"}, {20, "5"}, {40, "2"}};
    const Pairs point = {{0, "POINT"}, {10, "1"}, {20, "1"}};
    struct Case {
        const char* name;
        Pairs entities;
        int32_t mask;
        bool exact;
    };
    const Case cases[] = {
        {"lines and an arc", kSquareWithArc, 15, true},
        {"closed, bulges", lw("1", {{"0", "0", "0.5"}, {"4", "0", "0"}, {"4", "4", "-1"}, {"0", "4", "0"}}), 15, true},
        {"open, bulge on the last", lw("0", {{"0", "0", "0"}, {"4", "0", "0.3"}, {"4", "4", "1"}}), 15, true},
        {"one vertex, closed", lw("1", {{"3", "3", "0.5"}}), 15, true},
        {"circle and point", circle + point, 15, true},
        {"centres too", kSquareWithArc + circle, 15 | dxfmask::ArcWithCentre | dxfmask::CircleWithCentre, true},
        {"a side of length 0", lw("1", {{"0", "0", "0"}, {"0", "0", "0"}, {"4", "4", "0"}}), 15, false},
        {"arcs left out", kSquareWithArc + circle, dxfmask::Lines, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ElementList made = Convert(Drawing(c.entities), c.mask);
        const ElementRoom room = ElementRoomOf(Open(Drawing(c.entities)));
        std::size_t arcs = 0;
        for (const ChainElement& e : made) arcs += !e.isline;
        EXPECT_GE(room.elements, made.size());
        EXPECT_GE(room.arcs, arcs);
        if (c.exact) {
            EXPECT_EQ(room.elements, made.size());
            EXPECT_EQ(room.arcs, arcs);
        }
    }
}

TEST_F(DxfImportTest, UnusableScaleIsRefusedAndTheGroupKept) {
    Import(Drawing(kSquareWithArc));
    const Group before = Imported();
    for (const char* scale : {"0", "", "abc", "2x", "nan", "1e999"}) {
        SCOPED_TRACE(scale);
        EXPECT_THROW(ProcessDXF(0, drawing, scale, hooks), MorvError);
        EXPECT_EQ(Imported(), before);
        EXPECT_EQ(ShapeSlots[0].grp, before);
    }
    // Coordinates that pass the largest at the scale are refused the same
    // way.
    EXPECT_THROW(Import(Drawing(LinePairs(0, 0, 1e11, 1)), "100"), MorvError);
    EXPECT_EQ(Imported(), before);
}

TEST_F(DxfImportTest, LayersSwitchEntitiesOnAndOff) {
    Import(Drawing(kSquareWithArc + LinePairs(50, 50, 60, 50, "Text")));
    const Group all = Imported();
    ASSERT_EQ(all.size(), 2u);
    SetLayerViz(drawing, "TEXT", false);
    ProcessDXF(0, drawing, "1", hooks);
    EXPECT_EQ(Imported().size(), 1u);
    SetLayerViz(drawing, "TEXT", true);
    ProcessDXF(0, drawing, "1", hooks);
    EXPECT_EQ(Imported(), all);
    // Everything off: an active drawing slot with an empty group.
    SetLayerViz(drawing, "0", false);
    SetLayerViz(drawing, "TEXT", false);
    ProcessDXF(0, drawing, "1", hooks);
    EXPECT_TRUE(Imported().empty());
    EXPECT_TRUE(ShapeSlots[0].active);
    EXPECT_EQ(ShapeSlots[0].source, ssCAD);
    EXPECT_EQ(ShapeSlots[0].nsegs, 0);
}

TEST_F(DxfImportTest, InsertedBlocksArePlaced) {
    const Pairs blocks = Block("SQ", 0, 0, 0, kClosedSquare) + Block("ANON", 1, 0, 0, kClosedSquare) +
                         Block("ATTR", 2, 1, 1, kClosedSquare);
    Import(Drawing(Insert("SQ", 10, 20) + Insert("ANON", 50, 50), blocks));
    ASSERT_EQ(Imported().size(), 1u);  // the anonymous block is not placed
    EXPECT_TRUE(Imported()[0].closed);
    EXPECT_EQ(Imported()[0].minx, 10);
    EXPECT_EQ(Imported()[0].miny, 20);
    EXPECT_EQ(Imported()[0].maxx, 12);
    EXPECT_EQ(Imported()[0].maxy, 22);

    // Base point (1, 1) on the insertion point, scale 2, a quarter turn.
    Import(Drawing(Insert("ATTR", 10, 20, 2, 90), blocks));
    ASSERT_EQ(Imported().size(), 1u);
    EXPECT_NEAR(Imported()[0].minx, 8, 1e-9);
    EXPECT_NEAR(Imported()[0].miny, 18, 1e-9);
    EXPECT_NEAR(Imported()[0].maxx, 12, 1e-9);
    EXPECT_NEAR(Imported()[0].maxy, 22, 1e-9);
    EXPECT_NEAR(Imported()[0].chainlen, 16, 1e-9);

    // A mirrored insert keeps arcs turning the right way round.
    const Pairs half = {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "180"}};
    Import(Drawing(Pairs{{0, "INSERT"}, {2, "HALF"}, {10, "5"}, {20, "0"}, {41, "-1"}, {42, "1"}},
                   Block("HALF", 0, 0, 0, half)),
           "1", 2);
    ASSERT_EQ(Imported().size(), 1u);
    ASSERT_EQ(Imported()[0].elements.size(), 1u);
    const ChainElement& a = Imported()[0].elements[0];
    EXPECT_NEAR(a.center.x, 5, 1e-9);
    // The arc still bulges upwards: its middle lies at (5, 1).
    const double mid = std::atan2(a.p1.y - a.center.y, a.p1.x - a.center.x) - a.sweep / 2 * M_PI / 180;
    EXPECT_NEAR(a.center.y + std::sin(mid), 1, 1e-9);
}

TEST_F(DxfImportTest, NestedInsertsAreCapped) {
    // Each level inserts the one before ten times, side by side: 10^4 lines
    // at the top, none over another.
    Pairs blocks = Block("L0", 0, 0, 0, LinePairs(0, 0, 1, 0));
    for (int level = 1; level <= 4; ++level) {
        Pairs inserts;
        const double step = level <= 2 ? 2 : 100;
        for (int k = 0; k < 10; ++k)
            inserts = inserts + (level % 2 ? Insert("L" + std::to_string(level - 1), 0, k * step)
                                           : Insert("L" + std::to_string(level - 1), k * step, 0));
        blocks = blocks + Block("L" + std::to_string(level), 0, 0, 0, inserts);
    }
    hooks.maxElements = 5000;
    const DxfReport r = Import(Drawing(Insert("L3", 0, 0) + Insert("L4", 0, 0), blocks), "1", 1);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].text, "INSERT of block \"L4\" left out: its 10,000 elements would pass the 5,000 one import "
                                  "makes");
    // The insert that fits is placed whole.
    std::size_t total = 0;
    for (const GroupChain& c : Imported()) total += c.elements.size();
    EXPECT_EQ(total, 1000u);
}

TEST_F(DxfImportTest, RunsTwiceAlike) {
    Import(Drawing(kSquareWithArc + Insert("SQ", 30, 30), Block("SQ", 0, 0, 0, kClosedSquare)));
    const Group first = Imported();
    ProcessDXF(0, drawing, "1", hooks);
    EXPECT_EQ(Imported(), first);
    EXPECT_EQ(first.size(), 2u);
}

// Two squares butted along one edge, each its own closed polyline, and a
// square whose top edge is drawn again, the other way round and 1e-12 off,
// before it: the shared edge stays twice and the stray copy goes, so all
// three outlines close. Outlines that meet (at an edge or a corner) are
// chains of their own, in whatever order the drawing gives them.
TEST_F(DxfImportTest, OutlinesSharingAnEdgeStayClosed) {
    const DxfReport r = ImportFile("shared_edges.dxf");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].text, "Element drawn twice (the same geometry, either way round): the copy was left out");
    EXPECT_EQ(r.warnings[0].count, 1);
    ASSERT_EQ(Imported().size(), 3u);
    for (const GroupChain& c : Imported()) {
        EXPECT_TRUE(c.closed);
        EXPECT_EQ(c.elements.size(), 4u);
    }

    auto square = [](double x, double y) {
        const std::string x0 = std::to_string(x), x1 = std::to_string(x + 10), y0 = std::to_string(y),
                          y1 = std::to_string(y + 10);
        return Pairs{{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"}, {10, x0}, {20, y0}, {10, x1}, {20, y0},
                     {10, x1},          {20, y1},  {10, x0},  {20, y1}, {0, "SEQEND"}};
    };
    auto grid = [&square](int n) {
        Pairs p;
        for (int i = 0; i < n * n; ++i) p = p + square(10 * (i % n), 10 * (i / n));
        return p;
    };
    struct Case {
        const char* what;
        Pairs entities;
        std::size_t chains, elements;
        bool closed;
        std::size_t copiesLeftOut;
    } cases[] = {
        {"four squares in a grid", grid(2), 4, 16, true, 0},
        {"nine squares in a grid", grid(3), 9, 36, true, 0},
        {"two squares butted, the right one first", square(10, 0) + square(0, 0), 2, 8, true, 0},
        {"two squares touching at a corner, the upper one first", square(10, 10) + square(0, 0), 2, 8, true, 0},
        {"a square drawn twice", square(0, 0) + square(0, 0), 1, 4, true, 4},
        {"a line drawn again 1e-12 off",
         LinePairs(0, 0, 10, 0) + Pairs{{0, "LINE"}, {10, "10"}, {20, "1e-12"}, {11, "0"}, {21, "0"}}, 1, 1, false, 1},
        {"an arc drawn again 1e-12 off",
         ArcPairs(0, 0, 5, 0, 90) + Pairs{{0, "ARC"}, {10, "0"}, {20, "1e-12"}, {40, "5"}, {50, "0"}, {51, "90"}}, 1, 1,
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DxfReport d = Import(Drawing(c.entities));
        EXPECT_EQ(Imported().size(), c.chains);
        std::size_t elements = 0;
        for (const GroupChain& g : Imported()) {
            elements += g.elements.size();
            EXPECT_EQ(g.closed, c.closed);
        }
        EXPECT_EQ(elements, c.elements);
        int64_t left = 0;
        for (const DxfWarning& w : d.warnings) left += w.text.find("drawn twice") != std::string::npos ? w.count : 0;
        EXPECT_EQ(left, static_cast<int64_t>(c.copiesLeftOut));
    }
}

// Outlines whose last end stops 0.0002 short of their first start (a
// square of lines, an open polyline) close within the joining tolerance of
// 0.0003, though the walk reaches that gap last: joined, or bridged by a
// short line when joining is off. One that stops 0.0005 short stays open.
TEST_F(DxfImportTest, OutlinesOpenByLessThanTheToleranceClose) {
    for (const bool join : {true, false}) {
        SCOPED_TRACE(join);
        MemorySettingsStore settings;
        settings.SaveSetting("Options", "DXFjoin", join ? "1" : "0");
        hooks.settings = &settings;
        EXPECT_TRUE(ImportFile("small_gaps.dxf").warnings.empty());
        ASSERT_EQ(Imported().size(), 2u);
        for (const GroupChain& c : Imported()) {
            EXPECT_TRUE(c.closed) << c.minx;
            EXPECT_EQ(c.elements.size(), join ? 4u : 5u) << c.minx;
            EXPECT_EQ(c.elements.back().p2.x, c.elements.front().p1.x);
            EXPECT_EQ(c.elements.back().p2.y, c.elements.front().p1.y);
        }
        Import(Drawing(LinePairs(0, 0, 10, 0) + LinePairs(10, 0, 10, 10) + LinePairs(10, 10, 0, 10) +
                       Pairs{{0, "LINE"}, {10, "0"}, {20, "10"}, {11, "0"}, {21, "0.0005"}}));
        hooks.settings = nullptr;
        ASSERT_EQ(Imported().size(), 1u);
        EXPECT_FALSE(Imported()[0].closed);
        EXPECT_EQ(Imported()[0].elements.size(), 4u);
    }
}

// A drawing that states its unit ($INSUNITS) other than Morv's is told
// about at a scale of 1; at another scale, or in the same unit, not.
TEST_F(DxfImportTest, DrawingInTheOtherUnitIsTold) {
    struct Case {
        const char* units;  // nullptr: no header
        bool metric;
        const char* scale;
        const char* told;  // part of the warning, nullptr: none
    } cases[] = {
        {"1", true, "1", "The drawing is in inches ($INSUNITS = 1) and Morv in millimetres"},
        {"4", false, "1", "The drawing is in millimetres ($INSUNITS = 4) and Morv in inches"},
        {"1", true, "25.4", nullptr},
        {"1", false, "1", nullptr},
        {"4", true, "1", nullptr},
        {"0", true, "1", nullptr},
        {nullptr, true, "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.units ? c.units : "none") + (c.metric ? " mm " : " in ") + c.scale);
        MemorySettingsStore settings;
        settings.SaveSetting("Options", "Metric", c.metric ? "True" : "False");
        hooks.settings = &settings;
        std::string text = Drawing(LinePairs(0, 0, 10, 0));
        if (c.units)
            text = PairText({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSUNITS"},
                             {70, c.units}, {0, "ENDSEC"}}) +
                   text;
        const DxfReport r = Import(text, c.scale);
        hooks.settings = nullptr;
        ASSERT_EQ(Imported().size(), 1u);
        if (c.told) {
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_NE(r.warnings[0].text.find(c.told), std::string::npos) << r.warnings[0].text;
        } else {
            EXPECT_TRUE(r.warnings.empty());
        }
    }
}

// A square whose top edge is drawn twice (the other way round), and a plate
// with a hole whose top edges are both drawn twice: the copies are left
// out and counted, and the outlines close.
TEST_F(DxfImportTest, ElementsDrawnTwiceArePlacedOnce) {
    const std::string twice = "Element drawn twice (the same geometry, either way round): the copy was left out";
    for (const auto& [file, outlines] : {std::pair{"double_edge.dxf", 1u}, std::pair{"double_edge_plate.dxf", 2u}}) {
        SCOPED_TRACE(file);
        const DxfReport r = ImportFile(file);
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0].text, twice);
        EXPECT_EQ(r.warnings[0].count, static_cast<int64_t>(outlines));
        ASSERT_EQ(Imported().size(), outlines);
        for (const GroupChain& c : Imported()) {
            EXPECT_TRUE(c.closed);
            EXPECT_EQ(c.elements.size(), 4u);
        }
    }
    // A half circle drawn again the other way round, a circle and a point
    // twice; the other half between the same ends is another arc.
    auto half = [](double x1, double bulge, double x2) {
        return Pairs{{0, "LWPOLYLINE"}, {90, "2"}, {10, std::to_string(x1)}, {20, "0"}, {42, std::to_string(bulge)},
                     {10, std::to_string(x2)}, {20, "0"}};
    };
    const Pairs circle = {{0, "CIRCLE"}, {10, "20"}, {20, "0"}, {40, "2"}};
    const Pairs point = {{0, "POINT"}, {10, "30"}, {20, "0"}};
    const DxfReport r = Import(Drawing(half(0, 1, 10) + half(10, -1, 0) + half(0, -1, 10) + circle + circle + point +
                                       point));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].count, 3);
    std::size_t arcs = 0, points = 0;
    for (const GroupChain& c : Imported())
        for (const ChainElement& e : c.elements) {
            arcs += !e.isline;
            points += e.isline && e.p1 == e.p2;
        }
    EXPECT_EQ(arcs, 2u + 2u);  // the two halves, and the circle's
    EXPECT_EQ(points, 1u);
}

// Values past the largest coordinate: a circle at x = 1e308 (the 64 bytes
// of huge_circle.dxf), a line across the whole range of doubles, a circle
// of radius 1e300 and an arc about x = 2e12 are left out, each with a
// warning; the line beside them is imported, and nothing is not finite.
TEST_F(DxfImportTest, ValuesPastTheLargestCoordinateAreLeftOut) {
    ImportFile("huge_circle.dxf");
    EXPECT_TRUE(Imported().empty());
    EXPECT_TRUE(Warned("CIRCLE reaching beyond the largest coordinate, 1E+12, left out"));
    const DxfReport r = ImportFile("huge_values.dxf");
    EXPECT_EQ(r.warnings.size(), 3u);
    for (const char* type : {"LINE", "CIRCLE", "ARC"})
        EXPECT_TRUE(Warned(std::string(type) + " reaching beyond the largest coordinate")) << type;
    ASSERT_EQ(Imported().size(), 1u);
    EXPECT_EQ(Imported()[0].chainlen, 10);
    EXPECT_TRUE(std::isfinite(ShapeSlots[0].grp[0].chainlen));
}

// Entities of the paper space (67 = 1: two lines and a polyline of a title
// block) are not cut; 67 = 0 is the model space.
TEST_F(DxfImportTest, PaperSpaceIsLeftOutAndCounted) {
    const DxfReport r = ImportFile("paper_space.dxf");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].text, "Entities of the paper space (group code 67 = 1) left out");
    EXPECT_EQ(r.warnings[0].count, 3);
    ASSERT_EQ(Imported().size(), 2u);
    EXPECT_EQ(drawing.entities.size(), 5u);
    double maxx = 0;
    for (const GroupChain& c : Imported()) maxx = std::max(maxx, c.maxx);
    EXPECT_EQ(maxx, 60);
}

// An import with a progress hook orders its elements beside the calling
// thread: the drawing comes out as without one (chains, their order and
// direction, the warnings), and the hook hears the walk on the calling
// thread, ending with the whole of it. Drawings: parts of lines and arcs
// in blocks, butted outlines and copies, and many random two-segment
// polylines and lines (some drawn twice).
TEST_F(DxfImportTest, AnImportBesideTheWindowIsTheImportOnIt) {
    std::mt19937 random(93);
    std::uniform_real_distribution<double> at(0, 300), turn(0, 6.283185307179586);
    Pairs scattered;
    auto add = [&scattered](const Pairs& entity) { scattered.insert(scattered.end(), entity.begin(), entity.end()); };
    for (int k = 0; k < 12000; ++k) {
        const double x = at(random), y = at(random), a = turn(random);
        const double x1 = x + std::cos(a), y1 = y + std::sin(a);
        if (k % 3 == 0) {
            add(LinePairs(x, y, x1, y1));
            if (k % 99 == 0) add(LinePairs(x1, y1, x, y));
            continue;
        }
        add({{0, "LWPOLYLINE"},
             {90, "3"},
             {10, std::to_string(x)},
             {20, std::to_string(y)},
             {10, std::to_string(x1)},
             {20, std::to_string(y1)},
             {10, std::to_string(x1 - std::sin(a))},
             {20, std::to_string(y1 + std::cos(a))}});
    }
    const std::string drawings[] = {
        Drawing(kSquareWithArc + Insert("SQ", 30, 30) + Insert("SQ", 32, 30), Block("SQ", 0, 0, 0, kClosedSquare)),
        Drawing(scattered)};
    const std::thread::id here = std::this_thread::get_id();
    for (const std::string& text : drawings) {
        hooks.progress = nullptr;
        const DxfReport alone = Import(text);
        const Group expected = Imported();
        std::size_t calls = 0, lastDone = 0, lastTotal = 0;
        bool elsewhere = false;
        hooks.progress = [&](std::size_t done, std::size_t total) {
            elsewhere = elsewhere || std::this_thread::get_id() != here;
            ++calls;
            lastDone = done;
            lastTotal = total;
        };
        const DxfReport aside = ProcessDXF(0, drawing, "1", hooks);
        EXPECT_EQ(Imported(), expected);
        ASSERT_EQ(aside.warnings.size(), alone.warnings.size());
        for (std::size_t k = 0; k < aside.warnings.size(); ++k) {
            EXPECT_EQ(aside.warnings[k].text, alone.warnings[k].text);
            EXPECT_EQ(aside.warnings[k].count, alone.warnings[k].count);
        }
        EXPECT_FALSE(elsewhere);
        EXPECT_GE(calls, 1u);
        EXPECT_EQ(lastDone, lastTotal);
    }
}
