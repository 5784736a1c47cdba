#pragma once
// The DXF import driver: from the DXF model to the group of a shape slot.
// Blocks are converted into the block cache first, then the visible entities
// into WorkChain; the result is scaled, ordered into connected chains
// (normalize.h) and exploded into the slot's group.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "dxf/dxf_model.h"
#include "dxf/normalize.h"

namespace morv {

class ISettingsStore;

// One converted block, in its own coordinates, unscaled.
struct BlockCache {
    std::string name;
    Point3 base;
    ElementList chain;
};

// The blocks of the last import, rebuilt by every ProcessDXF.
extern std::vector<BlockCache> BlockCacheList;

// Index of the first cached block named name when its chain holds elements;
// -1 otherwise.
int32_t FindCblock(const std::string& name);

// Sets `visible` of every drawing entity (not block entities) on the layer.
void SetLayerViz(DxfFile& dxf, const std::string& layer, bool visible);

// Makes every entity on a layer of the layer table visible, as opening a
// drawing does.
void ShowAllLayers(DxfFile& dxf);

struct DxfImportHooks {
    // DXFCOU, DXFjoin and DXFremove of section Options; null: the defaults.
    const ISettingsStore* settings = nullptr;
    // Enables the drawing panel's "Next" button (true when there are
    // elements). May be empty.
    std::function<void(bool)> enableNext;
    // Progress of the normalisation. May be empty.
    NormalizeProgress progress;
    std::size_t maxElements = 0;  // 0: kMaxImportElements
};

// The scale factor of the scale text: a finite, non-zero number ("." or ","
// as decimal separator). Throws MorvError otherwise.
double DxfScaleFactor(std::string_view scaleText);

// Rebuilds the group of `slot` (0..10) from dxf with the element-kind mask
// DXFEntityMask: the slot becomes an active drawing slot; its group and Cgrp
// hold the normalised chains (empty when nothing converts). Returns the
// conversion's warnings. A scale text that is not a usable number, or a
// drawing whose coordinates at that scale are not finite, is refused with
// MorvError before anything changes.
DxfReport ProcessDXF(int slot, const DxfFile& dxf, std::string_view scaleText, const DxfImportHooks& hooks = {});

}  // namespace morv
