#include "platform/qt/qt_file_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace morv {

std::string QtFilterText(const std::string& filter) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= filter.size()) {
        const std::size_t bar = filter.find('|', pos);
        if (bar == std::string::npos) break;
        std::size_t end = filter.find('|', bar + 1);
        if (end == std::string::npos) end = filter.size();
        if (!out.empty()) out += ";;";
        out += filter.substr(pos, bar - pos) + " (" + filter.substr(bar + 1, end - bar - 1) + ")";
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
    return Answer(QFileDialog::getSaveFileName(owner_, QString::fromStdString(r.title), Start(r),
                                               QString::fromStdString(QtFilterText(r.filter))));
}

std::optional<std::string> QtFileDialog::ShowOpen(const FileDialogRequest& r) {
    return Answer(QFileDialog::getOpenFileName(owner_, QString::fromStdString(r.title), Start(r),
                                               QString::fromStdString(QtFilterText(r.filter))));
}

}  // namespace morv
