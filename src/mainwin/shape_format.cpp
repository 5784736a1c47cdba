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

// Follows the protected stretches of a shape text one character at a time
// and tells where a line break goes.
class Stretches {
public:
    // Reads the next character; true when a line starts at it.
    bool BreaksBefore(char c) {
        bool breakNow = false;
        // The ";" that ends a condition head stays on the head's line.
        bool headEnd = false;
        switch (c) {
            case '\r':
            case '\n':
                if (closer_ == kLineEnd) {
                    Close();
                    afterComment_ = true;
                }
                break;
            case ';':
            case '>':
                if (closer_ == c) {
                    Close();
                    headEnd = c == ';';
                }
                break;
            case '"':
                if (closer_ == '"') Close();
                else if (closer_ != kLineEnd) Open('"');  // a comment stays a comment
                break;
            case ')':
                if (closer_ == ')') {
                    if (depth_ == 0) Close();
                    else --depth_;
                }
                break;
            case '(':
                if (closer_ == ')') ++depth_;
                else if (closer_ == kNone) Open(')');
                break;
            case '/':
            case '\'': breakNow = OpenOnNewLine(kLineEnd); break;
            case '<': breakNow = OpenOnNewLine('>'); break;
            case ':': breakNow = OpenOnNewLine(';'); break;
            default: break;
        }
        if (!inside_ && !headEnd && InBreakSet(c)) breakNow = true;
        // A comment has just ended: the next statement character starts a
        // line, so nothing of a later line is pulled into the comment.
        if (afterComment_ && !IsLineEnd(c) && !IsBlank(c)) {
            afterComment_ = false;
            breakNow = true;
        }
        return breakNow;
    }

private:
    static constexpr char kNone = 0;
    static constexpr char kLineEnd = '\r';  // closer of a comment

    void Open(char closer) {
        inside_ = true;
        closer_ = closer;
    }
    void Close() {
        inside_ = false;
        closer_ = kNone;
    }
    // "<", ":" and a comment open their stretch on a line of their own.
    bool OpenOnNewLine(char closer) {
        if (closer_ != kNone) return false;
        Open(closer);
        return true;
    }

    char closer_ = kNone;
    bool inside_ = false;
    long depth_ = 0;  // parentheses nested in a parenthesised stretch
    bool afterComment_ = false;
};

}  // namespace

std::string FormatShapeText(std::string_view text) {
    MORV_TRACE("butFormat_Click");
    std::string source(text);
    source += "\r\n";
    const std::string_view src(source);
    std::string out;
    out.reserve(source.size() + source.size() / 4);
    Stretches stretches;
    std::size_t start = 0;  // of the line being gathered
    const std::size_t n = source.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool breakNow = stretches.BreaksBefore(source[i]);
        if (i + 1 == n) {
            out += Segment(src.substr(start));
            out += "\r\n";
        } else if (breakNow) {
            // A line of blanks and line ends only is no line: it joins the next.
            std::string line = Segment(src.substr(start, i - start));
            if (!line.empty()) {
                out += line;
                out += "\r\n";
                start = i;
            }
        }
    }
    return out;
}

}  // namespace morv
