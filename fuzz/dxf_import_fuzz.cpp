// Any bytes go through the whole DXF import: reading, conversion with every
// element kind, block inserts (nested, forward, cyclic, arrays), duplicate
// removal, normalisation and the group build. A file may be refused with
// MorvError; nothing may crash or hang, every chain of the group keeps an
// element, and whatever is imported is finite and within the largest
// coordinate (give or take a circle's far side), chain lengths and bounds
// included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "fuzz_reset.h"
#include "grow_mutator.h"

using namespace morv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartInput();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        DxfReport report;
        DxfFile drawing = ReadDxf(text, report);
        ImportSummary(report);
        ShowAllLayers(drawing);
        // The mask from the length, so that every kind and combination is met.
        DXFEntityMask = static_cast<int32_t>(size % 128) | 1;
        DxfImportHooks hooks;
        hooks.maxElements = 100000;
        ProcessDXF(0, drawing, size % 3 ? "1" : "-2.5", hooks);
        // Ends and centres lie within the largest coordinate at the scale;
        // a circle's far side (where the group splits it) a little beyond.
        auto within = [](double v) { return std::fabs(v) <= 10 * kMaxDrawingCoordinate; };
        for (const GroupChain& c : ShapeSlots[0].grp) {
            if (c.elements.empty()) __builtin_trap();
            if (!std::isfinite(c.chainlen) || !within(c.minx) || !within(c.miny) || !within(c.maxx) || !within(c.maxy))
                __builtin_trap();
            for (const ChainElement& e : c.elements) {
                if (!within(e.p1.x) || !within(e.p1.y) || !within(e.p2.x) || !within(e.p2.y) || !std::isfinite(e.sweep) ||
                    !std::isfinite(e.elelen))
                    __builtin_trap();
                if (!e.isline && (!within(e.center.x) || !within(e.center.y))) __builtin_trap();
            }
        }
    } catch (const MorvError&) {
    }
    return 0;
}
