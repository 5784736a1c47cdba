/*
 * Turns a stored library shape into text that can stand in a program, and supports the library
 * window with a name check and text edits. InsertText looks the row up, cleans it, converts its
 * units, expands its blocks and scales it, in that order, and hands text over only when all of
 * that succeeded. Block expansion makes two passes over one LibraryBlocks object: the first
 * replaces definitions and stores their bodies, the second replaces R calls from that store.
 */
#include "sdl/shape_library.h"

#include <array>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_text.h"
#include "sdl/shape_units.h"

namespace morv {

namespace {

// The faults of an R call inside a library program. They never reach the
// user: any fault of a library program is sdlcode::InsertNotValid.
namespace librarycall {
constexpr int16_t TooMany = 11;
constexpr int16_t CountNotNumeric = 12;
constexpr int16_t NumberNotNumeric = 13;
constexpr int16_t NumberRange = 14;
constexpr int16_t NoSuchBlock = 15;
constexpr int16_t EnterBlock = 16;
}  // namespace librarycall

// The blocks of one library program while it is expanded.
class LibraryBlocks {
public:
    explicit LibraryBlocks(const ParseLimits& limits) : limits_(limits) {}

    // Definitions must run first, because Calls takes its bodies from store_. On a failure the
    // text may already be partly expanded, so a caller that still needs the original has to pass a
    // copy.
    int16_t Expand(std::string& text) {
        if (int16_t r = Definitions(text)) return r;
        return Calls(text);
    }

private:
    // One B, N or inline R block, replaced by its expansion.
    int16_t ProcIBlock(std::string& block) {
        MORV_TRACE("ProcIBlock");
        BlockDefinition def;
        if (int16_t r = ReadBlockDefinition(block, false, def)) return r;
        // Without a definition letter the block stays as it stands and nothing is stored.
        if (def.letter == 0) return sdlcode::Ok;
        if (def.letter != 'R') {
            // An empty string in store_ means "not defined", so an empty body counts as no
            // definition here and as NoSuchBlock in Calls. The number is an index and has to lie
            // within 0 to 10.
            auto& stored = store_[static_cast<std::size_t>(def.number)];
            if (!stored.empty()) return def.codes->numberTwice;
            stored = def.body;
        }
        std::string expansion;
        if (int16_t r = RepeatBody(def.body, RoundHalfEven(def.countValue),
                                   static_cast<double>(limits_.maxTextBytes), expansion))
            return r;
        block = std::move(expansion);
        return sdlcode::Ok;
    }

    int16_t Definitions(std::string& text) {
        return ReplaceBlocks(text, false, [&](std::string& block) -> int16_t {
            const std::size_t before = block.size();
            if (int16_t r = ProcIBlock(block)) return r;
            // The old block is still counted in text, so its size is taken off first: 1000 bytes
            // with a block that grows from 40 to 400 are checked as 1360.
            if (static_cast<std::int64_t>(text.size() - before + block.size()) > limits_.maxTextBytes)
                return sdlcode::ExpandsTooFar;
            return sdlcode::Ok;
        });
    }

    // The R calls, command by command; a called body is read next, so that
    // calls inside it are expanded in turn.
    int16_t Calls(std::string& text) {
        // Finished commands move to out, while rest holds what is still to be read. A call is
        // replaced at the front of rest by its expansion and reading starts again there, so nested
        // calls need no recursion.
        std::string out;
        std::string rest = text;
        std::size_t i = 0;
        std::vector<std::size_t> tails;  // of each body being read: the text that followed it
        std::int64_t calls = 0;
        while (i < rest.size()) {
            const std::size_t j = CommandEnd(rest, i);
            const std::string_view command = std::string_view(rest).substr(i, j - i);
            if (command[0] != 'R') {
                out += command;
                if (static_cast<std::int64_t>(out.size()) > limits_.maxTextBytes) return sdlcode::ExpandsTooFar;
                i = j;
                continue;
            }
            static constexpr BlockCallCodes kCodes{librarycall::TooMany, librarycall::EnterBlock,
                                                   librarycall::NumberNotNumeric, librarycall::NumberRange, 9};
            BlockCall call;
            // A count is a number here: no formulas.
            const auto countOf = [](std::string_view count, double& value) -> int16_t {
                if (!IsNumericArg(count)) return librarycall::CountNotNumeric;
                value = ArgValue(count);
                return sdlcode::Ok;
            };
            if (int16_t r = ReadBlockCall(command.substr(1), kCodes, countOf, call)) return r;
            const std::string& body = store_[static_cast<std::size_t>(call.number)];
            if (body.empty()) return librarycall::NoSuchBlock;
            // The bytes after a call tell which bodies are still being read. A call with 10 bytes
            // after it pushes 10; a call at the very end of its body also has 10 after it and
            // counts as nested. The next call in the outer text has at most 9, so the 10 is
            // popped. The entries never decrease towards the back, so testing the back is enough.
            const std::size_t tail = rest.size() - j;
            while (!tails.empty() && tails.back() > tail) tails.pop_back();
            // Depth stops a block that calls itself; the count of calls also stops programs that
            // stay shallow but call very often.
            if (static_cast<int>(tails.size()) >= kMaxLibraryNesting || ++calls > limits_.maxExpansions)
                return sdlcode::ExpandsTooFar;
            std::string expansion;
            if (int16_t r = RepeatBody(body, call.countValue, static_cast<double>(limits_.maxTextBytes), expansion))
                return r;
            // Checked before the strings are joined, with tail standing for the unread text that
            // will follow the expansion.
            if (static_cast<std::int64_t>(expansion.size() + tail + out.size()) > limits_.maxTextBytes)
                return sdlcode::ExpandsTooFar;
            rest = expansion + rest.substr(j);
            i = 0;
            // An empty expansion leaves no body to read, so it adds no nesting level.
            if (!expansion.empty()) tails.push_back(tail);
        }
        text = std::move(out);
        return sdlcode::Ok;
    }

