#include "mainwin/qt/help_window.h"

#include <QApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/shell_launcher.h"

namespace morv {

HelpWindow::HelpWindow(ShellLauncher& launcher, IMessageBox& box, QWidget* owner)
    : QWidget(owner, Qt::Window), launcher_(launcher), box_(box), owner_(owner) {
    setObjectName("frmHelp");
    setWindowTitle("Morv Help");
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("txtHelp");
    browser_->setOpenLinks(false);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QUrl target = browser_->source().resolved(url);
        if (target.isLocalFile()) {
            if (target.toLocalFile().endsWith(".html")) browser_->setSource(target);
        } else {
            OpenAddress(launcher_, box_, url.toString().toStdString(), "Morv Help");
        }
    });
}

std::string HelpWindow::ShownFile() const {
    const QUrl s = browser_->source();
    return s.isLocalFile() ? s.toLocalFile().toStdString() : std::string();
}

void HelpWindow::ShowFile(const std::string& path) {
    browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    Present();
}

void HelpWindow::ShowText(const std::string& text) {
    browser_->setSource(QUrl());
    browser_->setPlainText(QString::fromStdString(text));
    Present();
}

void HelpWindow::Present() {
    // While a modal window is open the help belongs to it, so that it can be
    // read and scrolled; afterwards it goes back to the main window.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* owner = modal && modal != this ? modal : owner_;
    if (!placed_ && owner_) {
        // First shown beside the main window's right edge, or over it when
        // the screen has no room there.
        placed_ = true;
        const QRect o = owner_->frameGeometry();
        move(o.right() + width() <= owner_->screen()->availableGeometry().right() ? o.right() + 1
                                                                                   : o.left() + o.width() / 4,
             o.top());
    }
    if (parentWidget() != owner) {
        const QRect g = geometry();
        setParent(owner, Qt::Window);
        setGeometry(g);
    }
    show();
    raise();
    activateWindow();
}

}  // namespace morv
