#pragma once
// Shared set-up of the DXF tests: clean global state and small builders of
// DXF text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_model.h"
#include "dxf/dxf_reader.h"
#include "test_chains.h"

namespace morv::test {

// Group code and value pairs, one line each.
using Pairs = std::vector<std::pair<int, std::string>>;

inline std::string PairText(const Pairs& pairs, const char* eol = "\n") {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + eol + value + eol;
    return s;
}

// A drawing with the pairs as its ENTITIES section (and, when given, a BLOCKS
// section before it).
inline std::string Drawing(const Pairs& entities, const Pairs& blocks = {}) {
    Pairs all;
    if (!blocks.empty()) {
        all.insert(all.end(), {{0, "SECTION"}, {2, "BLOCKS"}});
        all.insert(all.end(), blocks.begin(), blocks.end());
        all.push_back({0, "ENDSEC"});
    }
    all.insert(all.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    all.insert(all.end(), entities.begin(), entities.end());
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return PairText(all);
}

inline Pairs LinePairs(double x1, double y1, double x2, double y2, const std::string& layer = "0") {
    return {{0, "LINE"},
            {8, layer},
            {10, std::to_string(x1)},
            {20, std::to_string(y1)},
            {11, std::to_string(x2)},
            {21, std::to_string(y2)}};
}

inline Pairs ArcPairs(double cx, double cy, double r, double a1, double a2) {
    return {{0, "ARC"}, {8, "0"}, {10, std::to_string(cx)}, {20, std::to_string(cy)}, {40, std::to_string(r)},
            {50, std::to_string(a1)}, {51, std::to_string(a2)}};
}

inline Pairs operator+(Pairs a, const Pairs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DxfTest : public ::testing::Test {
protected:
    // Reads text and makes every layer visible, as opening a drawing does.
    DxfFile Open(const std::string& text) {
        report = DxfReport{};
        DxfFile f = ReadDxf(text, report);
        ShowAllLayers(f);
        return f;
    }

    // Converts every entity of the drawing with the mask.
    ElementList Convert(const std::string& text, int32_t mask) {
        DxfFile f = Open(text);
        DXFEntityMask = mask;
        WorkChain.clear();
        PrepareBlocks(f);
        DxfConvertRun run;
        run.report = &report;
        for (std::size_t i = 0; i < f.entities.size(); ++i) DXFtoChain(0, f, f.entities, i, &run);
        return WorkChain;
    }

    bool Warned(const std::string& part) const {
        for (const DxfWarning& w : report.warnings)
            if (w.text.find(part) != std::string::npos) return true;
        return false;
    }

    DxfReport report;
};

// Imports into slot 0, as opening a drawing in the drawing editor does.
class DxfImportTest : public DxfTest {
protected:
    DxfReport Import(const std::string& text, const std::string& scale = "1", int32_t mask = 15) {
        drawing = Open(text);
        DXFEntityMask = mask;
        return ProcessDXF(0, drawing, scale, hooks);
    }
    // The same for the file of that name in tests/data/dxf; `report` takes
    // the reader's warnings and the import's.
    DxfReport ImportFile(const std::string& name, int32_t mask = 15) {
        report = ImportDXF(DataFile(name), drawing);
        ShowAllLayers(drawing);
        DXFEntityMask = mask;
        report.Merge(ProcessDXF(0, drawing, "1", hooks));
        return report;
    }
    static std::string DataFile(const std::string& name) { return std::string(MORV_TEST_DATA) + "/dxf/" + name; }
    // The group of slot 0, which the import leaves in the slot alone.
    static const Group& Imported() { return ShapeSlots[0].grp; }

    DxfFile drawing;
    DxfImportHooks hooks;
};

}  // namespace morv::test
