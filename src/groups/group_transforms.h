#pragma once
// Geometry changes of the chains of the group being edited, in place. Each
// works on every chain, or with `selOnly` on the chains whose own selected
// flag is set (taken whole: the elements' flags play no part). They change
// element records only; the caller runs GroupRoller afterwards.
//
// An affine transform (a, b, c, d, e, f) maps (x, y) to
// (a*x + c*y + e, b*x + d*y + f).
namespace morv {

// Reverses each chain: last element first, every element run from its end
// to its start, every arc's sweep negated (+360 becomes -360).
void GroupReverseChains(bool selOnly);

// Maps every start and end point and every arc centre. Sweeps stay, which
// is right for transforms that keep the turning sense (a*d - b*c > 0).
void GroupMatrix(double a, double b, double c, double d, double e, double f, bool selOnly);

// For mirroring transforms: as GroupMatrix, then every arc's start and end
// exchanged, so that each arc is the true mirror image, run from the image
// of its old end. Arcs then run against their chain's lines; the caller
// rebuilds connected chains (flatten, normalise, explode).
void GroupMatrixFlip(double a, double b, double c, double d, double e, double f, bool selOnly);

}  // namespace morv
