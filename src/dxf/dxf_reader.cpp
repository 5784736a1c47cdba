#include "dxf/dxf_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <unordered_map>

#include "core/cp1252.h"
#include "core/file_io.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "core/utf8.h"

namespace morv {
namespace {

[[gnu::always_inline]] inline std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whole-text comparison, ignoring the case of ASCII letters; word is upper case.
bool Is(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (Upper(s[i]) != word[i]) return false;
    return true;
}

// A name of the file as the model keeps it: UTF-8 (a name that is not is
// read as Windows-1252), its ASCII letters in upper case.
std::string NameText(std::string_view raw) {
    std::string s = IsUtf8(raw) ? std::string(raw) : Cp1252ToUtf8(raw);
    for (char& c : s) c = Upper(c);
    return s;
}

// A number written as most are, digits with perhaps a sign and a point
// between digits, of at most 15 digits: read exactly as from_chars reads
// it, at a fraction of its cost. Both the digits as a whole number and the
// power of ten are exact doubles, so their one quotient is the double
// nearest the number. False for any other text.
bool ReadPlainDecimal(std::string_view s, double& out) {
    std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    constexpr std::size_t kDigits = 15;
    if (s.size() - i > kDigits + 1) return false;
    int64_t whole = 0;
    std::size_t digits = 0, point = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            whole = whole * 10 + (c - '0');
            ++digits;
        } else if (c == '.' && point == 0 && digits > 0 && i + 1 < s.size()) {
            point = digits;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > kDigits) return false;
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double v = static_cast<double>(whole);
    if (point > 0) v /= kPow10[digits - point];
    out = s[0] == '-' ? -v : v;
    return true;
}

// A finite number, the whole text; nothing else. Its decimal point is "."
// or, in a text with one "," and no ".", that comma (some programs write
// their locale's decimal comma).
bool ReadDouble(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    if (ReadPlainDecimal(s, out)) return true;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) {
        const std::size_t comma = s.find(',');
        if (comma == std::string_view::npos || s.find(',', comma + 1) != std::string_view::npos ||
            s.find('.') != std::string_view::npos || s.size() > 64)
            return false;
        char text[64];
        std::memcpy(text, s.data(), s.size());
        text[comma] = '.';
        return ReadDouble(std::string_view(text, s.size()), out);
    }
    out = v;
    return true;
}

// A whole number in 32 bits; a number with a fraction is not one.
bool ReadInt(std::string_view s, int32_t& out) {
    double v = 0;
    if (!ReadDouble(s, v) || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Lines are found eight bytes at a time where words are little-endian:
// a line is mostly a few bytes long, too short to look for its end on its
// own.
constexpr bool kWordScan = std::endian::native == std::endian::little;

// The high bit of every byte of `word` that is c, none other.
constexpr uint64_t BytesOf(uint64_t word, char c) {
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));  // 0 where c is
    return ~(((x & kLow) + kLow) | x | kLow);
}

