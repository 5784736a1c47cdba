/*
 * Draws one frame of a view through an IGlSink, either in full or only near a pick region. Both
 * frame functions first settle the window from the pending pan and the fit, then put it on the
 * model-view matrix and derive a Sight from it, by which marks are culled and elements picked.
 * That order matters, because the matrix and the Sight read the edges PanAndFit has just stored.
 * Slot lists and marks follow, grid and axes come last. The indicator lists have to be built
 * before a frame can place them.
 */
#include "view/renderer.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "view/display_lists.h"
#include "view/element_arrays.h"
#include "view/view_math.h"
#include "view/view_state.h"

namespace morv {

namespace {

void SetColour(IGlSink& gl, int32_t colour) {
    Rgb c = LongToRGB(colour);
    gl.Color(c.r, c.g, c.b);
}

// A raster position OpenGL can take in single precision.
bool Drawable(double x, double y) {
    // NaN and infinity fail here, and so does a finite double such as 1e39, which would become
    // infinite as a float.
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < FLT_MAX && std::fabs(y) < FLT_MAX;
}

// What a frame shows, and where a selection pass looks, in drawing units.
struct Sight {
    ShownWindow window;
    bool picking = false;
    DrawingRect region;  // while picking
    // Whether a mark at (x, y) reaching `reach` units from it may show.
    bool MayShow(double x, double y, double reach) const {
        // Written as a negated "outside" test, so a NaN coordinate counts as showing; Number then
        // drops it through Drawable. With left = 0, a mark at x = -1 is hidden with reach 0.5 but
        // kept with reach 2.
        return !(x + reach < window.left || x - reach > window.right || y + reach < window.bottom ||
                 y - reach > window.top);
    }
};

// Pixels around a pick region in which elements are still drawn for the
// selection pass: wide lines and points reach that far.
constexpr double kPickMarginPixels = 3;

// Turns the pick region from pixels into drawing units, flipping y because pixels count downwards.
// For a window 0..100 wide on 200 pixels, a pixel is 0.5 units: a pick at x = 50, 6 wide, gives
// centre 25 and half width (3 + 3) * 0.5 = 3, so 22..28.
Sight SightOf(const ViewState& w, double width, double height, const PickRegion* pick) {
    Sight s;
    s.window = {w.left, w.right, w.bottom, w.top, height};
    // A view without a positive size would divide by zero below, so it is drawn in full even when
    // a pick was asked for.
    if (!pick || !(width > 0) || !(height > 0)) return s;
    s.picking = true;
    const double ux = (w.right - w.left) / width, uy = (w.top - w.bottom) / height;
    const double x = w.left + pick->x * ux, y = w.top - pick->y * uy;
    const double hx = (pick->width / 2 + kPickMarginPixels) * ux, hy = (pick->height / 2 + kPickMarginPixels) * uy;
    s.region = {x - hx, y - hy, x + hx, y + hy};
    return s;
}

void DrawList(IGlSink& gl, uint32_t id, const Sight& sight) {
    const ElementArrays* list = gl.Arrays(id);
    if (!list) return;
    if (sight.picking) list->DrawPicked(gl, sight.window, sight.region);
    else list->Draw(gl, sight.window);
}

void Number(IGlSink& gl, double x, double y, double z, GlFont font, long long n) {
    if (!Drawable(x, y)) return;  // OpenGL would skip it anyway
    gl.RasterPos(x, y, z);
    gl.BitmapMove(2, 2);
    gl.BitmapText(font, std::to_string(n));
}

// Applies the pan as a fraction of the view, so the drawing follows the pointer at any zoom. With
// width 800, panX 80, scale 4 and aspect 2, the centre moves by 8 * -0.1 = -0.8 units and the
// drawing shifts right by 80 pixels. The pan is used up even if the view has no size.
void PanAndFit(double width, double height, const SceneBox& box, ViewState& w) {
    const double fx = width > 0 ? -w.panX / width : 0;
    const double fy = height > 0 ? w.panY / height : 0;
    w.panX = w.panY = 0;
    if (w.autoScale) {
        ViewWindow v = FitToBox(box, w.aspect);
        w.centerX = v.centerX;
        w.centerY = v.centerY;
        w.scale = v.scale;
    }
    // Added after the fit, which would otherwise overwrite it; while autoScale is set the shift
    // therefore lasts one frame.
    w.centerX += w.scale * w.aspect * fx;
    w.centerY += w.scale * fy;
    ViewEdges e = EdgesOf(w.centerX, w.centerY, w.scale, w.aspect);
    w.left = e.left;
    w.right = e.right;
    w.bottom = e.bottom;
    w.top = e.top;
}

void DrawMarquee(IGlSink& gl, const Marquee& m) {
    if (!m.active) return;
    gl.Color(0.75, 0.75, 0.75);
    gl.LineStipple(2, 0xAAAA);
    // OpenGL accepts no such state change between Begin and End, so the stipple is switched on
    // before and off after the strip.
    gl.Enable(GlCap::LineStipple);
    gl.Begin(GlPrim::LineStrip);
    gl.Vertex(m.start.x, m.start.y);
    gl.Vertex(m.end.x, m.start.y);
    gl.Vertex(m.end.x, m.end.y);
    gl.Vertex(m.start.x, m.end.y);
    // A line strip does not close itself, so the first corner is repeated.
    gl.Vertex(m.start.x, m.start.y);
    gl.End();
    gl.Disable(GlCap::LineStipple);
}

// Numbers and arrows outside the window are left out (OpenGL would not
// show them): a large drawing zoomed in on costs what is in view.
void ChainNumbers(IGlSink& gl, const ViewState& view, const Sight& sight) {
    if (!view.chainNr) return;
    for (std::size_t c = 0; c < Cgrp.size(); ++c) {
        // Skipped chains still use up their index, so the numbers shown stay those of Cgrp,
        // counted from 1.
        if (Cgrp[c].elements.empty()) continue;
        const Point3& p = Cgrp[c].elements.front().p1;
        if (!sight.MayShow(p.x, p.y, 0)) continue;
        gl.PushMatrix();
        // OpenGL fixes the colour of bitmap text when the raster position is set, so the colour
        // has to come before Number.
        gl.Color(0, 1, 1);
        Number(gl, p.x, p.y, -0.6, GlFont::Helvetica12, static_cast<long long>(c) + 1);
        gl.PopMatrix();
    }
}

void ArrowsAndNumbers(IGlSink& gl, const ViewState& view, int slot, const Sight& sight) {
    if (!view.arrows && !view.segNr) return;
    const double scale = view.scale;
    const std::vector<SegArrow>& arrows = view.segArrows[static_cast<std::size_t>(slot)];
    // Entry 0 is unused, so k is also the segment number shown; an empty list draws nothing.
    for (std::size_t k = 1; k < arrows.size(); ++k) {
        const SegArrow& a = arrows[k];
        // The farthest arrow corner lies about 0.72 list units from its tip, so one unit of scale
        // / 40 covers the arrow at any angle.
        if (!sight.MayShow(a.pos.x, a.pos.y, std::fabs(scale) / 40)) continue;
        if (view.arrows) {
            gl.PushMatrix();
            gl.Translate(a.pos.x, a.pos.y, 0);
            gl.Rotate(a.angle, 0, 0, 1);
            // Scaling with the visible height keeps the arrow the same size on screen: its 0.6
            // units take up 0.6 / 40, or 1.5 %, of the view.
            gl.Scale(scale / 40, scale / 40, 1);
            gl.CallList(kListArrow);
            gl.PopMatrix();
        }
        if (view.segNr) {
            gl.PushMatrix();
            // Set again for each number, since the arrow list leaves its own colour behind and
            // PopMatrix does not restore it.
            gl.Color(1, 1, 1);
            Number(gl, a.pos.x, a.pos.y, -0.7, GlFont::Helvetica10, static_cast<long long>(k));
            gl.PopMatrix();
        }
    }
}

void Grid(IGlSink& gl, const ViewState& w) {
    if (!w.grid) return;
    const double step = GridSpacing;
    // The bounds are widened to whole numbers outside the window: a bottom of -2.5 gives -3 and a
    // top of 7.3 gives 8, so no line in sight is missed.
    GridSpan rows = GridLines(std::trunc(w.bottom) - 1, std::floor(w.top) + 1, step);
    GridSpan cols = GridLines(std::trunc(w.left) - 1, std::floor(w.right) + 1, step);
    if (rows.Count() + cols.Count() == 0 || rows.Count() + cols.Count() > kMaxGridLines) return;
    SetColour(gl, ColGrid);
    gl.Begin(GlPrim::Lines);
    for (int64_t k = rows.first; k <= rows.last; ++k) {
        // Multiplying instead of adding up steps keeps rounding errors from growing across the
        // grid.
        const double y = static_cast<double>(k) * step;
        gl.Vertex(w.left, y, -0.9);
        gl.Vertex(w.right, y, -0.9);
    }
    for (int64_t k = cols.first; k <= cols.last; ++k) {
        const double x = static_cast<double>(k) * step;
        gl.Vertex(x, w.bottom, -0.9);
        gl.Vertex(x, w.top, -0.9);
    }
    gl.End();
}

void Axes(IGlSink& gl, const ViewState& w) {
    if (!w.axis) return;
    SetColour(gl, ColAxis);
    gl.Begin(GlPrim::Lines);
    gl.Vertex(0, w.centerY - w.scale / 2, -0.8);
    gl.Vertex(0, w.centerY + w.scale / 2, -0.8);
    gl.Vertex(w.centerX - w.scale * w.aspect / 2, 0, -0.8);
    gl.Vertex(w.centerX + w.scale * w.aspect / 2, 0, -0.8);
    gl.End();
}

void BeginFrame(IGlSink& gl, const ViewState& w) {
    gl.MatrixMode(GlMatrix::ModelView);
    gl.PushMatrix();
    // The window goes on the model-view matrix itself, so each BeginFrame needs its EndFrame to
    // take it off again.
    gl.Ortho2D(w.left, w.right, w.bottom, w.top);
}

void EndFrame(IGlSink& gl, const ViewState& w) {
    // Drawn last and while the window's matrix is still in place. Their depths of -0.9 and -0.8
    // put them behind the numbers and indicators, which lie between -0.7 and -0.4.
    Grid(gl, w);
    Axes(gl, w);
    gl.PopMatrix();
    gl.Flush();
}

void DrawSlotLists(IGlSink& gl, const ViewState& view, int s, bool preview, const Sight& sight) {
    gl.PushMatrix();
    // A hit reports this name: for slot 3, name 3 means its geometry or preview and name 23 its
    // limit boxes. Every push needs its pop, or later hits would carry a stale name.
    gl.PushName(static_cast<uint32_t>(s));
    DrawList(gl, GeometryList(s), sight);
    if (preview) DrawList(gl, PreviewList(s), sight);
    gl.PopName();
    if (view.selectionBox || view.shapeBox) {
        gl.PushName(BoxName(s));
        DrawList(gl, BoxList(s), sight);
        gl.PopName();
    }
    gl.PopMatrix();
}

}  // namespace

void RenderMain(IGlSink& gl, ViewState& w, int drawingMode, double width, double height, const PickRegion* pick) {
    gl.Clear();
    gl.Enable(GlCap::DepthTest);
    PanAndFit(width, height, DisplayedSceneBox(ShapeSlots), w);
    BeginFrame(gl, w);
    const Sight sight = SightOf(w, width, height, pick);
    for (int s = 0; s < kUserSlotCount; ++s) {
        const ShapeSlot& sl = ShapeSlots[static_cast<std::size_t>(s)];
        if (!sl.display) continue;
        DrawSlotLists(gl, w, s, false, sight);
        DrawMarquee(gl, w.marquee);
        if (w.head && sl.source == ssSDL) {
            gl.PushMatrix();
            gl.Translate(sl.endx, sl.endy, 0);
            // The indicator points along +Y in its list, so a heading of 0, along +X, needs a turn
            // of -90 degrees.
            gl.Rotate(sl.heading - 90, 0, 0, 1);
            gl.Scale(w.scale / 22, w.scale / 22, 1);
            gl.CallList(kListHeading);
            gl.PopMatrix();
        }
        if (drawingMode == dmRotate) {
            gl.PushMatrix();
            gl.Translate(w.rotCenter.x, w.rotCenter.y, 0);
            gl.Scale(w.scale / 22, w.scale / 22, 1);
            gl.CallList(kListOrigin);
            gl.PopMatrix();
        }
        ChainNumbers(gl, w, sight);
        ArrowsAndNumbers(gl, w, s, sight);
    }
    EndFrame(gl, w);
}

void RenderNewCL(IGlSink& gl, ViewState& w, int s, double width, double height, const PickRegion* pick) {
    gl.Clear();
    gl.Enable(GlCap::DepthTest);
    // A slot number out of range leaves an empty box, which fits to a window 4 units high round
    // the origin; the frame then shows just grid and axes if they are switched on.
    const ShapeSlot* slot = s >= 0 && s < kSlotCount ? &ShapeSlots[static_cast<std::size_t>(s)] : nullptr;
    SceneBox box;
    if (slot) box = {slot->minx, slot->maxx, slot->miny, slot->maxy};
    PanAndFit(width, height, box, w);
    BeginFrame(gl, w);
    const Sight sight = SightOf(w, width, height, pick);
    if (slot && slot->display) {
        DrawSlotLists(gl, w, s, true, sight);
        DrawMarquee(gl, w.marquee);
        ChainNumbers(gl, w, sight);
        ArrowsAndNumbers(gl, w, s, sight);
    }
    EndFrame(gl, w);
}

// The colour is recorded in the list, so a change of ColHead shows only after the list is built
// again. The same holds for BuildSegArrows.
void BuildHeadingIndicator(IGlSink& gl) {
    MORV_TRACE("BuildHeadingIndicator");
    gl.NewList(kListHeading);
    gl.Begin(GlPrim::Triangles);
    SetColour(gl, ColHead);
    gl.Vertex(0, 1, -0.5);
    gl.Vertex(0.3, 0, -0.5);
    gl.Vertex(-0.3, 0, -0.5);
    gl.End();
    gl.EndList();
}

void BuildOriginIndicator(IGlSink& gl) {
    MORV_TRACE("BuildOriginIndicator");
    gl.NewList(kListOrigin);
    gl.Begin(GlPrim::Triangles);
    gl.Color(1, 0, 0);
    // Two triangles in opposite quadrants that meet at the origin, so the point where they touch
    // marks the rotation centre.
    gl.Vertex(0, 0.3, -0.4);
    gl.Vertex(-0.3, 0, -0.4);
    gl.Vertex(0, 0, -0.4);
    gl.Vertex(0, -0.3, -0.4);
    gl.Vertex(0.3, 0, -0.4);
    gl.Vertex(0, 0, -0.4);
    gl.End();
    gl.EndList();
}

void BuildSegArrows(IGlSink& gl) {
    MORV_TRACE("BuildSegArrows");
    gl.NewList(kListArrow);
    gl.Begin(GlPrim::LineStrip);
    SetColour(gl, ColHead);
    gl.Vertex(-0.4, -0.6, -0.5);
    // The tip lies at the origin, so the arrow's point, not its middle, lands on the stored
    // position.
    gl.Vertex(0, 0, -0.5);
    gl.Vertex(0.4, -0.6, -0.5);
    gl.End();
    gl.EndList();
}

}  // namespace morv
