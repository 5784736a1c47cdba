#pragma once
// Where the main window opens and what its closing stores: position and
// size in twips (15 to a pixel) and the window state, in section Setup.
#include "platform/settings_store.h"

namespace morv {

constexpr int kTwipsPerPixel = 15;

enum WindowStateCode { wsNormal = 0, wsMinimised = 1, wsMaximised = 2 };

struct WindowPlacement {
    int top = 165, left = 165, height = 10905, width = 10215;  // twips
    int state = wsNormal;
};

// The stored placement; a window closed while minimised opens normal.
WindowPlacement ReadWindowPlacement(const ISettingsStore& settings);
// The part of a screen windows may take, in pixels.
struct ScreenArea {
    int left = 0, top = 0, width = 0, height = 0;
};

// The placement fitted to the screen area: a window larger than the area
// shrinks to it (a size that is not positive takes the default first), and
// a window not wholly on the area moves onto it. An empty area changes
// nothing.
WindowPlacement FitToScreen(WindowPlacement p, const ScreenArea& area);

// Where the window opens: the stored placement fitted to the screen area.
// The placement a first start writes (never the user's own: theirs is
// stored at every close) would open the window 681 pixels wide, where the
// status bar cuts longer messages short; it opens instead up to 1280 by 800
// pixels, within the area less a margin (never below the first start's own
// size), centred on it.
WindowPlacement OpeningPlacement(WindowPlacement stored, const ScreenArea& area);

// The height of the page control under the main view, in an area of
// areaHeight pixels of a window windowHeight pixels high: what the pages
// need, but never so much that the view keeps less than half of the
// window's height; gap is the room the view and the pages leave between
// and around them. Never negative.
int PageAreaHeight(int areaHeight, int windowHeight, int need, int gap);

// Stores the placement for a window closing in `state`: the current values
// when normal, the default placement when minimised, only the state when
// maximised (the last normal placement stays).
void StoreWindowPlacement(ISettingsStore& settings, int state, const WindowPlacement& current);

}  // namespace morv