uint64_t WordAt(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Reads text as (group code, value) pairs, from a whole text or from a
// file a piece at a time. A value stays valid until the next pair is read.
class PairReader {
public:
    explicit PairReader(std::string_view text) : text_(text) {}
    // `read` is told the bytes read so far after each piece.
    explicit PairReader(FileReader& file, std::function<void(std::uint64_t)> read = {})
        : file_(&file), read_(std::move(read)) {
        Refill();
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // UTF-8's byte-order mark
    }

    // The next pair; false at the end of the text, or when a code line is
    // not a number (broken() tells that apart).
    bool Next() {
        if (pushedBack_) {
            pushedBack_ = false;
            return true;
        }
        std::string_view codeLine, valueLine;
        const int64_t at = line_ + 1;
        if (!ReadLine(codeLine)) return false;
        int32_t code = 0;
        const std::string_view c = Trim(codeLine);
        if (!ReadCode(c, code)) {
            if (!c.empty() || pos_ < text_.size() || More()) {
                broken_ = true;
                brokenLine_ = at;
            }
            pos_ = text_.size();
            file_ = nullptr;
            return false;
        }
        if (!ReadLine(valueLine)) {
            cutShort_ = true;
            return false;
        }
        code_ = code;
        value_ = Trim(valueLine);
        pairLine_ = at;
        return true;
    }
    // The pair read last comes again at the next Next().
    void PushBack() { pushedBack_ = true; }

    int32_t code() const { return code_; }
    std::string_view value() const { return value_; }
    int64_t line() const { return pairLine_; }
    bool broken() const { return broken_; }
    int64_t brokenLine() const { return brokenLine_; }
    bool cutShort() const { return cutShort_; }
    bool AtCode0(std::string_view word) const { return code_ == 0 && Is(value_, word); }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 18;

    // A group code: a whole number, the whole text. Most are one to three
    // digits, read here at once.
    static bool ReadCode(std::string_view c, int32_t& code) {
        if (!c.empty() && c.size() <= 4) {
            int32_t v = 0;
            std::size_t i = 0;
            for (; i < c.size() && c[i] >= '0' && c[i] <= '9'; ++i) v = v * 10 + (c[i] - '0');
            if (i == c.size()) {
                code = v;
                return true;
            }
        }
        auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), code);
        return ec == std::errc() && p == c.data() + c.size() && !c.empty();
    }

    bool More() const { return file_ && !file_->AtEnd(); }

    // Drops what was read and appends the next piece of the file.
    void Refill() {
        buf_.erase(0, pos_);
        pos_ = 0;
        bytes_ += file_->ReadAppend(buf_, kPiece);
        text_ = buf_;
        if (read_) read_(bytes_);
    }

    // The first CR or LF of text_ from i on; its end when there is none.
    std::size_t LineEnd(std::size_t i) const {
        const char* base = text_.data();
        const std::size_t n = text_.size();
        if constexpr (kWordScan) {
            for (; i + 8 <= n; i += 8) {
                const uint64_t word = WordAt(base + i);
                if (const uint64_t ends = BytesOf(word, '\n') | BytesOf(word, '\r'))
                    return i + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
            }
        }
        for (; i < n; ++i)
            if (base[i] == '\n' || base[i] == '\r') return i;
        return n;
    }

    // The next line: up to its LF, CR LF or lone CR.
    bool ReadLine(std::string_view& out) {
        std::size_t i = pos_;
        for (;;) {
            const std::size_t n = text_.size();
            const char* base = text_.data();
            i = LineEnd(i);
            // A CR last in a piece waits for the next one, which may begin
            // with its LF.
            const bool ended = i < n && !(base[i] == '\r' && i + 1 == n && More());
            if (ended || !More()) break;
            const std::size_t scanned = i - pos_;
            Refill();
            i = pos_ + scanned;
        }
        const std::size_t n = text_.size();
        if (pos_ >= n) return false;
        out = text_.substr(pos_, i - pos_);
        if (i < n && text_[i] == '\r' && i + 1 < n && text_[i + 1] == '\n') ++i;
        pos_ = i < n ? i + 1 : n;
        ++line_;
        return true;
    }

    FileReader* file_ = nullptr;
    std::function<void(std::uint64_t)> read_;
    std::uint64_t bytes_ = 0;
    std::string buf_;
    std::string_view text_;
    std::size_t pos_ = 0;
    int64_t line_ = 0;
    int32_t code_ = 0;
    std::string_view value_;
    int64_t pairLine_ = 0;
    bool pushedBack_ = false;
    bool broken_ = false;
    int64_t brokenLine_ = 0;
    bool cutShort_ = false;
};

