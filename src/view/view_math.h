#pragma once
// The arithmetic of the 2D views: fitting the window to the drawing, the
// window edges, the grid lines in sight and the mapping from window pixels
// to drawing units. Plain numbers, no drawing.
#include <cstdint>

#include "core/records.h"

namespace morv {

struct SceneBox {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The union of the drawing limits of the displayed user slots (0..9);
// (0, 0, 0, 0) when none is displayed.
SceneBox DisplayedSceneBox(const SlotTable& slots);

struct ViewWindow {
    double centerX = 0, centerY = 0;
    double scale = 4.0;  // whole visible height
};

// The window that shows box with a margin (the drawing fills 1/1.3 of the
// view along its limiting direction), never less than 4 units high.
ViewWindow FitToBox(const SceneBox& box, double aspect);

struct ViewEdges {
    double left = 0, right = 0, bottom = 0, top = 0;
};
ViewEdges EdgesOf(double centerX, double centerY, double scale, double aspect);

// The grid lines k * step (k whole) from lo to hi inclusive. Counted in
// double precision; Count() is 0 when the step is not positive or not finite.
struct GridSpan {
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last >= first ? last - first + 1 : 0; }
};
GridSpan GridLines(double lo, double hi, double step);
// Most grid lines drawn in one frame (both directions); beyond it the grid
// is left out, as it would fill the view anyway.
constexpr int64_t kMaxGridLines = 4000;

// A position in window pixels (origin top left, y down) in drawing units,
// for a view of w x h pixels showing edges. Linear also outside the view.
Point3 PixelToDrawing(double px, double py, double w, double h, const ViewEdges& edges);

}  // namespace morv
