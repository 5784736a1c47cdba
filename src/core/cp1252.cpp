/*
 * Converts text between the 8-bit code page and UTF-8, both ways through one table for the bytes
 * 0x80 to 0x9F; every other byte equals its code point. Bytes turned into UTF-8 and back are
 * unchanged, while the opposite trip can lose characters to "?".
 */
#include "core/cp1252.h"

#include "core/utf8.h"

namespace morv {

namespace {
// Characters of the bytes 0x80 to 0x9F; the rest of the code page equals
// Latin-1. Unassigned bytes keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// The table is searched for 0x80 to 0x9F too: 0x81 stands at index 1 and returns itself, but 0x80
// is absent and gives -1.
int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c) return 0x80 + k;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out += ch;
        else AppendUtf8(out, b < 0xA0 ? kHigh[b - 0x80] : b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text, std::size_t* unmappable) {
    std::string out;
    out.reserve(text.size());
    std::size_t bad = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, i);
        const int b = c.length ? Cp1252Byte(c.code) : -1;
        if (b < 0) {
            out += '?';
            ++bad;
        } else {
            out += static_cast<char>(b);
        }
        // An invalid sequence skips one byte only, so the loop always advances and a valid
        // character right after it is still decoded.
        i += c.length ? c.length : 1;
    }
    if (unmappable) *unmappable = bad;
    return out;
}

}  // namespace morv