// The type of an entity the model keeps, by its name; false for any other
// name. Names are told apart by their length first: the reader and the
// first look ask of every entity, and of every name that follows a code 0.
bool EntityType(std::string_view name, DxfType& t) {
    auto is = [&](DxfType k) {
        if (!Is(name, DxfTypeName(k))) return false;
        t = k;
        return true;
    };
    switch (name.size()) {
    case 3: return is(DxfType::Arc);
    case 4: return is(DxfType::Line);
    case 5: return is(DxfType::Point);
    case 6: return is(DxfType::Circle) || is(DxfType::Vertex) || is(DxfType::Insert);
    case 8: return is(DxfType::Polyline);
    case 10: return is(DxfType::LwPolyline);
    default: return false;
    }
}

// A first look over the text, line by line, that counts the entities the
// model keeps (a code 0 followed by their name) and the polyline vertices
// (a VERTEX entity, or a code 10 of an LWPOLYLINE): the reader reserves
// that much room at once, so the model never moves as it grows and holds
// no room it will not fill, and refuses a drawing of too many entities
// (layers of its layer table counted with them) before reading it. Fed piece by piece; a text of CRs alone is one line to
// it and counts nothing.
class Census {
public:
    void Feed(std::string_view piece) {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        const char* start = p;  // of the line not ended yet
        auto ended = [&](const char* lf) {
            if (carry_.empty()) {
                Line(std::string_view(start, static_cast<std::size_t>(lf - start)));
            } else {
                Carry(start, lf);
                Line(carry_);
                carry_.clear();
            }
            start = lf + 1;
        };
        if constexpr (kWordScan) {
            for (; end - p >= 8; p += 8)
                for (uint64_t lfs = BytesOf(WordAt(p), '\n'); lfs != 0; lfs &= lfs - 1)
                    ended(p + std::countr_zero(lfs) / 8);
        }
        for (; p < end; ++p)
            if (*p == '\n') ended(p);
        Carry(start, end);
    }
    std::size_t entities = 0;        // VERTEX entities included
    std::size_t vertexEntities = 0;  // VERTEX entities
    std::size_t vertices = 0;
    std::size_t layers = 0;  // entries of a layer table

private:
    // Lines longer than this are neither codes nor entity names to the
    // census, and only so much of a line that runs from one piece into
    // the next is kept.
    static constexpr std::size_t kLongest = 255;

    void Carry(const char* from, const char* to) {
        const auto n = static_cast<std::size_t>(to - from);
        carry_.append(from, std::min(n, kLongest + 1 - std::min(carry_.size(), kLongest + 1)));
    }

    void Line(std::string_view line) {
        if (code_) {
            line = Trim(WithoutCr(line));
            afterZero_ = line == "0";
            if (lwPolyline_ && line == "10") ++vertices;
        } else if (afterZero_) {
            line = Trim(WithoutCr(line));
            DxfType t;
            const bool entity = line.size() <= 10 && EntityType(line, t);
            entities += entity;
            vertexEntities += entity && t == DxfType::Vertex;
            vertices += entity && t == DxfType::Vertex;
            layers += !entity && Is(line, "LAYER");
            lwPolyline_ = entity && t == DxfType::LwPolyline;
        }
        code_ = !code_;
    }

    static std::string_view WithoutCr(std::string_view line) {
        if (line.size() > kLongest) return {};
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    bool code_ = true;
    bool afterZero_ = false;
    bool lwPolyline_ = false;  // in an LWPOLYLINE
    std::string carry_;
};

class Reader {
public:
    Reader(PairReader& r, DxfReport& report, std::size_t maxItems, const Census& census)
        : r_(r), report_(report), maxItems_(maxItems) {
        if (census.entities + census.layers > maxItems) CountItems(census.entities + census.layers);
        // Room a system that commits memory strictly may not grant: the
        // lists then grow as they fill.
        try {
            file_.entities.reserve(census.entities - census.vertexEntities);
            file_.vertices.reserve(std::min(census.vertices, maxItems + 1));
        } catch (const std::bad_alloc&) {
        }
    }

