#include "dxf/dxf_import.h"

#include <cmath>
#include <optional>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"

namespace morv {

std::vector<BlockCache> BlockCacheList;

int32_t FindCblock(const std::string& name) {
    MORV_TRACE("FindCblock");
    for (std::size_t i = 0; i < BlockCacheList.size(); ++i)
        if (BlockCacheList[i].name == name) return BlockCacheList[i].chain.empty() ? -1 : static_cast<int32_t>(i);
    return -1;
}

void SetLayerViz(DxfFile& dxf, const std::string& layer, bool visible) {
    MORV_TRACE("SetLayerViz");
    for (DxfEntity& e : dxf.entities)
        if (e.layer == layer) e.visible = visible;
}

void ShowAllLayers(DxfFile& dxf) {
    for (const DxfLayer& l : dxf.layers) SetLayerViz(dxf, l.name, true);
}

double DxfScaleFactor(std::string_view scaleText) {
    const std::optional<double> s = ParseNumber(scaleText);
    if (!s || *s == 0)
        Fail(err::InvalidArgument, "The scale \"" + std::string(scaleText) + "\" is not a number other than 0.");
    return *s;
}

namespace {

bool FiniteXY(const ElementList& chain) {
    for (const ChainElement& e : chain)
        if (!FiniteElement(e)) return false;
    return true;
}

// About how many elements the visible entities make (inserts not counted).
std::size_t ElementEstimate(const std::vector<DxfEntity>& entities) {
    std::size_t n = 0;
    for (const DxfEntity& e : entities)
        if (e.visible) n += e.type == DxfType::LwPolyline ? e.vertices.size() + 1 : 2;
    return n;
}

// Blocks the import places: not anonymous, not external references (a block
// with attributes is one).
bool Placeable(const DxfBlock& b) { return (b.flags & ~2) == 0; }

}  // namespace

DxfReport ProcessDXF(int slot, const DxfFile& dxf, std::string_view scaleText, const DxfImportHooks& hooks) {
    MORV_TRACE("ProcessDXF");
    const std::size_t at = IndexIn(ShapeSlots, slot);
    const double scale = DxfScaleFactor(scaleText);

    DxfReport report;
    DxfConvertRun run;
    run.report = &report;
    if (hooks.maxElements > 0) run.cap = hooks.maxElements;

    BlockCacheList.clear();
    for (const DxfBlock& b : dxf.blocks) {
        if (!Placeable(b)) continue;
        WorkChain.clear();
        for (std::size_t i = 0; i < b.entities.size(); ++i) DXFtoChain(slot, b.entities, i, &run);
        BlockCacheList.push_back(BlockCache{b.name, b.base, WorkChain});
    }

    WorkChain.clear();
    WorkChain.reserve(ElementEstimate(dxf.entities));
    for (std::size_t i = 0; i < dxf.entities.size(); ++i) DXFtoChain(slot, dxf.entities, i, &run);
    ElementList chain = std::move(WorkChain);
    WorkChain.clear();
    for (ChainElement& e : chain) {
        if (scale == 1) break;
        e.p1.x *= scale;
        e.p1.y *= scale;
        e.p2.x *= scale;
        e.p2.y *= scale;
        e.center.x *= scale;
        e.center.y *= scale;
    }
    if (!FiniteXY(chain))
        Fail(err::Overflow, "The drawing's coordinates are too large at the scale " + std::string(scaleText) + ".");
    if (!chain.empty()) NormalizeChain(chain, ReadNormalizeOptions(hooks.settings), hooks.progress);

    ShapeSlot& s = ShapeSlots[at];
    s.source = ssCAD;
    s.active = true;
    s.result = 0;
    s.grp.clear();
    Cgrp.clear();
    if (!chain.empty()) {
        s.chain = std::move(chain);
        ExplodeChain(slot, false, false);
        UpdateGroupShape(slot);
        s.chain.clear();
    } else {
        // Nothing converts: an active drawing slot with an empty group.
        s.nclosed = s.nopen = s.npoints = s.nsegs = 0;
        s.hasgeom = false;
    }
    if (hooks.enableNext) hooks.enableNext(!Cgrp.empty());
    return report;
}

}  // namespace morv
