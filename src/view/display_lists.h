#pragma once
// The display lists of the shape slots: the geometry list (slot + 1) and the
// limit-box list (slot + 21) of a slot, built from the group being edited or
// from a flat chain, and the contour preview's list (slot + 83). Building a
// slot's lists also numbers its elements for picking, collects its direction
// arrows (SegArrowList) and stores its drawing, cut and selection limits.
//
// Everything draws through an IGlSink with a current context; the painters
// emit exactly the primitives the renderer and the picking rely on.
#include <cstdint>

#include "core/records.h"
#include "view/gl_sink.h"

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

// The element painters of one build, with the three boxes they widen.
class ChainPainter {
public:
    explicit ChainPainter(IGlSink& gl) : gl_(gl) {}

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
    // Emits the vertices of an arc in one-degree steps plus its end point,
    // at depth z; each goes through add(x, y).
    template <class Add>
    void ArcVertices(double x1, double y1, double x2, double y2, double cx, double cy, double sweep, double z,
                     Add add);
    void SetColour(int32_t color);

    IGlSink& gl_;
    Rgb colour_;
};

// The vertices an arc is drawn with: floor(|sweep|) + 2 (one a degree from
// the start, then the end point). Sweeps beyond ten turns are drawn as ten.
int ArcVertexCount(double sweep);

// Rebuilds slot's lists from grp (the group being edited, Cgrp, for
// PlotGroup); renumbers the elements' pickid 1, 2, ... and sets
// MaxElementId. Every chain must hold at least one element.
void PlotGroupOf(IGlSink& gl, int slot, Group& grp);
void PlotGroup(IGlSink& gl, int slot);
// Rebuilds slot's lists from a flat chain (WorkChain for PlotChain); pick
// names are the element indices; sets the slot's end point.
void PlotChainOf(IGlSink& gl, int slot, const ElementList& chain);
void PlotChain(IGlSink& gl, int slot);
// Rebuilds the contour preview's list of slot n from its tab pieces;
// renumbers their pickid. Changes nothing of the slot.
void PlotCLChain(IGlSink& gl, int n, Group& tabs);

}  // namespace morv
