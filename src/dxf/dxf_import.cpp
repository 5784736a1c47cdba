#include "dxf/dxf_import.h"

#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "dxf/work_aside.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"

namespace morv {

void SetLayerViz(DxfFile& dxf, const std::string& layer, bool visible) {
    MORV_TRACE("SetLayerViz");
    for (uint32_t i = 0; i < dxf.names.size(); ++i) {
        if (dxf.names[i] != layer) continue;
        for (DxfEntity& e : dxf.entities)
            if (e.layer == i) e.visible = visible;
    }
}

void ShowAllLayers(DxfFile& dxf) {
    MORV_TRACE("ShowAllLayers");
    // Which names are layers of the table, each looked up once, then one
    // pass over the entities: a drawing of many layers is not gone through
    // once per layer.
    std::unordered_set<std::string_view> tabled;
    tabled.reserve(dxf.layers.size());
    for (const DxfLayer& l : dxf.layers) tabled.insert(l.name);
    std::vector<uint8_t> shown(dxf.names.size());
    for (std::size_t i = 0; i < dxf.names.size(); ++i) shown[i] = tabled.count(dxf.names[i]) != 0;
    for (DxfEntity& e : dxf.entities)
        if (e.layer < shown.size() && shown[e.layer]) e.visible = true;
}

ElementRoom ElementRoomOf(const DxfFile& dxf) {
    const bool arcCentre = (DXFEntityMask & dxfmask::ArcWithCentre) != 0;
    const bool circleCentre = (DXFEntityMask & dxfmask::CircleWithCentre) != 0;
    ElementRoom n;
    for (const DxfEntity& e : dxf.entities) {
        if (!e.visible) continue;
        switch (e.type) {
        case DxfType::Polyline:
        case DxfType::LwPolyline: {
            // A segment from each vertex to the next, and from the last back
            // to the first when closed; an arc where it bulges.
            const std::span<const DxfVertex> v = dxf.VerticesOf(e);
            std::size_t segments = v.size() >= 2 ? v.size() - 1 : 0;
            if (v.size() >= 2 && (e.flags & 1) != 0) ++segments;
            n.elements += segments;
            for (std::size_t k = 0; k < segments; ++k) n.arcs += v[k].bulge != 0;
            break;
        }
        case DxfType::Arc:
            n.elements += 1 + arcCentre;
            ++n.arcs;
            break;
        case DxfType::Circle:
            n.elements += 1 + circleCentre;
            ++n.arcs;
            break;
        case DxfType::Insert: break;
        default: ++n.elements;
        }
    }
    return n;
}

double DxfScaleFactor(std::string_view scaleText) {
    const std::optional<double> s = ParseNumber(scaleText);
    if (!s || *s == 0)
        Fail(err::InvalidArgument, "The scale \"" + std::string(scaleText) + "\" is not a number other than 0.");
    return *s;
}

namespace {

class LooseSink : public IElementSink {
public:
    explicit LooseSink(LooseElements& loose) : loose_(loose) {}
    void Add(const ChainElement& e) override { loose_.Add(e); }

private:
    LooseElements& loose_;
};

// Explodes the ordered walk into a group as it comes.
class GroupSink : public INormalizedSink {
public:
    explicit GroupSink(Group& group) : group_(group) {}
    void Begin(std::size_t paths) override { group_.reserve(paths); }
    // A long path, a piece of its own, becomes its chain without a copy.
    void Piece(ElementList& piece) override { AppendChainsOf(piece, false, group_); }

private:
    Group& group_;
};

}  // namespace

DxfReport ProcessDXF(int slot, const DxfFile& dxf, std::string_view scaleText, const DxfImportHooks& hooks) {
    MORV_TRACE("ProcessDXF");
    const std::size_t at = IndexIn(ShapeSlots, slot);
    const double scale = DxfScaleFactor(scaleText);

    DxfReport report;
    DxfConvertRun run;
    run.report = &report;
    if (hooks.maxElements > 0) run.cap = hooks.maxElements;

    // The visible entities, inserts placing their blocks as they come.
    PrepareBlocks(dxf);
    LooseElements loose;
    const ElementRoom room = ElementRoomOf(dxf);
    loose.Reserve(room.elements, room.arcs);
    {
        LooseSink sink(loose);
        for (std::size_t i = 0; i < dxf.entities.size(); ++i) ConvertEntity(dxf, dxf.entities, i, run, sink);
    }
    if (scale != 1) loose.Scale(scale);
    if (!loose.Within(kMaxDrawingCoordinate))
        Fail(err::Overflow, "The drawing's coordinates are too large at the scale " + std::string(scaleText) +
                                ": they pass 1E+12.");
    const NormalizeOptions options = ReadNormalizeOptions(hooks.settings);
    // The slot's old drawing goes before the new one is built.
    ShapeSlot& s = ShapeSlots[at];
    s.source = ssCAD;
    s.active = true;
    s.result = 0;
    s.grp.clear();
    Cgrp.clear();
    // From here the work needs the loose elements alone: it runs beside
    // the window, which only shows its progress meanwhile.
    std::size_t twice = 0;
    Group built;
    RunAside(
        [&](const AsideProgress& tell) {
            twice = loose.DropDuplicates(true);
            GroupSink group(built);
            NormalizeElements(loose, options, tell, group);
        },
        hooks.progress);
    // A drawing in inches read into millimetres (or the other way round)
    // at a scale of 1 comes out 25.4 times too small (or large).
    if (hooks.settings && scale == 1 && (dxf.units == 1 || dxf.units == 4)) {
        const bool metric = SettingFlag(*hooks.settings, "Options", "Metric");
        if (metric && dxf.units == 1)
            report.Add("The drawing is in inches ($INSUNITS = 1) and Morv in millimetres: its numbers were taken as "
                       "millimetres (the scale \"File is Inch\" converts them)");
        else if (!metric && dxf.units == 4)
            report.Add("The drawing is in millimetres ($INSUNITS = 4) and Morv in inches: its numbers were taken as "
                       "inches (the scale \"File is Metric\" converts them)");
    }
    if (twice)
        report.Add("Element drawn twice (the same geometry, either way round): the copy was left out", 0,
                   static_cast<int64_t>(twice));
    Cgrp = std::move(built);
    s.chain = ElementList{};
    if (!Cgrp.empty()) {
        // The slot keeps the only copy: the drawing is shown from it while
        // it is filtered, and taken into Cgrp for editing.
        HandGroupToSlot(slot, hooks.drawingMode);
    } else {
        // Nothing converts: an active drawing slot with an empty group.
        s.nclosed = s.nopen = s.npoints = s.nsegs = 0;
        s.hasgeom = false;
    }
    return report;
}

}  // namespace morv
