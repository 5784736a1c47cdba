#include <unistd.h>

#include <bit>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/tracer.h"
#include "dxf_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

const Pairs kLayers = {{0, "SECTION"}, {2, "TABLES"},  {0, "TABLE"}, {2, "LAYER"},  {70, "2"},
                       {0, "LAYER"},   {2, "Walls"},   {70, "0"},   {0, "LAYER"},  {2, "walls"},
                       {0, "LAYER"},   {2, "DOORS"},   {0, "ENDTAB"}, {0, "ENDSEC"}};

}  // namespace

using DxfReaderTest = DxfTest;

TEST_F(DxfReaderTest, LineEndingsBlanksAndCaseGiveOneModel) {
    const Pairs body = kLayers + Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + LinePairs(1, 2, 3, 4, "walls") +
                       Pairs{{0, "ENDSEC"}, {0, "EOF"}};
    const DxfFile crlf = Open(PairText(body, "\r\n"));
    ASSERT_EQ(crlf.entities.size(), 1u);
    EXPECT_EQ(crlf.LayerOf(crlf.entities[0]), "WALLS");
    EXPECT_EQ(crlf.entities[0].p2, (DxfPoint{3, 4}));
    // Two LAYER entries differing in case give one layer.
    ASSERT_EQ(crlf.layers.size(), 2u);
    EXPECT_EQ(crlf.layers[0].name, "WALLS");
    EXPECT_EQ(crlf.layers[1].name, "DOORS");

    EXPECT_EQ(Open(PairText(body, "\n")), crlf);
    EXPECT_EQ(Open(PairText(body, "\r")), crlf);
    std::string loose = "  0\r\nsection\r\n  2\r\nentities\r\n  0\r\nline\r\n  8\r\n walls \r\n 10\r\n1\r\n 20\r\n2\r\n"
                        " 11\r\n3\r\n 21\r\n4\r\n  0\r\nendsec\r\n  0\r\neof\r\n";
    DxfFile l = Open(loose);
    ASSERT_EQ(l.entities.size(), 1u);
    EXPECT_EQ(l.entities[0].line, 5u);
    l.entities[0].line = crlf.entities[0].line;
    EXPECT_EQ(l.entities[0], crlf.entities[0]);
}

TEST_F(DxfReaderTest, EntityNamesOnlyAtGroupCodeZero) {
    // A TEXT whose string is LINE, on a layer named ARC, and a layer named
    // LINE holding a real line.
    const Pairs text = {{0, "TEXT"}, {8, "ARC"}, {10, "0"}, {20, "0"}, {40, "2.5"}, {1, "LINE"}, {0, "LINE"},
                        {8, "LINE"}, {10, "5"},  {20, "5"}, {11, "6"}, {21, "6"}};
    const DxfFile f = Open(Drawing(text));
    ASSERT_EQ(f.entities.size(), 1u);
    EXPECT_EQ(f.entities[0].type, DxfType::Line);
    EXPECT_EQ(f.LayerOf(f.entities[0]), "LINE");
    EXPECT_EQ(f.entities[0].p1, (DxfPoint{5, 5}));
    EXPECT_TRUE(Warned("TEXT entities are not imported"));
}

TEST_F(DxfReaderTest, LwPolylineVerticesAreCountedAndBulgesStayWithTheirVertex) {
    const Pairs lw = {{0, "LWPOLYLINE"}, {90, "7"}, {70, "1"}, {10, "0"},  {20, "0"},  {10, "10"},
                      {20, "0"},         {42, "0.5"}, {10, "10"}, {20, "5"}, {0, "POINT"}, {10, "1"}, {20, "1"}};
    const DxfFile f = Open(Drawing(lw));
    ASSERT_EQ(f.entities.size(), 2u);
    const DxfEntity& e = f.entities[0];
    const std::span<const DxfVertex> v = f.VerticesOf(e);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], (DxfVertex{0, 0, 0}));
    EXPECT_EQ(v[1], (DxfVertex{10, 0, 0.5}));
    EXPECT_EQ(v[2], (DxfVertex{10, 5, 0}));
    EXPECT_EQ(e.flags, 1);
    EXPECT_TRUE(Warned("group code 90"));
}

