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
#include "core/numtext.h"
#include "core/tracer.h"
#include "dxf/normalize.h"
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

namespace {

// Every digit the double needs to be read back as itself.
std::string ExactNumber(double x) {
    if (!std::isfinite(x)) Fail(err::Overflow, "A value of the drawing is not a finite number");
    if (x == 0) return "0";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

}  // namespace

void DxfR12Writer::Real(int code, double value, bool exact) { Item(code, exact ? ExactNumber(value) : DxfNumber(value)); }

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

void DxfR12Writer::EntityStart(const char* name, int layer, const Point3& p, bool exact) {
    Item(0, name);
    Item(8, std::to_string(layer));
    Real(10, p.x, exact);
    Real(20, p.y, exact);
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

DxfEntityForm DxfFormOf(const ChainElement& e) {
    DxfEntityForm f;
    if (!e.cut || e.skip) return f;
    if (e.isline) {
        f.kind = e.p1.x == e.p2.x && e.p1.y == e.p2.y ? DxfEntityForm::kPoint : DxfEntityForm::kLine;
        f.p1 = e.p1;
        f.p2 = e.p2;
        return f;
    }
    f.centre = e.center;
    f.radius = Distance(e.center, e.p1);
    // A full circle either way round: an ARC with equal angles would be
    // read as nothing at all.
    if (std::fabs(e.sweep) == 360.0) {
        f.kind = DxfEntityForm::kCircle;
        return f;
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
        f.p1 = e.p1;
        f.p2 = e.p2;
        if (std::fabs(e.sweep) > 180) f.kind = DxfEntityForm::kCircle;
        else f.kind = e.p1.x == e.p2.x && e.p1.y == e.p2.y ? DxfEntityForm::kPoint : DxfEntityForm::kLine;
        return f;
    }
    f.kind = DxfEntityForm::kArc;
    f.clockwise = e.sweep > 0;
    f.angle1 = e.sweep < 0 ? a1 : a2;
    f.angle2 = e.sweep < 0 ? a2 : a1;
    return f;
}

void DxfR12Writer::Element(int layer, const ChainElement& e) { Entity(layer, DxfFormOf(e)); }

void DxfR12Writer::Entity(int layer, const DxfEntityForm& f) {
    switch (f.kind) {
        case DxfEntityForm::kNone: return;
        case DxfEntityForm::kPoint: {
            MORV_TRACE("DXFpoint");
            EntityStart("POINT", layer, f.p1, f.exactP1);
            return;
        }
        case DxfEntityForm::kLine: {
            MORV_TRACE("DXFline");
            EntityStart("LINE", layer, f.p1, f.exactP1);
            Real(11, f.p2.x, f.exactP2);
            Real(21, f.p2.y, f.exactP2);
            Item(31, "0");
            return;
        }
        case DxfEntityForm::kArc: {
            MORV_TRACE("DXFarc");
            EntityStart("ARC", layer, f.centre, f.exactCentre);
            Real(40, f.radius);
            Real(50, f.angle1, f.exactAngle1);
            Real(51, f.angle2, f.exactAngle2);
            return;
        }
        case DxfEntityForm::kCircle: Circle(layer, f.centre, f.radius); return;
    }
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

// A number as the import reads it back from the file.
double AsRead(double x, bool exact) {
    if (exact) return x;
    const std::string s = DxfNumber(x);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Where the import puts the point of an arc's circle at angle a (the
// entity's numbers as read).
Point3 ArcPointAsRead(const DxfEntityForm& f, double angle, bool exact) {
    const double r = AsRead(f.radius, false), a = AsRead(angle, exact);
    return Point3{r * std::cos(DtR(a)) + AsRead(f.centre.x, f.exactCentre),
                  r * std::sin(DtR(a)) + AsRead(f.centre.y, f.exactCentre), 0};
}

// An element's ends as the import reads them back, in the element's own
// direction; `startSecond`: its start is the entity's second end (an arc
// running clockwise, written counter-clockwise from its end).
struct EndsAsRead {
    Point3 start, end;
    bool startSecond = false;
    bool written = false;
};

EndsAsRead ReadBackEnds(const DxfEntityForm& f) {
    EndsAsRead r;
    switch (f.kind) {
        case DxfEntityForm::kNone:
        case DxfEntityForm::kCircle: return r;
        case DxfEntityForm::kPoint:
        case DxfEntityForm::kLine:
            r.start = Point3{AsRead(f.p1.x, f.exactP1), AsRead(f.p1.y, f.exactP1), 0};
            r.end = f.kind == DxfEntityForm::kPoint ? r.start
                                                    : Point3{AsRead(f.p2.x, f.exactP2), AsRead(f.p2.y, f.exactP2), 0};
            break;
        case DxfEntityForm::kArc: {
            const Point3 s = ArcPointAsRead(f, f.angle1, f.exactAngle1), t = ArcPointAsRead(f, f.angle2, f.exactAngle2);
            // Written counter-clockwise: a clockwise arc from its end.
            r.startSecond = f.clockwise;
            r.start = f.clockwise ? t : s;
            r.end = f.clockwise ? s : t;
            break;
        }
    }
    r.written = true;
    return r;
}

// A closed chain as the export writes it: its entities, and from which one.
struct ClosedChainPlan {
    std::vector<DxfEntityForm> forms;
    std::vector<EndsAsRead> ends;
    std::size_t first = 0;
    bool kept = true;
};

// Moves the start of entity b, or the end of entity a before it, so that
// both read back as one point no nearer `from` than the nearer of the two
// (distance `nearest`): a line's end becomes the other's point, else an
// arc's angle moves by the last places of its double. False when neither
// can be moved.
bool JoinAsRead(ClosedChainPlan& plan, std::size_t a, std::size_t b, const Point3& from, double nearest) {
    DxfEntityForm& fa = plan.forms[a];
    DxfEntityForm& fb = plan.forms[b];
    const Point3 pa = plan.ends[a].end, pb = plan.ends[b].start;
    // Only ends the file's numbers part: as far apart as the rounding of
    // their coordinates and of an arc's angles to its radius.
    const double size = std::max({std::fabs(pa.x), std::fabs(pa.y), std::fabs(pb.x), std::fabs(pb.y),
                                  fa.kind == DxfEntityForm::kArc ? fa.radius : 0.0,
                                  fb.kind == DxfEntityForm::kArc ? fb.radius : 0.0});
    if (!(NormalizeDistance(pa, pb) <= 2e-14 * size)) return false;
    auto setPoint = [](DxfEntityForm& f, bool start, const Point3& p) {
        if (f.kind == DxfEntityForm::kPoint) {
            f.p1 = f.p2 = p;
            f.exactP1 = f.exactP2 = true;
        } else if (start) {
            f.p1 = p;
            f.exactP1 = true;
        } else {
            f.p2 = p;
            f.exactP2 = true;
        }
    };
    if (fb.kind == DxfEntityForm::kLine || fb.kind == DxfEntityForm::kPoint) {
        setPoint(fb, true, pa);
    } else if (fa.kind == DxfEntityForm::kLine || fa.kind == DxfEntityForm::kPoint) {
        setPoint(fa, false, pb);
    } else if (fa.kind == DxfEntityForm::kArc && fb.kind == DxfEntityForm::kArc) {
        // Both ends worked out from angles, where the arcs may run nearly
        // square to the line to `from` (the nearest point of a smooth
        // chain): b is moved onto a's end (its centre by the ends' gap),
        // and by the last places of its numbers towards `from` until its
        // start is as near as a's end.
        const double towards = NormalizeDistance(from, pa);
        const Point3 unit = towards > 0 ? Point3{(from.x - pa.x) / towards, (from.y - pa.y) / towards, 0} : Point3{};
        const Point3 centre{AsRead(fb.centre.x, fb.exactCentre), AsRead(fb.centre.y, fb.exactCentre), 0};
        const double place = 4 * std::numeric_limits<double>::epsilon() * size;
        bool moved = false;
        for (int k = 0; k < 64 && !moved; ++k) {
            DxfEntityForm f = fb;
            f.centre = Point3{centre.x + pa.x - pb.x + k * place * unit.x, centre.y + pa.y - pb.y + k * place * unit.y, 0};
            f.exactCentre = true;
            const EndsAsRead r = ReadBackEnds(f);
            if (NormalizeDistance(from, r.start) <= nearest && NormalizeDistance(r.start, pa) <= 2e-14 * size) {
                fb = f;
                moved = true;
            }
        }
        if (!moved) return false;
    } else {
        return false;
    }
    plan.ends[a] = ReadBackEnds(fa);
    plan.ends[b] = ReadBackEnds(fb);
    return true;
}

// The import walks a closed chain from the end it reaches first, the
// nearest to where it stands (`from`), the first-written entity's of equal
// ones, along that entity to its other end. The chain is therefore written
// from the element whose start is that end; where only the end of the
// element before it is that near (the file's numbers part the two ends of
// a joint, an arc's ends being worked out from its angles), the two are
// made one point first.
void PlaceWalkStart(ClosedChainPlan& plan, const Point3& from) {
    const std::size_t n = plan.forms.size();
    for (int round = 0; round < 4; ++round) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const EndsAsRead& e : plan.ends)
            if (e.written) nearest = std::min({nearest, NormalizeDistance(from, e.start), NormalizeDistance(from, e.end)});
        std::size_t arriving = n;
        for (std::size_t i = 0; i < n; ++i) {
            const EndsAsRead& e = plan.ends[i];
            if (!e.written) continue;
            const bool startNearest = NormalizeDistance(from, e.start) == nearest;
            const bool endNearest = NormalizeDistance(from, e.end) == nearest;
            // Written first, its start is taken unless its own end, written
            // before it, is as near.
            if (startNearest && !(e.startSecond && endNearest)) {
                plan.first = i;
                return;
            }
            if (endNearest && arriving == n) arriving = i;
        }
        if (arriving == n) {
            // Nothing the walk turns by (a CIRCLE alone).
            if (nearest == std::numeric_limits<double>::infinity()) return;
            break;
        }
        std::size_t next = (arriving + 1) % n;
        while (!plan.ends[next].written && next != arriving) next = (next + 1) % n;
        if (next == arriving || !JoinAsRead(plan, arriving, next, from, nearest)) break;
    }
    plan.kept = false;
}

// The closed chains' plans, in the order the import's walk reaches them:
// the chains that have free ends first (the walk takes those before any
// other), then each closed chain from where the one before it left the
// walk. The walk is worked out when the drawing is small enough for it to
// be looked for by going through every chain; else each chain is placed
// for a walk that reaches it from the origin.
std::vector<ClosedChainPlan> PlanClosedChains(const std::vector<Group>& groups, DxfExportNotes& notes) {
    std::vector<ClosedChainPlan> plans;
    Point3 at{};
    std::vector<std::pair<Point3, Point3>> open;  // the open chains' ends as read
    for (const Group& g : groups) {
        for (const GroupChain& c : g) {
            if (!c.closed) {
                bool any = false;
                Point3 s, t;
                for (const ChainElement& e : c.elements) {
                    const EndsAsRead r = ReadBackEnds(DxfFormOf(e));
                    if (!r.written) continue;
                    if (!any) s = r.start;
                    t = r.end;
                    any = true;
                }
                if (any) open.emplace_back(s, t);
                continue;
            }
            ClosedChainPlan plan;
            plan.forms.reserve(c.elements.size());
            for (const ChainElement& e : c.elements) {
                plan.forms.push_back(DxfFormOf(e));
                plan.ends.push_back(ReadBackEnds(plan.forms.back()));
                // A CIRCLE reads back turning one way alone.
                if (plan.forms.back().kind == DxfEntityForm::kCircle && c.elements.size() == 1 && e.sweep < 0)
                    plan.kept = false;
            }
            plans.push_back(std::move(plan));
        }
    }
    // The walk is looked for chain by chain from where it stands: some
    // thousands of chains at most.
    constexpr std::size_t kMostOpen = 10000, kMostClosed = 20000;
    if (plans.empty()) return plans;
    if (open.size() > kMostOpen || plans.size() > kMostClosed) {
        notes.unchecked = true;
        for (ClosedChainPlan& p : plans) PlaceWalkStart(p, Point3{});
    } else {
        // The open chains: from the free end nearest where the walk stands
        // to the chain's other end.
        std::vector<bool> done(open.size());
        for (std::size_t k = 0; k < open.size(); ++k) {
            std::size_t best = 0;
            bool far = false;
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (done[i]) continue;
                for (const bool end : {false, true}) {
                    const double d = NormalizeDistance(at, end ? open[i].second : open[i].first);
                    if (d < nearest) {
                        nearest = d;
                        best = i;
                        far = end;
                    }
                }
            }
            done[best] = true;
            at = far ? open[best].first : open[best].second;
        }
        // Each closed chain's box: no end of it lies nearer than the box.
        struct Box {
            double minx, miny, maxx, maxy;
        };
        std::vector<Box> boxes;
        for (const ClosedChainPlan& p : plans) {
            constexpr double kInf = std::numeric_limits<double>::infinity();
            Box b{kInf, kInf, -kInf, -kInf};
            for (const EndsAsRead& e : p.ends)
                if (e.written)
                    for (const Point3& q : {e.start, e.end}) {
                        b.minx = std::min(b.minx, q.x);
                        b.miny = std::min(b.miny, q.y);
                        b.maxx = std::max(b.maxx, q.x);
                        b.maxy = std::max(b.maxy, q.y);
                    }
            boxes.push_back(b);
        }
        std::vector<bool> placed(plans.size());
        for (std::size_t k = 0; k < plans.size(); ++k) {
            std::size_t best = 0;
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < plans.size(); ++i) {
                if (placed[i]) continue;
                const Box& b = boxes[i];
                const double dx = std::max({b.minx - at.x, at.x - b.maxx, 0.0});
                const double dy = std::max({b.miny - at.y, at.y - b.maxy, 0.0});
                // (a box of no written end is never nearer)
                if (!(std::hypot(dx, dy) * (1 - 1e-12) < nearest)) continue;
                for (const EndsAsRead& e : plans[i].ends)
                    if (e.written) {
                        const double d = std::min(NormalizeDistance(at, e.start), NormalizeDistance(at, e.end));
                        if (d < nearest) {
                            nearest = d;
                            best = i;
                        }
                    }
            }
            placed[best] = true;
            ClosedChainPlan& p = plans[best];
            PlaceWalkStart(p, at);
            // Round the chain the walk stands where the element before the
            // first one ends.
            std::size_t last = (p.first + p.forms.size() - 1) % p.forms.size();
            while (!p.ends[last].written && last != p.first) last = (last + p.forms.size() - 1) % p.forms.size();
            if (p.ends[last].written) at = p.ends[last].end;
        }
    }
    for (const ClosedChainPlan& p : plans)
        if (!p.kept) ++notes.turned;
    return plans;
}

}  // namespace

