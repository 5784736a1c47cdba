// morv-probe text [--bold] [--italic] [--metric] [--single-stroke] [--at X Y]
// "FONT" SIZE "TEXT": places the text with the font (fontconfig's choice for
// the family) into an empty drawing slot as the text tool does, and prints
// the font file and its family (with a warning when it stands in for a
// family that is not installed), the chains (closed flag and elements),
// where the next character would start and the characters that could not
// be placed.
// Exit code 0 when every character was placed.

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "dxf/truetype_text.h"
#include "probe.h"
#include "probe_json.h"

namespace morv::probe {

namespace {

int RunText(const Args& args) {
    const char* usage =
        "usage: text [--bold] [--italic] [--metric] [--single-stroke] [--at X Y] FONT SIZE TEXT";
    FontDesc font;
    bool metric = false, single = false;
    std::string x = "0", y = "0";
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bold") font.bold = true;
        else if (args[i] == "--italic") font.italic = true;
        else if (args[i] == "--metric") metric = true;
        else if (args[i] == "--single-stroke") single = true;
        else if (args[i] == "--at" && i + 2 < args.size()) {
            x = args[++i];
            y = args[++i];
        } else rest.push_back(args[i]);
    }
    if (rest.size() != 3) throw std::runtime_error(usage);
    font.family = rest[0];
    const std::optional<double> size = ParseNumber(rest[1]);
    if (!size) throw std::runtime_error("the size \"" + rest[1] + "\" is not a number");
    font.pointSize = *size;

    ResetProjectState();
    ShapeSlots[0].source = ssCAD;
    ShapeSlots[0].active = true;
    JsonWriter j(stdout);
    j.BeginObject();
    const FontMatch match = MatchFont(font);
    j.Key("font").String(match.path);
    j.Key("family").String(match.family);
    if (match.standIn)
        j.Key("warning").String("The font \"" + font.family + "\" is not installed: \"" + match.family +
                                "\" stands in for it");
    try {
        std::unique_ptr<IGlyphSource> glyphs = OpenFont(font);
        const PlaceTextResult r = PlaceText(rest[2], x, y, *glyphs, metric, single, 0, dmNone);
        j.Key("chains").BeginArray();
        for (const GroupChain& c : Cgrp) {
            j.BeginObject().Key("closed").Bool(c.closed).Key("elements");
            WriteElements(j, c.elements);
            j.EndObject();
        }
        j.EndArray();
        j.Key("next_x").Double(r.endX);
        j.Key("line_gap").Double(glyphs->LineGap());
        j.Key("failed").String(r.failed);
        if (!r.failed.empty()) j.Key("error").String(r.failure);
        j.EndObject();
        return r.failed.empty() ? 0 : 1;
    } catch (const MorvError& e) {
        j.Key("error").String(e.Description());
        j.EndObject();
        return 1;
    }
}

const Command reg("text", "text [--bold] [--italic] [--metric] [--single-stroke] [--at X Y] FONT SIZE TEXT", RunText);

}  // namespace

}  // namespace morv::probe
