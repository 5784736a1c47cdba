#include "mainwin/window_placement.h"

#include <cmath>
#include <string>

#include "core/settings.h"

namespace morv {

namespace {
int Twips(const ISettingsStore& s, const char* key, int dflt) {
    const double v = SettingNumber(s, "Setup", key, dflt);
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
