#pragma once
// Operations on a whole flat chain at once: reversal (plain and the
// conditional one that fixes the direction of travel of a profile), affine
// transforms, removal of dead elements and jumps, arcs to line segments and
// the rotary-axis wrap.
//
// The ones without a chain argument work on WorkChain. A failure throws
// MorvError (through Fail) and leaves the chain as the text below says.
#include <cstdint>

#include "core/records.h"

namespace morv {

class ISettingsStore;

// Closure tolerance of a chain's ends, in X and in Y.
constexpr double kChainCloseTol = 0.0001;

// Chain kinds.
enum ChainKind : int16_t {
    ckOpen = 0,
    ckClosed = 1,      // closed, at least two elements
    ckCircle = 2,      // one full-circle element
    ckPoint = 3,       // one element whose end is its start
};

// The kind of a chain of these elements (closure tolerance in X and in Y;
// a single full circle, a single element ending where it starts).
int16_t ChainKindOf(const ElementList& elements);

// Turning sense of a closed chain: +1 clockwise, -1 counter-clockwise (the
// sense of a positive sweep), from the area enclosed by the chain's end
// points, each arc adding the signed area between its chord and its bulge.
// A zero area gives +1; a single element gives the sense of its sweep.
int16_t GroupCalcHand(const ElementList& elements);

// Reverses WorkChain when an odd number of a, b and c are non-zero: the old
// chain goes to DChain, and WorkChain becomes its first cutting element run
// backwards followed by the others from the last cutting one down (the
// non-cutting elements before the first and after the last cutting one are
// left out). Returns 1 when c is 0, else 0 (the compensation side: 0 left,
// 1 right). A chain without any cutting element is left as it is. Fails on
// an empty chain when a reversal is asked for.
int16_t CondReverseChain(int16_t a, int16_t b, int16_t c);

// Last element first; in every element p1 and p2 exchanged and an arc's
// sweep negated. Fails on an empty list.
void ReverseChain(ElementList& chain);

// How far the point lies from the element: from a line's nearest point;
// within an arc's span (a whole turn or more: everywhere) from its circle,
// else from its nearer end.
double ElementDistance(const Point3& p, const ChainElement& el);

// Splits a line or an arc d from its start (el.elelen holds its length, d
// lies within it): `el` becomes the piece before that point and the piece
// after it is returned. Both keep the element's centre, Z values and flags;
// the length and an arc's sweep are shared out. A coordinate that a line
// does not change keeps its exact value in both pieces, so no word repeats
// it and no piece leans off the line. An element of no length is split at
// its start.
ChainElement SplitElementAt(ChainElement& el, double d);

// Keeps only the elements of WorkChain that are cutting and not skip. Fails
// on an empty list.
void cleanchain();

// Every point (x, y) of p1, p2 and an arc's centre becomes
// (a*x + c*y + e, b*x + d*y + f). Sweeps stay. An empty list stays empty.
void ChainMatrix(ElementList& chain, double a, double b, double c, double d, double e, double f);
// As ChainMatrix, then each element's ends exchanged and its arc sweep
// negated: for orientation-keeping transforms, runs every element backwards.
void ChainMatrixReversed(ElementList& chain, double a, double b, double c, double d, double e, double f);
// As ChainMatrix with each element's ends exchanged, sweep kept: for
// reflections, which turn clockwise arcs into counter-clockwise ones.
void ChainMatrixMirrored(ElementList& chain, double a, double b, double c, double d, double e, double f);

// Most line segments one arc may become; finer settings are capped here.
constexpr int32_t kMaxArcSegments = 100000;

// Replaces every cutting arc of WorkChain by line segments, keeps every
// other element that is not skip and drops the skip ones (a skip arc too).
// The fineness comes from Options 4thMaxAng (degrees) and 4thMaxLen (drawing
// units). A setting that is not a positive number is refused: the chain is
// left unchanged and the call fails.
void ChainArctoSeg(const ISettingsStore& settings);
// The same with the two limits given.
void ChainArctoSeg(double maxAng, double maxLen);

// Appends the n + 1 or n + 2 line segments (the first of nearly zero length)
// that approximate the arc from (x1, y1) to (x2, y2) about (cx, cy) to
// WorkChain. n is at least 1 and at most kMaxArcSegments.
void ConvAtoL(double x1, double y1, double x2, double y2, double cx, double cy, double sweep, int32_t n);

// Turns one plane coordinate of p1 and p2 of every element of WorkChain into
// rotary-axis degrees (360 / turn per drawing unit) and scales the other by
// ratio: axis 0 wraps x, any other value wraps y. Centres and sweeps stay.
// turn 0 (or not finite) is refused and leaves the chain unchanged; so is an
// empty chain.
void ChainScaleWrap(double ratio, double turn, int16_t axis);

}  // namespace morv
