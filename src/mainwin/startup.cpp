/*
 * Decides what to open at start-up and carries it out in two separate steps. PlanStartupOpen only
 * reads its inputs and returns a StartupPlan; RunStartupOpen then drives the host from that plan
 * and asks the user where the plan calls for it. The remaining functions prepare the grid step,
 * the arrow lists and the command-line path. No state is kept here between calls.
 */
#include "mainwin/startup.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "core/numtext.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "view/view_state.h"

namespace morv {

void ShowSecondCopyMessage(IMessageBox& box) {
    box.Show("Another copy of Morv is\r\nrunnning on this system.", "Multiple Copies",
             mb::OKOnly | mb::Information | mb::SystemModal);
}

float ReadGridStep(const ISettingsStore& settings) {
    // The comparison is exact, so any text other than "True", an empty one included, selects
    // inches.
    const bool metric = settings.GetSetting("Options", "Metric") == "True";
    const double v = Val(settings.GetSetting("Options", metric ? "Gridmm" : "Gridin"));
    // Not positive, or beyond what the single-precision step can hold.
    if (!(v > 0) || v > FLT_MAX || static_cast<float>(v) == 0) return metric ? 10.0f : 1.0f;
    // The cast can neither overflow nor give zero: the test above also catches NaN, which fails v
    // > 0.
    return static_cast<float>(v);
}

void ResetUserSlotArrows(SlotArrows& arrows) {
    for (std::size_t s = 0; s < kUserSlotCount; ++s) arrows[s].assign(1, SegArrow{});
}

std::string CommandLinePath(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments split at a blank are joined again: "C:\My" and "Part.mvj" give "C:\My
        // Part.mvj".
        if (i > 0) line += ' ';
        line += args[i];
    }
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    return line;
}

namespace {
std::string UpperExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder, so "jobs.v2/part" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    // toupper is undefined for negative values, which a plain char above 127 can have.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}
}  // namespace

StartupPlan PlanStartupOpen(const std::string& commandLinePath, const ISettingsStore& settings, bool shiftDown,
                            const std::function<bool(const std::string&)>& fileExists) {
    StartupPlan plan;
    // A command-line path keeps this 2, so it is opened without a question whatever Reload says.
    double reload = 2;
    if (commandLinePath.empty()) {
        // Rounding makes the whole-number comparisons below reliable: 1.6 becomes 2. A result such
        // as 3 or -1 matches no branch and leaves the action at Nothing.
        reload = RoundHalfEven(Val(settings.GetSetting("Options", "Reload", "1")));
        if (reload > 0) plan.path = settings.GetSetting("Setup", "RecentFile1");
    } else {
        plan.path = commandLinePath;
    }
    const bool exists = !plan.path.empty() && fileExists(plan.path);
    if (reload == 0) {
        plan.action = StartupAction::New;
    } else if (reload == 1) {
        if (shiftDown) plan.action = StartupAction::NewWithSdl;
        else plan.action = exists ? StartupAction::AskReload : StartupAction::New;
    } else if (reload == 2) {
        if (shiftDown || !exists) {
            plan.action = StartupAction::NewWithSdl;
        } else {
            const std::string ext = UpperExtension(plan.path);
            if (ext == "MVJ") plan.action = StartupAction::OpenProject;
            else if (ext == "DXF") plan.action = StartupAction::OpenDrawing;
            else plan.action = StartupAction::Nothing;
        }
    }
    return plan;
}

void RunStartupOpen(const StartupPlan& plan, IStartupHost& host, IMessageBox& box) {
    auto newWithSdl = [&] {
        host.NewProject();
        host.SelectShapeSource(0);
    };
    switch (plan.action) {
        case StartupAction::Nothing: break;
        case StartupAction::New: host.NewProject(); break;
        case StartupAction::NewWithSdl: newWithSdl(); break;
        case StartupAction::AskReload:
            // Any answer but Yes, not just No, starts a new project.
            if (box.Show("Do you want to reload the last file saved?\r\n" + plan.path, "Load previous file",
                         mb::YesNo | mb::Question) == mb::Yes)
                host.OpenProjectFile(plan.path);
            else
                newWithSdl();
            break;
        case StartupAction::OpenProject: host.OpenProjectFile(plan.path); break;
        case StartupAction::OpenDrawing:
            host.SelectShapeSource(1);
            host.OpenDXFfile(plan.path);
            break;
    }
}

}  // namespace morv
