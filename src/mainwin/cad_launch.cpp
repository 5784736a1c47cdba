/*
 * Decides how the CAD button of a drawing slot looks and starts the configured program when it is
 * pressed, turning each launch failure into a message for the user.
 */
#include "mainwin/cad_launch.h"

#include "core/shell_launcher.h"
#include "core/tracer.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace morv {

CadButton CadButtonFor(const ISettingsStore& settings, bool emptyDrawingSlot) {
    CadButton b;
    // Only the exact text "1" shows the button; a setting that is absent or holds anything else
    // hides it.
    b.visible = emptyDrawingSlot && settings.GetSetting("Options", "CADbut") == "1";
    b.caption = settings.GetSetting("Options", "CADbutname", "Launch CAD");
    return b;
}

bool LaunchCadProgram(const ISettingsStore& settings, ShellLauncher& launcher, IMessageBox& box) {
    MORV_TRACE("butCADLaunch_Click");
    const std::string path = settings.GetSetting("Options", "CADbutpath");
    const int32_t r = launcher.LaunchProgram(path);
    if (r == kLaunchOk) return true;
    // Both results get the same wording, which points the user to the configured path; other
    // failures show the path itself.
    if (r == kLaunchNotFound || r == kLaunchAccessDenied)
        box.Show("The CAD program path configured\r\nin settings cannot be found.", "CAD program not found",
                 mb::OKOnly | mb::Exclamation);
    else
        box.Show("The CAD program could not be started:\r\n" + path, "CAD program not started",
                 mb::OKOnly | mb::Exclamation);
    return false;
}

}  // namespace morv
