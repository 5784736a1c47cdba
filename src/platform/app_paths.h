#pragma once
// Where the program finds and keeps its files. Read-only resources ship
// beside the binary (programDir); what the program writes (logs, database)
// goes to the user's data folder (dataDir).
#include <string>

namespace morv {

struct AppPaths {
    std::string programDir;  // folder of the executable
    std::string dataDir;     // user's data folder, created on first use
    std::string homeDir;     // user's home folder
};

}  // namespace morv
