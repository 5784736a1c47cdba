#include "dxf/dxf_convert.h"

#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "dxf/dxf_import.h"
#include "dxf/extrusion.h"
#include "dxf/normalize.h"

namespace morv {

int32_t DXFEntityMask = 0;

namespace {

bool Has(int32_t bits) { return (DXFEntityMask & bits) != 0; }

bool SameXY(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; }

class Converter {
public:
    Converter(const std::vector<DxfEntity>& entities, std::size_t index, DxfConvertRun* run)
        : list_(entities), e_(entities[index]), index_(index), run_(run) {}

    void Run() {
        switch (e_.type) {
        case DxfType::Line:
            if (Has(dxfmask::Lines)) Append(Line(e_.p1, e_.p2));
            break;
        case DxfType::Point:
            if (Has(dxfmask::Points)) Append(Line(e_.p1, e_.p1));
            break;
        case DxfType::Arc: ArcEntity(); break;
        case DxfType::Circle: CircleEntity(); break;
        case DxfType::LwPolyline: LwPolyline(); break;
        case DxfType::Polyline: Polyline(); break;
        case DxfType::Insert: Insert(); break;
        case DxfType::Vertex: break;
        }
    }

private:
    void Warn(const std::string& text) {
        if (run_ && run_->report) run_->report->Add(text, e_.line);
    }

    static ChainElement Line(const Point3& a, const Point3& b) { return StraightElement(a, b, true); }

    static ChainElement Arc(const Point3& a, const Point3& b, const Point3& c, double sweep) {
        ChainElement e = Line(a, b);
        e.isline = false;
        e.center = Point3{c.x, c.y, 0};
        e.sweep = sweep;
        return e;
    }

    // Appends e; counted: it counts towards the run's limit (the elements of
    // an insert are counted all at once, admitted or not).
    void Append(const ChainElement& e, bool counted = true) {
        if (!FiniteElement(e)) {
            Warn(std::string(DxfTypeName(e_.type)) + " whose coordinates are too large left out");
            return;
        }
        WorkChain.push_back(e);
        if (run_ && counted) ++run_->produced;
    }

    // Arcs and circles drawn in their own plane: only a plane facing the
    // world Z axis (either way) keeps them circles.
    bool Mirrored() {
        if (!OcsOnZAxis(e_.extrusion))
            Warn(std::string(DxfTypeName(e_.type)) + " drawn in a tilted plane imported as drawn in that plane");
        return OcsOnZAxis(e_.extrusion) && e_.extrusion.z < 0;
    }

    void ArcEntity() {
        const bool mirrored = Mirrored();
        const Point3 c{mirrored ? -e_.p1.x : e_.p1.x, e_.p1.y, 0};
        if (Has(dxfmask::Arcs) && e_.angle1 != e_.angle2) {
            // Counter-clockwise from the start angle to the end angle, the
            // difference taken into (0, 360].
            double d = std::fmod(e_.angle2 - e_.angle1, 360.0);
            if (d <= 0) d += 360.0;
            const double r = e_.radius;
            Point3 s{r * std::cos(DtR(e_.angle1)) + e_.p1.x, r * std::sin(DtR(e_.angle1)) + e_.p1.y, 0};
            Point3 t{r * std::cos(DtR(e_.angle2)) + e_.p1.x, r * std::sin(DtR(e_.angle2)) + e_.p1.y, 0};
            if (mirrored) {
                // Mirrored about the Y axis: still counter-clockwise, from the
                // mirrored end to the mirrored start.
                Append(Arc(Point3{-t.x, t.y, 0}, Point3{-s.x, s.y, 0}, c, -d));
            } else {
                Append(Arc(s, t, c, -d));
            }
        }
        if (Has(dxfmask::ArcWithCentre)) Append(Line(c, c));
    }

    void CircleEntity() {
        if (!Has(dxfmask::Circles)) return;
        const bool mirrored = Mirrored();
        const Point3 c{mirrored ? -e_.p1.x : e_.p1.x, e_.p1.y, 0};
        if (Has(dxfmask::CircleAsCentre)) {
            Append(Line(c, c));
            return;
        }
        const Point3 top{e_.radius * std::cos(DtR(90)) + c.x, e_.radius * std::sin(DtR(90)) + c.y, 0};
        Append(Arc(top, top, c, 360));
        if (Has(dxfmask::CircleWithCentre)) Append(Line(c, c));
    }

    // One polyline segment from a to b (world points); bulge is that of a,
    // already turned for a mirrored plane. A segment of length zero adds
    // nothing; a straight one needs Lines.
    void Segment(const Point3& a, double bulge, const Point3& b) {
        if (SameXY(a, b)) return;
        if (bulge == 0) {
            if (Has(dxfmask::Lines)) Append(Line(a, b));
            return;
        }
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (std::fabs(bulge) == 1) {
            // A half circle: the centre is the chord's midpoint.
            Append(Arc(a, b, Point3{a.x + dx / 2, a.y + dy / 2, 0}, bulge > 0 ? -180.0 : 180.0));
            return;
        }
        // The centre lies on the chord's left normal (seen from a to b) at
        // (1 - b^2) / (4 b) chord lengths from its midpoint.
        const double k = (1 / bulge - bulge) / 4;
        const Point3 c{a.x + dx / 2 - k * dy, a.y + dy / 2 + k * dx, 0};
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
            // So flat an arc is its chord.
            if (Has(dxfmask::Lines)) Append(Line(a, b));
            return;
        }
        Append(Arc(a, b, c, -RtD(4 * std::atan(bulge))));
    }

