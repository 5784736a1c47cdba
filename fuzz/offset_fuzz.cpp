// Any chain of lines and arcs, closed or open, offset out, in, left or right
// or pocketed with any diameter and stepover: nothing may crash or hang, and
// a call that fails leaves the group as it was. When the chain is a plain
// closed outline (consistent arcs no tighter than the tool, no part of it
// nearer another than the tool's diameter), offsetting it out or in gives
// closed loops, and every
// point of them keeps the tool's radius from the outline and lies on the
// chosen side of it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

constexpr double kFuzzPi = 3.14159265358979323846;

// Three bytes an element: the next point on a small grid, and a sweep (0 for
// a line). Arcs are exact arcs through both points; a few carry a wrong
// centre, as a broken drawing may.
GroupChain Decode(const uint8_t* d, size_t n, bool& consistent, double& arcRadius) {
    GroupChain row;
    consistent = true;
    arcRadius = 1e300;
    double x = 0, y = 0;
    for (size_t i = 0; i + 3 <= n; i += 3) {
        ChainElement e;
        e.cut = true;
        e.p1 = {x, y, 0};
        x = static_cast<double>(d[i] % 16) - 8;
        y = static_cast<double>(d[i + 1] % 16) - 8;
        e.p2 = {x, y, 0};
        static const double sweeps[8] = {0, 0, 0, 90, -90, 180, -45, 300};
        const double sweep = sweeps[d[i + 2] % 8];
        e.isline = sweep == 0;
        if (!e.isline) {
            const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y, chord = std::hypot(dx, dy);
            const double half = std::fabs(sweep) / 2 * kFuzzPi / 180;
            const double h = chord > 0 ? chord / (2 * std::sin(half)) * std::cos(half) / chord : 0;
            const double side = sweep > 0 ? 1 : -1;
            e.center = {(e.p1.x + e.p2.x) / 2 + side * h * dy, (e.p1.y + e.p2.y) / 2 - side * h * dx, 0};
            if (d[i + 2] & 0x80) {
                e.center.x += 0.25;
                consistent = false;
            }
            arcRadius = std::min(arcRadius, std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y));
            e.sweep = sweep;
        }
        row.elements.push_back(e);
    }
    return row;
}

struct P {
    double x, y;
};

// The chain as a polyline: arcs in steps of at most `stepDeg` degrees.
std::vector<P> Polyline(const GroupChain& row, double stepDeg) {
    std::vector<P> out;
    for (const ChainElement& e : row.elements) {
        if (out.empty()) out.push_back({e.p1.x, e.p1.y});
        if (e.isline) {
            out.push_back({e.p2.x, e.p2.y});
            continue;
        }
        const double r = std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y);
        const double a1 = std::atan2(e.p1.y - e.center.y, e.p1.x - e.center.x);
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(e.sweep) / stepDeg)));
        for (int k = 1; k < n; ++k) {
            const double a = a1 - e.sweep * kFuzzPi / 180 * k / n;  // positive sweeps run clockwise
            out.push_back({e.center.x + r * std::cos(a), e.center.y + r * std::sin(a)});
        }
        out.push_back({e.p2.x, e.p2.y});
    }
    return out;
}

double SegmentDistance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double Distance(P p, const std::vector<P>& line) {
    double d = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) d = std::min(d, SegmentDistance(p, line[i], line[i + 1]));
    return d;
}

double SegmentsDistance(P a, P b, P c, P d) {
    const auto cross = [](P o, P u, P v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    return std::min({SegmentDistance(a, c, d), SegmentDistance(b, c, d), SegmentDistance(c, a, b),
                     SegmentDistance(d, a, b)});
}

// Whether the closed polyline never crosses or touches itself, and parts of
// it that are not near each other along it stay at least `gap` apart.
bool Roomy(const std::vector<P>& line, double gap) {
    const std::size_t n = line.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        double along = 0;
        for (std::size_t j = i + 1; j < n; ++j) {
            along += std::hypot(line[j].x - line[j - 1].x, line[j].y - line[j - 1].y);
            if (j == i + 1 || (i == 0 && j + 1 == n)) continue;  // neighbours meet
            const double d = SegmentsDistance(line[i], line[i + 1], line[j], line[j + 1]);
            if (d < 1e-9) return false;                   // the outline crosses itself
            if (along >= gap * 2 && d < gap) return false;  // a narrow part
        }
    }
    return true;
}

bool Inside(P p, const std::vector<P>& line) {
    bool in = false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const P a = line[i], b = line[i + 1];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) in = !in;
    }
    return in;
}

void CheckResult(const std::vector<P>& outline, double dia, int16_t side) {
    const double r = dia / 2;
    for (const GroupChain& row : Cgrp) {
        if (row.elements.empty()) __builtin_trap();
        const Point3& a = row.elements.front().p1;
        const Point3& b = row.elements.back().p2;
        if (std::hypot(a.x - b.x, a.y - b.y) > 1e-6) __builtin_trap();
        for (const P& p : Polyline(row, 15)) {
            if (Distance(p, outline) < r - 0.01) __builtin_trap();
            if (Inside(p, outline) != (side == csIn)) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 3 + 3 * 64) return 0;
    fuzz::StartInput();
    ErrH.SetDisplayMsgOnError(false);
    const int16_t side = static_cast<int16_t>(data[0] % 5);
    const double dia = 0.25 + (data[1] % 16) * 0.5;
    const double step = (data[2] % 8) * 15;  // 0 is refused for pockets
    bool consistent = true;
    double arcRadius = 0;  // the smallest radius of an arc of the chain
    GroupChain row = Decode(data + 3, size - 3, consistent, arcRadius);
    if (row.elements.empty()) return 0;
    const ChainElement& first = row.elements.front();
    const ChainElement& last = row.elements.back();
    row.closed = side <= csPocket;
    if (row.closed) row.elements.push_back(ChainElement{false, true, true, false, false, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          last.p2, first.p1, {}, 0, 0, 0});
    Cgrp = {row};
    const Group before = Cgrp;
    OffsetEngine en;
    bool firstPass = true;
    try {
        en.XlateGrpComp(Decimal(dia), side, firstPass, Decimal(step), false, false);
    } catch (const MorvError&) {
        if (!(Cgrp == before)) __builtin_trap();
        Cgrp.clear();
        return 0;
    }
    // A chain that is only a point has no outline to offset: it stays as it
    // was (drill points in a drawing are left alone).
    const Point3 at = row.elements.front().p1;
    const bool point = std::all_of(row.elements.begin(), row.elements.end(), [&](const ChainElement& e) {
        return e.p1.x == at.x && e.p1.y == at.y && e.p2.x == at.x && e.p2.y == at.y;
    });
    if (point && side != csLeft && side != csRight && !(Cgrp == before)) __builtin_trap();
    if ((side == csOut || side == csIn) && !point && consistent && arcRadius >= dia && Roomy(Polyline(row, 10), dia))
        CheckResult(Polyline(row, 2), dia, side);
    Cgrp.clear();
    return 0;
}
