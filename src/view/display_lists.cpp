#include "view/display_lists.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "view/view_state.h"

namespace morv {

namespace {
constexpr uint16_t kStipple = 0xAAAA;
constexpr int32_t kSelBoxColour = 12615744;    // red 64, green 128, blue 192
constexpr int32_t kShapeBoxColour = 10502176;  // red 32, green 64, blue 160
constexpr int kMaxArcSteps = 3600;             // ten turns

void RequireElements(const Group& grp) {
    for (const GroupChain& c : grp) {
        if (c.elements.empty()) Fail(err::SubscriptOutOfRange, "A chain of the group holds no elements");
    }
}

SegArrow ArrowOf(const ChainElement& e) {
    SegArrow a;
    a.pos = e.isline ? LineMidPoint(e.p1, e.p2) : ArcMidPoint(e.p1, e.center, e.sweep);
    a.angle = GetAbsAngle(e.p1, e.p2) + 90;
    return a;
}

// A cut element as its line or arc, picked by name.
void PlotCut(ChainPainter& p, uint32_t name, const ChainElement& e) {
    if (e.isline) p.Plot_Line(name, e.selected, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.color);
    else p.Plot_Sweep(name, e.selected, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep, e.color);
}

// Slot fields that every build starts from.
void StartBuild(ShapeSlot& s, ChainPainter& p, int slot) {
    s.endx = s.endy = 0;
    s.minx = s.miny = s.maxx = s.maxy = 0;
    p.DrawBox.Reset();
    p.CutBox.Reset();
    p.SelBox.Reset();
    SegArrowList[static_cast<std::size_t>(slot)].assign(1, SegArrow{});
}

void BuildBoxList(IGlSink& gl, ChainPainter& p, int slot, uint32_t pick) {
    gl.NewList(BoxList(slot));
    auto box = [&](const LimitBox& b, int32_t colour) {
        p.Plot_Line(++pick, false, b.minX, b.minY, b.minX, b.maxY, colour);
        p.Plot_Line(++pick, false, b.minX, b.maxY, b.maxX, b.maxY, colour);
        p.Plot_Line(++pick, false, b.maxX, b.maxY, b.maxX, b.minY, colour);
        p.Plot_Line(++pick, false, b.maxX, b.minY, b.minX, b.minY, colour);
    };
    if (ShowSelectionBox && !p.SelBox.AllZero()) box(LimitBox(p.SelBox), kSelBoxColour);
    if (ShowShapeBox && !p.CutBox.AllZero()) box(LimitBox(p.CutBox), kShapeBoxColour);
    gl.EndList();
}

void StoreLimits(ShapeSlot& s, ChainPainter& p) {
    LimitBox& d = p.DrawBox;
    if (d.minX > 0 && d.minY > 0) d.minX = d.minY = 0;
    if (d.maxX < 0 && d.maxY < 0) d.maxX = d.maxY = 0;
    s.minx = d.minX;
    s.maxx = d.maxX;
    s.miny = d.minY;
    s.maxy = d.maxY;
    s.cutminx = p.CutBox.minX;
    s.cutmaxx = p.CutBox.maxX;
    s.cutminy = p.CutBox.minY;
    s.cutmaxy = p.CutBox.maxY;
    s.selminx = p.SelBox.minX;
    s.selmaxx = p.SelBox.maxX;
    s.selminy = p.SelBox.minY;
    s.selmaxy = p.SelBox.maxY;
}

// Builds list id afresh. The old list goes first, so that a drawing's
// lists are never held twice (a drawing of many arcs fills hundreds of
// megabytes); a failed build ends the list left open and drops it.
template <class F>
void CompileList(IGlSink& gl, uint32_t id, F&& body) {
    gl.DeleteList(id);
    gl.NewList(id);
    try {
        body();
    } catch (...) {
        gl.EndList();
        gl.DeleteList(id);
        throw;
    }
    gl.EndList();
}

std::size_t CheckSlot(int slot) { return IndexIn(ShapeSlots, slot); }
}  // namespace

Rgb LongToRGB(int32_t color) {
    MORV_TRACE("LongToRGB");
    Rgb c;
    c.r = static_cast<double>(color % 256) / 255;
    c.g = static_cast<double>((color / 256) % 256) / 255;
    c.b = static_cast<double>((color / 65536) % 256) / 255;
    return c;
}

void LimitBox::Add(double x, double y) {
    if (first) {
        minX = maxX = x;
        minY = maxY = y;
        first = false;
        return;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
}

int ArcVertexCount(double sweep) {
    if (!std::isfinite(sweep)) return 1;
    double steps = std::floor(std::fabs(sweep));
    return static_cast<int>(std::min<double>(steps, kMaxArcSteps)) + 2;
}

void ChainPainter::SetColour(int32_t color) { colour_ = LongToRGB(color); }

template <class Add>
void ChainPainter::ArcVertices(double x1, double y1, double x2, double y2, double cx, double cy, double sweep,
                               double z, Add add) {
    const int n = ArcVertexCount(sweep) - 1;  // computed vertices
    const int dir = sweep < 0 ? -1 : 1;
    for (int k = 0; k < n; ++k) {
        const Point3 p = ArcPoint({x1, y1, 0}, {cx, cy, 0}, static_cast<double>(k * dir));
        gl_.Vertex(p.x, p.y, z);
        add(p.x, p.y);
    }
    gl_.Vertex(x2, y2, z);
    add(x2, y2);
}

void ChainPainter::Plot_Line(uint32_t name, bool selected, double x1, double y1, double x2, double y2,
                             int32_t color) {
    MORV_TRACE("Plot_Line");
    SetColour(color != 0 ? color : ColDraw);
    gl_.PushMatrix();
    gl_.PushName(name);
    if (x1 == x2 && y1 == y2) {
        gl_.PointSize(3);
        gl_.Begin(GlPrim::Points);
        if (selected) {
            gl_.Color(1, 0, 0);
            SetSelLimits(x1, y1);
        } else {
            gl_.Color(colour_.r, colour_.g, colour_.b);
        }
        gl_.Vertex(x1, y1);
        SetLimits(x1, y1);
        SetCutLimits(x1, y1);
        gl_.End();
    } else {
        gl_.LineWidth(1);
        if (selected) {
            gl_.LineStipple(2, kStipple);
            gl_.Enable(GlCap::LineStipple);
            gl_.Begin(GlPrim::Lines);
            gl_.Color(1, 0, 0);
        } else {
            gl_.Begin(GlPrim::Lines);
            gl_.Color(colour_.r, colour_.g, colour_.b);
        }
        for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            gl_.Vertex(x, y);
            SetLimits(x, y);
            SetCutLimits(x, y);
            if (selected) SetSelLimits(x, y);
        }
        gl_.End();
        if (selected) gl_.Disable(GlCap::LineStipple);
        gl_.LineWidth(1);
    }
    gl_.PopName();
    gl_.PopMatrix();
}

void ChainPainter::Plot_Sweep(uint32_t name, bool selected, double x1, double y1, double x2, double y2,
                              double cx, double cy, double sweep, int32_t color) {
    MORV_TRACE("Plot_Sweep");
    SetColour(color != 0 ? color : ColArc);
    gl_.PushMatrix();
    gl_.PushName(name);
    if (selected) {
        gl_.LineStipple(2, kStipple);
        gl_.Enable(GlCap::LineStipple);
    }
    gl_.Begin(GlPrim::LineStrip);
    if (selected) gl_.Color(1, 0, 0);
    else gl_.Color(colour_.r, colour_.g, colour_.b);
    ArcVertices(x1, y1, x2, y2, cx, cy, sweep, 0, [&](double x, double y) {
        SetLimits(x, y);
        SetCutLimits(x, y);
        if (selected) SetSelLimits(x, y);
    });
    gl_.End();
    if (selected) gl_.Disable(GlCap::LineStipple);
    gl_.PopName();
    gl_.PopMatrix();
}

void ChainPainter::Plot_Jump(double x1, double y1, double x2, double y2, bool construction) {
    MORV_TRACE("Plot_Jump");
    if (!ViewCline) return;
    SetColour(construction ? ColJconst : ColJump);
    const double z = construction ? -0.2 : -0.1;
    gl_.LineStipple(3, kStipple);
    gl_.Enable(GlCap::LineStipple);
    gl_.Begin(GlPrim::Lines);
    gl_.Color(colour_.r, colour_.g, colour_.b);
    gl_.Vertex(x1, y1, z);
    SetLimits(x1, y1);
    gl_.Vertex(x2, y2, z);
    SetLimits(x2, y2);
    gl_.End();
    gl_.Disable(GlCap::LineStipple);
}

void ChainPainter::Plot_Warp(double x1, double y1, double x2, double y2, double cx, double cy, double sweep,
                             bool construction) {
    MORV_TRACE("Plot_Warp");
    if (!ViewCline) return;
    if (!construction) {
        SetColour(ColWarp);
        gl_.LineStipple(3, kStipple);
        gl_.Enable(GlCap::LineStipple);
        gl_.Begin(GlPrim::Lines);
        gl_.Color(colour_.r, colour_.g, colour_.b);
        gl_.Vertex(x1, y1, -0.1);
        SetLimits(x1, y1);
        gl_.Vertex(x2, y2, -0.1);
        SetLimits(x2, y2);
        gl_.End();
        gl_.Disable(GlCap::LineStipple);
    }
    SetColour(ColWconst);
    gl_.LineStipple(3, kStipple);
    gl_.Enable(GlCap::LineStipple);
    gl_.Begin(GlPrim::LineStrip);
    gl_.Color(colour_.r, colour_.g, colour_.b);
    ArcVertices(x1, y1, x2, y2, cx, cy, sweep, -0.2, [&](double x, double y) { SetLimits(x, y); });
    gl_.End();
    gl_.Disable(GlCap::LineStipple);
}

void ChainPainter::Plot_LineCL(uint32_t name, double x1, double y1, double x2, double y2, int32_t color) {
    SetColour(color != 0 ? color : ColDraw);
    gl_.PushMatrix();
    gl_.PushName(name);
    gl_.LineWidth(5);
    gl_.Begin(GlPrim::Lines);
    gl_.Color(colour_.r, colour_.g, colour_.b);
    gl_.Vertex(x1, y1);
    gl_.Vertex(x2, y2);
    gl_.End();
    gl_.LineWidth(1);
    gl_.PopName();
    gl_.PopMatrix();
}

void ChainPainter::Plot_SweepCL(uint32_t name, double x1, double y1, double x2, double y2, double cx, double cy,
                                double sweep, int32_t color) {
    SetColour(color != 0 ? color : ColArc);
    gl_.PushMatrix();
    gl_.PushName(name);
    gl_.LineWidth(5);
    gl_.Begin(GlPrim::LineStrip);
    gl_.Color(colour_.r, colour_.g, colour_.b);
    ArcVertices(x1, y1, x2, y2, cx, cy, sweep, 0, [](double, double) {});
    gl_.End();
    gl_.LineWidth(1);
    gl_.PopName();
    gl_.PopMatrix();
}

void PlotGroupOf(IGlSink& gl, int slot, Group& grp) {
    MORV_TRACE("PlotGroup");
    const std::size_t at = CheckSlot(slot);
    ShapeSlot& s = ShapeSlots[at];
    ChainPainter p(gl);
    StartBuild(s, p, slot);
    if (grp.empty()) {
        gl.DeleteList(GeometryList(slot));
        gl.DeleteList(BoxList(slot));
        SegArrowList[at].clear();
        return;
    }
    RequireElements(grp);
    uint32_t pick = 0;
    std::vector<SegArrow>& arrows = SegArrowList[at];
    CompileList(gl, GeometryList(slot), [&] {
        const Point3& start = grp.front().elements.front().p1;
        if (start.x != 0 || start.y != 0) p.Plot_Jump(0, 0, start.x, start.y, false);
        for (std::size_t i = 0; i < grp.size(); ++i) {
            if (i > 0) {
                const Point3& a = grp[i - 1].elements.back().p2;
                const Point3& b = grp[i].elements.front().p1;
                p.Plot_Jump(a.x, a.y, b.x, b.y, false);
            }
            for (ChainElement& e : grp[i].elements) {
                e.pickid = static_cast<int32_t>(++pick);
                PlotCut(p, pick, e);
                arrows.push_back(ArrowOf(e));
            }
        }
        MaxElementId = static_cast<int32_t>(pick);
    });
    BuildBoxList(gl, p, slot, pick);
    StoreLimits(s, p);
}

void PlotGroup(IGlSink& gl, int slot) { PlotGroupOf(gl, slot, Cgrp); }

void PlotChainOf(IGlSink& gl, int slot, const ElementList& chain) {
    MORV_TRACE("PlotChain");
    const std::size_t at = CheckSlot(slot);
    ShapeSlot& s = ShapeSlots[at];
    ChainPainter p(gl);
    StartBuild(s, p, slot);
    if (chain.empty()) {
        gl.DeleteList(GeometryList(slot));
        SegArrowList[at].clear();
        return;
    }
    std::vector<SegArrow>& arrows = SegArrowList[at];
    CompileList(gl, GeometryList(slot), [&] {
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const ChainElement& e = chain[i];
            const auto name = static_cast<uint32_t>(i);
            if (e.cut) {
                PlotCut(p, name, e);
                arrows.push_back(ArrowOf(e));
            } else if (e.isline) {
                p.Plot_Jump(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.skip);
            } else {
                p.Plot_Warp(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep, e.skip);
            }
        }
    });
    BuildBoxList(gl, p, slot, static_cast<uint32_t>(chain.size()));
    s.endx = chain.back().p2.x;
    s.endy = chain.back().p2.y;
    StoreLimits(s, p);
}

void PlotChain(IGlSink& gl, int slot) { PlotChainOf(gl, slot, WorkChain); }

void PlotCLChain(IGlSink& gl, int n, Group& tabs) {
    CheckSlot(n);
    gl.DeleteList(PreviewList(n));
    if (tabs.empty()) return;
    RequireElements(tabs);
    ChainPainter p(gl);
    uint32_t pick = 0;
    CompileList(gl, PreviewList(n), [&] {
        for (GroupChain& c : tabs) {
            for (ChainElement& e : c.elements) {
                e.pickid = static_cast<int32_t>(++pick);
                if (e.isline) p.Plot_LineCL(pick, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.color);
                else
                    p.Plot_SweepCL(pick, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep, e.color);
            }
        }
    });
}

}  // namespace morv
