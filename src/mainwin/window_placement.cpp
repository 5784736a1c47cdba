/*
 * Restores, fits and stores the main window's position and size, kept in twips while screen areas
 * come in pixels. ReadWindowPlacement supplies the stored values, OpeningPlacement replaces an
 * untouched default by a larger centred window, and FitToScreen has the last word on either.
 * StoreWindowPlacement writes the keys that the next start reads.
 */
#include "mainwin/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/settings.h"

namespace morv {

namespace {
int Twips(const ISettingsStore& s, const char* key, int dflt) {
    const double v = SettingNumber(s, "Setup", key, dflt);
    // Checked before rounding, so the result fits an int; NaN needs the isfinite test because it
    // would pass the comparison with 1e8.
    if (!std::isfinite(v) || std::fabs(v) > 1e8) return dflt;
    return static_cast<int>(std::lround(v));
}
}  // namespace

WindowPlacement ReadWindowPlacement(const ISettingsStore& settings) {
    WindowPlacement p;
    const WindowPlacement d;
    p.top = Twips(settings, "Top", d.top);
    p.left = Twips(settings, "Left", d.left);
    p.height = Twips(settings, "Height", d.height);
    p.width = Twips(settings, "Width", d.width);
    p.state = Twips(settings, "WindowState", wsNormal) == wsMaximised ? wsMaximised : wsNormal;
    return p;
}

WindowPlacement FitToScreen(WindowPlacement p, const ScreenArea& area) {
    if (area.width <= 0 || area.height <= 0) return p;
    const WindowPlacement d;
    // One axis: the size within the area, the start so that the whole of it
    // lies on the area (all in twips).
    auto fit = [](int& start, int& size, int dfltSize, int areaStart, int areaSize) {
        // Computed in 64 bits, as pixels times 15 could exceed an int.
        const std::int64_t lo = std::int64_t{areaStart} * kTwipsPerPixel;
        const std::int64_t room = std::int64_t{areaSize} * kTwipsPerPixel;
        std::int64_t sz = size > 0 ? size : dfltSize;
        sz = std::min(sz, room);
        // The size was cut to the room first, so the upper bound cannot fall below lo, which
        // std::clamp requires. On a 1920 pixel wide area the room is 28800; a width of 10215
        // starting at 25000 moves back to 18585.
        const std::int64_t st = std::clamp<std::int64_t>(start, lo, lo + room - sz);
        start = static_cast<int>(st);
        size = static_cast<int>(sz);
    };
    fit(p.left, p.width, d.width, area.left, area.width);
    fit(p.top, p.height, d.height, area.top, area.height);
    return p;
}

WindowPlacement OpeningPlacement(WindowPlacement p, const ScreenArea& area) {
    const WindowPlacement d;
    // Closing while minimised stores these same defaults, so the next start takes this branch as
    // well.
    const bool firstStart = p.top == d.top && p.left == d.left && p.height == d.height && p.width == d.width &&
                            p.state == wsNormal;
    if (firstStart && area.width > 0 && area.height > 0) {
        constexpr int kMargin = 16, kWidth = 1280, kHeight = 800;  // pixels
        // Never smaller than the first start's own size: a screen too small
        // for that gets all of its area, as a stored size does.
        p.width = std::max(d.width, std::min(kWidth, area.width - 2 * kMargin) * kTwipsPerPixel);
        p.height = std::max(d.height, std::min(kHeight, area.height - 2 * kMargin) * kTwipsPerPixel);
        // On a 1920 by 1080 area at the origin the size is 19200 by 12000 twips, which gives left
        // 14400 - 9600 = 4800 and top 8100 - 6000 = 2100.
        p.left = (area.left + area.width / 2) * kTwipsPerPixel - p.width / 2;
        p.top = (area.top + area.height / 2) * kTwipsPerPixel - p.height / 2;
    }
    return FitToScreen(p, area);
}

int PageAreaHeight(int areaHeight, int windowHeight, int need, int gap) {
    // Half the window, rounded up: 901 pixels keep 451 for the view. With an area of 860 and a gap
    // of 10, pages needing 500 then get 399.
    const int view = (std::max(windowHeight, 0) + 1) / 2;
    return std::max(0, std::min(need, areaHeight - gap - view));
}

void StoreWindowPlacement(ISettingsStore& settings, int state, const WindowPlacement& current) {
    auto put = [&](const WindowPlacement& p) {
        settings.SaveSetting("Setup", "Top", std::to_string(p.top));
        settings.SaveSetting("Setup", "Left", std::to_string(p.left));
        settings.SaveSetting("Setup", "Height", std::to_string(p.height));
        settings.SaveSetting("Setup", "Width", std::to_string(p.width));
    };
    if (state == wsMaximised) {
        settings.SaveSetting("Setup", "WindowState", "2");
        return;
    }
    put(state == wsMinimised ? WindowPlacement() : current);
    settings.SaveSetting("Setup", "WindowState", "0");
}

}  // namespace morv
