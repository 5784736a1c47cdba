// The contour in depth passes, its repetition at rotary index positions and
// the rotary wrap writers.
#include <gtest/gtest.h>

#include <string>

#include "gcode/gcode_writers.h"
#include "gcode_fixture.h"

using namespace morv;
using namespace morv::test;

class Contour : public GcodeTest {
protected:
    void SetUp() override {
        GcodeTest::SetUp();
        // Slot 2: an open chain of a line and a half circle, then a jump
        // and a second run of one line.
        ShapeSlots[2].grp = {Chain({Line(0.5, 0, 1.5, 0), Arc(1.5, 0, 1.5, 1, 1.5, 0.5, -180)}, false),
                             Chain({Line(3, 1, 3, 0)}, false)};
        ShapeSlots[2].active = true;
    }

    // A contour entry on the slot, two passes of .25 down to -.5, at index
    // positions 90 degrees apart.
    MQEntry& Con(int slot, int sequence, int positions = 2) {
        MQEntry& e = Entry(0, opCenterLineA, slot);
        e.depth = 0.5;
        e.step = 0.25;
        e.multistrat = static_cast<int16_t>(sequence);
        e.scalestockdia = positions;
        e.scaleratio2 = 90;
        return e;
    }

    // Runs the contour writer alone on the chain and returns its lines.
    std::string Cut(const ElementList& chain, bool atHome = false) {
        Begin().State().LastSpeed = MQ[0].speed;
        program->State().StartsAtHome = atHome;
        Writer().WriteDepthPassContour(chain);
        return Written();
    }
};

// Both sequences on the open two-run slot and on the closed square, with
// feed and speed percentages on the elements of the square.
TEST_F(Contour, GoldenDepthPassPrograms) {
    for (auto& el : ShapeSlots[0].grp[0].elements) {
        el.feedpct = 50;
        el.speedpct = 100;
    }
    ShapeSlots[0].grp[0].elements[2].speedpct = 50;
    const struct {
        const char* file;
        int slot;
        int sequence;
    } rows[] = {
        {"contour_open_all_per_step.tap", 2, 0},
        {"contour_open_each_to_depth.tap", 2, 1},
        {"contour_closed_all_per_step.tap", 0, 0},
        {"contour_closed_each_to_depth.tap", 0, 1},
    };
    for (const auto& r : rows) {
        Con(r.slot, r.sequence);
        ExpectGolden(r.file, Generate());
    }
}

// Generation reads the slots of its entries and marks no other: an empty
// slot stays empty and inactive.
TEST_F(Contour, GenerationMarksNoOtherSlot) {
    ShapeSlots[0] = ShapeSlot{};
    Con(2, 0);
    const SlotTable before = ShapeSlots;
    EXPECT_NE(Generate(), "");
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (i != 2) {
            EXPECT_EQ(ShapeSlots[i], before[i]) << "slot " << i;
        }
    }
}

TEST_F(Contour, RunsPassesAndWords) {
    Con(0, 0);
    // A closed chain: one rapid, one transit rapid; later passes only plunge.
    const ElementList square = ShapeSlots[0].grp[0].elements;
    EXPECT_EQ(Cut(square),
              "G00 X.0000 Y.0000\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\n"
              "G01 X1.0000 Y.0000 F20.0\r\nG01 X1.0000 Y1.0000 F20.0\r\nG01 X.0000 Y1.0000 F20.0\r\n"
              "G01 X.0000 Y.0000 F20.0\r\nG01 Z-.5000 F10.0\r\n"
              "G01 X1.0000 Y.0000 F20.0\r\nG01 X1.0000 Y1.0000 F20.0\r\nG01 X.0000 Y1.0000 F20.0\r\n"
              "G01 X.0000 Y.0000 F20.0\r\n");
    // Only a machine known to stand at the origin skips the first rapid.
    EXPECT_EQ(Cut(square, true).rfind("G00 Z.1000\r\nG01 Z-.2500 F10.0\r\n", 0), 0u);

    // A jump that ends where it starts needs only a plunge; one that moves
    // retracts and rapids. An arc of sweep 0 goes straight (written as G03
    // with its ends alike, it was a whole circle to the controller);
    // percentages apply.
    ChainElement fast = Line(0, 0, 1, 0);
    fast.feedpct = 50;
    fast.speedpct = 50;
    ChainElement flat = Arc(1, 0, 1, 0, 2, 0, 0);
    const ElementList jumps = {fast, Line(1, 0, 1, 0, false), flat, Line(1, 0, 2, 2, false), Line(2, 2, 2, 2)};
    Con(0, 0).depth = 0.25;
    EXPECT_EQ(Cut(jumps, true),
              "S6000\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG01 X1.0000 Y.0000 F10.0\r\n"
              "S12000\r\nG01 Z-.2500 F10.0\r\nG01 X1.0000 Y.0000 F20.0\r\n"
              "G00 Z1.0000\r\nG00 X2.0000 Y2.0000\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG01 X2.0000 Y2.0000 F20.0\r\n");
    // The other sequence writes no speed words; a run followed by a jump
    // retracts, the run at the chain's end leaves that to the entry's foot.
    Con(0, 1).depth = 0.25;
    EXPECT_EQ(Cut({fast, Line(1, 0, 3, 0, false), Line(3, 0, 3, 1), Line(3, 1, 0, 0, false)}),
              "G00 X.0000 Y.0000\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG01 X1.0000 Y.0000 F10.0\r\n"
              "G00 Z1.0000\r\nG00 X3.0000 Y.0000\r\nG00 Z.1000\r\nG01 Z-.2500 F10.0\r\nG01 X3.0000 Y1.0000 F20.0\r\n"
              "G00 Z1.0000\r\n");
    // GBRL puts the feed word first.
    settings.SaveSetting("Options", "Controller", "3");
    EXPECT_EQ(Cut({Line(0, 0, 1, 0)}, true), "G00 Z.1000\r\nF10.0 G01 Z-.2500\r\nF20.0 G01 X1.0000 Y.0000\r\n");
}

