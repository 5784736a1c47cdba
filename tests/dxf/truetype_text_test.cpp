// TrueType text to chains: the flattening of outline records, contours to
// chains, placement with its advance and scale, failing characters, and the
// real outlines of DejaVu Sans.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/truetype_text.h"
#include "groups/group_roller.h"
#include "dxf/square_font.h"
#include "slot_state_fixture.h"

namespace morv::test {
namespace {

class TextTest : public SlotStateTest {
protected:
    void SetUp() override {
        SlotStateTest::SetUp();
        ShapeSlots[0].source = ssCAD;
        ShapeSlots[0].active = true;
    }
};

std::size_t Elements(const Group& g) {
    std::size_t n = 0;
    for (const GroupChain& c : g) n += c.elements.size();
    return n;
}

TEST_F(TextTest, QuadraticRunOfThreePointsGivesSixteenPieces) {
    GlyphOutline g;
    OutlineContour c;
    c.start = {0, 0};
    c.records.push_back({OutlineRecord::QSpline, {{0, 10}, {10, 10}, {10, 0}}});
    g.contours.push_back(c);
    const std::vector<GlyphContour> contours = StreamContours(GlyphStream(g));
    ASSERT_EQ(contours.size(), 1u);
    Group open, closed;
    GlyphToChain(contours, 1, 0, 0, true, open);
    GlyphToChain(contours, 1, 0, 0, false, closed);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].elements.size(), 16u);
    // The midpoint of the two control points lies on the curve.
    EXPECT_EQ(open[0].elements[7].p2, (Point3{5, 10, 0}));
    EXPECT_EQ(open[0].elements.back().p2, (Point3{10, 0, 0}));
    // Closed back to the start by one straight piece.
    ASSERT_EQ(closed[0].elements.size(), 17u);
    EXPECT_EQ(closed[0].elements.back().p2, (Point3{0, 0, 0}));
    for (const ChainElement& e : closed[0].elements) EXPECT_TRUE(e.cut && e.isline);
}

TEST_F(TextTest, StraightRunsAndRepeatedPoints) {
    GlyphOutline g;
    OutlineContour c;
    c.start = {0, 0};
    // The repeated (4, 0) and the final return to the start add nothing.
    c.records.push_back({OutlineRecord::Line, {{4, 0}, {4, 0}, {4, 3}, {0, 0}}});
    g.contours.push_back(c);
    OutlineContour lone;  // a contour of one point draws nothing
    lone.start = {9, 9};
    g.contours.push_back(lone);
    Group out;
    GlyphToChain(StreamContours(GlyphStream(g)), 2, 10, 20, false, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].elements.size(), 3u);
    EXPECT_EQ(out[0].elements[0].p1, (Point3{10, 20, 0}));
    EXPECT_EQ(out[0].elements[1].p2, (Point3{18, 26, 0}));
}

TEST_F(TextTest, CharactersAdvanceByTheirWidthInTheUnit) {
    SquareFont font;
    // The text goes into the group of the slot named, here drawing slot 5.
    ShapeSlots[5].source = ssCAD;
    for (bool metric : {false, true}) {
        Cgrp.clear();
        const PlaceTextResult r = PlaceText("A A", "1", "2,5", font, metric, false, 5, dmNone);
        EXPECT_EQ(r.chains, 2);
        ASSERT_EQ(Cgrp.size(), 2u);
        const double step = metric ? 25.4 : 1;
        // The space moves the third character on by one advance more.
        EXPECT_DOUBLE_EQ(Cgrp[1].elements[0].p1.x, 1 + 2 * step);
        EXPECT_DOUBLE_EQ(Cgrp[1].elements[0].p1.y, 2.5);
        EXPECT_TRUE(Cgrp[1].closed);
        EXPECT_DOUBLE_EQ(r.endX, 1 + 3 * step);
    }
    EXPECT_EQ(host.plots, (std::vector<int>{5, 5}));
    EXPECT_EQ(ShapeSlots[5].nclosed, 2);
    EXPECT_EQ(ShapeSlots[0].nclosed, 0);
}

