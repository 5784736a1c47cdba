#pragma once
// The one reset of the program's shared state. Every library puts its own
// globals back next to where it defines them, by registering a reset here;
// ResetSharedState runs them all. A program that does not link a library's
// globals has none of them to reset, so each test program resets exactly the
// state it holds.
namespace morv {

enum class StateScope {
    // What the New command clears: slots, queue and its list, the working
    // chains, the group being edited, the project's path and changed flag.
    // (The command puts the main view's window back itself: the view keeps
    // it.)
    Project,
    // The project and the rest of the run's state: editing modes, the
    // speeds-and-feeds results, view colours, the undo stack and
    // the group-editor host, parser tokens, flags and hooks, the G-code
    // builder and text, the DXF model, the raw-entry unlock, the tool library
    // handle and the tracer's settings. Every test starts from it.
    Everything,
};

// Puts the state of `scope` back to its values at program start.
void ResetSharedState(StateScope scope = StateScope::Everything);

// Registers one library's part of the reset; a namespace-scope object in the
// file that defines the globals, e.g.
//   const SharedStateReset kReset(StateScope::Everything, [] { Flag = false; });
// Parts do not depend on each other, so their order does not matter.
class SharedStateReset {
public:
    SharedStateReset(StateScope scope, void (*reset)());
};

}  // namespace morv
