#pragma once
// The "Format" command of the shape text: one statement a line.
#include <string>
#include <string_view>

namespace morv {

// Rewrites a shape program with a line break before every command letter
// and statement character ("<DJAWCVHRITEM;&%^BN}/':;", case ignored) that
// stands outside a protected stretch: parentheses (nested), double quotes,
// a definition from "<" to ">", a condition head from ":" to ";" and a
// comment ("/" or "'") to the end of its line. "<", ":" and a comment open
// their stretch on a new line. Lines are trimmed of blanks, empty ones
// dropped; no indentation is added. The result ends with CR LF (an empty
// text gives just CR LF). Line ends are CR LF whatever the input had.
//
// The parser ignores line ends except that they end comments, and a comment
// keeps its own line, so the result parses to the same tokens as the text.
std::string FormatShapeText(std::string_view text);

}  // namespace morv
