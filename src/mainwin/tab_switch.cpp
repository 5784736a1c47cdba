#include "mainwin/tab_switch.h"

#include <vector>

#include "core/globals.h"
#include "core/tool_numbers.h"
#include "core/tracer.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"
#include "groups/selection.h"
#include "platform/message_box.h"
#include "sdl/result_codes.h"

namespace morv {

PageControls PageControlsOf(int page) {
    switch (page) {
    case pagePath: return {1030, false, false, false};
    case pageConstraint: return {1020, false, true, false};
    default: return {1010, true, true, true};
    }
}

PathSlots ChoosePathSlots(const SlotTable& slots, int curSlot) {
    PathSlots p;
    bool any = false;
    for (int i = kUserSlotCount - 1; i >= 0; --i) {
        const ShapeSlot& s = slots[static_cast<std::size_t>(i)];
        const bool ok = s.active && s.result == sdlcode::Ok;
        p.enabled[static_cast<std::size_t>(i)] = ok;
        if (ok) {
            p.chosen = i;
            any = true;
        }
    }
    if (!any) p.chosen = 0;
    if (curSlot >= 0 && curSlot < kUserSlotCount && p.enabled[static_cast<std::size_t>(curSlot)]) p.chosen = curSlot;
    return p;
}

void RebuildSlotGroups(int curSlot, int drawingMode, const std::function<void(int slot)>& build) {
    MORV_TRACE("RebuildSlotGroups");
    for (int i = 0; i < kUserSlotCount; ++i) {
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
        s.tabdisp = s.display;
        s.display = false;
        if (!s.active) continue;
        if (s.source == ssSDL) {
            if (s.chain.empty() && build) build(i);
            ExplodeChain(i, false, false);
            UpdateGroupShape(i, drawingMode);
        } else {
            // The slot's group passes through Cgrp and back without a copy;
            // a failure on the way leaves it in the slot.
            Cgrp = std::move(s.grp);
            struct GiveBack {
                ShapeSlot& slot;
                ~GiveBack() {
                    if (slot.grp.empty()) slot.grp.swap(Cgrp);
                }
            } giveBack{s};
            GroupSelect(smNone);
            HandGroupToSlot(i, drawingMode);
        }
    }
    // The group being edited is the current slot's, not the last slot's.
    if (curSlot >= 0 && curSlot < kSlotCount) Cgrp = ShapeSlots[static_cast<std::size_t>(curSlot)].grp;
}

namespace {

void DeleteEntry(Queue& queue, QueueList& list, int k) {
    const int n = static_cast<int>(list.lines.size());
    for (int j = k; j < n; ++j) {
        queue[static_cast<std::size_t>(j)] =
            j + 1 < kQueueSize ? queue[static_cast<std::size_t>(j + 1)] : MQEntry{};
    }
    list.lines.erase(list.lines.begin() + k);
    if (list.index >= static_cast<int>(list.lines.size())) list.index = -1;
}

enum class Failure { None, NoShape, Invalid, Tool, SharedTool };

Failure CheckEntry(const MQEntry& e, const PathSlots& paths, const SlotTable& slots, const ToolValidFn& toolValid) {
    if (e.pshape < 0 || e.pshape >= kUserSlotCount) {
        Fail(err::SubscriptOutOfRange, "Queue entry of shape slot " + std::to_string(e.pshape) +
                                           " has no slot on the Path page");
    }
    if (!paths.enabled[static_cast<std::size_t>(e.pshape)]) {
        if (!e.GeomSrc && e.selop < opThreadMill) return Failure::NoShape;
        return Failure::None;
    }
    if (!slots[static_cast<std::size_t>(e.pshape)].active) return Failure::Invalid;
    // Tool 0 always suits; an unknown validity changes nothing. A number
    // that is no tool at all (read from a file) is kept as it is: the
    // program refuses the entry, naming it, until the user gives it a tool.
    // Nor is one that more than one tool of the table has: the entry is
    // refused until the table tells which tool it is.
    if (e.toolnr != 0 && IsEntryToolNumber(e.toolnr) && toolValid) {
        const ToolValidity v = toolValid(e.selop, e.toolnr);
        if (v == ToolValidity::Invalid) return Failure::Tool;
        if (v == ToolValidity::Shared) return Failure::SharedTool;
    }
    return Failure::None;
}

}  // namespace

int RevalidateQueue(Queue& queue, QueueList& list, const PathSlots& paths, const SlotTable& slots,
                    const ToolValidFn& toolValid, IMessageBox& box, const std::function<void()>& repaint) {
    MORV_TRACE("RevalidateQueue");
    int fixes = 0;
    // Entries the user chose to keep: unchecked, and not asked about again
    // in this check.
    std::vector<bool> kept(list.lines.size(), false);
    for (;;) {
        const int n = static_cast<int>(list.lines.size());
        int k = 0;
        Failure f = Failure::None;
        for (; k < n; ++k) {
            if (kept[static_cast<std::size_t>(k)]) continue;
            f = CheckEntry(queue[static_cast<std::size_t>(k)], paths, slots, toolValid);
            if (f != Failure::None) break;
        }
        if (f == Failure::None) break;
        if (f == Failure::Tool) {
            box.Show("The tool used for an operation in the queue\r\neither no longer exists or is no longer "
                     "valid\r\nfor this operation type.\r\nQueue entry will be converted to tool 0.\"",
                     "Tool Invalid!", mb::OKOnly | mb::Exclamation);
            if (repaint) repaint();
            queue[static_cast<std::size_t>(k)].toolnr = 0;
        } else if (f == Failure::SharedTool) {
            MQEntry& e = queue[static_cast<std::size_t>(k)];
            const std::string tool = std::to_string(e.toolnr);
            box.Show("Queue entry \"" + list.lines[static_cast<std::size_t>(k)].text + "\" (line " +
                         std::to_string(k + 1) + " of the list) uses tool " + tool +
                         ", and more than one tool of the tool table is numbered " + tool +
                         ".\r\nThe entry keeps tool " + tool +
                         " and is unchecked: no G-code is made from it until the numbers are changed in the Tool "
                         "Table.",
                     "Tool Numbered Twice", mb::OKOnly | mb::Exclamation);
            if (repaint) repaint();
            kept[static_cast<std::size_t>(k)] = true;
            const bool was = e.selected;
            e.selected = false;
            list.lines[static_cast<std::size_t>(k)].checked = false;
            if (!was) continue;  // nothing changed
        } else {
            const char* msg =
                f == Failure::NoShape ? "No shapes for operation in Queue." : "Shape for operation in queue is now invalid.";
            // Nothing is deleted without a yes: No keeps the entry, unchecked
            // so that nothing is generated from it while its slot fails.
            const int answer = box.Show(std::string(msg) + "\r\nQueue entry will be deleted!", "Machine Queue Check Fail",
                                        mb::YesNo | mb::Exclamation | mb::DefaultButton2);
            if (repaint) repaint();
            if (answer == mb::Yes) {
                DeleteEntry(queue, list, k);
                kept.erase(kept.begin() + k);
            } else {
                kept[static_cast<std::size_t>(k)] = true;
                const bool was = queue[static_cast<std::size_t>(k)].selected;
                queue[static_cast<std::size_t>(k)].selected = false;
                list.lines[static_cast<std::size_t>(k)].checked = false;
                if (!was) continue;  // nothing changed
            }
        }
        ProjectChanged = true;
        ++fixes;
    }
    list.index = -1;
    return fixes;
}

}  // namespace morv
