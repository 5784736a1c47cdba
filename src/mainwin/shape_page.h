#pragma once
// The logic of the main window's "Shape" page: the shape source of the
// current slot ("SDL" program or "CAD" drawing), the ten slot buttons and
// their colours, and the SDL runner that turns the program text into the
// slot's chain after each edit ("Auto") or on "Draw!" ("Man"), over the
// whole text, the text up to the caret or up to the end of the caret's line.
//
// The page's widgets implement IShapePageControls; everything here runs
// headless against a fake of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/editing_choices.h"
#include "core/records.h"
#include "sdl/process_cad.h"

namespace morv {

class IMessageBox;
class IMonotonicClock;

// Colours of the slot buttons (red in the low byte).
inline constexpr int32_t kSlotGreen = 96 + 176 * 256 + 72 * 65536;  // shown / current slot
inline constexpr int32_t kSlotRed = 0x0000FF;                        // hidden, last build failed
inline constexpr int32_t kSlotBlue = 0xFF0000;                       // hidden
inline constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000F);  // no shape

enum RangeOption : int { rgNone = -1, rgFull = 0, rgCaret = 1, rgLine = 2 };
enum ProcessMode : int { pmAuto = 0, pmManual = 1 };

// Help topics of the two panels.
inline constexpr int kHelpSdlPanel = 1010;
inline constexpr int kHelpDrawingPanel = 1012;

// The part of a program that a range runs. caret: the caret's offset in
// text (bytes). Full: all of it; Caret: the text before the caret; Line: the
// text up to the end of the caret's line, its line break excluded; none: "".
std::string RangeText(std::string_view text, int range, std::size_t caret);

// The summary line of a slot: "C:1  O:0  P:0  D:N     10 , 0".
std::string ShapeSummary(const ShapeSlot& slot);

// Whether a user slot holds a shape: a program with a statement, or an
// active drawing.
bool SlotHasShape(const ShapeSlot& slot);

// The colours of one slot's two buttons.
struct SlotButtonColour {
    int32_t selector = kButtonFace;
    int32_t display = kButtonFace;
};

// What the page's logic reads and sets on the page's widgets. Setting an
// option from here only shows it; the logic runs its handler itself.
class IShapePageControls {
public:
    virtual ~IShapePageControls() = default;
    // txtCAD; line ends are CR LF.
    virtual std::string ShapeText() const = 0;
    virtual void SetShapeText(const std::string& text) = 0;
    // The caret's offset in ShapeText(), in bytes.
    virtual std::size_t CaretPos() const = 0;
    virtual void SelectAllShapeText() = 0;
    virtual void FocusShapeText() = 0;
    // txtCSstat.
    virtual void SetSummary(const std::string& text) = 0;
    // Timer1: true (re)starts the 100 ms count, false stops it.
    virtual void EnableTimer(bool on) = 0;
    // The option groups and what they enable.
    virtual void ShowProcessMode(int index) = 0;
    virtual void ShowRange(int index) = 0;
    virtual void SetDrawEnabled(bool on) = 0;    // butDraw
    virtual void SetRangeEnabled(bool on) = 0;   // fraType
    virtual void ShowSource(int index) = 0;      // optsource
    // The panels: the SDL panel with help pane 0 or 1, or the drawing panel.
    virtual void ShowSdlPanel(int helpPane) = 0;
    virtual void ShowDrawingPanel(bool active) = 0;
    virtual void SetSlotColour(int slot, const SlotButtonColour& colour) = 0;
};

