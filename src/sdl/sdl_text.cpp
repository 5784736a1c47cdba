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
    return std::isfinite(v) ? v : (v < 0 ? -1e308 : 1e308);
}

bool SplitBlockText(std::string_view block, BlockText& out) {
    if (block.empty() || (block[0] != 'B' && block[0] != 'N' && block[0] != 'R')) return false;
    out.letter = block[0];
    out.codes = out.letter == 'B' ? &kB : (out.letter == 'N' ? &kN : &kInline);
    out.pieces = SplitText(block.substr(1), "}");
    return true;
}

BlockSearch NextInnermostBlock(const std::string& text, std::size_t from, bool formulaCount, std::size_t& start,
                               std::size_t& end) {
    const std::size_t npos = std::string::npos;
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