    DxfFile Read() {
        bool sawSection = false;
        while (r_.Next()) {
            if (r_.AtCode0("EOF")) {
                sawEof_ = true;
                break;
            }
            if (!r_.AtCode0("SECTION")) continue;
            sawSection = true;
            inSection_ = true;
            if (!r_.Next()) break;
            std::string name;
            if (r_.code() == 2) name = NameText(r_.value());
            else r_.PushBack();
            bool closed;
            if (name == "HEADER") closed = ReadHeader();
            else if (name == "TABLES") closed = ReadTables();
            else if (name == "BLOCKS") closed = ReadBlocks();
            else if (name == "ENTITIES") entitiesRead_ = closed = ReadEntities(file_.entities, false, "ENDSEC");
            else closed = SkipTo("ENDSEC");
            if (!closed) break;
        }
        if (!sawSection) {
            if (r_.broken()) Fail(err::InvalidArgument, "The file is not an ASCII DXF drawing: line " +
                                                           std::to_string(r_.brokenLine()) + " should hold a group code.");
            Fail(err::InvalidArgument, "The file holds no DXF section: it is not a DXF drawing.");
        }
        if (r_.broken())
            report_.Add("The file is damaged: a group code is not a number, the rest of the file was not read",
                        r_.brokenLine());
        else if (!sawEof_ && (inSection_ || !entitiesRead_))
            report_.Add("The file ends early (cut short?): everything before the cut was read");
        if (paperSpace_ > 0)
            report_.Add("Entities of the paper space (group code 67 = 1) left out", paperSpaceLine_, paperSpace_);
        BuildLayerTable();
        return std::move(file_);
    }

private:
    // Reads pairs up to a code 0 with word; false when the text ends first.
    bool SkipTo(std::string_view word) {
        inSection_ = true;
        while (r_.Next()) {
            if (r_.AtCode0("EOF")) {
                r_.PushBack();
                return true;
            }
            if (r_.AtCode0(word)) {
                inSection_ = false;
                return true;
            }
        }
        return false;
    }

    // Moves to the next code 0 `word` of the section; false at the section's
    // ENDSEC (inSection_ then false) or at the end of the text.
    bool NextItem(std::string_view word) {
        while (r_.Next()) {
            if (r_.AtCode0("ENDSEC")) {
                inSection_ = false;
                return false;
            }
            if (r_.AtCode0(word)) return true;
        }
        return false;
    }

    // The header's variables: only the drawing's unit is kept.
    bool ReadHeader() {
        inSection_ = true;
        bool units = false;
        while (r_.Next()) {
            if (r_.AtCode0("EOF")) {
                r_.PushBack();
                return true;
            }
            if (r_.AtCode0("ENDSEC")) {
                inSection_ = false;
                return true;
            }
            if (r_.code() == 9) units = Is(r_.value(), "$INSUNITS");
            else if (units && r_.code() == 70 && !ReadInt(r_.value(), file_.units)) file_.units = 0;
        }
        return false;
    }

    bool ReadTables() {
        inSection_ = true;
        while (NextItem("TABLE")) {
            if (!r_.Next()) return false;
            if (r_.code() == 2 && Is(r_.value(), "LAYER")) {
                if (!ReadLayerTable()) return false;
            } else {
                r_.PushBack();
                if (!SkipTo("ENDTAB")) return false;
                inSection_ = true;
            }
        }
        return !inSection_;
    }

    bool ReadLayerTable() {
        while (r_.Next()) {
            if (r_.AtCode0("ENDTAB")) return true;
            if (r_.AtCode0("ENDSEC")) {
                r_.PushBack();
                return true;
            }
            if (!r_.AtCode0("LAYER")) continue;
            std::string name;
            bool named = false;
            while (r_.Next()) {
                if (r_.code() == 0) {
                    r_.PushBack();
                    break;
                }
                if (r_.code() == 2) {
                    name = NameText(r_.value());
                    named = true;
                }
            }
            if (named) {
                const uint32_t i = NameIndex(name);
                if (!inTable_[i]) {
                    // Each layer is held, listed and shown: it counts as
                    // an entity does.
                    CountItems(1);
                    inTable_[i] = true;
                    tableOrder_.push_back(i);
                }
            }
        }
        return false;
    }

