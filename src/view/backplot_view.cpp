/*
 * Keeps the state of an orthographic view (centre, visible height, two angles), changes it from
 * mouse input and draws a program's moves through display lists. BuildAxes, BuildModel and
 * BuildHighlight record the lists that Render replays, so turning, panning or zooming needs a new
 * Render but no rebuilt list. MouseDown sets a drag flag and an anchor, MouseMove turns the
 * distance from that anchor into a change of state, and MouseUp clears the flags. Pick repeats
 * Render's transform in plain arithmetic, so the two have to change together.
 */
#include "view/backplot_view.h"

#include <algorithm>
#include <cmath>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "platform/settings_store.h"
#include "view/display_lists.h"

namespace morv {

namespace {

// Alternate bits, each repeated three times, give dashes and gaps of three pixels.
constexpr uint16_t kRapidPattern = 0xAAAA;
constexpr int kRapidFactor = 3;

// A value outside 0 to 16777215 (24 bits), or a NaN, fails the comparison and leaves the caller's
// default. A fraction is rounded: 254.6 becomes 255.
void ReadColour(const ISettingsStore& s, const char* key, int32_t& colour) {
    const std::optional<double> v = ParseNumber(s.GetSetting("BackPlot", key));
    if (v && *v >= 0 && *v <= 16777215) colour = static_cast<int32_t>(std::lround(*v));
}

void SetColour(IGlSink& gl, int32_t colour) {
    const Rgb c = LongToRGB(colour);
    gl.Color(c.r, c.g, c.b);
}

void SetStipple(IGlSink& gl, bool on) {
    if (on) {
        gl.Enable(GlCap::LineStipple);
        gl.LineStipple(kRapidFactor, kRapidPattern);
    } else {
        gl.Disable(GlCap::LineStipple);
    }
}

// Any kind other than rapid and feed takes the arc colour.
int32_t KindColour(MoveKind k, const BackPlotColours& c) {
    return k == mkRapid ? c.rapid : k == mkFeed ? c.line : c.arc;
}

// A straight move drawn as its two end points alone.
bool TwoVertexMove(const BackPlotProgram& p, std::size_t i) {
    const PlotMove& m = p.Moves()[i];
    // Relies on rapid and feed coming first in MoveKind. The limit of 4 has to match the moves for
    // which ForEachVertex gives exactly two vertices, since BuildModel puts these in a Lines
    // primitive, which takes vertices in pairs.
    return m.kind <= mkFeed && std::fabs(m.end.a - p.Start(i).a) <= 4;
}

void DrawStrip(IGlSink& gl, const BackPlotProgram& p, std::size_t i) {
    gl.Begin(GlPrim::LineStrip);
    ForEachVertex(p, i, [&](const DrawnPoint& d) { gl.Vertex(d.x, d.y, d.z); });
    gl.End();
}

// Whether the segment a-b crosses the rectangle (Liang-Barsky).
bool SegmentHitsRect(double ax, double ay, double bx, double by, double x0, double y0, double x1, double y1) {
    // t0 to t1 is the part of the segment still inside the edges tested so far. For (0,0)-(10,0)
    // and a rectangle x 4 to 6, y -1 to 1, the left edge raises t0 to 0.4 and the right one lowers
    // t1 to 0.6, so it hits.
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this edge: the segment is wholly on one side of it. With a segment of no
        // length all four edges come here, which leaves a plain point-in-rectangle test.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
        } else {
            const double t = q[k] / p[k];
            if (p[k] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
    }
    return true;
}

}  // namespace

BackPlotColours ReadBackPlotColours(const ISettingsStore& s) {
    BackPlotColours c;
    ReadColour(s, "Xaxis", c.xAxis);
    ReadColour(s, "Yaxis", c.yAxis);
    ReadColour(s, "Zaxis", c.zAxis);
    ReadColour(s, "Rapid", c.rapid);
    ReadColour(s, "Line", c.line);
    ReadColour(s, "Arc", c.arc);
    ReadColour(s, "HLcut", c.hlCut);
    ReadColour(s, "HLrapid", c.hlRapid);
    return c;
}

void BackPlotView::Resize(int width, int height) {
    // A view without area keeps the last aspect, because Fit, Render and Pick divide by it.
    if (width > 0 && height > 0) aspect = static_cast<double>(width) / height;
}

void BackPlotView::Centre(const BackPlotProgram& program) {
    const PlotExtents& e = program.Extents();
    const double minX = e.empty ? 0 : e.minX, maxX = e.empty ? 0 : e.maxX;
    const double minY = e.empty ? 0 : e.minY, maxY = e.empty ? 0 : e.maxY;
    // Zero is taken into the range first: X from 10 to 30 gives a centre of 15, not 20.
    centerX = (std::max(maxX, 0.0) + std::min(minX, 0.0)) / 2;
    centerY = (std::max(maxY, 0.0) + std::min(minY, 0.0)) / 2;
}

void BackPlotView::Fit(const BackPlotProgram& program) {
    const PlotExtents& e = program.Extents();
    const double dx = e.empty ? 0 : e.maxX - e.minX;
    const double dy = e.empty ? 0 : e.maxY - e.minY;
    const double viewAngle = std::atan(1 / aspect) * kRadToDeg;
    const double boxAngle = std::atan(dy / (dx == 0 ? 1e-5 : dx)) * kRadToDeg;
    // A box flatter than the view is sized by its width, any other by its height. With aspect 2,
    // dx 100 and dy 20, the scale is 170 / 2 = 85, which shows a width of 170 units.
    const double s = viewAngle > boxAngle ? std::fabs(dx) * 1.7 / aspect : std::fabs(dy) * 1.7;
    scale = s < 3.0 ? 3.0 : s;
    Centre(program);
    // The top view is set here already, so the next double click goes on to the oblique one.
    preset = 1;
    rotY = 0;
    rotX = 0;
}

void BackPlotView::DoubleClick(const BackPlotProgram& program) {
    Centre(program);
    // Each case stores the preset that follows it, so the views run 0, 1, 2 and back to 0.
    switch (preset) {
        case 0:
            rotY = 0, rotX = 0, preset = 1;
            break;
        case 1:
            rotY = -22.5, rotX = -45, preset = 2;
            break;
        default:
            rotY = 0, rotX = -90, preset = 0;
            break;
    }
}

bool BackPlotView::MouseDown(int button, int shift, double x, double y) {
    const bool shifted = (shift & 1) != 0;
    // The left button wins when both bits are set.
    if (button & 1) {
        if (shifted) zooming = true;
        else orbiting = true;
    } else if (button & 2) {
        // A pick starts no drag and leaves the anchor alone.
        if (shifted) return true;
        panning = true;
    } else {
        return false;
    }
    anchorX = std::round(x);
    anchorY = std::round(y);
    return false;
}

void BackPlotView::MouseMove(double x, double y, int width, int height) {
    if (orbiting) {
        // Four pixels turn the view one degree. The anchor then moves to the pointer, so each
        // event adds just its own distance.
        rotY += (x - anchorX) / 4;
        rotX += (y - anchorY) / 4;
        anchorX = std::round(x);
        anchorY = std::round(y);
    }
    if (panning && width > 0 && height > 0) {
        // Pixels become program units: with aspect 2, scale 100 and width 800, 8 pixels to the
        // right move the centre 2 units left, so the model follows the pointer. Y has the other
        // sign because pixel rows count downwards.
        centerX -= aspect * scale * (x - anchorX) / width;
        centerY += scale * (y - anchorY) / height;
        anchorX = std::round(x);
        anchorY = std::round(y);
    }
    if (zooming) {
        // Just the direction counts, not the distance: each event changes the visible height by
        // two percent, and dragging down makes the model smaller.
        if (y > anchorY) scale *= 1.02;
        else if (y < anchorY) scale *= 0.98;
        anchorY = std::round(y);
        // Render and Pick divide by scale, so it must stay above zero.
        if (scale <= 0) scale = 1e-7;
    }
}

void BackPlotView::MouseUp(int button) {
    // Releasing either the left or the right button ends all drags, whichever began them.
    if (button & 3) orbiting = panning = zooming = false;
}

// The margin keeps points at full reach off the clipping planes: a reach of 200 gives 203.
double BackPlotView::Depth(const BackPlotProgram& program) {
    // The model turns about the origin: everything within its reach must
    // stay between the near and the far plane.
    return std::max(100.0, program.Reach() * 1.01 + 1);
}

long BackPlotView::Pick(const BackPlotProgram& program, double x, double y, int width, int height) const {
    if (width <= 0 || height <= 0 || scale <= 0) return -1;
    const double rw = std::max(1.0, std::trunc(width * 0.01));
    const double rh = std::max(1.0, std::trunc(height * 0.01));
    // Flips y to count upwards, as the projected vertices do.
    const double px = x, py = height - y;
    const double x0 = px - rw / 2, x1 = px + rw / 2, y0 = py - rh / 2, y1 = py + rh / 2;
    const double cy = std::cos(rotY * kDegToRad), sy = std::sin(rotY * kDegToRad);
    const double cx = std::cos(rotX * kDegToRad), sx = std::sin(rotX * kDegToRad);
    const double kx = width / (aspect * scale), ky = height / scale;
    auto screen = [&](const DrawnPoint& d, double& outX, double& outY) {
        // Same order as Render's matrices: the turn about X reaches the vertex first, then the one
        // about Y. Screen depth is not needed, so it is not worked out.
        const double y1r = d.y * cx - d.z * sx, z1r = d.y * sx + d.z * cx;
        const double x2 = d.x * cy + z1r * sy;
        outX = (x2 - centerX) * kx + width / 2.0;
        outY = (y1r - centerY) * ky + height / 2.0;
    };
    const auto& moves = program.Moves();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        bool hit = false, first = true;
        double ax = 0, ay = 0;
        ForEachVertex(program, i, [&](const DrawnPoint& d) {
            // Once a segment has hit, the remaining vertices of this move are passed over.
            if (hit) return;
            double bx, by;
            screen(d, bx, by);
            if (!first) hit = SegmentHitsRect(ax, ay, bx, by, x0, y0, x1, y1);
            first = false;
            ax = bx, ay = by;
        });
        // The first hit in program order wins, even if another move lies nearer to the viewer.
        if (hit) return static_cast<long>(moves[i].line);
    }
    return -1;
}