TEST_F(DxfReaderTest, AValueThatIsNotANumberSkipsItsEntityOnly) {
    for (const char* bad : {"1,5,0", "1,5.0", ",", "abc", "nan", "inf", "1e999", "0x10", ""}) {
        SCOPED_TRACE(bad);
        const Pairs p = LinePairs(0, 0, 1, 1) + Pairs{{0, "LINE"}, {10, bad}, {20, "0"}, {11, "1"}, {21, "1"}} +
                        LinePairs(2, 2, 3, 3);
        const DxfFile f = Open(Drawing(p));
        ASSERT_EQ(f.entities.size(), 2u);
        EXPECT_EQ(f.entities[1].p1, (DxfPoint{2, 2}));
        EXPECT_TRUE(Warned("LINE with a value that is not a number left out"));
    }
    // A value the conversion does not use does not matter.
    EXPECT_EQ(Open(Drawing(LinePairs(0, 0, 1, 1) + Pairs{{39, "thick"}})).entities.size(), 1u);
    // A decimal comma, as some programs write it, is read as the point.
    const DxfFile f = Open(Drawing(Pairs{{0, "LINE"}, {10, "1,5"}, {20, "-0,25"}, {11, "12,"}, {21, "2,5e1"},
                                         {0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "0,125"}}));
    ASSERT_EQ(f.entities.size(), 2u);
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(f.entities[0].p1, (DxfPoint{1.5, -0.25}));
    EXPECT_EQ(f.entities[0].p2, (DxfPoint{12, 25}));
    EXPECT_EQ(f.entities[1].radius, 0.125);
}

TEST_F(DxfReaderTest, LayersMissingFromTheTableAreAdded) {
    const DxfFile f = Open(Drawing(LinePairs(0, 0, 1, 1, "Cut") + LinePairs(1, 1, 2, 2, "0")));
    ASSERT_EQ(f.layers.size(), 2u);
    EXPECT_EQ(f.layers[0].name, "CUT");
    EXPECT_EQ(f.layers[1].name, "0");
    EXPECT_TRUE(f.entities[0].visible);
    EXPECT_TRUE(f.entities[1].visible);
}

TEST_F(DxfReaderTest, BlocksAreReadAsPairs) {
    const Pairs blocks = Pairs{{0, "BLOCK"}, {8, "0"}, {2, "Frame"}, {70, "0"}, {10, "1"}, {20, "2"}, {3, "Frame"}} +
                         LinePairs(0, 0, 1, 0, "Parts") +
                         Pairs{{0, "ENDBLK"}, {0, "BLOCK"}, {2, "*Model_Space"}, {70, "0"}} + LinePairs(0, 0, 5, 5) +
                         Pairs{{0, "ENDBLK"}};
    const DxfFile f = Open(Drawing({}, blocks));
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_EQ(f.blocks[0].name, "FRAME");
    EXPECT_EQ(f.blocks[0].base, (DxfPoint{1, 2}));
    ASSERT_EQ(f.blocks[0].entities.size(), 1u);
    EXPECT_TRUE(f.blocks[0].entities[0].visible);
    EXPECT_EQ(f.LayerOf(f.blocks[0].entities[0]), "PARTS");
}

TEST_F(DxfReaderTest, SplinesAreCountedAndSummedUpInOneBox) {
    const Pairs p = {{0, "SPLINE"}, {70, "8"}, {10, "0"}, {20, "0"}, {0, "SPLINE"}, {10, "1"}, {20, "1"},
                     {0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "0"}};
    const DxfFile f = Open(Drawing(p));
    EXPECT_TRUE(f.entities.empty());
    EXPECT_EQ(report.splineCount, 2);
    const DxfSummary s = ImportSummary(report);
    EXPECT_EQ(s.title, "DXF Version");
    EXPECT_EQ(s.text.substr(0, s.text.find("\r\n")), "Warning! There were 2 splines found in the DXF file.");
    EXPECT_NE(s.text.find("CIRCLE with a radius of 0 or less left out (1 time, at line"), std::string::npos);
    EXPECT_TRUE(ImportSummary(DxfReport{}).text.empty());
}

TEST_F(DxfReaderTest, BinaryAndSectionlessFilesAreRefused) {
    DxfReport r;
    EXPECT_THROW(ReadDxf(std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), r), MorvError);
    EXPECT_THROW(ReadDxf("0\nLINE\n10\n1\n", r), MorvError);
    EXPECT_THROW(ReadDxf("", r), MorvError);
    EXPECT_THROW(ReadDxf("hello\nworld\n", r), MorvError);
}

TEST_F(DxfReaderTest, ABrokenGroupCodeStopsReadingKeepingWhatWasRead) {
    const std::string text = PairText(Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + LinePairs(0, 0, 1, 1)) +
                             "0\nLINE\nten\n5\n" + PairText(LinePairs(2, 2, 3, 3));
    const DxfFile f = Open(text);
    ASSERT_EQ(f.entities.size(), 1u);
    EXPECT_TRUE(Warned("damaged"));
}

