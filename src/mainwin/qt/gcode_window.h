#pragma once
// The G-code window ("G-Code"): the generated program, which may be edited
// here before it is saved or copied (the generated text itself stays as it
// was). "Copy to Clipboard", "Save As.." (the project under a new name and
// the program beside it) and "Close" each end by closing the window; a
// Save As that is cancelled or fails leaves it open with its text. The
// window takes over the help context while it is open and gives the
// previous one back however it is closed.
#include <QDialog>
#include <cstddef>
#include <functional>
#include <string>

#include "mainwin/help.h"

class QPlainTextEdit;

namespace morv {

class ProgramOutput;

class GcodeWindow : public QDialog {
    Q_OBJECT
public:
    // (bytes done, bytes in all) of a program being put into the box;
    // false stops.
    using LoadProgress = std::function<bool(std::size_t, std::size_t)>;
    // Shows `program`; its Save As saves through `output`. Given
    // `progress`, a long program goes into the box a piece at a time (of
    // whole lines), and after each piece `progress` is asked whether to go
    // on: when it says no, the box holds part of the program and the window
    // is not to be shown (Loaded() is false).
    GcodeWindow(const std::string& program, ProgramOutput& output, QWidget* owner = nullptr,
                const LoadProgress& progress = {});
    bool Loaded() const { return loaded_; }
    QPlainTextEdit* TextBox() const { return text_; }
    // The text as it stands in the window, lines ended by CR LF.
    std::string Text() const;

    void CopyToClipboard();  // Copy to Clipboard
    void SaveProgramAs();  // Save As..
    void CloseWindow();  // Close

private:
    HelpContextScope help_{kHelpGcodeWindow};
    ProgramOutput& output_;
    QPlainTextEdit* text_ = nullptr;
    bool loaded_ = true;
};

}  // namespace morv
