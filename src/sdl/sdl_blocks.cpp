#include "core/tracer.h"
#include "sdl/sdl_parser.h"

namespace morv {

int16_t ShapeParser::ExpandBlocks(std::string&) {
    MORV_TRACE("ExpandBlocks");
    return 0;
}

}  // namespace morv
