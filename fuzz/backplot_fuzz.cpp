// Reads arbitrary text as a G-code program for the back plot, then walks
// every drawn vertex, builds the model's lists and picks in the middle of
// the fitted view: no crash, no hang, no undefined behaviour, whatever the
// words and numbers (huge values, full circles, radius arcs that cannot
// close, turns of millions of degrees).
#include <cstddef>
#include <cstdint>
#include <string>

#include "view/backplot_program.h"
#include "view/backplot_view.h"
#include "view/recording_gl_sink.h"

using namespace morv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const bool absolute = size > 0 && (data[0] & 1);
    const BackPlotProgram p =
        ReadBackPlot(std::string(reinterpret_cast<const char*>(data), size), BackPlotOptions{absolute});
    std::size_t vertices = 0;
    for (std::size_t i = 0; i < p.Moves().size(); ++i) ForEachVertex(p, i, [&](const DrawnPoint&) { ++vertices; });
    for (std::size_t l = 0; l < p.LineCount(); ++l) (void)p.Line(l);
    BackPlotView view;
    view.Resize(400, 300);
    view.Fit(p);
    RecordingGlSink gl;
    view.BuildModel(gl, p, BackPlotColours());
    view.BuildHighlight(gl, p, p.FirstMotionLine(), BackPlotColours());
    view.Render(gl, p);
    (void)view.Pick(p, 200, 150, 400, 300);
    return vertices > 0 ? 0 : 0;
}
