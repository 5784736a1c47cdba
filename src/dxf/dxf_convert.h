#pragma once
// DXF entities to chain elements: every entity appends its lines, arcs and
// points to WorkChain, in entity order, with no jumps and nothing reordered.
// Arcs of ARC entities and positive bulges run counter-clockwise (negative
// sweep), negative bulges clockwise; a CIRCLE becomes one arc of sweep +360
// starting and ending at its top.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dxf/dxf_model.h"

namespace morv {

// Which kinds of element the conversion makes (the drawing editor's
// element-kind boxes).
namespace dxfmask {
constexpr int32_t Lines = 1;             // LINEs, straight polyline segments and block lines
constexpr int32_t Arcs = 2;              // ARCs and block arcs (polylines need Lines or Arcs)
constexpr int32_t Points = 4;            // POINTs and block points
constexpr int32_t Circles = 8;           // CIRCLEs and block circles
constexpr int32_t CircleAsCentre = 16;   // with Circles: a circle becomes its centre point
constexpr int32_t CircleWithCentre = 32; // with Circles: a centre point follows each circle
constexpr int32_t ArcWithCentre = 64;    // a centre point follows each ARC
}  // namespace dxfmask

extern int32_t DXFEntityMask;

// Most elements one import may make; block inserts beyond it are left out
// with a warning (nested inserts can multiply without end).
constexpr std::size_t kMaxImportElements = 5000000;

// The state of one conversion run: how many elements it has made so far, its
// limit, and the report that takes its warnings (may be null).
struct DxfConvertRun {
    std::size_t cap = kMaxImportElements;
    std::size_t produced = 0;
    DxfReport* report = nullptr;
};

// Appends the elements of entities[index] to WorkChain. An invisible entity,
// a VERTEX and an index past the list append nothing. A POLYLINE reads the
// VERTEX entities that follow it. An INSERT copies a block of the block cache
// (dxf_import.h), placed by its base point, insertion point, scale and
// rotation. What cannot be converted is counted in run's report.
void DXFtoChain(int slot, const std::vector<DxfEntity>& entities, std::size_t index, DxfConvertRun* run = nullptr);

}  // namespace morv
