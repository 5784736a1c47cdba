#include <gtest/gtest.h>

#include "mainwin/message_flash.h"
#include "mainwin/window_placement.h"
#include "platform/memory_settings_store.h"

using namespace morv;

TEST(WindowPlacement, AMinimisedWindowOpensNormal) {
    MemorySettingsStore s;
    s.SaveSetting("Setup", "Top", "300");
    s.SaveSetting("Setup", "WindowState", "1");
    WindowPlacement p = ReadWindowPlacement(s);
    EXPECT_EQ(p.top, 300);
    EXPECT_EQ(p.state, wsNormal);
    s.SaveSetting("Setup", "WindowState", "2");
    EXPECT_EQ(ReadWindowPlacement(s).state, wsMaximised);
}

TEST(WindowPlacement, ClosingStoresByTheWindowState) {
    MemorySettingsStore s;
    const WindowPlacement now{1500, 3000, 9000, 12000, wsNormal};
    StoreWindowPlacement(s, wsNormal, now);
    EXPECT_EQ(s.GetSetting("Setup", "Left"), "3000");
    EXPECT_EQ(s.GetSetting("Setup", "Width"), "12000");
    StoreWindowPlacement(s, wsMaximised, WindowPlacement{1, 2, 3, 4, wsMaximised});
    EXPECT_EQ(s.GetSetting("Setup", "WindowState"), "2");
    EXPECT_EQ(s.GetSetting("Setup", "Left"), "3000");  // the last normal placement stays
    StoreWindowPlacement(s, wsMinimised, now);
    EXPECT_EQ(s.GetSetting("Setup", "Top"), "165");
    EXPECT_EQ(s.GetSetting("Setup", "Left"), "165");
    EXPECT_EQ(s.GetSetting("Setup", "Height"), "10905");
    EXPECT_EQ(s.GetSetting("Setup", "Width"), "10215");
    EXPECT_EQ(s.GetSetting("Setup", "WindowState"), "0");
}

// Settings from another screen, or absurd ones, still open the window
// wholly on the screen and no larger than it.
TEST(WindowPlacement, FitsTheStoredPlacementToTheScreen) {
    const ScreenArea screen{0, 24, 1280, 1000};  // pixels
    struct Row {
        WindowPlacement stored;  // twips
        WindowPlacement fitted;
    } rows[] = {
        {{165, 165, 10905, 10215, wsNormal}, {360, 165, 10905, 10215, wsNormal}},  // moved below the top bar
        {{1500, 1500, 9000, 99999999, wsNormal}, {1500, 0, 9000, 19200, wsNormal}},
        {{1500, -99999999, 9000, 9000, wsNormal}, {1500, 0, 9000, 9000, wsNormal}},
        {{99999999, 99999999, 9000, 9000, wsNormal}, {6360, 10200, 9000, 9000, wsNormal}},
        {{-5, -5, 99999999, 99999999, wsMaximised}, {360, 0, 15000, 19200, wsMaximised}},
        {{1500, 1500, 0, -100, wsNormal}, {1500, 1500, 10905, 10215, wsNormal}},
    };
    for (const Row& r : rows) {
        const WindowPlacement f = FitToScreen(r.stored, screen);
        EXPECT_EQ(f.top, r.fitted.top) << r.stored.top << " " << r.stored.height;
        EXPECT_EQ(f.left, r.fitted.left) << r.stored.left << " " << r.stored.width;
        EXPECT_EQ(f.height, r.fitted.height);
        EXPECT_EQ(f.width, r.fitted.width);
        EXPECT_EQ(f.state, r.fitted.state);
    }
    const WindowPlacement odd{1, 2, -3, 99999999, wsNormal};
    const WindowPlacement same = FitToScreen(odd, ScreenArea{});
    EXPECT_EQ(same.width, odd.width);
    EXPECT_EQ(same.height, odd.height);
}