void BackPlotView::BuildAxes(IGlSink& gl, const BackPlotColours& c) const {
    gl.NewList(kBackPlotAxesList);
    gl.LineWidth(1);
    gl.Disable(GlCap::LineStipple);
    struct Axis {
        int32_t colour;
        double x, y, z;
        const char* minus;
        const char* plus;
        double minusAt;
        double plusAt;
    };
    const Axis axes[3] = {{c.xAxis, 1, 0, 0, "-X", "X", -1.1, 1},
                          {c.yAxis, 0, 1, 0, "-Y", "Y", -1, 1},
                          {c.zAxis, 0, 0, 1, "-Z", "Z", -1.1, 1.05}};
    for (const Axis& a : axes) {
        SetColour(gl, a.colour);
        gl.Begin(GlPrim::LineStrip);
        gl.Vertex(-a.x, -a.y, -a.z);
        gl.Vertex(a.x, a.y, a.z);
        gl.End();
    }
    for (const Axis& a : axes) {
        SetColour(gl, a.colour);
        // OpenGL takes the colour of bitmap text when the raster position is set, so SetColour has
        // to come before this call.
        gl.RasterPos(a.x * a.minusAt, a.y * a.minusAt, a.z * a.minusAt);
        gl.BitmapMove(2, 2);
        gl.BitmapText(GlFont::Helvetica10, a.minus);
        gl.RasterPos(a.x * a.plusAt, a.y * a.plusAt, a.z * a.plusAt);
        gl.BitmapMove(2, 2);
        gl.BitmapText(GlFont::Helvetica10, a.plus);
    }
    gl.EndList();
}

