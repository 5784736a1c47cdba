// The whole shape parse (cleaning, blocks, formulas, commands, library
// inserts) on any text: it must end, within the expansion bounds, with a
// result code and well-formed tokens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/records.h"
#include "sdl/sdl_parser.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SelfLibrary library;
    std::string text(reinterpret_cast<const char*>(data), size);
    morv::ParseHooks hooks;
    hooks.library = &library;
    morv::ParseLimits limits;
    limits.maxExpansions = 20000;
    limits.maxTextBytes = 1 << 20;
    limits.maxCallDepth = 200;
    limits.maxInserts = 50;
    morv::ShapeSlot slot;
    morv::TokenList tokens;
    int16_t r = morv::ParseShape(text, slot, tokens, hooks, limits);
    if (r < 0) __builtin_trap();
    for (const auto& t : tokens)
        if (t.size() < 3) __builtin_trap();
    if (!tokens.empty() && !slot.active) __builtin_trap();
    return 0;
}
