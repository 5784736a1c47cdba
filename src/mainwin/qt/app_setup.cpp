#include "mainwin/qt/app_setup.h"

#include <filesystem>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "core/version.h"

namespace morv {

void SetupProgram(const AppPaths& paths, ISettingsStore& settings, IMessageBox& box) {
    ErrH.SetMessageBox(&box);
    ErrH.SetLogFolder(paths.dataDir);
    ErrH.SetDestination((std::filesystem::path(paths.dataDir) / "error.log").string());
    ErrH.SetVersion(kVersionMajor, kVersionMinor, kVersionRevision);
    DecimalSep = ".";
    AltSep = ",";
    SetupReg(settings, DefaultMachPath(paths.homeDir));
}

}  // namespace morv
