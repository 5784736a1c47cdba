#pragma once
// UTF-8, the form of every text in memory: reading one character, checking
// a whole text, writing a character. What a caller does with bytes that are
// not UTF-8 (a "?", a replacement character, a marked byte) is its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace morv {

// One character read from a UTF-8 text.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;  // bytes it took; 0: the bytes there are not UTF-8
};

// The character whose sequence begins at text[i] (i < text.size()). Only the
// shortest form of a code point reads: an overlong form, a surrogate half,
// a value beyond U+10FFFF, a sequence cut off by the end of the text or by a
// byte that does not continue it, and a lone continuation or lead byte all
// give length 0 (the caller decides about that one byte and goes on with
// the next).
Utf8Char DecodeUtf8(std::string_view text, std::size_t i);

// True when the whole text reads as UTF-8.
bool IsUtf8(std::string_view text);

// Appends the UTF-8 sequence of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace morv
