#pragma once
// The main window's choices that its three pages, the view and the group
// model follow. The main window owns the one instance; a logic object that
// follows the choices holds a reference to it, a free function takes the
// value it needs as an argument. Tests make their own.

namespace morv {

// Modes of the drawing editor (EditingChoices::drawingMode).
enum DXFEditMode : int {
    dmNone = -1,
    dmOrigin = 0,
    dmDelete = 1,
    dmOffset = 2,
    dmMove = 3,
    dmPullFrom = 4,
    dmNest = 5,
    dmDirection = 6,
    dmRotate = 7,
    dmOrder = 8,
    dmPushTo = 9,
    dmAdd = 10,
    dmScale = 13,
    dmReflow = 14,
    dmText = 17,
};

struct EditingChoices {
    int slot = 0;          // slot being edited, 0..10
    int opType = 0;        // OpType being made or edited
    int pathShape = 0;     // slot chosen for the operation being made
    int drawingMode = dmNone;  // drawing editor mode (DXFEditMode)
};

}  // namespace morv
