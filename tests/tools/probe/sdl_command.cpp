// morv-probe sdl [--metric] TEXT|-: builds slot 0 from a shape program and
// prints the outcome, the slot's summary and every element of its chain.
#include <cstdio>
#include <iostream>

#include "core/globals.h"
#include "probe.h"
#include "probe_json.h"
#include "probe_shape.h"

namespace morv::probe {

namespace {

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
    if (!haveText) {
        std::fprintf(stderr, "usage: morv-probe sdl [--metric] TEXT|-\n");
        return 2;
    }

    const int slotIndex = 0;
    std::string message;
    int16_t result = BuildShapeSlot(text, metric, slotIndex, message);

    const ShapeSlot& s = ShapeSlots[slotIndex];
    nlohmann::json out;
    out["result"] = result;
    out["message"] = message;
    out["slot"] = {{"nclosed", s.nclosed}, {"nopen", s.nopen}, {"npoints", s.npoints}, {"nsegs", s.nsegs},
                   {"hand", s.hand},       {"heading", s.heading}, {"endx", s.endx},   {"endy", s.endy},
                   {"minx", s.minx},       {"miny", s.miny},       {"maxx", s.maxx},   {"maxy", s.maxy}};
    out["elements"] = ElementsJson(s.chain);
    std::cout << out.dump(2) << "\n";
    return 0;
}

const Command reg("sdl", "sdl [--metric] TEXT|-   build a shape program into slot 0", RunSdl);

}  // namespace

}  // namespace morv::probe
