/*
 * Builds a QMessageBox from a numeric style and translates the button pressed back into an answer
 * number. The style is split into icon, button set and default button; a style of 292 (256 + 32 +
 * 4) shows a question with Yes and No, and No as the default.
 */
#include "platform/qt/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace morv {

int QtMessageBox::Show(const std::string& text, const std::string& title, int style) {
    QMessageBox box(parent_);
    QString t = QString::fromStdString(text);
    t.replace("\r\n", "\n");
    box.setTextFormat(Qt::PlainText);  // texts may quote files, user input and servers
    box.setText(t);
    box.setWindowTitle(QString::fromStdString(title));
    switch (mb::IconOf(style)) {
        case mb::Critical: box.setIcon(QMessageBox::Critical); break;
        case mb::Question: box.setIcon(QMessageBox::Question); break;
        case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case mb::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Pairs Qt's button code with the mb answer, as the two number their buttons differently. The
    // order in the list also decides which button is second or third for the default.
    struct B {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<B> buttons;
    switch (mb::ButtonsOf(style)) {
        case mb::OKCancel: buttons = {{QMessageBox::Ok, mb::OK}, {QMessageBox::Cancel, mb::Cancel}}; break;
        case mb::AbortRetryIgnore:
            buttons = {{QMessageBox::Abort, mb::Abort}, {QMessageBox::Retry, mb::Retry}, {QMessageBox::Ignore, mb::Ignore}};
            break;
        case mb::YesNoCancel:
            buttons = {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Cancel, mb::Cancel}};
            break;
        case mb::YesNo: buttons = {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}}; break;
        case mb::RetryCancel: buttons = {{QMessageBox::Retry, mb::Retry}, {QMessageBox::Cancel, mb::Cancel}}; break;
        default: buttons = {{QMessageBox::Ok, mb::OK}}; break;
    }
    for (const B& b : buttons) box.addButton(b.button);
    std::size_t def = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
    // A default beyond the set, such as the third of two buttons, is not applied, and Qt picks its
    // own.
    if (def < buttons.size()) box.setDefaultButton(buttons[def].button);
    if (style & mb::SystemModal) box.setWindowModality(Qt::ApplicationModal);
    int r = box.exec();
    for (const B& b : buttons)
        if (r == b.button) return b.answer;
    // Closed with the close box: the cancelling answer.
    for (const B& b : buttons)
        if (b.answer == mb::Cancel || b.answer == mb::No) return b.answer;
    // Reached by sets with neither Cancel nor No, which answer with their first button: OK, or
    // Abort before Retry and Ignore.
    return buttons.front().answer;
}

void QtMessageBox::Beep() { QApplication::beep(); }

}  // namespace morv
