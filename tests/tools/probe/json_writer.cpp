#include "json_writer.h"

#include <charconv>
#include <cmath>

namespace morv::probe {

namespace {

constexpr std::size_t kFlushAt = 1 << 16;

// The length of the UTF-8 sequence at s[i], 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return n;
}

}  // namespace

JsonWriter::JsonWriter(std::FILE* out, int indent) : out_(out), indent_(indent) { buffer_.reserve(kFlushAt * 2); }

JsonWriter::~JsonWriter() { Flush(); }

bool JsonWriter::Flush() {
    if (buffer_.empty()) return std::fflush(out_) == 0;
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size();
    buffer_.clear();
    return std::fflush(out_) == 0 && ok;
}

void JsonWriter::Put(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() >= kFlushAt) Flush();
}

void JsonWriter::Put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushAt) Flush();
}

void JsonWriter::NewLine() {
    if (indent_ <= 0) return;
    Put('\n');
    buffer_.append(levels_.size() * static_cast<std::size_t>(indent_), ' ');
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& l = levels_.back();
    if (!l.empty) Put(',');
    l.empty = false;
    NewLine();
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    Quoted(key);
    Put(indent_ > 0 ? ": " : ":");
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    Put('{');
    levels_.push_back({false, true});
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    Put('[');
    levels_.push_back({true, true});
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    Close(']');
    return *this;
}

void JsonWriter::Close(char bracket) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) NewLine();
    Put(bracket);
    if (levels_.empty()) {
        Put('\n');
        Flush();
    }
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    Put("null");
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    BeforeValue();
    Put(v ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t v) {
    BeforeValue();
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    Put(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
    return *this;
}

JsonWriter& JsonWriter::Double(double v) {
    if (!std::isfinite(v)) return Null();
    BeforeValue();
    char b[40];
    const auto r = std::to_chars(b, b + sizeof b, v);
    std::string_view text(b, static_cast<std::size_t>(r.ptr - b));
    Put(text);
    // A whole number still reads back as a double: 1.0, not 1.
    if (text.find_first_of(".e") == std::string_view::npos) Put(".0");
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view v) {
    BeforeValue();
    Quoted(v);
    return *this;
}

void JsonWriter::Quoted(std::string_view v) {
    static const char kHex[] = "0123456789abcdef";
    Put('"');
    for (std::size_t i = 0; i < v.size();) {
        const char c = v[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            Put('\\');
            Put(c);
        } else if (c == '\n') {
            Put("\\n");
        } else if (c == '\r') {
            Put("\\r");
        } else if (c == '\t') {
            Put("\\t");
        } else if (u < 0x20) {
            const char e[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
            Put(std::string_view(e, sizeof e));
        } else if (u >= 0x80) {
            const std::size_t n = Utf8Length(v, i);
            if (n == 0) {
                Put("\\ufffd");
                ++i;
                continue;
            }
            Put(v.substr(i, n));
            i += n;
            continue;
        } else {
            Put(c);
        }
        ++i;
    }
    Put('"');
}

}  // namespace morv::probe