std::string DxfExportNotes::Text() const {
    std::string text;
    if (turned > 0)
        text = (turned == 1 ? std::string("1 closed chain") : GroupedDigits(turned) + " closed chains") +
               " may come back from the file turned the other way: a whole circle drawn counter-clockwise is "
               "written as a CIRCLE, which has no direction, and a chain whose ends the file's numbers do not "
               "meet where drawn may be walked from either side.";
    if (unchecked)
        text += std::string(text.empty() ? "" : " ") +
                "The drawing holds too many closed chains for the export to keep the way each one turns: some may "
                "come back from the file turned the other way.";
    return text;
}

std::string BuildDxfExport(const std::vector<int>& slots, const DxfRunProgram& runProgram, DxfExportNotes* notes) {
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
    DxfExportNotes found;
    std::vector<ClosedChainPlan> plans = PlanClosedChains(groups, found);
    DxfR12Writer w;
    w.Header(ext, layers);
    std::size_t plan = 0;
    for (const Group& g : groups) {
        for (const GroupChain& c : g) {
            if (!c.closed) {
                for (const ChainElement& e : c.elements) w.Element(0, e);
                continue;
            }
            const ClosedChainPlan& p = plans[plan++];
            for (std::size_t i = 0; i < p.forms.size(); ++i) w.Entity(0, p.forms[(p.first + i) % p.forms.size()]);
        }
    }
    w.Footer();
    if (notes) *notes = found;
    return w.Text();
}

DxfExportNotes ExportDxfFile(const std::string& path, const std::vector<int>& slots,
                             const DxfRunProgram& runProgram) {
    DxfExportNotes notes;
    const std::string text = BuildDxfExport(slots, runProgram, &notes);
    WriteFileReplacing(path, text);
    return notes;
}

}  // namespace morv
