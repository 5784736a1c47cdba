// Block inserts on the drawings of tests/data/dxf: blocks found whatever
// their order, inserts counted before they are expanded, arrays, and the
// inserts that are left out, each named; placement checked against an
// outside reader's where one is installed.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "dxf_fixture.h"

using namespace morv;
using namespace morv::test;

namespace {

namespace fs = std::filesystem;

std::size_t Elements(const Group& g) {
    std::size_t n = 0;
    for (const GroupChain& c : g) n += c.elements.size();
    return n;
}

// The straight elements of the group, each as its two ends (lesser first),
// to a millionth.
using Segment = std::array<long long, 4>;
std::multiset<Segment> Segments(const Group& g) {
    auto q = [](double v) { return std::llround(v * 1e6); };
    std::multiset<Segment> out;
    for (const GroupChain& c : g)
        for (const ChainElement& e : c.elements) {
            Segment s{q(e.p1.x), q(e.p1.y), q(e.p2.x), q(e.p2.y)};
            if (std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) s = {s[2], s[3], s[0], s[1]};
            out.insert(s);
        }
    return out;
}

}  // namespace

using BlockInsertTest = DxfImportTest;

// OUTER inserts MIDDLE, which inserts INNER twice, each defined after its
// user: four closed outlines of four segments.
TEST_F(BlockInsertTest, BlocksDefinedAfterTheirUsersArePlaced) {
    EXPECT_TRUE(ImportFile("forward_blocks.dxf").warnings.empty());
    ASSERT_EQ(Imported().size(), 4u);
    for (const GroupChain& c : Imported()) EXPECT_TRUE(c.closed);
    EXPECT_EQ(Elements(Imported()), 16u);
    // INNER's second copy: at (20, 5) in MIDDLE, which lies at (10, 10).
    bool found = false;
    for (const GroupChain& c : Imported()) found |= c.minx == 30 && c.miny == 15 && c.maxx == 40 && c.maxy == 25;
    EXPECT_TRUE(found);
}

// Nine blocks, each inserting the one before ten times: the insert of the
// top one would make a billion elements and is left out whole, named, before
// anything of it is expanded; the line beside it is imported.
TEST_F(BlockInsertTest, AnInsertPastTheLimitIsRefusedFromItsCount) {
    const DxfReport r = ImportFile("nested_inserts.dxf", 1);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].text,
              "INSERT of block \"B9\" left out: its 1,000,000,000 elements would pass the 5,000,000 one import makes");
    EXPECT_GT(r.warnings[0].firstLine, 0);
    ASSERT_EQ(Imported().size(), 1u);
    EXPECT_EQ(Elements(Imported()), 1u);
    // The same blocks never inserted are never expanded.
    EXPECT_TRUE(ImportFile("uninserted_blocks.dxf", 1).warnings.empty());
    EXPECT_EQ(Elements(Imported()), 1u);
}

// 3 columns by 2 rows of a square with a diagonal, spaced 20 and 15; the
// same turned a quarter at half size; and an array inside a block that is
// itself inserted mirrored.
TEST_F(BlockInsertTest, ArraysPlaceEveryCopy) {
    EXPECT_TRUE(ImportFile("array_inserts.dxf").warnings.empty());
    EXPECT_EQ(Elements(Imported()), (6 + 6 + 4) * 5u);
    const std::multiset<Segment> s = Segments(Imported());
    const long long M = 1000000;
    // The last copy of the first array: column 2, row 1.
    EXPECT_EQ(s.count(Segment{40 * M, 15 * M, 50 * M, 25 * M}), 1u);
    // Turned a quarter: the columns go up, the rows to the left; the square
    // is 5 wide. Column 1, row 2 lies at (200 - 2 * 8, 12).
    EXPECT_EQ(s.count(Segment{184 * M, 12 * M, 184 * M, 17 * M}), 1u);
    // Mirrored: the fourth copy of ROW's array lies 75 to the left of the
    // first, which starts on the insertion point and runs to the left.
    EXPECT_EQ(s.count(Segment{-85 * M, 100 * M, -75 * M, 100 * M}), 1u);
    EXPECT_EQ(s.count(Segment{-10 * M, 100 * M, 0, 100 * M}), 1u);
}

