#include "platform/private_runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace morv {

namespace {

bool Absolute(const char* path) { return path && path[0] == '/'; }

// "" when path is a real folder of this user that nobody else may enter,
// else what it is instead.
std::string PrivateFolderProblem(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + " cannot be read: " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return path + " is a link, not a folder";
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != ::geteuid()) return path + " belongs to another user";
    if ((st.st_mode & 077) != 0) return path + " may be entered by other users";
    return "";
}

}  // namespace

std::string PrivateRuntimeDirFrom(const char* xdgRuntimeDir, const char* tmpDir, std::string* why) {
    std::string reasons;
    if (Absolute(xdgRuntimeDir)) {
        const std::string problem = PrivateFolderProblem(xdgRuntimeDir);
        if (problem.empty()) return xdgRuntimeDir;
        reasons = "XDG_RUNTIME_DIR: " + problem + "; ";
    }
    std::string base = Absolute(tmpDir) ? tmpDir : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string dir = (base == "/" ? "" : base) + "/morv-" + std::to_string(::geteuid());
    // mkdir makes no link and never widens an existing folder's mode: what
    // stands there afterwards is checked as it is.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        reasons += dir + " cannot be made: " + std::strerror(errno);
    } else if (std::string problem = PrivateFolderProblem(dir); !problem.empty()) {
        reasons += problem;
    } else {
        return dir;
    }
    if (why) *why = reasons;
    return "";
}

std::string PrivateRuntimeDir(std::string* why) {
    return PrivateRuntimeDirFrom(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), why);
}

}  // namespace morv
