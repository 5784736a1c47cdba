#pragma once
// Generated DXF drawings for the DXF benchmarks, written once into the
// build's bench folder:
//   r2000 N  an R2000 (AC1015) drawing of many small parts, as a CAD program
//            writes it (handles, subclass markers): each part an outline of
//            two LINEs, an ARC and an open LWPOLYLINE with a bulge, around a
//            closed LWPOLYLINE slot with two half-circle bulges (five
//            entities, ten elements), laid out on a grid;
//   lines N  an R12 drawing of N separate LINEs on a grid, nothing else;
//   polylines N  N separate LWPOLYLINEs of two segments (an L) on a grid;
//   randomlines N, randompolylines N  the same LINEs and LWPOLYLINEs, each
//            at a random place and turned a random way, over the square
//            the grid of N would fill (the same seed every time);
//   chain N  one open LWPOLYLINE of N vertices, running to and fro across
//            a grid;
//   layers N  a layer table of N layers, and N POINTs, each on its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

namespace morv::bench {

inline std::string Num(double v) {
    char buf[32];
    if (v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.1f", v);
    else std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

class DxfText {
public:
    void Pair(int code, const std::string& value) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%3d", code);
        text_ += buf;
        text_ += "\r\n";
        text_ += value;
        text_ += "\r\n";
    }
    void Pair(int code, double value) { Pair(code, Num(value)); }
    void Pairs(std::initializer_list<std::pair<int, const char*>> pairs) {
        for (const auto& [code, value] : pairs) Pair(code, value);
    }
    void Entity(const char* kind, const char* subclass) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", handle_++);
        Pair(0, kind);
        Pair(5, handle);
        Pair(330, "1F");
        Pair(100, "AcDbEntity");
        Pair(8, "PARTS");
        Pair(100, subclass);
    }
    std::string& Text() { return text_; }

private:
    std::string text_;
    unsigned handle_ = 0x100;
};

inline std::string R2000Drawing(std::size_t entities) {
    DxfText d;
    const std::size_t parts = std::max<std::size_t>(1, entities / 5);
    d.Text().reserve(parts * 900);
    d.Pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSUNITS"}, {70, "4"},
             {0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {100, "AcDbSymbolTable"},
             {70, "2"}});
    for (const char* name : {"0", "PARTS"})
        d.Pairs({{0, "LAYER"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, name}, {70, "0"},
                 {62, "7"}, {6, "CONTINUOUS"}});
    d.Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}});
    for (const char* name : {"*Model_Space", "*Paper_Space"})
        d.Pairs({{0, "BLOCK"}, {8, "0"}, {100, "AcDbBlockBegin"}, {2, name}, {70, "0"}, {10, "0.0"}, {20, "0.0"},
                 {0, "ENDBLK"}});
    d.Pair(0, "ENDSEC");
    d.Pair(0, "SECTION");
    d.Pair(2, "ENTITIES");
    const auto columns = static_cast<std::size_t>(std::max(1.0, std::sqrt(static_cast<double>(parts))));
    for (std::size_t p = 0; p < parts; ++p) {
        const double ox = static_cast<double>(p % columns) * 12.5, oy = static_cast<double>(p / columns) * 7.5;
        d.Entity("LINE", "AcDbLine");
        d.Pair(10, ox), d.Pair(20, oy), d.Pair(30, 0.0), d.Pair(11, ox + 8), d.Pair(21, oy), d.Pair(31, 0.0);
        d.Entity("ARC", "AcDbCircle");
        d.Pair(10, ox + 8), d.Pair(20, oy + 2), d.Pair(30, 0.0), d.Pair(40, 2.0);
        d.Pair(100, "AcDbArc"), d.Pair(50, 270.0), d.Pair(51, 90.0);
        d.Entity("LINE", "AcDbLine");
        d.Pair(10, ox + 8), d.Pair(20, oy + 4), d.Pair(30, 0.0), d.Pair(11, ox), d.Pair(21, oy + 4), d.Pair(31, 0.0);
        struct V {
            double x, y, bulge;
        };
        auto polyline = [&](int flags, std::initializer_list<V> vs) {
            d.Entity("LWPOLYLINE", "AcDbPolyline");
            d.Pair(90, "4"), d.Pair(70, std::to_string(flags)), d.Pair(43, 0.0);
            for (const V& v : vs) {
                d.Pair(10, ox + v.x), d.Pair(20, oy + v.y);
                if (v.bulge != 0) d.Pair(42, v.bulge);
            }
        };
        polyline(0, {{0, 4, 0}, {0, 3, -0.4}, {0, 1, 0}, {0, 0, 0}});
        polyline(1, {{2, 1.5, 0}, {6, 1.5, 1}, {6, 2.5, 0}, {2, 2.5, 1}});
    }
    d.Pair(0, "ENDSEC");
    d.Pair(0, "SECTION");
    d.Pair(2, "OBJECTS");
    d.Pair(0, "DICTIONARY");
    d.Pair(5, "C");
    d.Pair(100, "AcDbDictionary");
    d.Pair(0, "ENDSEC");
    d.Pair(0, "EOF");
    return std::move(d.Text());
}

