/*
 * Keeps the history of the drawing editor as snapshots of Cgrp and restores them one at a time. A
 * command pushes before it changes the group; the pop copies the newest snapshot back, undoes the
 * text tool's line feed if the description records one, and redraws the slot. Neighbouring
 * snapshots share the chains that stayed equal, so an entry costs new memory mainly for what
 * changed. Push, pop and clear each end by bringing the undo button in line with the stack.
 */
#include "groups/undo_stack.h"

#include <optional>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "groups/group_flatten.h"
#include "groups/group_host.h"
#include "groups/selection.h"

namespace morv {

UndoStackList UndoStack;

namespace {
// Defined after UndoStack, since objects of one source file are constructed in order and the reset
// works on that stack.
const SharedStateReset kUndoReset(StateScope::Everything, [] { UndoStack.Clear(); });
}  // namespace

const UndoEntry& UndoStackList::Entry(int i) const {
    if (i < 0 || i >= Count()) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    // Storage runs oldest first, so the index is mirrored: with three entries, Entry(0) reads
    // entries_[2] and Entry(2) reads entries_[0].
    return entries_[entries_.size() - 1 - static_cast<std::size_t>(i)];
}

UndoEntry UndoStackList::Pop() {
    if (entries_.empty()) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    UndoEntry e = std::move(entries_.back());
    entries_.pop_back();
    return e;
}

// Without a "*" find gives npos and substr then returns the whole description.
std::string UndoLabel(const std::string& desc) { return desc.substr(0, desc.find('*')); }

namespace {

// What a text placement with line feed asks of the text tool on undo.
struct TextRestore {
    std::optional<double> distance;  // how far the start moved down; none when unreadable
    std::optional<std::string> text;  // the placed text, "*" and all
};

// Splits "Place Text + LF*12.5*A*B" into the distance 12.5 and the text "A*B": the search stops at
// the first "*" after the prefix, so the text may hold more of them. Without that "*" the rest is
// read as a distance and no text is offered.
std::optional<TextRestore> ParseTextRestore(const std::string& desc) {
    const std::string prefix = kPlaceTextLF;
    if (desc.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    TextRestore r;
    const std::size_t from = prefix.size();
    const std::size_t star = desc.find('*', from);
    r.distance = ParseNumber(desc.substr(from, star == std::string::npos ? std::string::npos : star - from));
    if (star != std::string::npos) r.text = desc.substr(star + 1);
    return r;
}

void ShowUndoState() {
    if (UndoStack.Empty()) GroupEditorHost().SetUndoButton(false, kUndoDisabled);
    else GroupEditorHost().SetUndoButton(true, "Undo " + UndoLabel(UndoStack.Entry(0).desc));
}

}  // namespace

// Copies each chain, because the snapshot's chains are const and may belong to other entries as
// well.
Group Materialize(const SharedGroup& snapshot) {
    Group g;
    g.reserve(snapshot.size());
    for (const auto& c : snapshot) g.push_back(*c);
    return g;
}

SharedGroup Snapshot(const Group& group, const SharedGroup& previous) {
    SharedGroup s;
    s.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        // Chains are matched by place, not searched for: removing the first chain shifts the
        // others, and they are then stored anew unless they equal their new counterpart.
        if (i < previous.size() && *previous[i] == group[i]) s.push_back(previous[i]);
        else s.push_back(std::make_shared<const GroupChain>(group[i]));
    }
    return s;
}

void PushUndo(const std::string& desc) {
    MORV_TRACE("PushUndo");
    static const SharedGroup kNone;
    UndoStack.Push(UndoEntry{desc, Snapshot(Cgrp, UndoStack.Empty() ? kNone : UndoStack.Entry(0).snapshot)});
    // Every command that can be undone edits the group of a slot: the
    // project is to be saved again.
    ProjectChanged = true;
    ShowUndoState();
}

void PopUndo(int slot, int drawingMode) {
    MORV_TRACE("PopUndo");
    if (UndoStack.Empty()) return;
    // Everything that can fail is read before anything changes.
    const std::optional<TextRestore> restore = ParseTextRestore(UndoStack.Entry(0).desc);
    // The copy must be made before Pop, which destroys the entry that holds the snapshot.
    Group restored = Materialize(UndoStack.Entry(0).snapshot);
    UndoStack.Pop();
    Cgrp = std::move(restored);
    ProjectChanged = true;
    IGroupEditorHost& host = GroupEditorHost();
    if (restore) {
        if (restore->distance) {
            const std::string y = host.TextStartY();
            const double present = NumberOr(y, Val(y));
            // The placement moved the start down by this distance, so adding it leads back: a
            // start Y of -12.5 with distance 12.5 becomes 0.
            host.SetTextStartY(NumText(present + *restore->distance));
        }
        if (restore->text) host.SetTextToPlace(*restore->text);
    }
    ShowUndoState();
    // The restored chains carry the flags they had at the push; they are cleared before the plot
    // so that it shows nothing selected.
    GroupSelect(smNone);
    host.PlotGroup(slot);
    UpdateGroupShape(slot, drawingMode);
}

void ClearUndo() {
    MORV_TRACE("ClearUndo");
    UndoStack.Clear();
    ShowUndoState();
}

}  // namespace morv
