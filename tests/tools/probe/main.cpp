#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "core/tracer.h"
#include "platform/memory_reuse.h"
#include "probe.h"

namespace morv::probe {

namespace {
struct Entry {
    std::string usage;
    Handler run;
};
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> r;
    return r;
}
}  // namespace

Command::Command(const char* name, const char* usage, Handler run) {
    Registry()[name] = Entry{usage, std::move(run)};
}

std::string ReadInput(const std::string& pathOrDash) {
    if (pathOrDash == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::ifstream f(pathOrDash, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + pathOrDash);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace morv::probe

int main(int argc, char** argv) {
    morv::KeepFreedMemoryForReuse();
    using namespace morv::probe;
    auto& reg = Registry();
    if (argc < 2 || reg.find(argv[1]) == reg.end()) {
        std::fprintf(stderr, "usage: morv-probe COMMAND ...\ncommands:\n");
        for (const auto& [name, e] : reg) std::fprintf(stderr, "  %s\n", e.usage.c_str());
        std::fprintf(stderr, "error reports are written to %s\n", morv::DefaultErrorLogPath().c_str());
        return 2;
    }
    Args args(argv + 2, argv + argc);
    try {
        return reg[argv[1]].run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morv-probe: %s\n", e.what());
        return 1;
    }
}
