#pragma once
// What every program the writers produce must hold, for the targets that
// generate programs.
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/numtext.h"
#include "gcode/gcode_limits.h"

namespace morv::fuzz {

// Every word of the program: a letter and a number, the number within the
// bounds of its kind, never with an exponent. Comments are passed over.
inline bool NumbersWithinBounds(const std::string& text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth > 0 || c < 'A' || c > 'Z') continue;
        std::size_t used = 0;
        const double v = Val(std::string_view(text).substr(i + 1), false, &used);
        if (used == 0) continue;
        if (text.compare(i + 1 + used, 1, "E") == 0 && i + 2 + used < text.size()) return false;  // an exponent
        const double bound = c == 'F' ? kMaxFeed : c == 'S' ? kMaxSpindleSpeed : kMaxCoordinate;
        if (!(std::fabs(v) <= bound)) return false;
        i += used;
    }
    return true;
}

// A program is whole: ended by a line break, no "NaN" or "Inf", every
// number within bounds.
inline bool WholeProgram(const std::string& text) {
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0 && text.find("NaN") == std::string::npos &&
           text.find("Inf") == std::string::npos && NumbersWithinBounds(text);
}

}  // namespace morv::fuzz
