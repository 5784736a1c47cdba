#include "dxf/truetype_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "core/utf8.h"
#include "dxf/dxf_convert.h"
#include "groups/group_flatten.h"
#include "groups/group_host.h"
#include "groups/group_roller.h"

namespace morv {

namespace {

OutlinePoint Mid(const OutlinePoint& a, const OutlinePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

uint32_t BigEndian(std::string_view b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The first table of an sfnt font (TrueType, OpenType, or the first font of
// a collection) whose bytes run past the end of the file, by its tag; ""
// when every table lies inside, or when `head` (the file's first bytes) does
// not hold the whole table directory. The font engine opens such a font and
// reads its glyphs as empty: the text would place nothing, unsaid.
std::string TableOutsideFile(std::string_view head, uint64_t fileSize) {
    std::size_t dir = 0;
    if (head.size() >= 16 && head.substr(0, 4) == "ttcf") dir = BigEndian(head, 12, 4);
    if (head.size() < dir + 12) return "";
    const std::size_t tables = BigEndian(head, dir + 4, 2);
    if (head.size() < dir + 12 + 16 * tables) return "";
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t at = dir + 12 + 16 * i;
        const uint64_t end = uint64_t{BigEndian(head, at + 8, 4)} + BigEndian(head, at + 12, 4);
        if (end > fileSize) return std::string(head.substr(at, 4));
    }
    return "";
}

// The first glyph of a TrueType font (or the first font of a collection)
// whose outline starts past the end of the glyph table, by its index; -1
// when every glyph starts inside, or when the font has no such tables. The
// font engine reads such a glyph as empty: its characters would place
// nothing, unsaid.
long GlyphOutsideTable(std::string_view font, long glyphs) {
    std::size_t dir = 0;
    if (font.size() >= 16 && font.substr(0, 4) == "ttcf") dir = BigEndian(font, 12, 4);
    if (font.size() < dir + 12) return -1;
    const std::size_t tables = BigEndian(font, dir + 4, 2);
    if (font.size() < dir + 12 + 16 * tables) return -1;
    struct Table {
        uint64_t at = 0, length = 0;
        bool found = false;
    } head, loca, glyf;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t at = dir + 12 + 16 * i;
        const std::string_view tag = font.substr(at, 4);
        Table* t = tag == "head" ? &head : tag == "loca" ? &loca : tag == "glyf" ? &glyf : nullptr;
        if (t) *t = Table{BigEndian(font, at + 8, 4), BigEndian(font, at + 12, 4), true};
    }
    if (!head.found || !loca.found || !glyf.found || head.length < 54 || head.at + 54 > font.size()) return -1;
    const bool longOffsets = BigEndian(font, static_cast<std::size_t>(head.at) + 50, 2) != 0;
    const uint64_t size = longOffsets ? 4 : 2;
    const uint64_t entries = std::min<uint64_t>(loca.length / size, static_cast<uint64_t>(std::max<long>(glyphs, 0)));
    if (loca.at + entries * size > font.size()) return -1;
    for (uint64_t g = 0; g < entries; ++g) {
        const std::size_t at = static_cast<std::size_t>(loca.at + g * size);
        const uint64_t start = longOffsets ? BigEndian(font, at, 4) : uint64_t{BigEndian(font, at, 2)} * 2;
        if (start > glyf.length) return static_cast<long>(g);
    }
    return -1;
}

std::string CodeName(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// One contour of a FreeType outline in the native form: straight runs,
// quadratic runs, and cubic pieces flattened into straight runs (eight
// pieces each). The closing straight piece back to the start is implied.
// unit: points per design unit.
OutlineContour WalkContour(const FT_Outline& o, int first, int last, double unit) {
    const int n = last - first + 1;
    // Unscaled outlines hold whole design units; one multiplication makes
    // them points.
    auto pt = [&](int i) {
        return OutlinePoint{static_cast<double>(o.points[i].x) * unit, static_cast<double>(o.points[i].y) * unit};
    };
    auto tag = [&](int i) { return FT_CURVE_TAG(o.tags[i]); };

    // The walk starts at an on-curve point; a contour of control points only
    // starts between its first two.
    int s = -1;
    for (int i = first; i <= last; ++i)
        if (tag(i) == FT_CURVE_TAG_ON) {
            s = i;
            break;
        }
    OutlineContour c;
    std::vector<OutlinePoint> seq;  // the points after the start, ending with the start
    std::vector<int> tags;
    if (s >= 0) {
        c.start = pt(s);
        for (int k = 1; k <= n; ++k) {
            const int i = first + (s - first + k) % n;
            seq.push_back(pt(i));
            tags.push_back(tag(i));
        }
    } else {
        c.start = Mid(pt(first), pt(first + (n > 1 ? 1 : 0)));
        for (int k = 1; k <= n; ++k) {
            const int i = first + k % n;
            seq.push_back(pt(i));
            tags.push_back(FT_CURVE_TAG_CONIC);
        }
        seq.push_back(c.start);
        tags.push_back(FT_CURVE_TAG_ON);
    }

    OutlinePoint last_on = c.start;
    std::vector<OutlinePoint> conic, cubic;
    auto lineTo = [&](const OutlinePoint& p) {
        if (c.records.empty() || c.records.back().type != OutlineRecord::Line)
            c.records.push_back(OutlineRecord{OutlineRecord::Line, {}});
        c.records.back().points.push_back(p);
    };
    for (std::size_t k = 0; k < seq.size(); ++k) {
        const OutlinePoint& p = seq[k];
        const bool closing = k + 1 == seq.size();
        if (tags[k] == FT_CURVE_TAG_CONIC) {
            conic.push_back(p);
            continue;
        }
        if (tags[k] == FT_CURVE_TAG_CUBIC) {
            cubic.push_back(p);
            continue;
        }
        if (!conic.empty()) {
            OutlineRecord r{OutlineRecord::QSpline, conic};
            r.points.push_back(p);
            c.records.push_back(std::move(r));
            conic.clear();
        } else if (cubic.size() == 2) {
            const OutlinePoint& a = last_on;
            const OutlinePoint& b = cubic[0];
            const OutlinePoint& d = cubic[1];
            for (int j = 1; j <= 8; ++j) {
                const double t = j / 8.0, u = 1 - t;
                lineTo({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * d.x + t * t * t * p.x,
                        u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * d.y + t * t * t * p.y});
            }
            cubic.clear();
        } else {
            cubic.clear();
            // The straight piece back to the start is implied.
            if (!closing) lineTo(p);
        }
        last_on = p;
    }
    return c;
}

class FreeTypeFont : public IGlyphSource {
public:
    // The font file at path, or, when path is empty, the font file's bytes
    // in data (kept as long as the font). standIn names the family that
    // stands in for the one asked for, if any.
    FreeTypeFont(const std::string& path, std::string data, double pointSize, std::string standIn)
        : data_(std::move(data)), standIn_(std::move(standIn)) {
        try {
            Open(path, pointSize);
        } catch (...) {
            Release();  // a font that cannot be used keeps nothing
            throw;
        }
    }
    ~FreeTypeFont() override { Release(); }
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    GlyphOutline Glyph(char32_t code) override {
        MORV_TRACE("GetGlyphs");
        const FT_UInt index = FT_Get_Char_Index(face_, code);
        if (index == 0 && code != U' ') Fail(err::InvalidArgument, "The font has no character " + CodeName(code));
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            Fail(err::InvalidArgument, "The outline of character " + CodeName(code) + " cannot be read");
        GlyphOutline g;
        g.advance = static_cast<double>(face_->glyph->metrics.horiAdvance) * unit_;
        const FT_Outline& o = face_->glyph->outline;
        int first = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            const int last = o.contours[c];
            if (last >= first) g.contours.push_back(WalkContour(o, first, last, unit_));
            first = last + 1;
        }
        return g;
    }

    int LineGap() override {
        const FT_Long gap = face_->height - face_->ascender + face_->descender;
        return static_cast<int>(std::lround(static_cast<double>(gap) * unit_));
    }

    std::string StandIn() const override { return standIn_; }

private:
    void Open(const std::string& path, double pointSize) {
        if (FT_Init_FreeType(&lib_) != 0) Fail(err::OutOfMemory, "The font engine could not start");
        const FT_Error opened =
            path.empty() ? FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(data_.data()),
                                              static_cast<FT_Long>(data_.size()), 0, &face_)
                         : FT_New_Face(lib_, path.c_str(), 0, &face_);
        if (opened != 0 || !FT_IS_SCALABLE(face_) || face_->units_per_EM == 0)
            Fail(err::PathFileAccess,
                 path.empty() ? std::string("The font cannot be read") : "The font file \"" + path + "\" cannot be read");
        if (FT_IS_SFNT(face_)) {
            const uint64_t size = face_->stream->size;
            const std::string head = path.empty() ? data_.substr(0, kDirectoryBytes)
                                                  : FileReader(path).Read(kDirectoryBytes);
            const std::string name = path.empty() ? std::string("The font") : "The font file \"" + path + "\"";
            if (const std::string tag = TableOutsideFile(head, size); !tag.empty())
                Fail(err::InvalidArgument, name + " is damaged: its table \"" + tag + "\" runs past the end of the file (" +
                                               std::to_string(size) + " bytes).");
            const std::string whole = path.empty() ? std::string() : FileReader(path).ReadRest();
            if (const long g = GlyphOutsideTable(path.empty() ? std::string_view(data_) : std::string_view(whole),
                                                 face_->num_glyphs);
                g >= 0) {
                Fail(err::InvalidArgument, name + " is damaged: its glyph " + std::to_string(g) +
                                               " starts past the end of its glyph table (\"glyf\"), so it would "
                                               "place nothing.");
            }
        }
        // Outlines are read in design units, whatever the size: the
        // rasteriser's pixel grid (and its floor of one pixel to the em) never
        // touches them.
        unit_ = pointSize / face_->units_per_EM;
    }
    void Release() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
        face_ = nullptr;
        lib_ = nullptr;
    }

