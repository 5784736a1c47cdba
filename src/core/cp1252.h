#pragma once
// Windows-1252, the 8-bit code page of project files, and UTF-8, the form of
// every text in memory.
#include <cstddef>
#include <string>
#include <string_view>

namespace morv {

// The 8-bit text as UTF-8. Every byte has a character: the five bytes the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the
// control characters of the same number, so they come back unchanged.
std::string Cp1252ToUtf8(std::string_view bytes);

// The UTF-8 text as 8-bit text. A character the code page cannot hold (and
// every byte that is not part of a valid UTF-8 sequence) is written as "?";
// `unmappable`, when given, receives how many were.
std::string Utf8ToCp1252(std::string_view text, std::size_t* unmappable = nullptr);

// The code page's byte for a character (a Unicode code point), or -1.
int Cp1252Byte(char32_t c);

}  // namespace morv
