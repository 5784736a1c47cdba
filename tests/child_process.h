#pragma once
// Runs a piece of work in a child process set up as a test needs it: with a
// bounded address space, or as a user without privileges.
#include <grp.h>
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

// Whether `work` returned true in a child process after `prepare` (which
// returns false when it cannot set the child up). An exception or running
// out of memory in the child counts as false.
inline bool InChild(const std::function<bool()>& prepare, const std::function<bool()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        bool ok = false;
        try {
            ok = prepare() && work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether `work` returned true in a child whose address space may grow
// only by extraBytes beyond what the test process holds already
// (RLIMIT_AS), so a test can show that the work stays within a memory
// bound. Under AddressSanitizer, whose shadow memory needs a huge address
// space, the work runs unbounded in the child.
inline bool WithinAddressSpace(std::size_t extraBytes, const std::function<bool()>& work) {
    return InChild(
        [&] {
            if (!kAddressSpaceLimited) return true;
            const rlim_t limit = AddressSpaceInUse() + extraBytes;
            struct rlimit rl {limit, limit};
            return ::setrlimit(RLIMIT_AS, &rl) == 0;
        },
        work);
}

// Whether `work` returned true in a child that runs as an ordinary user
// (as "nobody" when the tests run as root), so that file permissions hold.
inline bool AsOrdinaryUser(const std::function<bool()>& work) {
    return InChild(
        [] {
            if (::geteuid() != 0) return true;
            constexpr id_t kNobody = 65534;
            return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        },
        work);
}

}  // namespace morv::test
