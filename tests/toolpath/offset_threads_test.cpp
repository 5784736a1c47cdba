// Offset engines on several threads at once: each engine's answers are those
// it gives alone, and each thread's procedure names are its own. The test
// command also runs this program built with ThreadSanitizer, which reports
// any state two engines share.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/tracer.h"
#include "test_chains.h"
#include "toolpath/offset_answer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"

namespace morv {
namespace {

struct Case {
    ElementList source;
    double toolDia;
    CompSideCode side;
};

// The engine's answer as digits, or the failure's text and the procedure
// it names.
std::vector<double> Answer(const Case& c) {
    OffsetEngine en;
    try {
        return test::OutcomeDigits(en.Offset({test::Chain(c.source, true)}, {Decimal(c.toolDia), c.side, Decimal(50)}));
    } catch (const MorvError& e) {
        return test::FailureDigits(e.Description() + " in " +
                                   (e.Stack().empty() ? std::string("?") : std::string(e.Stack().back())));
    }
}

// Random closed shapes (waves with shallow arcs, some folding at the larger
// tool), inward and outward, and a shape that touches itself.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    std::mt19937 rng(2024);
    for (int k = 0; k < 6; ++k) {
        const ElementList source = test::RandomClosedShape(rng, 40 + 30 * k);
        for (double dia : {1.3, 9.0})
            for (CompSideCode side : {csOut, csIn}) cases.push_back({source, dia, side});
    }
    // A square with a slit to its middle: its sides touch along the slit.
    ElementList slit = {test::Line(0, 0, 0, 10), test::Line(0, 10, 10, 10), test::Line(10, 10, 10, 0),
                        test::Line(10, 0, 5, 0), test::Line(5, 0, 5, 5),    test::Line(5, 5, 5, 0),
                        test::Line(5, 0, 0, 0)};
    for (CompSideCode side : {csOut, csIn}) cases.push_back({slit, 1.0, side});
    return cases;
}

TEST(OffsetThreads, EnginesOnSeveralThreadsGiveTheAnswersOfOne) {
    const std::vector<Case> cases = Cases();
    std::vector<std::vector<double>> alone;
    for (const Case& c : cases) alone.push_back(Answer(c));
    // (Most of them offsets, not refusals: the engines do their work.)
    int offsets = 0;
    for (const std::vector<double>& a : alone) offsets += !a.empty() && a[0] == -1e300 && a.size() > 100;
    EXPECT_GE(offsets, 20);

    // Four threads, each through every case from its own starting point, so
    // that different outlines are offset at the same moment.
    constexpr int kThreads = 4;
    std::vector<std::vector<std::vector<double>>> got(kThreads, std::vector<std::vector<double>>(cases.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const std::size_t i = (k + static_cast<std::size_t>(t) * cases.size() / kThreads) % cases.size();
                got[static_cast<std::size_t>(t)][i] = Answer(cases[i]);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(t)][i], alone[i]) << "thread " << t << ", case " << i;
}

TEST(OffsetThreads, EachThreadHasItsOwnProcedureNames) {
    MORV_TRACE("WindowCommand");
    std::atomic<int> ready = 0;
    std::vector<std::string> seen(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            // Deeper than the first room for names, so that the stack grows
            // while the other threads push and pop.
            std::vector<std::string> names;
            for (int k = 0; k < 100; ++k) names.push_back("Step" + std::to_string(t) + "_" + std::to_string(k));
            for (const std::string& n : names) ErrH.Push(n.c_str());
            ++ready;
            while (ready.load() < 3) std::this_thread::yield();
            try {
                Fail(err::InvalidArgument, "bad value");
            } catch (const MorvError& e) {
                seen[static_cast<std::size_t>(t)] =
                    std::to_string(e.Stack().size()) + " " + e.Stack().front() + " " + e.Stack().back();
            }
            for (std::size_t k = 0; k < names.size(); ++k) ErrH.Pop();
            EXPECT_EQ(ErrH.Count(), 0);
            EXPECT_EQ(ErrH.CurrentProcedure(), "");
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(seen[static_cast<std::size_t>(t)],
                  "100 Step" + std::to_string(t) + "_0 Step" + std::to_string(t) + "_99");
    // This thread's stack is as it was.
    EXPECT_EQ(ErrH.Count(), 1);
    EXPECT_EQ(ErrH.CurrentProcedure(), "WindowCommand");
}

}  // namespace
}  // namespace morv