TEST_F(Contour, IndexedAtThreePositions) {
    MQEntry& e = Con(0, 0, 3);
    e.scaleratio1 = 30;
    e.scaleratio2 = 120;
    const std::string text = Generate();
    ExpectGolden("contour_indexed_3.tap", text);
    // Every position rapids to the contour's start: the first from the home
    // move, the later ones from where the last contour ended.
    EXPECT_NE(text.find("G00 Z1.0000\r\n \r\nG00 A150.0000\r\n \r\nG00 X.0000 Y.0000\r\n"), std::string::npos);
    EXPECT_NE(text.find(" \r\nG00 A270.0000\r\n \r\nG00 X.0000 Y.0000\r\n"), std::string::npos);
}

TEST_F(Contour, RotaryWrapGoldenPrograms) {
    settings.SaveSetting("Options", "Controller", "3");
    for (const char* setup : {"0", "2", "5"}) {
        settings.SaveSetting("Options", "4thsetup", setup);
        Wrap(0, 0);
        ExpectGolden(std::string("rotary_wrap_setup") + setup + ".tap", Generate());
    }
}

// Entries that cannot be cut as given are refused before anything is written.
TEST_F(Contour, Refusals) {
    const struct {
        const char* what;
        std::function<void()> setup;
        const char* message;
    } rows[] = {
        {"zero step", [&] { Con(0, 0).step = 0; }, "Queue entry 0 (CenterLine+A): Step must not be zero"},
        {"too many passes", [&] { Con(0, 0).step = 1e-6; },
         "Queue entry 0 (CenterLine+A): The cut would take more than 10000 depth passes"},
        {"half position", [&] { Con(0, 0).scalestockdia = 2.5; },
         "Queue entry 0 (CenterLine+A): The number of index positions (2.5) must be a whole number from 2 to 3600"},
        // The operation panel refuses a single position; so does the writer.
        {"one position", [&] { Con(0, 0).scalestockdia = 1; },
         "Queue entry 0 (CenterLine+A): Number of occurences must be greater than 1"},
        {"absurd positions", [&] { Con(0, 0).scalestockdia = 5000; },
         "Queue entry 0 (CenterLine+A): The number of index positions (5000) must be a whole number from 2 to 3600"},
        {"no plunge", [&] { Con(0, 0).Plunge = 0; }, "Queue entry 0 (CenterLine+A): Plunge rate must be greater than zero"},
        {"wrap zero step", [&] { Wrap(0, 0).step = 0; },
         "Queue entry 0 (4th Axis): Step must not be zero"},
        {"wrap without units", [&] { Wrap(0, 0).scaleaxisunits = 0; },
         "Queue entry 0 (4th Axis): The units of one turn of the rotary axis must not be 0"},
        {"C Vh setup",
         [&] {
             settings.SaveSetting("Options", "4thsetup", "4");
             Wrap(0, 0);
         },
         "Queue entry 0 (4th Axis): The rotary setup \"C Vh\" has no rotary wrap writer: choose another rotary "
         "setup in the settings"},
    };
    for (const auto& r : rows) {
        ResetQueue(MQ);
        settings.SaveSetting("Options", "4thsetup", "0");
        r.setup();
        const GcodeResult res = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_FALSE(res.ok) << r.what;
        EXPECT_EQ(res.message, r.message) << r.what;
        EXPECT_EQ(res.program, "") << r.what;
    }
}
