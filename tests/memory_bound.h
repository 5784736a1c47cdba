#pragma once
// Runs a piece of work in a child process whose address space may grow only
// by a given number of bytes beyond what the test process holds already
// (RLIMIT_AS), so a test can show that the work stays within a memory bound.
// Under AddressSanitizer, whose shadow memory needs a huge address space,
// the work runs unbounded in the child.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>

namespace morv::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimited = false;
#else
constexpr bool kAddressSpaceLimited = true;
#endif
#else
constexpr bool kAddressSpaceLimited = true;
#endif

// The address space of this process now, in bytes.
inline std::size_t AddressSpaceInUse() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Whether `work` returned true in a child limited to `extraBytes` more
// address space. Running out of memory there counts as false.
inline bool WithinAddressSpace(std::size_t extraBytes, const std::function<bool()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (kAddressSpaceLimited) {
            const rlim_t limit = AddressSpaceInUse() + extraBytes;
            struct rlimit rl {limit, limit};
            if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(2);
        }
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace morv::test
