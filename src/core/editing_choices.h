#pragma once
// The main window's choices that its three pages, the view and the group
// model follow. The main window owns the one instance; a logic object that
// follows the choices holds a reference to it, a free function takes the
// value it needs as an argument. Tests make their own.

namespace morv {

struct EditingChoices {
    int slot = 0;          // slot being edited, 0..10
    int opType = 0;        // OpType being made or edited
    int pathShape = 0;     // slot chosen for the operation being made
    int drawingMode = -1;  // drawing editor mode (DXFEditMode), dmNone when none
};

}  // namespace morv
