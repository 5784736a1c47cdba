/*
 * Places text into the group of the slot being edited and keeps the chosen font in step with the
 * settings and the controls. LoadFont or ChooseFont sets the font that later placements use. Both
 * placing commands run through PlaceWith, which checks its input, records an undo entry and then
 * places. Controls, settings and choices are held by reference, so they must outlive this object,
 * and each command sees the current slot and mode.
 */
#include "mainwin/text_tool.h"

#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "groups/undo_stack.h"
#include "platform/settings_store.h"

namespace morv {

double TextLineDistance(long long lineGap, double pointSize, bool metric) {
    // With no line gap, 12 points in metric give 304.8, rounded to 305, and 305 / 72 is about
    // 4.236; in inches, 12 / 72 is about 0.167.
    const long long size = static_cast<long long>(RoundHalfEven(pointSize * (metric ? 25.4 : 1)));
    return static_cast<double>(lineGap + size) / 72;
}

std::string ToolNumber(double x) {
    std::string s = NumText(RoundHalfEven(x, 3));
    // A missing zero goes in front of the point but behind a minus sign: ".5" becomes "0.5" and
    // "-.5" becomes "-0.5".
    if (s.rfind(".", 0) == 0) s.insert(0, "0");
    else if (s.rfind("-.", 0) == 0) s.insert(1, "0");
    return s;
}

std::string FontSizeText(double pointSize, bool metric) {
    const std::string pt = NumText(pointSize) + "pt = ";
    return metric ? pt + ToolNumber(pointSize * 0.3527) + "mm" : pt + ToolNumber(pointSize * 0.0138) + " in";
}

TextToolLogic::TextToolLogic(ITextToolControls& controls, ISettingsStore& settings, const EditingChoices& choices,
                             FontOpener openFont)
    : controls_(controls), settings_(settings), choices_(choices), openFont_(std::move(openFont)) {
    // Calling an empty std::function throws, so the default is filled in once here.
    if (!openFont_) openFont_ = [](const FontDesc& f) { return OpenFont(f); };
}

bool TextToolLogic::Metric() const { return SettingFlag(settings_, "Options", "Metric"); }

void TextToolLogic::LoadFont() {
    const std::string name = settings_.GetSetting("Font", "FontName");
    // Starting from a fresh FontDesc means an empty name or a size that is not positive falls back
    // to the defaults, not to the font used before.
    font_ = FontDesc{};
    if (!name.empty()) font_.family = name;
    const double size = SettingNumber(settings_, "Font", "FontSize", 12);
    if (size > 0) font_.pointSize = size;
    FontDisplayRefresh();
}

void TextToolLogic::FontDisplayRefresh() {
    controls_.ShowFont(font_, FontSizeText(font_.pointSize, Metric()));
    // The prefix test is case-sensitive, and each refresh overwrites the tick the user may have
    // set.
    controls_.SetSingleStroke(font_.family.compare(0, 7, "Machine") == 0);
}

void TextToolLogic::ChooseFont(const std::optional<FontDesc>& chosen) {
    MORV_TRACE("butDXFfont_Click");
    // After a cancel the current font is still shown and stored again.
    if (chosen) font_ = *chosen;
    FontDisplayRefresh();
    settings_.SaveSetting("Font", "FontName", font_.family);
    settings_.SaveSetting("Font", "FontSize", NumText(font_.pointSize));
}

void TextToolLogic::Place() {
    MORV_TRACE("butDXFFontPlace_Click");
    PlaceWith(false);
}

void TextToolLogic::PlaceLF() {
    MORV_TRACE("butFontLF_Click");
    PlaceWith(true);
}

void TextToolLogic::PlaceWith(bool lineFeed) {
    // The destructor returns the focus to the text box on every way out, including the early
    // returns and the exceptions.
    struct Refocus {
        ITextToolControls& c;
        ~Refocus() { c.FocusText(); }
    } refocus{controls_};
    const std::string text = controls_.TextToPlace();
    if (text.empty()) {
        controls_.SetStatus("Enter text to place");
        return;
    }
    controls_.SetStatus("");
    // Everything that can refuse the command does so before the undo entry.
    const std::string xText = controls_.StartX(), yText = controls_.StartY();
    const std::optional<double> x = ParseNumber(xText), y = ParseNumber(yText);
    if (!x || !y)
        Fail(err::TypeMismatch, "Type mismatch: the start point \"" + xText + "\", \"" + yText +
                                    "\" is not a pair of numbers");
    std::unique_ptr<IGlyphSource> glyphs;
    try {
        glyphs = openFont_(font_);
        // The fit is checked here, while refusing still leaves the group and the undo list
        // untouched.
        RequireTextFits(text, *glyphs, controls_.SingleStroke());
    } catch (const MorvError& e) {
        // A font that cannot be used (missing, damaged), or text the drawing
        // cannot hold, is the user's to change: said on the tool, nothing
        // placed.
        controls_.SetStatus(e.Description());
        return;
    }
    const bool metric = Metric();
    double distance = 0;
    if (lineFeed) {
        distance = TextLineDistance(glyphs->LineGap(), font_.pointSize, metric);
        // The entry's name carries the distance and the text after kPlaceTextLF, for example
        // "0.167*ABC".
        PushUndo(std::string(kPlaceTextLF) + ToolNumber(distance) + "*" + text);
    } else {
        PushUndo("Place Text");
    }
    const PlaceTextResult r = PlaceText(text, xText, yText, *glyphs, metric, controls_.SingleStroke(), choices_.slot,
                                        choices_.drawingMode);
    // This comes before the failure report below, so the start point moves down even when some
    // characters could not be placed. The unrounded distance is subtracted: from 2, a step of 12 /
    // 72 shows 1.833.
    if (lineFeed) controls_.SetStartY(ToolNumber(*y - distance));
    const std::string standIn = glyphs->StandIn();
    if (!standIn.empty())
        controls_.SetStatus("The font \"" + font_.family + "\" is not installed: the text was placed in \"" + standIn +
                            "\".");
    if (!r.failed.empty())
        Fail(err::InvalidArgument, "These characters could not be placed: \"" + r.failed + "\". " + r.failure);
}

void TextToolLogic::TextChanged(std::size_t chars) {
    if (chars < kTextBoxMaxChars) return;
    std::string bound = std::to_string(kTextBoxMaxChars);
    // Commas are inserted from the right so that earlier positions stay valid: "100000" gets one
    // at 3, and the loop ends with "100,000".
    for (std::size_t i = bound.size(); i > 3; i -= 3) bound.insert(i - 3, ",");
    controls_.SetStatus("The text box takes up to " + bound +
                        " characters: the text was cut there. Place it in parts to place more.");
}

void TextToolLogic::Undo() {
    MORV_TRACE("butFontUndo_Click");
    PopUndo(choices_.slot, choices_.drawingMode);
}

}  // namespace morv