    // The bytes read to find a font's table directory.
    static constexpr std::size_t kDirectoryBytes = 1 << 16;

    std::string data_;
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    double unit_ = 1;  // points per design unit
    std::string standIn_;
};

// One flattened quadratic piece from p0 with control p1 to p2.
void Spline(std::vector<GlyphPoint>& out, const OutlinePoint& p0, const OutlinePoint& p1, const OutlinePoint& p2,
            float step) {
    for (float t = 0; RoundHalfEven(t, 6) <= 1; t += step) {
        const double td = t;
        out.push_back({td * td * (p0.x - 2 * p1.x + p2.x) + td * (2 * p1.x - 2 * p0.x) + p0.x,
                       td * td * (p0.y - 2 * p1.y + p2.y) + td * (2 * p1.y - 2 * p0.y) + p0.y, gpCurve});
    }
}

}  // namespace

FontMatch MatchFont(const FontDesc& font) {
    FontMatch m;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return m;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        m.path = reinterpret_cast<const char*>(file);
        // fontconfig always answers with some font: it is the one asked for
        // only when one of its family names (it may have several, in other
        // languages) is the name asked for.
        m.standIn = true;
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch && family; ++i) {
            if (i == 0) m.family = reinterpret_cast<const char*>(family);
            if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(font.family.c_str())) == 0)
                m.standIn = false;
        }
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return m;
}

