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

    int16_t Expand(std::string& text) {
        if (int16_t r = Definitions(text)) return r;
        return Calls(text);
    }

private:
    // The count after a block's "}": 1 (0 for N) when missing or empty.
    static int16_t Count(const std::vector<std::string_view>& pieces, double dflt, int16_t notNumeric, double& count) {
        count = dflt;
        if (pieces.size() < 2) return sdlcode::Ok;
        std::string_view c = pieces[1];
        if (c.compare(0, ArgSep.size(), ArgSep) == 0) c.remove_prefix(ArgSep.size());
        if (c.empty()) return sdlcode::Ok;
        if (!IsNumericArg(c)) return notNumeric;
        count = RoundHalfEven(ArgValue(c));
        return sdlcode::Ok;
    }

    int16_t Repeat(const std::string& body, double count, std::string& out) const {
        out.clear();
        // An empty body repeated any number of times is nothing: no loop over the count.
        if (count <= 0 || body.empty()) return sdlcode::Ok;
        if (count * static_cast<double>(body.size()) > static_cast<double>(limits_.maxTextBytes))
            return sdlcode::ExpandsTooFar;
        for (auto k = static_cast<std::int64_t>(count); k > 0; --k) out += body;
        return sdlcode::Ok;
    }

    // One B, N or inline R block, replaced by its expansion.
    int16_t ProcIBlock(std::string& block) {
        MORV_TRACE("ProcIBlock");
        BlockText split;
        if (!SplitBlockText(block, split)) return sdlcode::Ok;
        const char letter = split.letter;
        const bool inlineBlock = letter == 'R';
        const BlockCodes& codes = *split.codes;
        const auto& pieces = split.pieces;
        if (pieces.size() >= 3) return codes.twoCloses;
        double count = 0;
        if (int16_t r = Count(pieces, letter == 'N' ? 0 : 1, codes.countNotNumeric, count)) return r;
        auto parts = SplitText(pieces.empty() ? std::string_view() : pieces[0], "{");
        if (parts.size() >= 3) return codes.twoOpens;
        const std::string body(parts.size() >= 2 ? parts[1] : std::string_view());
        if (!inlineBlock) {
            const std::string_view numberText = parts.empty() ? std::string_view() : parts[0];
            if (!IsNumericArg(numberText)) return codes.numberNotNumeric;
            const double v = ArgValue(numberText);
            if (v < 0 || v > 9) return codes.numberRange;
            auto& stored = store_[static_cast<std::size_t>(RoundHalfEven(v))];
            if (!stored.empty()) return codes.numberTwice;
            stored = body;
        }
        return Repeat(body, count, block);
    }

    int16_t Definitions(std::string& text) {
        std::size_t searchFrom = 0;
        for (;;) {
            std::size_t start = 0, end = 0;
            const BlockSearch found = NextInnermostBlock(text, searchFrom, false, start, end);
            if (found == BlockSearch::None) return sdlcode::Ok;
            if (found == BlockSearch::StrayClose) return sdlcode::BlockCloseUnopened;
            std::string block = text.substr(start, end - start);
            if (int16_t r = ProcIBlock(block)) return r;
            if (static_cast<std::int64_t>(text.size() - (end - start) + block.size()) > limits_.maxTextBytes)
                return sdlcode::ExpandsTooFar;
            text.replace(start, end - start, block);
            searchFrom = start;
        }
    }

    // The R calls, command by command; a called body is read next, so that
    // calls inside it are expanded in turn.
    int16_t Calls(std::string& text) {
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
            auto pieces = SplitArgs(command.substr(1));
            if (pieces.size() >= 3) return librarycall::TooMany;
            double count = 1;
            if (pieces.size() == 2) {
                if (!IsNumericArg(pieces[1])) return librarycall::CountNotNumeric;
                count = RoundHalfEven(ArgValue(pieces[1]));
            }
            if (pieces.empty()) return librarycall::EnterBlock;
            if (!IsNumericArg(pieces[0])) return librarycall::NumberNotNumeric;
            const double number = ArgValue(pieces[0]);
            if (number < 0 || number > 9) return librarycall::NumberRange;
            const std::string& body = store_[static_cast<std::size_t>(RoundHalfEven(number))];
            if (body.empty()) return librarycall::NoSuchBlock;
            const std::size_t tail = rest.size() - j;
            while (!tails.empty() && tails.back() > tail) tails.pop_back();
            if (static_cast<int>(tails.size()) >= kMaxLibraryNesting || ++calls > limits_.maxExpansions)
                return sdlcode::ExpandsTooFar;
            std::string expansion;
            if (int16_t r = Repeat(body, count, expansion)) return r;
            if (static_cast<std::int64_t>(expansion.size() + tail + out.size()) > limits_.maxTextBytes)
                return sdlcode::ExpandsTooFar;
            rest = expansion + rest.substr(j);
            i = 0;
            if (!expansion.empty()) tails.push_back(tail);
        }
        text = std::move(out);
        return sdlcode::Ok;
    }

    const ParseLimits& limits_;
    std::array<std::string, 11> store_{};
};

bool NameCharOk(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Characters of a UTF-8 text.
std::size_t CharCount(const std::string& s) {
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
    text.clear();
    try {
        const auto row = store_.FindByName(name);
        if (!row) return sdlcode::InsertNotFound;
        std::string program = CleanShape(row->shape);
        const bool metric = SettingFlag(settings_, "Options", "Metric", true);
        if (!row->IsMetric() && metric) program = ItoM(program, Positions::Convert);
        else if (row->IsMetric() && !metric) program = MtoI(program, Positions::Convert);
        if (ExpandLibraryBlocks(program, limits_) != sdlcode::Ok) return sdlcode::InsertNotValid;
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
    const std::size_t n = CharCount(name);
    if (n < 1 || n > 8) return "Name must be 1 to 8 characters in length";
    for (char c : name)
        if (!NameCharOk(c)) return "Name may hold only letters, digits, \"_\" and \"-\"";
    if (auto row = store.FindByName(name)) return "The shape named " + row->Name + " already exits in the library";
    return "";
}

std::string InsertBlockText(const std::string& text, std::size_t pos, const std::string& name) {
    pos = std::min(pos, text.size());
    return Cat({std::string_view(text).substr(0, pos), "I\"", name, "\"\r\n", std::string_view(text).substr(pos)});
}

std::string InsertCodeText(const std::string& text, std::size_t pos, const std::string& program) {
    pos = std::min(pos, text.size());
    return Cat({std::string_view(text).substr(0, pos), "\r\n", program, "\r\n", std::string_view(text).substr(pos)});
}

std::string DeleteShapeQuestion(const std::string& name) {
    return "Are you sure you would like to delete the shape\r\n" + name + " from the library?";
}

}  // namespace morv