TEST_F(TextTest, FailingCharacterAddsNothing) {
    SquareFont font;
    const PlaceTextResult r = PlaceText("A##A", "0", "0", font, false, false, 0, dmNone);
    EXPECT_EQ(r.failed, "##");
    EXPECT_EQ(r.failure, "The font has no character U+0023");
    ASSERT_EQ(Cgrp.size(), 2u);
    // The second A follows the first directly.
    EXPECT_DOUBLE_EQ(Cgrp[1].elements[0].p1.x, 1);
}

TEST_F(TextTest, StartThatIsNoNumberChangesNothing) {
    SquareFont font;
    Cgrp.push_back(GroupChain{});
    Cgrp[0].elements.resize(1);
    const Group before = Cgrp;
    EXPECT_THROW(PlaceText("A", "1a", "0", font, false, false, 0, dmNone), MorvError);
    EXPECT_THROW(PlaceText("A", "0", "", font, false, false, 0, dmNone), MorvError);
    EXPECT_EQ(Cgrp, before);
    EXPECT_TRUE(host.plots.empty());
}

// Text whose elements would pass the drawing's bound of 5,000,000 is
// refused before anything is placed (40,000 characters of a real font made
// 8,000,000 elements, 2.4 GB); each character's outline is read once.
TEST_F(TextTest, TextBeyondTheDrawingsBoundIsRefusedBeforeItIsPlaced) {
    struct CountingFont : SquareFont {
        GlyphOutline Glyph(char32_t code) override {
            ++reads;
            return SquareFont::Glyph(code);
        }
        int reads = 0;
    } font;
    Cgrp.push_back(GroupChain{});
    Cgrp[0].elements.resize(3);
    const Group before = Cgrp;
    // Three elements a single-stroke square, four a closed one: with the
    // drawing's 3, these are one and three too many.
    for (const auto& [count, singleStroke] : {std::pair{1666666, true}, std::pair{1250000, false}}) {
        const std::string text(static_cast<std::size_t>(count), 'A');
        try {
            PlaceText(text + " #", "0", "0", font, false, singleStroke, 0, dmNone);
            ADD_FAILURE() << count << " squares were placed";
        } catch (const MorvError& e) {
            EXPECT_EQ(e.Description(), std::string("The text would make ") + (singleStroke ? "4,999,998" : "5,000,000") +
                                           " elements, and the drawing holds 3: a drawing holds up to 5,000,000. "
                                           "The text is not placed.");
        }
        EXPECT_EQ(Cgrp, before);
        EXPECT_TRUE(host.plots.empty());
    }
    EXPECT_EQ(font.reads, 6);  // "A", " " and "#" once each, for each text
    // Within the bound the text is placed.
    const PlaceTextResult r = PlaceText(std::string(1000, 'A'), "0", "0", font, false, true, 0, dmNone);
    EXPECT_EQ(r.chains, 1000);
    EXPECT_EQ(Elements(Cgrp), 3003u);
}

TEST_F(TextTest, Utf8TextIsReadByCharacter) {
    EXPECT_EQ(DecodeText("A\xC3\xA9\xE2\x82\xAC"), (std::u32string{U'A', U'\u00E9', U'\u20AC'}));
    // A Latin-1 byte, an overlong "/", a surrogate half and a sequence cut
    // short are bytes, not characters.
    EXPECT_EQ(DecodeText("\xE9z\xC0\xAF\xED\xA0\x80\xE2\x82"),
              (std::u32string{kBadByte + 0xE9, U'z', kBadByte + 0xC0, kBadByte + 0xAF, kBadByte + 0xED, kBadByte + 0xA0,
                              kBadByte + 0x80, kBadByte + 0xE2, kBadByte + 0x82}));
}

TEST_F(TextTest, BytesThatAreNotUtf8AreReportedNotCut) {
    SquareFont font;
    const PlaceTextResult r = PlaceText("A\xE9" "A", "0", "0", font, false, false, 0, dmNone);
    EXPECT_EQ(r.failed, "\\xE9");
    EXPECT_EQ(r.failure, "The text holds a byte that is not UTF-8 (\\xE9)");
    // No replacement glyph is placed: the second A follows the first.
    ASSERT_EQ(Cgrp.size(), 2u);
    EXPECT_DOUBLE_EQ(Cgrp[1].elements[0].p1.x, 1);
}

