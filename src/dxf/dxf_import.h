#pragma once
// The DXF import driver: from the DXF model to the group of a shape slot.
// The visible entities are converted (inserts placing their blocks as they
// come) into a compact heap of elements, scaled, cleared of exact
// duplicates, ordered into connected chains (normalize.h) and exploded into
// the slot's group piece by piece: what is held per element stays small for
// drawings of millions of elements.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editing_choices.h"
#include "core/records.h"
#include "dxf/dxf_model.h"
#include "dxf/normalize.h"

namespace morv {

class ISettingsStore;

// An insert inside a block that is not placed: it would place the block
// inside itself, or nest blocks too deep.
struct BlockCut {
    uint32_t entity = 0;  // the INSERT's index in the block's entities
    bool deep = false;
};

// One block as inserts find it, with what the run in progress knows of it.
struct BlockCache {
    std::string name;
    DxfPoint base;
    std::size_t block = 0;  // index in the drawing's blocks
    // The elements one copy makes with the mask of the run and the
    // entities it goes through (both saturating), once counted, and the
    // inserts in it that are cut.
    uint64_t elements = 0;
    uint64_t visits = 0;
    uint8_t state = 0;
    std::vector<BlockCut> cut;
};

// The placeable blocks of the drawing being converted (not anonymous, not
// external references), in file order; PrepareBlocks (dxf_convert.h)
// makes them.
extern std::vector<BlockCache> BlockCacheList;

// Index in BlockCacheList of the first placeable block named name; -1 when
// there is none.
int32_t FindCblock(const std::string& name);

// Empties the block cache.
void ResetBlockCache();

// Sets `visible` of every drawing entity (not block entities) on the layer.
void SetLayerViz(DxfFile& dxf, const std::string& layer, bool visible);

// Makes every entity on a layer of the layer table visible, as opening a
// drawing does.
void ShowAllLayers(DxfFile& dxf);

// How many elements, and of them arcs, the visible drawing entities make
// at most with the element-kind mask DXFEntityMask, inserts not counted:
// the import gives them that much room at once.
struct ElementRoom {
    std::size_t elements = 0;
    std::size_t arcs = 0;
};
ElementRoom ElementRoomOf(const DxfFile& dxf);

struct DxfImportHooks {
    // DXFCOU, DXFjoin and DXFremove of section Options; null: the defaults.
    const ISettingsStore* settings = nullptr;
    // Progress of the normalisation. May be empty.
    NormalizeProgress progress;
    std::size_t maxElements = 0;  // 0: kMaxImportElements
    // The drawing editor's mode (DXFEditMode) the group is recomputed in.
    int drawingMode = dmNone;
};

// The scale factor of the scale text: a finite, non-zero number ("." or ","
// as decimal separator). Throws MorvError otherwise.
double DxfScaleFactor(std::string_view scaleText);

// Rebuilds the group of `slot` (0..10) from dxf with the element-kind mask
// DXFEntityMask: the slot becomes an active drawing slot; its group holds
// the normalised chains (empty when nothing converts: the drawing panel's
// "Next" then stays disabled) and Cgrp is left empty, so the group is held
// once (GroupHeldBySlot; "Next" copies it into Cgrp for editing). Elements drawn
// twice exactly (the same geometry, either way round) are placed once.
// Returns the conversion's warnings. A scale text that is not a usable
// number, or a drawing whose coordinates at that scale pass the largest
// coordinate (kMaxDrawingCoordinate), is refused with MorvError before
// anything changes.
DxfReport ProcessDXF(int slot, const DxfFile& dxf, std::string_view scaleText, const DxfImportHooks& hooks = {});

}  // namespace morv
