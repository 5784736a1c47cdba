#pragma once
// Centre points of the arcs of the group being edited.
namespace morv {

// Appends to Cgrp one chain per distinct arc centre, each holding a single
// point element (cutting, z 0, unselected). Only cutting arcs count, and with
// `selOnly` only selected ones. Centres are told apart by their exact X and
// Y (-0 equals 0); of equal centres the point takes the place of the last
// arc visited. Nothing changes when no arc is taken.
void GroupAddPointsToArcs(bool selOnly);

}  // namespace morv
