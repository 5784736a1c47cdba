/*
 * Turns a sequence of calls into JSON text. Keys and values pass through BeforeValue, which uses
 * the stack of open levels to place commas and line breaks. The text gathers in a buffer that goes
 * to the stream when it is large enough, when the outermost bracket closes and on destruction. The
 * caller keeps the nesting right: a key before each value in an object, and one End for each
 * Begin.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>

#include "core/utf8.h"

namespace morv::probe {

namespace {

constexpr std::size_t kFlushAt = 1 << 16;

}  // namespace

// Put flushes at 65536 bytes, so twice that leaves room for a last piece of up to 65536 without
// reallocating.
JsonWriter::JsonWriter(std::FILE* out, int indent) : out_(out), indent_(indent) { buffer_.reserve(kFlushAt * 2); }

JsonWriter::~JsonWriter() { Flush(); }

// The buffer is cleared even after a short write, so refused text is dropped, not retried.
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
    // With two levels open and an indent of 2 this adds 4 spaces.
    buffer_.append(levels_.size() * static_cast<std::size_t>(indent_), ' ');
}

// A value after a key gets no comma or line break, because the key has already placed them.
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

// Needs an open level. The level is popped before the line break, so the bracket lines up with the
// line that opened it; an empty array stays "[]".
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
    // Tested before BeforeValue, since Null calls it too and a second call would add a stray
    // comma.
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
            // On a malformed sequence only one byte is replaced, so decoding resumes at the next
            // byte and valid text after it survives.
            const std::size_t n = DecodeUtf8(v, i).length;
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
