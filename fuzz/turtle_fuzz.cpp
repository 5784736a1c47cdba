// The turtle and the shape-text conversion take whatever a program holds:
// no input may crash them, hang them or put a non-finite number in a chain,
// and the turtle runs with the program's own element bound, which no run
// passes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "sdl/coordinator.h"
#include "sdl/shape_units.h"
#include "toolpath/optimize_path.h"
#include "fuzz_reset.h"

namespace {
bool Finite(const morv::ElementList& chain) {
    for (const auto& e : chain)
        if (!std::isfinite(e.p1.x) || !std::isfinite(e.p1.y) || !std::isfinite(e.p2.x) ||
            !std::isfinite(e.p2.y) || !std::isfinite(e.center.x) || !std::isfinite(e.center.y) ||
            !std::isfinite(e.sweep))
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    morv::fuzz::StartInput();
    std::string text(reinterpret_cast<const char*>(data), size);
    // Tokens one a line, "," standing for the argument separator.
    std::vector<std::string> tokens(1);
    for (char c : text) {
        if (c == '\n') tokens.emplace_back();
        else if (c == ',') tokens.back() += morv::ArgSep;
        else tokens.back() += c;
    }
    morv::Coordinator turtle;
    try {
        turtle.Coordinate(tokens);
        if (!Finite(turtle.WorkChain) || !Finite(turtle.DChain)) __builtin_trap();
        if (!turtle.WorkChain.empty()) {
            morv::FinishChain(turtle.WorkChain);
            (void)morv::SummarizeChain(turtle.WorkChain, 0.0003);
        }
    } catch (const morv::ShapeTooLarge&) {
        if (turtle.WorkChain.size() + turtle.DChain.size() > morv::kMaxShapeElements) __builtin_trap();
    } catch (const morv::MorvError&) {
    }
    if (turtle.WorkChain.size() + turtle.DChain.size() > morv::kMaxShapeElements) __builtin_trap();
    try {
        (void)morv::ItoM(text);
        (void)morv::ScaleShape(text, 0.5);
    } catch (const morv::MorvError&) {
    }
    return 0;
}
