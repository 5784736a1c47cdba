#include "dxf/work_aside.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/tracer.h"

namespace morv {

namespace {

// What the work and the waiting thread share.
struct Shared {
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    bool reported = false;      // the work has reported
    bool firstPending = false;  // its first report is not yet passed on
    bool fresh = false;         // nor its last one
    std::size_t firstDone = 0, firstTotal = 0;
    std::size_t doneCount = 0, total = 0;
    std::exception_ptr error;
};

}  // namespace

void RunAside(const std::function<void(const AsideProgress& report)>& work, const AsideProgress& progress) {
    if (!progress) {
        work(progress);
        return;
    }
    Shared s;
    const std::vector<const char*> names = ErrH.Snapshot();
    auto run = [&] {
        for (const char* name : names) ErrH.Push(name);
        try {
            work([&s](std::size_t done, std::size_t total) {
                const std::lock_guard<std::mutex> lock(s.m);
                if (!s.reported) {
                    s.reported = s.firstPending = true;
                    s.firstDone = done;
                    s.firstTotal = total;
                    s.ended.notify_one();
                    return;
                }
                s.doneCount = done;
                s.total = total;
                s.fresh = true;
            });
        } catch (...) {
            s.error = std::current_exception();
        }
        for (std::size_t k = 0; k < names.size(); ++k) ErrH.Pop();
        const std::lock_guard<std::mutex> lock(s.m);
        s.done = true;
        s.ended.notify_one();
    };
    std::thread worker;
    try {
        worker = std::thread(run);
    } catch (const std::system_error&) {
        work(progress);
        return;
    }
    // The progress hook may throw (the window gone): the work is still
    // waited for, as it uses what the caller holds.
    std::exception_ptr told;
    std::unique_lock<std::mutex> lock(s.m);
    auto pass = [&](std::size_t done, std::size_t total) {
        lock.unlock();
        try {
            progress(done, total);
        } catch (...) {
            told = std::current_exception();
        }
        lock.lock();
    };
    for (;;) {
        s.ended.wait_for(lock, std::chrono::milliseconds(30), [&s] { return s.done || s.firstPending; });
        // The first report is passed on at once, however soon another
        // follows (a small drawing still shows its strip).
        if (s.firstPending && !told) {
            s.firstPending = false;
            pass(s.firstDone, s.firstTotal);
        }
        if (s.fresh && !told) {
            s.fresh = false;
            pass(s.doneCount, s.total);
        }
        if (s.done && ((!s.fresh && !s.firstPending) || told)) break;
    }
    lock.unlock();
    worker.join();
    if (told) std::rethrow_exception(told);
    if (s.error) std::rethrow_exception(s.error);
}

}  // namespace morv
