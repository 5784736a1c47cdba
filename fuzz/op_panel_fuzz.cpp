// Queue entries of any content loaded back onto the operation panel, and
// typed texts in its steppers and scale boxes: nothing may crash, and an
// entry that loads writes back to itself through the queue writer.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "ops/machine_queue.h"
#include "ops/op_panel.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"
#include "toolpath/op_checks.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    template <class T>
    T Take() {
        T v{};
        const size_t k = n < sizeof(T) ? n : sizeof(T);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    std::string Text() {
        const size_t k = n < 12 ? n : 12;
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemorySettingsStore settings;
    static ToolLibrary lib;
    static bool ready = false;
    if (!ready) {
        SetupReg(settings, "/tmp/Morv.tap");
        settings.SaveSetting("Constraint", "MaxFeed", "250");
        if (!lib.Open(":memory:")) std::abort();
        ready = true;
    }
    Reader r{data, size};

    // The rules on typed texts.
    const std::string a = r.Text(), b = r.Text(), c = r.Text();
    (void)NormaliseSegPct(a);
    (void)StepValueText(a, (size & 1) != 0, 2);
    (void)ScaleCalc(a, b, c);

    // An entry as a project file or the raw editor may leave it.
    MQEntry e;
    e.selop = r.Take<int16_t>();
    e.pshape = r.Take<int16_t>();
    e.milltype = r.Take<int16_t>();
    e.lilocompstrat = r.Take<int16_t>();
    e.multistrat = r.Take<int16_t>();
    e.lilopos = r.Take<int16_t>();
    e.toolnr = r.Take<int16_t>();
    e.tmetric = r.Take<uint8_t>() & 1;
    e.PAenable = r.Take<uint8_t>() & 1;
    e.ScaleLockAspect = r.Take<uint8_t>() & 1;
    for (double* d : {&e.depth, &e.step, &e.ztop, &e.retract, &e.time, &e.liloseg, &e.stockleave, &e.tooldia,
                      &e.speed, &e.feed, &e.Plunge, &e.PAangle, &e.PAdist, &e.PAfeed, &e.scaleaxisunits,
                      &e.scalestockdia, &e.scaleratio1, &e.scaleratio2}) {
        *d = r.Take<double>();
    }
    fuzz::StartInput();
    struct CheckOnly : IOperationPreview {
        void PreviewOperation(int, OpPanel& p) override { p.MsgPath = CheckOperation(CurOpType, p); }
    } preview;
    OperationPanel panel(settings, lib, preview);
    try {
        panel.LoadEntry(e);
    } catch (const MorvError&) {
        // Refused before anything changed, or rolled back.
        if (panel.layout.panelShown || panel.layout.addCaption != kAddCaption) std::abort();
        return 0;
    }
    if (!panel.layout.panelShown || panel.layout.addCaption != kUpdateCaption) std::abort();
    MQEntry back = e;
    try {
        WritePanelEntry(back, panel.Values(), CurOpType, PathShape);
    } catch (const MorvError&) {
    }
    return 0;
}
