// Library shapes from outside: a library shape (stored in inches or
// millimetres, by the first byte) inserted into a program through the I
// command must end with a result code and never throw, and inserting it
// builds what the text it inserts builds. (Wizard files have
// their own target, wizard_fuzz.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/globals.h"
#include "core/records.h"
#include "core/tracer.h"
#include "platform/memory_settings_store.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_text.h"
#include "sdl/shape_library.h"
#include "fuzz_reset.h"

namespace {

// One shape, "S", whatever its name is asked in.
class OneShape : public morv::IShapeStore {
public:
    morv::LibraryShape shape;
    std::vector<morv::LibraryShape> List() const override { return {shape}; }
    std::optional<morv::LibraryShape> FindByName(const std::string& name) const override {
        if (name == "S" || name == "s") return shape;
        return std::nullopt;
    }
    std::int64_t Add(const morv::LibraryShape&) override { return 1; }
    void Update(const morv::LibraryShape&) override {}
    void Delete(std::int64_t) override {}
};

void Library(const std::string& text, bool metricShape, bool metricSystem) {
    static OneShape store;
    static morv::MemorySettingsStore settings;
    settings.SaveSetting("Options", "Metric", metricSystem ? "True" : "False");
    const std::size_t cut = text.find('\n');
    store.shape = {1, "S", "", metricShape ? 1 : 0, text.substr(0, cut)};
    const std::string program = cut == std::string::npos ? "I\"S\"" : text.substr(cut + 1);
    morv::ParseLimits limits;  // smaller, as sdl_parse_fuzz, also for the inserted shape
    limits.maxExpansions = 20000;
    limits.maxTextBytes = 256 << 10;
    morv::LibraryInserter inserter(store, settings, limits);
    morv::NoParseWindow none;
    const morv::ParseHooks hooks{none, &inserter};
    morv::ShapeSlot slot;
    morv::TokenList tokens;
    const int16_t r = morv::ParseShape(program, slot, tokens, hooks, limits);
    if (r < 0) __builtin_trap();
    // An insert reads what the library gives for it as commands: a program
    // that only inserts the shape builds what that text, parsed as a
    // program, builds, when it has nothing a formula pass would work out.
    std::string inserted;
    if (program == "I\"S\"" && inserter.InsertText("S", 1, inserted) == 0 &&
        inserted.find_first_of("<>():;{}'/\"") == std::string::npos) {
        morv::ShapeSlot direct;
        morv::TokenList directTokens;
        const int16_t d = morv::ParseShape(inserted, direct, directTokens, hooks, limits);
        if (d != r || (r == 0 && directTokens != tokens)) __builtin_trap();
    }
    std::string expanded = morv::CleanShape(store.shape.shape);
    if (morv::ExpandLibraryBlocks(expanded, limits) < 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    morv::fuzz::StartInput();
    morv::ErrH.SetDisplayMsgOnError(false);
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Library(text, (mode & 2) != 0, (mode & 4) != 0);
    return 0;
}
