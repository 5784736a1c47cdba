#pragma once
// The start-up decisions that do not need a window: the message to a second
// copy, the grid step, the per-slot arrow lists, and what to open after the
// main window is shown (the command line or, by the setting Reload, the last
// project).
#include <functional>
#include <string>
#include <vector>

#include "view/view_state.h"

namespace morv {

class ISettingsStore;
class IMessageBox;

// Tells the user that a copy is already running ("Multiple Copies").
void ShowSecondCopyMessage(IMessageBox& box);

// The grid step of the active unit (Options/Metric chooses Gridmm or
// Gridin, read by the leading-number rule). A step that is not positive
// falls back to the unit's default, 10 mm or 1 inch.
float ReadGridStep(const ISettingsStore& settings);

// Empties the arrow lists of the ten user slots to their one blank entry.
void ResetUserSlotArrows(SlotArrows& arrows);

// The path a command line names: every double quote removed, the rest,
// blanks included, one path.
std::string CommandLinePath(const std::vector<std::string>& args);

// What start-up opens.
enum class StartupAction {
    Nothing,         // open nothing, no New command
    New,             // the New command alone
    NewWithSdl,      // the New command, then the SDL shape source
    AskReload,       // ask "Load previous file"; Yes opens the project, No = NewWithSdl
    OpenProject,     // open path as a project
    OpenDrawing,     // drawing source, then import path as DXF
};

struct StartupPlan {
    StartupAction action = StartupAction::Nothing;
    std::string path;
};

// Decides from the command-line path (may be empty), the settings, whether
// Shift is held and whether a file exists.
StartupPlan PlanStartupOpen(const std::string& commandLinePath, const ISettingsStore& settings, bool shiftDown,
                            const std::function<bool(const std::string&)>& fileExists);

// What the main window does for the plan.
class IStartupHost {
public:
    virtual ~IStartupHost() = default;
    virtual void NewProject() = 0;                       // m_new_Click
    virtual void SelectShapeSource(int index) = 0;       // ShapePageLogic::ChooseSource: 0 SDL, 1 drawing
    virtual void OpenProjectFile(const std::string& path) = 0;
    virtual void OpenDXFfile(const std::string& path) = 0;
};

// Carries the plan out; AskReload asks through box.
void RunStartupOpen(const StartupPlan& plan, IStartupHost& host, IMessageBox& box);

}  // namespace morv
