/*
 * Cleans a typed shape program and cuts the result into commands, arguments and blocks. Cleaning
 * has to come first, since the other functions look for upper-case letters and ArgSep.
 * ReplaceBlocks drives the block work: it has NextInnermostBlock find a range, lets the caller's
 * function rewrite it, and searches again until no block is left. Views handed out point into the
 * text that was read, which must outlive them unchanged.
 */
#include "sdl/sdl_text.h"

#include <cmath>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/result_codes.h"

namespace morv {

namespace {

// The fault codes of B, N and inline R blocks.
constexpr BlockCodes kB{sdlcode::BNumberNotNumeric, sdlcode::BNumberRange, sdlcode::BNumberTwice,
                        sdlcode::BCountNotNumeric,  sdlcode::BCallsItself, sdlcode::BTwoOpens,
                        sdlcode::BTwoCloses};
constexpr BlockCodes kN{sdlcode::NNumberNotNumeric, sdlcode::NNumberRange, sdlcode::NNumberTwice,
                        sdlcode::NCountNotNumeric,  sdlcode::NCallsItself, sdlcode::NTwoOpens,
                        sdlcode::NTwoCloses};
// The number codes are Ok because ReadBlockDefinition returns for an R before it tests a number.
constexpr BlockCodes kInline{sdlcode::Ok,
                             sdlcode::Ok,
                             sdlcode::Ok,
                             sdlcode::InlineCountNotNumeric,
                             sdlcode::Ok,
                             sdlcode::InlineTwoOpens,
                             sdlcode::InlineTwoCloses};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string CleanShape(std::string_view text) {
    MORV_TRACE("CleanShape");
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    text = text.substr(b, e - b);
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        // One line, up to its CR or LF.
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        // The mark is tested before blanks are dropped: the trim above frees the first line of
        // leading spaces, but on a later line a space before the "/" makes it program text.
        bool comment = end > i && (text[i] == '/' || text[i] == '\'');
        if (!comment) {
            for (std::size_t k = i; k < end; ++k) {
                char c = text[k];
                if (c == ' ') continue;
                if (c == ',') {
                    out += ArgSep;
                } else {
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                    out += c;
                }
            }
        }
        i = end;
        if (i < text.size()) ++i;  // the CR or LF ending the line
    }
    return out;
}

bool IsCommandDelimiter(char c) {
    switch (c) {
        case '<': case 'D': case 'J': case 'A': case 'W': case 'C': case 'V': case 'H': case 'R':
        case 'I': case 'T': case 'E': case 'M': case ':': case ';': case '&': case '%': case '^':
        case '"':
            return true;
        default:
            return false;
    }
}

std::size_t CommandEnd(std::string_view text, std::size_t start) {
    const std::size_t n = text.size();
    std::size_t j = start + 1;
    while (j < n && !IsCommandDelimiter(text[j])) ++j;
    if (j == start + 1 && text[start] == 'I' && j < n && text[j] == '"') {
        const std::size_t q = text.find('"', j + 1);
        if (q != std::string_view::npos) {
            j = q + 1;
            while (j < n && !IsCommandDelimiter(text[j])) ++j;
        }
    }
    return j;
}

std::vector<std::string_view> SplitArgs(std::string_view text) { return SplitText(text, ArgSep); }

std::vector<std::string_view> SplitText(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> pieces;
    ForEachPiece(text, sep, [&](std::string_view piece) { pieces.push_back(piece); });
    return pieces;
}

bool IsNumericArg(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool point = false, digit = false;
    for (; i < t.size(); ++i) {
        if (IsDigit(t[i])) digit = true;
        else if (t[i] == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

double ArgValue(std::string_view text) {
    double v = Val(text, false);
    // A number too large for a double becomes plus or minus 1e308, so range tests and rounding
    // work on a finite value.
    return std::isfinite(v) ? v : (v < 0 ? -1e308 : 1e308);
}

int16_t ReadBlockDefinition(std::string_view block, bool formulaCount, BlockDefinition& out) {
    out = BlockDefinition{};
    if (block.empty() || (block[0] != 'B' && block[0] != 'N' && block[0] != 'R')) return sdlcode::Ok;
    out.letter = block[0];
    // Set before the first check, so the caller can read the letter's codes even after a fault.
    const BlockCodes& codes = *(out.codes = out.letter == 'B' ? &kB : (out.letter == 'N' ? &kN : &kInline));
    // B3{D5}2 splits at "}" into "3{D5" and "2"; the first piece then splits at "{" into number
    // "3" and body "D5".
    const auto pieces = SplitText(block.substr(1), "}");
    if (pieces.size() >= 3) return codes.twoCloses;
    out.countValue = out.letter == 'N' ? 0 : 1;
    if (pieces.size() >= 2) {
        std::string_view c = pieces[1];
        if (c.compare(0, ArgSep.size(), ArgSep) == 0) c.remove_prefix(ArgSep.size());
        out.count = c;
        out.formula = formulaCount && !c.empty() && c.front() == '(' && c.back() == ')';
        if (!c.empty() && !out.formula) {
            if (!IsNumericArg(c)) return codes.countNotNumeric;
            out.countValue = ArgValue(c);
        }
    }
    const auto parts = SplitText(pieces.empty() ? std::string_view() : pieces[0], "{");
    if (parts.size() >= 3) return codes.twoOpens;
    out.body = parts.size() >= 2 ? parts[1] : std::string_view();
    if (out.letter == 'R') return sdlcode::Ok;
    out.numberText = parts.empty() ? std::string_view() : parts[0];
    if (!IsNumericArg(out.numberText)) return codes.numberNotNumeric;
    const double v = ArgValue(out.numberText);
    // The range is tested before rounding, so 9.4 is refused although it would round to 9.
    if (v < 0 || v > 9) return codes.numberRange;
    out.number = static_cast<int>(RoundHalfEven(v));
    return sdlcode::Ok;
}

int16_t ReadBlockCall(std::string_view call, const BlockCallCodes& codes,
                      const std::function<int16_t(std::string_view count, double& value)>& countOf, BlockCall& out) {
    out = BlockCall{};
    const auto pieces = SplitArgs(call);
    if (pieces.size() >= 3) return codes.tooMany;
    if (pieces.size() == 2) {
        out.count = pieces[1];
        double v = 0;
        // The count's code wins when count and number are both faulty. After a trailing ArgSep,
        // countOf gets an empty text.
        if (int16_t r = countOf(out.count, v)) return r;
        out.countValue = RoundHalfEven(v);
    }
    if (pieces.empty()) return codes.enterBlock;
    out.numberText = pieces[0];
    if (!IsNumericArg(out.numberText)) return codes.numberNotNumeric;
    const double v = ArgValue(out.numberText);
    if (v < 0 || v > codes.lastNumber) return codes.numberRange;
    out.number = static_cast<int>(RoundHalfEven(v));
    return sdlcode::Ok;
}

// The callback must take the braces out of the block: the search restarts at the same place, so a
// block left unchanged would be found again without end.
int16_t ReplaceBlocks(std::string& text, bool formulaCount, const std::function<int16_t(std::string& block)>& replace) {
    std::size_t searchFrom = 0;  // no "}" stands before this
    for (;;) {
        std::size_t start = 0, end = 0;
        const BlockSearch found = NextInnermostBlock(text, searchFrom, formulaCount, start, end);
        if (found == BlockSearch::None) return sdlcode::Ok;
        if (found == BlockSearch::StrayClose) return sdlcode::BlockCloseUnopened;
        std::string block = text.substr(start, end - start);
        if (int16_t r = replace(block)) return r;
        text.replace(start, end - start, block);
        // Nothing ahead of start holds a "}", but the replacement may, so it is searched again.
        searchFrom = start;
    }
}

// The body must not point into out, which is cleared first.
int16_t RepeatBody(std::string_view body, double count, double room, std::string& out) {
    out.clear();
    // An empty body repeated any number of times is nothing: no loop over the count.
    if (count <= 0 || body.empty()) return sdlcode::Ok;
    // Compared as doubles before the cast, since a count can be as large as 1e308, far beyond
    // size_t. A 2-byte body three times with room for 5 needs 6 and is refused. The cast then
    // drops any fraction: 2.9 repeats twice.
    if (count * static_cast<double>(body.size()) > room) return sdlcode::ExpandsTooFar;
    const auto times = static_cast<std::size_t>(count);
    out.reserve(times * body.size());
    for (std::size_t k = 0; k < times; ++k) out += body;
    return sdlcode::Ok;
}

BlockSearch NextInnermostBlock(const std::string& text, std::size_t from, bool formulaCount, std::size_t& start,
                               std::size_t& end) {
    const std::size_t npos = std::string::npos;
    // In B1{R{D5}2}3 the first "}" follows D5 and the last "{" before it belongs to the R; the
    // count stops at the outer "}", giving R{D5}2. The close > 0 test keeps close - 1 from
    // wrapping to npos, which would search the whole text.
    const std::size_t close = text.find('}', from);
    std::size_t open = npos;
    if (close == npos) open = text.rfind('{');
    else if (close > 0) open = text.rfind('{', close - 1);
    // The last B, N or R at or before the last "{" in front of the "}".
    start = open == npos ? npos : text.find_last_of("BNR", open);
    if (start == npos) return close == npos ? BlockSearch::None : BlockSearch::StrayClose;
    if (close == npos) {
        end = text.size();
    } else if (formulaCount && close + 1 < text.size() && text[close + 1] == '(') {
        // A count with no ")" takes the rest of the text, which ReadBlockDefinition then refuses.
        const std::size_t rp = text.find(')', close + 2);
        end = rp == npos ? text.size() : rp + 1;
    } else {
        end = close + 1;
        while (end < text.size() && !IsCommandDelimiter(text[end]) && text[end] != 'B' && text[end] != 'N' &&
               text[end] != '}')
            ++end;
    }
    return BlockSearch::Found;
}

}  // namespace morv
