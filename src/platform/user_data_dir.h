#pragma once
// The user's data folder without a window toolkit: the same folder the window
// program gets from its toolkit ($XDG_DATA_HOME/Morv/Morv, or
// ~/.local/share/Morv/Morv), so command-line tools, tests and the window
// program agree on where reports go.
#include <string>

namespace morv {

// The folder's path; nothing is created.
std::string DefaultUserDataDir();

}  // namespace morv
