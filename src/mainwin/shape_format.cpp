#include "mainwin/shape_format.h"

#include "core/tracer.h"

namespace morv {

namespace {

// Command letters and the characters that begin a statement.
constexpr std::string_view kBreakSet = "<DJAWCVHRITEM;&%^BN}/':;";

bool InBreakSet(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return kBreakSet.find(c) != std::string_view::npos;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A segment of the source as one output line: line ends dropped, blanks
// trimmed.
std::string Segment(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!IsLineEnd(c)) out += c;
    std::size_t b = 0, e = out.size();
    while (b < e && out[b] == ' ') ++b;
    while (e > b && out[e - 1] == ' ') --e;
    return out.substr(b, e - b);
}

}  // namespace

std::string FormatShapeText(std::string_view text) {
    MORV_TRACE("butFormat_Click");
    std::string source(text);
    source += "\r\n";
    std::string out;
    out.reserve(source.size() + source.size() / 4);

    constexpr char kNone = 0;
    constexpr char kLineEnd = '\r';  // closer of a comment
    std::size_t start = 0;
    char closer = kNone;
    bool inside = false;
    long depth = 0;
    bool breaknow = false;
    // A comment has just ended: the next statement character starts a line,
    // so nothing of a later line is pulled into the comment.
    bool afterComment = false;
    const std::size_t n = source.size();

    for (std::size_t i = 0; i < n; ++i) {
        const char c = source[i];
        // The ";" that ends a condition head stays on the head's line.
        bool headEnd = false;
        switch (c) {
            case '\r':
            case '\n':
                if (closer == kLineEnd) {
                    inside = false;
                    closer = kNone;
                    afterComment = true;
                }
                break;
            case ';':
            case '>':
                if (closer == c) {
                    inside = false;
                    closer = kNone;
                    headEnd = c == ';';
                }
                break;
            case '"':
                if (closer == '"') {
                    inside = false;
                    closer = kNone;
                } else if (closer != kLineEnd) {  // a comment stays a comment
                    inside = true;
                    closer = '"';
                }
                break;
            case ')':
                if (closer == ')') {
                    if (depth == 0) {
                        inside = false;
                        closer = kNone;
                    } else {
                        --depth;
                    }
                }
                break;
            case '(':
                if (closer == ')') {
                    ++depth;
                } else if (closer == kNone) {
                    inside = true;
                    closer = ')';
                }
                break;
            case '/':
            case '\'':
                if (closer == kNone) {
                    breaknow = true;
                    inside = true;
                    closer = kLineEnd;
                }
                break;
            case '<':
                if (closer == kNone) {
                    breaknow = true;
                    inside = true;
                    closer = '>';
                }
                break;
            case ':':
                if (closer == kNone) {
                    breaknow = true;
                    inside = true;
                    closer = ';';
                }
                break;
            default:
                break;
        }
        if (!inside && !headEnd && InBreakSet(c)) breaknow = true;
        if (afterComment && !IsLineEnd(c) && !IsBlank(c)) {
            afterComment = false;
            breaknow = true;
        }
        if (i + 1 < n && !breaknow) continue;
        breaknow = false;
        if (i + 1 == n) {
            out += Segment(std::string_view(source).substr(start));
            out += "\r\n";
        } else {
            std::string seg = Segment(std::string_view(source).substr(start, i - start));
            if (!seg.empty()) {
                out += seg;
                out += "\r\n";
                start = i;
            }
        }
    }
    return out;
}

}  // namespace morv
