// The formula evaluator on any text: a value, a marker or "Syntax error",
// never a crash, a computed value is always a finite number, and the
// formula in parentheses has the same value.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdl/evaluator.h"
#include "fuzz_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    morv::fuzz::StartInput();
    std::string formula(reinterpret_cast<const char*>(data), size);
    std::string v = morv::SolveMathString2(formula);
    if (morv::MarkerCode(v)) return 0;
    if (auto x = morv::FormulaNumber(v); x && !std::isfinite(*x)) __builtin_trap();
    if (v.find("Inf") != std::string::npos || v.find("NaN") != std::string::npos) __builtin_trap();
    // Another route to the same value: the formula in parentheses, when its
    // own parentheses pair up.
    int depth = 0;
    for (char c : formula) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth < 0) return 0;
    }
    if (depth != 0) return 0;
    const auto x = morv::FormulaNumber(v);
    if (!x) return 0;
    const auto y = morv::FormulaNumber(morv::SolveMathString2("(" + formula + ")"));
    if (!y || std::fabs(*x - *y) > 1e-9 * std::max(1.0, std::fabs(*x))) __builtin_trap();
    return 0;
}
