#pragma once
// The state the views share with the main window: the ten view colours, the
// display switches, the main view's window and pending pan, the contour
// preview's window, and the per-slot direction arrows
// that the display-list builders collect. One thread; no locks.
#include <array>
#include <cstdint>
#include <vector>

#include "core/records.h"

namespace morv {

// The ten view colours (red in the low byte), loaded from section Color.
extern int32_t ColSDA;     // background
extern int32_t ColHead;    // heading indicator, direction arrows
extern int32_t ColDraw;    // lines and points of colour 0
extern int32_t ColArc;     // arcs of colour 0
extern int32_t ColJump;    // jumps
extern int32_t ColJconst;  // construction jumps
extern int32_t ColWarp;    // warp chords
extern int32_t ColWconst;  // warp arcs
extern int32_t ColAxis;    // axes
extern int32_t ColGrid;    // grid

// Display switches (tool-bar keys in brackets).
extern bool ViewHead;          // ["head"] heading indicator of shape programs
extern bool ViewCline;         // ["cline"] jumps and warps; captured by the lists
extern bool ViewGrid;          // ["grid"]
extern bool ViewAxis;          // ["axis"]
extern bool ViewArrows;        // ["arrow"] direction arrows
extern bool ViewSegNr;         // ["segnr"] segment numbers
extern bool ViewChainNr;       // ["chanr"] chain numbers
extern bool ViewAutoScale;     // ["scale"] fit the view at every frame
extern bool ShowShapeBox;      // "Shape boundary"; captured by the lists
extern bool ShowSelectionBox;  // "Selection boundary"; captured by the lists

// The main view's window in drawing units.
extern double GLAspect;     // width / height of the view in pixels
extern double ViewScale;    // whole visible height
extern double ViewCenterX, ViewCenterY;
extern double ViewLeft, ViewRight, ViewBottom, ViewTop;  // derived each frame
extern double ViewPanX, ViewPanY;  // pending pan in pixels, consumed by the next frame

// The selection rectangle being dragged over a view, in drawing units: each
// view's logic keeps its own (the main view's navigator, the contour
// preview's window).
struct Marquee {
    bool active = false;
    Point3 start, end;
};
// Rotation centre of the drawing editor's Rotate mode.
extern Point3 RotCenter;

// The window of a view with a window of its own (the contour preview, kept
// by the contour dialog's model): the same quantities as the main view's
// above.
struct ViewFrame {
    double aspect = 1;   // width / height of the view in pixels
    double scale = 4.0;  // whole visible height
    double centerX = 0, centerY = 0;
    double left = 0, right = 0, bottom = 0, top = 0;  // derived each frame
    Marquee marquee;  // the selection rectangle being dragged over it
};

// One direction arrow: where it stands and its turn about Z in degrees.
struct SegArrow {
    Point3 pos;
    double angle = 0;
};
// Per slot: entry 0 unused, entry k the arrow of the k-th drawn line, arc or
// point. Empty when the slot has no geometry list.
extern std::array<std::vector<SegArrow>, kSlotCount> SegArrowList;

// Highest pick number of the last group drawn.
extern int32_t MaxElementId;

// Display-list ids.
constexpr uint32_t kListGeometry = 1;  // + slot
constexpr uint32_t kListBoxes = 21;    // + slot
constexpr uint32_t kListHeading = 80;
constexpr uint32_t kListOrigin = 81;
constexpr uint32_t kListArrow = 82;
constexpr uint32_t kListPreview = 83;  // + slot
inline uint32_t GeometryList(int slot) { return kListGeometry + static_cast<uint32_t>(slot); }
inline uint32_t BoxList(int slot) { return kListBoxes + static_cast<uint32_t>(slot); }
inline uint32_t PreviewList(int slot) { return kListPreview + static_cast<uint32_t>(slot); }
// Pick name of a slot's limit boxes.
inline uint32_t BoxName(int slot) { return 20 + static_cast<uint32_t>(slot); }

// The view window after the New command: centre (0, 0), height 4. The view's
// part of ResetSharedState(StateScope::Project).
void ResetViewWindow();
// Every switch and value to its state before the main window opens. The
// view's part of ResetSharedState().
void ResetViewState();

}  // namespace morv
