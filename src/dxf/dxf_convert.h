#pragma once
// DXF entities to chain elements: every entity appends its lines, arcs and
// points, in entity order, with no jumps and nothing reordered. Arcs of ARC
// entities and positive bulges run counter-clockwise (negative sweep),
// negative bulges clockwise; a CIRCLE becomes one arc of sweep +360
// starting and ending at its top.
//
// An INSERT places the elements of its block, converted afresh for every
// copy (nothing is expanded before it is placed): blocks are found by name
// whatever their order in the file, an insert inside a block is placed
// within it, and an array insert places every copy. Before an insert is
// expanded its elements are counted, from counts kept per block; one that
// would make more elements than the run's limit, or go through more block
// entities, is left out whole, and so is an insert of a
// block inside itself or nested past kMaxBlockNesting levels, each with a
// warning that names the block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dxf/dxf_model.h"

namespace morv {

// Which kinds of element the conversion makes (the drawing editor's
// element-kind boxes).
namespace dxfmask {
constexpr int32_t Lines = 1;             // LINEs, straight polyline segments and block lines
constexpr int32_t Arcs = 2;              // ARCs and block arcs (a polyline's arcs, in blocks too, need Lines or Arcs)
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

// How deep blocks may insert one another.
constexpr int kMaxBlockNesting = 100;

// The largest coordinate an element may have, in the drawing's units: at it
// a coordinate still holds a ten-thousandth, finer than the tolerance that
// joins ends. Elements reaching beyond it are left out with a warning.
constexpr double kMaxDrawingCoordinate = 1e12;

// Where converted elements go.
class IElementSink {
public:
    virtual ~IElementSink() = default;
    virtual void Add(const ChainElement& e) = 0;
};

// The state of one conversion run: how many elements it has made so far, its
// limit, and the report that takes its warnings (may be null).
struct DxfConvertRun {
    std::size_t cap = kMaxImportElements;
    std::size_t produced = 0;
    std::size_t visited = 0;  // block entities gone through by inserts
    DxfReport* report = nullptr;
};

// Makes the blocks of the drawing the ones inserts find (the block cache of
// dxf_import.h), their counts unknown: run before converting the drawing's
// entities, and again whenever the mask changes.
void PrepareBlocks(const DxfFile& file);

// Hands the elements of entities[index] (a list of `file`: its entities or
// a block's) to `out`. An invisible entity and an index past the list hand
// over nothing. What cannot be converted is counted in run's report.
void ConvertEntity(const DxfFile& file, const std::vector<DxfEntity>& entities, std::size_t index, DxfConvertRun& run,
                   IElementSink& out);

// The same, appending to WorkChain (blocks prepared for `file`).
void DXFtoChain(int slot, const DxfFile& file, const std::vector<DxfEntity>& entities, std::size_t index,
                DxfConvertRun* run = nullptr);

}  // namespace morv
