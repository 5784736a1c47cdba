#pragma once
// The page change of the main window ("Path", "Constraint", "Shape"): what
// leaving the "Shape" page rebuilds, which slots the "Path" page offers and
// the check of the queue against the slots and the tool library.
#include <array>
#include <functional>
#include <string>

#include "core/queue_list.h"
#include "core/records.h"
#include "ops/tool_library.h"

namespace morv {

class IMessageBox;

enum MainPage : int { pagePath = 0, pageConstraint = 1, pageShape = 2 };

// What each page switches on the window when it is entered.
struct PageControls {
    int helpId = 0;             // CurrentHelpID
    bool wizard = false;        // tool-bar "wiz", menus m_wiz, m_shape, m_text, m_settings
    bool toolMenus = false;     // menus m_tool, m_mat
    bool viewKeys = false;      // tool-bar "head" and "cline" enabled (else released)
};
PageControls PageControlsOf(int page);

// The slot options of the "Path" page: enabled for an active slot whose
// last build is valid; the chosen slot is the current slot when enabled,
// else the lowest enabled slot, else 0.
struct PathSlots {
    std::array<bool, kUserSlotCount> enabled{};
    int chosen = 0;
};
PathSlots ChoosePathSlots(const SlotTable& slots, int curSlot);

// Leaving the "Shape" page (on ShapeSlots): every active slot's group is rebuilt from what
// it holds (a shape program's slot from its chain, built first when it has
// none; a drawing from its own group, nothing selected). `build` runs a
// shape program for a slot; the groups are recomputed in the drawing
// editor's mode drawingMode. Afterwards the group being edited is the
// current slot's group.
void RebuildSlotGroups(int curSlot, int drawingMode, const std::function<void(int slot)>& build);

// The queue check on entering "Path". Passes over the queue until one finds
// nothing wrong; a failing entry shows one message: an entry whose slot is
// gone (unless it has its own geometry or is of type 11 and above) is
// deleted when the user answers Yes, and kept unchecked on No (asked again
// at the next check, while its slot still fails); one whose tool no longer
// suits its operation gets tool 0; one whose tool number more than one tool
// of the table has keeps it and is unchecked (told again at each check
// until the table is mended). A tool
// whose validity is unknown (library unreadable) changes nothing. Returns
// how many entries were deleted or changed; each marks the project changed.
using ToolValidFn = std::function<ToolValidity(int opType, int toolnr)>;
int RevalidateQueue(Queue& queue, QueueList& list, const PathSlots& paths, const SlotTable& slots,
                    const ToolValidFn& toolValid, IMessageBox& box, const std::function<void()>& repaint);

}  // namespace morv
