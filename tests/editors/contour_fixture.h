#pragma once
// A contour dialog model over a fresh settings store, a tool library with
// tool 12 (a 6 mm end mill), the main window's queue and a recording
// preview, with slot 3 holding a measured group.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/settings.h"
#include "editors/contour_model.h"
#include "groups/group_roller.h"
#include "ops/machine_queue.h"
#include "ops/null_queue_host.h"
#include "ops/tool_library.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "test_chains.h"
#include "view/navigation.h"
#include "view/recording_gl_sink.h"

namespace morv::test {

// The dialog's window as the model sees it.
class RecordingContourHost : public IContourHost {
public:
    void Draw(const std::function<void(IGlSink&)>& f) override {
        f(gl);
        ++repaints;
    }
    bool DeferRefresh() override { return defer; }
    void Flash(bool success) override { flashes.push_back(success); }
    void Close() override { ++closes; }

    RecordingGlSink gl;
    bool defer = false;
    std::vector<bool> flashes;
    int closes = 0, repaints = 0;
};

// Hands out prepared hit records.
class ScriptedPicks : public IPickSource {
public:
    PickHits PickAt(double, double) override { return hits; }
    // A hit of element `pick` of slot `slot`.
    void Hit(int slot, int pick) {
        hits.records = {{{static_cast<uint32_t>(slot), static_cast<uint32_t>(pick)}, 100, 100}};
    }
    PickHits hits;
};

inline GroupChain Square(double x, double y, double size) {
    return Chain({Line(x, y, x + size, y), Line(x + size, y, x + size, y + size),
                  Line(x + size, y + size, x, y + size), Line(x, y + size, x, y)},
                 true);
}

// Puts grp into slot `slot` measured, as the shape pipeline leaves a slot.
inline void FillSlot(int slot, Group grp) {
    Cgrp = std::move(grp);
    GroupRoller(slot, dmNone);
    ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(slot)];
    s.grp = Cgrp;
    s.active = true;
    s.hasgeom = true;
    Cgrp.clear();
}

class ContourFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("morv-contour-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
        std::filesystem::create_directories(dir);
        SetupReg(settings, "/tmp/Morv.tap");
        settings.SaveSetting("Constraint", "SafeZ", "1");
        settings.SaveSetting("Constraint", "MaxFeed", "2000");
        settings.SaveSetting("Constraint", "MaxRPM", "20000");
        ASSERT_TRUE(lib.Open((dir / "morv.db").string())) << lib.OpenError();
        ToolRecord r;
        r.toolnr = 12;
        r.Type = ttEndmill;
        r.Description = "6 mm end mill";
        r.Diameter = 6;
        r.ismetric = 1;
        r.Teeth = 2;
        r.ToothLoadMin = 0.025;
        r.ToothLoadMax = 0.25;
        r.PlungePct = 50;
        lib.Add(r);
        FillSlot(3, {Square(0, 0, 10)});
        choices.pathShape = 3;
        choices.opType = opContour;
    }
    void TearDown() override {
        lib.Close();
        std::filesystem::remove_all(dir);
    }

    // Opens the dialog on slot 3 with tool 0 of diameter 6, depth 1, step
    // 0.3: every check passes.
    ContourModel& Open() { return OpenOn(model); }
    ContourModel& OpenOn(ContourModel& m) {
        m.Load(mainView);
        m.SetToolDiameter("6");
        m.SetOperationValue(0, "1");
        m.SetOperationValue(1, "0.3");
        return m;
    }
    // The library tool 12.
    std::string Tool12() const {
        for (const std::string& item : model.tool.items)
            if (item.rfind("12 ", 0) == 0) return item;
        return "";
    }
    // Chooses the local shape and sets it from every chain.
    void LocalShapeOfAll() {
        model.SetGeometrySource(1);
        model.SelectChains(0);
        model.LockSelection();
    }

    std::filesystem::path dir;
    MemorySettingsStore settings;
    ToolLibrary lib;
    ScriptedMessageBox box;
    // The main window's caption follows the project's changed mark.
    struct CaptionQueueHost : NullQueueHost {
        void AdjCaption() override { ++captions; }
        int captions = 0;
    } queueHost;
    EditingChoices choices;
    MachineQueue queue{queueHost, settings, box, choices};
    RecordingContourHost host;
    ViewState mainView;  // the main view the dialog opens over
    ContourModel model{settings, lib, queue, host, choices};
};

}  // namespace morv::test