// An R12 ENTITIES section of n entities laid on a grid: `entity` writes the
// one at (x, y) into a buffer of 192 bytes.
template <class Entity>
std::string GridDrawing(std::size_t n, std::size_t bytesEach, const Entity& entity) {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    s.reserve(n * bytesEach);
    const auto columns = static_cast<std::size_t>(std::max(1.0, std::sqrt(static_cast<double>(n))));
    char buf[192];
    for (std::size_t i = 0; i < n; ++i) {
        entity(buf, sizeof buf, static_cast<double>(i % columns), static_cast<double>(i / columns));
        s += buf;
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

inline std::string LinesDrawing(std::size_t lines) {
    return GridDrawing(lines, 40, [](char* buf, std::size_t size, double x, double y) {
        std::snprintf(buf, size, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", x, y, x + 0.5, y);
    });
}

inline std::string PolylinesDrawing(std::size_t polylines) {
    return GridDrawing(polylines, 90, [](char* buf, std::size_t size, double x, double y) {
        std::snprintf(buf, size, "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n%g\n20\n%g\n10\n%g\n20\n%g\n10\n%g\n20\n%g\n",
                      x, y, x + 0.5, y, x + 0.5, y + 0.5);
    });
}

// An R12 ENTITIES section of n entities laid at random over the square
// the grid of n fills: `entity` writes the one at (x, y), turned by the
// angle whose cosine and sine are c and s, into a buffer of 192 bytes.
template <class Entity>
std::string RandomDrawing(std::size_t n, std::size_t bytesEach, const Entity& entity) {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    s.reserve(n * bytesEach);
    const double side = std::max(1.0, std::sqrt(static_cast<double>(n)));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // splitmix64: the same drawing on every machine.
    auto unit = [&state] {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
    };
    char buf[192];
    for (std::size_t i = 0; i < n; ++i) {
        const double x = unit() * side, y = unit() * side, a = unit() * 2 * M_PI;
        entity(buf, sizeof buf, x, y, std::cos(a), std::sin(a));
        s += buf;
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

inline std::string RandomLinesDrawing(std::size_t lines) {
    return RandomDrawing(lines, 60, [](char* buf, std::size_t size, double x, double y, double c, double s) {
        std::snprintf(buf, size, "0\nLINE\n8\n0\n10\n%.6f\n20\n%.6f\n11\n%.6f\n21\n%.6f\n", x, y, x + 0.5 * c,
                      y + 0.5 * s);
    });
}

inline std::string RandomPolylinesDrawing(std::size_t polylines) {
    return RandomDrawing(polylines, 120, [](char* buf, std::size_t size, double x, double y, double c, double s) {
        std::snprintf(buf, size,
                      "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n",
                      x, y, x + 0.5 * c, y + 0.5 * s, x + 0.5 * (c - s), y + 0.5 * (s + c));
    });
}

inline std::string ChainDrawing(std::size_t vertices) {
    std::string s = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(vertices) + "\n70\n0\n";
    s.reserve(vertices * 20);
    const auto columns = static_cast<std::size_t>(std::max(1.0, std::sqrt(static_cast<double>(vertices))));
    char buf[64];
    for (std::size_t i = 0; i < vertices; ++i) {
        const std::size_t row = i / columns, column = i % columns;
        const auto x = static_cast<double>(row % 2 == 0 ? column : columns - 1 - column);
        std::snprintf(buf, sizeof buf, "10\n%g\n20\n%g\n", x, static_cast<double>(row));
        s += buf;
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

inline std::string LayersDrawing(std::size_t layers) {
    std::string s = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" + std::to_string(layers) + "\n";
    s.reserve(layers * 80);
    char buf[96];
    for (std::size_t i = 0; i < layers; ++i) {
        std::snprintf(buf, sizeof buf, "0\nLAYER\n2\nL%zu\n70\n0\n62\n7\n6\nCONTINUOUS\n", i);
        s += buf;
    }
    s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (std::size_t i = 0; i < layers; ++i) {
        std::snprintf(buf, sizeof buf, "0\nPOINT\n8\nL%zu\n10\n%zu\n20\n%zu\n", i, i % 1000, i / 1000);
        s += buf;
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

// The text of a generated drawing of that kind and size.
inline std::string DrawingOf(const std::string& kind, std::size_t n) {
    if (kind == "lines") return LinesDrawing(n);
    if (kind == "polylines") return PolylinesDrawing(n);
    if (kind == "randomlines") return RandomLinesDrawing(n);
    if (kind == "randompolylines") return RandomPolylinesDrawing(n);
    if (kind == "chain") return ChainDrawing(n);
    if (kind == "layers") return LayersDrawing(n);
    return R2000Drawing(n);
}

// The path of a generated drawing (a kind above, of size N), written when
// it is not there yet.
inline std::string BenchDrawing(const std::string& kind, std::size_t entities) {
    const std::filesystem::path path =
        std::filesystem::path(MORV_BENCH_DIR) / (kind + "_" + std::to_string(entities) + ".dxf");
    if (!std::filesystem::exists(path)) {
        const std::string text = DrawingOf(kind, entities);
        const std::filesystem::path part = path.string() + ".part";
        std::ofstream(part, std::ios::binary) << text;
        std::filesystem::rename(part, path);
    }
    return path.string();
}

}  // namespace morv::bench
