/*
 * Derives per-user paths from the environment, with the password database as fallback; one home
 * lookup serves both the data folder and the filling of HOME.
 */
#include "platform/user_data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace morv {

namespace fs = std::filesystem;

std::string UserHomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves found null.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return "";
    const std::string dir = found->pw_dir;
    return fs::path(dir).is_absolute() ? dir : "";
}

std::string UserDataDirFrom(const char* xdg, const std::string& home) {
    fs::path base;
    // A relative XDG_DATA_HOME is invalid and ignored, as the toolkit does.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        if (home.empty()) return "";
        base = fs::path(home) / ".local" / "share";
    }
    return (base / "Morv" / "Morv").string();
}

std::string DefaultUserDataDir() { return UserDataDirFrom(std::getenv("XDG_DATA_HOME"), UserHomeDir()); }

void FillHomeFromPasswordDatabase() {
    if (const char* home = std::getenv("HOME"); home && *home) return;
    const std::string home = UserHomeDir();
    // Changes the whole process's environment, so call it before other threads use getenv, and
    // before the toolkit reads HOME.
    if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace morv
