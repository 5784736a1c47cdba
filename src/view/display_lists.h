#pragma once
// The lists of the shape slots: the geometry list (slot + 1) and the
// limit-box list (slot + 21) of a slot, built from the group being edited or
// from a flat chain, and the contour preview's list (slot + 83). Building a
// slot's lists also numbers its elements for picking, collects its direction
// arrows (into the view state's segArrows) and stores its drawing, cut and
// selection limits. The view state's switches say whether jumps and warps
// (cline) and the limit boxes are drawn.
//
// The lists are element lists (view/element_arrays.h) kept by the IGlSink;
// the renderer draws them at every frame, arcs divided by their size on the
// screen, and names each element only in a selection pass.
#include <cstdint>
#include <functional>

#include "core/records.h"
#include "view/element_arrays.h"
#include "view/gl_sink.h"
#include "view/view_state.h"

namespace morv {

struct Rgb {
    double r = 0, g = 0, b = 0;
};
// A stored colour (red in the low byte) as fractions 0..1.
Rgb LongToRGB(int32_t color);

// A bounding box grown point by point.
struct LimitBox {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    void Add(double x, double y);
    void Reset() { *this = LimitBox(); }
    bool AllZero() const { return minX == 0 && maxX == 0 && minY == 0 && maxY == 0; }
};

// The element painters of one build: they add each element to the list
// being built and widen the three boxes, an arc by its vertices at every
// whole degree from its start and its end point (ForArcLimitVertices), as
// the view has always measured it. Jumps and warps are drawn only with
// `jumps`.
class ChainPainter {
public:
    ChainPainter(ElementArrays& out, bool jumps) : out_(out), jumps_(jumps) {}

    void Plot_Line(uint32_t name, bool selected, double x1, double y1, double x2, double y2, int32_t color);
    void Plot_Sweep(uint32_t name, bool selected, double x1, double y1, double x2, double y2, double cx,
                    double cy, double sweep, int32_t color);
    void Plot_Jump(double x1, double y1, double x2, double y2, bool construction);
    void Plot_Warp(double x1, double y1, double x2, double y2, double cx, double cy, double sweep,
                   bool construction);
    void Plot_LineCL(uint32_t name, double x1, double y1, double x2, double y2, int32_t color);
    void Plot_SweepCL(uint32_t name, double x1, double y1, double x2, double y2, double cx, double cy,
                      double sweep, int32_t color);

    void SetLimits(double x, double y) { DrawBox.Add(x, y); }
    void SetCutLimits(double x, double y) { CutBox.Add(x, y); }
    void SetSelLimits(double x, double y) { SelBox.Add(x, y); }

    LimitBox DrawBox, CutBox, SelBox;

private:
    ElementArrays& out_;
    bool jumps_;
};

// The vertices an arc's limits are taken from: floor(|sweep|) + 2 (one a
// degree from the start, then the end point). Sweeps beyond ten turns
// count as ten.
int ArcVertexCount(double sweep);

// Calls add(x, y) with the vertices of the arc that bound its limits:
// among the vertices at every whole degree from its start (ArcVertexCount
// of them with its end point), those nearest each quarter of the circle,
// its first and last, and its end point. The box they span is the box of
// all of them (to the last digit, but for an arc so small beside its
// centre's coordinates that rounding outweighs its curve).
void ForArcLimitVertices(double x1, double y1, double x2, double y2, double cx, double cy, double sweep,
                         const std::function<void(double, double)>& add);

// The most elements one list shows: a slot or preview of more is not
// drawn (its list is dropped) and the build fails with a message that says
// so, before anything is allocated for it.
constexpr std::size_t kMaxListElements = 5000000;
// Fails with that message when a list of `elements` is more than a view
// shows.
void RequireShowable(std::size_t elements);

// Rebuilds slot's lists of the view whose state is `view` from grp (the
// group being edited, Cgrp, for PlotGroup); renumbers the elements' pickid
// 1, 2, ... and sets view.maxElementId. Every chain must hold at least one
// element.
void PlotGroupOf(IGlSink& gl, ViewState& view, int slot, Group& grp);
void PlotGroup(IGlSink& gl, ViewState& view, int slot);
// The same for a group that is not being edited (a drawing in another
// slot): its elements are named 1, 2, ... as PlotGroupOf would number
// them, and neither their pickid nor view.maxElementId is touched.
void PlotHeldGroup(IGlSink& gl, ViewState& view, int slot, const Group& grp);
// Rebuilds slot's lists from a flat chain (WorkChain for PlotChain); pick
// names are the element indices; sets the slot's end point.
void PlotChainOf(IGlSink& gl, ViewState& view, int slot, const ElementList& chain);
void PlotChain(IGlSink& gl, ViewState& view, int slot);
// Rebuilds the contour preview's list of slot n from its tab pieces;
// renumbers their pickid. Changes nothing of the slot.
void PlotCLChain(IGlSink& gl, int n, Group& tabs);

}  // namespace morv
