#pragma once
// The records every subsystem works on: points, chain elements, the chains
// of a group, shape slots and machining-queue entries. All are plain values:
// copying one copies everything it holds. Every record starts at its reset
// values when constructed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;  // carried along, never computed, never saved
    bool operator==(const Point3&) const = default;
};

// Code of ChainElement::jumpflag.
enum JumpFlag : int16_t {
    jfNone = 0,   // no suffix
    jfAt = 1,     // "@": the pen-up element does not end the sub-chain
    jfBang = 2,   // "!": a drawn closing element back to the sub-chain start
    jfClose = 3,  // "&": closing element ending where the sub-chain's pen-up began
};

// What an element of a cut is (ChainElement::leadkind).
enum LeadKind : int16_t {
    lkContour = 0,  // the shape itself (or its run-out, for leads on the shape)
    lkLeadIn = 1,
    lkLeadOut = 2,
};

// Where an element lies in a pocket's passes (ChainElement::passkind).
enum PassKind : int16_t {
    pkNone = 0,   // not a pocket pass
    pkFirst = 1,  // the outermost pass
    pkLater = 2,  // a later pass, or the link to it
    pkLast = 3,   // the last element of the last pass
};

// One line, arc or point of a chain. A point is a straight cutting element
// whose start and end coincide.
struct ChainElement {
    bool skip = false;      // dead element: kept but ignored
    bool cut = false;       // cutting move (false: a jump)
    bool isline = false;    // straight line or point (false: arc)
    bool selected = false;  // selected in the drawing editor
    bool compsw = false;    // switches cutter compensation on/off
    int32_t color = 0;      // blue*65536 + green*256 + red; 0 = view default
    int16_t leadkind = lkContour;  // LeadKind
    int16_t jumpflag = 0;   // JumpFlag
    int16_t passkind = pkNone;     // PassKind
    int16_t spare1 = 0;
    int16_t feedpct = 0;    // 0 and 100 both mean unchanged
    int16_t spare2 = 0;
    int16_t speedpct = 0;   // 0 and 100 both mean unchanged
    Point3 p1;              // start
    Point3 p2;              // end
    Point3 center;          // arc centre
    double sweep = 0;       // degrees, positive clockwise; +360 full circle
    double elelen = 0;      // element length
    int32_t pickid = 0;     // pick number in the views

    bool operator==(const ChainElement&) const = default;
};

using ElementList = std::vector<ChainElement>;

// One chain of a group.
struct GroupChain {
    Point3 pt1;
    Point3 pt2;
    double chainlen = 0;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    int16_t hand = 0;       // +1 or -1 (0 counts as +1)
    int16_t cutorder = 0;   // 1 first, 2 any, 3 last (0 counts as 2)
    bool closed = false;
    bool pocketres = false;
    int16_t kind = 0;       // 0 open, 1 closed, 2 full circle, 3 point
    ElementList elements;
    std::vector<double> tabs;
    std::vector<int32_t> gco;
    std::vector<int32_t> gci;
    int16_t offres = 0;
    bool selected = false;

    bool operator==(const GroupChain&) const = default;
};

using Group = std::vector<GroupChain>;

enum SlotSource : int16_t { ssSDL = 0, ssCAD = 1 };

// One shape slot.
struct ShapeSlot {
    int16_t source = ssSDL;
    int16_t hand = 0;  // 0 or 1
    bool active = false;
    bool editdisp = false;
    bool display = false;
    bool tabdisp = false;
    bool hasgeom = false;
    double heading = 90;
    double endx = 0, endy = 0;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    int32_t nclosed = 0;
    int32_t nopen = 0;
    int32_t npoints = 0;
    int32_t nsegs = 0;
    int16_t result = 0;
    std::string sdltext;
    Group grp;
    double cutminx = 0, cutminy = 0, cutmaxx = 0, cutmaxy = 0;
    double selminx = 0, selminy = 0, selmaxx = 0, selmaxy = 0;
    std::string tdia;
    std::string zdepth;
    std::string zstep;
    int32_t add2mq = 0;
    int32_t pbutton = 0;
    int32_t drawman = 0;
    ElementList chain;

    bool operator==(const ShapeSlot&) const = default;
};

// The result of a slot without a group (not a program's error).
constexpr int16_t kResultNoGroup = 4;

