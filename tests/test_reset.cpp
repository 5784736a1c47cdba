#include "test_reset.h"

#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "core/tracer.h"

namespace morv::test {

namespace {

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        ResetSharedState();
        // Error reports of the tests go to the temporary folder, never the
        // working folder.
        ErrH.SetDestination(::testing::TempDir() + "morv-tests-error.log");
    }
};

}  // namespace

void StartEveryTestFromReset() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
}

}  // namespace morv::test
