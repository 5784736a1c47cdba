// The project reader takes any file a user opens. Whatever it loads must
// save, read back and save again to the same bytes; and the group model must
// take the element lists of old files, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/project_file.h"
#include "core/tracer.h"
#include "mainwin/project_rebuild.h"

namespace {

std::string Save(const morv::ProjectData& d) { return morv::ProjectFileText(d.shapeSlots, d.entries); }

// The program's group model, without running shape programs (they have
// fuzz targets of their own).
class GroupsOnly : public morv::IProjectRebuild {
public:
    void RunProgram(morv::ShapeSlot&, int) override {}
    morv::Group ExplodeChain(const morv::ShapeSlot& slot, int index) override {
        return groups_.ExplodeChain(slot, index);
    }
    void UpdateGroupShape(morv::ShapeSlot& slot, int index, morv::Group& grp) override {
        groups_.UpdateGroupShape(slot, index, grp);
    }

private:
    morv::ProgramProjectRebuild groups_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    morv::ProjectReadResult r;
    try {
        r = morv::ParseProjectFile(bytes, nullptr);
    } catch (const morv::MorvError&) {
        return 0;
    }
    if (r.status != morv::ProjectReadResult::Loaded) return 0;
    if (r.data.entries.size() != r.data.lines.size() || r.data.entries.size() > morv::kQueueSize) __builtin_trap();
    const std::string first = Save(r.data);
    morv::ProjectReadResult again = morv::ParseProjectFile(first, nullptr);  // must not throw
    if (again.status != morv::ProjectReadResult::Loaded || again.WarningCount() != 0) __builtin_trap();
    if (Save(again.data) != first) __builtin_trap();

    GroupsOnly groups;
    try {
        (void)morv::ParseProjectFile(bytes, &groups);
    } catch (const morv::MorvError&) {
    }
    return 0;
}
