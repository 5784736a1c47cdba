#pragma once
// Shared set-up of the G-code tests: a settings store with the defaults of a
// fresh inch installation, two slots, and golden-file checks.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_driver.h"
#include "gcode/gcode_writers.h"
#include "platform/memory_settings_store.h"
#include "test_chains.h"
#include "test_queue.h"

namespace morv::test {

// Golden files live in tests/data/gcode. With MORV_UPDATE_GOLDEN=1 in the
// environment the test writes the file instead of comparing.
inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(MORV_TEST_DATA) + "/gcode/" + name;
    if (std::getenv("MORV_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f) << "missing golden file " << path;
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(text, s.str()) << "program differs from " << name;
}

inline int CountLines(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') ++n;
    return n;
}

class GcodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        settings.SaveSetting("Constraint", "SafeZ", "1");
        settings.SaveSetting("Constraint", "TPlane", "0.1");
        // Slot 0: the unit square, counter-clockwise from (0, 0).
        ShapeSlots[0].grp = {Chain({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(1, 1, 0, 1), Line(0, 1, 0, 0)}, true)};
        ShapeSlots[0].hand = 0;
        ShapeSlots[0].active = true;
        // Slot 1: two points.
        ShapeSlots[1].grp = {Chain({Line(1, 1, 1, 1)}, false), Chain({Line(2.5, -0.75, 2.5, -0.75)}, false)};
        ShapeSlots[1].active = true;
    }

    // A checked entry with the tool and feeds every test uses, cutting .1
    // deep in one pass.
    MQEntry& Entry(int index, int op, int slot) {
        MQEntry& e = MQ[static_cast<std::size_t>(index)];
        e = QuarterInchMillEntry(op, slot);
        e.liloseg = 1;
        e.depth = 0.1;
        e.step = 0.1;
        return e;
    }

    // The four drilling cycles on slot 1's two points, each without and
    // with the precision approach: entries first to first + 7.
    void AllDrillCycles(int first = 0) {
        int i = first;
        for (int op : {opDrillStd, opDrillDwell, opDrillPeck, opDrillRapidPk}) {
            for (bool pa : {false, true}) {
                MQEntry& e = Entry(i++, op, 1);
                e.depth = -0.5;
                e.retract = 0.04;
                e.time = 0.5;
                e.step = op == opDrillPeck ? 0.1 : 0.05;
                e.feed = 8;
                e.PAenable = pa;
                e.PAangle = 45;
                e.PAdist = 0.2;
                e.PAfeed = 4;
            }
        }
    }

    // A rotary wrap entry: the slot wrapped at 90 degrees a unit, two passes
    // of .1 down to -.2, arcs split at 10 degrees or .5.
    MQEntry& Wrap(int index, int slot) {
        settings.SaveSetting("Options", "4thMaxAng", "10");
        settings.SaveSetting("Options", "4thMaxLen", "0.5");
        MQEntry& e = Entry(index, op4thAxis, slot);
        e.depth = 0.2;
        e.step = 0.1;
        e.scaleaxisunits = 4;
        e.scaleratio2 = 1;
        return e;
    }

    // A contour entry: `passes` steps of 1 down to -passes, with a tool of
    // diameter 6.
    MQEntry& Contour(int index, int slot, double passes) {
        MQEntry& e = Entry(index, opContour, slot);
        e.tooldia = 6;
        e.CLnsteps = passes;
        e.CLstepsize = 1;
        e.depth = passes;
        return e;
    }

    // Ramps over 10 and tabs with a top of 10 and the given height.
    static void RampAndTabs(MQEntry& e, double tabHeight) {
        e.CLactiveramp = true;
        e.CLrampdist = 10;
        e.CLactivetabs = true;
        e.CLtablen = 10;
        e.CLtabheight = tabHeight;
    }

    // The 100 by 50 rectangle from the origin, along X first, with a
    // rounded last corner; tabs at 50 and 200 (over X 50 on both long sides).
    static GroupChain Rectangle() {
        GroupChain c = Chain({Line(0, 0, 100, 0), Line(100, 0, 100, 50), Line(100, 50, 10, 50),
                              Arc(10, 50, 0, 40, 10, 40, -90), Line(0, 40, 0, 0)},
                             true);
        c.tabs = {50, 200};
        return c;
    }

    // A gear entry: a 1" cutter, depth .1 in `passes` passes of the pass
    // type, length .5, retract .05, feed 10.
    MQEntry& GearEntry(int index, double teeth, double passes, int16_t passType) {
        MQEntry& e = Entry(index, opGearCut, 0);
        e.tooldia = 1;
        e.ztop = teeth;
        e.depth = 0.1;
        e.step = passes;
        e.multistrat = passType;
        e.scaleratio1 = 0.5;
        e.scaleratio2 = 0.05;
        e.feed = 10;
        return e;
    }

    // A machine of the controller in millimetres or inches, with absolute
    // arc centres, safe height 20 mm and transit plane 2 mm (in the unit),
    // and the queue emptied; gives the factor from millimetres to the unit.
    double Machine(int controller, bool metric) {
        const double k = metric ? 1 : 1 / 25.4;
        ResetQueue(MQ);
        settings.SaveSetting("Options", "Controller", std::to_string(controller));
        settings.SaveSetting("Options", "Metric", metric ? "True" : "False");
        settings.SaveSetting("Options", "AbsIJ", "True");
        settings.SaveSetting("Constraint", "SafeZ", std::to_string(20 * k));
        settings.SaveSetting("Constraint", "TPlane", std::to_string(2 * k));
        return k;
    }

    std::string Generate() {
        GcodeResult r = GenerateProgram({MQ, ShapeSlots, MQList.lines}, settings);
        EXPECT_TRUE(r.ok) << r.message;
        return r.program;
    }

    // For writers run alone: starts a program of the settings into `out`
    // (emptied), and gives a writer of queue entry `index` in it.
    GcodeProgram& Begin() {
        program.emplace(settings, out);
        return *program;
    }
    EntryWriter Writer(int index = 0) { return EntryWriter(*program, MQ[static_cast<std::size_t>(index)]); }
    std::string Written() const { return out.StringData(); }

    MemorySettingsStore settings;
    StringBuilder out;
    std::optional<GcodeProgram> program;
};

}  // namespace morv::test
