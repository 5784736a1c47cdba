#pragma once
// The machining queue on the main window's "Path" page: the queue frame,
// the queue and output logic, and what they reach of the window (views,
// message label, caption, dialogs).
#include <string>

#include "mainwin/project_rebuild.h"
#include "mainwin/qt/project_progress.h"
#include "ops/machine_queue.h"
#include "ops/program_output.h"
#include "ops/queue_panel.h"
#include "platform/qt/qt_file_dialog.h"

namespace morv {

class IMessageBox;
class ISettingsStore;
class MainWindow;
class QueueFrame;

class PathQueue : public IQueueHost {
public:
    PathQueue(MainWindow& window, ISettingsStore& settings, IMessageBox& box);

    MachineQueue& Queue() { return queue_; }
    ProgramOutput& Output() { return output_; }
    QueueFrame* Frame() const { return frame_; }
    // The operation panel's values that an add writes (filled by the panel).
    QueuePanel& Panel() { return panel_; }
    // Where the file dialogs of Save As and Open come from (tests swap it).
    void SetFileDialog(IFileDialog& dialog) { output_.SetFileDialog(dialog); }

    // IQueueHost
    void ShowQueueList() override;
    void ProcessCAM(int slot) override;
    void ShowShape(int slot, int mode) override;
    void RenderMain() override;
    void ClearSlotChoice() override;
    void SelectPathShape(int slot) override;
    void FlashCaption() override;
    void RefuseEntry(const std::string& reason) override;
    void ClearHidePanel() override;
    void AdjCaption() override;
    void ShowEntryEditor() override;
    void EditEntry() override;
    int ChooseDupSlot(int opType, int slot) override;
    void Repaint() override;
    void RebuildIndicators() override;
    void ShowBackPlot() override;
    void ShowGcodeWindow() override;
    void CloseMainWindow() override;
    void OpenProjectFile(const std::string& path) override;
    void StoreShapeText() override;

private:
    MainWindow& w_;
    ISettingsStore& settings_;
    IMessageBox& box_;
    QtFileDialog dialog_;
    ProgramProjectRebuild rebuild_;
    MachineQueue queue_;
    ProgramOutput output_;
    ProjectProgressDialog progress_;  // a long save shown, with Cancel
    QueuePanel panel_;
    QueueFrame* frame_ = nullptr;
};

}  // namespace morv
