// Queue entries reach the G-code writers from project files and the raw
// entry editor with any values, under any constraint settings: generation
// must end, and either succeed with a whole program or fail with a message
// and no program. Every number a program holds stays within what a machine
// can carry out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "platform/memory_settings_store.h"
#include "fuzz_reset.h"
#include "gcode_checks.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    // A double: mostly small numbers, sometimes any bit pattern.
    double Number() {
        uint8_t kind = Byte();
        if (kind < 200) return (static_cast<int>(Byte()) - 128) / 16.0;
        double v = 0;
        uint8_t bytes[8];
        for (uint8_t& b : bytes) b = Byte();
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // A setting's text: a number from Number(), or now and then an odd text.
    std::string SettingText() {
        const uint8_t kind = Byte();
        if (kind < 16) return kind < 8 ? "" : "abc";
        return morv::NumText(Number());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace morv;
    static MemorySettingsStore settings = [] {
        MemorySettingsStore s;
        SetupReg(s, "/tmp/Morv.tap");
        return s;
    }();
    Reader r{data, size};
    fuzz::StartInput();
    settings.SaveSetting("Options", "Controller", std::to_string(r.Byte() % 4));
    settings.SaveSetting("Options", "AbsIJ", r.Byte() % 2 ? "True" : "False");
    settings.SaveSetting("Options", "Metric", r.Byte() % 2 ? "True" : "False");
    settings.SaveSetting("Options", "4thsetup", std::to_string(r.Byte() % 7));
    settings.SaveSetting("Options", "4thdir", std::to_string(r.Byte() % 2));
    settings.SaveSetting("Constraint", "SafeZ", r.SettingText());
    settings.SaveSetting("Constraint", "TPlane", r.SettingText());
    settings.SaveSetting("Constraint", "TPprog", std::to_string(r.Byte() % 3));
    // Slots 0 to 3 hold chains of up to 16 elements.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        GroupChain chain;
        const int n = 1 + r.Byte() % 16;
        for (int i = 0; i < n; ++i) {
            ChainElement e;
            e.cut = r.Byte() % 4 != 0;
            e.isline = r.Byte() % 2 == 0;
            e.p1 = {r.Number(), r.Number(), 0};
            e.p2 = {r.Number(), r.Number(), 0};
            e.center = {r.Number(), r.Number(), 0};
            e.sweep = e.isline ? 0 : r.Number() * 20;
            chain.elements.push_back(e);
        }
        ShapeSlots[slot].grp = {chain};
        ShapeSlots[slot].active = true;
        ShapeSlots[slot].hand = static_cast<int16_t>(r.Byte() % 2);
    }
    for (int i = 0; i < 3; ++i) {
        MQEntry& e = MQ[static_cast<size_t>(i)];
        e.selected = true;
        e.selop = static_cast<int16_t>(r.Byte() % 16);
        e.pshape = static_cast<int16_t>(r.Byte() % 4);
        e.tooldia = r.Number();
        e.tmetric = r.Byte() % 2;
        e.milltype = static_cast<int16_t>(r.Byte() % 2);
        e.ztop = r.Number();
        e.depth = r.Number();
        e.step = r.Number();
        e.retract = r.Number();
        e.time = r.Number();
        e.stockleave = r.Number();
        e.liloseg = r.Number() * 100;
        e.lilopos = static_cast<int16_t>(r.Byte() * 2 - 100);
        e.lilocompstrat = static_cast<int16_t>(r.Byte() % 4);
        e.speed = r.Number();
        e.feed = r.Number();
        e.Plunge = r.Number();
        e.PAenable = r.Byte() % 2;
        e.PAangle = r.Number();
        e.PAdist = r.Number();
        e.PAfeed = r.Number();
    }
    GcodeResult res = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    if (res.ok == res.program.empty()) __builtin_trap();  // a program exactly when it succeeded
    if (!res.ok && res.message.empty()) __builtin_trap();
    if (res.ok && !fuzz::WholeProgram(res.program)) __builtin_trap();
    return 0;
}
