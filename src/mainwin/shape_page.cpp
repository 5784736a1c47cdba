/*
 * Turns edits, option clicks and timer ticks on the shape page into builds of one slot, the one
 * `choices_.slot` names. Program text lives in the text box while its slot is current and is
 * copied to the slot's `sdltext` on a slot change, so the box must be stored before the slot index
 * moves and refilled before a run. Typing only restarts a timer; its tick leads to the runner,
 * which reads the box, builds the chosen range and updates the summary. Source and slot changes
 * are refused during a build, while further run requests collapse into one that follows it.
 */
#include "mainwin/shape_page.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "groups/undo_stack.h"
#include "platform/clock.h"
#include "mainwin/project_rebuild.h"
#include "mainwin/shape_format.h"
#include "ops/tool_input.h"
#include "platform/message_box.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_text.h"

namespace morv {

namespace {

// Key codes and shift masks of the key handlers.
constexpr int kKeyEsc = 27, kKeyA = 65, kKeyF = 70, kKeyN = 78, kKeyT = 84;
// Compared for equality with the whole shift mask, so Ctrl+Shift or Ctrl+Alt with the same letter
// triggers none of the commands.
constexpr int kCtrl = 2;

}  // namespace

// A caret beyond the text is clamped to its end, which keeps `substr` and the search in range. For
// "AB\r\nCD" with the caret at 1, Caret gives "A" and Line gives "AB"; with the caret at 5, Line
// finds no further line end and gives the whole text. Both partial ranges start at the beginning
// of the program, never at the caret's line.
std::string RangeText(std::string_view text, int range, std::size_t caret) {
    caret = std::min(caret, text.size());
    switch (range) {
        case rgFull:
            return std::string(text);
        case rgCaret:
            return std::string(text.substr(0, caret));
        case rgLine: {
            std::size_t end = text.find_first_of("\r\n", caret);
            return std::string(text.substr(0, end == std::string_view::npos ? text.size() : end));
        }
        default:
            return {};
    }
}

std::string ShapeSummary(const ShapeSlot& s) {
    std::string line = "C:" + std::to_string(s.nclosed) + "  O:" + std::to_string(s.nopen) +
                       "  P:" + std::to_string(s.npoints);
    // The D field appears only when something was counted; otherwise blanks hold its place. Note
    // the sense: `hasgeom` set gives "D:N", clear gives "D:Y".
    if (s.nclosed > 0 || s.nopen > 0) line += s.hasgeom ? "  D:N" : "  D:Y";
    else line += "        ";
    line += "     ";
    line += BoxNumberText(RoundHalfEven(s.endx, 4)) + " , " + BoxNumberText(RoundHalfEven(s.endy, 4));
    return line;
}

// An SDL slot is judged by its stored text and not by `active`; the text box is not consulted, so
// the answer for the current slot rests on what `sdltext` holds.
bool SlotHasShape(const ShapeSlot& s) {
    if (s.source == ssSDL) return !CleanShape(s.sdltext).empty();
    return s.active;
}

namespace {
const SteadyClock kSteadyClock;
}  // namespace

ShapePageLogic::ShapePageLogic(IShapePageControls& page, IShapePageHost& host, IMessageBox& box,
                               EditingChoices& choices)
    : page_(page), host_(host), box_(box), choices_(choices), clock_(&kSteadyClock) {}

// The slot is looked up on each call and the index is not checked here. A reference taken earlier
// keeps naming the old slot after `choices_.slot` changes, which SelectSlot relies on.
ShapeSlot& ShapePageLogic::Current() { return ShapeSlots[static_cast<std::size_t>(choices_.slot)]; }

// ---------------------------------------------------------------- runner

int64_t ShapePageLogic::TypingPauseMs() const {
    // A last build of 150 ms or less gives no pause, 400 ms gives 800 ms, and 2000 ms gives 3000
    // ms because the doubled 4000 is capped.
    if (lastBuildMs_ <= kQuickBuildMs) return 0;
    return std::min(2 * lastBuildMs_, kLongestTypingPauseMs);
}

void ShapePageLogic::TimerTick() {
    // During a run the wait is skipped on purpose: the call goes on to RunShapeProgram, which
    // records the request as pending.
    if (afterTyping_ && !running_ && clock_->Milliseconds() - lastTouchMs_ < TypingPauseMs()) {
        page_.EnableTimer(true);  // look again at the next tick
        return;
    }
    RunShapeProgram();
}

void ShapePageLogic::RunShapeProgram() {
    MORV_TRACE("Timer1_Timer");
    // The timer is stopped first, so one request gives one run; whatever needs another has to
    // start it again.
    page_.EnableTimer(false);
    if (running_) {
        // The parser let the timer's event through: run once this run is done.
        pending_ = true;
        return;
    }
    RunCommand([&] {
        if (Current().source != ssSDL) {
            page_.SetSummary("");
            return;
        }
        if (range_ != rgNone) {
            const std::string text = RangeText(page_.ShapeText(), range_, page_.CaretPos());
            running_ = true;
            afterTyping_ = false;
            const int64_t start = clock_->Milliseconds();
            // The destructor ends the run on every way out, an exception included. If `running_`
            // stayed set, each later request would only be marked pending and slot changes would
            // be refused.
            struct Done {
                ShapePageLogic& page;
                int64_t start;
                ~Done() {
                    page.running_ = false;
                    page.lastBuildMs_ = page.clock_->Milliseconds() - start;
                }
            } done{*this, start};
            // The build made while the project was read is reused only if its text equals the text
            // of the chosen range. A range that cuts the program short therefore normally goes
            // through ProcessCAD.
            const BuiltProgram* built = opened_ ? opened_->Built(choices_.slot) : nullptr;
            if (built && built->text == text) ShowBuiltShape(choices_.slot, built->construction, host_.ShapeHooks());
            else ProcessCAD(text, choices_.slot, host_.ShapeHooks());
        }
        page_.SetSummary(ShapeSummary(Current()));
        // A program can switch the page to manual itself. SelectProcessMode does nothing if manual
        // is already on, so later manual runs do not repeat the switch.
        if (Current().drawman == 1) SelectProcessMode(pmManual);
    });
    // The held request goes through the timer instead of a direct call, so runs never nest, and
    // several requests made during one run cost a single further run.
    if (pending_) {
        pending_ = false;
        page_.EnableTimer(true);
    }
}

void ShapePageLogic::ScheduleRun() {
    afterTyping_ = false;  // asked for: no pause to wait for
    page_.EnableTimer(true);
}

void ShapePageLogic::SetProcessMode(int index) {
    MORV_TRACE("optprocess_Click");
    afterTyping_ = false;
    // Any index other than `pmManual` counts as automatic.
    mode_ = index == pmManual ? pmManual : pmAuto;
    page_.ShowProcessMode(mode_);
    if (mode_ == pmAuto) {
        page_.SetDrawEnabled(false);
        page_.EnableTimer(true);
        page_.SetRangeEnabled(true);
    } else {
        page_.SetDrawEnabled(true);
        page_.EnableTimer(false);
        // Manual mode works on the whole text. If the range was partial, SelectRange starts the
        // timer again after the stop above, so one full run still follows the switch.
        SelectRange(rgFull);
        page_.SetRangeEnabled(false);
    }
    page_.FocusShapeText();
}

void ShapePageLogic::SetRange(int index) {
    afterTyping_ = false;
    range_ = index;
    page_.ShowRange(index);
    page_.EnableTimer(true);
    page_.FocusShapeText();
}

void ShapePageLogic::SelectProcessMode(int index) {
    // The handler runs only on a real change; calling it regardless would move the focus and start
    // or stop the timer.
    if (mode_ != index) SetProcessMode(index);
}

void ShapePageLogic::SelectRange(int index) {
    if (range_ != index) SetRange(index);
}

void ShapePageLogic::RestartRunTimer() {
    // In manual mode typing schedules nothing. Otherwise each key restarts both the tick and the
    // rest period that TimerTick measures.
    if (mode_ != pmAuto) return;
    afterTyping_ = true;
    lastTouchMs_ = clock_->Milliseconds();
    page_.EnableTimer(false);
    page_.EnableTimer(true);
}

void ShapePageLogic::ShapeTextKeyUp(int keyCode, int shift) {
    MORV_TRACE("txtCAD_KeyUp");
    RunCommand([&] {
        // While a run holds the thread only Esc and the restart of the
        // timer act; the commands wait for the run to end.
        if (!running_ && shift == kCtrl) {
            if (keyCode == kKeyF) FormatText();
            if (keyCode == kKeyT) {
                SDLTraceOn = true;
                host_.ShowTrace();
            }
            if (keyCode == kKeyN) host_.NewProject();
            if (keyCode == kKeyA) page_.SelectAllShapeText();
        }
        // Every key release writes this flag: Esc sets it and any other key clears it.
        SDLAbort = keyCode == kKeyEsc;
        // Only saving, opening and New clear the flag: other slots or the
        // queue may have changed even when this text is back as stored.
        if (page_.ShapeText() != Current().sdltext) ProjectChanged = true;
        host_.AdjCaption();
    });
    RestartRunTimer();
}

void ShapePageLogic::FormatText() {
    MORV_TRACE("butFormat_Click");
    RunCommand([&] { page_.SetShapeText(FormatShapeText(page_.ShapeText())); });
}

// ---------------------------------------------------------------- source

void ShapePageLogic::ChooseSource(int index) {
    MORV_TRACE("optsource_Click");
    if (running_) {
        page_.ShowSource(source_);
        return;
    }
    RunCommand([&] {
        ShapeSlot& s = Current();
        const std::string text = page_.ShapeText();
        source_ = index;
        page_.ShowSource(index);
        // A No leaves the slot as it was: show its own source again.
        auto keep = [&] {
            source_ = s.source;
            page_.ShowSource(s.source);
        };
        // Conversion keeps the shape, so the source is set directly here; SetSource would reset
        // the slot's counts and flags. The slot is exploded while it is still marked SDL.
        if (index == ssCAD && s.source == ssSDL && !text.empty()) {
            const int a = box_.Show("Do you want to convert the SDL shape to CAM?\r\n"
                                    "This is a one way conversion and the SDL\r\nprogram will be lost.",
                                    "Convert to CAM", mb::YesNo | mb::Question);
            if (a != mb::Yes) return keep();
            host_.ExplodeSlot(choices_.slot);
            s.source = ssCAD;
            ProjectChanged = true;
            host_.AdjCaption();
            PrepsourceDXF();
            return;
        }
        if (s.source != index && (!text.empty() || s.active)) {
            const int a = box_.Show("Are you sure you want to change the shape source?\r\n"
                                    "There is an active shape here which will be lost.",
                                    "Change Shape Source", mb::YesNo | mb::Question);
            if (a != mb::Yes) return keep();
            if (index == ssSDL) {
                SetSource(ssSDL);
                PrepsourceSDL();
            } else {
                // The runner ignores slots that are not SDL, so the emptied program must run
                // before SetSource changes the source.
                page_.SetShapeText("");
                RunShapeProgram();
                SetSource(ssCAD);
                PrepsourceDXF();
            }
            ProjectChanged = true;
            host_.AdjCaption();
            return;
        }
        // Nothing would be lost here, so no question is asked. When the slot already has this
        // source, only its panel is prepared, which lets other methods call ChooseSource with a
        // slot's own source to refresh the page.
        if (s.source != index) {
            host_.CloseDrawingEditor();
            SetSource(index);
        }
        if (index == ssSDL) PrepsourceSDL();
        else PrepsourceDXF();
    });
}

void ShapePageLogic::PrepsourceSDL() {
    CurrentHelpID = kHelpSdlPanel;
    // The drawing editor picks nothing while a program is shown.
    host_.CloseDrawingEditor();
    host_.EnableWizards(true);
    page_.ShowSdlPanel(0);
    page_.FocusShapeText();
}

void ShapePageLogic::PrepsourceDXF() {
    CurrentHelpID = kHelpDrawingPanel;
    host_.EnableWizards(false);
    host_.SetStatusText("");
    const bool active = Current().active;
    page_.ShowDrawingPanel(active);
    // An active slot opens on its own drawing; an empty one on its import
    // screen, whatever the editor showed for the slot before.
    if (active) host_.OpenDrawing();
    else host_.RestartDrawing();
}

// Resets the slot as well as its source. The box is cleared along with `sdltext`, since text left
// there would be stored as the new program by the next StoreShapeText.
void ShapePageLogic::SetSource(int src) {
    ShapeSlot& s = Current();
    s.source = static_cast<int16_t>(src);
    s.heading = 90;
    s.nclosed = s.nopen = s.nsegs = 0;
    s.endx = s.endy = 0;
    s.hasgeom = s.active = s.editdisp = false;
    s.display = true;
    s.tdia.clear();
    s.zdepth.clear();
    s.zstep.clear();
    s.add2mq = s.pbutton = 0;
    s.sdltext.clear();
    page_.SetShapeText("");
}

void ShapePageLogic::SelectSlot(int index) {
    MORV_TRACE("butSelShape_Click");
    if (running_ || index < 0 || index >= kUserSlotCount) return;
    RunCommand([&] {
        // Must come before the index changes, or the old program would be written into the new
        // slot.
        StoreShapeText();
        ShapeSlot& old = Current();
        // While a slot is current, `editdisp` keeps the display state it had before. A hidden slot
        // is shown when selected, with `editdisp` false, and becomes hidden again when left.
        if (old.active) {
            old.display = old.editdisp;
            old.editdisp = false;
        } else {
            old.display = old.editdisp = false;
        }
        choices_.slot = index;
        ClearUndo();
        ShapeSlot& s = Current();
        if (s.source == ssCAD) {
            if (s.active) ChooseSource(ssCAD);
            else host_.RestartDrawing();
        }
        if (source_ != s.source) ChooseSource(s.source);
        s.editdisp = s.display;
        s.display = true;
        // The runner reads the text box, so the box has to be filled before the run below.
        if (s.source == ssSDL) page_.SetShapeText(s.sdltext);
        SetButCol();
        RunShapeProgram();
        if (s.source == ssSDL) {
            page_.ShowSdlPanel(0);
            page_.FocusShapeText();
        } else {
            page_.ShowDrawingPanel(s.active);
        }
    });
}

void ShapePageLogic::StoreShapeText() {
    ShapeSlot& s = Current();
    if (s.source == ssSDL) s.sdltext = page_.ShapeText();
}

void ShapePageLogic::SetButCol() {
    for (int i = 0; i < kUserSlotCount; ++i) {
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
        SlotButtonColour c;
        // For a slot with a shape, being shown outranks a failed build: red appears only when it
        // is hidden. An empty slot that is not current also loses its display flag here, so
        // toggling such a slot has no lasting effect.
        if (SlotHasShape(s)) c.display = s.display ? kSlotGreen : (s.result != sdlcode::Ok ? kSlotRed : kSlotBlue);
        else if (i != choices_.slot) s.display = false;
        if (i == choices_.slot) {
            c.selector = kSlotGreen;
            if (c.display == kButtonFace) c.display = kSlotGreen;
        }
        page_.SetSlotColour(i, c);
    }
}

void ShapePageLogic::ToggleSlotDisplay(int index) {
    if (index < 0 || index >= kUserSlotCount) return;
    ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(index)];
    s.display = !s.display;
    SetButCol();
    if (Current().source == ssSDL) page_.FocusShapeText();
}

