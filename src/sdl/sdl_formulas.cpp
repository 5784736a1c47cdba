#include "core/tracer.h"
#include "sdl/evaluator.h"
#include "sdl/sdl_parser.h"

namespace morv {

int16_t ShapeParser::CalcParen(std::string&) {
    MORV_TRACE("CalcParen");
    return 0;
}

std::string ShapeParser::Solveit(std::string formula) const {
    MORV_TRACE("Solveit");
    return SolveMathString2(formula);
}

}  // namespace morv
