#include "mainwin/qt/project_progress.h"

#include <QProgressDialog>

namespace morv {

ProjectProgressDialog::ProjectProgressDialog(QWidget* parent) : parent_(parent) {}
ProjectProgressDialog::~ProjectProgressDialog() = default;

void ProjectProgressDialog::Begin(const std::string& what) {
    cancelled_ = false;
    dialog_ = std::make_unique<QProgressDialog>(QString::fromStdString(what), "Cancel", 0, 1000, parent_);
    dialog_->setObjectName("progressProject");
    dialog_->setWindowTitle("Project");
    dialog_->setWindowModality(Qt::WindowModal);
    // A small project is saved or opened before the dialog would show.
    dialog_->setMinimumDuration(400);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setValue(0);
}

bool ProjectProgressDialog::Step(std::uint64_t done, std::uint64_t total) {
    if (!dialog_) return true;
    const std::uint64_t permille = total == 0 ? 0 : 1000 * std::min(done, total) / total;
    // The value set processes the window's events (Cancel among them).
    dialog_->setValue(static_cast<int>(permille));
    cancelled_ = dialog_->wasCanceled();
    return !cancelled_;
}

void ProjectProgressDialog::End() { dialog_.reset(); }

}  // namespace morv