// Numbers read exactly as the standard library reads them, to the bit,
// whatever their digits, sign and point.
TEST_F(DxfReaderTest, NumbersReadToTheBit) {
    std::vector<std::string> texts = {"0", "-0", "-0.0", "0.1", "0.3", "7.5", "-12.125", "1e-5", "+2.5", ".5", "5."};
    for (const char* wide : {"1.0000000000000002", "123456789012345", "1234567890123456", "9007199254740993",
                             "0.000000000000001", "99999999999999.9", "00000000000000001.25"})
        texts.push_back(wide);
    std::mt19937_64 random(7);
    for (int k = 0; k < 3000; ++k) {
        std::string digits = std::to_string(random() % 1000000000000000ull);
        const std::size_t point = random() % (digits.size() + 1);
        if (point > 0 && point < digits.size()) digits.insert(point, ".");
        texts.push_back(k % 2 ? "-" + digits : digits);
    }
    Pairs lines;
    for (const std::string& t : texts) lines.insert(lines.end(), {{0, "POINT"}, {10, t}, {20, "0"}});
    const DxfFile f = Open(Drawing(lines));
    ASSERT_EQ(f.entities.size(), texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string_view t = texts[k];
        if (t[0] == '+') t.remove_prefix(1);
        double expected = 0;
        std::from_chars(t.data(), t.data() + t.size(), expected);
        EXPECT_EQ(std::bit_cast<uint64_t>(f.entities[k].p1.x), std::bit_cast<uint64_t>(expected)) << texts[k];
    }
}

// A group code is a whole number in the C locale, blanks around it
// allowed, however many digits it is written with; anything else on a code
// line is damage.
TEST_F(DxfReaderTest, GroupCodesAreWholeNumbersOfAnyLength) {
    for (const char* ten : {"10", " 10", "010", "0010", "00010", "\t10 "}) {
        SCOPED_TRACE(ten);
        const std::string text = PairText(Pairs{{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {1071, "7"}}) + ten +
                                 "\n5\n-1\nX\n20\n6\n0\nENDSEC\n0\nEOF\n";
        const DxfFile f = Open(text);
        ASSERT_EQ(f.entities.size(), 1u);
        EXPECT_EQ(f.entities[0].p1, (DxfPoint{5, 6}));
        EXPECT_TRUE(report.Empty());
    }
    for (const char* code : {"+10", "1e1", "10a", "1 0", "-", "2147483648", "99999"}) {
        SCOPED_TRACE(code);
        const std::string text = PairText(Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + LinePairs(0, 0, 1, 1)) +
                                 "0\nLINE\n" + code + "\n5\n" +
                                 PairText(LinePairs(2, 2, 3, 3) + Pairs{{0, "ENDSEC"}, {0, "EOF"}});
        const DxfFile f = Open(text);
        const bool whole = std::string_view(code) == "99999";  // a code no entity uses, passed over
        EXPECT_EQ(Warned("damaged"), !whole);
        EXPECT_EQ(f.entities.back().p1, (whole ? DxfPoint{2, 2} : DxfPoint{0, 0}));
    }
}

// Every prefix of a drawing reads without hanging: what stands before the
// cut is kept, an entity cut short is left out.
TEST_F(DxfReaderTest, TruncatedFilesReturnWhatTheyRead) {
    const std::string full =
        Drawing(LinePairs(0, 0, 1, 0) + ArcPairs(1, 1, 1, 270, 90) +
                    Pairs{{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "4"}, {20, "0"}},
                {{0, "BLOCK"}, {2, "B"}, {70, "0"}, {0, "POINT"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"}});
    std::size_t entitiesSeen = 0;
    for (std::size_t n = 0; n <= full.size(); ++n) {
        DxfReport r;
        try {
            const DxfFile f = ReadDxf(std::string_view(full).substr(0, n), r);
            EXPECT_LE(f.entities.size(), 3u);
            EXPECT_GE(f.entities.size(), entitiesSeen > 0 ? entitiesSeen - 1 : 0);
            entitiesSeen = std::max(entitiesSeen, f.entities.size());
            if (n < full.rfind("ENDSEC")) {
                EXPECT_FALSE(r.warnings.empty()) << n;
            }
        } catch (const MorvError&) {
            EXPECT_LT(n, full.find("SECTION") + 7);  // only before the first section is complete
        }
    }
    EXPECT_EQ(entitiesSeen, 3u);
}

// Past the most entities and vertices one drawing may hold, the drawing is
// refused before it is read on.
TEST_F(DxfReaderTest, DrawingsPastTheLimitAreRefused) {
    const std::string lines = Drawing(LinePairs(0, 0, 1, 0) + LinePairs(1, 0, 2, 0) + LinePairs(2, 0, 3, 0));
    DxfReport r;
    EXPECT_EQ(ReadDxf(lines, r, 3).entities.size(), 3u);
    try {
        ReadDxf(lines, r, 2);
        FAIL() << "not refused";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description(), "The drawing holds more than 2 entities, polyline vertices and layers, more than "
                                   "one import can hold. Split it into smaller drawings.");
    }
    // Its count grouped as the byte count beside it is (5,000,000 beside
    // 223,788,036 bytes).
    Pairs many;
    for (int i = 0; i < 1001; ++i) many = many + LinePairs(i, 0, i + 1, 0);
    try {
        ReadDxf(Drawing(many), r, 1000);
        FAIL() << "not refused";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Description().rfind("The drawing holds more than 1,000 entities,", 0), 0u) << e.Description();
    }
    // Vertices count while they are read.
    Pairs lw = {{0, "LWPOLYLINE"}, {90, "40"}};
    for (int k = 0; k < 40; ++k) lw = lw + Pairs{{10, std::to_string(k)}, {20, "0"}};
    EXPECT_THROW(ReadDxf(Drawing(lw), r, 30), MorvError);
    // So do the entries of the layer table: each is held and listed as an
    // entity is.
    Pairs table = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}};
    for (const char* name : {"A", "B", "C", "c"}) table = table + Pairs{{0, "LAYER"}, {2, name}, {70, "0"}};
    table = table + Pairs{{0, "ENDTAB"}, {0, "ENDSEC"}};
    const std::string layered = PairText(table) + Drawing(LinePairs(0, 0, 1, 0, "A"));
    EXPECT_EQ(ReadDxf(layered, r, 5).layers.size(), 3u);
    EXPECT_THROW(ReadDxf(layered, r, 4), MorvError);
}

