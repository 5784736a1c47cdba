#pragma once
// The lead arcs of a cutter-compensated profile as the program writes them.
#include "core/records.h"

namespace morv {

// The program writes every coordinate rounded to `decimals` decimals. A lead
// arc built from the exact contour no longer meets the contour as written
// tangentially: on an outline of lines a few hundredths of the unit long the
// written lines turn by degrees against the exact ones, and the arc's own
// rounded centre and ends turn it again. A controller's compensation sees a
// corner there, and a slight corner that turns away from the tool, right
// before an arc that holds the tool inside, is refused by some controllers
// as a gouge.
//
// Moves the lead-in's and the lead-out's arc and straight move (the elements
// that Addlilo built, found by their lead kind) onto the grid of the written
// numbers, so that as written:
// - the arc meets the contour at the contour's written point, turned by the
//   same angle against the written contour element as it was against the
//   exact one, never turning away from the tool there (compensation side
//   `side`: 0 left, otherwise right);
// - the arc is an exact quarter turn whose ends lie at one radius from its
//   centre, within a grid step or two of the radius it was built with;
// - the straight move is exactly tangent to the arc and as long as its
//   radius.
// A lead that is straight, or too small for the grid to hold its shape, is
// left as it is.
void FitLeadsToGrid(ElementList& chain, int side, int decimals = 4);

}  // namespace morv
