#pragma once
// Character filters for text typed into boxes.
#include <string>
#include <string_view>

namespace morv {

// Filters a text character by character. A control character (code below 27)
// stays only when it is a line break (CR or LF) and keepLineBreaks is set, or
// any other one and keepControl is set. Any other character stays, when
// allowed is not empty, only if it occurs in allowed (case-sensitive);
// otherwise, when purge is not empty, only if it does not occur in purge.
std::string ValidateKeyPurgeText(std::string_view text, std::string_view allowed, std::string_view purge,
                                 bool keepControl, bool keepLineBreaks);

}  // namespace morv
