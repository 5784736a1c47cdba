#pragma once
// The file dialog on Qt's own dialog.
#include "platform/file_dialog.h"

class QWidget;

namespace morv {

// Save asks itself before a file is replaced: about the name with the
// request's default extension, the one returned and written.
class QtFileDialog : public IFileDialog {
public:
    explicit QtFileDialog(QWidget* owner = nullptr) : owner_(owner) {}
    std::optional<std::string> ShowSave(const FileDialogRequest& request) override;
    std::optional<std::string> ShowOpen(const FileDialogRequest& request) override;

private:
    QWidget* owner_;
};

// "Morv Files|*.mvj|All Files|*.*" as Qt's filter text
// ("Morv Files (*.mvj);;All Files (*.*)"). A description that already shows
// its patterns ("DXF Files (*.dxf)") is shown as it stands, and the dialog
// lists the files it names.
std::string QtFilterText(const std::string& filter);

}  // namespace morv
