#pragma once
// What the group model shows on the main window: the status-bar text, the
// tool-bar undo button, the text tool's start-point Y and text boxes, and the
// replot of a slot's group. The main window installs its implementation;
// without one every call goes nowhere. Tests install a recording host.
#include <string>

namespace morv {

class IGroupEditorHost {
public:
    virtual ~IGroupEditorHost() = default;
    // The main window's status bar.
    virtual void SetStatusText(const std::string& text) = 0;
    // The tool-bar button "undo": enabled flag and tooltip.
    virtual void SetUndoButton(bool enabled, const std::string& tooltip) = 0;
    // The text tool's box holding the Y of the next text's start point.
    virtual std::string TextStartY() const = 0;
    virtual void SetTextStartY(const std::string& text) = 0;
    // The text tool's box holding the text to place.
    virtual void SetTextToPlace(const std::string& text) = 0;
    // Rebuilds the drawing of the slot from the group being edited (and
    // numbers its elements' pick ids, see GroupNumberPicks).
    virtual void PlotGroup(int slot) = 0;
};

// Installs the host (nullptr: none). The host must outlive its use.
void SetGroupEditorHost(IGroupEditorHost* host);
// The installed host, or one that ignores every call.
IGroupEditorHost& GroupEditorHost();

}  // namespace morv
