#pragma once
// TrueType text to chains: each character's outline, its quadratic pieces
// flattened into eight straight pieces each, becomes one chain of straight
// cutting elements per contour, the characters side by side on one
// baseline, each advancing by its own advance width (no kerning).
//
// Outline units are typographic points: the font's own design units, read
// unscaled and multiplied by the point size over the units per em, so that
// the em of 72-point text is exactly one inch at every size. Placed text
// scales them by 25.4/72 (metric) or 1/72 (inch).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// A font as the user chose it.
struct FontDesc {
    std::string family = "DejaVu Sans";
    bool bold = false;
    bool italic = false;
    double pointSize = 12;
};

struct OutlinePoint {
    double x = 0, y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

// One character's outline in the rasteriser's native form: per contour a
// start point and records of straight runs (each point reached by a
// straight piece) and quadratic runs (control points, the last point on the
// curve, on-curve midpoints implied between consecutive control points).
struct OutlineRecord {
    enum Type : int { Line = 1, QSpline = 2 };
    int type = Line;
    std::vector<OutlinePoint> points;
};
struct OutlineContour {
    OutlinePoint start;
    std::vector<OutlineRecord> records;
};
struct GlyphOutline {
    std::vector<OutlineContour> contours;
    double advance = 0;  // horizontal advance, outline units
};

// Where outlines come from.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // The outline of one character (a Unicode code point). Throws MorvError
    // when the font has no glyph for it or the glyph cannot be read.
    virtual GlyphOutline Glyph(char32_t code) = 0;
    // The font's line gap, outline units.
    virtual int LineGap() = 0;
    // The family the outlines come from when it is not the one asked for
    // (that family is not installed and another stands in for it); empty
    // when it is the one asked for.
    virtual std::string StandIn() const = 0;
};

// The font file fontconfig chooses for a description, and its family.
struct FontMatch {
    std::string path;    // empty when there is none
    std::string family;  // the file's family name
    bool standIn = false;  // the family asked for is not the file's
};
FontMatch MatchFont(const FontDesc& font);

// The font file fontconfig chooses for the description, opened with
// FreeType. Throws MorvError when no scalable font can be opened.
std::unique_ptr<IGlyphSource> OpenFont(const FontDesc& font);
// The same for the bytes of a font file (a TrueType or OpenType file as it
// stands on the disk).
std::unique_ptr<IGlyphSource> OpenFontData(std::string data, double pointSize);
// The path of the font file fontconfig chooses (empty when none).
std::string FontFilePath(const FontDesc& font);

// The kind of a point of the outline stream.
enum GlyphPointKind : int16_t {
    gpCopy = -1,    // copy of the last on-curve point over a quadratic run's first control point
    gpStart = 0,    // first point of a contour
    gpLine = 1,     // reached by a straight piece
    gpCurve = 2,    // point of a flattened quadratic piece
};
struct GlyphPoint {
    double x = 0, y = 0;
    int16_t kind = gpStart;
    bool operator==(const GlyphPoint&) const = default;
};
using GlyphContour = std::vector<GlyphPoint>;

// The outline as a stream of points (index 0 an unused (0, 0) start), each
// quadratic piece flattened with the parameter step `step` (1/8: eight
// straight pieces).
std::vector<GlyphPoint> GlyphStream(const GlyphOutline& outline, float step = 0.125f);
// The contours of a stream: a start point opens a contour; a point equal to
// the point before it in the stream is dropped.
std::vector<GlyphContour> StreamContours(const std::vector<GlyphPoint>& stream);
// One chain per contour of at least two points, appended to `out`, each
// point placed at (f*x + x0, f*y + y0); without singleStroke a contour that
// does not end where it started is closed by a straight element.
void GlyphToChain(const std::vector<GlyphContour>& contours, double f, double x0, double y0, bool singleStroke,
                  Group& out);

// Unicode code points of UTF-8 text. A byte that is not part of a valid
// sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate or a value beyond U+10FFFF) reads as kBadByte plus the
// byte, which is no character at all.
inline constexpr char32_t kBadByte = 0x110000;
std::u32string DecodeText(const std::string& utf8);

struct PlaceTextResult {
    int chains = 0;          // chains appended
    std::string failed;      // the characters that added nothing, as UTF-8
    std::string failure;     // the first such character's error
    double endX = 0;         // the start of the next character
};

// Places the text at the start point (x, y texts, "." or "," accepted):
// one chain per glyph contour appended to Cgrp, the group of `slot`, then the
// group recomputed in the drawing editor's mode (drawingMode, a DXFEditMode),
// the slot replotted (group-editor host) and its summary updated.
// Start coordinates that are not numbers throw MorvError before anything
// changes. A character whose outline cannot be read, and a byte of the text
// that is not UTF-8, add nothing and advance by nothing; the others are
// placed, and the caller reports the failures once (a bad byte as "\xE9").
PlaceTextResult PlaceText(const std::string& text, const std::string& x, const std::string& y, IGlyphSource& font,
                          bool metric, bool singleStroke, int slot, int drawingMode);

// Fails (MorvError, a message that says so) when placing the text would
// take the group being edited (Cgrp) beyond the drawing's bound of
// kMaxImportElements elements. PlaceText refuses such text the same way,
// before it places anything.
void RequireTextFits(const std::string& text, IGlyphSource& font, bool singleStroke);

// The outline unit in the drawing unit: 25.4/72 metric, 1/72 inch.
double OutlineScale(bool metric);

}  // namespace morv
