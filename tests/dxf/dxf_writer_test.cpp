// The DXF R12 writer and the export of slots: the exact file, entities of
// every element kind, the export's untouched shared state, files left whole
// on failure, and the export window's logic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include <unistd.h>

#include "core/chain_functions.h"
#include "core/editing_choices.h"
#include "core/file_io.h"
#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_export.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_model.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"
#include "groups/group_roller.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_file_dialog.h"
#include "slot_state_fixture.h"
#include "test_chains.h"

namespace morv::test {
namespace {

namespace fs = std::filesystem;

ChainElement Pt(double x, double y) { return Line(x, y, x, y); }
ChainElement Jump(double x1, double y1, double x2, double y2) { return Line(x1, y1, x2, y2, false); }

// Lines joined with CR LF, one after each.
std::string Crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

std::string HeaderText(const char* minx, const char* miny, const char* maxx, const char* maxy,
                       const std::string& layers) {
    return Crlf({"999", "DXF created by Morv", "0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9",
                 "$INSBASE", "10", "0.0", "20", "0.0", "30", "0.0", "9", "$EXTMIN", "10", minx, "20", miny, "9",
                 "$EXTMAX", "10", maxx, "20", maxy, "0", "ENDSEC", "0", "SECTION", "2", "TABLES", "0", "TABLE",
                 "2", "LTYPE", "70", "1", "0", "LTYPE", "2", "CONTINUOUS", "70", "64", "3", "Solid Line", "72", "65",
                 "73", "0", "40", "0.000000", "0", "ENDTAB", "0", "TABLE", "2", "LAYER", "70", "10"}) +
           layers +
           Crlf({"0", "ENDTAB", "0", "TABLE", "2", "STYLE", "70", "0", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION",
                 "2", "BLOCKS", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
}

std::string LayerText(const char* name) { return Crlf({"0", "LAYER", "2", name, "70", "64", "62", "3", "6", "CONTINUOUS"}); }
const std::string kFooter = Crlf({"0", "ENDSEC", "0", "EOF"});

class DxfWriterTest : public SlotStateTest {
protected:
    void SetUp() override {
        SlotStateTest::SetUp();
        dir = fs::temp_directory_path() / ("morv_dxf_writer_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        SlotStateTest::TearDown();
    }

    // A drawing slot holding the flat list as its group.
    void DrawingSlot(int slot, ElementList flat) {
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(slot)];
        s.source = ssCAD;
        s.active = true;
        s.chain = std::move(flat);
        ExplodeChain(slot, false, false);
        UpdateGroupShape(slot, dmNone);
        s.chain.clear();
        Cgrp.clear();
    }

    // The slot of the golden file: a line, a half circle, a lone point.
    void GoldenSlot(int slot) {
        DrawingSlot(slot, {Line(0, 0, 10, 0), Arc(10, 0, 10, 10, 10, 5, -180), Jump(10, 10, 20, 20), Pt(20, 20)});
    }

    std::string Path(const char* name) const { return (dir / name).string(); }

    // The export's text of slot `slot` holding grp as it stands.
    static std::string ExportOf(int slot, Group grp, DxfExportNotes& notes) {
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(slot)];
        s.source = ssCAD;
        s.active = true;
        s.grp = std::move(grp);
        return BuildDxfExport({slot}, nullptr, &notes);
    }

    // Imports the file into slot 6 as the import command would.
    void ImportBack(const std::string& path) {
        ResetDxfState();
        DxfFile model;
        ImportDXF(path, model);
        ShowAllLayers(model);
        DXFEntityMask = 15;
        ProcessDXF(6, model, "1");
        ResetDxfState();
    }

    fs::path dir;
};

TEST_F(DxfWriterTest, GoldenFileByteForByte) {
    GoldenSlot(3);
    const std::string expected =
        HeaderText("0", "0", "20", "20", LayerText("0") + LayerText("3")) +
        Crlf({"0", "LINE", "8", "0", "10", "0", "20", "0", "30", "0", "11", "10", "21", "0", "31", "0",  //
              "0", "ARC", "8", "0", "10", "10", "20", "5", "30", "0", "40", "5", "50", "-90", "51", "90",   //
              "0", "POINT", "8", "0", "10", "20", "20", "20", "30", "0"}) +
        kFooter;
    ExportDxfFile(Path("golden.dxf"), {3}, nullptr);
    EXPECT_EQ(ReadWholeFile(Path("golden.dxf")), expected);
}

TEST_F(DxfWriterTest, ImportReadsTheExportedChainsBack) {
    GoldenSlot(3);
    const std::string path = Path("round.dxf");
    ExportDxfFile(path, {3}, nullptr);
    ImportBack(path);
    const Group& back = ShapeSlots[6].grp;
    const Group& sent = ShapeSlots[3].grp;
    ASSERT_EQ(back.size(), sent.size());
    for (std::size_t c = 0; c < sent.size(); ++c) {
        ASSERT_EQ(back[c].elements.size(), sent[c].elements.size()) << c;
        EXPECT_EQ(back[c].closed, sent[c].closed) << c;
        for (std::size_t i = 0; i < sent[c].elements.size(); ++i) {
            const ChainElement& a = back[c].elements[i];
            const ChainElement& b = sent[c].elements[i];
            EXPECT_EQ(a.isline, b.isline) << c << "/" << i;
            EXPECT_NEAR(Distance(a.p1, b.p1), 0, 1e-9) << c << "/" << i;
            EXPECT_NEAR(Distance(a.p2, b.p2), 0, 1e-9) << c << "/" << i;
            if (!b.isline) {
                EXPECT_NEAR(Distance(a.center, b.center), 0, 1e-9) << c << "/" << i;
                EXPECT_NEAR(a.sweep, b.sweep, 1e-9) << c << "/" << i;
            }
        }
    }
}

// A closed chain comes back from its drawing turning the way it was drawn,
// whichever way that is, wherever it lies, whatever element it starts with
// (lines, arcs either way round, a circle in two halves; a slot drawn
// clockwise, whose arc leaves the point nearest the origin where a line
// arrives: the arc's end is worked out from its angles).
TEST_F(DxfWriterTest, ClosedChainsComeBackTurningAsTheyWereDrawn) {
    const struct {
        const char* what;
        ElementList flat;
    } shapes[] = {
        {"square", {Line(2, 2, 12, 2), Line(12, 2, 12, 12), Line(12, 12, 2, 12), Line(2, 12, 2, 2)}},
        {"square from a corner far from the origin",
         {Line(12, 2, 12, 12), Line(12, 12, 2, 12), Line(2, 12, 2, 2), Line(2, 2, 12, 2)}},
        {"square about the origin", {Line(5, -5, 5, 5), Line(5, 5, -5, 5), Line(-5, 5, -5, -5), Line(-5, -5, 5, -5)}},
        {"slot", {Line(10, 0, 20, 0), Arc(20, 0, 20, 10, 20, 5, -180), Line(20, 10, 10, 10),
                  Arc(10, 10, 10, 0, 10, 5, -180)}},
        {"circle in halves", {Arc(13, 3, 7, 3, 10, 3, -180), Arc(7, 3, 13, 3, 10, 3, -180)}},
        {"slot from its far end", {Arc(20, 0, 20, 10, 20, 5, -180), Line(20, 10, 10, 10),
                                   Arc(10, 10, 10, 0, 10, 5, -180), Line(10, 0, 20, 0)}},
        {"slot across the origin", {Line(-5, -1, 5, -1), Arc(5, -1, 5, 1, 5, 0, -180), Line(5, 1, -5, 1),
                                    Arc(-5, 1, -5, -1, -5, 0, -180)}},
        {"arc first", {Arc(-4, 8, 4, 8, 0, 8, 180), Line(4, 8, 4, 2), Line(4, 2, -4, 2), Line(-4, 2, -4, 8)}},
    };
    for (const auto& shape : shapes) {
        for (const bool clockwise : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (clockwise ? ", clockwise" : ", counter-clockwise"));
            ElementList flat = shape.flat;
            // The same path the other way round: each element reversed, in
            // reverse order.
            if (GroupCalcHand(flat) != (clockwise ? 1 : -1)) {
                std::reverse(flat.begin(), flat.end());
                for (ChainElement& e : flat) {
                    std::swap(e.p1, e.p2);
                    e.sweep = -e.sweep;
                }
            }
            ASSERT_EQ(GroupCalcHand(flat), clockwise ? 1 : -1);
            DrawingSlot(3, flat);
            ASSERT_EQ(ShapeSlots[3].grp.size(), 1u);
            const int16_t sent = GroupCalcHand(ShapeSlots[3].grp[0].elements);
            ExportDxfFile(Path("turn.dxf"), {3}, nullptr);
            ImportBack(Path("turn.dxf"));
            ASSERT_EQ(ShapeSlots[6].grp.size(), 1u);
            EXPECT_TRUE(ShapeSlots[6].grp[0].closed);
            EXPECT_EQ(GroupCalcHand(ShapeSlots[6].grp[0].elements), sent);
        }
    }
}

// The round trip as a property: drawings of one to three closed chains of
// lines and arcs (bulging out or in, a whole half turn among them), star
// shapes about points around the origin, each drawn either way round and
// from every element: every chain comes back closed, turning the way it
// was drawn. Arcs meet at the point nearest the origin in every way, as do
// lines, at points the file's numbers cannot hold exactly.
TEST_F(DxfWriterTest, EveryClosedChainKeepsItsTurnFromEveryStart) {
    std::mt19937 rng(91);
    auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // A star shape of n corners about (cx, cy), counter-clockwise; each side
    // a line or an arc of up to 100 degrees bulging either way, or a half
    // circle outward.
    auto star = [&](double cx, double cy, int n) {
        std::vector<double> angles;
        for (int i = 0; i < n; ++i) angles.push_back(uniform(0, 360));
        std::sort(angles.begin(), angles.end());
        std::vector<Point3> corners;
        for (double a : angles) {
            const double r = uniform(2, 9);
            corners.push_back(Point3{cx + r * std::cos(DtR(a)), cy + r * std::sin(DtR(a)), 0});
        }
        ElementList flat;
        for (int i = 0; i < n; ++i) {
            const Point3 p = corners[static_cast<std::size_t>(i)], q = corners[static_cast<std::size_t>((i + 1) % n)];
            const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
            if (kind == 0) {
                flat.push_back(Line(p.x, p.y, q.x, q.y));
                continue;
            }
            // Outward (clockwise seen from the chord's left) or inward.
            const double turn = kind == 3 ? 180 : uniform(10, 100) * (kind == 1 ? 1 : -1);
            const double half = std::hypot(q.x - p.x, q.y - p.y) / 2;
            const double lift = half / std::tan(DtR(std::fabs(turn)) / 2) * (turn > 0 ? -1 : 1);
            const double ux = (q.x - p.x) / (2 * half), uy = (q.y - p.y) / (2 * half);
            const Point3 c{(p.x + q.x) / 2 - uy * lift, (p.y + q.y) / 2 + ux * lift, 0};
            flat.push_back(Arc(p.x, p.y, q.x, q.y, c.x, c.y, turn));
        }
        flat.back().p2 = flat.front().p1;
        return flat;
    };
    int drawings = 0;
    for (int round = 0; round < 60; ++round) {
        const int chains = 1 + round % 3;
        std::vector<ElementList> shapes;
        for (int k = 0; k < chains; ++k)
            shapes.push_back(star(uniform(-15, 25) + 30 * k, uniform(-15, 25) - 20 * k, 3 + round % 4));
        for (const bool clockwise : {false, true}) {
            for (ElementList& flat : shapes) {
                if ((GroupCalcHand(flat) == 1) == clockwise) continue;
                std::reverse(flat.begin(), flat.end());
                for (ChainElement& e : flat) {
                    std::swap(e.p1, e.p2);
                    e.sweep = -e.sweep;
                }
            }
            for (std::size_t start = 0; start < shapes[0].size(); ++start) {
                SCOPED_TRACE(::testing::Message() << "round " << round << (clockwise ? ", clockwise" : ", counter-clockwise")
                                                  << ", from element " << start);
                Group grp;
                std::vector<int16_t> hands;
                for (const ElementList& flat : shapes) {
                    ElementList turned;
                    for (std::size_t i = 0; i < flat.size(); ++i) turned.push_back(flat[(start + i) % flat.size()]);
                    grp.push_back(Chain(turned, true));
                    RollChain(grp.back());
                    ASSERT_TRUE(grp.back().closed);
                    hands.push_back(GroupCalcHand(turned));
                    ASSERT_EQ(hands.back(), clockwise ? 1 : -1);
                }
                DxfExportNotes notes;
                const std::string text = ExportOf(3, grp, notes);
                EXPECT_TRUE(notes.Empty()) << notes.Text();
                DxfReport report;
                DxfFile model = ReadDxf(text, report);
                ShowAllLayers(model);
                DXFEntityMask = 15;
                ProcessDXF(6, model, "1");
                ResetDxfState();
                const Group& back = ShapeSlots[6].grp;
                ASSERT_EQ(back.size(), grp.size());
                // Each chain back beside the one sent: the nearest by the
                // middle of its corners.
                auto middle = [](const ElementList& l) {
                    Point3 m{};
                    for (const ChainElement& e : l) {
                        m.x += e.p1.x / static_cast<double>(l.size());
                        m.y += e.p1.y / static_cast<double>(l.size());
                    }
                    return m;
                };
                for (const GroupChain& c : back) {
                    std::size_t sent = 0;
                    for (std::size_t k = 1; k < grp.size(); ++k)
                        if (Distance(middle(grp[k].elements), middle(c.elements)) <
                            Distance(middle(grp[sent].elements), middle(c.elements)))
                            sent = k;
                    EXPECT_TRUE(c.closed);
                    EXPECT_EQ(c.elements.size(), grp[sent].elements.size());
                    EXPECT_EQ(GroupCalcHand(c.elements), hands[sent]) << "chain " << sent;
                }
                ++drawings;
            }
        }
    }
    EXPECT_GT(drawings, 500);
}

// The import's order of chains is worked out for thousands of chains; past
// that the user is told the turn of closed chains may not be kept (a walk
// looked for chain by chain would take hours over a million lines).
TEST_F(DxfWriterTest, DrawingsOfManyChainsAreWrittenAndToldWhereTheTurnIsUnchecked) {
    const struct {
        int openLines, squares;
        bool unchecked;
    } cases[] = {{0, 3000, false}, {200, 50, false}, {30000, 1, true}, {0, 25000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.openLines << " lines, " << c.squares << " squares");
        Group grp;
        for (int i = 0; i < c.openLines; ++i) grp.push_back(Chain({Line(i, -5, i + 0.5, -6)}, false));
        for (int i = 0; i < c.squares; ++i) {
            const double x = (i % 200) * 3, y = (i / 200) * 3;
            grp.push_back(Chain({Line(x + 1, y, x, y), Line(x, y, x, y + 1), Line(x, y + 1, x + 1, y + 1),
                                 Line(x + 1, y + 1, x + 1, y)},
                                true));
        }
        DxfExportNotes notes;
        const std::string text = ExportOf(4, std::move(grp), notes);
        EXPECT_EQ(notes.unchecked, c.unchecked);
        EXPECT_EQ(notes.turned, 0u);
        EXPECT_EQ(notes.Text().find("too many closed chains") != std::string::npos, c.unchecked) << notes.Text();
        std::size_t lines = 0;
        for (std::size_t at = text.find("\r\nLINE\r\n"); at != std::string::npos; at = text.find("\r\nLINE\r\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, static_cast<std::size_t>(c.openLines + 4 * c.squares));
    }
}

// A whole circle is written as a CIRCLE, which the import reads back one
// way round: drawn the other way it is told to come back turned.
TEST_F(DxfWriterTest, CircleDrawnCounterClockwiseIsToldToComeBackTurned) {
    for (const double sweep : {360.0, -360.0}) {
        SCOPED_TRACE(sweep);
        ShapeSlot& slot = ShapeSlots[2];
        slot.source = ssCAD;
        slot.active = true;
        slot.grp = {Chain({Arc(17, 4, 17, 4, 12, 4, sweep)}, true)};
        const DxfExportNotes notes = ExportDxfFile(Path("circle.dxf"), {2}, nullptr);
        ImportBack(Path("circle.dxf"));
        ASSERT_EQ(ShapeSlots[6].grp.size(), 1u);
        const bool kept =
            GroupCalcHand(ShapeSlots[6].grp[0].elements) == GroupCalcHand(ShapeSlots[2].grp[0].elements);
        EXPECT_EQ(notes.turned, kept ? 0u : 1u);
        EXPECT_EQ(notes.Text().empty(), kept);
        if (sweep < 0) {
            EXPECT_FALSE(kept);
        }
        if (!kept) {
            EXPECT_NE(notes.Text().find("1 closed chain may come back"), std::string::npos) << notes.Text();
        }
    }
}

TEST_F(DxfWriterTest, ExtentsHoldTheArcsWhole) {
    // A circle of radius 5 about (5, 0) from its left end, and in another
    // slot a quarter arc bulging below its ends: the extents are where the
    // arcs reach, not where their ends lie.
    DrawingSlot(1, {Arc(0, 0, 0, 0, 5, 0, 360)});
    const std::string text = BuildDxfExport({1}, nullptr);
    EXPECT_NE(text.find(Crlf({"$EXTMIN", "10", "0", "20", "-5", "9", "$EXTMAX", "10", "10", "20", "5"})),
              std::string::npos);
    DrawingSlot(2, {Arc(20, -10, 30, -10, 25, -5, -90)});
    const std::string both = BuildDxfExport({1, 2}, nullptr);
    const double low = -5 - 5 * std::sqrt(2.0);
    EXPECT_NE(both.find(Crlf({"$EXTMIN", "10", "0", "20", DxfNumber(low).c_str(), "9", "$EXTMAX", "10", "30", "20",
                              "5"})),
              std::string::npos);
}

TEST_F(DxfWriterTest, NoSlotGivesCompleteEmptyFile) {
    EXPECT_EQ(BuildDxfExport({}, nullptr), HeaderText("0", "0", "0", "0", LayerText("0")) + kFooter);
}

TEST_F(DxfWriterTest, NumbersUsePointAndExponentForExtremes) {
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5"}, {-0.25, "-0.25"}, {10, "10"}, {-90, "-90"}, {1e-5, "1E-05"}, {0.0001, "0.0001"},
        {-0.0, "0"}, {1.0 / 3, "0.333333333333333"}, {123456.789, "123456.789"}, {1e15, "1E+15"}};
    for (const auto& [x, text] : cases) EXPECT_EQ(DxfNumber(x), text) << x;
    EXPECT_THROW(DxfNumber(std::numeric_limits<double>::quiet_NaN()), MorvError);
}

TEST_F(DxfWriterTest, ElementsBecomeTheirEntities) {
    struct Case {
        ChainElement e;
        std::string entity;
    };
    const Case cases[] = {
        // Counter-clockwise and clockwise quarter arcs: the same DXF arc.
        {Arc(10, 0, 0, 10, 0, 0, -90), Crlf({"0", "ARC", "8", "0", "10", "0", "20", "0", "30", "0", "40", "10", "50", "0", "51", "90"})},
        {Arc(0, 10, 10, 0, 0, 0, 90), Crlf({"0", "ARC", "8", "0", "10", "0", "20", "0", "30", "0", "40", "10", "50", "0", "51", "90"})},
        {Arc(0, -10, -10, 0, 0, 0, 90), Crlf({"0", "ARC", "8", "0", "10", "0", "20", "0", "30", "0", "40", "10", "50", "180", "51", "-90"})},
        // Full circles either way round.
        {Arc(0, 2, 0, 2, 0, 0, 360), Crlf({"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "2"})},
        {Arc(0, 2, 0, 2, 0, 0, -360), Crlf({"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "2"})},
        {Pt(1.5, -2), Crlf({"0", "POINT", "8", "0", "10", "1.5", "20", "-2", "30", "0"})},
        {Line(0, 0, 0.5, 1), Crlf({"0", "LINE", "8", "0", "10", "0", "20", "0", "30", "0", "11", "0.5", "21", "1", "31", "0"})},
        {Jump(0, 0, 5, 5), ""},
        // Angles the file cannot tell apart: a sliver of an arc far from its
        // centre is its chord, all but a sliver of a circle the circle.
        {Arc(104.9375, 1e11, 104.9375 - 1e-12, 1e11, 0, 0, -1e-18),
         Crlf({"0", "LINE", "8", "0", "10", "104.9375", "20", "100000000000", "30", "0", "11", "104.937499999999", "21",
               "100000000000", "31", "0"})},
        {Arc(-10, 1e-14, -10, -1e-14, 0, 0, 360 - 1e-13),
         Crlf({"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "10"})},
    };
    for (const Case& c : cases) {
        DxfR12Writer w;
        w.Element(0, c.e);
        EXPECT_EQ(w.Text(), c.entity) << c.entity;
    }
}

TEST_F(DxfWriterTest, SlotsInOrderEmptyGroupsSkipped) {
    DrawingSlot(5, {Line(-1, -2, 3, 4)});
    DrawingSlot(2, {Line(0, 0, 1, 1)});
    ShapeSlots[7].source = ssCAD;  // ticked, active, but its import gave nothing
    ShapeSlots[7].active = true;
    const std::string text = BuildDxfExport({2, 5, 7}, nullptr);
    const std::string expected =
        HeaderText("-1", "-2", "3", "4", LayerText("0") + LayerText("2") + LayerText("5") + LayerText("7")) +
        Crlf({"0", "LINE", "8", "0", "10", "0", "20", "0", "30", "0", "11", "1", "21", "1", "31", "0",  //
              "0", "LINE", "8", "0", "10", "-1", "20", "-2", "30", "0", "11", "3", "21", "4", "31", "0"}) +
        kFooter;
    EXPECT_EQ(text, expected);
}

TEST_F(DxfWriterTest, ExportLeavesSharedStateAsItWas) {
    GoldenSlot(0);
    // The user edits slot 0; a program slot 4 has never run.
    Cgrp = ShapeSlots[0].grp;
    Cgrp[0].selected = true;
    WorkChain = {Line(7, 7, 8, 8)};
    ShapeSlot& prog = ShapeSlots[4];
    prog.source = ssSDL;
    prog.active = true;
    prog.sdltext = "circle";
    int runs = 0;
    const DxfRunProgram run = [&](int slot) {
        ++runs;
        EXPECT_EQ(slot, 4);
        ShapeSlots[4].chain = {Jump(0, 0, 0, 5), Arc(0, 5, 0, 5, 0, 0, 360)};
        WorkChain = ShapeSlots[4].chain;
    };
    const Group cgrpBefore = Cgrp;
    const ElementList workBefore = WorkChain;
    const SlotTable slotsBefore = ShapeSlots;

    const std::string text = BuildDxfExport({0, 4}, run);

    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Cgrp, cgrpBefore);
    EXPECT_EQ(WorkChain, workBefore);
    EXPECT_TRUE(ShapeSlots == slotsBefore);
    // The program's circle reaches the file as the two half arcs of its group.
    EXPECT_NE(text.find(Crlf({"0", "ARC", "8", "0", "10", "0", "20", "0", "30", "0", "40", "5", "50", "-90", "51", "90"})),
              std::string::npos);
    EXPECT_NE(text.find(Crlf({"0", "ARC", "8", "0", "10", "0", "20", "0", "30", "0", "40", "5", "50", "90", "51", "-90"})),
              std::string::npos);
}

TEST_F(DxfWriterTest, FailureLeavesThePreviousFileWhole) {
    const std::string path = Path("kept.dxf");
    WriteFileReplacing(path, "good file");
    DrawingSlot(1, {Line(0, 0, 1, 1)});
    ShapeSlots[1].grp[0].elements[0].p2.x = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ExportDxfFile(path, {1}, nullptr), MorvError);
    EXPECT_EQ(ReadWholeFile(path), "good file");
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "kept.dxf");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DxfWriterTest, WindowOffersActiveSlotsAndTicksTheCurrent) {
    MemorySettingsStore settings;
    ScriptedFileDialog dialog;
    ShapeSlots[2].active = true;
    ShapeSlots[6].active = true;
    CurrentHelpID = 1012;
    {
        DxfExportLogic logic(settings, dialog, 6, nullptr);
        EXPECT_EQ(CurrentHelpID, kHelpDxfExport);
        for (int i = 0; i < kUserSlotCount; ++i) {
            EXPECT_EQ(logic.Boxes()[static_cast<std::size_t>(i)].enabled, i == 2 || i == 6) << i;
            EXPECT_EQ(logic.Boxes()[static_cast<std::size_t>(i)].ticked, i == 6) << i;
        }
    }
    EXPECT_EQ(CurrentHelpID, 1012);
    DxfExportLogic logic(settings, dialog, 3, nullptr);  // inactive: nothing ticked
    for (const DxfExportBox& b : logic.Boxes()) EXPECT_FALSE(b.ticked);
}

TEST_F(DxfWriterTest, ExportStoresThePathOnlyAfterSuccess) {
    MemorySettingsStore settings;
    settings.SaveSetting("Setup", "RecentFilex", Path("old/last.dxf"));
    ScriptedFileDialog dialog;
    DrawingSlot(1, {Line(0, 0, 1, 1)});
    std::array<bool, kUserSlotCount> ticked{};
    ticked[1] = true;
    DxfExportLogic logic(settings, dialog, 0, nullptr);

    // Cancelled: nothing written, nothing stored.
    EXPECT_EQ(logic.Export(ticked), "");
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(dialog.shown[0].save);
    EXPECT_EQ(dialog.shown[0].request.title, "Export DXF file");
    EXPECT_EQ(dialog.shown[0].request.filter, "DXF Files|*.dxf|All Files|*.*");
    EXPECT_EQ(dialog.shown[0].request.folder, Path("old/"));

    // A file that cannot be written: the last path stays.
    const std::string blocked = Path("afile");
    WriteFileReplacing(blocked, "x");
    dialog.answers.push_back(blocked + "/out.dxf");
    EXPECT_THROW(logic.Export(ticked), MorvError);
    EXPECT_EQ(settings.GetSetting("Setup", "RecentFilex"), Path("old/last.dxf"));

    dialog.answers.push_back(Path("new.dxf"));
    EXPECT_EQ(logic.Export(ticked), Path("new.dxf"));
    EXPECT_EQ(settings.GetSetting("Setup", "RecentFilex"), Path("new.dxf"));
    EXPECT_NE(ReadWholeFile(Path("new.dxf")).find("LINE"), std::string::npos);
}

// A second export under a name typed without its extension asks before it
// replaces the first: the question is about the file written.
TEST_F(DxfWriterTest, ExportAsksBeforeReplacingTheFileOfTheNameTyped) {
    MemorySettingsStore settings;
    ScriptedFileDialog dialog;
    DrawingSlot(1, {Line(0, 0, 1, 1)});
    std::array<bool, kUserSlotCount> ticked{};
    ticked[1] = true;
    DxfExportLogic logic(settings, dialog, 0, nullptr);
    dialog.answers = {Path("export1")};
    EXPECT_EQ(logic.Export(ticked), Path("export1.dxf"));
    EXPECT_TRUE(dialog.replaceAsked.empty());
    EXPECT_EQ(dialog.shown.back().request.defaultSuffix, "dxf");
    const std::string first = ReadWholeFile(Path("export1.dxf"));

    DrawingSlot(2, {Line(0, 0, 5, 5)});
    ticked = {};
    ticked[2] = true;
    dialog.answers = {Path("export1")};
    dialog.replaceAnswers = {false};
    EXPECT_EQ(logic.Export(ticked), "") << "No, then cancelled";
    EXPECT_EQ(dialog.replaceAsked, std::vector<std::string>{Path("export1.dxf")});
    EXPECT_EQ(ReadWholeFile(Path("export1.dxf")), first);
    EXPECT_EQ(settings.GetSetting("Setup", "RecentFilex"), Path("export1.dxf"));

    dialog.answers = {Path("export1")};
    dialog.replaceAnswers = {true};
    EXPECT_EQ(logic.Export(ticked), Path("export1.dxf"));
    EXPECT_NE(ReadWholeFile(Path("export1.dxf")), first);
}

// The exported file passes a third-party reader's audit, where one is
// installed.
TEST_F(DxfWriterTest, ThirdPartyAuditFindsNoError) {
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (std::system((std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    GoldenSlot(3);
    DrawingSlot(5, {Line(4, 4, 6, 4)});
    ShapeSlots[5].grp.push_back(Chain({Arc(0, 2, 0, 2, 0, 0, 360)}, true));
    const std::string path = Path("audit.dxf");
    ExportDxfFile(path, {3, 5}, nullptr);
    const std::string script =
        "import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "a = doc.audit()\n"
        "kinds = sorted(e.dxftype() for e in doc.modelspace())\n"
        "print(len(a.errors), ' '.join(kinds))\n"
        "sys.exit(1 if a.errors else 0)\n";
    const std::string scriptPath = Path("audit.py");
    WriteFileReplacing(scriptPath, script);
    FILE* p = popen((std::string(python) + " " + scriptPath + " " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out, "0 ARC CIRCLE LINE LINE POINT\n") << out;
}

}  // namespace
}  // namespace morv::test
