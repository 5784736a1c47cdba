#pragma once
// The ten view colours, settings the whole program shares, and the state of
// a view (its switches, window, pending pan, selection rectangle, rotation
// centre and the per-slot direction arrows the display-list builders
// collect), which each view keeps for itself. One thread; no locks.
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

// The selection rectangle being dragged over a view, in drawing units.
struct Marquee {
    bool active = false;
    Point3 start, end;
};

// One direction arrow: where it stands and its turn about Z in degrees.
struct SegArrow {
    Point3 pos;
    double angle = 0;
};
// Per slot: entry 0 unused, entry k the arrow of the k-th drawn line, arc or
// point. Empty when the slot has no geometry list.
using SlotArrows = std::array<std::vector<SegArrow>, kSlotCount>;

// The state of one view: the main view's, kept by its widget, or the
// contour preview's, kept by the contour dialog's model. Each view has its
// own; nothing of one changes the other.
struct ViewState {
    // Display switches (the main view's tool-bar keys in brackets).
    bool head = false;          // ["head"] heading indicator of shape programs
    bool cline = false;         // ["cline"] jumps and warps; captured by the lists
    bool grid = false;          // ["grid"]
    bool axis = false;          // ["axis"]
    bool arrows = false;        // ["arrow"] direction arrows
    bool segNr = false;         // ["segnr"] segment numbers
    bool chainNr = false;       // ["chanr"] chain numbers
    bool autoScale = false;     // ["scale"] fit the view at every frame
    bool shapeBox = false;      // "Shape boundary"; captured by the lists
    bool selectionBox = false;  // "Selection boundary"; captured by the lists

    // The window in drawing units.
    double aspect = 1;   // width / height of the view in pixels
    double scale = 4.0;  // whole visible height
    double centerX = 0, centerY = 0;
    double left = 0, right = 0, bottom = 0, top = 0;  // derived each frame
    double panX = 0, panY = 0;  // pending pan in pixels, consumed by the next frame

    Marquee marquee;  // the selection rectangle being dragged over it
    Point3 rotCenter;  // rotation centre of the drawing editor's Rotate mode

    // The direction arrows the display-list builders collect per slot.
    SlotArrows segArrows;
    // Highest pick number of the last group drawn.
    int32_t maxElementId = 0;

    // Takes the display switches of another view.
    void TakeSwitches(const ViewState& other) {
        head = other.head;
        cline = other.cline;
        grid = other.grid;
        axis = other.axis;
        arrows = other.arrows;
        segNr = other.segNr;
        chainNr = other.chainNr;
        autoScale = other.autoScale;
        shapeBox = other.shapeBox;
        selectionBox = other.selectionBox;
    }

    // The window after the New command: centre (0, 0), height 4.
    void ResetWindow() {
        centerX = centerY = 0;
        scale = 4.0;
    }
};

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

// The view colours as a fresh installation has them. Part of
// ResetSharedState().
void ResetViewColours();

}  // namespace morv
