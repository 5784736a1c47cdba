#include "platform/user_data_dir.h"

#include <cstdlib>
#include <filesystem>

namespace morv {

std::string DefaultUserDataDir() {
    namespace fs = std::filesystem;
    fs::path base;
    // A relative XDG_DATA_HOME is invalid and ignored, as the toolkit does.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    return (base / "Morv" / "Morv").string();
}

}  // namespace morv
