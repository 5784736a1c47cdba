// Any bytes go through the whole DXF import: reading, conversion with every
// element kind, block inserts, normalisation and the group build. A file may
// be refused with MorvError; nothing may crash or hang, and whatever is
// imported is finite and every chain of the group keeps an element.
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
        for (const GroupChain& c : Cgrp) {
            if (c.elements.empty()) __builtin_trap();
            for (const ChainElement& e : c.elements)
                if (!std::isfinite(e.p1.x) || !std::isfinite(e.p2.y) || !std::isfinite(e.sweep)) __builtin_trap();
        }
    } catch (const MorvError&) {
    }
    return 0;
}
