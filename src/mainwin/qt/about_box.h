#pragma once
// The About window: the program's icon, full name and version. Modeless;
// it takes over the help context while it is open and gives the previous
// one back however it is closed.
#include <QDialog>
#include <memory>

#include "mainwin/help.h"

class QLabel;

namespace morv {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner);
    QLabel* VersionLabel() const { return lblVersion_; }

private:
    HelpContextScope help_{kHelpAbout};
    QLabel* lblVersion_ = nullptr;
};

}  // namespace morv
