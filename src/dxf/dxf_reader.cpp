#include "dxf/dxf_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "core/file_io.h"
#include "core/tracer.h"

namespace morv {
namespace {

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// Whole-text comparison, ignoring the case of ASCII letters; word is upper case.
bool Is(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (Upper(s[i]) != word[i]) return false;
    return true;
}

// A finite number in the C locale, the whole text; nothing else.
bool ReadDouble(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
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

// Reads the text as (group code, value) pairs.
class PairReader {
public:
    explicit PairReader(std::string_view text) : text_(text) {}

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
        auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), code);
        if (ec != std::errc() || p != c.data() + c.size() || c.empty()) {
            if (!c.empty() || pos_ < text_.size()) {
                broken_ = true;
                brokenLine_ = at;
            }
            pos_ = text_.size();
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
    bool ReadLine(std::string_view& out) {
        const std::size_t n = text_.size();
        if (pos_ >= n) return false;
        const char* base = text_.data();
        std::size_t i = pos_;
        while (i < n && base[i] != '\n' && base[i] != '\r') ++i;
        out = text_.substr(pos_, i - pos_);
        if (i < n && base[i] == '\r' && i + 1 < n && base[i + 1] == '\n') ++i;
        pos_ = i < n ? i + 1 : n;
        ++line_;
        return true;
    }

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

bool EntityType(std::string_view name, DxfType& t) {
    static constexpr DxfType kTypes[] = {DxfType::Line,   DxfType::Arc,        DxfType::Circle, DxfType::Point,
                                         DxfType::Polyline, DxfType::Vertex, DxfType::LwPolyline, DxfType::Insert};
    for (DxfType k : kTypes) {
        if (Is(name, DxfTypeName(k))) {
            t = k;
            return true;
        }
    }
    return false;
}

// About how many code 0 pairs the text holds (every line "0" is counted,
// values too): room for the entities, reserved at once, spares moving a
// large model again and again as it grows.
std::size_t Code0Lines(std::string_view text) {
    std::size_t n = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!nl) break;
        p = nl + 1;
        while (p < end && *p == ' ') ++p;
        if (p < end && *p == '0' && p + 1 < end && (p[1] == '\n' || p[1] == '\r')) ++n;
    }
    return n;
}

class Reader {
public:
    Reader(std::string_view text, DxfReport& report) : r_(text), report_(report) {
        file_.entities.reserve(Code0Lines(text));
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
            if (r_.code() == 2) name = UpperText(r_.value());
            else r_.PushBack();
            bool closed;
            if (name == "TABLES") closed = ReadTables();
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
        AddMissingLayers();
        if (file_.entities.capacity() > 2 * file_.entities.size() + 1024) file_.entities.shrink_to_fit();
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
                    name = UpperText(r_.value());
                    named = true;
                }
            }
            if (named) AddLayer(name);
        }
        return false;
    }

    void AddLayer(const std::string& name) {
        if (layerNames_.insert(name).second) file_.layers.push_back(DxfLayer{name});
    }

    void AddMissingLayers() {
        for (const DxfEntity& e : file_.entities)
            if (!layerNames_.count(e.layer)) AddLayer(e.layer);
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
                    if (!named) block.name = UpperText(r_.value());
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
    bool ReadEntities(std::vector<DxfEntity>& out, bool visible, std::string_view end) {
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
            if (EntityType(name, type)) {
                DxfEntity e;
                e.type = type;
                e.visible = visible;
                e.line = r_.line();
                if (!ReadEntity(e)) {
                    if (!r_.broken()) report_.Add("The file ends inside an entity: that entity was left out", e.line);
                    return false;
                }
                out.push_back(std::move(e));
                Check(out);
            } else {
                if (Is(name, "SPLINE")) ++report_.splineCount;
                else if (!Is(name, "SEQEND")) report_.Add(UpperText(name) + " entities are not imported", r_.line());
                while ((have = r_.Next()) && r_.code() != 0) {
                }
                continue;
            }
            have = r_.Next();
        }
        return false;
    }

    // Reads the pairs of one entity up to the next code 0 (left to be read
    // again). False when the text ends first. A value that is not a number
    // marks the entity bad.
    bool ReadEntity(DxfEntity& e) {
        bool layered = false;
        bad_ = false;
        declaredVertices_ = -1;
        while (r_.Next()) {
            const int32_t code = r_.code();
            const std::string_view v = r_.value();
            if (code == 0) {
                r_.PushBack();
                return true;
            }
            if (code == 8) {
                if (!layered) e.layer = v.empty() ? "0" : UpperText(v);
                layered = true;
                continue;
            }
            Field(e, code, v);
        }
        return false;
    }

    void Num(std::string_view v, double& out) { bad_ |= !ReadDouble(v, out); }

    void Field(DxfEntity& e, int32_t code, std::string_view v) {
        switch (code) {
        case 210: Num(v, e.extrusion.x); return;
        case 220: Num(v, e.extrusion.y); return;
        case 230: Num(v, e.extrusion.z); return;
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
            if (code == 70) bad_ |= !ReadInt(v, e.flags);
            else if (code == 30) Num(v, e.elevation);
            break;
        case DxfType::Vertex:
            if (code == 10) Num(v, e.p1.x);
            else if (code == 20) Num(v, e.p1.y);
            else if (code == 42) Num(v, e.bulge);
            else if (code == 70) bad_ |= !ReadInt(v, e.flags);
            break;
        case DxfType::LwPolyline:
            // Each 20 and 42 belongs to the vertex its 10 began.
            if (code == 10) {
                e.vertices.emplace_back();
                Num(v, e.vertices.back().x);
            } else if (code == 20) {
                if (!e.vertices.empty()) Num(v, e.vertices.back().y);
            } else if (code == 42) {
                if (!e.vertices.empty()) Num(v, e.vertices.back().bulge);
            } else if (code == 70) {
                bad_ |= !ReadInt(v, e.flags);
            } else if (code == 38) {
                Num(v, e.elevation);
            } else if (code == 90) {
                int32_t n = 0;
                if (ReadInt(v, n)) declaredVertices_ = n;
            }
            break;
        case DxfType::Insert:
            if (code == 2) e.name = UpperText(v);
            else if (code == 10) Num(v, e.p1.x);
            else if (code == 20) Num(v, e.p1.y);
            else if (code == 41) Num(v, e.scaleX);
            else if (code == 42) Num(v, e.scaleY);
            else if (code == 50) Num(v, e.angle1);
            break;
        }
    }

    // Checks the entity just read (the last of out) and drops it when it
    // cannot be used.
    void Check(std::vector<DxfEntity>& out) {
        DxfEntity& e = out.back();
        const char* type = DxfTypeName(e.type);
        if (bad_) {
            report_.Add(std::string(type) + " with a value that is not a number left out", e.line);
            out.pop_back();
            return;
        }
        if ((e.type == DxfType::Arc || e.type == DxfType::Circle) && !(e.radius > 0)) {
            report_.Add(std::string(type) + " with a radius of 0 or less left out", e.line);
            out.pop_back();
            return;
        }
        if (e.type == DxfType::Polyline && (e.flags & (16 | 64)))
            report_.Add("Mesh and polyface POLYLINE entities are not imported", e.line);
        if (e.type == DxfType::LwPolyline && declaredVertices_ >= 0 &&
            declaredVertices_ != static_cast<int64_t>(e.vertices.size()))
            report_.Add("LWPOLYLINE whose vertex count (group code 90) differs from its vertices: the vertices "
                        "present were used",
                        e.line);
    }

    PairReader r_;
    DxfReport& report_;
    DxfFile file_;
    std::unordered_set<std::string> layerNames_;
    bool bad_ = false;
    int64_t declaredVertices_ = -1;
    bool sawEof_ = false;
    bool entitiesRead_ = false;
    bool inSection_ = false;
};

}  // namespace

DxfFile ReadDxf(std::string_view text, DxfReport& report) {
    MORV_TRACE("ImportDXF");
    constexpr std::string_view kBinary = "AutoCAD Binary DXF";
    if (text.substr(0, kBinary.size()) == kBinary)
        Fail(err::InvalidArgument, "This is a binary DXF file. Save the drawing as an ASCII DXF file and open it again.");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return Reader(text, report).Read();
}

DxfReport ImportDXF(const std::string& path, DxfFile& dxf) {
    MORV_TRACE("ImportDXF");
    const std::string text = ReadWholeFile(path);
    DxfReport report;
    DxfFile read = ReadDxf(text, report);
    dxf = std::move(read);
    return report;
}

}  // namespace morv
