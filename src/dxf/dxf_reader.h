#pragma once
// The DXF reader: an ASCII DXF drawing, read as (group code, value) pairs,
// becomes the DXF model. Entity names are only looked for at group code 0
// and section names at code 2 after SECTION, so no text, layer or block
// name is ever taken for an entity. Lines may end in CR, LF or CR LF.
// Numbers are read strictly in the C locale ("1,5" is not a number). Names
// are kept as UTF-8: a name that is not valid UTF-8 is read as Windows-1252,
// the code page of older drawings.
//
// What cannot be used is passed over and counted in the report: SPLINEs,
// entity types the import does not convert, entities with a value that is
// not a finite number (reading resumes at the next entity), arcs and
// circles without a positive radius, mesh polylines, polyline vertices that
// are not on the curve or not numbers, a polyline vertex count that
// disagrees with its vertices, entities of the paper space (group code
// 67 = 1), and a file cut short (whatever was read before the cut is kept).
// Entities on layers missing from the layer table get their layer added at
// the end of it.
//
// A file is read in pieces, never whole: what the reader holds is the model.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dxf/dxf_model.h"

namespace morv {

// Most entities, polyline vertices and layers (of the layer table) one
// drawing may hold: past it the drawing is refused (as the conversion refuses inserts past its limit of
// elements), before memory runs out.
constexpr std::size_t kMaxDxfItems = 5000000;

// Reads DXF text. Throws MorvError for a binary DXF file, for text that
// holds no SECTION at all and for a drawing of more than maxItems entities,
// vertices and layers.
DxfFile ReadDxf(std::string_view text, DxfReport& report, std::size_t maxItems = kMaxDxfItems);

// Told as a file is read, piece by piece: how many of `total` steps are
// done (the file is gone through twice: the steps are its bytes, twice).
using DxfReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads the file at path into dxf and returns the report. Throws MorvError
// when the file cannot be read or is refused; dxf is left unchanged then.
DxfReport ImportDXF(const std::string& path, DxfFile& dxf, std::size_t maxItems = kMaxDxfItems,
                    const DxfReadProgress& progress = {});

}  // namespace morv