// ---------------------------------------------------------------- project

void ShapePageLogic::AfterNew() {
    MORV_TRACE("m_new_Click");
    page_.SetShapeText("");
    SelectProcessMode(pmAuto);
    SelectRange(rgFull);
    page_.SetRangeEnabled(true);
    // Runs the emptied program at once and stops a timer that the mode or range selection above
    // may have started.
    RunShapeProgram();
    ShapeSlots[0].display = true;
    Current().display = true;  // New keeps the current slot, shown while it is current
    SetButCol();
    ChooseSource(ssSDL);
}

void ShapePageLogic::AfterProjectOpen(const ProgramProjectRebuild* rebuild) {
    MORV_TRACE("OpenProjectFile");
    // The program of the slot shown was run while the project was read: the
    // runs below show that build.
    struct Opening {
        // Holds a reference to the pointer itself, so leaving the function by any path forgets the
        // builds and later runs use ProcessCAD.
        const ProgramProjectRebuild*& opened;
        ~Opening() { opened = nullptr; }
    } opening{opened_};
    opened_ = rebuild;
    // Every slot hidden; the lowest active slot with a valid build becomes
    // the current one (slot 0 when there is none) and is shown.
    int chosen = 0;
    // Counting down lets the lowest match win: with valid active slots 2 and 5, `chosen` becomes 5
    // and then 2.
    for (int i = kUserSlotCount - 1; i >= 0; --i) {
        ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
        s.display = false;
        if (s.active && s.result == sdlcode::Ok) chosen = i;
    }
    ShapeSlot& c = ShapeSlots[static_cast<std::size_t>(chosen)];
    // The text box holds the chosen program before the slot change stores
    // it, so nothing of the project that was open reaches this one.
    page_.SetShapeText(c.source == ssSDL ? c.sdltext : std::string());
    // Set before SelectSlot, so that its store step writes the chosen program back to its own
    // slot.
    choices_.slot = chosen;
    Cgrp = c.grp;
    SelectSlot(chosen);
    // SelectSlot skips this when the option shown already matches, so the call makes sure the
    // panel and help topic are prepared.
    ChooseSource(c.source);
    // Overrides the flags SelectSlot derived: the slot is shown now and will be hidden when
    // another is selected.
    c.editdisp = false;
    c.display = true;
    SetButCol();
    RunShapeProgram();
}

}  // namespace morv
