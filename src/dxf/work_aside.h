#pragma once
// Long work of an import (reading a large file, ordering its elements) done
// on a thread of its own while the thread that asked for it waits: that
// thread only passes the work's progress on, and the window it serves
// (whose events the progress lets run) stays drawn and spends next to
// nothing meanwhile.
#include <cstddef>
#include <functional>

namespace morv {

using AsideProgress = std::function<void(std::size_t done, std::size_t total)>;

// Runs work(report) on a thread of its own and waits for it, handing its
// first report to `progress` on this thread at once, then the last it made
// about every 30 ms and once more when it ends; what it throws is thrown
// here. The work must
// touch nothing this thread or `progress` may use meanwhile, and may not
// call `progress` itself. Without a progress hook, or where no thread can
// be had, the work runs here (and reports straight to `progress`). The work
// starts with this thread's procedure names below its own, so that an
// error it reports names what it was asked by.
void RunAside(const std::function<void(const AsideProgress& report)>& work, const AsideProgress& progress);

}  // namespace morv