void BackPlotView::BuildModel(IGlSink& gl, const BackPlotProgram& p, const BackPlotColours& c) const {
    gl.NewList(kBackPlotModelList);
    gl.LineWidth(1);
    const auto& moves = p.Moves();
    // No move has kind -1, so the first one always sets colour and stipple.
    int kind = -1;
    bool open = false;        // a Begin waits for its End
    bool openStrip = false;   // ... and it is a line strip
    auto close = [&] {
        if (open) gl.End();
        open = false;
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const MoveKind k = moves[i].kind;
        if (static_cast<int>(k) != kind) {
            // OpenGL allows no stipple change between Begin and End, so the open primitive ends
            // first.
            close();
            SetColour(gl, KindColour(k, c));
            SetStipple(gl, k == mkRapid);
            kind = k;
        }
        if (k == mkRapid) {
            // Rapids each start their stipple pattern afresh.
            if (!TwoVertexMove(p, i)) {
                // A rapid with more than two vertices gets a strip of its own; the next short
                // rapid then opens a new Lines primitive.
                close();
                DrawStrip(gl, p, i);
                continue;
            }
            if (!open || openStrip) {
                close();
                // OpenGL restarts the stipple at each segment of Lines, but lets it run on along a
                // strip.
                gl.Begin(GlPrim::Lines);
                open = true;
                openStrip = false;
            }
            ForEachVertex(p, i, [&](const DrawnPoint& d) { gl.Vertex(d.x, d.y, d.z); });
            continue;
        }
        // Moves of one kind in a row share one strip: each starts where the
        // one before ended.
        bool first = true;
        // close() leaves openStrip as it was, so it means something only together with open.
        const bool join = open && openStrip;
        if (!join) {
            close();
            gl.Begin(GlPrim::LineStrip);
            open = openStrip = true;
        }
        ForEachVertex(p, i, [&](const DrawnPoint& d) {
            // A joined move leaves out its first vertex, which the strip already holds: feeds A-B
            // and B-C give A, B, C.
            if (!(first && join)) gl.Vertex(d.x, d.y, d.z);
            first = false;
        });
    }
    close();
    SetStipple(gl, false);
    gl.EndList();
}

