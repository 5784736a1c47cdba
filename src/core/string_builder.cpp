/*
 * Edits one byte buffer in place and tracks its own capacity figure, raised through Grow before
 * text is added. ReplaceAll stands apart and builds a new string.
 */
#include "core/string_builder.h"

#include <algorithm>

namespace morv {

void StringBuilder::GrowSlow(std::size_t need) {
    // From 1 MiB, a need of 1.5 MiB gives 1 + 1 = 2 MiB. From 2 MiB, a need of 7 MiB gives only 2
    // + 3 = 5, so the next line raises it to 7.
    std::size_t cap = capacity_ + (need / capacity_) * kChunk;
    if (cap < need) cap = need;
    buf_.reserve(cap);
    capacity_ = cap;
}

void StringBuilder::Clear() {
    buf_.clear();
    buf_.shrink_to_fit();
    buf_.reserve(kChunk);
    capacity_ = kChunk;
}

void StringBuilder::Insert(int64_t index, std::string_view text) {
    Grow(buf_.size() + text.size());
    if (index < 0 || index > StringLength()) return;
    buf_.insert(static_cast<std::size_t>(index), text);
}

void StringBuilder::Overwrite(int64_t index, std::string_view text) {
    if (index < 0 || index > StringLength()) return;
    std::size_t at = static_cast<std::size_t>(index);
    Grow(at + text.size());
    // Writing "XY" at 3 in "abcd" replaces one byte and appends the other, giving "abcXY".
    std::size_t keep = std::min(text.size(), buf_.size() - at);
    buf_.replace(at, keep, text.substr(0, keep));
    if (keep < text.size()) buf_.append(text.substr(keep));
}

void StringBuilder::Remove(int64_t index, int64_t count) {
    int64_t len = StringLength();
    if (index < 0 || index >= len || count < 0) return;
    // A count of 0 means everything to the end: Remove(2, 0) turns "abcdef" into "ab".
    if (count == 0 || index + count > len) count = len - index;
    buf_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
}

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
    if (what.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        if (out.empty()) out.reserve(text.size());
        out.append(text, from, at - from);
        out.append(with);
        from = at + what.size();
    }
    // A match moves from past a non-empty what, so 0 means that none was found.
    if (from == 0) return std::string(text);
    out.append(text, from);
    return out;
}

}  // namespace morv
