#pragma once
// A growable text buffer for building long texts from many small appends
// (the G-code program, the parser's expansions). Positions and counts are in
// bytes of the UTF-8 text; invalid positions are ignored. The buffer grows in
// whole mebibytes and Clear shrinks it back to one.
#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

class StringBuilder {
public:
    static constexpr std::size_t kChunk = 1048576;

    StringBuilder() { buf_.reserve(kChunk); capacity_ = kChunk; }

    std::string StringData() const { return buf_; }
    std::string_view View() const { return buf_; }
    void SetStringData(std::string_view text) {
        Clear();
        Append(text);
    }
    void Clear();
    void Append(std::string_view text) {
        Grow(buf_.size() + text.size());
        buf_.append(text);
    }
    void Append(char c) {
        Grow(buf_.size() + 1);
        buf_.push_back(c);
    }
    void Insert(int64_t index, std::string_view text);
    void Overwrite(int64_t index, std::string_view text);
    void Remove(int64_t index, int64_t count);
    int64_t StringLength() const { return static_cast<int64_t>(buf_.size()); }
    std::size_t Capacity() const { return capacity_; }

private:
    void Grow(std::size_t need) {
        if (need > capacity_) GrowSlow(need);
    }
    void GrowSlow(std::size_t need);

    std::string buf_;
    std::size_t capacity_;
};

// text with every `what` in it, from left to right, replaced by `with`, built
// in one pass (a replacement is never looked at again). An empty `what`
// replaces nothing.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);

}  // namespace morv
