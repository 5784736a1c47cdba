/*
 * Filters a text byte by byte into a new string, keeping the order; a non-empty allowed list makes
 * the purge list irrelevant.
 */
#include "core/validate.h"

#include "core/tracer.h"

namespace morv {

std::string ValidateKeyPurgeText(std::string_view text, std::string_view allowed, std::string_view purge,
                                 bool keepControl, bool keepLineBreaks) {
    MORV_TRACE("ValidateKeyPurgeText");
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and pass for control
        // characters.
        auto code = static_cast<unsigned char>(c);
        if (code < 27) {
            bool lineBreak = code == 10 || code == 13;
            if (lineBreak ? keepLineBreaks : keepControl) out += c;
        } else if (!allowed.empty()) {
            if (allowed.find(c) != std::string_view::npos) out += c;
        } else if (!purge.empty()) {
            if (purge.find(c) == std::string_view::npos) out += c;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace morv
