#pragma once
// The user's data folder without a window toolkit: the same folder the window
// program gets from its toolkit ($XDG_DATA_HOME/Morv/Morv, or
// ~/.local/share/Morv/Morv), so command-line tools, tests and the window
// program agree on where reports go.
#include <string>

namespace morv {

// The folder's path; nothing is created. The home folder is $HOME, or the
// one the password database gives the user when HOME is not set. Without
// either the user has no data folder: "" (never a shared folder such as
// the temporary one, where another user could have placed a link first).
std::string DefaultUserDataDir();

// The user's home folder: $HOME, else the password database's; "" when
// neither gives one.
std::string UserHomeDir();

// The data folder for the given XDG_DATA_HOME (null when unset) and home
// folder: "" when the home folder is "" and XDG_DATA_HOME is not absolute.
std::string UserDataDirFrom(const char* xdgDataHome, const std::string& home);

// Sets HOME to the password database's home folder when it is not set, so
// that the window toolkit keeps settings and data there too.
void FillHomeFromPasswordDatabase();

}  // namespace morv
