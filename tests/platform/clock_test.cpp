/*
 * Drives timers by hand and records the order in which their callbacks run.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace morv {
namespace {

TEST(ManualTimers, TimeMovesOnlyWhenAdvancedAndCallsComeInTimeOrder) {
    ManualTimers timers;
    std::vector<int> calls;
    timers.After(20, [&] { calls.push_back(20); });
    timers.After(10, [&] {
        calls.push_back(10);
        timers.After(5, [&] { calls.push_back(15); });  // made meanwhile, due on the way
    });
    timers.After(10, [&] { calls.push_back(11); });  // same time: in the order made
    EXPECT_TRUE(calls.empty());
    timers.Advance(9);
    EXPECT_TRUE(calls.empty());
    // 9 + 6 brings the time to 15. The inner timer counts its 5 from the 10 at which its maker
    // ran, so it is due within this same call.
    timers.Advance(6);
    EXPECT_EQ(calls, (std::vector<int>{10, 11, 15}));
    EXPECT_FALSE(timers.Idle());
    timers.Advance(5);
    EXPECT_EQ(calls, (std::vector<int>{10, 11, 15, 20}));
    EXPECT_TRUE(timers.Idle());
}

}  // namespace
}  // namespace morv
