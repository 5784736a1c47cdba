// morv-probe project FILE.mvj [--resave OUT.mvj]: reads a project file as the
// program opens it (shape programs run again, old flat chains become groups)
// and prints the project as JSON: the outcome, the file's version, the ten
// slots with their fields and group counts, the queue entries with their list
// line and fields, and every message box shown. With --resave it writes the
// project back to OUT.mvj as the program saves it. Exit code 0 when the file
// was read (and written).
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/project_file_layout.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "probe.h"
#include "probe_project.h"

namespace morv::probe {

namespace {

using json = nlohmann::ordered_json;

// Puts every field a layout names into a JSON object.
struct JsonFields {
    json& j;
    void Flag(const char* n, bool v) { j[n] = v; }
    void Int(const char* n, int16_t v) { j[n] = v; }
    void Long(const char* n, int32_t v) { j[n] = v; }
    void Dbl(const char* n, double v) { j[n] = v; }
    void Text(const char* n, const std::string& v) { j[n] = v; }
    void SkipDbl() {}
    void SkipInt() {}
};

json GroupSummary(const Group& g) {
    std::size_t elements = 0, tabs = 0, gco = 0, gci = 0;
    for (const GroupChain& c : g) {
        elements += c.elements.size();
        tabs += c.tabs.size();
        gco += c.gco.size();
        gci += c.gci.size();
    }
    return {{"chains", g.size()}, {"elements", elements}, {"tabs", tabs}, {"gco", gco}, {"gci", gci}};
}

const char* StatusName(ProjectOpenResult::Status s) {
    switch (s) {
        case ProjectOpenResult::Loaded: return "loaded";
        case ProjectOpenResult::Refused: return "refused";
        default: return "failed";
    }
}

int RunProject(const Args& args) {
    std::string file, resave;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--resave" && i + 1 < args.size()) resave = args[++i];
        else if (file.empty()) file = args[i];
        else throw std::runtime_error("usage: project FILE.mvj [--resave OUT.mvj]");
    }
    if (file.empty()) throw std::runtime_error("usage: project FILE.mvj [--resave OUT.mvj]");

    MemorySettingsStore settings;
    QuietProject project(&settings);
    project.env.settings = &settings;

    ProjectOpenResult r = project.Read(file);
    json out;
    out["file"] = file;
    out["status"] = StatusName(r.status);
    out["version"] = r.version;
    bool ok = r.status == ProjectOpenResult::Loaded;
    if (ok) {
        json slots = json::array();
        for (int s = 0; s < kUserSlotCount; ++s) {
            const ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(s)];
            json j = {{"index", s}};
            JsonFields f{j};
            mvj::SlotLayout(slot, f, kProjectVersion);
            j["source"] = slot.source == ssCAD ? "CAD" : "SDL";
            j["group"] = GroupSummary(slot.grp);
            slots.push_back(std::move(j));
        }
        json queue = json::array();
        for (std::size_t i = 0; i < MQList.lines.size(); ++i) {
            json j = {{"index", i}, {"line", MQList.lines[i].text}, {"checked", MQList.lines[i].checked}};
            JsonFields f{j};
            mvj::EntryLayout(MQ[i], f, kProjectVersion);
            j["group"] = GroupSummary(MQ[i].grp);
            queue.push_back(std::move(j));
        }
        out["slots"] = std::move(slots);
        out["queue"] = std::move(queue);
        if (!resave.empty()) {
            ProjectPath = resave;
            ok = WriteMvjFile(project.env);
            out["resaved"] = ok ? resave : "";
        }
    }
    json messages = json::array();
    for (const auto& m : project.box.shown)
        messages.push_back({{"title", m.title}, {"text", m.text}, {"style", m.style}});
    out["messages"] = std::move(messages);
    ErrH.SetMessageBox(nullptr);
    std::cout << out.dump(2) << "\n";
    return ok ? 0 : 1;
}

Command reg("project", "project FILE.mvj [--resave OUT.mvj]", RunProject);

}  // namespace

}  // namespace morv::probe
