// The formula evaluator on any text: a value, a marker or "Syntax error",
// never a crash, and a computed value is always a finite number.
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
    return 0;
}
