// morv-probe project FILE.mvj [--resave OUT.mvj]: reads a project file as the
// program opens it (shape programs run again, old flat chains become groups)
// and prints the project as JSON: the outcome, the file's version, the ten
// slots with their fields and group counts, the queue entries with their list
// line and fields, and every message box shown. With --resave it writes the
// project back to OUT.mvj as the program saves it. Exit code 0 when the file
// was read (and written).
#include <cstdio>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/project_file_layout.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "json_writer.h"
#include "platform/memory_settings_store.h"
#include "probe.h"
#include "probe_project.h"

namespace morv::probe {

namespace {

// Writes every field a layout names as a key of the open object.
struct JsonFields {
    JsonWriter& j;
    void Flag(const char* n, bool v) { j.Key(n).Bool(v); }
    void Int(const char* n, int16_t v) { j.Key(n).Int(v); }
    void Long(const char* n, int32_t v) { j.Key(n).Int(v); }
    void Dbl(const char* n, double v) { j.Key(n).Double(v); }
    void Text(const char* n, const std::string& v) { j.Key(n).String(v); }
    void SkipDbl() {}
    void SkipInt() {}
};

void WriteGroupSummary(JsonWriter& j, const Group& g) {
    std::size_t elements = 0, tabs = 0, gco = 0, gci = 0;
    for (const GroupChain& c : g) {
        elements += c.elements.size();
        tabs += c.tabs.size();
        gco += c.gco.size();
        gci += c.gci.size();
    }
    auto n = [](std::size_t v) { return static_cast<std::int64_t>(v); };
    j.BeginObject();
    j.Key("chains").Int(n(g.size())).Key("elements").Int(n(elements)).Key("tabs").Int(n(tabs));
    j.Key("gco").Int(n(gco)).Key("gci").Int(n(gci));
    j.EndObject();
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
    bool ok = r.status == ProjectOpenResult::Loaded;
    JsonWriter j(stdout);
    j.BeginObject();
    j.Key("file").String(file);
    j.Key("status").String(StatusName(r.status));
    j.Key("version").Int(r.version);
    if (ok) {
        j.Key("slots").BeginArray();
        for (int s = 0; s < kUserSlotCount; ++s) {
            const ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(s)];
            j.BeginObject().Key("index").Int(s);
            JsonFields f{j};
            mvj::SlotLayout(slot, f, kProjectVersion);
            j.Key("source").String(slot.source == ssCAD ? "CAD" : "SDL");
            j.Key("group");
            WriteGroupSummary(j, slot.grp);
            j.EndObject();
        }
        j.EndArray();
        j.Key("queue").BeginArray();
        for (std::size_t i = 0; i < MQList.lines.size(); ++i) {
            j.BeginObject().Key("index").Int(static_cast<std::int64_t>(i));
            j.Key("line").String(MQList.lines[i].text).Key("checked").Bool(MQList.lines[i].checked);
            JsonFields f{j};
            mvj::EntryLayout(MQ[i], f, kProjectVersion);
            j.Key("group");
            WriteGroupSummary(j, MQ[i].grp);
            j.EndObject();
        }
        j.EndArray();
        if (!resave.empty()) {
            ProjectPath = resave;
            ok = WriteMvjFile(project.env);
            j.Key("resaved").String(ok ? resave : "");
        }
    }
    j.Key("messages").BeginArray();
    for (const auto& m : project.box.shown)
        j.BeginObject().Key("title").String(m.title).Key("text").String(m.text).Key("style").Int(m.style).EndObject();
    j.EndArray();
    ErrH.SetMessageBox(nullptr);
    j.EndObject();
    return ok ? 0 : 1;
}

Command reg("project", "project FILE.mvj [--resave OUT.mvj]", RunProject);

}  // namespace

}  // namespace morv::probe
