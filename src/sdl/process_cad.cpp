/*
 * Turns a shape program's text into the chain of one slot, and can show a built slot again without
 * running its program. ProcessCAD parses into the shared ShapeTokens and hands them to BuildShape,
 * which works on local data. WorkChain, DChain and the slot's chain are replaced when both steps
 * end with Ok, so a failing program leaves the earlier chain standing. The drawing step comes
 * after that, since it reads WorkChain.
 */
#include "sdl/process_cad.h"

#include <utility>

#include "core/globals.h"
#include "core/slot_plotter.h"
#include "core/tracer.h"
#include "sdl/coordinator.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "toolpath/optimize_path.h"

namespace morv {

namespace {

constexpr double kDefaultTolerance = 0.0003;

// True while a ProcessCAD run is on the stack, so that a hook which calls back into ProcessCAD
// meets a refusal instead of overwriting the shared token list.
bool running = false;

// Clears the flag on every way out of the run. Copying is barred because a copy's destructor would
// clear it too early.
struct RunningFlag {
    RunningFlag() { running = true; }
    ~RunningFlag() { running = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

// A built shape, not yet stored anywhere.
struct Built {
    ElementList chain;         // construction elements first, then the shape
    ElementList construction;  // the construction elements alone
    ChainSummary summary;
    bool coordinated = false;
    double heading = 90;
};

// Without active the turtle does not run: the chain stays empty and coordinated stays false.
// Exceptions from the build pass through to ProcessCAD, which turns them into result codes.
Built BuildShape(const std::vector<std::string>& tokens, bool active, double tolerance,
                 const std::function<bool()>& stop) {
    Built b;
    Coordinator turtle;
    turtle.Stop = stop;
    if (active) {
        turtle.Coordinate(tokens);
        b.coordinated = true;
        b.heading = turtle.CurHeading;
        if (!turtle.WorkChain.empty()) FinishChain(turtle.WorkChain);
    }
    // Taken before the construction elements are put in front, so the summary covers the shape
    // alone.
    b.summary = SummarizeChain(turtle.WorkChain, tolerance);
    // The construction elements go in front of the shape, in the shape's
    // own list: a long shape is never copied here.
    if (!turtle.DChain.empty()) {
        // The insert copies DChain's elements, which leaves DChain whole for the move below. With
        // 2 construction and 5 shape elements, chain gets 7 and construction 2.
        turtle.WorkChain.insert(turtle.WorkChain.begin(), turtle.DChain.begin(), turtle.DChain.end());
        b.construction = std::move(turtle.DChain);
    }
    b.chain = std::move(turtle.WorkChain);
    return b;
}

}  // namespace

int16_t ProcessCAD(std::string_view text, int slotIndex, const CadHooks& hooks) {
    MORV_TRACE("ProcessCAD");
    auto show = [&](int code) {
        if (hooks.showStatus) hooks.showStatus(ShapeResultMessage(code));
    };
    // Tested before the RunningFlag exists: a refused call that made one would clear the outer
    // run's flag on return.
    if (running) {
        show(sdlcode::ParseBusy);
        return sdlcode::ParseBusy;
    }
    RunningFlag flag;
    int16_t result = sdlcode::Ok;
    const bool finished = RunCommand([&] {
        if (slotIndex < 0 || slotIndex >= kSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
        ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(slotIndex)];
        // Cleared before the parse, which gets the slot by reference; the value found afterwards
        // decides whether the turtle runs.
        slot.active = false;
        ShapeTokens.clear();
        result = hooks.parse ? hooks.parse(text, slot, ShapeTokens)
                             : ParseShape(text, slot, ShapeTokens);
        const TokenList& tokens = ShapeTokens;
        slot.result = result;
        if (result == sdlcode::Ok) {
            const double tolerance = hooks.settings ? EndTolerance(*hooks.settings) : kDefaultTolerance;
            Built b;
            // Caught here, inside RunCommand, so that a program with bad values ends with its own
            // code and not as a fault of the run.
            try {
                b = BuildShape(tokens, slot.active, tolerance, hooks.stop);
            } catch (const ShapeTooLarge&) {
                result = sdlcode::TooManyElements;
                slot.result = result;
            } catch (const ShapeRunStopped&) {
                result = sdlcode::UserAbort;
                slot.result = result;
            } catch (const MorvError&) {
                result = sdlcode::NoGeometry;
                slot.result = result;
            }
            if (result == sdlcode::Ok) {
                WorkChain = std::move(b.chain);
                DChain = std::move(b.construction);
                ApplySummary(slot, b.summary);
                // Without a turtle run, b.heading is just the initial 90 and must not replace the
                // slot's heading.
                if (b.coordinated) slot.heading = b.heading;
                slot.chain = WorkChain;
                if (hooks.plotter) hooks.plotter->PlotSlot(slotIndex);
            }
        }
        show(result);
    });
    // A fault of the run itself has been reported; it is never a success.
    return finished ? result : sdlcode::RunFailed;
}

void ShowBuiltShape(int slotIndex, std::size_t construction, const CadHooks& hooks) {
    MORV_TRACE("ShowBuiltShape");
    ShapeSlot& slot = ShapeSlots[IndexIn(ShapeSlots, slotIndex)];
    if (slot.result == sdlcode::Ok) {
        // A count equal to the chain's size is allowed and leaves an empty shape; a larger one
        // would put split past the end.
        if (construction > slot.chain.size()) Fail(err::SubscriptOutOfRange, "Subscript out of range");
        // With 7 elements and construction 2, elements 0 and 1 go to DChain and 2 to 6 are
        // summarized.
        const auto split = slot.chain.begin() + static_cast<std::ptrdiff_t>(construction);
        // The summary of the shape alone, as the build counted it: the
        // group's rebuild may have counted otherwise since.
        const ElementList shape(split, slot.chain.end());
        const double tolerance = hooks.settings ? EndTolerance(*hooks.settings) : kDefaultTolerance;
        ApplySummary(slot, SummarizeChain(shape, tolerance));
        WorkChain = slot.chain;
        DChain.assign(slot.chain.begin(), split);
        if (hooks.plotter) hooks.plotter->PlotSlot(slotIndex);
    }
    if (hooks.showStatus) hooks.showStatus(ShapeResultMessage(slot.result));
}

}  // namespace morv
