/*
 * Holds the single pointer through which other code reaches the main window's display, and answers
 * with a do-nothing object while it is null, so callers use the returned reference without a test;
 * the installed host is not owned here.
 */
#include "groups/group_host.h"

#include "core/shared_state.h"

namespace morv {
namespace {

class NullGroupEditorHost : public IGroupEditorHost {
public:
    void SetStatusText(const std::string&) override {}
    void SetUndoButton(bool, const std::string&) override {}
    std::string TextStartY() const override { return {}; }
    void SetTextStartY(const std::string&) override {}
    void SetTextToPlace(const std::string&) override {}
    void PlotGroup(int) override {}
};

NullGroupEditorHost nullHost;
IGroupEditorHost* installed = nullptr;
const SharedStateReset kHostReset(StateScope::Everything, [] { installed = nullptr; });

}  // namespace

void SetGroupEditorHost(IGroupEditorHost* host) { installed = host; }

IGroupEditorHost& GroupEditorHost() { return installed ? *installed : nullHost; }

}  // namespace morv