std::string FontFilePath(const FontDesc& font) { return MatchFont(font).path; }

namespace {

void CheckFontSize(double pointSize) {
    if (!(pointSize > 0) || pointSize > 10000)
        Fail(err::InvalidArgument, "The font size " + NumText(pointSize) + " is out of range");
}

}  // namespace

std::unique_ptr<IGlyphSource> OpenFont(const FontDesc& font) {
    MORV_TRACE("GetFontMetrics");
    CheckFontSize(font.pointSize);
    const FontMatch match = MatchFont(font);
    if (match.path.empty()) Fail(err::FileNotFound, "No scalable font was found for \"" + font.family + "\"");
    return std::make_unique<FreeTypeFont>(match.path, std::string(), font.pointSize,
                                          match.standIn ? match.family : std::string());
}

std::unique_ptr<IGlyphSource> OpenFontData(std::string data, double pointSize) {
    MORV_TRACE("GetFontMetrics");
    CheckFontSize(pointSize);
    return std::make_unique<FreeTypeFont>(std::string(), std::move(data), pointSize, std::string());
}

std::vector<GlyphPoint> GlyphStream(const GlyphOutline& outline, float step) {
    std::vector<GlyphPoint> s(1);  // index 0 is never used
    for (const OutlineContour& c : outline.contours) {
        s.push_back({c.start.x, c.start.y, gpStart});
        for (const OutlineRecord& r : c.records) {
            if (r.points.empty()) continue;
            const std::size_t firstIdx = s.size();
            s.push_back({r.points[0].x, r.points[0].y, gpLine});
            if (r.type == OutlineRecord::Line) {
                for (std::size_t i = 1; i < r.points.size(); ++i) s.push_back({r.points[i].x, r.points[i].y, gpLine});
                continue;
            }
            if (r.type != OutlineRecord::QSpline) Fail(err::InvalidArgument, "Font Style error");
            if (!(step > 0)) continue;
            const GlyphPoint q0 = s[firstIdx - 1];
            s[firstIdx] = {q0.x, q0.y, gpCopy};
            const std::vector<OutlinePoint>& q = r.points;
            const std::size_t n = q.size();
            OutlinePoint a{q0.x, q0.y};
            for (std::size_t k = 1; k < n; ++k) {
                const OutlinePoint b = k < n - 1 ? Mid(q[k - 1], q[k]) : q[n - 1];
                Spline(s, a, q[k - 1], b, step);
                a = b;
            }
        }
    }
    return s;
}

