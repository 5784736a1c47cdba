#pragma once
// The drawing editor's text tool: the chosen font and its display, and the
// commands that place text into the group being edited ("Place", "+ LF",
// which then moves the start point down one line, and "Undo").
//
// The tool's widgets implement ITextToolControls; everything here runs
// headless against a fake of it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/editing_choices.h"
#include "dxf/truetype_text.h"

namespace morv {

class ISettingsStore;

class ITextToolControls {
public:
    virtual ~ITextToolControls() = default;
    // txtDXFfontstring.
    virtual std::string TextToPlace() const = 0;
    virtual void SetTextToPlace(const std::string& text) = 0;
    virtual void FocusText() = 0;
    // txtDXFFontCoord 0 and 1.
    virtual std::string StartX() const = 0;
    virtual std::string StartY() const = 0;
    virtual void SetStartY(const std::string& text) = 0;
    // chkFontSS "Single Stroke".
    virtual bool SingleStroke() const = 0;
    virtual void SetSingleStroke(bool on) = 0;
    // labFontSelected (the name shown in the font at 18 points) and
    // labFontSize.
    virtual void ShowFont(const FontDesc& font, const std::string& sizeText) = 0;
    // The main window's status bar.
    virtual void SetStatus(const std::string& text) = 0;
};

// The most characters the text box takes: well past the 32,767 a line box
// keeps by default, but short of the drawing's bound of elements (which
// Place checks), for a line box lays its text out again on every change, in
// time that grows faster than the text (200,000 characters take seconds).
// A text cut there is said (TextChanged).
inline constexpr std::size_t kTextBoxMaxChars = 100000;

using FontOpener = std::function<std::unique_ptr<IGlyphSource>(const FontDesc&)>;

// The line distance of "+ LF": (line gap + the point size, in millimetres
// times 25.4 when metric, rounded to a whole number) / 72. Wide integers:
// no size or gap overflows.
double TextLineDistance(long long lineGap, double pointSize, bool metric);
// "12pt = 4.232mm" (metric) or "12pt = 0.166 in".
std::string FontSizeText(double pointSize, bool metric);
// A number as the text tool shows it: up to 3 decimals, a zero before the
// point ("-0.167").
std::string ToolNumber(double x);

class TextToolLogic {
public:
    // The text goes into the group of the slot being edited (choices.slot),
    // recomputed in the drawing editor's mode (choices.drawingMode).
    // openFont: empty means the program's font engine (OpenFont).
    TextToolLogic(ITextToolControls& controls, ISettingsStore& settings, const EditingChoices& choices,
                  FontOpener openFont = {});

    const FontDesc& Font() const { return font_; }

    // The font from Font/FontName and Font/FontSize, shown.
    void LoadFont();
    // Shows the font's name and size; ticks "Single Stroke" for a font
    // whose name starts with "Machine".
    void FontDisplayRefresh();
    // The font dialog's answer (nothing: cancelled, the font stays): shown
    // and stored as Font/FontName and Font/FontSize.
    void ChooseFont(const std::optional<FontDesc>& chosen);
    // "Place" and "+ LF". An empty text only shows "Enter text to place".
    // A start point that is not a pair of numbers, or a font that cannot be
    // opened, throws MorvError before anything changes (no undo entry).
    // Characters that could not be placed are reported once, by a
    // MorvError thrown after the others were placed. When the chosen font is
    // not installed, the status bar names the font the text was placed in.
    void Place();
    void PlaceLF();
    // The text box's text changed to `chars` characters: at the box's
    // bound, the status bar says that what went beyond it was cut.
    void TextChanged(std::size_t chars);
    // "Undo": the newest group change taken back (for a "+ LF" step the
    // start point and the text come back too).
    void Undo();

private:
    void PlaceWith(bool lineFeed);
    bool Metric() const;

    ITextToolControls& controls_;
    ISettingsStore& settings_;
    const EditingChoices& choices_;
    FontOpener openFont_;
    FontDesc font_;
};

}  // namespace morv
