// The main of the test programs without windows.
#include <gtest/gtest.h>

#include "test_reset.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    morv::test::StartEveryTestFromReset();
    return RUN_ALL_TESTS();
}
