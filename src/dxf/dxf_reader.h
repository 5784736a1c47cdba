#pragma once
// The DXF reader: an ASCII DXF drawing, read whole in memory as (group code,
// value) pairs, becomes the DXF model. Entity names are only looked for at
// group code 0 and section names at code 2 after SECTION, so no text, layer
// or block name is ever taken for an entity. Lines may end in CR, LF or
// CR LF. Numbers are read strictly in the C locale ("1,5" is not a number).
//
// What cannot be used is passed over and counted in the report: SPLINEs,
// entity types the import does not convert, entities with a value that is
// not a finite number (reading resumes at the next entity), arcs and
// circles without a positive radius, mesh polylines, a polyline vertex count
// that disagrees with its vertices, and a file cut short (whatever was read
// before the cut is kept). Entities on layers missing from the layer table
// get their layer added at the end of it.
#include <string>
#include <string_view>

#include "dxf/dxf_model.h"

namespace morv {

// Reads DXF text. Throws MorvError for a binary DXF file and for text that
// holds no SECTION at all.
DxfFile ReadDxf(std::string_view text, DxfReport& report);

// Reads the file at path into dxf and returns the report. Throws MorvError
// when the file cannot be read or is refused; dxf is left unchanged then.
DxfReport ImportDXF(const std::string& path, DxfFile& dxf);

}  // namespace morv
