#pragma once
// The help window: the program's HTML help topics in a QTextBrowser. Links
// between topics stay in the window; web and mail links open in the user's
// own programs through the launcher, other links are not followed.
#include <QWidget>

#include "mainwin/help.h"

class QTextBrowser;

namespace morv {

class IMessageBox;
class ShellLauncher;

class HelpWindow : public QWidget, public IHelpViewer {
    Q_OBJECT
public:
    // box: where a web link that no browser takes is reported.
    HelpWindow(ShellLauncher& launcher, IMessageBox& box, QWidget* owner);
    QTextBrowser* Browser() const { return browser_; }
    // The file shown, "" for a text.
    std::string ShownFile() const;

    void ShowFile(const std::string& path) override;
    void ShowText(const std::string& text) override;

private:
    void Present();
    ShellLauncher& launcher_;
    IMessageBox& box_;
    QWidget* owner_;
    QTextBrowser* browser_ = nullptr;
    bool placed_ = false;
};

}  // namespace morv
