/*
 * Runs the export window's logic: the constructor works out the slot boxes from ShapeSlots, and
 * Export turns the user's ticks into one DXF file. The boxes are a snapshot taken at opening, so a
 * slot activated later does not change them. The help context is borrowed for the object's
 * lifetime.
 */
#include "dxf/dxf_export.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/file_dialog.h"
#include "platform/settings_store.h"

namespace morv {

// savedHelp_ is read in the initialiser list, before the body overwrites CurrentHelpID; the
// destructor depends on that order.
DxfExportLogic::DxfExportLogic(ISettingsStore& settings, IFileDialog& dialog, int current, DxfRunProgram runProgram)
    : settings_(settings), dialog_(dialog), runProgram_(std::move(runProgram)), savedHelp_(CurrentHelpID) {
    MORV_TRACE("Form_Load");
    CurrentHelpID = kHelpDxfExport;
    for (int i = 0; i < kUserSlotCount; ++i) {
        const bool active = ShapeSlots[static_cast<std::size_t>(i)].active;
        boxes_[static_cast<std::size_t>(i)] = DxfExportBox{active, active && i == current};
    }
}

DxfExportLogic::~DxfExportLogic() { CurrentHelpID = savedHelp_; }

std::string DxfExportLogic::Export(const std::array<bool, kUserSlotCount>& ticked) {
    MORV_TRACE("OKButton_Click");
    const std::string last = settings_.GetSetting("Setup", "RecentFilex");
    // Either separator counts: "C:\cut\a.dxf" gives the folder "C:\cut\", its last separator kept.
    const std::size_t cut = last.find_last_of("/\\");
    FileDialogRequest req;
    req.title = "Export DXF file";
    req.filter = "DXF Files|*.dxf|All Files|*.*";
    req.folder = cut == std::string::npos ? std::string() : last.substr(0, cut + 1);
    // A name typed without an extension gets the drawing's, so that the
    // import's "*.dxf" lists it; the dialog adds it before it asks about
    // replacing a file.
    req.defaultSuffix = "dxf";
    req.suffixRule = SuffixRule::WhenNone;
    const std::optional<std::string> chosen = dialog_.ShowSave(req);
    if (!chosen || chosen->empty()) return "";
    const std::string path = SaveNameFor(req, *chosen);

    std::vector<int> slots;
    for (int i = 0; i < kUserSlotCount; ++i)
        if (ticked[static_cast<std::size_t>(i)]) slots.push_back(i);
    // Cleared first, so that an export that throws does not leave the notes of an earlier one.
    notes_ = {};
    notes_ = ExportDxfFile(path, slots, runProgram_);
    settings_.SaveSetting("Setup", "RecentFilex", path);
    return path;
}

}  // namespace morv