    struct WorldVertex {
        Point3 p;
        double bulge;
    };

    // The vertex list of the polyline being converted, kept between calls
    // so that a drawing of many polylines does not allocate one each.
    static std::vector<WorldVertex>& Scratch() {
        static std::vector<WorldVertex> v;
        v.clear();
        return v;
    }

    void Segments(const std::vector<WorldVertex>& v, bool closed) {
        for (std::size_t k = 0; k + 1 < v.size(); ++k) Segment(v[k].p, v[k].bulge, v[k + 1].p);
        if (closed && v.size() >= 2) Segment(v.back().p, v.back().bulge, v.front().p);
    }

    WorldVertex ToWorld(const OcsMatrix& m, bool mirrored, double x, double y, double bulge) const {
        const Point3 p{x * m.ax.x + y * m.ay.x + e_.elevation * m.n.x, x * m.ax.y + y * m.ay.y + e_.elevation * m.n.y,
                       0};
        return WorldVertex{p, mirrored ? -bulge : bulge};
    }

    void LwPolyline() {
        if (!Has(dxfmask::Lines | dxfmask::Arcs)) return;
        const OcsMatrix m = SetOCS(e_.extrusion);
        const bool mirrored = OcsMirrors(e_.extrusion);
        std::vector<WorldVertex>& v = Scratch();
        for (const DxfVertex& d : e_.vertices) v.push_back(ToWorld(m, mirrored, d.x, d.y, d.bulge));
        Segments(v, (e_.flags & 1) != 0);
    }

    void Polyline() {
        if (!Has(dxfmask::Lines | dxfmask::Arcs)) return;
        if (e_.flags & (16 | 64)) return;  // meshes: reported by the reader
        const OcsMatrix m = SetOCS(e_.extrusion);
        const bool mirrored = OcsMirrors(e_.extrusion);
        std::vector<WorldVertex>& v = Scratch();
        for (std::size_t k = index_ + 1; k < list_.size() && list_[k].type == DxfType::Vertex; ++k) {
            const DxfEntity& d = list_[k];
            if (d.flags & 16) continue;  // a spline's frame control point, not on the curve
            v.push_back(ToWorld(m, mirrored, d.p1.x, d.p1.y, d.bulge));
        }
        Segments(v, (e_.flags & 1) != 0);
    }

    void Insert() {
        const int32_t i = FindCblock(e_.name);
        if (i < 0) return;
        const double sx = e_.scaleX, sy = e_.scaleY;
        if (sx == 0 || sy == 0 || std::fabs(std::fabs(sx) - std::fabs(sy)) > 1e-9 * std::fabs(sx)) {
            Warn("INSERT with a scale of 0 or with unequal X and Y scales left out");
            return;
        }
        const BlockCache& block = BlockCacheList[static_cast<std::size_t>(i)];
        if (run_ && run_->produced + block.chain.size() > run_->cap) {
            Warn("Block inserts beyond " + std::to_string(run_->cap) + " elements left out");
            return;
        }
        if (run_) run_->produced += block.chain.size();
        if (!OcsOnZAxis(e_.extrusion)) Warn("INSERT drawn in a tilted plane imported as drawn in that plane");
        const OcsMatrix m = SetOCS(e_.extrusion);
        const double cs = std::cos(DtR(e_.angle1)), sn = std::sin(DtR(e_.angle1));
        auto place = [&](const Point3& q) {
            const double x1 = sx * (q.x - block.base.x), y1 = sy * (q.y - block.base.y);
            const double x2 = cs * x1 - sn * y1 + e_.p1.x, y2 = sn * x1 + cs * y1 + e_.p1.y;
            return Point3{x2 * m.ax.x + y2 * m.ay.x, x2 * m.ax.y + y2 * m.ay.y, q.z};
        };
        // A mirroring placement turns arcs the other way: running them from
        // end to start keeps their sweep.
        const bool mirrored = ((sx < 0) != (sy < 0)) != OcsMirrors(e_.extrusion);
        for (const ChainElement& src : block.chain) {
            const bool closedEnds = SameXY(src.p1, src.p2);
            const bool admitted = src.isline ? (closedEnds ? Has(dxfmask::Points | dxfmask::CircleAsCentre)
                                                           : Has(dxfmask::Lines))
                                             : (closedEnds ? Has(dxfmask::Circles) : Has(dxfmask::Arcs));
            if (!admitted) continue;
            ChainElement e = src;
            e.p1 = place(mirrored ? src.p2 : src.p1);
            e.p2 = place(mirrored ? src.p1 : src.p2);
            e.center = place(src.center);
            Append(e, false);
        }
    }

    const std::vector<DxfEntity>& list_;
    const DxfEntity& e_;
    std::size_t index_;
    DxfConvertRun* run_;
};

}  // namespace

void DXFtoChain(int /*slot*/, const std::vector<DxfEntity>& entities, std::size_t index, DxfConvertRun* run) {
    MORV_TRACE("DXFtoChain");
    if (index >= entities.size() || !entities[index].visible) return;
    try {
        Converter(entities, index, run).Run();
    } catch (const MorvError& e) {
        if (run && run->report)
            run->report->Add(std::string(DxfTypeName(entities[index].type)) + " that could not be converted left out (" +
                                 e.Description() + ")",
                             entities[index].line);
    }
}

}  // namespace morv
