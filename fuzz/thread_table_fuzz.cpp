// The thread tables (tminch.csv and tmmetric.csv) are text files beside the
// program that anyone may edit. The first byte chooses the units, the side,
// the program's unit and the tool's, the second the row picked; the rest is
// the table. Every non-blank line is a row or a counted problem, never both
// and never lost; a picked row that the checks accept gives a thread the
// writer can cut: a finite plan of at most its number of turns.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "editors/thread_assistant.h"
#include "gcode/gcode_thread.h"
#include "ops/constraint_settings.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

std::size_t NonBlankLines(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) ++n;
        pos = end + 1;
    }
    return n;
}

bool Finite(const ThreadPlan& p) {
    for (double v : {p.pitch, p.radius, p.approach, p.depth})
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static ToolLibrary lib;
    static bool opened = lib.Open(":memory:");
    if (!opened) std::abort();
    fuzz::StartInput();
    ErrH.SetDisplayMsgOnError(false);
    const uint8_t flags = data[0], pick = data[1];
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

    const ThreadTable table = ParseThreadTable(text);
    if (table.rows.size() + table.problems.size() != NonBlankLines(text)) __builtin_trap();

    MemorySettingsStore settings;
    SetupReg(settings, "/tmp/Morv.tap");
    const bool metricProgram = (flags & 4) != 0;
    settings.SaveSetting("Options", "Metric", FlagText(metricProgram));
    ConstraintSettings(settings).ChangeUnits();  // the active-unit keys, as at every start
    EditingChoices choices;
    ThreadAssistant a(settings, lib, choices, "/nonexistent");
    a.Open();
    a.SetUnits((flags & 1) ? 1 : 0);
    a.SetSide((flags & 2) ? 1 : 0);
    a.table = table;
    a.tool.st.unit = (flags & 8) ? "mm" : "in";
    a.tool.SetToolDiameter((flags & 8) ? "3" : ".125");
    a.tool.SetToolValue(tvSpeed, "1200");
    a.tool.SetToolValue(tvFeed, "7.5");
    a.SetOperationValue(3, (flags & 16) ? "12" : ".5");  // depth
    a.SetOperationValue(4, "2");                         // passes
    a.SetOperationValue(5, ".1");                        // cutter width
    if (table.rows.empty()) return 0;
    a.PickRow(static_cast<int>(pick % table.rows.size()));
    if (!a.msgPath.empty()) return 0;
    MQEntry e;
    a.WriteEntry(e);
    const double toolScale = metricProgram == e.tmetric ? 1 : (metricProgram ? 25.4 : 0.039370079);
    try {
        const ThreadPlan plan = PlanThread(e, ShapeSlots, metricProgram, toolScale);
        if (!Finite(plan) || plan.locations.empty() || plan.pitch <= 0) __builtin_trap();
        if (plan.depth / plan.pitch > kMaxThreadTurns + 1) __builtin_trap();
    } catch (const MorvError&) {
        __builtin_trap();  // the checks accepted what the writer refuses
    }
    return 0;
}
