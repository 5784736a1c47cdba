#pragma once
// Where segments and arcs of the offsetting engine meet, in Decimal:
// segment-segment (decimal_seg_seg.cpp), line-arc (decimal_line_arc.cpp)
// and arc-arc (decimal_arc_arc.cpp).
#include <array>
#include <cstdint>

#include "toolpath/decimal.h"
#include "toolpath/decimal_arc.h"

namespace morv {

// 1 when segment 1 (x1,y1)-(x2,y2) meets segment 2 (x3,y3)-(x4,y4), ends
// included, else 0. (ix, iy) receives the crossing point of the two lines,
// also when it lies outside the segments. Parallel segments (exactly) meet
// only when the second ends where the first starts or starts where the first
// ends; then (ix, iy) is that point, otherwise it is not written.
int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, Decimal& ix, Decimal& iy);

// A segment's run: its end less its start, in x and in y, kept for the
// crossings of a segment with more than one other.
struct DecRun {
    [[gnu::always_inline]] DecRun(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2)
        : dx(Decimal::InlineDifference(x2, x1)), dy(Decimal::InlineDifference(y2, y1)) {}
    Decimal dx, dy;
};
// A segment's run with its squared length dx^2 + dy^2, made when first
// asked for, kept for the meetings of a segment with more than one arc.
// (Taken the other way round, the run is the same digits negated, and the
// squared length the same.)
struct DecSquaredRun : DecRun {
    DecSquaredRun(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2);
    [[gnu::always_inline]] const Decimal& SquaredLength() const {
        if (!haveSquared_) {
            squared_ = Decimal::InlineSum(Decimal::InlineProduct(dx, dx), Decimal::InlineProduct(dy, dy));
            haveSquared_ = true;
        }
        return squared_;
    }

private:
    mutable Decimal squared_;
    mutable bool haveSquared_ = false;
};
// DecFindSegSegIntersect of segments whose runs are given: the same result
// and point.
int16_t DecFindSegSegIntersect(Decimal x1, Decimal y1, Decimal x2, Decimal y2, Decimal x3, Decimal y3, Decimal x4,
                               Decimal y4, const DecRun& run1, const DecRun& run2, Decimal& ix, Decimal& iy);
// The same, with doubles of the ends (x1, y1, ..., y4), each within 1e-15
// of its end's magnitude (as the rough doubles are), which tell most
// crossings clearly inside both segments without the exact tests.
int16_t DecFindSegSegIntersect(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2,
                               const Decimal& x3, const Decimal& y3, const Decimal& x4, const Decimal& y4,
                               const DecRun& run1, const DecRun& run2, const std::array<double, 8>& ends, Decimal& ix,
                               Decimal& iy);

// The number of points (0, 1 or 2) where the segment (lx1,ly1)-(lx2,ly2)
// meets the arc, in (p1x, p1y) and (p2x, p2y); all four are set to 0 first.
// The radius is taken at the arc's end point. A segment whose squared length
// is at most 1e-07 meets nothing. A root inside the segment whose point is
// not on the arc leaves its point written but uncounted.
int16_t DecFindLineArcIntersects(Decimal cx, Decimal cy, Decimal ax1, Decimal ay1, Decimal ax2, Decimal ay2,
                                 Decimal sweep, Decimal lx1, Decimal ly1, Decimal lx2, Decimal ly2, Decimal& p1x,
                                 Decimal& p1y, Decimal& p2x, Decimal& p2y);

// The number of points (0, 1 or 2) where two arcs meet, in (p1x, p1y) and
// (p2x, p2y); all four are set to 0 first. Radii are taken at the start
// points (where the arcs meet nowhere so and an arc's end lies off the
// circle through its start, at its end as well: see the definition).
// Concentric circles, circles apart and one inside the other meet nowhere;
// tangent circles test their single point once.
int16_t DecFindArcArcIntersects(Decimal c1x, Decimal c1y, Decimal s1x, Decimal s1y, Decimal e1x, Decimal e1y,
                                Decimal sweep1, Decimal c2x, Decimal c2y, Decimal s2x, Decimal s2y, Decimal e2x,
                                Decimal e2y, Decimal sweep2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);

// DecFindLineArcIntersects, DecFindArcArcIntersects and DecPointOnArc of arcs
// made once: the same results, the same out-parameters, the same failures.
int16_t DecFindLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                 const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);
int16_t DecFindArcArcIntersects(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y, Decimal& p2x,
                                Decimal& p2y);
// The same, for pairs that mostly cross near a tangent (the sides of
// folds): whether the crossings are worked out from the squared radii is
// told from doubles first, where that is clear.
int16_t DecFindArcArcIntersectsNearTangent(const DecArc& arc1, const DecArc& arc2, Decimal& p1x, Decimal& p1y,
                                           Decimal& p2x, Decimal& p2y);
// DecFindLineArcIntersects for the offset search, which must find where an
// arc crosses a short line as well: a segment meets nothing only where its
// squared length is at most 1e-16 (a line 1e-8 long). The search reads the
// points counted alone: a root whose point certainly misses the arc may
// leave its point unwritten. Where the arc's start lies off the circle
// through its end and nothing is found on that circle, the circle through
// its start is tried as well (see the definition).
int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);
// The same where doubles within three units in the last place of lx1, ly1,
// lx2 and ly2 (`rough`, in that order) are at hand: the same results, the
// same out-parameters, the same failures.
int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, Decimal& p1x,
                                      Decimal& p1y, Decimal& p2x, Decimal& p2y);
// The same with the segment's run made already: that of (lx1, ly1) to
// (lx2, ly2), or of (lx2, ly2) to (lx1, ly1) where `reversed`.
int16_t DecFindShortLineArcIntersects(const DecArc& arc, const Decimal& lx1, const Decimal& ly1, const Decimal& lx2,
                                      const Decimal& ly2, const std::array<double, 4>& rough, const DecSquaredRun& run,
                                      bool reversed, Decimal& p1x, Decimal& p1y, Decimal& p2x, Decimal& p2y);

}  // namespace morv
