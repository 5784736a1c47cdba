#pragma once
// The DXF model: what the reader keeps of a drawing (layers, blocks and the
// entities the import converts), and the import report that collects what
// was passed over or refused on the way, with counts.
//
// The model is compact, for drawings of millions of entities: an entity is
// one small record of fixed size; what only some types have (the vertices
// of polylines, the block, scale and array of an insert, a plane other than
// the XY plane) lies in tables of the file that the entity indexes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

enum class DxfType : uint8_t { Line, Arc, Circle, Point, Polyline, Vertex, LwPolyline, Insert };

// The entity name as the file writes it ("LINE", "ARC", ...).
const char* DxfTypeName(DxfType t);

struct DxfPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DxfPoint&) const = default;
};

// One vertex of a polyline: its bulge describes the segment that starts at
// it.
struct DxfVertex {
    double x = 0;
    double y = 0;
    double bulge = 0;
    bool operator==(const DxfVertex&) const = default;
};

// One entity. Which fields mean something depends on the type:
//   LINE       p1 = 10/20, p2 = 11/21
//   POINT      p1 = 10/20
//   ARC        p1 = centre 10/20, radius 40, angle1/angle2 = 50/51, plane
//   CIRCLE     p1 = centre 10/20, radius 40, plane
//   POLYLINE   flags 70, elevation 30, plane, vertices (its VERTEX entities)
//   LWPOLYLINE flags 70, elevation 38, plane, vertices
//   INSERT     p1 = insertion point 10/20, plane, insert (block name,
//              scales, rotation, array)
// A VERTEX is never an entity of the model: the reader puts the VERTEX
// entities of a POLYLINE into its vertices.
struct DxfEntity {
    DxfType type = DxfType::Line;
    bool visible = false;  // entities of blocks are always visible
    uint16_t plane = 0;    // 0: the XY plane, else 1 + index in DxfFile::planes
    uint32_t layer = 0;    // index in DxfFile::names
    int32_t flags = 0;
    uint32_t line = 0;     // line of the file where the entity starts
    DxfPoint p1;
    DxfPoint p2;
    double radius = 0;
    double angle1 = 0;
    double angle2 = 0;
    double elevation = 0;
    // Polylines: their vertices, DxfFile::vertices[first, first + count).
    // INSERT: DxfFile::inserts[first].
    uint32_t first = 0;
    uint32_t count = 0;

    bool operator==(const DxfEntity&) const = default;
};

// What an INSERT places: its block (upper case), scales 41/42, rotation 50
// (degrees), and an array of columns 70 by rows 71 spaced 44 and 45.
struct DxfInsert {
    std::string block;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
    int32_t columns = 1;
    int32_t rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
    bool operator==(const DxfInsert&) const = default;
};

struct DxfBlock {
    std::string name;  // upper case
    int32_t flags = 0;
    DxfPoint base;     // base point 10/20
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
    // The drawing's unit, $INSUNITS of its header: 0 when not given,
    // 1 inches, 4 millimetres, others as the format numbers them.
    int32_t units = 0;
    // The tables entities index: every layer name met (the table's and those
    // of entities, blocks' included), the extrusion directions other than
    // (0, 0, 1), the vertices of polylines and the inserts.
    std::vector<std::string> names;
    std::vector<Point3> planes;
    std::vector<DxfVertex> vertices;
    std::vector<DxfInsert> inserts;

    const std::string& LayerOf(const DxfEntity& e) const { return names[e.layer]; }
    // The extrusion direction (group codes 210/220/230) of the entity.
    Point3 Extrusion(const DxfEntity& e) const { return e.plane == 0 ? Point3{0, 0, 1} : planes[e.plane - 1u]; }
    std::span<const DxfVertex> VerticesOf(const DxfEntity& e) const {
        return std::span<const DxfVertex>(vertices).subspan(e.first, e.count);
    }
    const DxfInsert& InsertOf(const DxfEntity& e) const { return inserts[e.first]; }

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

    // Counts `times` more of the fault `text` (first seen at `line`).
    void Add(const std::string& text, int64_t line = 0, int64_t times = 1);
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
