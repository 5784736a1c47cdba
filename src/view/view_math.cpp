/*
 * Computes the window of a 2D view and what follows from it: the box of the displayed slots is
 * fitted to a centre and a scale, which give the edges used for grid ranges and pixel positions.
 * Scale is the visible height, and scale * aspect the width.
 */
#include "view/view_math.h"

#include <cmath>

#include "core/math_functions.h"

namespace morv {

SceneBox DisplayedSceneBox(const SlotTable& slots) {
    SceneBox b;
    bool first = true;
    for (int s = 0; s < kUserSlotCount; ++s) {
        const ShapeSlot& sl = slots[static_cast<std::size_t>(s)];
        if (!sl.display) continue;
        // The first displayed slot replaces the zero box; otherwise limits of 5..8 would grow to
        // 0..8.
        if (first) {
            b = {sl.minx, sl.maxx, sl.miny, sl.maxy};
            first = false;
            continue;
        }
        if (sl.minx < b.minX) b.minX = sl.minx;
        if (sl.miny < b.minY) b.minY = sl.miny;
        if (sl.maxx > b.maxX) b.maxX = sl.maxx;
        if (sl.maxy > b.maxY) b.maxY = sl.maxy;
    }
    return b;
}

ViewWindow FitToBox(const SceneBox& box, double aspect) {
    const double w = box.maxX - box.minX;
    const double h = box.maxY - box.minY;
    const double viewAngle = std::atan(1 / aspect) * 180 / kPi;
    const double boxAngle = std::atan(h / (w == 0 ? 1e-5 : w)) * 180 / kPi;
    // The flatter of box and view decides the limiting side. A 20 x 4 box at aspect 2 is limited
    // by width: 20 * 1.3 / 2 = 13 high, so 26 wide.
    const double fit = viewAngle > boxAngle ? std::fabs(w) * 1.3 / aspect : std::fabs(h) * 1.3;
    ViewWindow v;
    v.centerX = (box.maxX + box.minX) / 2;
    v.centerY = (box.maxY + box.minY) / 2;
    v.scale = fit > 4.0 ? fit : 4.0;
    return v;
}

ViewEdges EdgesOf(double centerX, double centerY, double scale, double aspect) {
    return {centerX - scale * aspect / 2, centerX + scale * aspect / 2, centerY - scale / 2, centerY + scale / 2};
}

GridSpan GridLines(double lo, double hi, double step) {
    GridSpan g;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return g;
    const double first = std::ceil(lo / step);
    const double last = std::floor(hi / step);
    // Far beyond any sensible grid: report more lines than are ever drawn.
    if (last - first > 1e15 || std::fabs(first) > 1e15 || std::fabs(last) > 1e15) {
        // Such values may not fit int64_t, so a span of 8001 lines stands in, which Grid refuses
        // to draw.
        g.first = 0;
        g.last = kMaxGridLines * 2;
        return g;
    }
    g.first = static_cast<int64_t>(first);
    g.last = static_cast<int64_t>(last);
    return g;
}

Point3 PixelToDrawing(double px, double py, double w, double h, const ViewEdges& e) {
    Point3 p;
    p.x = e.left + px * (e.right - e.left) / w;
    p.y = e.top - py * (e.top - e.bottom) / h;
    return p;
}

}  // namespace morv
