#include "mainwin/qt/gcode_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gcode/gcode_blocks.h"
#include "ops/program_output.h"
#include "ops/qt/ops_widgets.h"

namespace morv {

GcodeWindow::GcodeWindow(ProgramOutput& output, QWidget* owner) : QDialog(owner), output_(output) {
    setObjectName("frmGcode");
    setWindowTitle("G-Code");
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("txtGcode");
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    text_->setFont(mono);
    // The program's lines end with CR LF; the box shows lines.
    QString shown = Q(GcodeText);
    shown.replace("\r\n", "\n");
    text_->setPlainText(shown);
    layout->addWidget(text_, 1);
    layout->addLayout(ButtonRow({Button("Save As", "butSaveAs", this, [this] { butSaveAs_Click(); })},
                                {Button("Close", "butClose", this, [this] { reject(); })}));
}

void GcodeWindow::butSaveAs_Click() {
    QString text = text_->toPlainText();
    text.replace("\n", "\r\n");
    output_.GcodeWindowSaveAs(S(text));
}

}  // namespace morv
