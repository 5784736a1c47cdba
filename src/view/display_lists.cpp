/*
 * Turns groups and chains of elements into vertex arrays, which the IGlSink keeps under list ids
 * derived from a slot number. A ChainPainter writes each element into an ElementArrays and, for
 * all but previews, widens its limit boxes on the way. A slot build resets the slot, drops the old
 * geometry, paints, hands over the arrays, draws the boxes from the painter's limits and last
 * copies those limits into ShapeSlots. It also fills the slot's arrows in the view state. Previews
 * go to a list of their own and leave slots and arrows untouched.
 */
#include "view/display_lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "view/view_state.h"

namespace morv {

namespace {
constexpr int32_t kSelBoxColour = 12615744;    // red 64, green 128, blue 192
constexpr int32_t kShapeBoxColour = 10502176;  // red 32, green 64, blue 160
constexpr int kMaxArcSteps = 3600;             // ten turns

// The builders call front() and back() on the chains, which is undefined for an empty one, so this
// has to run before them.
void RequireElements(const Group& grp) {
    for (const GroupChain& c : grp) {
        if (c.elements.empty()) Fail(err::SubscriptOutOfRange, "A chain of the group holds no elements");
    }
}

std::size_t ElementCount(const Group& grp) {
    std::size_t n = 0;
    for (const GroupChain& c : grp) n += c.elements.size();
    return n;
}

SegArrow ArrowOf(const ChainElement& e) {
    SegArrow a;
    a.pos = e.isline ? LineMidPoint(e.p1, e.p2) : ArcMidPoint(e.p1, e.center, e.sweep);
    // The angle is square to the chord from p1 to p2, for arcs as well as lines.
    a.angle = GetAbsAngle(e.p1, e.p2) + 90;
    return a;
}

// A cut element as its line or arc, picked by name.
void PlotCut(ChainPainter& p, uint32_t name, const ChainElement& e) {
    if (e.isline) p.Plot_Line(name, e.selected, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.color);
    else p.Plot_Sweep(name, e.selected, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep, e.color);
}

// Makes room for the group's elements and jumps as the painters will add
// them, so that the arrays are filled without growing.
void ReserveFor(ElementArrays& list, const Group& grp, bool jumps) {
    // The counting has to follow the painters' choice of stroke: a line without length becomes one
    // Point vertex even when selected, any other line two vertices, an arc one entry.
    std::array<std::size_t, kStrokeCount> vertices{}, arcs{};
    auto at = [](Stroke s) { return static_cast<std::size_t>(s); };
    for (const GroupChain& c : grp) {
        for (const ChainElement& e : c.elements) {
            const Stroke s = e.selected ? Stroke::Selected : Stroke::Cut;
            if (!e.isline) ++arcs[at(s)];
            else if (e.p1.x == e.p2.x && e.p1.y == e.p2.y) ++vertices[at(Stroke::Point)];
            else vertices[at(s)] += 2;
        }
    }
    // At most one jump leads to each chain: three chains have the lead-in from the origin and two
    // gaps, so 6 vertices. If the first chain starts at the origin, two stay spare until Trim.
    if (jumps) vertices[at(Stroke::Jump)] = 2 * grp.size();
    list.Reserve(vertices, arcs);
}

// Slot fields that every build starts from.
void StartBuild(ShapeSlot& s, ChainPainter& p, std::vector<SegArrow>& arrows) {
    s.endx = s.endy = 0;
    s.minx = s.miny = s.maxx = s.maxy = 0;
    p.DrawBox.Reset();
    p.CutBox.Reset();
    p.SelBox.Reset();
    // The blank arrow at index 0 puts the arrow of a group's element 1 at index 1.
    arrows.assign(1, SegArrow{});
}

// Keeps a built list under id, without spare room.
void Keep(IGlSink& gl, uint32_t id, std::unique_ptr<ElementArrays> list) {
    list->Trim();
    // Ownership passes to the sink here; the caller's pointer is empty afterwards.
    gl.NewArrays(id, std::move(list));
}

// The box lines lie inside the boxes they are drawn around: they widen no
// box.
void BuildBoxList(IGlSink& gl, const ViewState& view, const ChainPainter& drawn, int slot, uint32_t pick) {
    // A painter of its own keeps the box lines out of the limits in drawn. pick is a copy that
    // counts on from the last element: after 5 elements the first box has names 6 to 9, the second
    // 10 to 13.
    auto list = std::make_unique<ElementArrays>();
    ChainPainter p(*list, false);
    auto box = [&](const LimitBox& b, int32_t colour) {
        p.Plot_Line(++pick, false, b.minX, b.minY, b.minX, b.maxY, colour);
        p.Plot_Line(++pick, false, b.minX, b.maxY, b.maxX, b.maxY, colour);
        p.Plot_Line(++pick, false, b.maxX, b.maxY, b.maxX, b.minY, colour);
        p.Plot_Line(++pick, false, b.maxX, b.minY, b.minX, b.minY, colour);
    };
    // A box with all limits at zero counts as nothing to outline.
    if (view.selectionBox && !drawn.SelBox.AllZero()) box(LimitBox(drawn.SelBox), kSelBoxColour);
    if (view.shapeBox && !drawn.CutBox.AllZero()) box(LimitBox(drawn.CutBox), kShapeBoxColour);
    Keep(gl, BoxList(slot), std::move(list));
}

void StoreLimits(ShapeSlot& s, ChainPainter& p) {
    LimitBox& d = p.DrawBox;
    // A drawing wholly above and to the right of the origin has its lower corner pulled to the
    // origin; the next line does the same from the opposite side. With minX 5 and minY -1 both
    // stay. d is a reference, so the painter's own box changes too, while the cut and selection
    // limits are stored as they are.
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

std::size_t CheckSlot(int slot) { return IndexIn(ShapeSlots, slot); }

// Below this many elements a list is built on one thread.
constexpr std::size_t kElementsSideBySide = 50000;

// Runs a() and b(); with `apart`, each on a thread of its own (where they
// can be had) while this one waits: a drawing of a million elements keeps
// the window's thread busy for a fraction of the time. What either throws
// is thrown here, once both have ended.
template <class A, class B>
void SideBySide(const A& a, const B& b, bool apart) {
    if (!apart) {
        a();
        b();
        return;
    }
    // An exception that leaves a thread's function ends the program, so each part stores its own
    // for the waiting thread.
    std::exception_ptr errorA, errorB;
    auto guarded = [](const auto& f, std::exception_ptr& error) {
        try {
            f();
        } catch (...) {
            error = std::current_exception();
        }
    };
    std::thread first, second;
    try {
        first = std::thread([&] { guarded(a, errorA); });
        second = std::thread([&] { guarded(b, errorB); });
    } catch (const std::system_error&) {
        // If no thread could be started, both parts run here. If just the second failed, only b
        // runs here while the first thread goes on with a.
        if (!first.joinable()) guarded(a, errorA);
        guarded(b, errorB);
    }
    // Both joins come before any rethrow: destroying a thread that is still joinable ends the
    // program, and the parts use the caller's variables. If both failed, a's exception is the one
    // thrown.
    if (first.joinable()) first.join();
    if (second.joinable()) second.join();
    if (errorA) std::rethrow_exception(errorA);
    if (errorB) std::rethrow_exception(errorB);
}

// Builds slot's lists from grp (a Group or a const one), naming its
// elements 1, 2, ...; number(e, name) sees each element with its name.
template <class G, class Number>
void BuildGroupLists(IGlSink& gl, ViewState& view, int slot, G& grp, Number number) {
    const std::size_t at = CheckSlot(slot);
    ShapeSlot& s = ShapeSlots[at];
    auto list = std::make_unique<ElementArrays>();
    ChainPainter p(*list, view.cline);
    std::vector<SegArrow>& arrows = view.segArrows[at];
    StartBuild(s, p, arrows);
    // An empty group leaves neither list nor arrows, and the slot's end and drawn limits at zero.
    if (grp.empty()) {
        gl.DeleteList(GeometryList(slot));
        gl.DeleteList(BoxList(slot));
        arrows.clear();
        return;
    }
    RequireElements(grp);
    // The old lists go first, so that a drawing's lists are never held
    // twice.
    gl.DeleteList(GeometryList(slot));
    gl.DeleteList(BoxList(slot));
    const std::size_t count = ElementCount(grp);
    try {
        // Checked before any memory is reserved for the elements. A refused group has lost its old
        // lists already, so its arrows are cleared to match.
        RequireShowable(count);
    } catch (...) {
        arrows.clear();
        throw;
    }
    uint32_t pick = 0;
    // The list (and the elements' names) and the arrows are built side by
    // side: neither reads what the other writes.
    SideBySide(
        [&] {
            ReserveFor(*list, grp, view.cline);
            const Point3& start = grp.front().elements.front().p1;
            // The lead-in from the origin is left out when the first chain starts there.
            if (start.x != 0 || start.y != 0) p.Plot_Jump(0, 0, start.x, start.y, false);
            for (std::size_t i = 0; i < grp.size(); ++i) {
                if (i > 0) {
                    const Point3& a = grp[i - 1].elements.back().p2;
                    const Point3& b = grp[i].elements.front().p1;
                    p.Plot_Jump(a.x, a.y, b.x, b.y, false);
                }
                for (auto& e : grp[i].elements) {
                    number(e, ++pick);
                    PlotCut(p, pick, e);
                }
            }
        },
        [&] {
            // One more than the elements, for the blank arrow in front.
            arrows.reserve(count + 1);
            for (const GroupChain& c : grp)
                for (const ChainElement& e : c.elements) arrows.push_back(ArrowOf(e));
        },
        count >= kElementsSideBySide);
    // Both parts have ended by now, so list, limits and pick are complete, and pick equals the
    // number of elements.
    Keep(gl, GeometryList(slot), std::move(list));
    BuildBoxList(gl, view, p, slot, pick);
    StoreLimits(s, p);
}
}  // namespace

void RequireShowable(std::size_t elements) {
    // A drawing of exactly the maximum still passes.
    if (elements <= kMaxListElements) return;
    Fail(err::OutOfMemory, "The drawing holds " + std::to_string(elements) + " elements, more than the " +
                               std::to_string(kMaxListElements) +
                               " the view can show: it is not drawn. Hide layers or split the drawing.");
}

// Red is in the lowest byte and blue in the third. 12615744 splits into 64, 128 and 192, which
// gives about 0.25, 0.50 and 0.75.
Rgb LongToRGB(int32_t color) {
    MORV_TRACE("LongToRGB");
    Rgb c;
    c.r = static_cast<double>(color % 256) / 255;
    c.g = static_cast<double>((color / 256) % 256) / 255;
    c.b = static_cast<double>((color / 65536) % 256) / 255;
    return c;
}

void LimitBox::Add(double x, double y) {
    // The first point sets all four limits. Widening from zeros instead would draw the origin into
    // every box.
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

// Finds an arc's limits without walking all its vertices. For a start at 30 degrees and a sweep of
// 60, x peaks about 30 degrees on, so the start, a few degrees around 30, degree 60 and the end
// are enough.
void ForArcLimitVertices(double x1, double y1, double x2, double y2, double cx, double cy, double sweep,
                         const std::function<void(double, double)>& add) {
    // Becomes -1 for a sweep that is not finite, which skips the block below.
    const int last = ArcVertexCount(sweep) - 2;  // the last whole degree drawn
    const double dir = sweep < 0 ? -1 : 1;
    auto vertex = [&](int k) {
        const Point3 p = ArcPoint({x1, y1, 0}, {cx, cy, 0}, k * dir);
        add(p.x, p.y);
    };
    if (last >= 0) {
        // The vertex k degrees on lies at k * dir degrees clockwise from the
        // start; x and y peak where the start's own angle plus a quarter
        // turn or more is reached, and fall off on both sides: the whole
        // degrees around those turns bound them.
        vertex(0);
        const double own = std::atan2(y1 - cy, x1 - cx) * kRadToDeg;
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Degrees travelled from the start until this quarter is reached. fmod keeps the sign
            // of its input, so adding 360 and taking it again brings the result into 0 to 360.
            const double first = std::fmod(std::fmod((own + 90 * quarter) * dir, 360) + 360, 360);
            // Steps by full turns, since a sweep over 360 passes the same quarter again. The extra
            // degree catches a peak just beyond the last whole degree, whose neighbour is still
            // drawn.
            for (double at = first; at <= last + 1; at += 360) {
                const int from = std::max(0, static_cast<int>(std::floor(at)) - 1);
                const int to = std::min(last, static_cast<int>(std::ceil(at)) + 1);
                for (int k = from; k <= to; ++k) vertex(k);
            }
        }
        vertex(last);
    }
    add(x2, y2);
}

void ChainPainter::Plot_Line(uint32_t name, bool selected, double x1, double y1, double x2, double y2,
                             int32_t color) {
    MORV_TRACE("Plot_Line");
    // Colour 0 stands for no colour of its own and gives the default. Selection overrides both
    // with 255, which is pure red.
    const int32_t colour = color != 0 ? color : ColDraw;
    // A line without length may leave no pixel at all, so it is drawn as a point. ReserveFor makes
    // the same exact comparison.
    if (x1 == x2 && y1 == y2) {
        out_.AddPoint(Stroke::Point, name, x1, y1, selected ? 255 : colour);
        if (selected) SetSelLimits(x1, y1);
        SetLimits(x1, y1);
        SetCutLimits(x1, y1);
        return;
    }
    out_.AddLine(selected ? Stroke::Selected : Stroke::Cut, name, x1, y1, x2, y2, selected ? 255 : colour);
    for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        SetLimits(x, y);
        SetCutLimits(x, y);
        if (selected) SetSelLimits(x, y);
    }
}

void ChainPainter::Plot_Sweep(uint32_t name, bool selected, double x1, double y1, double x2, double y2,
                              double cx, double cy, double sweep, int32_t color) {
    MORV_TRACE("Plot_Sweep");
    const int32_t colour = color != 0 ? color : ColArc;
    out_.AddArc(selected ? Stroke::Selected : Stroke::Cut, name, x1, y1, x2, y2, cx, cy, sweep,
                selected ? 255 : colour);
    // The limits come from points at whole degrees and the end point, not from the full circle.
    ForArcLimitVertices(x1, y1, x2, y2, cx, cy, sweep, [&](double x, double y) {
        SetLimits(x, y);
        SetCutLimits(x, y);
        if (selected) SetSelLimits(x, y);
    });
}

void ChainPainter::Plot_Jump(double x1, double y1, double x2, double y2, bool construction) {
    MORV_TRACE("Plot_Jump");
    // With jumps off the limits are not widened either, so hidden jumps do not enlarge the
    // drawing. Shown ones widen the drawn limits but not the cut or selection limits.
    if (!jumps_) return;
    out_.AddLine(construction ? Stroke::ConstructionJump : Stroke::Jump, 0, x1, y1, x2, y2,
                 construction ? ColJconst : ColJump);
    SetLimits(x1, y1);
    SetLimits(x2, y2);
}

void ChainPainter::Plot_Warp(double x1, double y1, double x2, double y2, double cx, double cy, double sweep,
                             bool construction) {
    MORV_TRACE("Plot_Warp");
    if (!jumps_) return;
    // A construction warp shows its arc alone; any other adds the straight chord between the ends.
    if (!construction) {
        out_.AddLine(Stroke::WarpChord, 0, x1, y1, x2, y2, ColWarp);
        SetLimits(x1, y1);
        SetLimits(x2, y2);
    }
    out_.AddArc(Stroke::WarpArc, 0, x1, y1, x2, y2, cx, cy, sweep, ColWconst);
    ForArcLimitVertices(x1, y1, x2, y2, cx, cy, sweep, [&](double x, double y) { SetLimits(x, y); });
}

// Touches no limits, so a preview leaves the size of the drawing as it is; Plot_SweepCL does the
// same.
void ChainPainter::Plot_LineCL(uint32_t name, double x1, double y1, double x2, double y2, int32_t color) {
    out_.AddLine(Stroke::Preview, name, x1, y1, x2, y2, color != 0 ? color : ColDraw);
}

void ChainPainter::Plot_SweepCL(uint32_t name, double x1, double y1, double x2, double y2, double cx, double cy,
                                double sweep, int32_t color) {
    out_.AddArc(Stroke::Preview, name, x1, y1, x2, y2, cx, cy, sweep, color != 0 ? color : ColArc);
}

void PlotGroupOf(IGlSink& gl, ViewState& view, int slot, Group& grp) {
    MORV_TRACE("PlotGroup");
    uint32_t last = 0;
    // Names and pick numbers are the same count: they are written in one
    // walk with the drawing.
    BuildGroupLists(gl, view, slot, grp, [&](ChainElement& e, uint32_t name) {
        e.pickid = static_cast<int32_t>(name);
        last = name;
    });
    // last is read after the build has joined its threads. An empty group leaves the former
    // maximum in place.
    if (!grp.empty()) view.maxElementId = static_cast<int32_t>(last);
}

void PlotGroup(IGlSink& gl, ViewState& view, int slot) { PlotGroupOf(gl, view, slot, Cgrp); }

// The group is const: its elements are drawn under names 1, 2 and so on, but their pickid and the
// view's maxElementId stay unchanged.
void PlotHeldGroup(IGlSink& gl, ViewState& view, int slot, const Group& grp) {
    MORV_TRACE("PlotGroup");
    BuildGroupLists(gl, view, slot, grp, [](const ChainElement&, uint32_t) {});
}

void PlotChainOf(IGlSink& gl, ViewState& view, int slot, const ElementList& chain) {
    MORV_TRACE("PlotChain");
    const std::size_t at = CheckSlot(slot);
    ShapeSlot& s = ShapeSlots[at];
    auto list = std::make_unique<ElementArrays>();
    ChainPainter p(*list, view.cline);
    std::vector<SegArrow>& arrows = view.segArrows[at];
    StartBuild(s, p, arrows);
    gl.DeleteList(GeometryList(slot));
    if (chain.empty()) {
        arrows.clear();
        return;
    }
    try {
        RequireShowable(chain.size());
    } catch (...) {
        arrows.clear();
        throw;
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const ChainElement& e = chain[i];
        // The name is the element's index in the chain, from 0, unlike in groups, where names
        // start at 1.
        const auto name = static_cast<uint32_t>(i);
        // Cut elements get a name and an arrow. The others become jumps or warps, with skip
        // choosing the construction style, and add no arrow, so arrow positions count cut elements
        // and not chain indices.
        if (e.cut) {
            PlotCut(p, name, e);
            arrows.push_back(ArrowOf(e));
        } else if (e.isline) {
            p.Plot_Jump(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.skip);
        } else {
            p.Plot_Warp(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep, e.skip);
        }
    }
    Keep(gl, GeometryList(slot), std::move(list));
    // Box names start past the chain's own: with 5 elements, 0 to 4, the first box line is 6.
    BuildBoxList(gl, view, p, slot, static_cast<uint32_t>(chain.size()));
    // The end is that of the last element, whether it cuts or not.
    s.endx = chain.back().p2.x;
    s.endy = chain.back().p2.y;
    StoreLimits(s, p);
}

void PlotChain(IGlSink& gl, ViewState& view, int slot) { PlotChainOf(gl, view, slot, WorkChain); }

void PlotCLChain(IGlSink& gl, int n, Group& tabs) {
    CheckSlot(n);
    // The old preview goes before the checks, so an empty or refused group also leaves none on
    // show.
    gl.DeleteList(PreviewList(n));
    if (tabs.empty()) return;
    RequireElements(tabs);
    RequireShowable(ElementCount(tabs));
    auto list = std::make_unique<ElementArrays>();
    ChainPainter p(*list, false);
    uint32_t pick = 0;
    for (GroupChain& c : tabs) {
        for (ChainElement& e : c.elements) {
            // Numbers the given elements themselves from 1, overwriting any pickid they had, so
            // that it equals the name drawn.
            e.pickid = static_cast<int32_t>(++pick);
            if (e.isline) p.Plot_LineCL(pick, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.color);
            else p.Plot_SweepCL(pick, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep, e.color);
        }
    }
    Keep(gl, PreviewList(n), std::move(list));
}

}  // namespace morv
