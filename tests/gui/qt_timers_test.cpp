/*
 * Checks that QtTimers runs callbacks by their delay, not in the order they were asked for, and
 * that destroying the object drops what is pending.
 */
#include "platform/qt/qt_timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui_support.h"

namespace morv::test {
namespace {

TEST(QtTimers, CallInTimeOrderAndDropWhatIsPendingWhenGone) {
    std::vector<int> calls;
    {
        QtTimers timers;
        timers.After(30, [&] { calls.push_back(2); });
        timers.After(5, [&] { calls.push_back(1); });
        WaitFor([&] { return calls.size() == 2; });
        auto gone = std::make_unique<QtTimers>();
        gone->After(5, [&] { calls.push_back(3); });
        gone.reset();
        // Pumping 40 against a delay of 5 leaves a surviving callback time to append 3.
        Pump(40);
    }
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace morv::test
