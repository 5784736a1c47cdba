#pragma once
// A glyph source for tests: one 36 x 36 square a character, advance 72,
// line gap 0; a space has no contour and "#" no glyph at all. `standIn`
// plays a font standing in for one that is not installed.
#include "core/tracer.h"
#include "dxf/truetype_text.h"

namespace morv::test {

class SquareFont : public IGlyphSource {
public:
    GlyphOutline Glyph(char32_t code) override {
        if (code == U'#') Fail(err::InvalidArgument, "The font has no character U+0023");
        GlyphOutline g;
        g.advance = 72;
        if (code == U' ') return g;
        OutlineContour c;
        c.start = {0, 0};
        c.records.push_back({OutlineRecord::Line, {{36, 0}, {36, 36}, {0, 36}}});
        g.contours.push_back(c);
        return g;
    }
    int LineGap() override { return 0; }
    std::string StandIn() const override { return standIn; }

    std::string standIn;
};

}  // namespace morv::test