    // The index of a layer name in the file's names, added when new.
    uint32_t NameIndex(const std::string& name) {
        auto [it, added] = nameIndex_.try_emplace(name, static_cast<uint32_t>(file_.names.size()));
        if (added) {
            file_.names.push_back(name);
            inTable_.push_back(false);
        }
        return it->second;
    }

    // The layer table: its own entries in order, then the layers of the
    // drawing's entities that it does not name, in the order they are met.
    void BuildLayerTable() {
        for (const DxfEntity& e : file_.entities) {
            if (!inTable_[e.layer]) {
                inTable_[e.layer] = true;
                tableOrder_.push_back(e.layer);
            }
        }
        for (uint32_t i : tableOrder_) file_.layers.push_back(DxfLayer{file_.names[i]});
    }

    static bool DroppedBlock(const std::string& name) {
        return name.empty() || name.rfind("*MODEL_SPACE", 0) == 0 || name.rfind("*PAPER_SPACE", 0) == 0 ||
               name == "$MODEL_SPACE" || name == "$PAPER_SPACE";
    }

    bool ReadBlocks() {
        inSection_ = true;
        while (NextItem("BLOCK")) {
            DxfBlock block;
            bool named = false, bad = false;
            const int64_t at = r_.line();
            while (r_.Next()) {
                if (r_.code() == 0) {
                    r_.PushBack();
                    break;
                }
                switch (r_.code()) {
                case 2:
                    if (!named) block.name = NameText(r_.value());
                    named = true;
                    break;
                case 70: bad |= !ReadInt(r_.value(), block.flags); break;
                case 10: bad |= !ReadDouble(r_.value(), block.base.x); break;
                case 20: bad |= !ReadDouble(r_.value(), block.base.y); break;
                default: break;
                }
            }
            if (!ReadEntities(block.entities, true, "ENDBLK")) return false;
            inSection_ = true;
            if (bad) report_.Add("BLOCK with a value that is not a number left out", at);
            else if (!DroppedBlock(block.name)) file_.blocks.push_back(std::move(block));
        }
        return !inSection_;
    }

    // Reads entities up to a code 0 with `end`; false when the text ends
    // first. A block cut short by ENDSEC ends there too.
    bool ReadEntities(std::vector<DxfEntity>& out, bool inBlock, std::string_view end) {
        inSection_ = true;
        bool have = r_.Next();
        while (have) {
            if (r_.code() != 0) {
                have = r_.Next();
                continue;
            }
            if (Is(r_.value(), end)) {
                inSection_ = end != "ENDSEC";
                return true;
            }
            if (r_.AtCode0("ENDSEC") || r_.AtCode0("EOF")) {
                r_.PushBack();
                return true;
            }
            const std::string_view name = r_.value();
            DxfType type;
            if (EntityType(name, type) && type != DxfType::Vertex) {
                DxfEntity e;
                e.type = type;
                e.visible = inBlock;
                e.line = static_cast<uint32_t>(std::min<int64_t>(r_.line(), UINT32_MAX));
                if (!ReadEntity(e)) {
                    if (!r_.broken()) report_.Add("The file ends inside an entity: that entity was left out", e.line);
                    return false;
                }
                if (Keep(e, inBlock)) {
                    CountItems(1);
                    out.push_back(e);
                }
            } else {
                // A VERTEX is read with its POLYLINE: one met here has none.
                if (Is(name, "SPLINE")) ++report_.splineCount;
                else if (!Is(name, "SEQEND") && !Is(name, "VERTEX"))
                    report_.Add(NameText(name) + " entities are not imported", r_.line());
                while ((have = r_.Next()) && r_.code() != 0) {
                }
                continue;
            }
            have = r_.Next();
        }
        return false;
    }

