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

bool ViewHead = false;
bool ViewCline = false;
bool ViewGrid = false;
bool ViewAxis = false;
bool ViewArrows = false;
bool ViewSegNr = false;
bool ViewChainNr = false;
bool ViewAutoScale = false;
bool ShowShapeBox = false;
bool ShowSelectionBox = false;

double GLAspect = 1;
double ViewScale = 4.0;
double ViewCenterX = 0, ViewCenterY = 0;
double ViewLeft = 0, ViewRight = 0, ViewBottom = 0, ViewTop = 0;
double ViewPanX = 0, ViewPanY = 0;

Point3 RotCenter;

std::array<std::vector<SegArrow>, kSlotCount> SegArrowList;
int32_t MaxElementId = 0;

void ResetViewWindow() {
    ViewCenterX = 0;
    ViewCenterY = 0;
    ViewScale = 4.0;
}

void ResetViewState() {
    ColSDA = 0;
    ColHead = kHead;
    ColDraw = ColArc = kWhite;
    ColJump = ColWarp = kRed;
    ColJconst = ColWconst = kBlue;
    ColAxis = kAxis;
    ColGrid = kGrid;
    ViewHead = ViewCline = ViewGrid = ViewAxis = ViewArrows = false;
    ViewSegNr = ViewChainNr = ViewAutoScale = ShowShapeBox = ShowSelectionBox = false;
    GLAspect = 1;
    ResetViewWindow();
    ViewLeft = ViewRight = ViewBottom = ViewTop = 0;
    ViewPanX = ViewPanY = 0;
    RotCenter = Point3{};
    for (auto& l : SegArrowList) l.clear();
    MaxElementId = 0;
}

namespace {
const SharedStateReset kWindowReset(StateScope::Project, ResetViewWindow);
const SharedStateReset kViewReset(StateScope::Everything, ResetViewState);
}  // namespace

}  // namespace morv
