/*
 * Turns code points into UTF-8 bytes and back, and checks whole texts. The decoder reports bad
 * bytes through a zero length instead of throwing, and the checker steps through a text by the
 * lengths it returns, stopping at the first zero. No state is kept between calls.
 */
#include "core/utf8.h"

namespace morv {

Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    std::size_t len;
    char32_t c;
    if ((lead & 0xE0) == 0xC0) {
        len = 2, c = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, c = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, c = lead & 0x07u;
    } else {
        return {};
    }
    // Since i < text.size(), the subtraction cannot wrap, and passing this test keeps every byte(i
    // + k) below inside the text.
    if (len > text.size() - i) return {};
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (next & 0x3Fu);
    }
    // The least code point each length may carry: below it is an overlong form.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 gathers to 0, below the 0x80 two bytes must reach, so it is refused.
    if (c < kLeast[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};
    return {c, len};
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII bytes skip the decoder, which would give length 1 anyway.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = DecodeUtf8(text, i).length;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace morv