// Inserts that still place nothing say why, naming the block.
TEST_F(BlockInsertTest, InsertsLeftOutAreNamed) {
    const Pairs square = {{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "2"},
                          {20, "0"},          {10, "2"}, {20, "2"}, {10, "0"}, {20, "2"}};
    auto block = [&square](const std::string& name, int flags, const Pairs& more) {
        return Pairs{{0, "BLOCK"}, {2, name}, {70, std::to_string(flags)}} + square + more + Pairs{{0, "ENDBLK"}};
    };
    auto insert = [](const std::string& name) { return Pairs{{0, "INSERT"}, {2, name}, {10, "0"}, {20, "0"}}; };
    const Pairs blocks = block("ANON", 1, {}) + block("SELF", 0, insert("OTHER")) + block("OTHER", 0, insert("SELF"));
    drawing = Open(Drawing(insert("MISSING") + insert("ANON") + insert("SELF"), blocks));
    DXFEntityMask = 15;
    const DxfReport r = ProcessDXF(0, drawing, "1", hooks);
    std::set<std::string> texts;
    for (const DxfWarning& w : r.warnings) texts.insert(w.text);
    EXPECT_EQ(texts, (std::set<std::string>{
                         "INSERT of block \"MISSING\", which the drawing does not define, left out",
                         "INSERT of block \"ANON\", an anonymous block or external reference, left out",
                         "INSERT of block \"SELF\" inside the block itself left out",
                         "Element drawn twice (the same geometry, either way round): the copy was left out",
                     }));
    // SELF and the OTHER inside it are placed once each, on top of one
    // another: the copy is left out as drawn twice.
    EXPECT_EQ(Imported().size(), 1u);

    // Blocks nested past the limit.
    Pairs deep = block("D0", 0, {});
    for (int k = 1; k <= kMaxBlockNesting + 5; ++k)
        deep = deep + Pairs{{0, "BLOCK"}, {2, "D" + std::to_string(k)}, {70, "0"}} + insert("D" + std::to_string(k - 1)) +
               Pairs{{0, "ENDBLK"}};
    drawing = Open(Drawing(insert("D" + std::to_string(kMaxBlockNesting + 5)), deep));
    const DxfReport d = ProcessDXF(0, drawing, "1", hooks);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_NE(d.warnings[0].text.find("nested more than 100 blocks deep left out"), std::string::npos);
}

// An outside reader expands the same inserts (arrays, nesting, forward
// references, turning, scaling, mirroring) to the same lines.
TEST_F(BlockInsertTest, PlacedAsAnOutsideReaderPlacesThem) {
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (std::system((std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    const std::string script =
        "import sys, ezdxf\n"
        "def expand(e):\n"
        "    if e.dxftype() == 'INSERT':\n"
        "        for copy in (e.multi_insert() if e.mcount > 1 else [e]):\n"
        "            for v in copy.virtual_entities():\n"
        "                yield from expand(v)\n"
        "    else:\n"
        "        yield e\n"
        "for path in sys.argv[1:]:\n"
        "    print('file')\n"
        "    for top in ezdxf.readfile(path).modelspace():\n"
        "        for e in expand(top):\n"
        "            if e.dxftype() == 'LINE':\n"
        "                print(*(round(v * 1e6) for v in (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)))\n"
        "            elif e.dxftype() == 'LWPOLYLINE':\n"
        "                p = [v[:2] for v in e.get_points()]\n"
        "                for a, b in zip(p, p[1:] + p[:1]):\n"
        "                    print(*(round(v * 1e6) for v in (*a, *b)))\n";
    const fs::path dir = fs::temp_directory_path() / ("morv_blocks_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WriteFileReplacing((dir / "expand.py").string(), script);
    const std::vector<std::string> names = {"array_inserts.dxf", "forward_blocks.dxf"};
    std::string command = std::string(python) + " " + (dir / "expand.py").string();
    for (const std::string& name : names) command += " " + DataFile(name);
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // One set of segments a file, each begun by a line "file".
    std::vector<std::multiset<Segment>> outside;
    char word[16];
    Segment s{};
    while (std::fscanf(p, "%15s", word) == 1) {
        if (std::string(word) == "file") {
            outside.emplace_back();
            continue;
        }
        s[0] = std::atoll(word);
        if (outside.empty() || std::fscanf(p, "%lld %lld %lld", &s[1], &s[2], &s[3]) != 3) break;
        if (std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) s = {s[2], s[3], s[0], s[1]};
        outside.back().insert(s);
    }
    EXPECT_EQ(pclose(p), 0);
    ASSERT_EQ(outside.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ImportFile(names[i]);
        EXPECT_EQ(Segments(Imported()), outside[i]);
    }
    fs::remove_all(dir);
}

// A block of one line among many points, with only lines wanted, makes one
// element a copy but takes the time of them all: its copies count against
// the same limit.
TEST_F(BlockInsertTest, EntitiesGoneThroughCountToo) {
    Pairs block = Pairs{{0, "BLOCK"}, {2, "P"}, {70, "0"}} + LinePairs(0, 0, 1, 0);
    for (int k = 0; k < 100; ++k) block = block + Pairs{{0, "POINT"}, {10, std::to_string(k)}, {20, "5"}};
    block = block + Pairs{{0, "ENDBLK"}};
    hooks.maxElements = 1000;
    const Pairs array = {{0, "INSERT"}, {2, "P"}, {10, "0"}, {20, "0"}, {70, "20"}, {71, "1"}, {44, "2"}, {45, "0"}};
    const DxfReport r = Import(Drawing(array, block), "1", 1);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].text, "INSERT of block \"P\" left out: placing it would go through 2,020 entities, more than "
                                  "the 1,000 one import goes through");
    EXPECT_TRUE(Imported().empty());
    // Nine copies go through 909.
    const Pairs fewer = {{0, "INSERT"}, {2, "P"}, {10, "0"}, {20, "0"}, {70, "9"}, {71, "1"}, {44, "2"}, {45, "0"}};
    EXPECT_TRUE(Import(Drawing(fewer, block), "1", 1).warnings.empty());
    EXPECT_EQ(Imported().size(), 9u);
}
