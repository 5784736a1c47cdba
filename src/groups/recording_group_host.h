#pragma once
// A group-editor host that records what the group model shows, for headless
// tests of the group model and of its callers.
#include <string>
#include <vector>

#include "core/globals.h"
#include "groups/group_host.h"

namespace morv {

class RecordingGroupEditorHost : public IGroupEditorHost {
public:
    std::string status;
    bool undoEnabled = false;
    std::string undoTooltip;
    std::string textStartY;
    std::string textToPlace;
    std::vector<int> plots;  // slots replotted, in order
    std::vector<std::size_t> plotted;  // chains of Cgrp at each of them

    void SetStatusText(const std::string& text) override { status = text; }
    void SetUndoButton(bool enabled, const std::string& tooltip) override {
        undoEnabled = enabled;
        undoTooltip = tooltip;
    }
    std::string TextStartY() const override { return textStartY; }
    void SetTextStartY(const std::string& text) override { textStartY = text; }
    void SetTextToPlace(const std::string& text) override { textToPlace = text; }
    void PlotGroup(int slot) override {
        plots.push_back(slot);
        plotted.push_back(Cgrp.size());
    }
};

// Installs a host for the life of the scope.
class ScopedGroupEditorHost {
public:
    explicit ScopedGroupEditorHost(IGroupEditorHost* host) { SetGroupEditorHost(host); }
    ~ScopedGroupEditorHost() { SetGroupEditorHost(nullptr); }
    ScopedGroupEditorHost(const ScopedGroupEditorHost&) = delete;
    ScopedGroupEditorHost& operator=(const ScopedGroupEditorHost&) = delete;
};

}  // namespace morv
