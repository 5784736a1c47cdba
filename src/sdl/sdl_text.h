#pragma once
// Text helpers of the shape language: cleaning a typed program, splitting
// arguments and testing numbers. Programs always use "." as the decimal
// point and "," between arguments; cleaning turns every "," into ArgSep.
#include <cstdint>
#include <functional>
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
// count: "B n{body}count", "N n{body}count" or "R{body}count", read. The
// views point into the text read.
struct BlockDefinition {
    char letter = 0;                    // 0: the text begins with none of B, N and R
    const BlockCodes* codes = nullptr;  // the codes of its letter
    std::string_view body;              // the text between the braces
    std::string_view count;             // after the "}", without a leading ArgSep; empty: none
    bool formula = false;               // the count is a formula: "(" to ")"
    double countValue = 0;              // a number count as written, else 1 (0 for N)
    std::string_view numberText;        // B and N: the text before the "{"
    int number = -1;                    // B and N: the block's number, 0 to 9
};
// Reads a block text. Returns 0 (with letter 0 for a text that is no block)
// or the block's code of the first fault: two "}", a count that is not a
// number (nor a formula, where formulaCount allows one), two "{", and for B
// and N a number that is not numeric or not 0 to 9 (the whole number
// nearest it is the block's number). Whatever stands between an inline R
// and its "{" is ignored.
int16_t ReadBlockDefinition(std::string_view block, bool formulaCount, BlockDefinition& out);

// The block call "R n" or "R n<ArgSep>count" (call: the text after the R),
// read with the codes of the program or of a library program.
struct BlockCallCodes {
    int16_t tooMany;           // three or more pieces
    int16_t enterBlock;        // no piece at all: a lone R
    int16_t numberNotNumeric;
    int16_t numberRange;       // a number below 0 or above lastNumber
    int lastNumber;
};
struct BlockCall {
    int number = 0;               // the whole number nearest the number text
    std::string_view numberText;
    std::string_view count;       // empty: none, the count is 1
    double countValue = 1;        // the whole number nearest the count's value
};
// Reads a call; the count's value comes from countOf (its own code, or 0
// and the value), read before the number. Returns 0 or the first fault's
// code, in the order of the fields of BlockCallCodes after the count.
int16_t ReadBlockCall(std::string_view call, const BlockCallCodes& codes,
                      const std::function<int16_t(std::string_view count, double& value)>& countOf, BlockCall& out);

// Replaces every block of a cleaned program, innermost first, by what
// `replace` leaves of its text (see NextInnermostBlock for formulaCount).
// Returns 0, BlockCloseUnopened for a "}" that closes no block, or the
// first code `replace` gives.
int16_t ReplaceBlocks(std::string& text, bool formulaCount, const std::function<int16_t(std::string& block)>& replace);

// A block's body repeated count times (nothing for a count of 0 or less or
// an empty body); ExpandsTooFar when that would pass `room` bytes.
int16_t RepeatBody(std::string_view body, double count, double room, std::string& out);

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
