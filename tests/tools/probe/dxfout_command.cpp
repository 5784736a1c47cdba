// morv-probe dxfout PROJECT.mvj SLOTS OUT.dxf: reads a project file as the
// program opens it and exports the listed user slots (comma-separated
// numbers, "0,3") as one DXF R12 file, as the "Export DXF" window does. Prints
// the outcome as JSON: the file, the slots and the count of each entity kind.
// Exit code 0 when the file was written; on failure no file is left in its
// place and the reason is printed.
#include <map>
#include <sstream>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/dxf_writer.h"
#include "json_writer.h"
#include "platform/memory_settings_store.h"
#include "probe.h"
#include "probe_project.h"
#include "sdl/process_cad.h"
#include "sdl/sdl_parser.h"

namespace morv::probe {

namespace {

std::vector<int> ParseSlots(const std::string& text) {
    std::vector<int> slots;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t used = 0;
        int s = -1;
        try {
            s = std::stoi(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != item.size() || s < 0 || s >= kUserSlotCount)
            throw std::runtime_error("slot \"" + item + "\" is not a number from 0 to 9");
        slots.push_back(s);
    }
    return slots;
}

// The entity kinds of a written file, counted.
std::map<std::string, int> CountEntities(const std::string& text) {
    std::map<std::string, int> n;
    std::stringstream in(text);
    std::string code, value;
    bool entities = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        if (code != "0\r") continue;
        if (value == "ENDSEC") entities = false;
        else if (entities) ++n[value];
        else if (value == "SECTION") {
            std::string c2, v2;
            if (std::getline(in, c2) && std::getline(in, v2) && v2 == "ENTITIES\r") entities = true;
        }
    }
    return n;
}

int RunDxfOut(const Args& args) {
    if (args.size() != 3) throw std::runtime_error("usage: dxfout PROJECT.mvj SLOTS OUT.dxf");
    const std::vector<int> slots = ParseSlots(args[1]);
    MemorySettingsStore settings;
    QuietProject project(&settings);
    project.env.settings = &settings;
    ProjectOpenResult r = project.Read(args[0]);
    bool ok = r.status == ProjectOpenResult::Loaded;
    std::string error;
    std::map<std::string, int> entities;
    if (!ok) error = "the project could not be opened: " + ErrH.ErrDescription();
    if (ok) {
        const DxfRunProgram run = [&settings](int slot) {
            CadHooks hooks;
            hooks.parse = [](std::string_view t, ShapeSlot& s, std::vector<std::string>& tokens) {
                return ParseShape(t, s, tokens);
            };
            hooks.settings = &settings;
            const std::string text = ShapeSlots[static_cast<std::size_t>(slot)].sdltext;
            ProcessCAD(text, slot, hooks);
        };
        try {
            ExportDxfFile(args[2], slots, run);
            entities = CountEntities(ReadWholeFile(args[2]));
        } catch (const MorvError& e) {
            ok = false;
            error = e.Description();
        }
    }
    ErrH.SetMessageBox(nullptr);
    JsonWriter j(stdout);
    j.BeginObject();
    j.Key("file").String(args[2]);
    j.Key("slots").BeginArray();
    for (int s : slots) j.Int(s);
    j.EndArray();
    if (!ok) j.Key("error").String(error);
    if (ok) {
        j.Key("entities").BeginObject();
        for (const auto& [kind, n] : entities) j.Key(kind).Int(n);
        j.EndObject();
    }
    j.EndObject();
    return ok ? 0 : 1;
}

const Command reg("dxfout", "dxfout PROJECT.mvj SLOTS OUT.dxf   export slots (\"0,3\") as DXF R12", RunDxfOut);

}  // namespace

}  // namespace morv::probe
