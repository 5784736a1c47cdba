/*
 * Asks for one line of text in a modal Qt dialog that opens with the default filled in. Cancelling
 * gives none, while confirming an empty line gives an empty string.
 */
#include "platform/qt/qt_input_prompt.h"

#include <QInputDialog>
#include <QLineEdit>

namespace morv {

std::optional<std::string> QtInputPrompt::Ask(const std::string& prompt, const std::string& title,
                                              const std::string& dflt) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, QString::fromStdString(title), QString::fromStdString(prompt),
                                               QLineEdit::Normal, QString::fromStdString(dflt), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

}  // namespace morv