// The placement a first start writes opens the window at a size its
// messages can be read in, on the screen it opens on; a placement of the
// user's opens as it was left.
TEST(WindowPlacement, AFirstStartOpensAtASizeForTheScreen) {
    struct Row {
        WindowPlacement stored;  // twips
        ScreenArea area;         // pixels
        WindowPlacement opened;  // twips
    } rows[] = {
        // A 1366 x 768 laptop under a top bar of 24 and a frame.
        {{}, {0, 24, 1358, 708}, {360, 585, 10620, 19200, wsNormal}},
        {{}, {0, 0, 1920, 1040}, {1800, 4800, 12000, 19200, wsNormal}},
        // A small screen: all of it.
        {{}, {0, 0, 640, 480}, {0, 0, 7200, 9600, wsNormal}},
        // The user's own placement, and a window closed maximised.
        {{1500, 1500, 9000, 9000, wsNormal}, {0, 0, 1920, 1040}, {1500, 1500, 9000, 9000, wsNormal}},
        {{165, 165, 10905, 10215, wsMaximised}, {0, 0, 1920, 1040}, {165, 165, 10905, 10215, wsMaximised}},
    };
    for (const Row& r : rows) {
        const WindowPlacement o = OpeningPlacement(r.stored, r.area);
        EXPECT_EQ(o.top, r.opened.top) << r.area.width;
        EXPECT_EQ(o.left, r.opened.left) << r.area.width;
        EXPECT_EQ(o.height, r.opened.height) << r.area.width;
        EXPECT_EQ(o.width, r.opened.width) << r.area.width;
        EXPECT_EQ(o.state, r.opened.state);
        // Wholly on the area.
        EXPECT_GE(o.left, r.area.left * kTwipsPerPixel);
        EXPECT_LE(o.left + o.width, (r.area.left + r.area.width) * kTwipsPerPixel);
        EXPECT_LE(o.top + o.height, (r.area.top + r.area.height) * kTwipsPerPixel);
    }
}

namespace {
struct FakeTarget : IFlashTarget {
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        history.push_back(t);
    }
    void SetAlert(bool on) override {
        alert = on;
        alerts.push_back(on);
    }
    std::string text;
    std::vector<std::string> history;
    bool alert = false;
    std::vector<bool> alerts;
};

int RunToEnd(MessageFlash& f, int first) {
    int total = first;
    for (int ms = f.Tick(); ms >= 0; ms = f.Tick()) total += ms;
    return total;
}
}  // namespace

// The label blinks its warning colours and never loses its text; the status
// bar blinks its text.
TEST(MessageFlash, BlinksFourTimesAndEndsAsItBegan) {
    FakeTarget t;
    t.text = "Tool diameter missing";
    MessageFlash f = MessageFlash::Caption(t);
    const int first = f.Start();
    EXPECT_TRUE(t.alert);
    EXPECT_EQ(RunToEnd(f, first), 75 + 4 * 225);
    EXPECT_FALSE(t.alert);
    EXPECT_EQ(t.text, "Tool diameter missing");
    EXPECT_TRUE(t.history.empty()) << "the label's text is never blanked";
    EXPECT_EQ(t.alerts, (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
    FakeTarget s;
    s.text = "busy";
    MessageFlash st = MessageFlash::Status(s);
    EXPECT_EQ(RunToEnd(st, st.Start()), 75 + 4 * 300);
    EXPECT_EQ(s.text, "busy");
    EXPECT_EQ(s.history.size(), 8u);
    EXPECT_EQ(s.history[0], "");
    EXPECT_TRUE(s.alerts.empty());
}

TEST(MessageFlash, ANewerMessageEndsTheBlinkingAndStays) {
    FakeTarget t;
    t.text = "old";
    MessageFlash f = MessageFlash::Caption(t);
    f.Start();
    f.Tick();  // own colours
    t.text = "new";
    EXPECT_EQ(f.Tick(), -1);
    EXPECT_EQ(t.text, "new");
    EXPECT_FALSE(t.alert);
    EXPECT_FALSE(f.Active());
}

// The pages under the main view take what they need, but the view keeps at
// least half of the window's height however low the window is.
TEST(WindowPlacement, ThePagesLeaveTheViewHalfTheWindow) {
    struct Case {
        int area, window, need, pages;
    } const cases[] = {
        {600, 700, 300, 242},    // a laptop screen: the view has 350 of 700
        {900, 1000, 300, 300},   // a tall screen: the pages have all they need
        {300, 400, 300, 92},     // a low window
        {100, 400, 300, 0},      // the view alone
        {601, 701, 1000, 242},   // an odd height rounds in the view's favour
    };
    for (const Case& c : cases) {
        const int pages = PageAreaHeight(c.area, c.window, c.need, 8);
        EXPECT_EQ(pages, c.pages) << c.area << " " << c.window;
        if (pages > 0) {
            EXPECT_GE(2 * (c.area - 8 - pages), c.window);
        }
    }
}
