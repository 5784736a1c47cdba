// A drawing slot written as a DXF file and read back: the file the export
// writes is one the reader takes without a single warning, each cutting
// element comes back as its entity (point, line, circle or arc) at the same
// place to the precision of the file's numbers, in order (a closed chain's
// from the element the export starts it with), each entity
// converts back to its element, and the whole import gives finite numbers. The input describes the slot's
// chains: per element a kind byte and small coordinates, sometimes any
// double.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/tracer.h"
#include "dxf/dxf_convert.h"
#include "dxf/dxf_import.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"
#include "fuzz_reset.h"
#include "groups/group_roller.h"

using namespace morv;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    // Mostly a multiple of 1/16 within ±2048; now and then any finite double
    // from a millionth to a million million in size (smaller ones make
    // arcs of no length, which come back as the points they are).
    double Number() {
        const uint8_t kind = Byte();
        if (kind < 240) return static_cast<int16_t>(Byte() | Byte() << 8) / 16.0;
        double v = 0;
        uint8_t bytes[8];
        for (uint8_t& b : bytes) b = Byte();
        std::memcpy(&v, bytes, sizeof v);
        return std::isfinite(v) && std::fabs(v) < 1e12 && std::fabs(v) > 1e-6 ? v : 0;
    }
};

// Whether a and b agree to the file's 15 significant digits.
bool Same(double a, double b, double scale) {
    return std::fabs(a - b) <= 1e-13 * std::max({std::fabs(a), std::fabs(b), scale, 1e-300});
}

// Angles agree up to a whole turn.
bool SameAngle(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1.0});
}


ChainElement NextElement(Reader& r) {
    ChainElement e;
    const uint8_t kind = r.Byte();
    e.cut = kind % 8 != 0;  // a few jumps, which the file leaves out
    e.p1 = {r.Number(), r.Number(), 0};
    switch (kind % 4) {
        case 0:  // a point
            e.isline = true;
            e.p2 = e.p1;
            break;
        case 1:  // a line
            e.isline = true;
            e.p2 = {r.Number(), r.Number(), 0};
            break;
        default: {  // an arc about its centre, or a full circle
            const double radius = 1 + std::fabs(r.Number());
            const double start = r.Number();
            const bool circle = kind % 4 == 3;
            double sweep = r.Number();
            if (circle) {
                sweep = sweep < 0 ? -360 : 360;
            } else {
                sweep = std::fmod(sweep, 360);
                if (sweep == 0) sweep = 90;
            }
            e.center = e.p1;
            e.p1 = {e.center.x + radius * std::cos(DtR(start)), e.center.y + radius * std::sin(DtR(start)), 0};
            e.p2 = {e.center.x + radius * std::cos(DtR(start - sweep)), e.center.y + radius * std::sin(DtR(start - sweep)), 0};
            if (circle) e.p2 = e.p1;
            e.sweep = sweep;
        }
    }
    return e;
}

// Whether d is the entity of e.
bool MatchEntity(const ChainElement& e, const DxfFile& file, const DxfEntity& d, double scale) {
    if (file.LayerOf(d) != "0") return false;
    if (e.isline) {
        const bool point = e.p1.x == e.p2.x && e.p1.y == e.p2.y;
        if (d.type != (point ? DxfType::Point : DxfType::Line)) return false;
        if (!Same(d.p1.x, e.p1.x, scale) || !Same(d.p1.y, e.p1.y, scale)) return false;
        if (!point && (!Same(d.p2.x, e.p2.x, scale) || !Same(d.p2.y, e.p2.y, scale))) return false;
        return true;
    }
    const double radius = Distance(e.center, e.p1);
    // An arc whose two angles the file cannot tell apart: its chord where it
    // bulges from it by no more than the numbers' precision, the whole circle
    // where the gap it leaves is as small.
    if (d.type == DxfType::Line || d.type == DxfType::Point) {
        const double bulge = 2 * radius * std::pow(std::sin(DtR(e.sweep) / 4), 2);
        if (std::fabs(e.sweep) > 180 || bulge > 1e-12 * std::max(scale, radius)) return false;
        if (!Same(d.p1.x, e.p1.x, scale) || !Same(d.p1.y, e.p1.y, scale)) return false;
        if (d.type == DxfType::Line && (!Same(d.p2.x, e.p2.x, scale) || !Same(d.p2.y, e.p2.y, scale)))
            return false;
        return true;
    }
    if (d.type == DxfType::Circle && std::fabs(e.sweep) != 360 &&
        (std::fabs(e.sweep) < 180 || Distance(e.p1, e.p2) > 1e-12 * std::max(scale, radius)))
        return false;
    if (!Same(d.p1.x, e.center.x, scale) || !Same(d.p1.y, e.center.y, scale) || !Same(d.radius, radius, scale))
        return false;
    if (d.type == DxfType::Circle) return true;
    if (std::fabs(e.sweep) == 360 || d.type != DxfType::Arc) return false;
    // Counter-clockwise from the first angle to the second.
    const double a1 = GetAngle(1, 0, 0, 0, e.p1.x - e.center.x, e.p1.y - e.center.y);
    const double a2 = GetAngle(1, 0, 0, 0, e.p2.x - e.center.x, e.p2.y - e.center.y);
    if (!SameAngle(d.angle1, e.sweep < 0 ? a1 : a2) || !SameAngle(d.angle2, e.sweep < 0 ? a2 : a1)) return false;
    return true;
}

