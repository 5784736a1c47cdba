#pragma once
// morv-probe: each sub-command lives in its own file and registers itself:
//
//   static morv::probe::Command reg("sdl", "sdl [--metric] TEXT|-", RunSdl);
//
// A command gets its arguments (after the sub-command's name), writes JSON to
// standard output and returns the process exit code.
#include <functional>
#include <string>
#include <vector>

namespace morv::probe {

using Args = std::vector<std::string>;
using Handler = std::function<int(const Args&)>;

struct Command {
    Command(const char* name, const char* usage, Handler run);
};

// Reads a whole file, or standard input for "-", of at most kMaxReadBytes
// (as the program's own readers). Throws MorvError.
std::string ReadInput(const std::string& pathOrDash);

}  // namespace morv::probe