    // Counts entities or vertices kept; past the limit the drawing is
    // refused.
    void CountItems(std::size_t n) {
        items_ += n;
        if (items_ > maxItems_)
            Fail(err::OutOfMemory, "The drawing holds more than " + GroupedDigits(maxItems_) +
                                       " entities, polyline vertices and layers, more than one import can hold. "
                                       "Split it into smaller drawings.");
    }
    // Refuses a polyline whose vertices, still being read, pass the limit.
    void CheckRoom() {
        if (items_ + (file_.vertices.size() - firstVertex_) >= maxItems_) CountItems(maxItems_ + 1);
    }

    // Reads the pairs after a code 0 up to the next one, left to be read
    // again; false when the text ends first.
    bool SkipPairs() {
        bool more;
        while ((more = r_.Next()) && r_.code() != 0) {
        }
        if (more) r_.PushBack();
        return more;
    }

    // Reads the pairs of one entity up to the next code 0 (left to be read
    // again); a POLYLINE reads its VERTEX entities and its SEQEND too. False
    // when the text ends first. A value that is not a number marks the
    // entity bad.
    bool ReadEntity(DxfEntity& e) {
        bool layered = false;
        bad_ = false;
        paper_ = false;
        declaredVertices_ = -1;
        extrusion_ = Point3{0, 0, 1};
        insert_ = DxfInsert{};
        firstVertex_ = file_.vertices.size();
        while (r_.Next()) {
            const int32_t code = r_.code();
            const std::string_view v = r_.value();
            if (code == 0) {
                r_.PushBack();
                if (!layered) e.layer = NameIndex("0");
                return e.type != DxfType::Polyline || ReadVertices(e);
            }
            if (code == 8) {
                if (!layered) e.layer = NameIndex(v.empty() ? std::string("0") : NameText(v));
                layered = true;
                continue;
            }
            if (code == 67) {
                int32_t space = 0;
                paper_ = ReadInt(v, space) && space == 1;
                continue;
            }
            Field(e, code, v);
        }
        return false;
    }

    // The VERTEX entities after a POLYLINE, up to its SEQEND (read too) or
    // any other entity. Vertices with a value that is not a number and the
    // frame points of a spline fit (flag 16), which are not on the curve,
    // are left out.
    bool ReadVertices(DxfEntity& polyline) {
        while (r_.Next()) {
            if (!r_.AtCode0("VERTEX")) {
                if (r_.AtCode0("SEQEND") && !SkipPairs()) return false;
                r_.PushBack();
                polyline.count = static_cast<uint32_t>(file_.vertices.size() - firstVertex_);
                return true;
            }
            const int64_t at = r_.line();
            DxfVertex v;
            int32_t flags = 0;
            bool bad = false;
            bool more;
            while ((more = r_.Next()) && r_.code() != 0) {
                switch (r_.code()) {
                case 10: bad |= !ReadDouble(r_.value(), v.x); break;
                case 20: bad |= !ReadDouble(r_.value(), v.y); break;
                case 42: bad |= !ReadDouble(r_.value(), v.bulge); break;
                case 70: bad |= !ReadInt(r_.value(), flags); break;
                default: break;
                }
            }
            if (!more) return false;
            r_.PushBack();
            if (bad) {
                report_.Add("VERTEX with a value that is not a number left out", at);
            } else if (!(flags & 16)) {
                CheckRoom();
                file_.vertices.push_back(v);
            }
        }
        return false;
    }

    void Num(std::string_view v, double& out) { bad_ |= !ReadDouble(v, out); }
    void Int(std::string_view v, int32_t& out) { bad_ |= !ReadInt(v, out); }