bool SamePoint(const Point3& a, const Point3& b, double scale) { return Same(a.x, b.x, scale) && Same(a.y, b.y, scale); }

// The element the conversion made of an entity, against the one written;
// an arc's ends come back on its circle, `slack` from where a closing chain
// put its last end.
void CheckElement(const ChainElement& w, const ChainElement& back, double scale, double slack) {
    if (!back.cut || back.isline != w.isline) __builtin_trap();
    if (w.isline) {
        if (!SamePoint(w.p1, back.p1, scale) || !SamePoint(w.p2, back.p2, scale)) __builtin_trap();
        return;
    }
    // Points on an arc come back from its centre, radius and angles.
    const double arcScale = scale * 100;
    if (!SamePoint(w.center, back.center, scale)) __builtin_trap();
    if (std::fabs(w.sweep) == 360) {
        if (back.sweep != 360 || !Same(Distance(back.center, back.p1), Distance(w.center, w.p1), arcScale))
            __builtin_trap();
        return;
    }
    const bool same = w.sweep < 0;
    const Point3& from = same ? w.p1 : w.p2;
    const Point3& to = same ? w.p2 : w.p1;
    auto near = [&](const Point3& a, const Point3& b) {
        return SamePoint(a, b, arcScale) || Distance(a, b) <= slack * (1 + 1e-9) + 1e-13 * arcScale;
    };
    if (!near(from, back.p1) || !near(to, back.p2)) {
        std::fprintf(stderr, "arc (%.17g, %.17g) to (%.17g, %.17g) about (%.17g, %.17g) sweep %.17g came back from "
                             "(%.17g, %.17g) to (%.17g, %.17g) sweep %.17g\n",
                     w.p1.x, w.p1.y, w.p2.x, w.p2.y, w.center.x, w.center.y, w.sweep, back.p1.x, back.p1.y, back.p2.x,
                     back.p2.y, back.sweep);
        __builtin_trap();
    }
    // Counter-clockwise from `from` to `to`, as the file's angles say: the
    // arc's own sweep, up to where its end points lie on its circle (the
    // precision of their coordinates), never the rest of the circle.
    const double a1 = GetAngle(1, 0, 0, 0, from.x - w.center.x, from.y - w.center.y);
    const double a2 = GetAngle(1, 0, 0, 0, to.x - w.center.x, to.y - w.center.y);
    double turn = std::fmod(a2 - a1, 360.0);
    if (turn <= 0) turn += 360;
    if (!SameAngle(-turn, back.sweep) || std::fabs(turn - std::fabs(w.sweep)) > 1) {
        std::fprintf(stderr, "arc of sweep %.17g came back with sweep %.17g\n", w.sweep, back.sweep);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartInput();
    ErrH.SetDisplayMsgOnError(false);
    Reader r{data, size};
    Group grp;
    std::vector<ChainElement> written;
    double scale = 0;
    std::size_t cuts = 0;
    while (r.More() && cuts < 200) {
        if (grp.empty() || r.Byte() % 8 == 0) grp.emplace_back();
        const ChainElement e = NextElement(r);
        grp.back().elements.push_back(e);
        if (e.cut) ++cuts;
    }
    if (grp.empty()) return 0;
    // The export writes the group as the slot holds it: a chain whose ends
    // meet within the closing tolerance has its last end put on its start
    // (a point there becomes the short line that closes it, an arc's end
    // leaves its circle by as much as it moved).
    std::vector<double> moved;
    // Per chain, its cutting elements in order (with how far the closing
    // moved each) and whether it is closed.
    struct Sent {
        std::vector<ChainElement> cuts;
        std::vector<double> moved;
        bool closed;
    };
    std::vector<Sent> sent;
    for (GroupChain& c : grp) {
        const Point3 end = c.elements.back().p2;
        RollChain(c);
        const std::size_t n = c.elements.size();
        Sent s{{}, {}, c.closed};
        for (std::size_t i = 0; i < n; ++i) {
            const ChainElement& e = c.elements[i];
            if (e.cut) {
                s.cuts.push_back(e);
                s.moved.push_back(i == n - 1 ? Distance(end, e.p2) : 0);
            }
            for (double v : {e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y})
                scale = std::max(scale, std::fabs(v));
        }
        sent.push_back(std::move(s));
    }
    ShapeSlot& slot = ShapeSlots[0];
    slot.source = ssCAD;
    slot.active = true;
    slot.grp = grp;

    DxfExportNotes notes;
    const std::string text = BuildDxfExport({0}, {}, &notes);
    DxfReport report;
    const DxfFile file = ReadDxf(text, report);
    if (!report.Empty()) __builtin_trap();
    // Each chain's entities in its order; a closed chain's from whichever
    // element the export starts it with (where the import's walk will
    // begin it), the same element for every entity.
    std::size_t at = 0;
    for (const Sent& c : sent) {
        const std::size_t n = c.cuts.size();
        if (at + n > file.entities.size()) __builtin_trap();
        std::size_t first = 0;
        for (; first < (c.closed ? n : std::min<std::size_t>(n, 1)); ++first) {
            bool all = true;
            for (std::size_t k = 0; k < n && all; ++k)
                all = MatchEntity(c.cuts[(first + k) % n], file, file.entities[at + k], scale);
            if (all) break;
        }
        if (n > 0 && first == (c.closed ? n : 1)) __builtin_trap();
        for (std::size_t k = 0; k < n; ++k) {
            written.push_back(c.cuts[(first + k) % n]);
            moved.push_back(c.moved[(first + k) % n]);
        }
        at += n;
    }
    if (file.entities.size() != written.size()) __builtin_trap();
    for (std::size_t i = 0; i < written.size(); ++i) {
        // From here on the element is what the file holds of it.
        ChainElement& w = written[i];
        if (w.isline) continue;
        if (file.entities[i].type == DxfType::Circle && std::fabs(w.sweep) != 360) {
            w.sweep = w.sweep < 0 ? -360 : 360;
            w.p2 = w.p1;
        } else if (file.entities[i].type != DxfType::Arc && file.entities[i].type != DxfType::Circle) {
            w.isline = true;
            if (file.entities[i].type == DxfType::Point) w.p2 = w.p1;
        }
    }

    // Converted back, each entity is its element again: a line or point as
    // it was, an arc the same way round or turned round (the file's arcs
    // run counter-clockwise), a circle as a full circle about its centre.
    DxfFile drawing = file;
    ShowAllLayers(drawing);
    WorkChain.clear();
    DXFEntityMask = 15;
    PrepareBlocks(drawing);
    for (std::size_t i = 0; i < drawing.entities.size(); ++i) DXFtoChain(1, drawing, drawing.entities, i);
    if (WorkChain.size() != written.size()) __builtin_trap();
    for (std::size_t i = 0; i < written.size(); ++i) CheckElement(written[i], WorkChain[i], scale, moved[i]);

    // Imported whole (ends joined, short pieces and repeated points dropped
    // within the import's tolerance): every number finite.
    try {
        ProcessDXF(1, drawing, "1");
    } catch (const MorvError&) {
        return 0;
    }
    for (const GroupChain& c : ShapeSlots[1].grp)
        for (const ChainElement& e : c.elements)
            if (!std::isfinite(e.p1.x) || !std::isfinite(e.p1.y) || !std::isfinite(e.p2.x) || !std::isfinite(e.p2.y) ||
                !std::isfinite(e.sweep))
                __builtin_trap();
    return 0;
}
