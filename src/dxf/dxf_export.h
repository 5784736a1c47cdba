#pragma once
// The logic of the "Export DXF" window: which slot boxes it offers and
// ticks, and its "Export" command (file dialog, file, last path).
#include <array>
#include <string>

#include "core/records.h"
#include "dxf/dxf_writer.h"

namespace morv {

class IFileDialog;
class ISettingsStore;

inline constexpr int kHelpDxfExport = 1150;

struct DxfExportBox {
    bool enabled = false;
    bool ticked = false;
};
using DxfExportBoxes = std::array<DxfExportBox, kUserSlotCount>;

class DxfExportLogic {
public:
    // Opening: the help context becomes the window's own; the box of every
    // active slot is enabled, that of `current` (the slot being edited)
    // ticked when it is active.
    DxfExportLogic(ISettingsStore& settings, IFileDialog& dialog, int current, DxfRunProgram runProgram);
    // Gives the help context back.
    ~DxfExportLogic();
    DxfExportLogic(const DxfExportLogic&) = delete;
    DxfExportLogic& operator=(const DxfExportLogic&) = delete;

    const DxfExportBoxes& Boxes() const { return boxes_; }

    // "Export" with the boxes' ticks: asks for the file ("Export DXF file",
    // starting in the folder of the last export; a name typed without an
    // extension gets ".dxf"), writes it and stores its path as
    // Setup/RecentFilex. Returns the path written, "" when the user
    // cancelled (no file, no setting). A failure throws MorvError before the
    // setting is stored; any file that was at the path is left whole.
    std::string Export(const std::array<bool, kUserSlotCount>& ticked);
    // What the last export could not keep of the drawing (empty when all).
    const DxfExportNotes& Notes() const { return notes_; }

private:
    ISettingsStore& settings_;
    IFileDialog& dialog_;
    DxfRunProgram runProgram_;
    DxfExportBoxes boxes_{};
    DxfExportNotes notes_;
    int savedHelp_;
};

}  // namespace morv
