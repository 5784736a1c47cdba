// Builds display lists and draws frames and selection passes from arbitrary
// elements and view state: no crash, no hang, no undefined behaviour,
// whatever the numbers (infinite, NaN, huge sweeps, degenerate arcs). A
// build may refuse its input only through MorvError. What reaches OpenGL is
// well formed: every list and the frame open and close their primitives,
// matrices and names in pairs, only vertices and colours stand inside a
// primitive (vertex arrays outside), every vertex array holds whole lines,
// and no list is left open.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "view/display_lists.h"
#include "view/recording_gl_sink.h"
#include "view/renderer.h"
#include "view/view_state.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {
struct Reader {
    const uint8_t* p;
    std::size_t n;
    bool Byte(uint8_t& b) {
        if (n < 1) return false;
        b = *p++;
        --n;
        return true;
    }
    bool Double(double& d) {
        if (n < sizeof d) return false;
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        n -= sizeof d;
        return true;
    }
};

bool WellFormed(const std::vector<GlCall>& calls) {
    bool inPrimitive = false;
    int matrices = 0, names = 0;
    for (const GlCall& c : calls) {
        using Op = GlCall::Op;
        switch (c.op) {
            case Op::Begin:
                if (inPrimitive) return false;
                inPrimitive = true;
                break;
            case Op::End:
                if (!inPrimitive) return false;
                inPrimitive = false;
                break;
            case Op::Vertex:
            case Op::Color:
                break;
            case Op::PushMatrix: ++matrices; break;
            case Op::PopMatrix:
                if (--matrices < 0) return false;
                break;
            case Op::PushName: ++names; break;
            case Op::PopName:
                if (--names < 0) return false;
                break;
            default: break;
        }
        if (inPrimitive && c.op != Op::Begin && c.op != Op::Vertex && c.op != Op::Color) return false;
    }
    return !inPrimitive && matrices == 0 && names == 0;
}

// Vertex arrays are checked as they are drawn and recorded without their
// vertices: a frame may draw millions of them, and copying each into the
// record would cost more than drawing it.
class CheckingSink : public RecordingGlSink {
public:
    void DrawArrays(GlPrim prim, const float* xy, const uint32_t* rgba, std::size_t count, double z) override {
        if (prim == GlPrim::Lines && count % 2 != 0) __builtin_trap();
        if (count > 0) {
            // Read the last vertex, so the sanitizer sees that the arrays
            // hold every vertex the call claims.
            volatile float last = xy[2 * count - 1];
            volatile uint32_t colour = rgba[count - 1];
            (void)last;
            (void)colour;
        }
        RecordingGlSink::DrawArrays(prim, xy, rgba, 0, z);
    }
};

void CheckCalls(const RecordingGlSink& gl) {
    if (gl.Compiling()) __builtin_trap();
    for (const auto& [id, list] : gl.lists)
        if (!WellFormed(list)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Reader r{data, size};
    uint8_t sw = 0;
    double aspect = 1, scale = 4, step = 10;
    if (!r.Byte(sw) || !r.Double(aspect) || !r.Double(scale) || !r.Double(step)) return 0;
    fuzz::StartInput();
    ViewState view;
    view.cline = sw & 1;
    view.shapeBox = sw & 2;
    view.selectionBox = sw & 4;
    view.arrows = view.segNr = sw & 8;
    view.chainNr = sw & 16;
    view.grid = view.axis = sw & 32;
    view.autoScale = sw & 64;
    view.aspect = aspect;
    view.scale = scale;
    GridSpacing = static_cast<float>(step > 1e30 || step < -1e30 || step != step ? 1.0 : step);

    ElementList chain;
    Group grp;
    uint8_t flags = 0;
    ChainElement e;
    while (chain.size() < 200 && r.Byte(flags) && r.Double(e.p1.x) && r.Double(e.p1.y) && r.Double(e.p2.x) &&
           r.Double(e.p2.y) && r.Double(e.center.x) && r.Double(e.center.y) && r.Double(e.sweep)) {
        e.cut = flags & 1;
        e.isline = flags & 2;
        e.selected = flags & 4;
        e.skip = flags & 8;
        e.color = (flags & 16) ? 255 : 0;
        chain.push_back(e);
        if (grp.empty() || (flags & 32)) grp.emplace_back();
        grp.back().elements.push_back(e);
    }
    CheckingSink gl;
    ShapeSlots[1].display = true;
    ShapeSlots[2].display = true;
    ShapeSlots[2].source = ssCAD;
    Cgrp = grp;
    try {
        PlotChainOf(gl, view, 1, chain);
        PlotGroup(gl, view, 2);
        Group tabs = grp;
        PlotCLChain(gl, 2, tabs);
    } catch (const MorvError&) {
    }
    CheckCalls(gl);
    // The preview draws the same lists and arrows in a window of its own.
    ViewState preview = view;
    RenderMain(gl, view, dmNone, 640, 480);
    if (!WellFormed(gl.calls)) __builtin_trap();
    gl.calls.clear();
    RenderNewCL(gl, preview, 2, 320, 240);
    if (!WellFormed(gl.calls)) __builtin_trap();
    gl.calls.clear();
    const PickRegion at{static_cast<double>(sw) * 2.5, 240};
    RenderMain(gl, view, dmNone, 640, 480, &at);
    if (!WellFormed(gl.calls)) __builtin_trap();
    gl.calls.clear();
    RenderNewCL(gl, preview, 2, 320, 240, &at);
    if (!WellFormed(gl.calls)) __builtin_trap();
    CheckCalls(gl);
    return 0;
}
