#include "dxf/dxf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/editing_choices.h"
#include "core/file_io.h"
#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "groups/chain_measures.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"
#include "groups/group_roller.h"

namespace morv {

std::string DxfNumber(double x) {
    if (!std::isfinite(x)) Fail(err::Overflow, "A value of the drawing is not a finite number");
    if (x == 0) return "0";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

void DxfR12Writer::Item(int code, const std::string& value) {
    text_ += std::to_string(code);
    text_ += "\r\n";
    text_ += value;
    text_ += "\r\n";
}

void DxfR12Writer::Real(int code, double value) { Item(code, DxfNumber(value)); }

void DxfR12Writer::Header(const DxfExtents& ext, const std::vector<int>& layers) {
    MORV_TRACE("DXFHeader");
    Item(999, "DXF created by Morv");
    Item(0, "SECTION");
    Item(2, "HEADER");
    Item(9, "$ACADVER");
    Item(1, "AC1009");
    Item(9, "$INSBASE");
    Item(10, "0.0");
    Item(20, "0.0");
    Item(30, "0.0");
    Item(9, "$EXTMIN");
    Real(10, ext.minx);
    Real(20, ext.miny);
    Item(9, "$EXTMAX");
    Real(10, ext.maxx);
    Real(20, ext.maxy);
    Item(0, "ENDSEC");
    Item(0, "SECTION");
    Item(2, "TABLES");
    Item(0, "TABLE");
    Item(2, "LTYPE");
    Item(70, "1");
    Item(0, "LTYPE");
    Item(2, "CONTINUOUS");
    Item(70, "64");
    Item(3, "Solid Line");
    Item(72, "65");
    Item(73, "0");
    Item(40, "0.000000");
    Item(0, "ENDTAB");
    Item(0, "TABLE");
    Item(2, "LAYER");
    Item(70, "10");
    for (int layer : layers) {
        MORV_TRACE("DXFLayerDef");
        Item(0, "LAYER");
        Item(2, std::to_string(layer));
        Item(70, "64");
        Item(62, "3");
        Item(6, "CONTINUOUS");
    }
    Item(0, "ENDTAB");
    Item(0, "TABLE");
    Item(2, "STYLE");
    Item(70, "0");
    Item(0, "ENDTAB");
    Item(0, "ENDSEC");
    Item(0, "SECTION");
    Item(2, "BLOCKS");
    Item(0, "ENDSEC");
    Item(0, "SECTION");
    Item(2, "ENTITIES");
}

void DxfR12Writer::EntityStart(const char* name, int layer, const Point3& p) {
    Item(0, name);
    Item(8, std::to_string(layer));
    Real(10, p.x);
    Real(20, p.y);
    Item(30, "0");
}

void DxfR12Writer::Line(int layer, const Point3& p1, const Point3& p2) {
    MORV_TRACE("DXFline");
    EntityStart("LINE", layer, p1);
    Real(11, p2.x);
    Real(21, p2.y);
    Item(31, "0");
}

void DxfR12Writer::Arc(int layer, const Point3& centre, double radius, double startAngle, double endAngle) {
    MORV_TRACE("DXFarc");
    EntityStart("ARC", layer, centre);
    Real(40, radius);
    Real(50, startAngle);
    Real(51, endAngle);
}

void DxfR12Writer::Circle(int layer, const Point3& centre, double radius) {
    MORV_TRACE("DXFcircle");
    EntityStart("CIRCLE", layer, centre);
    Real(40, radius);
}

void DxfR12Writer::PointEntity(int layer, const Point3& p) {
    MORV_TRACE("DXFpoint");
    EntityStart("POINT", layer, p);
}

void DxfR12Writer::Element(int layer, const ChainElement& e) {
    if (!e.cut || e.skip) return;
    if (e.isline) {
        if (e.p1.x == e.p2.x && e.p1.y == e.p2.y) PointEntity(layer, e.p1);
        else Line(layer, e.p1, e.p2);
        return;
    }
    const double r = Distance(e.center, e.p1);
    // A full circle either way round: an ARC with equal angles would be
    // read as nothing at all.
    if (std::fabs(e.sweep) == 360.0) {
        Circle(layer, e.center, r);
        return;
    }
    const double a1 = GetAngle(1, 0, 0, 0, e.p1.x - e.center.x, e.p1.y - e.center.y);
    const double a2 = GetAngle(1, 0, 0, 0, e.p2.x - e.center.x, e.p2.y - e.center.y);
    // An arc whose two angles the file cannot tell apart (a sliver of a
    // degree far out on a large circle, or all but a sliver of the circle)
    // would be read back as nothing: its chord, or the whole circle, is what
    // the file can hold of it.
    auto asWritten = [](double a) {  // the angles run from above -180 to 180
        const std::string s = DxfNumber(a);
        return s == "-180" ? std::string("180") : s;
    };
    if (asWritten(a1) == asWritten(a2)) {
        if (std::fabs(e.sweep) > 180) Circle(layer, e.center, r);
        else if (e.p1.x == e.p2.x && e.p1.y == e.p2.y) PointEntity(layer, e.p1);
        else Line(layer, e.p1, e.p2);
        return;
    }
    if (e.sweep < 0) Arc(layer, e.center, r, a1, a2);
    else Arc(layer, e.center, r, a2, a1);
}

void DxfR12Writer::Footer() {
    MORV_TRACE("DXFFooter");
    Item(0, "ENDSEC");
    Item(0, "EOF");
}

namespace {

// Keeps the shared state the export borrows and gives it back, also when the
// export fails: the group being edited, the working chains and every slot the
// export touched.
class ExportLoan {
public:
    ExportLoan() : cgrp_(std::move(Cgrp)), work_(std::move(WorkChain)), dchain_(std::move(DChain)) {
        Cgrp.clear();
        WorkChain.clear();
        DChain.clear();
    }
    ~ExportLoan() {
        for (auto& [i, slot] : slots_) ShapeSlots[static_cast<std::size_t>(i)] = std::move(slot);
        Cgrp = std::move(cgrp_);
        WorkChain = std::move(work_);
        DChain = std::move(dchain_);
    }
    ExportLoan(const ExportLoan&) = delete;
    ExportLoan& operator=(const ExportLoan&) = delete;

    // The slot, kept to be given back as it is now.
    ShapeSlot& Borrow(int index) {
        slots_.emplace_back(index, ShapeSlots[static_cast<std::size_t>(index)]);
        return ShapeSlots[static_cast<std::size_t>(index)];
    }

private:
    Group cgrp_;
    ElementList work_;
    ElementList dchain_;
    std::vector<std::pair<int, ShapeSlot>> slots_;
};

// The slot's group as the export writes it, recomputed on the slot's own
// behalf, outside any mode of the drawing editor (the export writes neither
// colours nor cut orders).
Group ExportGroup(ExportLoan& loan, int index, const DxfRunProgram& runProgram) {
    ShapeSlot& slot = loan.Borrow(index);
    Cgrp.clear();
    if (slot.source == ssSDL && slot.active) {
        if (slot.chain.empty() && runProgram) runProgram(index);
        ExplodeChain(index, false, false);
        if (Cgrp.empty()) return {};
        UpdateGroupShape(index, dmNone);
    } else {
        Cgrp = slot.grp;
        if (Cgrp.empty()) return {};
        GroupRoller(index, dmNone);
    }
    return std::move(Cgrp);
}

// A drawing keeps no direction of its own, and an ARC runs counter-clockwise
// whichever way its element turns: the import walks a closed chain from the
// element end nearest the origin, the first-written entity's of equal ones,
// along that entity to its other end. A closed chain is therefore written
// from the element that starts at its point nearest the origin, so that the
// walk begins with it, from its start: the chain comes back turning the way
// it was drawn, lines and arcs alike.
std::size_t WalkStart(const ElementList& elements) {
    std::size_t best = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const double d = std::hypot(elements[i].p1.x, elements[i].p1.y);
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::string BuildDxfExport(const std::vector<int>& slots, const DxfRunProgram& runProgram) {
    MORV_TRACE("OKButton_Click");
    for (int s : slots)
        if (s < 0 || s >= kUserSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");

    std::vector<Group> groups;
    DxfExtents ext;
    {
        MORV_TRACE("CalcHeader");
        ExportLoan loan;
        // The true extents: an arc widens them where it bulges past its ends.
        Limits l;
        for (int s : slots) {
            groups.push_back(ExportGroup(loan, s, runProgram));
            for (const GroupChain& c : groups.back())
                for (const ChainElement& e : c.elements)
                    if (e.cut && !e.skip) AddToLimits(l, e);
        }
        if (!l.empty) ext = DxfExtents{l.minx, l.miny, l.maxx, l.maxy};
    }

    // The entities lie on layer 0: the table names it too, so that readers
    // that show only the layers of the table (this program's import among
    // them) show the drawing.
    std::vector<int> layers = slots;
    if (std::find(layers.begin(), layers.end(), 0) == layers.end()) layers.insert(layers.begin(), 0);
    DxfR12Writer w;
    w.Header(ext, layers);
    for (const Group& g : groups) {
        for (const GroupChain& c : g) {
            const std::size_t first = c.closed ? WalkStart(c.elements) : 0;
            for (std::size_t i = 0; i < c.elements.size(); ++i)
                w.Element(0, c.elements[(first + i) % c.elements.size()]);
        }
    }
    w.Footer();
    return w.Text();
}

void ExportDxfFile(const std::string& path, const std::vector<int>& slots, const DxfRunProgram& runProgram) {
    const std::string text = BuildDxfExport(slots, runProgram);
    WriteFileReplacing(path, text);
}

}  // namespace morv