// The model is sized from a first look over the file: it holds room for
// each entity it keeps (a POLYLINE's VERTEX entities are vertices, not
// entities) and each polyline vertex, and none for the codes 10 of other
// entities.
TEST_F(DxfReaderTest, TheModelHoldsNoRoomItWillNotFill) {
    auto vertex = [](int x, int y) { return Pairs{{0, "VERTEX"}, {10, std::to_string(x)}, {20, std::to_string(y)}}; };
    const Pairs poly = Pairs{{0, "POLYLINE"}, {70, "1"}, {10, "0"}, {20, "0"}} + vertex(0, 0) + vertex(10, 0) +
                       vertex(10, 10) + Pairs{{0, "SEQEND"}};
    const Pairs lw = {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}};
    const Pairs arc = {{0, "ARC"}, {10, "1"}, {20, "1"}, {40, "2"}, {50, "0"}, {51, "90"}};
    DxfReport r;
    const DxfFile f = ReadDxf(Drawing(LinePairs(0, 0, 1, 1) + poly + lw + arc + LinePairs(2, 2, 3, 3)), r);
    ASSERT_EQ(f.entities.size(), 5u);
    ASSERT_EQ(f.vertices.size(), 5u);
    EXPECT_EQ(f.entities.capacity(), 5u);
    EXPECT_EQ(f.vertices.capacity(), 5u);
    // Nothing to reserve for a drawing of lines alone.
    EXPECT_EQ(ReadDxf(Drawing(LinePairs(0, 0, 1, 1)), r).vertices.capacity(), 0u);
}

// Older drawings write names in Windows-1252: they are read as such, so
// every name is UTF-8.
TEST_F(DxfReaderTest, NamesThatAreNotUtf8AreReadAsWindows1252) {
    const DxfFile f = Open(Drawing(LinePairs(0, 0, 1, 1, "C\xF4t\xE9") + LinePairs(0, 0, 2, 2, "C\xC3\xB4t\xC3\xA9") +
                                   Pairs{{0, "TEXT\x80"}, {1, "x"}}));
    ASSERT_EQ(f.layers.size(), 1u);
    EXPECT_EQ(f.layers[0].name, "C\xC3\xB4T\xC3\xA9");
    EXPECT_TRUE(Warned("TEXT\xE2\x82\xAC entities are not imported"));
}

