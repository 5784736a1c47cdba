#pragma once
// The G-code window: the generated program, read only, with "Save As"
// (the project under a new name and the program beside it) and "Close".
#include <QDialog>

class QPlainTextEdit;

namespace morv {

class ProgramOutput;

class GcodeWindow : public QDialog {
    Q_OBJECT
public:
    GcodeWindow(ProgramOutput& output, QWidget* owner = nullptr);
    QPlainTextEdit* TextBox() const { return text_; }

    void butSaveAs_Click();

private:
    ProgramOutput& output_;
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace morv
