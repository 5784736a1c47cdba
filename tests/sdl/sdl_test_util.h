#pragma once
// Helpers of the shape-language tests.
#include <string>

#include "core/globals.h"

namespace morv::test {

// "¬" (as typed in a test's UTF-8 text) stands for ArgSep.
inline std::string Sep(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "\xc2\xac") == 0) {
            out += ArgSep;
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace morv::test
