#pragma once
// The progress of a long save or open of a project: a window-modal dialog
// with Cancel, shown only when the work lasts a moment.
#include <memory>

#include "core/project_file.h"

class QProgressDialog;
class QWidget;

namespace morv {

class ProjectProgressDialog : public IProjectProgress {
public:
    explicit ProjectProgressDialog(QWidget* parent);
    ~ProjectProgressDialog() override;
    void Begin(const std::string& what) override;
    bool Step(std::uint64_t done, std::uint64_t total) override;
    void End() override;
    // Whether the last work was stopped by Cancel.
    bool Cancelled() const { return cancelled_; }

private:
    QWidget* parent_;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

}  // namespace morv
