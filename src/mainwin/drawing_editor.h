#pragma once
// The drawing editor of a "CAD" slot: opening a DXF drawing into the current
// slot with its import filter (element kinds, layers, scale), the editor's
// tabs and modes, and the selection and chain commands on the group being
// edited (Cgrp). Plain logic: the drawing panel reads the state below after
// each call and shows it; the status bar, the undo button and the replot go
// through the group-editor host (groups/group_host.h).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/editing_choices.h"
#include "dxf/dxf_model.h"
#include "dxf/normalize.h"
#include "groups/chain_measures.h"

namespace morv {

class ISettingsStore;
class IMessageBox;
class IOffsetProgress;
struct ViewState;

// Element-kind boxes of the import filter, in mask order.
enum KindBox : int { kbLines, kbArcs, kbPoints, kbCircles, kbCircleAsPoint, kbCircleWithPoint, kbArcWithPoint };
inline constexpr int kKindBoxes = 7;
// States of a kind box.
enum BoxState : int { bsUnchecked = 0, bsChecked = 1, bsGrey = 2 };

// Tabs of the editor (the index of each tab button).
enum EditorTab : int {
    tabOrigin = 0, tabModify = 1, tabOffset = 2, tabArrange = 3, tabText = 4, tabNest = 5, tabManage = 6,
    tabNone = 10,
};

// The drawing slot's stage: empty (import buttons), filtering (the import
// filter), editing (the tabs).
enum DrawingStage : int { dsEmpty, dsFiltering, dsEditing };

// Text of the scale for "File is Metric": 1/25.4 to 15 significant digits.
inline constexpr const char* kMetricFileScale = "0.0393700787401575";

// Copies above this many ask before nesting.
inline constexpr double kNestAskCopies = 10000;
// Nests that would hold more elements than this are refused.
inline constexpr double kNestMaxElements = 20e6;

// The limits of the elements of a group (of its selected elements only with
// `selectedOnly`), arcs by their true extent.
Limits GroupLimits(const Group& group, bool selectedOnly);

// The next value of the move increment's and the rotation angle's cycles.
std::string NextMoveIncrement(const std::string& text);
std::string NextRotationAngle(const std::string& text);

// The message refusing the drawing at path: the file, its size, and why.
std::string DrawingRefusalText(const std::string& path, const std::string& reason);

// An offset's refusal of a chain, naming it: its number as the view shows
// it (counted from 1) and where it starts, in place of "a chain" in message.
std::string NamingChain(const std::string& message, const Group& group, const Point3& start);

// The element-kind mask of the boxes: only checked boxes count; the centre
// point boxes count only under a checked "Circles" or "Arcs".
int32_t KindMask(const std::array<int, kKindBoxes>& boxes);

// What the drawing editor reaches of its window beyond the group model's
// host (groups/group_host.h). The window implements it; tests record it.
class IDrawingEditorWindow {
public:
    virtual ~IDrawingEditorWindow() = default;
    // The tool-bar button "arrow" (direction arrows): whether it shows
    // pressed, and showing it pressed or not (the view's arrows switch is
    // set by the editor).
    virtual bool ArrowButtonPressed() const = 0;
    virtual void ShowArrowButton(bool pressed) = 0;
    // Blinks the status bar (a refused command's message).
    virtual void FlashStatus() = 0;
    // The text tool starts again: start point (0, 0), no text.
    virtual void ResetTextPlacement() = 0;
};

class DrawingEditor {
public:
    // settings: Options Metric, DXFCOU, DXFjoin, DXFremove and Setup
    // RecentDXFFile. May be null (defaults, nothing remembered). view: the
    // main view's state, whose boundary boxes, arrows, chain numbers and
    // rotation centre the editor sets. The editor works on the slot being
    // edited, choices.slot, and keeps its mode in choices.drawingMode, which
    // the view and the group model follow.
    DrawingEditor(ISettingsStore* settings, IDrawingEditorWindow& window, ViewState& view, EditingChoices& choices);

