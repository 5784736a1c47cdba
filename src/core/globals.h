#pragma once
// The program's global state: one home for every value that lives for the
// whole run and that several parts of the program share. There is one
// thread, so nothing here needs a lock.
#include <string>

#include "core/records.h"

namespace morv {

// Shared records and lists.
extern SlotTable ShapeSlots;   // slots 0..9 for the user, 10 spare
extern Queue MQ;               // the machining queue, entries 0..100
extern ElementList WorkChain;  // the flat working chain
extern ElementList DChain;     // construction elements of the running program
extern Group Cgrp;             // the group being edited

// Editing state.
extern std::string ProjectPath;
extern bool ProjectChanged;

// Values established at start-up.
extern bool Starting;
extern std::string DecimalSep;  // always "." on this system
extern std::string AltSep;      // ","
extern std::string ArgSep;      // the argument separator, character 172 ("\u00ac")
extern float GridSpacing;       // grid step of the views in the active unit
extern int CurrentHelpID;

// Returns the records to their reset values and clears the project: slots,
// queue, working chains and the group being edited; ProjectPath empty,
// ProjectChanged false. The core's part of the New command's reset; callers
// reset through ResetSharedState (core/shared_state.h).
void ResetProjectState();

}  // namespace morv