void BackPlotView::BuildHighlight(IGlSink& gl, const BackPlotProgram& p, long line,
                                  const BackPlotColours& c) const {
    gl.NewList(kBackPlotHighlightList);
    // Without a line the list is still recorded, but empty, which removes the previous highlight.
    if (line >= 0) {
        const auto [first, last] = p.MovesOfLine(static_cast<std::size_t>(line));
        gl.LineWidth(3);
        for (std::size_t i = first; i < last; ++i) {
            const bool rapid = p.Moves()[i].kind == mkRapid;
            SetColour(gl, rapid ? c.hlRapid : c.hlCut);
            SetStipple(gl, rapid);
            DrawStrip(gl, p, i);
        }
        // List commands change the GL state for whatever is drawn next, so stipple and width are
        // put back.
        SetStipple(gl, false);
        gl.LineWidth(1);
    }
    gl.EndList();
}

void BackPlotView::Render(IGlSink& gl, const BackPlotProgram& program) const {
    gl.Clear();
    // Without a depth test later lists cover earlier ones, which puts the highlight on top.
    gl.Disable(GlCap::DepthTest);
    const double depth = Depth(program);
    gl.MatrixMode(GlMatrix::ModelView);
    gl.PushMatrix();
    // The orthographic window of the view (near and far at -depth, depth).
    gl.Scale(2 / (aspect * scale), 2 / scale, -1 / depth);
    // Applied after the turns, so the centre is measured in the plane of the screen and panning
    // follows the screen at any angle.
    gl.Translate(-centerX, -centerY, 0);
    gl.PushMatrix();
    gl.Rotate(rotY, 0, 1, 0);
    gl.Rotate(rotX, 1, 0, 0);
    if (axesOn) gl.CallList(kBackPlotAxesList);
    gl.CallList(kBackPlotModelList);
    gl.CallList(kBackPlotHighlightList);
    gl.PopMatrix();
    gl.PopMatrix();
    gl.Flush();
}

}  // namespace morv