// What the page needs of the rest of the program: the main window and the
// drawing editor. The page's widget implements it; tests record it.
class IShapePageHost {
public:
    virtual ~IShapePageHost() = default;
    // How ProcessCAD draws and reports in the main window.
    virtual CadHooks ShapeHooks() = 0;
    virtual void SetStatusText(const std::string& text) = 0;  // the status bar
    virtual void AdjCaption() = 0;                             // window caption after a change
    virtual void NewProject() = 0;                             // File/New (Ctrl+N)
    virtual void ShowTrace() = 0;                              // the variable trace window (Ctrl+T)
    virtual void EnableWizards(bool on) = 0;                   // tool-bar "wiz" and the wizards menu
    // The drawing editor: close its tabs and picking; open an active
    // drawing slot's group for editing; start an empty drawing slot over.
    virtual void CloseDrawingEditor() = 0;
    virtual void OpenDrawing() = 0;
    virtual void RestartDrawing() = 0;
    // Rebuilds a slot's group from its chain after a conversion.
    virtual void ExplodeSlot(int slot) = 0;
};

class ProgramProjectRebuild;

class ShapePageLogic {
public:
    // The page's slot buttons choose choices.slot, the slot being edited.
    ShapePageLogic(IShapePageControls& page, IShapePageHost& host, IMessageBox& box, EditingChoices& choices);

    int Mode() const { return mode_; }
    int Range() const { return range_; }
    bool Running() const { return running_; }

    // ---- SDL runner ----
    // One run of the current slot's program. A run asked for during a run
    // is held and runs after it.
    void RunShapeProgram();
    // The timer's tick: the run, unless typing goes on and the last build
    // took long. A program whose build took more than kQuickBuildMs is built
    // again only when the text has rested for twice as long as that build
    // (kLongestTypingPauseMs at most), so that a slow shape never holds the
    // window at every keystroke; meanwhile the last drawing stays.
    void TimerTick();
    void ScheduleRun();
    void SetProcessMode(int index);
    void SetRange(int index);
    void RestartRunTimer();
    // Key codes and shift masks of the classic keyboard: 27 Esc, 65 A,
    // 70 F, 78 N, 84 T; shift 1 Shift, 2 Ctrl, 4 Alt.
    void ShapeTextKeyUp(int keyCode, int shift);
    // Ctrl+F and "Format".
    void FormatText();

    // ---- shape source and slots ----
    void ChooseSource(int index);
    void PrepsourceSDL();
    void PrepsourceDXF();
    void SetSource(int src);
    void SelectSlot(int index);
    void SetButCol();
    void ToggleSlotDisplay(int index);

    // Stores the text box as the current slot's program when the slot is an
    // SDL slot (a slot change does it; saving a project must do it first).
    void StoreShapeText();

    // The clock that times builds and pauses (the system's steady clock
    // unless a test sets its own).
    void SetClock(const IMonotonicClock& clock) { clock_ = &clock; }
    // How long the text must rest after typing before the next build.
    int64_t TypingPauseMs() const;

    // What File/New leaves on the page, after the records were reset.
    void AfterNew();
    // What an opened project leaves on the page: its lowest valid slot
    // current, selected and shown, every other slot hidden.
    // rebuild: what built the project's programs while it was read; a
    // program it built is shown as built, not run again.
    void AfterProjectOpen(const ProgramProjectRebuild* rebuild = nullptr);

private:
    // The slot being edited.
    ShapeSlot& Current();
    void SelectProcessMode(int index);
    void SelectRange(int index);

    IShapePageControls& page_;
    IShapePageHost& host_;
    IMessageBox& box_;
    EditingChoices& choices_;
    int mode_ = pmAuto;
    int range_ = rgFull;
    int source_ = ssSDL;  // the option shown
    bool running_ = false;
    // While a project opens: the builds its reading made.
    const ProgramProjectRebuild* opened_ = nullptr;
    bool pending_ = false;
    const IMonotonicClock* clock_;
    int64_t lastBuildMs_ = 0;   // how long the last run took
    int64_t lastTouchMs_ = 0;   // when the text was last typed in or clicked
    bool afterTyping_ = false;  // the next tick follows typing
};

// Builds quicker than this run at the first tick after typing.
inline constexpr int64_t kQuickBuildMs = 150;
inline constexpr int64_t kLongestTypingPauseMs = 3000;

}  // namespace morv
