// A font file's bytes (fonts are files anyone may install): the first byte
// chooses metric or inch placing and single-stroke or closed outlines, the
// second the point size; the rest is the file. A font that opens gives, for
// every character it has, a finite outline; placed text gives finite chains
// of straight cutting elements, each closed outline ending where it began.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/truetype_text.h"
#include "groups/recording_group_host.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    fuzz::StartInput();
    ErrH.SetDisplayMsgOnError(false);
    const bool metric = data[0] & 1, single = data[0] & 2;
    const double points = 1 + data[1] % 96;
    std::unique_ptr<IGlyphSource> font;
    try {
        font = OpenFontData(std::string(reinterpret_cast<const char*>(data) + 2, size - 2), points);
    } catch (const MorvError&) {
        return 0;
    }
    (void)font->LineGap();
    const std::string text = "Aa0 %&@\xc3\xa9\xe2\x82\xac\xef\xbf\xbd";
    for (char32_t c : DecodeText(text)) {
        try {
            const GlyphOutline g = font->Glyph(c);
            if (!std::isfinite(g.advance)) __builtin_trap();
            for (const GlyphContour& contour : StreamContours(GlyphStream(g)))
                for (const GlyphPoint& p : contour)
                    if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
        } catch (const MorvError&) {
        }
    }
    RecordingGroupEditorHost host;
    ScopedGroupEditorHost scoped{&host};
    ShapeSlots[0].source = ssCAD;
    ShapeSlots[0].active = true;
    try {
        const PlaceTextResult r = PlaceText(text, "1.5", "-2", *font, metric, single, 0, dmNone);
        if (!std::isfinite(r.endX)) __builtin_trap();
    } catch (const MorvError&) {
        return 0;
    }
    for (const GroupChain& c : Cgrp) {
        if (c.elements.empty()) __builtin_trap();
        for (const ChainElement& e : c.elements)
            if (!e.cut || !e.isline || !Finite(e.p1) || !Finite(e.p2)) __builtin_trap();
        if (!single && (c.elements.front().p1.x != c.elements.back().p2.x ||
                        c.elements.front().p1.y != c.elements.back().p2.y))
            __builtin_trap();
    }
    return 0;
}