std::vector<GlyphContour> StreamContours(const std::vector<GlyphPoint>& stream) {
    std::vector<GlyphContour> out;
    for (std::size_t i = 1; i < stream.size(); ++i) {
        const GlyphPoint& p = stream[i];
        if (p.kind == gpStart) {
            out.push_back({p});
            continue;
        }
        if (p.x == stream[i - 1].x && p.y == stream[i - 1].y) continue;
        if (!out.empty()) out.back().push_back(p);
    }
    return out;
}

void GlyphToChain(const std::vector<GlyphContour>& contours, double f, double x0, double y0, bool singleStroke,
                  Group& out) {
    MORV_TRACE("GlyphToChain");
    for (const GlyphContour& contour : contours) {
        if (contour.size() < 2) continue;  // a lone point draws nothing
        GroupChain chain;
        auto placed = [&](const GlyphPoint& p) { return Point3{f * p.x + x0, f * p.y + y0, 0}; };
        Point3 c = placed(contour[0]);
        const Point3 start = c;
        auto add = [&](const Point3& to) {
            ChainElement e;
            e.cut = true;
            e.isline = true;
            e.p1 = c;
            e.p2 = to;
            chain.elements.push_back(e);
            c = to;
        };
        for (std::size_t i = 1; i < contour.size(); ++i) add(placed(contour[i]));
        if (!singleStroke && (c.x != start.x || c.y != start.y)) add(start);
        out.push_back(std::move(chain));
    }
}

std::u32string DecodeText(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = DecodeUtf8(s, i);
        if (c.length == 0) {
            out.push_back(kBadByte + static_cast<unsigned char>(s[i]));
            ++i;
            continue;
        }
        out.push_back(c.code);
        i += c.length;
    }
    return out;
}