// Whether the slot is a shape program whose last build failed: its result
// is its program's error. Nothing may be machined from such a slot while
// its text fails.
bool FailingProgram(const ShapeSlot& slot);

constexpr int kSlotCount = 11;      // slots 0..9 for the user, 10 spare
constexpr int kUserSlotCount = 10;
constexpr int kQueueSize = 101;

// Operation type of a queue entry: the index of the operation button.
enum OpType : int16_t {
    opOffsetOut = 0,
    opOffsetIn = 1,
    opContour = 2,
    opDrillStd = 3,
    opDrillDwell = 4,
    opDrillPeck = 5,
    opDrillRapidPk = 6,
    opPosPause = 7,
    op4thAxis = 8,
    opCenterLineA = 9,
    opOffset = 10,
    opThreadMill = 11,
    opGearCut = 12,
    opTapHead = 13,
    opSpline = 14,
};
constexpr int kOpTypeCount = 15;

// Caption of the operation button of each type.
const char* OpButtonCaption(int op);
// Queue list text of each type, fourteen characters; empty for types that
// have none.
const char* OpListText(int op);
// Whether an entry of this type produces G-code.
bool OpWritesGcode(int op);
// The queue list line of an entry of a type that writes no G-code (offset,
// tap head, spline): its caption and " (no G-code)".
std::string NoGcodeLineText(int op);

// One machining-queue entry.
struct MQEntry {
    bool selected = false;
    int16_t selop = 0;
    int16_t pshape = 0;
    double tooldia = 0;
    int16_t milltype = 0;
    double ztop = 0;
    double depth = 0;
    double step = 0;
    int16_t StepType = 0;
    double retract = 0;
    double time = 0;
    double stepover = 0;
    double liloseg = 0;
    int16_t lilocompstrat = 0;
    int16_t lilopos = 0;
    int16_t multistrat = 0;
    double stockleave = 0;
    int16_t toolnr = 0;
    std::string ToolDesc;
    bool tmetric = false;
    double speed = 0;
    double feed = 0;
    double Plunge = 0;
    bool Flood = false;
    bool Mist = false;
    double scaleaxisunits = 0;
    double scalestockdia = 0;
    double scaleratio1 = 0;
    double scaleratio2 = 0;
    bool ScaleLockAspect = false;
    bool PAenable = false;
    double PAangle = 0;
    double PAdist = 0;
    double PAfeed = 0;
    double CLnsteps = 0;
    double CLstepsize = 0;
    double CLfinalstep = 0;
    bool Bidirection = false;
    bool CLactiveramp = false;
    double CLrampdist = 0;
    bool CLactivetabs = false;
    int16_t CLnrtabs = 0;
    double CLtablen = 0;
    double CLtabheight = 0;
    double CLtabfeedpct = 0;
    bool CLactiveoffset = false;
    int16_t CLoffside = 0;
    double CLoffsetallow = 0;
    bool CLactivepocket = false;
    int16_t CLpocketdir = 0;
    double CLpocketallow = 0;
    bool spareflag = false;
    int16_t ThreadType = 0;
    double sparenum = 0;
    double ThreadMinDia = 0;
    double ThreadMajDia = 0;
    bool GeomSrc = false;
    Group grp;

    bool operator==(const MQEntry&) const = default;
};

// A thread milling entry's type (CLoffside: 0 internal, 1 external) and hand
// (CLpocketdir: 0 right, 1 left) as one number, side + 2 x hand, kept in
// sparenum: the project file saves sparenum, not those two fields, and a
// reader that knows nothing of the code reads the file all the same.
double ThreadOptionsCode(int side, int hand);
// Sets a thread milling entry's CLoffside and CLpocketdir from its sparenum
// when it holds such a code; leaves every other entry as it is.
void RestoreThreadOptions(MQEntry& e);

using SlotTable = std::array<ShapeSlot, kSlotCount>;
using Queue = std::array<MQEntry, kQueueSize>;

// Returns every slot to its reset values: heading 90 in the user's slots,
// 0 in the spare slot; slot 0 is displayed.
void ResetSlots(SlotTable& slots);
// Returns every queue entry to its reset values.
void ResetQueue(Queue& q);

}  // namespace morv
