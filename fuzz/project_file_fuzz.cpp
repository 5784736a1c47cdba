// The project reader takes any file a user opens. Whatever it loads must
// save, read back and save again to the same bytes, and what it saved must
// warn on reading as it will on every open: nothing left out (what was left
// out is not saved), each kept entry whose tool number is no tool warned
// about, and the same warnings each time; the group model must
// take the element lists of old files, whatever they hold; and opening the
// file as the program does (shape programs run again, the queue list
// rebuilt) must either replace the open project whole or leave it as it was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <unistd.h>

#include <fstream>
#include <string>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/tool_numbers.h"
#include "core/tracer.h"
#include "mainwin/project_rebuild.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "fuzz_reset.h"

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
    morv::EditingChoices choices_;
    morv::ProgramProjectRebuild groups_{choices_};
};

// Opens the bytes as a project file with the program's own rebuild: a file
// that is not read leaves the open project alone; one that is gives a queue
// list of one line per entry and the file's path.
void OpenAsTheProgramDoes(std::string_view bytes) {
    static const std::string path = "/tmp/morv_project_fuzz_" + std::to_string(::getpid()) + ".mvj";
    static morv::ScriptedMessageBox box;
    static morv::MemorySettingsStore settings;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    morv::fuzz::StartInput();
    morv::ErrH.SetMessageBox(&box);
    box.shown.clear();
    morv::ShapeSlots[0].sdltext = "D1";
    morv::ProjectPath = "open.mvj";
    morv::EditingChoices choices;
    morv::ProgramProjectRebuild rebuild(choices, &settings);
    morv::ProjectEnv env;
    env.box = &box;
    env.settings = &settings;
    env.rebuild = &rebuild;
    const morv::ProjectOpenResult r = morv::ReadMorvFile(path, env);
    if (r.status == morv::ProjectOpenResult::Loaded) {
        if (morv::ProjectPath != path || morv::ProjectChanged) __builtin_trap();
        if (morv::MQList.lines.size() > morv::kQueueSize) __builtin_trap();
        for (std::size_t i = 0; i < morv::MQList.lines.size(); ++i)
            if (morv::MQList.lines[i].checked != morv::MQ[i].selected) __builtin_trap();
    } else if (morv::ProjectPath != "open.mvj" || morv::ShapeSlots[0].sdltext != "D1" || box.shown.size() != 1) {
        __builtin_trap();
    }
}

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
    if (again.status != morv::ProjectReadResult::Loaded) __builtin_trap();
    std::size_t badTools = 0;
    for (const morv::MQEntry& e : r.data.entries) badTools += !morv::IsEntryToolNumber(e.toolnr);
    if (again.unknownRecords != 0 || again.linelessEntries != 0 || again.badToolEntries != badTools) __builtin_trap();
    if (morv::ParseProjectFile(first, nullptr).warnings != again.warnings) __builtin_trap();
    if (Save(again.data) != first) __builtin_trap();

    GroupsOnly groups;
    try {
        (void)morv::ParseProjectFile(bytes, &groups);
    } catch (const morv::MorvError&) {
    }
    OpenAsTheProgramDoes(bytes);
    return 0;
}
