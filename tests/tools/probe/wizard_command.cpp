// morv-probe wizard [--metric] FILE: reads a wizard file as the parameter
// window does and prints its shapes' slot texts with the default values,
// and why reading stopped early ("" when it did not).
#include <cstdio>
#include <filesystem>

#include "probe.h"
#include "probe_json.h"
#include "sdl/wizard.h"

namespace morv::probe {

namespace {

int RunWizard(const Args& args) {
    bool metric = false;
    std::string file;
    for (const std::string& a : args) {
        if (a == "--metric") {
            metric = true;
        } else if (file.empty()) {
            file = a;
        } else {
            file.clear();
            break;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: morv-probe wizard [--metric] FILE\n");
        return 2;
    }
    const std::filesystem::path p(file);
    const WizardForm form = LoadWizard(p.parent_path().string(), p.filename().string(), metric, "");
    JsonWriter j(stdout);
    j.BeginObject();
    j.Key("fault").String(form.fault);
    j.Key("title").String(form.title);
    j.Key("texts").BeginArray();
    for (const std::string& t : WizardSlotTexts(form)) j.String(t);
    j.EndArray();
    j.EndObject();
    return 0;
}

const Command reg("wizard", "wizard [--metric] FILE   the slot texts of a wizard file", RunWizard);

}  // namespace

}  // namespace morv::probe