    // Held by reference: the limits must outlive this object, which lives only for one
    // ExpandLibraryBlocks call.
    const ParseLimits& limits_;
    std::array<std::string, 11> store_{};
};

// Plain ASCII ranges, independent of the locale; the bytes of accented letters in UTF-8 fall
// outside them and are refused.
bool NameCharOk(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Characters of a UTF-8 text.
std::size_t CharCount(const std::string& s) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so an accented letter stored as
    // C3 A9 counts once.
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

int16_t ExpandLibraryBlocks(std::string& text, const ParseLimits& limits) {
    MORV_TRACE("ExpandBlocksFull");
    LibraryBlocks blocks(limits);
    return blocks.Expand(text);
}

int16_t LibraryInserter::InsertText(const std::string& name, double scale, std::string& text) {
    MORV_TRACE("LibraryInsert");
    // Cleared first, so the caller gets an empty text with every failure code.
    text.clear();
    try {
        const auto row = store_.FindByName(name);
        if (!row) return sdlcode::InsertNotFound;
        std::string program = CleanShape(row->shape);
        const bool metric = SettingFlag(settings_, "Options", "Metric", true);
        // Positions of M and E are converted here but kept by ScaleShape below: with metric set
        // and scale 2, an inch shape's D1 becomes D25.4 and then D50.8, while M1,2 stops at
        // M25.4,50.8.
        if (!row->IsMetric() && metric) program = ItoM(program, Positions::Convert);
        else if (row->IsMetric() && !metric) program = MtoI(program, Positions::Convert);
        if (ExpandLibraryBlocks(program, limits_) != sdlcode::Ok) return sdlcode::InsertNotValid;
        // At scale 1 the lengths are neither parsed nor rewritten by this step.
        if (scale != 1) program = ScaleShape(program, scale);
        text = std::move(program);
        return sdlcode::Ok;
    } catch (const MorvError&) {
        // The library could not be read, or the shape's lengths could not be
        // converted: the shape cannot be inserted as stored.
        return sdlcode::InsertNotValid;
    }
}

std::string CheckNewShapeName(const IShapeStore& store, const std::string& name) {
    MORV_TRACE("OKButton_Click");
    // Counted in characters, so eight accented letters pass the length test and are refused by the
    // next one.
    const std::size_t n = CharCount(name);
    if (n < 1 || n > 8) return "Name must be 1 to 8 characters in length";
    for (char c : name)
        if (!NameCharOk(c)) return "Name may hold only letters, digits, \"_\" and \"-\"";
    // The message shows the name as stored, which may differ in case from the one typed. A
    // MorvError from the store passes on to the caller.
    if (auto row = store.FindByName(name)) return "The shape named " + row->Name + " already exits in the library";
    return "";
}

std::string InsertBlockText(const std::string& text, std::size_t pos, const std::string& name) {
    pos = std::min(pos, text.size());
    return Cat({std::string_view(text).substr(0, pos), "I\"", name, "\"\r\n", std::string_view(text).substr(pos)});
}

std::string InsertCodeText(const std::string& text, std::size_t pos, const std::string& program) {
    // Clamped as in InsertBlockText. The breaks on both sides divide a line when pos lies inside
    // it.
    pos = std::min(pos, text.size());
    return Cat({std::string_view(text).substr(0, pos), "\r\n", program, "\r\n", std::string_view(text).substr(pos)});
}

std::string DeleteShapeQuestion(const std::string& name) {
    return "Are you sure you would like to delete the shape\r\n" + name + " from the library?";
}

}  // namespace morv
