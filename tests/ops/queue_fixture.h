#pragma once
// A settings store with the start-up
// defaults, and a host that records what the queue asks of the window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/project_file.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "ops/machine_queue.h"
#include "ops/null_queue_host.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "test_queue.h"

namespace morv::test {

struct RecordingQueueHost : NullQueueHost {
    void ProcessCAM(int slot) override { calls.push_back("ProcessCAM " + std::to_string(slot)); }
    void ShowShape(int slot, int mode) override {
        calls.push_back("ShowShape " + std::to_string(slot) + " " + std::to_string(mode));
    }
    void ClearHidePanel() override {
        calls.push_back("ClearHide");
        // As the panel's ClearHide does: no slot is drawn afterwards.
        for (int i = 0; i < morv::kUserSlotCount; ++i) morv::ShapeSlots[static_cast<std::size_t>(i)].display = false;
    }
    void FlashCaption() override { calls.push_back("Flash"); }
    void RefuseEntry(const std::string& reason) override { calls.push_back("Refuse: " + reason); }
    void AdjCaption() override { captions.push_back(morv::ProjectCaption()); }
    void ShowEntryEditor() override { calls.push_back("Editor"); }
    int ChooseDupSlot(int opType, int slot) override {
        calls.push_back("Dup window");
        dupAsked = {opType, slot};
        return dupAnswer;
    }
    void ShowGcodeWindow() override { calls.push_back("Gcode window"); }
    void ShowBackPlot() override { calls.push_back("Back plot"); }
    void CloseMainWindow() override { calls.push_back("Close"); }
    // As the window opens a project: the file read whole (its progress shown
    // through openProgress), and only then the open project cleared as New
    // clears it and the file's project taken in.
    void OpenProjectFile(const std::string& path) override {
        calls.push_back("Open " + path);
        ProjectEnv env;
        env.progress = openProgress;
        env.clear = [] { ResetSharedState(StateScope::Project); };
        env.adjCaption = [this] { AdjCaption(); };
        ReadMorvFile(path, env);
    }
    // Slot 0 is the slot being edited.
    void StoreShapeText() override {
        if (hasShapeText) ShapeSlots[0].sdltext = shapeText;
    }

    std::vector<std::string> calls;
    std::vector<std::string> captions;
    int dupAnswer = -1;
    std::pair<int, int> dupAsked{-1, -1};  // the type and slot the window was opened for
    IProjectProgress* openProgress = nullptr;
    std::string shapeText;
    bool hasShapeText = false;
};

class QueueFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetupReg(settings, "/tmp/Morv.tap");
        ErrH.SetMessageBox(&errors);
        ErrH.SetDestination("/dev/null");
    }

    // Appends an entry in use with its line.
    void Append(int op, int slot, int tool, bool checked = false) {
        const std::size_t i = MQList.lines.size();
        MQ[i] = QueueEntry(op, slot, tool, checked);
        MQList.lines.push_back({QueueRuleText(MQ[i], ""), checked});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const QueueLine& l : MQList.lines) t.push_back(l.text);
        return t;
    }

    MemorySettingsStore settings;
    ScriptedMessageBox box;
    ScriptedMessageBox errors;  // the tracer's reports
    RecordingQueueHost host;
    EditingChoices choices;
    MachineQueue queue{host, settings, box, choices};
};

}  // namespace morv::test