double OutlineScale(bool metric) { return metric ? 25.4 / 72 : 1.0 / 72; }

namespace {

// The outlines of a text's characters, each read once, and the elements
// the text makes of them.
struct TextShapes {
    struct Shape {
        std::vector<GlyphContour> contours;
        double advance = 0;
        std::size_t elements = 0;
        bool failed = false;  // the outline could not be read: why
        std::string error;
    };
    std::unordered_map<char32_t, Shape> shapes;
    std::size_t elements = 0;

    TextShapes(const std::u32string& codes, IGlyphSource& font, bool singleStroke) {
        for (char32_t c : codes) {
            if (c >= kBadByte) continue;
            auto [it, fresh] = shapes.try_emplace(c);
            Shape& shape = it->second;
            if (fresh) {
                try {
                    const GlyphOutline g = font.Glyph(c);
                    shape.advance = g.advance;
                    if (c != U' ') shape.contours = StreamContours(GlyphStream(g));
                } catch (const MorvError& e) {
                    shape.failed = true;
                    shape.error = e.Description();
                }
                for (const GlyphContour& contour : shape.contours)
                    if (contour.size() >= 2) shape.elements += contour.size() - 1 + (singleStroke ? 0 : 1);
            }
            elements += shape.elements;
        }
    }
};

// Fails unless `elements` more fit in the group being edited.
void RequireFits(std::size_t elements) {
    std::size_t held = 0;
    for (const GroupChain& chain : Cgrp) held += chain.elements.size();
    if (elements <= kMaxImportElements && held + elements <= kMaxImportElements) return;
    Fail(err::OutOfMemory, "The text would make " + GroupedDigits(elements) + " elements, and the drawing holds " +
                               GroupedDigits(held) + ": a drawing holds up to " + GroupedDigits(kMaxImportElements) +
                               ". The text is not placed.");
}

}  // namespace

void RequireTextFits(const std::string& text, IGlyphSource& font, bool singleStroke) {
    RequireFits(TextShapes(DecodeText(text), font, singleStroke).elements);
}

PlaceTextResult PlaceText(const std::string& text, const std::string& xText, const std::string& yText,
                          IGlyphSource& font, bool metric, bool singleStroke, int slot, int drawingMode) {
    MORV_TRACE("PlaceText");
    const std::optional<double> x0 = ParseNumber(xText);
    const std::optional<double> y0 = ParseNumber(yText);
    if (!x0 || !y0) Fail(err::TypeMismatch, "Type mismatch: the start point \"" + xText + "\", \"" + yText +
                                                "\" is not a pair of numbers");
    const double f = OutlineScale(metric);
    PlaceTextResult r;
    const std::u32string codes = DecodeText(text);
    const TextShapes shapes(codes, font, singleStroke);
    RequireFits(shapes.elements);
    double x = *x0;
    Group placed;
    for (char32_t c : codes) {
        if (c >= kBadByte) {
            // Not a character: nothing to draw, and no glyph may stand in.
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c - kBadByte));
            if (r.failed.empty()) r.failure = std::string("The text holds a byte that is not UTF-8 (") + hex + ")";
            r.failed += hex;
            continue;
        }
        const TextShapes::Shape& shape = shapes.shapes.at(c);
        if (shape.failed) {
            // The character adds nothing and moves nothing.
            if (r.failed.empty()) r.failure = shape.error;
            AppendUtf8(r.failed, c);
            continue;
        }
        GlyphToChain(shape.contours, f, x, *y0, singleStroke, placed);
        x += shape.advance * f;
    }
    r.chains = static_cast<int>(placed.size());
    r.endX = x;
    Cgrp.insert(Cgrp.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
    GroupRoller(slot, drawingMode);
    GroupEditorHost().PlotGroup(slot);
    UpdateGroupShape(slot, drawingMode);
    return r;
}

}  // namespace morv
