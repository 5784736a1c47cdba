// Typed tool boxes, constraint boxes and speeds-and-feeds numbers: nothing
// typed may crash, store an unusable value or give a non-finite speed.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "ops/constraint_settings.h"
#include "ops/speeds_feeds.h"
#include "ops/tool_input.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"

using namespace morv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> f;
    std::size_t start = 0;
    while (f.size() < 12) {
        std::size_t nl = text.find('\n', start);
        f.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    f.resize(12);

    static ToolLibrary lib;
    if (!lib.IsOpen() && !lib.Open(":memory:")) std::abort();
    ToolInput in;
    in.number = f[0];
    in.description = f[1];
    in.diameter = f[2];
    in.cutLength = f[3];
    in.teeth = f[4];
    in.loadMin = f[5];
    in.loadMax = f[6];
    in.plunge = f[7];
    double type = Val(f[8], false);
    in.type = type >= -1 && type <= 6 ? static_cast<int>(type) : -1;
    ToolCheck c = CheckToolInput(in, lib, 0);
    if (c.message.empty()) {
        const ToolRecord& r = c.record;
        if (r.toolnr < 1 || r.toolnr > 255 || r.toolnr != std::floor(r.toolnr) || !(r.Diameter > 0) ||
            r.Teeth < 1 || !(r.ToothLoadMin > 0) || r.ToothLoadMin > r.ToothLoadMax || r.PlungePct < 0 ||
            r.PlungePct > 100 || r.Type < 0 || r.Type > 5)
            std::abort();
        auto id = lib.Add(r);
        auto back = lib.FindById(id);
        if (!back || back->Description != r.Description || back->Diameter != r.Diameter) std::abort();
        lib.Delete(id);

        SpeedsFeedsInput sf;
        sf.tool = {r.Diameter, static_cast<int>(r.Teeth), r.IsMetric(), 0, 0, r.ToothLoadMin, r.ToothLoadMax,
                   r.PlungePct};
        sf.surfaceSpeed = NumberOr(f[9], 92);
        sf.maxRPM = NumberOr(f[10], 24000);
        sf.maxFeed = NumberOr(f[11], 1000);
        sf.feedUser = f[9].size() % 2 == 1;
        sf.userFeed = NumberOr(f[3], 100);
        SpeedsFeedsResult res = CalcSpeedsFeeds(sf);
        if (res.calculated && (!std::isfinite(res.rpm) || !std::isfinite(res.feed) || !std::isfinite(res.plunge)))
            std::abort();
    }

    MemorySettingsStore s;
    ConstraintSettings cs(s);
    const ConstraintBox boxes[] = {ConstraintBox::SafeZ, ConstraintBox::TransitPlane, ConstraintBox::MaxFeed,
                                   ConstraintBox::MaxRPM, ConstraintBox::UPM};
    for (int i = 0; i < 5; ++i) {
        BoxChange b = cs.BoxChanged(boxes[i], f[i]);
        if (b.Stored() && !ParseNumber(b.text)) std::abort();
    }
    return 0;
}
