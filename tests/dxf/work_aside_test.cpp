#include "dxf/work_aside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/tracer.h"

using namespace morv;

namespace {

// Reports k of 40 with a pause between, so that the waiting thread passes
// several of them on.
void Count(const AsideProgress& report) {
    for (std::size_t k = 1; k <= 40; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (report) report(k, 40);
    }
}

}  // namespace

// With a progress hook the work runs on a thread of its own, and the hook
// hears it on the calling thread only, in order, from its first report to
// its last; without one it runs here.
TEST(WorkAside, ProgressIsPassedOnHereEndingWithTheLastReport) {
    const std::thread::id here = std::this_thread::get_id();
    std::thread::id ranOn;
    std::vector<std::pair<std::size_t, std::size_t>> heard;
    bool elsewhere = true;
    RunAside(
        [&](const AsideProgress& report) {
            ranOn = std::this_thread::get_id();
            Count(report);
        },
        [&](std::size_t done, std::size_t total) {
            elsewhere = elsewhere && std::this_thread::get_id() == here;
            heard.emplace_back(done, total);
        });
    EXPECT_NE(ranOn, here);
    EXPECT_TRUE(elsewhere) << "the hook was called on the work's thread";
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), (std::pair<std::size_t, std::size_t>{1, 40}));
    EXPECT_EQ(heard.back(), (std::pair<std::size_t, std::size_t>{40, 40}));
    for (std::size_t k = 1; k < heard.size(); ++k) EXPECT_LT(heard[k - 1].first, heard[k].first);

    RunAside(
        [&](const AsideProgress& report) {
            ranOn = std::this_thread::get_id();
            EXPECT_FALSE(report);
        },
        {});
    EXPECT_EQ(ranOn, here);
}

// What the work throws comes out here, naming the procedures that asked
// for it below the work's own; a hook that throws still waits for the work
// (which uses what its caller holds) before its error comes out.
TEST(WorkAside, ErrorsOfTheWorkAndOfTheHookComeOutHereOnceTheWorkHasEnded) {
    const AsideProgress hook = [](std::size_t, std::size_t) {};
    try {
        MORV_TRACE("OpenDXFfile");
        RunAside(
            [](const AsideProgress&) {
                MORV_TRACE("NormalizeChain");
                Fail(err::OutOfMemory, "Too many elements to order");
            },
            hook);
        ADD_FAILURE() << "nothing thrown";
    } catch (const MorvError& e) {
        EXPECT_EQ(e.Number(), err::OutOfMemory);
        EXPECT_EQ(e.Description(), "Too many elements to order");
        ASSERT_EQ(e.Stack().size(), 2u);
        EXPECT_EQ(std::string(e.Stack()[0]), "OpenDXFfile");
        EXPECT_EQ(std::string(e.Stack()[1]), "NormalizeChain");
    }
    EXPECT_EQ(ErrH.Count(), 0);
    EXPECT_THROW(RunAside([](const AsideProgress&) { throw std::bad_alloc(); }, hook), std::bad_alloc);

    std::atomic<bool> ended = false;
    try {
        RunAside(
            [&](const AsideProgress& report) {
                Count(report);
                ended = true;
            },
            [](std::size_t, std::size_t) { throw std::runtime_error("window gone"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "window gone");
        EXPECT_TRUE(ended);
    }
}
