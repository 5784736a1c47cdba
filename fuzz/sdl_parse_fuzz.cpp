// The whole shape pipeline (cleaning, blocks, formulas, commands, library
// inserts, then the turtle) on any text, with the program's own limits but
// for the number of block calls and the size of the expanded text (100000
// calls, or a block of one command repeated a million times, take the
// sanitized fuzzing build 10 to 50 s, the program under a second): it must
// end with a result code and well-formed tokens, and a shape that is built
// stays within the turtle's element bound and holds finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/globals.h"
#include "core/records.h"
#include "core/tracer.h"
#include "sdl/coordinator.h"
#include "sdl/process_cad.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "fuzz_reset.h"
#include "grow_mutator.h"

namespace {

class SelfLibrary : public morv::IShapeLibrary {
public:
    int16_t InsertText(const std::string& name, double scale, std::string& text) override {
        if (name == "LOOP") text = "D1I\"LOOP\"";
        else if (name == "BOX") text = "D10H90D10H90D10H90D10";
        else return 102;
        if (scale > 1e6) return 105;
        return 0;
    }
};

bool Finite(const morv::ChainElement& e) {
    return std::isfinite(e.p1.x) && std::isfinite(e.p1.y) && std::isfinite(e.p2.x) && std::isfinite(e.p2.y) &&
           std::isfinite(e.center.x) && std::isfinite(e.center.y) && std::isfinite(e.sweep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SelfLibrary library;
    morv::fuzz::StartInput();
    morv::ErrH.SetDisplayMsgOnError(false);
    std::string text(reinterpret_cast<const char*>(data), size);
    morv::NoParseWindow none;
    const morv::ParseHooks hooks{none, &library};
    morv::ParseLimits limits;
    limits.maxExpansions = 20000;
    limits.maxTextBytes = 256 << 10;
    morv::CadHooks cad;
    cad.parse = [&](std::string_view t, morv::ShapeSlot& s, std::vector<std::string>& out) {
        const int16_t r = morv::ParseShape(t, s, out, hooks, limits);
        if (r < 0) __builtin_trap();
        for (const auto& token : out)
            if (token.size() < 3) __builtin_trap();
        if (!out.empty() && !s.active) __builtin_trap();
        return r;
    };
    const int16_t built = morv::ProcessCAD(text, 0, cad);
    if (built < 0) __builtin_trap();
    if (built == 0) {
        const morv::ElementList& chain = morv::ShapeSlots[0].chain;
        if (chain.size() > morv::kMaxShapeElements) __builtin_trap();
        for (const auto& e : chain)
            if (!Finite(e)) __builtin_trap();
    }
    return 0;
}
