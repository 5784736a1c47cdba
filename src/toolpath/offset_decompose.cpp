// Cutting the offset elements into pieces at their meeting points, and the
// crossing levels of the pieces at every point.
#include <algorithm>
#include <cmath>

#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_engine.h"

namespace morv {

double DecArcDepartAng(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2,
                       const Decimal& cx, const Decimal& cy, const Decimal& sweep, bool atEnd) {
    MORV_TRACE("DecArcDepartAng");
    const int s = Sgn(sweep);
    if (!atEnd) {
        const DecPoint t = DecPointOffset(x1, y1, cx, cy, -s);
        return DecGetAbsAngle(t.x, t.y, x1, y1);
    }
    const DecPoint t = DecPointOffset(x2, y2, cx, cy, s);
    return DecGetAbsAngle(t.x, t.y, x2, y2);
}

bool SameDirection(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    if (d > 180) d = 360 - d;
    return d < 1e-6;
}

double LeavingDirection(const ProfileElement& p, bool atEnd) {
    if (p.isline) {
        return atEnd ? DecGetAbsAngle(p.seg.p1.x, p.seg.p1.y, p.seg.p2.x, p.seg.p2.y)
                     : DecGetAbsAngle(p.seg.p2.x, p.seg.p2.y, p.seg.p1.x, p.seg.p1.y);
    }
    return DecArcDepartAng(p.seg.p1.x, p.seg.p1.y, p.seg.p2.x, p.seg.p2.y, p.center.x, p.center.y, p.sweep, atEnd);
}

void OffsetEngine::DecomposeChain() {
    MORV_TRACE("DecomposeChain");
    ProfOutput.clear();
    SplitList2.clear();
    if (SplitList.empty()) return;
    SplitList[0].dist = 0;
    for (std::size_t k = 1; k < SplitList.size(); ++k) {
        const SplitRecord& rec = SplitList[k];
        const SplitRecord& prev = SplitList[k - 1];
        if (rec.dist == NumSlot(0)) continue;
        if (rec.pt == prev.pt) continue;  // no piece of zero length
        const ProfileElement& source = ProfWork[static_cast<std::size_t>(rec.elem)];
        ProfileElement piece = source;
        piece.seg.p1 = prev.pt;
        piece.seg.p2 = rec.pt;
        if (!piece.isline) {
            const Decimal diff = (rec.dist - prev.dist).AsDecimal();
            piece.sweep = Sgn(diff) != Sgn(source.sweep) ? -diff : diff;
        }
        const int32_t n = static_cast<int32_t>(ProfOutput.size());
        ProfOutput.push_back(piece);
        SplitRecord start;
        start.elem = n;
        start.pt = piece.seg.p1;
        start.flag = false;
        start.dist = LeavingDirection(piece, false);
        SplitList2.push_back(start);
        SplitRecord end;
        end.elem = n;
        end.pt = piece.seg.p2;
        end.flag = true;
        end.dist = LeavingDirection(piece, true);
        SplitList2.push_back(end);
    }
}

void OffsetEngine::SplitLevels() {
    const std::size_t n = SplitList2.size();
    std::size_t first = 0;
    while (first < n) {
        std::size_t last = first;  // one past the group's last record
        while (last < n && SplitList2[last].pt == SplitList2[first].pt) ++last;
        int32_t c = 0;
        for (std::size_t k = first; k < last; ++k) {
            SplitList2[k].count = c;
            if (k + 1 < last && !(SplitList2[k + 1].dist == SplitList2[k].dist)) {
                int32_t s = 0;
                for (std::size_t m = k + 1; m < last && SplitList2[m].dist == SplitList2[k + 1].dist; ++m)
                    s += SplitList2[m].flag ? 1 : -1;
                if (s > 0) --c;
                else if (s < 0) ++c;
            }
        }
        int32_t lowest = 999;
        for (std::size_t k = first; k < last; ++k) lowest = std::min(lowest, SplitList2[k].count);
        for (std::size_t t = first; t < last; ++t) {
            std::size_t u = t;
            if (!SplitList2[t].flag) u = t == first ? last - 1 : t - 1;
            SplitList2[t].level = SplitList2[u].count - lowest;
        }
        first = last;
    }
}

}  // namespace morv