    // --- import filter ---
    // Reads the drawing at path into the current slot and shows the filter
    // with every kind box reset, every layer on and no scaling. A file that
    // is not a drawing it can read (missing, too large, too many entities,
    // no ASCII drawing) is refused with a plain message and false; nothing
    // changes then. Other failures throw MorvError.
    bool Open(const std::string& path);
    // A kind box set by the user (bsChecked or bsUnchecked); its coupled boxes
    // follow, then the drawing is rebuilt.
    void SetKind(int box, int state);
    // A layer's check box.
    void SetLayer(int item, bool on);
    // The scale options: 0 "No scaling", 1 "File is Inch"/"File is Metric",
    // 2 "Custom".
    void SetScaleOption(int option);
    // The custom scale text. A text that is not a number greater than 0 is
    // refused with a status message and the drawing stays as it was.
    void SetScaleText(const std::string& text);
    // "Next": hands the filtered drawing to the tabs.
    void Next();
    // "Restart": back to the empty slot.
    void Restart();
    // The "Restart" button: over a drawing it asks first; No keeps it.
    void RestartAsked();
    // "Create Text" of an empty slot: the slot becomes a drawing slot and
    // the editor opens on its "Text" tab.
    void CreateText();
    // The drawing panel gives way to the program panel, or the slot changes
    // source: no tab, no picking, nothing replotted (the current slot may
    // not be a drawing any more).
    void Close();

    // Several filter changes as one: rebuilds run once, at the end.
    void BeginBurst() { ++burst_; }
    void EndBurst();

    // --- tabs and modes ---
    // The editor's mode (DXFEditMode), dmNone while it has none.
    int Mode() const { return choices_.drawingMode; }
    void SelectTab(int tab);
    void SetMode(int mode);
    void SetSelectionKind(int kind);
    void SetModifyOption(int option);  // 0 Delete, 1 Add, 2 Scale, 3 Reflow
    void SetManageOption(int option);  // 0 Direction, 1 Order
    void SetPickGranularity(int mode);  // 0 elements, 1 chains

    // --- selection ---
    void Select(int mode);                   // the "Select" buttons 0..7
    // The check boxes "Shape boundary" (0) and "Selection boundary" (1):
    // the view draws the slot's or the selection's limits box.
    void SetBoundaryBox(int box, bool on);
    void KeepSelection(bool keep);           // "Keep Selection" / "Remove Selection"
    void Pick(int32_t pickId, bool alt);     // a click on an element in the view
    void Marquee(const Point3& a, const Point3& b);

    // --- chain modification ---
    void CloseChains();      // "Close Chain Element"
    void AddCenterPoints();  // "Points at center of all or selected Arcs/Circles"
    void ReverseChains();    // "Reverse Cut Direction"
    void SetOrderOption(int option);  // 0 First, 1 Any, 2 Last Group
    void SetAllToAny();      // "Set All to Any"

    void Undo();

    // --- scale, flip, move and rotate ---
    // "Apply factor" (0) with the factor text, "Flip Horiz." (1),
    // "Flip Vert." (2), "Flip Both." (3).
    void ScaleOrFlip(int index);
    void Move(int direction);  // 0 up, 1 down, 2 left, 3 right
    void CycleMoveIncrement() { moveIncText = NextMoveIncrement(moveIncText); }
    void SetAnchor(int index);  // 0 TL, 1 TR, 2 Center, 3 BL, 4 BR
    void Rotate(bool clockwise);
    void CycleRotationAngle() { rotAngleText = NextRotationAngle(rotAngleText); }
    void SetArrangeOption(int option);  // 0 Move, 1 Rotate, 2 Pull from, 3 Push to

    // --- origin ---
    // A press on an origin button: index 0 to 5, mouse button 1 left / 2
    // right, ctrl for the selection boundary.
    void SetOrigin(int index, int button, bool ctrl);
    // The notice for a group without chains, then Restart.
    void NoElements();

    // --- offset and pocket ---
    void PressSide(int side, bool ctrl, bool alt);  // before the side becomes the chosen one
    void ApplyOffset(bool keep);                    // "Offset"; keep: Shift held

