// Blocks: taking B, N and inline R blocks out of the program, and expanding
// block calls during the formula pass.
#include <algorithm>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/evaluator.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_scan.h"
#include "sdl/sdl_text.h"

namespace morv {

namespace {

bool IsFormula(std::string_view t) { return !t.empty() && t.front() == '(' && t.back() == ')'; }

// The count of a block definition: the text after "}" without a leading
// ArgSep. Empty when the block has no count.
std::string CountText(const std::vector<std::string_view>& pieces) {
    if (pieces.size() < 2) return {};
    std::string_view c = pieces[1];
    if (c.compare(0, ArgSep.size(), ArgSep) == 0) c.remove_prefix(ArgSep.size());
    return std::string(c);
}

}  // namespace

int16_t ShapeParser::ExpandBlocks(std::string& text) {
    MORV_TRACE("ExpandBlocks");
    std::size_t searchFrom = 0;  // no "}" stands before this
    for (;;) {
        std::size_t start = 0, end = 0;
        const BlockSearch found = NextInnermostBlock(text, searchFrom, true, start, end);
        if (found == BlockSearch::None) return sdlcode::Ok;
        if (found == BlockSearch::StrayClose) return sdlcode::BlockCloseUnopened;
        std::string block = text.substr(start, end - start);
        if (int16_t r = ProcBlock(block)) return r;
        text.replace(start, end - start, block);
        searchFrom = start;
    }
}

int16_t ShapeParser::ProcBlock(std::string& block) {
    MORV_TRACE("ProcBlock");
    BlockText split;
    if (!SplitBlockText(block, split)) return sdlcode::Ok;
    const char letter = split.letter;
    const bool inlineBlock = letter == 'R';
    const BlockCodes& codes = *split.codes;
    const auto& pieces = split.pieces;
    if (pieces.size() >= 3) return codes.twoCloses;
    std::string count = CountText(pieces);
    const bool formula = IsFormula(count);
    double countValue = letter == 'N' ? 0 : 1;
    if (!count.empty() && !formula) {
        if (!IsNumericArg(count)) return codes.countNotNumeric;
        countValue = ArgValue(count);
    }
    if (count.empty()) count.assign(1, letter == 'N' ? '0' : '1');
    auto parts = SplitText(pieces.empty() ? std::string_view() : pieces[0], "{");
    if (parts.size() >= 3) return codes.twoOpens;
    std::string body(parts.size() >= 2 ? parts[1] : std::string_view());

    int number;
    std::string numberText;
    BlockKind kind;
    if (inlineBlock) {
        // Whatever stands between the R and the "{" is ignored.
        if (nextBlock_ > 99) return sdlcode::CallNumberRange;  // calls reach numbers up to 99 only
        number = nextBlock_++;
        numberText = std::to_string(number);
        kind = BlockKind::Inline;
    } else {
        numberText = std::string(parts.empty() ? std::string_view() : parts[0]);
        if (!IsNumericArg(numberText)) return codes.numberNotNumeric;
        double v = ArgValue(numberText);
        if (v < 0 || v > 9) return codes.numberRange;
        number = static_cast<int>(RoundHalfEven(v));
        if (!blocks_[static_cast<std::size_t>(number)].body.empty()) return codes.numberTwice;
        // A block that calls itself would expand without end.
        std::size_t self = body.find("R" + numberText);
        if (self != std::string::npos) {
            std::size_t k = self + 1;
            int64_t called = 0;
            while (k < body.size() && body[k] >= '0' && body[k] <= '9' && called < 10)
                called = called * 10 + (body[k++] - '0');
            if (called < 10) return codes.callsItself;
        }
        kind = letter == 'B' ? BlockKind::B : BlockKind::N;
    }
    blocks_[static_cast<std::size_t>(number)] = BlockEntry{std::move(body), kind};
    if (formula || countValue > 0) block = Cat({"R", numberText, ArgSep, count});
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
    auto pieces = SplitArgs(call);
    if (pieces.size() >= 3) return sdlcode::CallTooMany;
    double count = 1;
    std::string formula;  // the count formula without its parentheses
    bool hasFormula = false;
    if (pieces.size() == 2) {
        std::string_view c = pieces[1];
        if (IsFormula(c)) {
            hasFormula = true;
            formula = std::string(c.substr(1, c.size() - 2));
        }
        std::string v = Solveit(std::string(c));
        if (auto code = MarkerCode(v)) return static_cast<int16_t>(*code);
        if (!IsNumericArg(v)) return sdlcode::CallCountNotNumeric;
        count = RoundHalfEven(ArgValue(v));
    }
    if (pieces.empty()) return sdlcode::CallEnterBlock;
    const std::string numberText(pieces[0]);
    if (!IsNumericArg(numberText)) return sdlcode::CallNumberNotNumeric;
    double nv = ArgValue(numberText);
    if (nv < 0 || nv > 99) return sdlcode::CallNumberRange;
    const int number = static_cast<int>(RoundHalfEven(nv));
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
        if (count > 0) {
            const double bytes = count * static_cast<double>(body.size());
            if (bytes + static_cast<double>(s.Size()) > static_cast<double>(limits_.maxTextBytes)) return runaway;
            const auto times = static_cast<std::size_t>(count);
            expansion.reserve(times * body.size());
            for (std::size_t k = 0; k < times; ++k) expansion += body;
        }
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
