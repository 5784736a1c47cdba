#pragma once
// One frame of the main view (RenderMain) and of the contour preview
// (RenderNewCL), and the small indicator lists both place (80 heading, 81
// rotation centre, 82 direction arrow). A frame calls each displayed slot's
// display lists and draws afresh the selection rectangle, the indicators,
// chain and segment numbers, arrows, grid and axes. The caller presents the
// frame (the view widget swaps its buffers after the frame).
#include "view/gl_sink.h"

namespace morv {

// Draws the main view in the current context. width and height are the
// view's size in pixels (the unit of the pending pan). Applies and clears
// the pending pan, fits the window while ViewAutoScale is set, and leaves
// ViewLeft .. ViewTop describing the frame's window. Leaves the matrix
// stacks as it found them; expects the model-view matrix current.
void RenderMain(IGlSink& gl, double width, double height);

// The same for the contour preview of slot PathShape (CLView* window).
void RenderNewCL(IGlSink& gl, double width, double height);

void BuildHeadingIndicator(IGlSink& gl);
void BuildOriginIndicator(IGlSink& gl);
void BuildSegArrows(IGlSink& gl);

}  // namespace morv
