#pragma once
// Every test starts from the program's one reset of shared state
// (ResetSharedState, core/shared_state.h): the main of each test program
// installs a listener that runs it before every test, before the test's
// fixture is built. Fixtures set up only what differs from that state.
namespace morv::test {

// Installs the listener; call after InitGoogleTest.
void StartEveryTestFromReset();

}  // namespace morv::test
