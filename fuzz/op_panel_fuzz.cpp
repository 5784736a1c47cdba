// Queue entries of any content loaded back onto the operation panel, and
// typed texts in its steppers and scale boxes: nothing may crash, and an
// entry that loads writes back to itself through the queue writer: every
// field the panel shows comes back as it was (numbers to the fifteen
// digits the boxes show), the material top as typed, and the fields the
// operation does not show as the writer leaves them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/numtext.h"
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

// The same number to the fifteen digits a box shows.
bool Same(double a, double b) { return a == b || std::fabs(a - b) <= 1e-14 * std::fmax(std::fabs(a), std::fabs(b)); }

void Differs(const char* field, double was, double back) {
    std::fprintf(stderr, "the entry's %s %.17g writes back as %.17g\n", field, was, back);
    __builtin_trap();
}

void CheckWrittenBack(const MQEntry& e, const MQEntry& b) {
    // A number that is not finite shows as text that is no number: in a box
    // the operation shows, the panel refuses to add; a box it hides is
    // written as 0.
    auto same = [](double x, double y, const char* field) {
        if (std::isfinite(x) && !Same(x, y)) Differs(field, x, y);
    };
    auto equal = [](long x, long y, const char* field) {
        if (x != y) Differs(field, static_cast<double>(x), static_cast<double>(y));
    };
    equal(e.selop, b.selop, "operation");
    equal(e.pshape, b.pshape, "slot");
    equal(e.milltype, b.milltype, "milling type");
    equal(e.lilocompstrat, b.lilocompstrat, "strategy");
    equal(e.multistrat, b.multistrat, "sequence");
    equal(e.toolnr, b.toolnr, "tool");
    equal(e.tmetric, b.tmetric, "tool unit");
    equal(e.Flood, b.Flood, "flood");
    equal(e.Mist, b.Mist, "mist");
    equal(e.ScaleLockAspect, b.ScaleLockAspect, "aspect lock");
    if (e.ToolDesc != b.ToolDesc) Differs("tool description", 0, 0);
    same(e.tooldia, b.tooldia, "tool diameter");
    same(e.depth, b.depth, "depth");
    same(e.stockleave, b.stockleave, "stock to leave");
    same(e.speed, b.speed, "speed");
    same(e.feed, b.feed, "feed");
    same(e.Plunge, b.Plunge, "plunge");
    same(RoundHalfEven(e.liloseg), b.liloseg, "lead segment");
    equal(std::clamp<int>(e.lilopos, 0, 99), b.lilopos, "lead percent");  // the box holds 0 to 99
    const bool offset = e.selop == opOffsetOut || e.selop == opOffsetIn;
    same(offset ? e.ztop : 0, b.ztop, "material top");
    switch (e.selop) {
        case opOffsetOut:
        case opOffsetIn: same(e.step, b.step, "step"); break;
        case opDrillDwell: same(e.time, b.time, "dwell"); [[fallthrough]];
        case opDrillStd: same(e.retract, b.retract, "retract"); break;
        case opDrillPeck:
        case opDrillRapidPk:
            same(e.retract, b.retract, "retract");
            same(e.step, b.step, "peck");
            break;
        case op4thAxis:
            same(e.step, b.step, "step");
            same(e.scaleaxisunits, b.scaleaxisunits, "axis units");
            same(e.scalestockdia, b.scalestockdia, "stock diameter");
            same(e.scaleratio1, b.scaleratio1, "ratio");
            // A locked aspect makes the second ratio the first.
            same(e.ScaleLockAspect ? e.scaleratio1 : e.scaleratio2, b.scaleratio2, "second ratio");
            break;
        case opCenterLineA:
            same(e.step, b.step, "step");
            same(e.scalestockdia, b.scalestockdia, "stock diameter");
            same(e.scaleratio1, b.scaleratio1, "ratio");
            same(e.scaleratio2, b.scaleratio2, "second ratio");
            break;
        default: break;
    }
    if (e.selop >= opDrillStd && e.selop <= opPosPause) {
        equal(e.PAenable, b.PAenable, "approach");
        same(e.PAangle, b.PAangle, "approach angle");
        same(e.PAdist, b.PAdist, "approach distance");
        same(e.PAfeed, b.PAfeed, "approach feed");
    }
}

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
    (void)r.Take<int16_t>();
    e.toolnr = 0;  // the library holds no tool: the manual tool 0
    e.ToolDesc = r.Text();
    e.tmetric = r.Take<uint8_t>() & 1;
    e.PAenable = r.Take<uint8_t>() & 1;
    e.ScaleLockAspect = r.Take<uint8_t>() & 1;
    for (double* d : {&e.depth, &e.step, &e.ztop, &e.retract, &e.time, &e.liloseg, &e.stockleave, &e.tooldia,
                      &e.speed, &e.feed, &e.Plunge, &e.PAangle, &e.PAdist, &e.PAfeed, &e.scaleaxisunits,
                      &e.scalestockdia, &e.scaleratio1, &e.scaleratio2}) {
        *d = r.Take<double>();
    }
    // The contour and the assistants have editors of their own: the queue's
    // Edit never loads them onto the panel.
    if (e.selop == opContour || (e.selop >= opThreadMill && e.selop <= opSpline)) return 0;
    fuzz::StartInput();
    EditingChoices choices;
    struct CheckOnly : IOperationPreview {
        explicit CheckOnly(const EditingChoices& c) : choices(c) {}
        LeadResult PreviewOperation(int, OpPanel& p) override {
            p.MsgPath = CheckOperation(choices.opType, p);
            return {};
        }
        const EditingChoices& choices;
    } preview{choices};
    OperationPanel panel(settings, lib, preview, choices);
    try {
        panel.LoadEntry(e);
    } catch (const MorvError&) {
        // Refused before anything changed, or rolled back.
        if (panel.layout.panelShown || panel.layout.addCaption != kAddCaption) std::abort();
        return 0;
    }
    if (!panel.layout.panelShown || panel.layout.addCaption != kUpdateCaption) std::abort();
    const QueuePanel values = panel.Values();
    if (!values.op.MsgPath.empty()) return 0;  // the panel refuses the add: nothing is written
    MQEntry back = e;
    try {
        WritePanelEntry(back, values, choices.opType, choices.pathShape);
    } catch (const MorvError&) {
        return 0;
    }
    CheckWrittenBack(e, back);
    return 0;
}
