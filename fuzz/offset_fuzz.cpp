// Any chain of lines and arcs, closed or open, offset out, in, left or right
// or pocketed with any diameter and stepover: nothing may crash or hang, and
// a call that fails leaves the group as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"

using namespace morv;

namespace {

constexpr double kFuzzPi = 3.14159265358979323846;

// Three bytes an element: the next point on a small grid, and a sweep (0 for
// a line). Arcs are exact arcs through both points; a few carry a wrong
// centre, as a broken drawing may.
GroupChain Decode(const uint8_t* d, size_t n) {
    GroupChain row;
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
            if (d[i + 2] & 0x80) e.center.x += 0.25;
            e.sweep = sweep;
        }
        row.elements.push_back(e);
    }
    return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 3 + 3 * 64) return 0;
    ErrH.SetDisplayMsgOnError(false);
    const int16_t side = static_cast<int16_t>(data[0] % 5);
    const double dia = 0.25 + (data[1] % 16) * 0.5;
    const double step = (data[2] % 8) * 15;  // 0 is refused for pockets
    GroupChain row = Decode(data + 3, size - 3);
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
    }
    Cgrp.clear();
    return 0;
}
