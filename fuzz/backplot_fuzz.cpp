// Reads arbitrary text as a G-code program for the back plot, then walks
// every drawn vertex, builds the model's lists and picks in the middle of
// the fitted view: no crash, no hang, no undefined behaviour, whatever the
// words and numbers (huge values, full circles, radius arcs that cannot
// close, turns of millions of degrees). And the model holds together: each
// move is drawn from where the move before it ends, every vertex lies within
// the model's extents, and a line's moves are the moves of that line.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/tracer.h"
#include "view/backplot_program.h"
#include "view/backplot_view.h"
#include "view/recording_gl_sink.h"

using namespace morv;

namespace {

bool Finite(const DrawnPoint& d) { return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z); }

// Whether (x, y) lies within the extents, up to rounding of its size and
// the given slack.
bool Within(const PlotExtents& e, double x, double y, double slack) {
    const double scale = std::max({std::fabs(x), std::fabs(y), std::fabs(e.minX), std::fabs(e.maxX),
                                   std::fabs(e.minY), std::fabs(e.maxY), 1.0});
    slack += 1e-9 * scale;
    return x >= e.minX - slack && x <= e.maxX + slack && y >= e.minY - slack && y <= e.maxY + slack;
}

// How many vertices the model draws (at most a few thousand a move).
// Inputs whose model draws more vertices than this are only read: drawing
// them is a question of speed, not of what is checked here.
constexpr double kMaxVertices = 2e6;

void CheckModel(const BackPlotProgram& p) {
    const PlotExtents& ext = p.Extents();
    DrawnPoint last{};
    for (std::size_t i = 0; i < p.Moves().size(); ++i) {
        // An arc is drawn on the circle through its start and ends at its
        // end, which may lie off that circle by as much as the reader allows.
        double slack = 0;
        const PlotMove& m = p.Moves()[i];
        if (m.kind >= mkArcCW) {
            const PlotArc& a = p.ArcOf(m);
            const AxisPos s = p.Start(i);
            slack = std::fabs(std::hypot(m.end.x - a.cx, m.end.y - a.cy) - std::hypot(s.x - a.cx, s.y - a.cy));
        }
        bool first = true;
        ForEachVertex(p, i, [&](const DrawnPoint& d) {
            if (first) {
                // Drawn on from the end of the move before (the first from the origin).
                if (i > 0 && Finite(d) && (d.x != last.x || d.y != last.y || d.z != last.z)) {
                    std::fprintf(stderr, "move %zu starts at (%.17g, %.17g, %.17g), not where the move before ends\n",
                                 i, d.x, d.y, d.z);
                    __builtin_trap();
                }
                first = false;
                if (i == 0) return;  // the origin is the fit's, not the extents'
            }
            if (Finite(d) && (ext.empty || !Within(ext, d.x, d.y, slack))) {
                std::fprintf(stderr, "move %zu: vertex (%.17g, %.17g) outside x %.17g..%.17g y %.17g..%.17g\n", i, d.x,
                             d.y, ext.minX, ext.maxX, ext.minY, ext.maxY);
                __builtin_trap();
            }
            last = d;
        });
    }
    std::size_t counted = 0;
    for (std::size_t l = 0; l < p.LineCount(); ++l) {
        (void)p.Line(l);
        const auto [from, to] = p.MovesOfLine(l);
        for (std::size_t i = from; i < to; ++i)
            if (p.Moves()[i].line != l) __builtin_trap();
        counted += to - from;
    }
    if (counted != p.Moves().size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const bool absolute = size > 0 && (data[0] & 1);
    BackPlotProgram p;
    try {
        p = ReadBackPlot(std::string(reinterpret_cast<const char*>(data), size), BackPlotOptions{absolute});
    } catch (const morv::MorvError& e) {
        // Only a program beyond the bounds on lines or moves is refused.
        if (e.Description().find("the back plot reads programs of up to") == std::string::npos) __builtin_trap();
        return 0;
    }
    if (static_cast<double>(DrawnVertexCount(p)) > kMaxVertices) return 0;
    CheckModel(p);
    BackPlotView view;
    view.Resize(400, 300);
    view.Fit(p);
    RecordingGlSink gl;
    view.BuildModel(gl, p, BackPlotColours());
    view.BuildHighlight(gl, p, p.FirstMotionLine(), BackPlotColours());
    view.Render(gl, p);
    (void)view.Pick(p, 200, 150, 400, 300);
    return 0;
}
