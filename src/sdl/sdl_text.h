#pragma once
// Text helpers of the shape language: cleaning a typed program, splitting
// arguments and testing numbers. Programs always use "." as the decimal
// point and "," between arguments; cleaning turns every "," into ArgSep.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Removes comment lines (a line whose first character is "/" or "'"; a
// comment runs to the end of its line, CR or LF), blanks and line ends,
// upper-cases the letters and puts ArgSep in place of every ",".
std::string CleanShape(std::string_view text);

// The characters that start a command in the cleaned text: "<", D J A W C V
// H R I T E M, ":", ";", "&", "%", "^" and the double quote.
bool IsCommandDelimiter(char c);

// The end of the command that starts at `start` of a cleaned text: the next
// command delimiter after its first character. An I command takes its
// quoted name and what follows it up to the next delimiter, so that a name
// may hold command letters (I"STAR").
std::size_t CommandEnd(std::string_view text, std::size_t start);

// Calls visit(piece) for each piece of a text split at a separator, in
// order; not at all for an empty text.
template <class Visit>
void ForEachPiece(std::string_view text, std::string_view sep, Visit&& visit) {
    if (text.empty() || sep.empty()) {
        if (!text.empty()) visit(text);
        return;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        visit(text.substr(start, p - start));
        start = p + sep.size();
    }
}

// The pieces of a text split at a separator; none for an empty text.
std::vector<std::string_view> SplitText(std::string_view text, std::string_view sep);

// The pieces of an argument text split at ArgSep; none for an empty text.
std::vector<std::string_view> SplitArgs(std::string_view text);

// True when the whole text is a plain decimal number: an optional sign,
// digits and at most one "." (at least one digit).
bool IsNumericArg(std::string_view text);

// The number at the start of a text (the whole value of a text that passed
// IsNumericArg), 0 when there is none.
double ArgValue(std::string_view text);

// The result codes of the faults of one kind of block text.
struct BlockCodes {
    int16_t numberNotNumeric;  // B and N only: an inline block has no number
    int16_t numberRange;
    int16_t numberTwice;
    int16_t countNotNumeric;
    int16_t callsItself;
    int16_t twoOpens;
    int16_t twoCloses;
};

// A block text of a cleaned program, from its letter to the end of its
// count: "B n{body}count", "N n{body}count" or "R{body}count".
struct BlockText {
    char letter = 0;
    const BlockCodes* codes = nullptr;     // the codes of its letter
    std::vector<std::string_view> pieces;  // the text after the letter split at "}"
};
// Splits a block text; false when it begins with none of B, N and R.
bool SplitBlockText(std::string_view block, BlockText& out);

// Finds the innermost block closed by the first "}" at or after `from`
// (an unclosed block runs to the end): [start, end) from its letter to the
// end of its count. The count ends at a command delimiter, B, N or "}";
// with formulaCount a count in parentheses right after the "}" is taken
// whole.
enum class BlockSearch : uint8_t {
    None,        // no block left
    Found,       // [start, end) is a block
    StrayClose,  // a "}" that closes no block
};
BlockSearch NextInnermostBlock(const std::string& text, std::size_t from, bool formulaCount, std::size_t& start,
                               std::size_t& end);

// The pieces joined into one text.
inline std::string Cat(std::initializer_list<std::string_view> pieces) {
    std::size_t n = 0;
    for (auto p : pieces) n += p.size();
    std::string out;
    out.reserve(n);
    for (auto p : pieces) out.append(p);
    return out;
}

}  // namespace morv
