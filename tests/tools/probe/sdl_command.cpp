// morv-probe sdl [--metric] TEXT|-: builds slot 0 from a shape program and
// prints the outcome, the slot's summary and every element of its chain.
#include <cstdio>

#include "core/globals.h"
#include "probe.h"
#include "probe_json.h"
#include "probe_shape.h"

namespace morv::probe {

namespace {

// Turns one shape text into a JSON object on standard output. BuildShapeSlot fills slot 0, and the
// summary and chain are then read back from the global ShapeSlots, so the build must come before
// the printing. A refused shape still prints its result code and message and exits 0, while wrong
// usage exits 2.
int RunSdl(const Args& args) {
    bool metric = false;
    std::string text;
    bool haveText = false;
    for (const std::string& a : args) {
        if (a == "--metric") {
            metric = true;
        } else if (!haveText) {
            text = a == "-" ? ReadInput("-") : a;
            haveText = true;
        } else {
            std::fprintf(stderr, "usage: morv-probe sdl [--metric] TEXT|-\n");
            return 2;
        }
    }
    // The flag decides, not text.empty(), so an empty text counts as given and goes on to the
    // build.
    if (!haveText) {
        std::fprintf(stderr, "usage: morv-probe sdl [--metric] TEXT|-\n");
        return 2;
    }

    const int slotIndex = 0;
    std::string message;
    int16_t result = BuildShapeSlot(text, metric, slotIndex, message);

    const ShapeSlot& s = ShapeSlots[slotIndex];
    JsonWriter j(stdout);
    j.BeginObject();
    j.Key("result").Int(result);
    j.Key("message").String(message);
    j.Key("slot").BeginObject();
    j.Key("nclosed").Int(s.nclosed).Key("nopen").Int(s.nopen).Key("npoints").Int(s.npoints);
    j.Key("nsegs").Int(s.nsegs).Key("hand").Int(s.hand).Key("heading").Double(s.heading);
    j.Key("endx").Double(s.endx).Key("endy").Double(s.endy);
    j.Key("minx").Double(s.minx).Key("miny").Double(s.miny).Key("maxx").Double(s.maxx).Key("maxy").Double(s.maxy);
    j.EndObject();
    j.Key("elements");
    WriteElements(j, s.chain);
    j.EndObject();
    return 0;
}

// RunSdl is local to this file and is reached through this object.
const Command reg("sdl", "sdl [--metric] TEXT|-   build a shape program into slot 0", RunSdl);

}  // namespace

}  // namespace morv::probe
