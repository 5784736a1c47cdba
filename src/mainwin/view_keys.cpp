/*
 * Turns key presses in the main view into selection changes on the group being edited, and keeps
 * the grid step. HandleKey passes Ctrl+G to the grid prompt and, while selection is enabled, hands
 * the key to Plotkey, which works on the global Cgrp and then redraws the current slot. The free
 * SetGridStep updates GridSpacing and the setting of the current unit; the member of that name
 * also passes the resulting text to the view's grid box.
 */
#include "mainwin/view_keys.h"

#include <cmath>
#include <cstdio>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "groups/group_host.h"
#include "groups/group_prune.h"
#include "groups/selection.h"
#include "groups/undo_stack.h"
#include "platform/input_prompt.h"
#include "platform/settings_store.h"
#include "view/navigation.h"
#include "view/view_state.h"

namespace morv {

namespace {

bool Metric(const ISettingsStore& s) { return s.GetSetting("Options", "Metric") == "True"; }
const char* GridKey(const ISettingsStore& s) { return Metric(s) ? "Gridmm" : "Gridin"; }

// A grid step as text: the single-precision value's own digits, with a
// digit before the point.
std::string StepText(float step) {
    // Seven significant digits hide the float's conversion error: 0.1f is 0.10000000149 as a
    // double but prints as 0.1.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(step));
    std::string s = NumText(std::strtod(buf, nullptr));
    if (s.rfind(".", 0) == 0) s.insert(0, "0");
    return s;
}

}  // namespace

// With maxId 5, up from 5 gives 0 and down from 0 gives 5, so a full walk passes through 0, where
// no element is selected.
int32_t CursorStep(int32_t from, bool up, int32_t maxId) {
    if (up) return from + 1 > maxId ? 0 : from + 1;
    return from - 1 < 0 ? maxId : from - 1;
}

bool Plotkey(int keyCode, ElementCursor cursor, int32_t maxId, IViewActions& actions) {
    MORV_TRACE("Plotkey");
    if (keyCode != vkLeft && keyCode != vkUp && keyCode != vkRight && keyCode != vkDown && keyCode != vkDelete)
        return false;
    if (Cgrp.empty()) {
        GroupEditorHost().SetStatusText(ElementCountText(0));
        return true;
    }
    // Passed in place of the cursor end that Up and Down do not move. Those two keys also skip
    // GroupSelect(smNone), so they work on top of the existing selection, while Right and Left
    // start afresh.
    int32_t unused = 0;
    switch (keyCode) {
        case vkRight:
            GroupSelect(smNone);
            actions.ToggleSelect(CursorStep(cursor.last, true, maxId), cursor.last, cursor.first);
            break;
        case vkLeft:
            GroupSelect(smNone);
            actions.ToggleSelect(CursorStep(cursor.first, false, maxId), cursor.last, cursor.first);
            break;
        case vkUp:
            actions.ToggleSelect(CursorStep(cursor.last, true, maxId), cursor.last, unused);
            break;
        case vkDown:
            actions.ToggleSelect(CursorStep(cursor.first, false, maxId), unused, cursor.first);
            break;
        case vkDelete:
            // The undo entry has to be made while the elements are still in the group.
            PushUndo("Delete key remove selection");
            GroupRemoveSelection();
            GroupSelect(smNone);
            break;
    }
    actions.PlotGroup(CurSlot);
    actions.UpdateGroupShape(CurSlot);
    return true;
}

std::string SetGridStep(int ask, ISettingsStore& settings, IInputPrompt& prompt) {
    MORV_TRACE("SetGridStep");
    if (ask != 0) {
        const std::optional<std::string> answer =
            prompt.Ask("Enter grid size in current units:", "Grid Size", StepText(GridSpacing));
        if (answer) {
            const double v = Val(*answer);
            // The value is tested again after narrowing, since 1e39 is finite as a double but too
            // large for a float. Both cases become 0 and so end at the unit's default.
            float step = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
            if (!std::isfinite(step)) step = 0;
            if (step > 0 && step < 0.0001f) step = 0.0001f;
            if (step <= 0) step = Metric(settings) ? 10.0f : 1.0f;
            GridSpacing = step;
            settings.SaveSetting("Options", GridKey(settings), StepText(step));
        }
    }
    // Read back from the settings, so the text is right as well when nothing was asked or the
    // prompt was cancelled.
    return "Grid:" + settings.GetSetting("Options", GridKey(settings));
}

void ViewKeys::HandleKey(int keyCode, int shift, bool selectionEnabled, ElementCursor cursor, int32_t maxId) {
    MORV_TRACE("PlotOGL_KeyDown");
    RunCommand([&] {
        // Ctrl must be the sole modifier: with Shift held too, shift is 3 and the key does nothing
        // here.
        if (keyCode == vkG && shift == 2) SetGridStep(-1);
        if (selectionEnabled) Plotkey(keyCode, cursor, maxId, actions_);
    });
}

void ViewKeys::SetGridStep(int ask) {
    RunCommand([&] {
        // The qualifier is needed because the member function hides the free one of the same name.
        const std::string text = morv::SetGridStep(ask, settings_, prompt_);
        if (showGrid_) showGrid_(text);
    });
}

}  // namespace morv
