#include "test_reset.h"

#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "core/tracer.h"

namespace morv::test {

namespace {

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        ResetSharedState();
        // Error reports and trace files of the tests go to the temporary
        // folder, never the working folder or the user's data folder.
        ErrH.SetDestination(::testing::TempDir() + "morv-tests-error.log");
        ErrH.SetLogFolder(::testing::TempDir());
    }
};

}  // namespace

void StartEveryTestFromReset() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
}

}  // namespace morv::test
