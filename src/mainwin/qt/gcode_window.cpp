#include "mainwin/qt/gcode_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ops/program_output.h"
#include "ops/qt/ops_widgets.h"

namespace morv {

GcodeWindow::GcodeWindow(const std::string& program, ProgramOutput& output, QWidget* owner) : QDialog(owner), output_(output) {
    setObjectName("frmGcode");
    setWindowTitle("G-Code");
    resize(640, 480);
    if (owner) {
        // Down and to the right of the main window's corner by half its own size.
        const QRect o = owner->frameGeometry();
        move(o.left() + width() / 2, o.top() + height() / 2);
    }
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("txtGcode");
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    text_->setFont(mono);
    // The program's lines end with CR LF; the box shows lines.
    QString shown = Q(program);
    shown.replace("\r\n", "\n");
    text_->setPlainText(shown);
    layout->addWidget(text_, 1);
    layout->addLayout(ButtonRow({Button("Copy to Clipboard", "Command3", this, [this] { CopyToClipboard(); }),
                                 Button("Save As..", "Command4", this, [this] { SaveProgramAs(); })},
                                {Button("Close", "Command1", this, [this] { CloseWindow(); })}));
}

std::string GcodeWindow::Text() const {
    QString text = text_->toPlainText();
    text.replace("\n", "\r\n");
    return S(text);
}

void GcodeWindow::CopyToClipboard() {
    QGuiApplication::clipboard()->setText(text_->toPlainText());
    accept();
}

void GcodeWindow::SaveProgramAs() {
    if (output_.GcodeWindowSaveAs(Text())) accept();
}

void GcodeWindow::CloseWindow() { reject(); }

}  // namespace morv
