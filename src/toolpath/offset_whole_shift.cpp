// Moving an offset between the engine's frame and the group's: a Decimal sum with a whole number, made
// without operator+'s general path.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_links.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_touching.h"

namespace morv {

namespace {

// A Decimal sum with a whole number `w` (an origin's coordinate), as
// operator+ makes it, without its general path (which a value of more than
// 18 decimals takes, as most of an offset's are): the exact sum at the
// value's scale s (w has none) is below 2^127 for |w| below 2^32 (w 10^s <
// 2^32 10^28 < 2^126, the value below 2^96), and is rounded once, halves to
// even, to the largest scale whose coefficient fits 96 bits, as every
// Decimal sum is (kept whole at s where it fits). Where the rounding carries
// to 2^96 (one more digit must go) or w is not such a number, operator+
// itself. (Checked against operator+ on tens of millions of values, halves
// included.)
class WholeShift {
public:
    explicit WholeShift(const Decimal& w) : w_(w), whole_(w.Scale() == 0 && w.Coefficient() < (UInt128(1) << 32)) {}
    Decimal operator()(const Decimal& v) const {
        using namespace decimal_detail;
        if (!whole_) return v + w_;
        const int s = v.Scale();
        const UInt128 m = w_.Coefficient() * kPow10Wide[static_cast<std::size_t>(s)], c = v.Coefficient();
        UInt128 r = 0;
        bool neg = false;
        if (v.IsNegative() == w_.IsNegative()) r = c + m, neg = v.IsNegative();
        else if (c >= m) r = c - m, neg = v.IsNegative();
        else r = m - c, neg = w_.IsNegative();
        const auto high = static_cast<uint64_t>(r >> 64), low = static_cast<uint64_t>(r);
        if ((high >> 32) == 0) return Decimal::FromParts(r, s, neg && r != 0);
        Coefficient96 rounded;
        if (!RoundTo96Bits(high, low, 0, static_cast<unsigned>(s), rounded)) return v + w_;
        return Decimal::FromParts((UInt128(rounded.high) << 64) | rounded.low, s - static_cast<int>(rounded.drop), neg);
    }

private:
    Decimal w_;
    bool whole_;
};

}  // namespace

namespace offset_detail {

// The elements of `list` moved by (dx, dy) in Decimal: exactly where the sum
// fits 28 digits, as it does but for coordinates a hair from zero (a line's
// centre, which nothing reads, stays).
void MoveBy(ProfileList& list, const Decimal& dx, const Decimal& dy) {
    if (dx.IsZero() && dy.IsZero()) return;
    const WholeShift byX(dx), byY(dy);
    // An element mostly starts where the one before it ended, to the digit:
    // the sums made for that end serve its start.
    DecPoint endWas, endMoved;
    bool after = false;
    for (ProfileElement& e : list) {
        if (after && e.seg.p1.x.Identical(endWas.x) && e.seg.p1.y.Identical(endWas.y)) {
            e.seg.p1 = endMoved;
        } else {
            e.seg.p1.x = byX(e.seg.p1.x);
            e.seg.p1.y = byY(e.seg.p1.y);
        }
        endWas = e.seg.p2;
        e.seg.p2.x = byX(e.seg.p2.x);
        e.seg.p2.y = byY(e.seg.p2.y);
        endMoved = e.seg.p2;
        after = true;
        if (e.isline) continue;
        e.center.x = byX(e.center.x);
        e.center.y = byY(e.center.y);
    }
}

}  // namespace offset_detail

}  // namespace morv