    void Field(DxfEntity& e, int32_t code, std::string_view v) {
        switch (code) {
        case 210: Num(v, extrusion_.x); return;
        case 220: Num(v, extrusion_.y); return;
        case 230: Num(v, extrusion_.z); return;
        default: break;
        }
        switch (e.type) {
        case DxfType::Line:
            if (code == 10) Num(v, e.p1.x);
            else if (code == 20) Num(v, e.p1.y);
            else if (code == 11) Num(v, e.p2.x);
            else if (code == 21) Num(v, e.p2.y);
            break;
        case DxfType::Point:
            if (code == 10) Num(v, e.p1.x);
            else if (code == 20) Num(v, e.p1.y);
            break;
        case DxfType::Arc:
        case DxfType::Circle:
            if (code == 10) Num(v, e.p1.x);
            else if (code == 20) Num(v, e.p1.y);
            else if (code == 30) Num(v, e.elevation);
            else if (code == 40) Num(v, e.radius);
            else if (code == 50 && e.type == DxfType::Arc) Num(v, e.angle1);
            else if (code == 51 && e.type == DxfType::Arc) Num(v, e.angle2);
            break;
        case DxfType::Polyline:
            if (code == 70) Int(v, e.flags);
            else if (code == 30) Num(v, e.elevation);
            break;
        case DxfType::LwPolyline:
            // Each 20 and 42 belongs to the vertex its 10 began.
            if (code == 10) {
                CheckRoom();
                file_.vertices.emplace_back();
                Num(v, file_.vertices.back().x);
            } else if (code == 20) {
                if (file_.vertices.size() > firstVertex_) Num(v, file_.vertices.back().y);
            } else if (code == 42) {
                if (file_.vertices.size() > firstVertex_) Num(v, file_.vertices.back().bulge);
            } else if (code == 70) {
                Int(v, e.flags);
            } else if (code == 38) {
                Num(v, e.elevation);
            } else if (code == 90) {
                int32_t n = 0;
                if (ReadInt(v, n)) declaredVertices_ = n;
            }
            break;
        case DxfType::Insert:
            if (code == 2) insert_.block = NameText(v);
            else if (code == 10) Num(v, e.p1.x);
            else if (code == 20) Num(v, e.p1.y);
            else if (code == 41) Num(v, insert_.scaleX);
            else if (code == 42) Num(v, insert_.scaleY);
            else if (code == 50) Num(v, insert_.rotation);
            else if (code == 70) Int(v, insert_.columns);
            else if (code == 71) Int(v, insert_.rows);
            else if (code == 44) Num(v, insert_.columnSpacing);
            else if (code == 45) Num(v, insert_.rowSpacing);
            break;
        case DxfType::Vertex: break;
        }
    }

    // The index of an extrusion direction in the file's planes (plus one);
    // 0 for (0, 0, 1). False past the most a record can index.
    bool PlaneOf(const Point3& n, uint16_t& plane) {
        if (n == Point3{0, 0, 1}) {
            plane = 0;
            return true;
        }
        const std::array<uint64_t, 3> key{std::bit_cast<uint64_t>(n.x), std::bit_cast<uint64_t>(n.y),
                                          std::bit_cast<uint64_t>(n.z)};
        for (std::size_t i = 0; i < planeKeys_.size(); ++i) {
            if (planeKeys_[i] == key) {
                plane = static_cast<uint16_t>(i + 1);
                return true;
            }
        }
        if (planeKeys_.size() >= UINT16_MAX) return false;
        planeKeys_.push_back(key);
        file_.planes.push_back(n);
        plane = static_cast<uint16_t>(planeKeys_.size());
        return true;
    }

