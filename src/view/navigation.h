#pragma once
// What the mouse does in the main view: zoom by wheel and by dragging, pan
// by dragging, fit on double click, selection-mode picking of the current
// slot's elements with the drawing-editor action a click triggers, the
// selection rectangle and the drag of the rotation centre. The handlers only
// change numbers and group state; the render timer shows the result.
//
// Positions are window pixels, origin top left, y down. Buttons: 1 left,
// 2 right, 4 middle; shift keys: 1 Shift, 2 Ctrl, 4 Alt.
#include <cstdint>
#include <vector>

#include "core/editing_choices.h"
#include "core/records.h"
#include "view/view_state.h"

namespace morv {

// One hit record of a selection-mode pass.
struct HitRecord {
    std::vector<uint32_t> names;
    uint32_t minDepth = 0;
    uint32_t maxDepth = 0;
};

struct PickHits {
    bool overflow = false;  // the selection buffer was too small
    std::vector<HitRecord> records;
};

// Reads `count` hit records (the result of leaving selection mode) from a
// selection buffer of `size` entries; a negative count is an overflow.
// Records that would run past the buffer end the walk.
PickHits ParseSelectBuffer(const uint32_t* buffer, std::size_t size, int count);

// Window depth of the rotation-centre handle (z -0.4) as a selection record
// carries it, and whether a record's depth is that one.
bool IsHandleDepth(uint32_t depth);

// Runs one selection-mode frame around a pixel (a region 6 wide, 8 high).
class IPickSource {
public:
    virtual ~IPickSource() = default;
    virtual PickHits PickAt(double x, double y) = 0;
};

// What a click or a selection rectangle does to the group being edited, and
// the window's side effects. The main window forwards these to the group
// operations and the display-list builder.
class IViewActions {
public:
    virtual ~IViewActions() = default;
    // Toggles the element (or its chain) with the pick number; returns the
    // last and first pick numbers toggled (0 and 0 when none).
    virtual void ToggleSelect(int32_t pickNumber, int32_t& last, int32_t& first) = 0;
    virtual void SetOrder(int32_t pickNumber) = 0;
    virtual void SetClosedChainFirstElement(int32_t pickNumber) = 0;
    virtual void MarqueeSelect(const Point3& corner1, const Point3& corner2) = 0;
    virtual void UpdateGroupShape(int slot) = 0;
    virtual void PlotGroup(int slot) = 0;
    // Shows the tool-bar button "scale" pressed or not.
    virtual void ShowScaleButton(bool pressed) = 0;
};

// Acts on the state of the view it navigates (its window, pending pan,
// selection rectangle and rotation centre).
class MainViewNavigator {
public:
    // A click picks in the slot being edited (choices.slot) only; the drawing
    // editor's mode (choices.drawingMode) decides what it does.
    MainViewNavigator(ViewState& view, IViewActions& actions, const EditingChoices& choices)
        : view_(view), actions_(actions), choices_(choices) {}

    // One wheel step at pixel (x, y) of a w x h view: a positive distance
    // shows more of the drawing (height x 1.02), zero or negative less
    // (x 0.98). The drawing point under the cursor stays where it is.
    void WheelMouse(int distance, double x, double y, double w, double h);
    void EnableAutoScale();
    void PressButton(int button, int shift, double x, double y, IPickSource& picker);
    void MovePointer(int button, int shift, double x, double y, double w, double h);
    void ReleaseButton(int button, int shift, double x, double y);

    bool BtnLeft = false, BtnRight = false;
    bool KeyCtrl = false, KeyShift = false, KeyAlt = false;
    bool PanDrag = false, ZoomDrag = false, RotDrag = false;
    double DragX = 0, DragY = 0;
    bool PickHit = false;
    double MarqueeX0 = 0, MarqueeY0 = 0;
    bool PickEnabled = false;
    int32_t CursorIdLast = 0, CursorIdFirst = 0;

private:
    void ReleaseAutoFit();
    void Pick(double x, double y, IPickSource& picker);

    ViewState& view_;
    IViewActions& actions_;
    const EditingChoices& choices_;
};

}  // namespace morv
