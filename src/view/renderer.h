#pragma once
// One frame of the main view (RenderMain) and of the contour preview
// (RenderNewCL), and the small indicator lists both place (80 heading, 81
// rotation centre, 82 direction arrow). A frame draws each displayed slot's
// element lists and draws afresh the selection rectangle, the indicators,
// chain and segment numbers, arrows, grid and axes. The caller presents the
// frame (the view widget swaps its buffers after the frame).
#include "core/editing_choices.h"
#include "view/gl_sink.h"
#include "view/view_state.h"

namespace morv {

// The pixels a selection pass looks at: a region width x height centred on
// (x, y) of the view, y downwards.
struct PickRegion {
    double x = 0, y = 0;
    double width = 6, height = 8;
};

// Draws the main view, whose state is `view`, in the current context.
// width and height are the view's size in pixels (the unit of the pending
// pan). Applies and clears the pending pan, fits the window while
// view.autoScale is set, and leaves view.left .. view.top describing the
// frame's window. Leaves the matrix stacks as it found them; expects the
// model-view matrix current. For a selection pass (pick), the slots'
// elements that may lie in the region are drawn one by one under their
// names, and no others. drawingMode is the drawing editor's mode
// (DXFEditMode), whose rotation shows its centre.
void RenderMain(IGlSink& gl, ViewState& view, int drawingMode, double width, double height,
                const PickRegion* pick = nullptr);

// The same for the contour preview of slot `slot`, with the preview's own
// state.
void RenderNewCL(IGlSink& gl, ViewState& view, int slot, double width, double height,
                 const PickRegion* pick = nullptr);

void BuildHeadingIndicator(IGlSink& gl);
void BuildOriginIndicator(IGlSink& gl);
void BuildSegArrows(IGlSink& gl);

}  // namespace morv
