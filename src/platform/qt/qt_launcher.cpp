/*
 * Hands programs to QProcess and addresses to the desktop, and tests process ids with kill.
 */
#include "platform/qt/qt_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <cerrno>
#include <csignal>

namespace morv {

std::optional<int64_t> QtLauncher::StartDetached(const std::string& path) {
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(path), QStringList(), QString(), &pid)) return std::nullopt;
    return pid;
}

bool QtLauncher::Running(int64_t pid) const {
    // kill takes zero and negative numbers as process groups, not single processes.
    if (pid <= 0) return false;
    // Signal 0 only tests for existence; EPERM means the process exists but may not be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool QtLauncher::OpenUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    return u.isValid() && QDesktopServices::openUrl(u);
}

}  // namespace morv