// A font file's bytes: our own small font (tests/data/dxf/morv_fuzz_font.ttf,
// made by fuzz/make_truetype_seeds.py) opens and gives its outlines; bytes
// that are no font are refused, keeping nothing of the font engine.
TEST_F(TextTest, FontFromItsBytes) {
    std::ifstream f(std::string(MORV_TEST_DATA) + "/dxf/morv_fuzz_font.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    auto font = OpenFontData(bytes, 72);
    EXPECT_EQ(font->Glyph(U'A').contours.size(), 2u);  // a square with a square hole
    EXPECT_EQ(font->Glyph(U'%').contours.size(), 2u);  // two glyphs in one
    const PlaceTextResult r = PlaceText("Aa0", "0", "0", *font, true, false, 0, dmNone);
    EXPECT_EQ(r.chains, 4);
    EXPECT_TRUE(r.failed.empty());
    for (const std::string& junk : {std::string(), std::string("not a font"), bytes.substr(0, 100)})
        EXPECT_THROW(OpenFontData(junk, 72), MorvError);
    EXPECT_THROW(OpenFontData(bytes, 0), MorvError);
}

// A font whose glyph table runs past the end of its file is said to be
// damaged (its glyphs read as empty: the text placed nothing, unsaid).
TEST_F(TextTest, AFontWhoseTableRunsPastItsEndIsDamaged) {
    std::ifstream f(std::string(MORV_TEST_DATA) + "/dxf/morv_fuzz_font.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 804u);
    std::string damaged = bytes;
    // The third table of the directory is "glyf", at 508: 148 bytes long.
    ASSERT_EQ(damaged.substr(12 + 2 * 16, 4), "glyf");
    damaged[12 + 2 * 16 + 14] = '\x13';  // 0x1394: 5012 bytes long
    try {
        (void)OpenFontData(damaged, 72);
        ADD_FAILURE() << "a damaged font was opened";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description(), "The font is damaged: its table \"glyf\" runs past the end of the file (804 "
                                   "bytes).");
    }
}

// A glyph whose place in the glyph table lies past its end would be read as
// empty: the font is refused, naming the glyph, as text placed from it
// would be nothing.
TEST_F(TextTest, AFontWhoseGlyphStartsPastItsGlyphTableIsDamaged) {
    std::ifstream f(std::string(MORV_TEST_DATA) + "/dxf/morv_fuzz_font.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 804u);
    // The seventh table is "loca", at 492: six glyphs in halved offsets, the
    // glyph table ("glyf") 148 bytes long.
    ASSERT_EQ(bytes.substr(12 + 6 * 16, 4), "loca");
    EXPECT_NO_THROW((void)OpenFontData(bytes, 72));
    for (const auto& [entry, half] : {std::pair{4, 100}, std::pair{1, 75}}) {
        std::string damaged = bytes;
        damaged[492 + 2 * static_cast<std::size_t>(entry) + 1] = static_cast<char>(half);
        try {
            (void)OpenFontData(damaged, 72);
            ADD_FAILURE() << "a damaged font was opened";
        } catch (const MorvError& e) {
            EXPECT_EQ(e.Description(), "The font is damaged: its glyph " + std::to_string(entry) +
                                           " starts past the end of its glyph table (\"glyf\"), so it would place "
                                           "nothing.");
        }
    }
    // Past its end by nothing: the last glyph may end where the table does.
    std::string edge = bytes;
    edge[492 + 2 * 5 + 1] = static_cast<char>(74);  // glyph 5 starts at 148
    EXPECT_NO_THROW((void)OpenFontData(edge, 72));
}

// The real font engine on DejaVu Sans.
class DejaVuTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        d.family = "DejaVu Sans";
        d.pointSize = 72;  // an em of one inch
        if (FontFilePath(d).find("DejaVuSans.ttf") == std::string::npos)
            GTEST_SKIP() << "DejaVu Sans is not installed";
        font = OpenFont(d);
    }
    FontDesc d;
    std::unique_ptr<IGlyphSource> font;
};

