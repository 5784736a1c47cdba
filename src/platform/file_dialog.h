#pragma once
// The open and save file dialog. A filter is pairs of description and
// pattern separated by "|" ("Morv Files|*.mvj|All Files|*.*").
#include <optional>
#include <string>

namespace morv {

struct FileDialogRequest {
    std::string title;
    std::string filter;
    std::string folder;    // starting folder; empty: the dialog's own choice
    std::string fileName;  // proposed name (save)
};

class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> ShowSave(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ShowOpen(const FileDialogRequest& request) = 0;
};

}  // namespace morv
