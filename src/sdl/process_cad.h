#pragma once
// ProcessCAD: the one road from a shape program to the chain of a shape
// slot. It parses the program, lets the turtle coordinator build the
// elements, finishes and counts the chain, puts the construction elements in
// front of it, stores it in the slot (WorkChain holds it too), has the slot's
// drawing rebuilt and shows the outcome message.
//
// A program that fails (a parser result code, or values that give no valid
// geometry) changes only the slot's result code and active flag (and what
// the parser wrote before it failed): the slot keeps its last good chain,
// counts, heading and drawing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace morv {

class ISettingsStore;
class ISlotPlotter;

// Parses text for a slot: appends the tokens, returns the result code.
using ShapeParseFn = std::function<int16_t(std::string_view text, ShapeSlot& slot, std::vector<std::string>& tokens)>;

struct CadHooks {
    // The parser; empty: the shape language's ParseShape, unwatched.
    ShapeParseFn parse;
    // Rebuilds the slot's drawing from WorkChain (PlotChain), which also
    // stores the slot's end point and limits. May be null.
    ISlotPlotter* plotter = nullptr;
    // Shows the outcome message (the main window's status bar). May be empty.
    std::function<void(const std::string&)> showStatus;
    // Where the end-matching tolerance DXFCOU is read; null: its default.
    const ISettingsStore* settings = nullptr;
    // Asked now and then while the turtle builds the elements; true stops
    // the run with code 194 (sdlcode::UserAbort). Empty: never stopped.
    std::function<bool()> stop;
};

// Builds slot `slot` (0..10) from text. Returns the result code (also stored
// in the slot; sdl/result_codes.h). The tokens of the parse are left in
// ShapeTokens. Values that parse but give no drawable geometry (a tangent or
// curve that does not exist, a coordinate beyond any range) give code 191
// (sdlcode::NoGeometry); a program that would build more elements than
// kMaxShapeElements gives code 180 (sdlcode::TooManyElements); a build stopped
// through hooks.stop gives code 194. A call made while another one runs is
// refused with code 193 and changes nothing. A fault of the run itself (a slot index out
// of range, a failing drawing step) is reported through the tracer and
// returns -1 (sdlcode::RunFailed).
int16_t ProcessCAD(std::string_view text, int slot, const CadHooks& hooks);

// Shows slot `slot` as ProcessCAD leaves it after a build, for a slot that
// ProcessCAD built before and that nothing but its group changed since (a
// project's slot built while the project was read): WorkChain and DChain,
// the counts and hand of its chain, its drawing and the outcome message,
// without running the program again. construction: how many construction
// elements stand in front of the slot's chain.
void ShowBuiltShape(int slot, std::size_t construction, const CadHooks& hooks);

}  // namespace morv
