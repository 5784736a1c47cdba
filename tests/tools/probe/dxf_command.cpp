// morv-probe dxf FILE [--mask N] [--scale S]: imports a drawing into slot 0
// as opening it in the drawing editor does (every layer ticked, element-kind
// mask N, default 15) and prints its layers, entity counts per type, the
// import's warnings, the slot's summary (bounds from its group), its chains
// and the elements of the group flattened back (the schema of "sdl").
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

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

nlohmann::json WarningsJson(const DxfReport& r) {
    nlohmann::json list = nlohmann::json::array();
    for (const DxfWarning& w : r.warnings) list.push_back({{"text", w.text}, {"count", w.count}, {"line", w.firstLine}});
    return list;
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

    nlohmann::json out;
    nlohmann::json layers = nlohmann::json::array();
    for (const DxfLayer& l : DXFData.layers) layers.push_back(l.name);
    out["layers"] = layers;
    std::map<std::string, int64_t> counts;
    for (const DxfEntity& e : DXFData.entities) {
        ++counts[DxfTypeName(e.type)];
        if (e.type == DxfType::Polyline) counts["VERTEX"] += e.count;
    }
    if (report.splineCount > 0) counts["SPLINE"] = report.splineCount;
    out["entities"] = counts;
    out["blocks"] = DXFData.blocks.size();
    out["warnings"] = WarningsJson(report);

    const ShapeSlot& s = ShapeSlots[0];
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    nlohmann::json chains = nlohmann::json::array();
    for (std::size_t i = 0; i < Cgrp.size(); ++i) {
        const GroupChain& c = Cgrp[i];
        minx = i ? std::min(minx, c.minx) : c.minx;
        miny = i ? std::min(miny, c.miny) : c.miny;
        maxx = i ? std::max(maxx, c.maxx) : c.maxx;
        maxy = i ? std::max(maxy, c.maxy) : c.maxy;
        chains.push_back({{"kind", c.kind}, {"closed", c.closed}, {"length", c.chainlen},
                          {"elements", c.elements.size()}, {"hand", c.hand}});
    }
    out["slot"] = {{"source", s.source}, {"active", s.active}, {"nclosed", s.nclosed}, {"nopen", s.nopen},
                   {"npoints", s.npoints}, {"nsegs", s.nsegs},   {"hand", s.hand},       {"heading", s.heading},
                   {"endx", s.endx},       {"endy", s.endy},     {"minx", minx},         {"miny", miny},
                   {"maxx", maxx},         {"maxy", maxy}};
    out["chains"] = chains;
    ChainfromGroup();
    out["elements"] = ElementsJson(WorkChain);
    // Names and warnings are UTF-8; a byte that is not would stop the
    // writer, so it is written as the replacement character instead.
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
}

const Command reg("dxf", "dxf FILE [--mask N] [--scale S]   import a drawing into slot 0", RunDxf);

}  // namespace

}  // namespace morv::probe
