// Blocks: taking B, N and inline R blocks out of the program, and expanding
// block calls during the formula pass.

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/evaluator.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_scan.h"
#include "sdl/sdl_text.h"

namespace morv {

int16_t ShapeParser::ExpandBlocks(std::string& text) {
    MORV_TRACE("ExpandBlocks");
    return ReplaceBlocks(text, true, [this](std::string& block) { return ProcBlock(block); });
}

int16_t ShapeParser::ProcBlock(std::string& block) {
    MORV_TRACE("ProcBlock");
    BlockDefinition def;
    if (int16_t r = ReadBlockDefinition(block, true, def)) return r;
    if (def.letter == 0) return sdlcode::Ok;
    const BlockCodes& codes = *def.codes;
    std::string numberText;
    int number;
    BlockKind kind;
    if (def.letter == 'R') {
        if (nextBlock_ > 99) return sdlcode::CallNumberRange;  // calls reach numbers up to 99 only
        number = nextBlock_++;
        numberText = std::to_string(number);
        kind = BlockKind::Inline;
    } else {
        number = def.number;
        numberText = std::string(def.numberText);
        if (!blocks_[static_cast<std::size_t>(number)].body.empty()) return codes.numberTwice;
        // A block that calls itself would expand without end.
        std::size_t self = def.body.find("R" + numberText);
        if (self != std::string::npos) {
            std::size_t k = self + 1;
            int64_t called = 0;
            while (k < def.body.size() && def.body[k] >= '0' && def.body[k] <= '9' && called < 10)
                called = called * 10 + (def.body[k++] - '0');
            if (called < 10) return codes.callsItself;
        }
        kind = def.letter == 'B' ? BlockKind::B : BlockKind::N;
    }
    const std::string count =
        def.count.empty() ? std::string(1, def.letter == 'N' ? '0' : '1') : std::string(def.count);
    blocks_[static_cast<std::size_t>(number)] = BlockEntry{std::string(def.body), kind};
    if (def.formula || def.countValue > 0) block = Cat({"R", numberText, ArgSep, count});
    else block.clear();
    return sdlcode::Ok;
}

int16_t ShapeParser::BlockFailCode(int number) const {
    return blocks_[static_cast<std::size_t>(number)].kind == BlockKind::N ? sdlcode::NCallsItself
                                                                          : sdlcode::BCallsItself;
}

int16_t ShapeParser::ExpandCall(Scan& s, std::size_t r) {
    std::string& text = s.text;
    const std::size_t n = text.size();
    // The call runs to the next command delimiter, or past a count formula
    // that holds command letters.
    std::size_t e = r + 1;
    while (e < n && !IsCommandDelimiter(text[e])) ++e;
    int depth = 0;
    for (std::size_t j = r + 1; j < n; ++j) {
        if (j >= e && depth == 0) break;
        if (text[j] == '(') {
            ++depth;
        } else if (text[j] == ')' && depth > 0 && --depth == 0) {
            e = j + 1;
            break;
        }
    }
    const std::string call = text.substr(r + 1, e - r - 1);
    static constexpr BlockCallCodes kCodes{sdlcode::CallTooMany, sdlcode::CallEnterBlock, sdlcode::CallNumberNotNumeric,
                                           sdlcode::CallNumberRange, 99};
    BlockCall c;
    // The count is worked out as a formula.
    const auto countOf = [this](std::string_view count, double& value) -> int16_t {
        const std::string v = Solveit(std::string(count));
        if (auto code = MarkerCode(v)) return static_cast<int16_t>(*code);
        if (!IsNumericArg(v)) return sdlcode::CallCountNotNumeric;
        value = ArgValue(v);
        return sdlcode::Ok;
    };
    if (int16_t code = ReadBlockCall(call, kCodes, countOf, c)) return code;
    const double count = c.countValue;
    // A count formula without its parentheses.
    const bool hasFormula = c.count.size() >= 2 && c.count.front() == '(' && c.count.back() == ')';
    const std::string formula = hasFormula ? std::string(c.count.substr(1, c.count.size() - 2)) : std::string();
    const int number = c.number;
    const std::string numberText(c.numberText);
    const std::string& body = blocks_[static_cast<std::size_t>(number)].body;
    if (body.empty()) return sdlcode::CallNoSuchBlock;

    // Bound the expansion: nesting, number of calls and size of the text.
    const std::size_t tail = n - e;
    while (!regions_.empty() && (regions_.back().tail >= n || n - regions_.back().tail <= r)) regions_.pop_back();
    bool loopAgain = !regions_.empty() && regions_.back().loop && regions_.back().tail == tail &&
                     regions_.back().block == number;
    if (loopAgain) regions_.pop_back();
    // Only a block that is being expanded can be called this deep: that is
    // recursion. Too many calls or too much text is a shape that repeats
    // more than can be drawn, recursive or not.
    if (static_cast<int>(regions_.size()) >= limits_.maxCallDepth) return BlockFailCode(number);
    constexpr int16_t runaway = sdlcode::ExpandsTooFar;
    if (++expansions_ > limits_.maxExpansions) return runaway;

    std::string expansion;
    if (!hasFormula) {
        const double room = static_cast<double>(limits_.maxTextBytes) - static_cast<double>(s.Size());
        if (RepeatBody(body, count, room, expansion)) return runaway;
    } else if (count > 0) {
        // Count down the formula's variable and call again.
        expansion = Cat({"<", formula, "=", formula, "-1>", body, "R", numberText, ArgSep, "(", formula, ")"});
    }
    if (static_cast<int64_t>(s.Size() + expansion.size()) > limits_.maxTextBytes) return runaway;
    s.Splice(r, e, expansion);
    if (!expansion.empty()) regions_.push_back(Region{tail, number, hasFormula});
    return sdlcode::Ok;
}

}  // namespace morv
