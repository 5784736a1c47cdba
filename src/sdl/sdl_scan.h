#pragma once
// The formula pass's view of the program text while it rewrites it.
//
// Everything before `pos` has been copied to the output and is dead, so a
// rewrite at the scan position (a block call replaced by its expansion, an
// if by its branch) reuses that dead space instead of moving the rest of
// the program: each rewrite costs the size of what it writes, and long
// programs with many calls stay linear.
#include <cstring>
#include <string>
#include <string_view>

#include "sdl/sdl_parser.h"

namespace morv {

struct ShapeParser::Scan {
    static constexpr std::size_t npos = std::string::npos;

    explicit Scan(std::string& t) : text(t) {}

    std::string& text;
    std::string out;
    std::size_t pos = 0;            // first character not yet copied to out
    std::size_t groupStart = npos;  // "<" or "(" of the open group
    std::size_t resume = 0;         // where the scan goes on after an if

    // Copies the text up to `to` to the output.
    void Flush(std::size_t to) {
        out.append(text, pos, to - pos);
        pos = to;
    }

    // Replaces text[from, to) by `repl` (which must not point into the
    // text), keeping text[pos, from) just in front of it. Positions in
    // [pos, from), groupStart among them, move by the returned shift;
    // positions from `to` on keep their place relative to the end.
    std::ptrdiff_t Splice(std::size_t from, std::size_t to, std::string_view repl) {
        const std::size_t keep = from - pos, len = repl.size();
        std::size_t start;
        if (to >= keep + len) {
            start = to - len - keep;
            if (keep) std::memmove(&text[start], &text[pos], keep);
            if (len) std::memcpy(&text[start + keep], repl.data(), len);
        } else {
            // No room in front: rebuild with a gap as large as the
            // replacement, so that a following rewrite fits.
            std::string grown;
            grown.reserve(len + keep + len + (text.size() - to));
            grown.append(len, ' ');
            grown.append(text, pos, keep);
            grown.append(repl);
            grown.append(text, to, npos);
            text.swap(grown);
            start = len;
        }
        const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(start) - static_cast<std::ptrdiff_t>(pos);
        pos = start;
        if (groupStart != npos) groupStart = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(groupStart) + shift);
        return shift;
    }

    // Characters of text and output together, the size of the program as
    // it is being expanded.
    std::size_t Size() const { return out.size() + (text.size() - pos); }
};

}  // namespace morv
