/*
 * Keeps the ten shared view colours; the same constants serve as starting values and for
 * ResetViewColours, so both agree.
 */
#include "view/view_state.h"

#include "core/shared_state.h"

namespace morv {

namespace {
// The colours of a fresh installation (section Color).
constexpr int32_t kHead = 2139610, kWhite = 16777215, kRed = 255, kBlue = 16711680;
constexpr int32_t kAxis = 5921370, kGrid = 3947580;
}  // namespace

int32_t ColSDA = 0;
int32_t ColHead = kHead;
int32_t ColDraw = kWhite;
int32_t ColArc = kWhite;
int32_t ColJump = kRed;
int32_t ColJconst = kBlue;
int32_t ColWarp = kRed;
int32_t ColWconst = kBlue;
int32_t ColAxis = kAxis;
int32_t ColGrid = kGrid;

void ResetViewColours() {
    ColSDA = 0;
    ColHead = kHead;
    ColDraw = ColArc = kWhite;
    ColJump = ColWarp = kRed;
    ColJconst = ColWconst = kBlue;
    ColAxis = kAxis;
    ColGrid = kGrid;
}

namespace {
// A namespace-scope object, so the reset is registered during static initialisation, without an
// explicit call.
const SharedStateReset kColourReset(StateScope::Everything, ResetViewColours);
}  // namespace

}  // namespace morv
