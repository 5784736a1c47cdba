#pragma once
// The undo stack of the drawing editor: whole copies of the group being
// edited, newest first, each with a short description. The tool-bar button
// "undo" follows the stack through the group-editor host.
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// The description of a text placement with line feed: this prefix, the
// distance the text start moved down, "*", then the placed text.
inline constexpr const char* kPlaceTextLF = "Place Text + LF*";
inline constexpr const char* kUndoDisabled = "Undo (disabled)";

// A copy of a group whose chains may be shared with other snapshots: a
// chain that did not change between two pushes is held once.
using SharedGroup = std::vector<std::shared_ptr<const GroupChain>>;

struct UndoEntry {
    std::string desc;      // label, optionally followed by "*"-separated fields
    SharedGroup snapshot;  // Cgrp as it was at the push
};

// The group a snapshot holds.
Group Materialize(const SharedGroup& snapshot);
// A snapshot of `group` that shares every chain equal to the chain at the
// same place of `previous`.
SharedGroup Snapshot(const Group& group, const SharedGroup& previous);

// Unbounded stack; entry 0 is the newest. Pushing and popping cost nothing
// that grows with the number of entries.
class UndoStackList {
public:
    bool Empty() const { return entries_.empty(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    // Entry i counted from the newest (0).
    const UndoEntry& Entry(int i) const;
    void Push(UndoEntry e) { entries_.push_back(std::move(e)); }
    // Takes the newest entry off the stack; the stack must not be empty.
    UndoEntry Pop();
    void Clear() { entries_.clear(); }

private:
    std::vector<UndoEntry> entries_;  // oldest first
};

extern UndoStackList UndoStack;

// The label of a description: its text up to the first "*".
std::string UndoLabel(const std::string& desc);

// Saves a copy of Cgrp under `desc` as the newest entry and enables the
// undo button with the tooltip "Undo <label>".
void PushUndo(const std::string& desc);

// Restores the newest entry's group into Cgrp and drops the entry; for a
// text placement with line feed also moves the text start Y back and offers
// the placed text again. Then deselects everything, replots `slot`, the
// slot being edited, and updates its summary (in the drawing editor's
// mode). An empty stack changes nothing.
void PopUndo(int slot, int drawingMode);

// Empties the stack and disables the undo button ("Undo (disabled)"): done
// when the current slot changes and when the drawing is reset.
void ClearUndo();

}  // namespace morv
