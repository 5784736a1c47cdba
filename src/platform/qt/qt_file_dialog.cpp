/*
 * Shows Qt's open and save dialogs for a request, turning its bar-separated filter into Qt's form
 * and its folder and file name into the starting path. Opening is a single call, while saving
 * loops until a usable name is settled or the user cancels. Both give none on cancel.
 */
#include "platform/qt/qt_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace morv {

// Takes one description and pattern pair per round. For "Morv Files|*.mvj|All Files|*.*" the first
// round finds bars at 10 and 16 and goes on at 17; the second finds a bar at 26 and no other, so
// its pattern runs to the end at 30. A trailing piece without a bar is dropped, and an empty
// filter gives an empty text.
std::string QtFilterText(const std::string& filter) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= filter.size()) {
        const std::size_t bar = filter.find('|', pos);
        if (bar == std::string::npos) break;
        std::size_t end = filter.find('|', bar + 1);
        if (end == std::string::npos) end = filter.size();
        if (!out.empty()) out += ";;";
        const std::string description = filter.substr(pos, bar - pos);
        // A description that already shows its patterns ("DXF Files
        // (*.dxf)") is shown as it stands; the dialog lists what it shows.
        const std::size_t open = description.rfind('(');
        if (!description.empty() && description.back() == ')' && open != std::string::npos)
            out += description;
        else
            out += description + " (" + filter.substr(bar + 1, end - bar - 1) + ")";
        pos = end + 1;
    }
    return out;
}

namespace {
std::optional<std::string> Answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}
QString Start(const FileDialogRequest& r) {
    QString folder = QString::fromStdString(r.folder);
    if (r.fileName.empty()) return folder;
    return folder.isEmpty() ? QString::fromStdString(r.fileName)
                            : QDir(folder).filePath(QString::fromStdString(r.fileName));
}
}  // namespace

std::optional<std::string> QtFileDialog::ShowSave(const FileDialogRequest& r) {
    const QString title = QString::fromStdString(r.title);
    QFileDialog dialog(owner_, title, Start(r), QString::fromStdString(QtFilterText(r.filter)));
    dialog.setObjectName("saveFileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog's own question would be about the name typed; the file
    // replaced is the one of the name with its extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Each round shows the same dialog again, so answering No to the replace question leads back
    // to choosing a name rather than ending the save.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString typed = dialog.selectedFiles().first();
        if (typed.isEmpty()) return std::nullopt;
        // From here on only the completed name counts: it is the one looked up on disk, asked
        // about and returned.
        const QString name = QString::fromStdString(SaveNameFor(r, typed.toStdString()));
        if (!QFileInfo::exists(name)) return name.toStdString();
        if (QMessageBox::warning(owner_, title,
                                 QString("%1 already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(QFileInfo(name).fileName())),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
            return name.toStdString();
        // Puts the refused name back into the dialog as the starting point for the next round.
        dialog.selectFile(name);
    }
}

std::optional<std::string> QtFileDialog::ShowOpen(const FileDialogRequest& r) {
    return Answer(QFileDialog::getOpenFileName(owner_, QString::fromStdString(r.title), Start(r),
                                               QString::fromStdString(QtFilterText(r.filter))));
}

}  // namespace morv
