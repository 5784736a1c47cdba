/*
 * Decides which numbers may name a tool, refusing fractions such as 2.5 and NaN, and words the
 * message for a refused number.
 */
#include "core/tool_numbers.h"

#include <cmath>

#include "core/numtext.h"

namespace morv {

bool IsTableToolNumber(double n) { return n >= 1 && n <= kMaxToolNumber && std::floor(n) == n; }
bool IsEntryToolNumber(double n) { return n == 0 || IsTableToolNumber(n); }

std::string EntryToolNumberProblem(double n) {
    if (IsEntryToolNumber(n)) return "";
    return "Tool number " + NumText(n) + " is not a tool: tool numbers are 0 to " + std::to_string(kMaxToolNumber);
}

}  // namespace morv
