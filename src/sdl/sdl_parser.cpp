#include "sdl/sdl_parser.h"

#include <cmath>

#include "core/globals.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_text.h"

namespace morv {

TokenList ShapeTokens;
bool SDLAbort = false;
bool SDLTraceOn = false;
ParseHooks SdlParseHooks;

namespace {
const SharedStateReset kParserReset(StateScope::Everything, [] {
    ShapeTokens.clear();
    SDLAbort = false;
    SDLTraceOn = false;
    SdlParseHooks = ParseHooks{};
});
}  // namespace

namespace {

// True while a parse runs; a second one started from inside a hook is
// refused rather than sharing the state of the first.
bool parseRunning = false;

struct RunningGuard {
    RunningGuard() { parseRunning = true; }
    ~RunningGuard() { parseRunning = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

bool InRange(std::string_view text, double lo, double hi) {
    double v = ArgValue(text);
    return v >= lo && v <= hi;
}

// The flag mark of J, W and T: the last character, else the first, is
// tested; only the one mark found is removed. `bang` and `at` are the flag
// values of "!" and "@" (0 when the mark is not recognised).
int TakeFlag(std::string& args, int bang, int at) {
    if (args.empty()) return 0;
    auto flagOf = [&](char c) { return c == '!' ? bang : (c == '@' ? at : 0); };
    if (int f = flagOf(args.back())) {
        args.pop_back();
        return f;
    }
    if (int f = flagOf(args.front())) {
        args.erase(0, 1);
        return f;
    }
    return 0;
}

}  // namespace

ShapeParser::ShapeParser(ShapeSlot& slot, TokenList& tokens, const ParseHooks& hooks, const ParseLimits& limits)
    : slot_(slot), tokens_(tokens), hooks_(hooks), limits_(limits) {}

const std::string& ShapeParser::Block(int number) const {
    static const std::string none;
    if (number < 0 || number >= static_cast<int>(blocks_.size())) return none;
    return blocks_[static_cast<std::size_t>(number)].body;
}

int16_t ShapeParser::Parse(std::string_view source) {
    MORV_TRACE("ParseShape");
    for (auto& b : blocks_) b = BlockEntry{};
    nextBlock_ = 10;
    ClearVariables();
    regions_.clear();
    expansions_ = 0;
    inserts_ = 0;
    insertTails_.clear();
    std::string text = CleanShape(source);
    int16_t result = ExpandBlocks(text);
    if (result == 0) result = CalcParen(text);
    if (result != 0) return result;
    return ReadCommands(std::move(text));
}

int16_t ShapeParser::InsShapeArray(std::string token) {
    MORV_TRACE("InsShapeArray");
    tokens_.push_back(std::move(token));
    slot_.active = true;
    return 0;
}

int16_t ShapeParser::ReadCommands(std::string text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = text.size();
        std::size_t j = i + 1;
        while (j < n && !IsCommandDelimiter(text[j])) ++j;
        std::string command = text.substr(i, j - i);
        if (command == "I" && j < n && text[j] == '"') {
            std::size_t q = text.find('"', j + 1);
            if (q != std::string::npos) {
                std::size_t k = q + 1;
                while (k < n && !IsCommandDelimiter(text[k])) ++k;
                command.append(text, j, k - j);
                j = k;
            }
        }
        i = j;
        if (command[0] == 'I') {
            std::string rest = text.substr(i);
            if (int16_t r = LibraryInsert(std::move(command), rest)) return r;
            text = std::move(rest);
            i = 0;
            continue;
        }
        if (int16_t r = Command(command)) return r;
    }
    return 0;
}

int16_t ShapeParser::LibraryInsert(std::string command, std::string& rest) {
    std::string text = command.substr(1);
    if (text.empty() || text[0] != '"') return 101;
    text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    std::size_t q = text.find('"');
    std::string name = text.substr(0, q);
    double scale = 1;
    if (q != std::string::npos) {
        std::string_view s = std::string_view(text).substr(q + 1);
        if (s.compare(0, ArgSep.size(), ArgSep) == 0) s.remove_prefix(ArgSep.size());
        if (!IsNumericArg(s)) return 104;
        scale = ArgValue(s);
    } else if (name.empty()) {
        return 100;
    }
    if (!hooks_.library) return 102;
    // An insert whose text is still being read when this command comes
    // holds it: a shape that inserts itself nests without end.
    while (!insertTails_.empty() && insertTails_.back() > rest.size()) insertTails_.pop_back();
    if (static_cast<int>(insertTails_.size()) >= limits_.maxInsertDepth) return 105;
    if (++inserts_ > limits_.maxInserts) return 105;
    std::string inserted;
    if (int16_t r = hooks_.library->InsertText(name, scale, inserted)) return r;
    if (static_cast<int64_t>(inserted.size() + rest.size()) > limits_.maxTextBytes) return 105;
    insertTails_.push_back(rest.size());
    rest.insert(0, inserted);
    return 0;
}

int16_t ShapeParser::Command(std::string_view command) {
    const char letter = command[0];
    std::string args(command.substr(1));
    switch (letter) {
        case 'M':
        case 'E': {
            const bool move = letter == 'M';
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 3) return move ? 11 : 16;
            if (n >= 2 && !IsNumericArg(a[1])) return move ? 13 : 18;
            if (n >= 1 && !IsNumericArg(a[0])) return move ? 12 : 17;
            if (n == 0) return move ? 10 : 15;
            if (n == 2) return InsShapeArray(Cat({move ? "MOV" : "LIN", a[0], ArgSep, a[1]}));
            return 0;
        }
        case 'D': {
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 3) return 24;
            if (n >= 2 && !IsNumericArg(a[1])) return 22;
            if (n >= 2 && !InRange(a[1], -360, 360)) return 23;
            if (n >= 1 && !IsNumericArg(a[0])) return 21;
            if (n == 0) return 20;
            slot_.hasgeom = ArgValue(a[0]) > 0;
            return InsShapeArray(Cat({"TRA", args}));
        }
        case 'J': {
            int flag = TakeFlag(args, 2, 1);
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 3) return 34;
            if (n >= 2 && !IsNumericArg(a[1])) return 32;
            if (n >= 2 && !InRange(a[1], -360, 360)) return 33;
            if (n >= 1 && !IsNumericArg(a[0])) return 31;
            if (n == 0) return 30;
            return InsShapeArray(Cat({"JHS", args, ArgSep, std::to_string(flag)}));
        }
        case 'A':
        case 'W': {
            const bool arc = letter == 'A';
            int flag = arc ? 0 : TakeFlag(args, 2, 1);
            const int base = arc ? 40 : 50;
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 4) return base + 6;
            if (n >= 3 && !IsNumericArg(a[2])) return base + 4;
            if (n >= 3 && !InRange(a[2], -360, 360)) return base + 5;
            if (n >= 2 && !IsNumericArg(a[1])) return base + 3;
            if (n >= 1 && !IsNumericArg(a[0])) return base + 2;
            if (n >= 1 && !InRange(a[0], -360, 360)) return base + 7;
            if (n >= 1 && ArgValue(a[0]) == 0) return base + 8;
            if (n == 0) return base;
            if (n == 1) return base + 1;
            if (arc) {
                slot_.hasgeom = true;
                return InsShapeArray(Cat({"ARC", args}));
            }
            return InsShapeArray(Cat({"WHS", args, ArgSep, std::to_string(flag)}));
        }
        case 'C':
        case 'V': {
            int flag = TakeFlag(args, 1, 0);
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 4) return 116;
            if (n >= 3 && !IsNumericArg(a[2])) return 114;
            if (n >= 3 && !InRange(a[2], -360, 360)) return 115;
            if (n >= 2 && !IsNumericArg(a[1])) return 113;
            if (n >= 1 && !IsNumericArg(a[0])) return 112;
            if (n == 0) return 110;
            if (n == 1) return 111;
            slot_.hasgeom = true;
            return InsShapeArray(Cat({"CRV", std::to_string(flag), ArgSep, letter == 'C' ? "-1" : "1", ArgSep, args}));
        }
        case 'T': {
            int flag = TakeFlag(args, 1, 2);
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 5) return 128;
            if (n >= 4) {
                if (a[3].empty()) return 120;
                if (!IsNumericArg(a[3])) return 127;
                double r1 = ArgValue(a[0]), r2 = ArgValue(a[1]), d = ArgValue(a[3]);
                if (r2 > 0) {
                    if (!(d > std::fabs(std::fabs(r1) - std::fabs(r2)))) return 130;
                } else if (!(d >= std::fabs(r1) + std::fabs(r2))) {
                    return 129;
                }
                if (!IsNumericArg(a[2])) return 126;
            }
            if (n >= 3) {
                if (!IsNumericArg(a[1])) return 125;
                if (ArgValue(a[1]) == 0) return 132;
            }
            if (n >= 1) {
                if (!IsNumericArg(a[0])) return 124;
                if (ArgValue(a[0]) == 0) return 131;
            }
            if (n <= 1) return 121;
            if (n == 2) return 122;
            if (n == 3) return 123;
            slot_.hasgeom = true;
            return InsShapeArray(Cat({"TLN", args, ArgSep, std::to_string(flag)}));
        }
        case 'H': {
            auto a = SplitArgs(args);
            std::size_t n = a.size();
            if (n >= 2) return 64;
            if (n == 0) return 60;
            std::string_view h = a[0];
            if (!h.empty() && h[0] == '=') {
                h.remove_prefix(1);
                if (!IsNumericArg(h)) return 61;
                double v = ArgValue(h);
                if (v < 0 || v >= 360) return 63;
                return InsShapeArray(Cat({"ABS", h}));
            }
            if (!IsNumericArg(h)) return 61;
            if (!InRange(h, -360, 360)) return 62;
            return InsShapeArray(Cat({"HED", h}));
        }
        case '&':
            return InsShapeArray("&  ");
        case '%':
            return InsShapeArray("%  0");
        case '^':
            return InsShapeArray("^  0");
        case 'B':
        case 'N':
            return 0;
        default:
            return sdlcode::NotACommand;
    }
}

int16_t ParseShape(std::string_view text, ShapeSlot& slot, TokenList& tokens, const ParseHooks& hooks,
                   const ParseLimits& limits) {
    if (parseRunning) return sdlcode::ParseBusy;
    RunningGuard guard;
    ShapeParser parser(slot, tokens, hooks, limits);
    return parser.Parse(text);
}

int16_t ParseShape(std::string_view text, int slot) {
    if (slot < 0 || slot >= kSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    return ParseShape(text, ShapeSlots[static_cast<std::size_t>(slot)], ShapeTokens, SdlParseHooks);
}

}  // namespace morv
