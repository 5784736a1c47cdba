#pragma once
// The DXF model: what the reader keeps of a drawing (layers, blocks and the
// entities the import converts), and the import report that collects what
// was passed over or refused on the way, with counts.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

enum class DxfType : uint8_t { Line, Arc, Circle, Point, Polyline, Vertex, LwPolyline, Insert };

// The entity name as the file writes it ("LINE", "ARC", ...).
const char* DxfTypeName(DxfType t);

// One vertex of a lightweight polyline: its bulge describes the segment
// that starts at it.
struct DxfVertex {
    double x = 0;
    double y = 0;
    double bulge = 0;
    bool operator==(const DxfVertex&) const = default;
};

// One entity. Which fields mean something depends on the type:
//   LINE       p1 = 10/20, p2 = 11/21
//   POINT      p1 = 10/20
//   ARC        p1 = centre 10/20, radius 40, angle1/angle2 = 50/51, extrusion
//   CIRCLE     p1 = centre 10/20, radius 40, extrusion
//   POLYLINE   flags 70, elevation 30, extrusion; its VERTEX entities follow
//   VERTEX     p1 = 10/20, bulge 42, flags 70
//   LWPOLYLINE flags 70, elevation 38, extrusion, vertices
//   INSERT     name 2, p1 = insertion point 10/20, scaleX/scaleY 41/42,
//              angle1 = rotation 50, extrusion
struct DxfEntity {
    DxfType type = DxfType::Line;
    std::string layer = "0";  // upper case
    bool visible = false;     // entities of blocks are always visible
    Point3 p1;
    Point3 p2;
    double radius = 0;
    double angle1 = 0;
    double angle2 = 0;
    double bulge = 0;
    double scaleX = 1;
    double scaleY = 1;
    double elevation = 0;
    Point3 extrusion{0, 0, 1};
    int32_t flags = 0;
    std::string name;  // INSERT: the block's name, upper case
    std::vector<DxfVertex> vertices;
    int64_t line = 0;  // line of the file where the entity starts

    bool operator==(const DxfEntity&) const = default;
};

struct DxfBlock {
    std::string name;  // upper case
    int32_t flags = 0;
    Point3 base;       // base point 10/20
    std::vector<DxfEntity> entities;
    bool operator==(const DxfBlock&) const = default;
};

struct DxfLayer {
    std::string name;  // upper case
    bool operator==(const DxfLayer&) const = default;
};

struct DxfFile {
    std::vector<DxfLayer> layers;  // the layer table, each name once
    std::vector<DxfBlock> blocks;
    std::vector<DxfEntity> entities;
    bool operator==(const DxfFile&) const = default;
};

// What an import passed over or refused: one line a kind of fault, with how
// often it happened and where first. Past 40 kinds the rest are counted as
// "Other faults".
struct DxfWarning {
    std::string text;
    int64_t count = 0;
    int64_t firstLine = 0;  // 0: no line of the file
};

struct DxfReport {
    std::vector<DxfWarning> warnings;
    int64_t splineCount = 0;

    // Counts one more of the fault `text` (first seen at `line`).
    void Add(const std::string& text, int64_t line = 0);
    void Merge(const DxfReport& other);
    bool Empty() const { return warnings.empty() && splineCount == 0; }

private:
    // The warning of that text, made with a count of 0 when new; past a few
    // dozen kinds, the one that counts all others.
    DxfWarning& Entry(const std::string& text, int64_t line);
};

// The title and text of the one box that sums a report up; an empty text
// when there is nothing to say.
struct DxfSummary {
    std::string title;
    std::string text;
};
DxfSummary ImportSummary(const DxfReport& report);

// The drawing read last, and the element-kind mask of the conversion (see
// dxf_convert.h), shared with the drawing editor.
extern DxfFile DXFData;

// Empties the DXF model, the block cache and the mask: the DXF part of
// ResetSharedState().
void ResetDxfState();

}  // namespace morv