    // Whether the entity just read is kept; when not, what it added to the
    // file's tables goes again.
    bool Keep(DxfEntity& e, bool inBlock) {
        const char* type = DxfTypeName(e.type);
        const bool polyline = e.type == DxfType::LwPolyline || e.type == DxfType::Polyline;
        auto drop = [&](const std::string& why) {
            if (!why.empty()) report_.Add(why, e.line);
            if (polyline) file_.vertices.resize(firstVertex_);
            return false;
        };
        if (paper_ && !inBlock) {
            if (paperSpace_++ == 0) paperSpaceLine_ = e.line;
            return drop("");
        }
        if (bad_) return drop(std::string(type) + " with a value that is not a number left out");
        if ((e.type == DxfType::Arc || e.type == DxfType::Circle) && !(e.radius > 0))
            return drop(std::string(type) + " with a radius of 0 or less left out");
        if (e.type == DxfType::Polyline && (e.flags & (16 | 64)))
            return drop("Mesh and polyface POLYLINE entities are not imported");
        if (!PlaneOf(extrusion_, e.plane))
            return drop(std::string(type) + " drawn in more planes than one import tells apart left out");
        if (polyline) {
            e.first = static_cast<uint32_t>(firstVertex_);
            e.count = static_cast<uint32_t>(file_.vertices.size() - firstVertex_);
            CountItems(e.count);
        }
        if (e.type == DxfType::LwPolyline && declaredVertices_ >= 0 && declaredVertices_ != int64_t{e.count})
            report_.Add("LWPOLYLINE whose vertex count (group code 90) differs from its vertices: the vertices "
                        "present were used",
                        e.line);
        if (e.type == DxfType::Insert) {
            e.first = static_cast<uint32_t>(file_.inserts.size());
            file_.inserts.push_back(std::move(insert_));
        }
        return true;
    }

    PairReader& r_;
    DxfReport& report_;
    std::size_t maxItems_;
    std::size_t items_ = 0;
    DxfFile file_;
    std::unordered_map<std::string, uint32_t> nameIndex_;
    std::vector<bool> inTable_;        // per name: in the layer table
    std::vector<uint32_t> tableOrder_;  // the names of the layer table, in order
    std::vector<std::array<uint64_t, 3>> planeKeys_;
    // The entity being read.
    bool bad_ = false;
    bool paper_ = false;
    int64_t declaredVertices_ = -1;
    Point3 extrusion_;
    DxfInsert insert_;
    std::size_t firstVertex_ = 0;
    // Paper-space entities left out, and the line of the first.
    int64_t paperSpace_ = 0;
    int64_t paperSpaceLine_ = 0;
    bool sawEof_ = false;
    bool entitiesRead_ = false;
    bool inSection_ = false;
};

constexpr std::string_view kBinary = "AutoCAD Binary DXF";
constexpr std::size_t kCensusPiece = std::size_t{1} << 18;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

[[noreturn]] void RefuseBinary() {
    Fail(err::InvalidArgument, "This is a binary DXF file. Save the drawing as an ASCII DXF file and open it again.");
}

}  // namespace

DxfFile ReadDxf(std::string_view text, DxfReport& report, std::size_t maxItems) {
    MORV_TRACE("ImportDXF");
    if (text.substr(0, kBinary.size()) == kBinary) RefuseBinary();
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    Census census;
    census.Feed(text);
    PairReader pairs(text);
    return Reader(pairs, report, maxItems, census).Read();
}

DxfReport ImportDXF(const std::string& path, DxfFile& dxf, std::size_t maxItems, const DxfReadProgress& progress) {
    MORV_TRACE("ImportDXF");
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    const std::uint64_t total = ec ? 0 : 2 * size;
    auto tell = [&](std::uint64_t done) {
        if (progress && total > 0) progress(std::min(done, total), total);
    };
    // A first look over the file sizes the model (and refuses a drawing too
    // large); the second reads it.
    Census census;
    {
        FileReader first(path);
        std::string piece = first.Read(kCensusPiece);
        if (std::string_view(piece).substr(0, kBinary.size()) == kBinary) RefuseBinary();
        std::uint64_t looked = 0;
        while (!piece.empty()) {
            census.Feed(piece);
            looked += piece.size();
            tell(looked);
            piece.clear();
            first.ReadAppend(piece, kCensusPiece);
        }
    }
    FileReader file(path);
    PairReader pairs(file, [&](std::uint64_t read) { tell(size + read); });
    DxfReport report;
    DxfFile read = Reader(pairs, report, maxItems, census).Read();
    dxf = std::move(read);
    return report;
}

}  // namespace morv
