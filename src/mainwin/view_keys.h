#pragma once
// The main view's own keys: Ctrl+G asks for a new grid step; while the
// drawing editor's selection is on, the arrow keys walk an element cursor
// through the pick numbers of the group being edited and Delete removes the
// selection. Also the grid step and its text box over the view.
#include <cstdint>
#include <functional>
#include <string>

namespace morv {

class ISettingsStore;
class IInputPrompt;
class IViewActions;

// Classic key codes of the view keys.
enum ViewKey : int { vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40, vkDelete = 46, vkG = 71 };

// The element cursor: pick numbers of the first and last element the
// cursor (or a click) last selected; 0 = none.
struct ElementCursor {
    int32_t& last;
    int32_t& first;
};

// The next pick number of a walk: up from `from`, wrapping past maxId to 0,
// or down, wrapping below 0 to maxId.
int32_t CursorStep(int32_t from, bool up, int32_t maxId);

// One cursor or Delete key on the group being edited (Cgrp) of the current
// slot, then its replot and summary through `actions`; the cursor walks the
// pick numbers 0 .. maxId (the highest the view's lists hold). Returns false
// for any other key. On an empty group the keys only say so in the status
// bar.
bool Plotkey(int keyCode, ElementCursor cursor, int32_t maxId, IViewActions& actions);

// The grid step: with ask not 0 first asks for a new one ("Grid Size").
// A cancelled prompt keeps the step; an answer whose leading number is not
// positive gives the unit's default (10 mm or 1 inch); a step below 0.0001
// becomes 0.0001. The new step goes to GridSpacing and to Options/Gridmm
// or Options/Gridin. Returns the grid box's text, "Grid:" and the stored
// step of the unit.
std::string SetGridStep(int ask, ISettingsStore& settings, IInputPrompt& prompt);

// The key handler of the main view.
class ViewKeys {
public:
    ViewKeys(ISettingsStore& settings, IInputPrompt& prompt, IViewActions& actions,
             std::function<void(const std::string&)> showGrid)
        : settings_(settings), prompt_(prompt), actions_(actions), showGrid_(std::move(showGrid)) {}

    // shift: 1 Shift, 2 Ctrl, 4 Alt; maxId as for Plotkey.
    void HandleKey(int keyCode, int shift, bool selectionEnabled, ElementCursor cursor, int32_t maxId);
    void SetGridStep(int ask);
    void AskGridStep() { SetGridStep(-1); }

private:
    ISettingsStore& settings_;
    IInputPrompt& prompt_;
    IViewActions& actions_;
    std::function<void(const std::string&)> showGrid_;
};

}  // namespace morv
