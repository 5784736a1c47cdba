#include "groups/group_host.h"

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

}  // namespace

void SetGroupEditorHost(IGroupEditorHost* host) { installed = host; }

IGroupEditorHost& GroupEditorHost() { return installed ? *installed : nullHost; }

}  // namespace morv