    // --- nesting ---
    void ResetNest();
    void Nest();

    // --- slots ---
    void ImportShape();            // "Import Shape"
    void ChooseSlot(int index);    // a slot button
    void SetLoadSelected(bool on); // the check box of the slot strip

    // Message boxes (may be null: none shown, answers Yes).
    void SetMessageBox(IMessageBox* box) { box_ = box; }
    // Receives the progress of long offset searches; may be null.
    IOffsetProgress* offsetProgress = nullptr;
    // Whether a drawing import or an offset is running.
    bool Busy() const { return busy_; }
    // The unit of the lengths typed on the panels: the program's.
    std::string LengthUnit() const;

    // --- state the panel shows ---
    DrawingStage stage = dsEmpty;
    std::array<int, kKindBoxes> kinds{};
    std::vector<std::pair<std::string, bool>> layers;
    int scaleOption = 0;
    std::string scaleText = "1";
    bool scaleTextEnabled = false;
    std::string fileIsCaption = "File is Metric";
    bool nextEnabled = false;
    DxfReport report;  // warnings of the last file read and rebuild
    int tab = tabNone;
    int modifyOption = 0;
    int manageOption = 0;
    int orderOption = 0;
    bool shapeBoxChecked = false;
    bool selectionBoxChecked = true;
    bool selectionEnabled = false;
    bool selectFrameShown = false;
    bool granularityShown = false;
    int pickGranularity = 0;  // 0 elements, 1 whole chains
    int savedArrowState = 0;  // the "arrow" button on entering Direction mode
    int32_t cursorFirst = 0, cursorLast = 0;
    NormalizeProgress progress;  // progress of reading and of the rebuild; may be empty
    // Scale and arrange.
    std::string factorText = "1";
    std::string moveIncText = "0.1";
    std::string rotAngleText = "10";
    Point3 rotBoxMin, rotBoxMax;  // the box the anchor buttons took
    int arrangeOption = 0;
    int arrangeSubPanel = 0;  // 0 move, 1 rotate, 2 slot strip
    bool arrangeOptionsShown = true;
    std::string arrangeCaption = "Arrange";
    // Origin.
    std::string originX, originY;
    // Offset.
    std::string offsetDiaText;
    std::string stepoverText = "50";
    int offsetSide = 0;
    int pocketDirection = 0;  // PocketDirection: 0 "In to Out", 1 "Out to In"
    int offsetStage = 0;
    bool stageOptionsShown = false;
    bool stepoverShown = false;
    // Nest.
    std::string nestRows = "1", nestCols = "1", nestRowGap = "0", nestColGap = "0", nestSkew = "0";
    int nestSkewOption = 0;  // 0 Col, 1 Row
    // Slot strip.
    std::array<bool, 10> slotEnabled{};
    bool loadSelected = false;
    bool loadSelectedShown = false;
    std::string loadSelectedCaption;
    bool importShapePending = false;

private:
    void Rebuild();
    // The scale option and text set and the drawing rebuilt at them; a
    // scale that makes its coordinates too large is refused.
    void RebuildAtScale(int option, const std::string& text);
    void Refresh();
    // The view's limits boxes as the two check boxes say.
    void ShowBoundaryBoxes();
    // Pushes undo and runs op on the selection when count >= 1, else on all.
    template <class Op>
    void ScopedCommand(const char* desc, int32_t count, Op op);

    // The slot being edited.
    ShapeSlot& Current();
    // Cgrp recomputed, stored into the slot being edited and replotted.
    void ShowGroup();
    void RebuildThroughFlatChain();
    bool RequireElements();
    void Refuse(const std::string& message);
    void PrepareSlotStrip();
    Group GroupOfSlot(int slot);
    void LoadSlot(int index);

    ISettingsStore* settings_;
    IDrawingEditorWindow& window_;
    ViewState& view_;
    EditingChoices& choices_;
    IMessageBox* box_ = nullptr;
    bool busy_ = false;
    int burst_ = 0;
    bool pending_ = false;
};

}  // namespace morv
