#pragma once
// A main window over a fresh settings store (settings defaults, the program
// path in a folder of its own), its error reports going to a scripted
// message box, shown and ready to draw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gui_support.h"
#include "mainwin/qt/main_window.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "view/qt/main_view_widget.h"

namespace morv::test {

class MainWindowFixture : public ::testing::Test {
protected:
    // name: the test folder's name; prepare: settings before the window opens.
    void Open(const std::string& name, const std::function<void(MemorySettingsStore&)>& prepare = {}) {
        dir = std::filesystem::temp_directory_path() / ("morv-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        SetupReg(settings, (dir / "cnc/program.tap").string());
        if (prepare) prepare(settings);
        ErrH.SetMessageBox(&box);
        ErrH.SetDestination((dir / "error.log").string());
        w = std::make_unique<MainWindow>(settings, box);
        w->show();
        WaitFor([&] { return w->View()->isValid(); });
    }
    void TearDown() override {
        ProjectChanged = false;
        if (w) w->close();
        w.reset();
        ErrH.SetMessageBox(nullptr);
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    std::unique_ptr<MainWindow> w;
};

}  // namespace morv::test
