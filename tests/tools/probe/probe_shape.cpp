#include "probe_shape.h"

#include "core/settings.h"
#include "core/tracer.h"
#include "core/slot_plotter.h"
#include "platform/memory_settings_store.h"
#include "sdl/process_cad.h"
#include "sdl/result_codes.h"
#include "view/display_lists.h"
#include "view/gl_sink.h"

namespace morv::probe {

namespace {

// Builds the slot's display lists on a sink that draws nothing, which still
// stores the slot's end point and limits as the main view would.
struct HeadlessPlotter : ISlotPlotter {
    void PlotSlot(int slot) override {
        NullGlSink gl;
        ViewState view;
        PlotChain(gl, view, slot);
    }
};

}  // namespace

int16_t BuildShapeSlot(const std::string& text, bool metric, int slot, std::string& message) {
    MemorySettingsStore settings;
    SetupReg(settings, DefaultMachPath("/tmp"));
    settings.SaveSetting("Options", "Metric", FlagText(metric));
    HeadlessPlotter plotter;
    CadHooks hooks;
    hooks.plotter = &plotter;
    hooks.settings = &settings;
    hooks.showStatus = [&](const std::string& m) { message = m; };
    const int16_t result = ProcessCAD(text, slot, hooks);
    // A run stopped by a fault (out of memory, say) was reported to the error
    // log only: it is the command's failure, never a result to print.
    if (result == sdlcode::RunFailed) {
        const std::string& why = ErrH.ErrDescription();
        throw MorvError(ErrH.ErrNumber(), why.empty() ? "the shape program's run failed" : why);
    }
    return result;
}

}  // namespace morv::probe
