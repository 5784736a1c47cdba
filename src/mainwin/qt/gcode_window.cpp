#include "mainwin/qt/gcode_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "ops/program_output.h"
#include "ops/qt/ops_widgets.h"

namespace morv {

namespace {

// The program with its lines ended by LF alone, as the box holds them.
std::string WithLineFeeds(const std::string& program) {
    std::string out;
    out.reserve(program.size());
    std::size_t from = 0;
    for (std::size_t cr = program.find("\r\n"); cr != std::string::npos; cr = program.find("\r\n", from)) {
        out.append(program, from, cr - from);
        from = cr + 1;  // the LF stays
    }
    out.append(program, from, std::string::npos);
    return out;
}

// Pieces of about this many bytes go into the box at a time.
constexpr std::size_t kLoadPiece = std::size_t{1} << 20;

}  // namespace

GcodeWindow::GcodeWindow(const std::string& program, ProgramOutput& output, QWidget* owner,
                         const LoadProgress& progress)
    : QDialog(owner), output_(output) {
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
    const std::string shown = WithLineFeeds(program);
    if (!progress || shown.size() <= kLoadPiece) {
        text_->setPlainText(Q(shown));
    } else {
        // A piece at a time, each ending after a line break (no character
        // is cut), without undo steps for the loading.
        text_->setUndoRedoEnabled(false);
        QTextCursor at(text_->document());
        for (std::size_t from = 0; from < shown.size() && loaded_;) {
            std::size_t to = shown.find('\n', std::min(from + kLoadPiece, shown.size()) - 1);
            to = to == std::string::npos ? shown.size() : to + 1;
            at.movePosition(QTextCursor::End);
            at.insertText(QString::fromUtf8(shown.data() + from, static_cast<qsizetype>(to - from)));
            from = to;
            loaded_ = progress(from, shown.size());
        }
        text_->setUndoRedoEnabled(true);
        text_->moveCursor(QTextCursor::Start);
    }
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
