/*
 * Builds the About window once, in its constructor, from nested layouts: icon beside the texts,
 * then a line, then the button row. The help context is held by a member, so it lasts exactly as
 * long as the dialog object.
 */
#include "mainwin/qt/about_box.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/version.h"
#include "mainwin/update_check.h"

namespace morv {

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName("frmAbout");
    // Closing deletes the dialog, which also runs the destructor of help_. The object must
    // therefore be created with new, and pointers to it are invalid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("About Morv");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName("picIcon");
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel("Morv CAM", this);
    title->setObjectName("lblTitle");
    QFont big = title->font();
    // Scaled from the label's own font, so a 10 point default gives a 15 point title.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    texts->addWidget(title);
    lblVersion_ = new QLabel(QString::fromStdString(
                                 "Version " + VersionText({kVersionMajor, kVersionMinor, kVersionRevision})),
                             this);
    lblVersion_->setObjectName("lblVersion");
    texts->addWidget(lblVersion_);
    auto* what = new QLabel("Shapes, drawings and text into G-code\nfor CNC mills, routers and cutting machines.", this);
    what->setTextFormat(Qt::PlainText);
    texts->addWidget(what);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* line = new QFrame(this);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and pushes the button to the right.
    row->addStretch(1);
    row->addWidget(ok);
    layout->addLayout(row);
}

}  // namespace morv
