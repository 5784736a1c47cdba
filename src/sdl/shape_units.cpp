#include "sdl/shape_units.h"

#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/sdl_text.h"

namespace morv {

namespace {

// Letters that begin a piece of the text. E and I are among them so that
// their arguments never run into the piece before.
constexpr std::string_view kPieceLetters = "DdJjAaWwCcVvHhBbNnRrTtLlMm}&%^EeIi";

// Which arguments of a piece are lengths, and how many arguments it may have.
struct PieceKind {
    std::vector<int> lengths;  // 1-based
    std::size_t minArgs = 0, maxArgs = 0;
};

bool KindOf(char c, Positions positions, PieceKind& kind) {
    switch (c) {
        case 'M': case 'm': case 'E': case 'e':
            if (positions == Positions::Keep) return false;
            kind = {{1, 2}, 1, 2};
            return true;
        case 'D': case 'd': case 'J': case 'j': kind = {{1}, 1, 2}; return true;
        case 'A': case 'a': case 'W': case 'w': kind = {{2}, 2, 3}; return true;
        case 'C': case 'c': case 'V': case 'v': kind = {{1, 2}, 2, 3}; return true;
        case 'T': case 't': kind = {{1, 2, 4}, 4, 4}; return true;
        default: return false;
    }
}

// A length written back: up to 15 significant digits, never an exponent
// (E is a command letter of the language).
std::string LengthText(double x) {
    std::string s = NumText(x);
    if (s.find('E') == std::string::npos) return s;
    if (std::fabs(x) < 1) return "0";
    return FixedText(x, 0, true);
}

[[noreturn]] void NotALength() { Fail(err::TypeMismatch, "Type mismatch"); }

// Converts one length argument, keeping a "!" or "@" mark written against
// it and, for T's distance, a trailing "?".
std::string ConvertLength(std::string_view arg, const std::function<double(double)>& f, bool questionMark) {
    std::string_view core = arg;
    std::string_view lead, trail;
    auto isMark = [](char c) { return c == '!' || c == '@'; };
    if (!core.empty() && isMark(core.front())) {
        lead = core.substr(0, 1);
        core.remove_prefix(1);
    }
    if (!core.empty() && isMark(core.back())) {
        trail = core.substr(core.size() - 1);
        core.remove_suffix(1);
    }
    double v;
    if (questionMark && !core.empty() && core.back() == '?') {
        core.remove_suffix(1);
        v = Val(core, false);
        return std::string(lead) + LengthText(f(v)) + "?" + std::string(trail);
    }
    auto parsed = ParseNumber(core);
    if (!parsed || core.find(',') != std::string_view::npos) NotALength();
    v = *parsed;
    double r = f(v);
    if (!std::isfinite(r)) Fail(err::Overflow, "Overflow");
    return std::string(lead) + LengthText(r) + std::string(trail);
}

// Comment lines out, then the line breaks.
std::string Prepare(const std::string& text) {
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    std::string s = b == std::string::npos ? std::string() : "\n" + text.substr(b, e - b + 1);
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] == '/') {
            std::size_t end = s.find_first_of("\r\n", i + 1);
            i = end == std::string::npos ? s.size() : end;
            continue;
        }
        if (s[i] != '\r' && s[i] != '\n') out += s[i];
        ++i;
    }
    return out;
}

std::string Convert(const std::string& text, const std::function<double(double)>& f,
                    Positions positions = Positions::Keep) {
    const std::string s = Prepare(text);
    std::string r;
    r.reserve(s.size() + s.size() / 2);
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t next = s.find_first_of(kPieceLetters, pos + 1);
        if (next == std::string::npos) next = s.size();
        const std::string_view piece = std::string_view(s).substr(pos, next - pos);
        pos = next;
        PieceKind kind;
        if (!KindOf(piece.front(), positions, kind)) {
            r += piece;
            continue;
        }
        auto args = SplitArgs(piece.substr(1));
        if (args.empty()) args.emplace_back();  // a letter alone still has its one, empty, argument
        if (args.size() > kind.maxArgs) {  // the parser refuses such a piece anyway
            r += piece;
            continue;
        }
        if (args.size() < kind.minArgs) NotALength();
        std::vector<std::string> out(args.begin(), args.end());
        const bool isT = piece.front() == 'T' || piece.front() == 't';
        for (int k : kind.lengths) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            if (i < args.size()) out[i] = ConvertLength(args[i], f, isT && k == 4);
        }
        r += piece.front();
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i > 0) r += ArgSep;
            r += out[i];
        }
    }
    return r;
}

}  // namespace

std::string ItoM(const std::string& text, Positions positions) {
    MORV_TRACE("ItoM");
    return Convert(text, [](double v) { return v * 25.4; }, positions);
}

std::string MtoI(const std::string& text, Positions positions) {
    MORV_TRACE("MtoI");
    return Convert(text, [](double v) { return v / 25.4; }, positions);
}

std::string ScaleShape(const std::string& text, double factor) {
    MORV_TRACE("ScaleShape");
    return Convert(text, [factor](double v) { return v * factor; });
}

}  // namespace morv
