#pragma once
// A queue host that does nothing, for headless tests and fuzz targets of the
// queue: they override what they watch.
#include <string>

#include "ops/machine_queue.h"

namespace morv {

class NullQueueHost : public IQueueHost {
public:
    void ShowQueueList() override {}
    void ProcessCAM(int) override {}
    void ShowShape(int, int) override {}
    void RenderMain() override {}
    void ClearSlotChoice() override {}
    void SelectPathShape(int) override {}
    void FlashCaption() override {}
    void RefuseEntry(const std::string&) override {}
    void ClearHidePanel() override {}
    void AdjCaption() override {}
    void ShowEntryEditor() override {}
    void EditEntry() override {}
    int ChooseDupSlot(int, int) override { return -1; }
    void Repaint() override {}
    void RebuildIndicators() override {}
    void ShowBackPlot() override {}
    void ShowGcodeWindow() override {}
    void CloseMainWindow() override {}
    void OpenProjectFile(const std::string&) override {}
    void StoreShapeText() override {}
};

}  // namespace morv
