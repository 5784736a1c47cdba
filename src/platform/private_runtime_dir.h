#pragma once
// A folder for the user's own sockets that no other user can have made,
// entered or replaced. A socket in a shared folder under a name anyone can
// guess (/tmp/Morv-<uid>) can be taken by another user first; one in this
// folder cannot.
#include <string>

namespace morv {

// The folder: $XDG_RUNTIME_DIR when it is an absolute path to a real folder
// (not a link) that the user owns and nobody else may enter; otherwise
// <$TMPDIR, or /tmp>/morv-<uid>, made with mode 0700 when missing and taken
// only when it is a real folder that the user owns and nobody else may
// enter. "" when neither can be had; `why` (when given) then says why.
std::string PrivateRuntimeDir(std::string* why = nullptr);

// The same for the given XDG_RUNTIME_DIR and TMPDIR (null when unset).
std::string PrivateRuntimeDirFrom(const char* xdgRuntimeDir, const char* tmpDir, std::string* why = nullptr);

}  // namespace morv
