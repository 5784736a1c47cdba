// morv-probe gcode FILE.mvj [--settings FILE.ini]: reads a project file as
// the program opens it (shape programs run again, groups recomputed) and prints exactly the G-code program of its checked
// queue entries (CR LF lines). Settings come from the INI file in the
// program's own settings format, each key missing or empty there taking its
// default. Every warning of the reading and of a written program goes to
// standard error. A
// program that cannot be made prints nothing; the reason goes to standard
// error and the exit code is 1.
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "platform/memory_settings_store.h"
#include "probe.h"
#include "probe_project.h"
#ifdef MORV_PROBE_QT_SETTINGS
#include "platform/qt/qt_settings_store.h"
#endif

namespace morv::probe {

namespace {

// The INI file's value where it has one, the default otherwise.
class DefaultedSettings : public ISettingsStore {
public:
    explicit DefaultedSettings(std::unique_ptr<ISettingsStore> file) : file_(std::move(file)) {
        SetupReg(defaults_, DefaultMachPath("/tmp"));
    }
    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& dflt) const override {
        if (file_) {
            std::string v = file_->GetSetting(section, key);
            if (!v.empty()) return v;
        }
        return defaults_.GetSetting(section, key, dflt);
    }
    void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override {
        defaults_.SaveSetting(section, key, value);
    }

private:
    std::unique_ptr<ISettingsStore> file_;
    MemorySettingsStore defaults_;
};

std::unique_ptr<ISettingsStore> IniFile(const std::string& path) {
    if (!std::ifstream(path)) throw std::runtime_error("cannot open " + path);
#ifdef MORV_PROBE_QT_SETTINGS
    return std::make_unique<QtSettingsStore>(path);
#else
    throw std::runtime_error("--settings needs the build with windows (Qt)");
#endif
}

int RunGcode(const Args& args) {
    const char* usage = "usage: gcode PROJECT.mvj [--settings FILE.ini]";
    std::string file, ini;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--settings" && i + 1 < args.size()) ini = args[++i];
        else if (file.empty()) file = args[i];
        else throw std::runtime_error(usage);
    }
    if (file.empty()) throw std::runtime_error(usage);
    DefaultedSettings settings(ini.empty() ? nullptr : IniFile(ini));

    QuietProject project(&settings);
    ProjectOpenResult r = project.Read(file);
    ErrH.SetMessageBox(nullptr);
    if (r.status != ProjectOpenResult::Loaded) {
        std::string why;
        if (r.status == ProjectOpenResult::Failed) {
            why = "could not be read: " + ErrH.ErrDescription();
        } else {
            why = "was refused";
            for (const auto& m : project.box.shown) why += ": " + m.text;
        }
        std::fprintf(stderr, "morv-probe: %s %s\n", file.c_str(), why.c_str());
        return 1;
    }
    // What the reading left out (an entry whose tool is no tool) is told as
    // the window tells it: the program of the rest is not the whole project.
    for (const auto& m : project.box.shown) std::fprintf(stderr, "morv-probe: warning: %s\n", m.text.c_str());
    GcodeResult g = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
    if (!g.ok) {
        std::fprintf(stderr, "morv-probe: %s\n", g.message.c_str());
        return 1;
    }
    std::fwrite(g.program.data(), 1, g.program.size(), stdout);
    // What the windows show the user of a written program.
    for (const std::string& w : g.warnings) std::fprintf(stderr, "morv-probe: warning: %s\n", w.c_str());
    return 0;
}

Command reg("gcode", "gcode PROJECT.mvj [--settings FILE.ini]", RunGcode);

}  // namespace

}  // namespace morv::probe
