/*
 * Runs the sub-command named by the first argument. Command objects enter their handlers in a
 * shared map before main starts; main looks the name up, passes on the remaining arguments and
 * returns the handler's exit code. An unknown or absent name prints the usage and returns 2.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>

#include "core/file_io.h"
#include "core/tracer.h"
#include "platform/memory_reuse.h"
#include "probe.h"

namespace morv::probe {

namespace {
struct Entry {
    std::string usage;
    Handler run;
};
// The map is built on first call, so commands in other source files can register in whatever order
// their static objects are constructed.
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> r;
    return r;
}
}  // namespace

// A name registered twice keeps the later entry.
Command::Command(const char* name, const char* usage, Handler run) {
    Registry()[name] = Entry{usage, std::move(run)};
}

std::string ReadInput(const std::string& pathOrDash) {
    if (pathOrDash != "-") return ReadWholeFile(pathOrDash);
    // Standard input, with the same limit as a file.
    std::string text;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR) continue;
            Fail(err::PathFileAccess, "Path/File access error: standard input cannot be read");
        }
        // Checked before appending, so the text never grows past the limit; exactly kMaxReadBytes
        // is still accepted.
        if (text.size() + static_cast<std::size_t>(n) > kMaxReadBytes)
            Fail(err::PathFileAccess, "Path/File access error: standard input is too large to read (more than " +
                                          std::to_string(kMaxReadBytes) + " bytes)");
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace morv::probe

int main(int argc, char** argv) {
    morv::KeepFreedMemoryForReuse();
    using namespace morv::probe;
    auto& reg = Registry();
    if (argc < 2 || reg.find(argv[1]) == reg.end()) {
        std::fprintf(stderr, "usage: morv-probe COMMAND ...\ncommands:\n");
        for (const auto& [name, e] : reg) std::fprintf(stderr, "  %s\n", e.usage.c_str());
        const std::string log = morv::DefaultErrorLogPath();
        if (log.empty()) std::fprintf(stderr, "error reports are not written to a file: there is no home folder\n");
        else std::fprintf(stderr, "error reports are written to %s\n", log.c_str());
        return 2;
    }
    Args args(argv + 2, argv + argc);
    // Every failure ends here, with the probe's message and status 1.
    try {
        return reg[argv[1]].run(args);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, whose handler would otherwise take it.
        std::fprintf(stderr, "morv-probe: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morv-probe: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "morv-probe: an unknown error\n");
    }
    return 1;
}