// DejaVu Sans has 2048 design units to the em; its H stands 1493 high.
TEST_F(DejaVuTest, TextIsAsLargeAsItsPointSizeAtEverySize) {
    EXPECT_EQ(font->StandIn(), "");
    // 72 points: the em is 25.4 mm, as the panel's size label says.
    PlaceText("H", "0", "0", *font, true, false, 0, dmNone);
    ASSERT_EQ(Cgrp.size(), 1u);
    EXPECT_NEAR(Cgrp[0].maxy, 1493.0 / 2048 * 25.4, 1e-9);
    // Below one point the glyph still shrinks with the size.
    for (double size : {1.0, 0.5, 0.1}) {
        SCOPED_TRACE(size);
        d.pointSize = size;
        Cgrp.clear();
        PlaceText("H", "0", "0", *OpenFont(d), true, false, 0, dmNone);
        ASSERT_EQ(Cgrp.size(), 1u);
        EXPECT_NEAR(Cgrp[0].maxy, 1493.0 / 2048 * 25.4 * size / 72, 1e-12);
    }
}

TEST_F(DejaVuTest, AFontThatIsNotInstalledNamesItsStandIn) {
    d.family = "No Such Family Morv";
    const FontMatch m = MatchFont(d);
    ASSERT_FALSE(m.path.empty());
    EXPECT_TRUE(m.standIn);
    EXPECT_FALSE(m.family.empty());
    EXPECT_EQ(OpenFont(d)->StandIn(), m.family);
    // Asked for in other letter case, the installed family is itself.
    d.family = "dejavu sans";
    EXPECT_FALSE(MatchFont(d).standIn);
}

TEST_F(DejaVuTest, LetterOHasTwoClosedChains) {
    PlaceText("O", "0", "0", *font, false, false, 0, dmNone);
    ASSERT_EQ(Cgrp.size(), 2u);
    for (const GroupChain& c : Cgrp) {
        EXPECT_TRUE(c.closed);
        EXPECT_EQ(c.kind, ckClosed);
        EXPECT_GT(c.elements.size(), 16u);
    }
    // One outline inside the other, wound the other way round.
    EXPECT_NE(Cgrp[0].hand, Cgrp[1].hand);
    // The letter stands on the baseline, about 0.73 of the em tall.
    const double top = std::max(Cgrp[0].maxy, Cgrp[1].maxy);
    EXPECT_NEAR(top, 1494.0 / 2048, 0.02);
    EXPECT_NEAR(std::min(Cgrp[0].miny, Cgrp[1].miny), 0, 0.02);
}

TEST_F(DejaVuTest, SpaceAddsNoChainButAdvances) {
    const PlaceTextResult r = PlaceText(" ", "0", "0", *font, true, false, 0, dmNone);
    EXPECT_EQ(r.chains, 0);
    EXPECT_TRUE(Cgrp.empty());
    EXPECT_NEAR(r.endX, 651.0 / 2048 * 25.4, 1e-9);
}

TEST_F(DejaVuTest, SecondLetterStartsOneAdvanceOn) {
    PlaceText("A", "0", "0", *font, false, false, 0, dmNone);
    const Group a = Cgrp;
    Cgrp.clear();
    PlaceText("B", "0", "0", *font, false, false, 0, dmNone);
    const Group b = Cgrp;
    Cgrp.clear();
    const PlaceTextResult r = PlaceText("AB", "0", "0", *font, false, false, 0, dmNone);
    ASSERT_EQ(Cgrp.size(), a.size() + b.size());
    const double advanceA = 1401.0 / 2048;  // the font's advance width of "A"
    for (std::size_t i = 0; i < b.size(); ++i) {
        const GroupChain& placed = Cgrp[a.size() + i];
        ASSERT_EQ(placed.elements.size(), b[i].elements.size());
        for (std::size_t k = 0; k < placed.elements.size(); ++k) {
            EXPECT_NEAR(placed.elements[k].p1.x, b[i].elements[k].p1.x + advanceA, 1e-9);
            EXPECT_DOUBLE_EQ(placed.elements[k].p1.y, b[i].elements[k].p1.y);
        }
    }
    EXPECT_NEAR(r.endX, (1401.0 + 1405.0) / 2048, 1e-9);
    EXPECT_EQ(Elements(Cgrp), Elements(a) + Elements(b));
}

}  // namespace
}  // namespace morv::test