// A POLYLINE takes its own VERTEX entities along: when one is left out, its
// vertices go with it instead of lengthening the polyline before it.
TEST_F(DxfReaderTest, APolylineLeftOutTakesItsVerticesAlong) {
    auto vertex = [](int x, int y) { return Pairs{{0, "VERTEX"}, {10, std::to_string(x)}, {20, std::to_string(y)}}; };
    const Pairs good = Pairs{{0, "POLYLINE"}, {70, "1"}} + vertex(0, 0) + vertex(10, 0) + vertex(10, 10) +
                       Pairs{{0, "SEQEND"}};
    const Pairs bad = Pairs{{0, "POLYLINE"}, {70, "x"}} + vertex(50, 50) + vertex(60, 60) + Pairs{{0, "SEQEND"}};
    EXPECT_EQ(Convert(Drawing(good + bad), 1).size(), 3u);
    EXPECT_TRUE(Warned("POLYLINE with a value that is not a number left out"));
    // A paper-space polyline, and a polyline whose SEQEND is missing.
    const Pairs open = Pairs{{0, "POLYLINE"}, {70, "0"}} + vertex(0, 0) + vertex(5, 0);
    EXPECT_EQ(Convert(Drawing(open + LinePairs(7, 7, 8, 8)), 1).size(), 2u);
}

// A file is read in pieces: what it holds reads the same whatever its line
// ends and wherever a piece ends, a CR LF split between two pieces
// included.
TEST_F(DxfReaderTest, FilesReadInPiecesReadAsTheirText) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("morv_pieces_" + std::to_string(::getpid()) + ".dxf");
    constexpr std::size_t kPiece = std::size_t{1} << 18;
    Pairs lines;
    for (int k = 0; k < 9000; ++k) {
        const Pairs line = LinePairs(k, 0, k + 0.5, 1, k % 2 ? "A" : "B");
        lines.insert(lines.end(), line.begin(), line.end());
    }
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(static_cast<int>(eol[0]));
        // A comment whose length puts a line end right at the end of the
        // first piece.
        auto textWith = [&](std::size_t pad) {
            return "\xEF\xBB\xBF" + PairText(Pairs{{999, std::string(pad, 'x')}, {0, "SECTION"}, {2, "ENTITIES"}} +
                                               lines + Pairs{{0, "ENDSEC"}, {0, "EOF"}},
                                           eol);
        };
        const std::string unpadded = textWith(0);
        std::size_t pad = 0;
        while (unpadded[kPiece - 1 - pad] != eol[0]) ++pad;
        const std::string text = textWith(pad);
        ASSERT_EQ(text[kPiece - 1], eol[0]);
        WriteFileReplacing(path.string(), text);
        DxfFile read;
        const DxfReport r = ImportDXF(path.string(), read);
        EXPECT_TRUE(r.Empty());
        DxfReport whole;
        EXPECT_EQ(read, ReadDxf(text, whole));
        EXPECT_EQ(read.entities.size(), 9000u);
        // The first look over the file counts every entity, wherever a
        // piece ends (to it a text of CRs alone is one line).
        if (std::string_view(eol) == "\r") continue;
        for (std::size_t more = 0; more < 40; more += 2) {
            std::string moved = text;
            moved.insert(3 + 3 + std::string_view(eol).size(), more, 'x');  // into the comment
            std::ofstream(path, std::ios::binary | std::ios::trunc) << moved;
            DxfFile again;
            ImportDXF(path.string(), again);
            EXPECT_EQ(again.entities.capacity(), 9000u) << more;
        }
    }
    // Its progress: piece by piece over both passes, each step further on,
    // to the whole of twice the file's size; the same drawing read.
    {
        const std::string text = PairText(Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + lines + Pairs{{0, "ENDSEC"}, {0, "EOF"}});
        WriteFileReplacing(path.string(), text);
        std::vector<std::pair<uint64_t, uint64_t>> told;
        DxfFile read;
        ImportDXF(path.string(), read, kMaxDxfItems, [&](uint64_t done, uint64_t total) { told.emplace_back(done, total); });
        DxfReport whole;
        EXPECT_EQ(read, ReadDxf(text, whole));
        ASSERT_GE(told.size(), 2 * (text.size() / kPiece));
        for (std::size_t k = 0; k < told.size(); ++k) {
            EXPECT_EQ(told[k].second, 2 * text.size());
            if (k > 0) {
                EXPECT_GT(told[k].first, told[k - 1].first) << k;
            }
        }
        EXPECT_EQ(told.back().first, 2 * text.size());
    }
    WriteFileReplacing(path.string(), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
    DxfFile kept = Open(Drawing(LinePairs(0, 0, 1, 1)));
    EXPECT_THROW(ImportDXF(path.string(), kept), MorvError);
    EXPECT_EQ(kept.entities.size(), 1u);
    fs::remove(path);
}
