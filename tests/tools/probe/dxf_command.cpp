// morv-probe dxf FILE [--mask N] [--scale S]: imports a drawing into slot 0
// as opening it in the drawing editor does (every layer ticked, element-kind
// mask N, default 15) and prints its layers, entity counts per type, the
// import's warnings, the slot's summary (bounds from its group), its chains
// and the elements of the group flattened back (the schema of "sdl").
#include <algorithm>
#include <cstdio>
#include <map>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "groups/group_flatten.h"
#include "probe.h"
#include "probe_json.h"

namespace morv::probe {

namespace {

constexpr const char* kUsage = "usage: morv-probe dxf FILE [--mask N] [--scale S]\n";

void WriteWarnings(JsonWriter& j, const DxfReport& r) {
    j.BeginArray();
    for (const DxfWarning& w : r.warnings)
        j.BeginObject().Key("text").String(w.text).Key("count").Int(w.count).Key("line").Int(w.firstLine).EndObject();
    j.EndArray();
}

int RunDxf(const Args& args) {
    std::string path, scale = "1";
    int32_t mask = 15;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mask" && i + 1 < args.size()) {
            mask = static_cast<int32_t>(std::stol(args[++i]));
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            scale = args[++i];
        } else if (path.empty()) {
            path = args[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    DxfReport report = ImportDXF(path, DXFData);
    ShowAllLayers(DXFData);
    DXFEntityMask = mask;
    report.Merge(ProcessDXF(0, DXFData, scale));
    // Taken for editing, as the drawing panel's "Next" does.
    Cgrp = ShapeSlots[0].grp;

    JsonWriter j(stdout);
    j.BeginObject();
    j.Key("layers").BeginArray();
    for (const DxfLayer& l : DXFData.layers) j.String(l.name);
    j.EndArray();
    std::map<std::string, int64_t> counts;
    for (const DxfEntity& e : DXFData.entities) {
        ++counts[DxfTypeName(e.type)];
        if (e.type == DxfType::Polyline) counts["VERTEX"] += e.count;
    }
    if (report.splineCount > 0) counts["SPLINE"] = report.splineCount;
    j.Key("entities").BeginObject();
    for (const auto& [type, n] : counts) j.Key(type).Int(n);
    j.EndObject();
    j.Key("blocks").Int(static_cast<std::int64_t>(DXFData.blocks.size()));
    j.Key("warnings");
    WriteWarnings(j, report);

    const ShapeSlot& s = ShapeSlots[0];
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    for (std::size_t i = 0; i < Cgrp.size(); ++i) {
        const GroupChain& c = Cgrp[i];
        minx = i ? std::min(minx, c.minx) : c.minx;
        miny = i ? std::min(miny, c.miny) : c.miny;
        maxx = i ? std::max(maxx, c.maxx) : c.maxx;
        maxy = i ? std::max(maxy, c.maxy) : c.maxy;
    }
    j.Key("slot").BeginObject();
    j.Key("source").Int(s.source).Key("active").Bool(s.active).Key("nclosed").Int(s.nclosed);
    j.Key("nopen").Int(s.nopen).Key("npoints").Int(s.npoints).Key("nsegs").Int(s.nsegs).Key("hand").Int(s.hand);
    j.Key("heading").Double(s.heading).Key("endx").Double(s.endx).Key("endy").Double(s.endy);
    j.Key("minx").Double(minx).Key("miny").Double(miny).Key("maxx").Double(maxx).Key("maxy").Double(maxy);
    j.EndObject();
    j.Key("chains").BeginArray();
    for (const GroupChain& c : Cgrp) {
        j.BeginObject().Key("kind").Int(c.kind).Key("closed").Bool(c.closed).Key("length").Double(c.chainlen);
        j.Key("elements").Int(static_cast<std::int64_t>(c.elements.size())).Key("hand").Int(c.hand).EndObject();
    }
    j.EndArray();
    ChainfromGroup(0, dmNone);
    // Names and warnings are UTF-8; the writer puts the replacement
    // character in place of a byte that is not.
    j.Key("elements");
    WriteElements(j, WorkChain);
    j.EndObject();
    return 0;
}

const Command reg("dxf", "dxf FILE [--mask N] [--scale S]   import a drawing into slot 0", RunDxf);

}  // namespace

}  // namespace morv::probe
