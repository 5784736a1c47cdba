// morv-probe text [--bold] [--italic] [--metric] [--single-stroke] [--at X Y]
// "FONT" SIZE "TEXT": places the text with the font (fontconfig's choice for
// the family) into an empty drawing slot as the text tool does, and prints
// the font file and its family (with a warning when it stands in for a
// family that is not installed), the chains (closed flag and elements),
// where the next character would start and the characters that could not
// be placed.
// Exit code 0 when every character was placed.
#include <iostream>
#include <nlohmann/json.hpp>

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
    CurSlot = 0;
    ShapeSlots[0].source = ssCAD;
    ShapeSlots[0].active = true;
    nlohmann::ordered_json out;
    const FontMatch match = MatchFont(font);
    out["font"] = match.path;
    out["family"] = match.family;
    if (match.standIn)
        out["warning"] = "The font \"" + font.family + "\" is not installed: \"" + match.family + "\" stands in for it";
    try {
        std::unique_ptr<IGlyphSource> glyphs = OpenFont(font);
        const PlaceTextResult r = PlaceText(rest[2], x, y, *glyphs, metric, single);
        nlohmann::json chains = nlohmann::json::array();
        for (const GroupChain& c : Cgrp) chains.push_back({{"closed", c.closed}, {"elements", ElementsJson(c.elements)}});
        out["chains"] = std::move(chains);
        out["next_x"] = r.endX;
        out["line_gap"] = glyphs->LineGap();
        out["failed"] = r.failed;
        if (!r.failed.empty()) out["error"] = r.failure;
        std::cout << out.dump(2) << "\n";
        return r.failed.empty() ? 0 : 1;
    } catch (const MorvError& e) {
        out["error"] = e.Description();
        std::cout << out.dump(2) << "\n";
        return 1;
    }
}

const Command reg("text", "text [--bold] [--italic] [--metric] [--single-stroke] [--at X Y] FONT SIZE TEXT", RunText);

}  // namespace

}  // namespace morv::probe
