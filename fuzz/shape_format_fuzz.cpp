// The "Format" command on any text: it ends with CR LF and, where no
// comment is involved, only moves line breaks and blanks, so the cleaned
// program (what the parser reads) stays the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mainwin/shape_format.h"
#include "sdl/sdl_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string out = morv::FormatShapeText(text);
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) std::abort();
    if (text.find_first_of("/'") == std::string::npos && morv::CleanShape(out) != morv::CleanShape(text)) std::abort();
    return 0;
}
