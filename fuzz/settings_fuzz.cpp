// The settings file (Morv.ini) is text anyone may edit: every section, every
// key, any value. The input is such a file ("[Section]" lines, then
// "key=value" lines). Whatever it holds, the program's readers at start, in
// its windows and in G-code generation give sound values: the grid step is
// a positive number, the settings dialog can save what it loaded and reads
// back what it saved, the material table reads back as stored, and a small
// job (a profile and drilled points) gives a whole program or a message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "mainwin/settings_model.h"
#include "mainwin/startup.h"
#include "mainwin/window_placement.h"
#include "ops/constraint_settings.h"
#include "ops/materials.h"
#include "ops/tool_zero.h"
#include "platform/memory_settings_store.h"
#include "view/backplot_view.h"
#include "fuzz_reset.h"
#include "gcode_checks.h"

using namespace morv;

namespace {

void ReadIni(std::string_view text, MemorySettingsStore& store) {
    std::string section = "Options";
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        store.SaveSetting(section, std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
}

// A closed square of side 1 in slot 0, two points in slot 1.
void Job() {
    GroupChain square;
    const double c[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        ChainElement e;
        e.cut = e.isline = true;
        e.p1 = {c[i][0], c[i][1], 0};
        e.p2 = {c[i + 1][0], c[i + 1][1], 0};
        square.elements.push_back(e);
    }
    square.closed = true;
    ShapeSlots[0].grp = {square};
    Group points;
    for (double x : {2.0, 3.0}) {
        GroupChain p;
        ChainElement e;
        e.cut = e.isline = true;
        e.p1 = e.p2 = {x, 0, 0};
        p.elements.push_back(e);
        points.push_back(p);
    }
    ShapeSlots[1].grp = points;
    for (int s = 0; s < 2; ++s) ShapeSlots[static_cast<std::size_t>(s)].active = true;
    for (int i = 0; i < 2; ++i) {
        MQEntry& e = MQ[static_cast<std::size_t>(i)];
        e.selected = true;
        e.selop = static_cast<int16_t>(i == 0 ? opOffsetOut : opDrillStd);
        e.pshape = static_cast<int16_t>(i);
        e.tooldia = 0.25;
        e.depth = 0.2;
        e.step = 0.1;
        e.retract = 0.1;
        e.speed = 10000;
        e.feed = 20;
        e.Plunge = 5;
    }
}

// A property that does not hold: says which, then stops.
void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartInput();
    ErrH.SetDisplayMsgOnError(false);
    MemorySettingsStore store;
    ReadIni(std::string_view(reinterpret_cast<const char*>(data), size), store);
    SetupReg(store, "/tmp/Morv.tap");

    const float grid = ReadGridStep(store);
    Expect(grid > 0 && std::isfinite(grid), "the grid step is not a positive number");
    (void)ReadWindowPlacement(store);
    (void)ReadBackPlotColours(store);
    ToolZeroProps zero;
    LoadToolZero(store, zero);

    ConstraintSettings constraint(store);
    (void)constraint.ChangeUnits();
    (void)constraint.LoadPage();
    for (int m = 0; m <= kCustomMaterial; ++m) (void)constraint.MaterialClicked(m);

    // What the material window stores reads back as it was.
    for (bool metric : {false, true}) {
        const MaterialTable table = LoadMaterialTable(store, metric);
        if (!CheckMaterialTable(table, metric).empty()) continue;
        MemorySettingsStore copy;
        SaveMaterialTable(copy, table);
        copy.SaveSetting("Options", "Metric", FlagText(metric));
        const MaterialTable back = LoadMaterialTable(copy, metric);
        for (int r = 0; r < kMaterialRows; ++r) {
            const MaterialRow& a = table[static_cast<std::size_t>(r)];
            const MaterialRow& b = back[static_cast<std::size_t>(r)];
            // The same numbers (stored with "." whatever was typed).
            auto same = [](const std::string& x, const std::string& y) { return ParseNumber(x) == ParseNumber(y); };
            Expect(same(metric ? a.mpm : a.fpm, metric ? b.mpm : b.fpm) && same(a.factHC, b.factHC) &&
                       same(a.factC, b.factC) && same(a.factCC, b.factCC) && a.desc == b.desc,
                   "a stored material row reads back otherwise");
        }
    }

    // The settings dialog saves what it loaded, and loads what it saved.
    SettingsModel dialog(store);
    dialog.Load();
    if (!dialog.Check() && !dialog.Save()) {
        SettingsModel again(store);
        again.Load();
        Expect(again.LoadProblems().empty(), "what the settings dialog saved does not load");
    }

    Job();
    const GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, store);
    Expect(r.ok != r.program.empty(), "a program exactly when generation succeeds");
    Expect(r.ok || !r.message.empty(), "a failed generation says why");
    // The user's own blocks are copied into the program as typed, whatever
    // they hold; what the writers make round them must be whole.
    Expect(!r.ok || (r.program.size() >= 2 && r.program.compare(r.program.size() - 2, 2, "\r\n") == 0),
           "the program does not end its last line");
    MemorySettingsStore plain = store;
    for (const char* key : {"GblkPS", "GblkPE", "GblkMQS", "GblkMQE"}) plain.SaveSetting("Options", key, "");
    const GcodeResult p = GenerateProgram({MQ, ShapeSlots, MQList.lines}, plain);
    Expect(!p.ok || fuzz::WholeProgram(p.program), "the program is not whole");
    return 0;
}
