/*
 * Runs the two dialogs through which a wizard file is picked, filled in and turned into shapes.
 * The selection window rebuilds its buttons from the folder at each filter edit and opens the
 * parameter window modally on the clicked file. That window loads a form first and builds its
 * widgets from it; typed text stays in the widgets until OK, while combo choices go into the form
 * at once. OK copies the text back and applies the form, and a written result closes both windows.
 */
#include "sdl/qt/wizard_windows.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/message_box.h"

namespace morv {

namespace {

constexpr int kHelpWizardSelection = 1140;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A label that shows file text as it stands.
QLabel* PlainLabel(const std::string& text, QWidget* parent) {
    auto* l = new QLabel(Q(text), parent);
    // Left to itself, a QLabel guesses whether its text is rich text, and markup in a wizard file
    // would be rendered instead of shown.
    l->setTextFormat(Qt::PlainText);
    return l;
}

bool OpenDefault(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace

WizardDetailDialog::WizardDetailDialog(const WizardEnv& env, const std::string& fileName, QWidget* parent)
    : QDialog(parent), env_(env) {
    setWindowTitle("Wizard Parameter Entry");
    setObjectName("frmWizDetail");
    // env_ is this window's own copy, so the default handler set here does not reach the caller's
    // environment, and OpenLink can call openUrl without testing it.
    if (!env_.openUrl) env_.openUrl = OpenDefault;
    // Loaded before any widget is made, as the title, rows, pictures and links below are read from
    // form_. A fault is reported, yet the window is still built from what the form holds.
    form_ = LoadWizard(env_.folder, fileName, env_.metric, env_.programDir);
    if (!form_.fault.empty() && env_.box)
        env_.box->Show(form_.fault, "Wizard Parameter Entry", mb::OKOnly | mb::Exclamation);

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    auto* title = PlainLabel(form_.title, this);
    title->setObjectName("labTitle");
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(12);
    title->setFont(bold);
    left->addWidget(title);
    auto* desc = PlainLabel(form_.desc, this);
    desc->setObjectName("labDesc");
    desc->setWordWrap(true);
    desc->setMinimumWidth(380);
    left->addWidget(desc);
    BuildRows(left);
    left->addStretch(1);
    auto* author = PlainLabel(form_.AuthorLabel(), this);
    author->setObjectName("labAuthor");
    author->setVisible(!form_.author.empty());
    left->addWidget(author);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Command2");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { AcceptWizard(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    imgTarget_ = new QLabel(this);
    imgTarget_->setObjectName("imgTarget");
    imgTarget_->setFixedSize(320, 240);
    imgTarget_->setAlignment(Qt::AlignCenter);
    right->addWidget(imgTarget_);
    auto* stepper = new QHBoxLayout;
    auto* labImage = new QLabel("Image", this);
    labImage->setObjectName("labImage");
    udImage_ = new QSpinBox(this);
    udImage_->setObjectName("udImage");
    udImage_->setWrapping(true);
    // Three pictures give 0 to 2. With none, size - 1 would be -1, so the range is held at 0 to 0.
    udImage_->setRange(0, std::max(0, static_cast<int>(form_.pictures.size()) - 1));
    labImage->setVisible(form_.pictureStepper);
    udImage_->setVisible(form_.pictureStepper);
    stepper->addWidget(labImage);
    stepper->addWidget(udImage_);
    stepper->addStretch(1);
    right->addLayout(stepper);
    connect(udImage_, &QSpinBox::valueChanged, this, [this](int v) { ShowPicture(v); });
    for (int i = 0; i < 4; ++i) {
        auto* link = new QPushButton(Q(form_.linkCaptions[static_cast<std::size_t>(i)]), this);
        link->setObjectName(QString("butLink%1").arg(i));
        link->setVisible(!form_.links[static_cast<std::size_t>(i)].empty());
        connect(link, &QPushButton::clicked, this, [this, i] { OpenLink(i); });
        right->addWidget(link);
    }
    right->addStretch(1);
    // The spin box already stands at 0 and sends no change signal, so the first picture is shown
    // by hand.
    ShowPicture(0);
}

// Puts a text field in each row and, in the first kWizardComboRows rows, a combo in the same grid
// cell; the row's kind decides which of the two can be visible. Combo rows need the text field
// too, as the combo handler writes to it.
void WizardDetailDialog::BuildRows(QVBoxLayout* column) {
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    for (int r = 0; r < kWizardRows; ++r) {
        const WizardRow& row = form_.rows[static_cast<std::size_t>(r)];
        auto* label = PlainLabel(row.prompt, this);
        label->setObjectName(QString("Label1_%1").arg(r));
        label->setVisible(row.visible);
        grid->addWidget(label, r, 0);
        auto* text = new QLineEdit(Q(row.value), this);
        text->setObjectName(QString("Text1_%1").arg(r));
        text->setVisible(row.visible && row.kind != WizardRow::Combo);
        text1_[static_cast<std::size_t>(r)] = text;
        grid->addWidget(text, r, 1);
        // combo1_ has only kWizardComboRows places, so later rows must not reach the code below.
        if (r >= kWizardComboRows) continue;
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString("Combo1_%1").arg(r));
        // The first item added to an empty combo becomes current and sends a change signal. The
        // handler is connected after filling and selecting, so building the row does not overwrite
        // its loaded value.
        for (const WizardChoice& c : row.choices) combo->addItem(Q(c.text), c.value);
        combo->setCurrentIndex(row.selected);
        combo->setVisible(row.visible && row.kind == WizardRow::Combo);
        combo1_[static_cast<std::size_t>(r)] = combo;
        grid->addWidget(combo, r, 1);
        // Combo1_Click: the row's value is the chosen entry's number.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, r](int i) {
            WizardRow& w = form_.rows[static_cast<std::size_t>(r)];
            if (i >= 0 && i < static_cast<int>(w.choices.size())) {
                w.Select(i);
                text1_[static_cast<std::size_t>(r)]->setText(Q(w.value));
            }
        });
    }
}

void WizardDetailDialog::ShowPicture(int index) {
    MORV_TRACE("udImage_Change");
    pictureIndex_ = index;
    // Hidden first, so that both early returns below leave no picture from the previous index on
    // show.
    imgTarget_->hide();
    if (index < 0 || index >= static_cast<int>(form_.pictures.size())) return;
    const QString path = Q(form_.pictures[static_cast<std::size_t>(index)]);
    QPixmap pix;
    if (!QFileInfo(path).isFile() || !pix.load(path)) return;
    // The picture is fitted into 320 by 240 without distortion: one of 800 by 400 becomes 320 by
    // 160.
    imgTarget_->setPixmap(pix.scaled(imgTarget_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    imgTarget_->show();
}

void WizardDetailDialog::AcceptWizard() {
    for (int r = 0; r < kWizardRows; ++r) {
        WizardRow& row = form_.rows[static_cast<std::size_t>(r)];
        // Combo rows are skipped because their handler has already stored the chosen value in the
        // form.
        if (row.kind != WizardRow::Combo) row.value = text1_[static_cast<std::size_t>(r)]->text().toStdString();
    }
    // Starts as Refused, so if the command ends before the assignment the window stays open with
    // the entries kept.
    WizardApply done = WizardApply::Refused;
    RunCommand([&] { done = ApplyWizard(form_, env_.firstSlot, *env_.box, env_.build); });
    if (done == WizardApply::Written) accept();
}

void WizardDetailDialog::Unopened(const std::string& target) {
    env_.box->Show("The link\r\n" + target + "\r\ncould not be opened: no program took it.", "Wizard Link",
                   mb::OKOnly | mb::Exclamation);
}

void WizardDetailDialog::OpenLink(int index) {
    const std::string& link = form_.links[static_cast<std::size_t>(index)];
    const WizardLink target = ClassifyWizardLink(link, env_.folder);
    switch (target.kind) {
        case WizardLink::Url:
            if (!env_.openUrl(QUrl(Q(target.target)))) Unopened(target.target);
            break;
        case WizardLink::Document:
            // The order of the && matters: after a No, openUrl is not called and nothing is
            // reported; Unopened runs only when a confirmed document found no program.
            // fromLocalFile builds a file URL from the path, so a # or % in a file name is not
            // read as URL syntax.
            if (env_.box->Show("Open this document of the wizard?\r\n" + target.target, "Wizard Link",
                               mb::YesNo | mb::Question) == mb::Yes &&
                !env_.openUrl(QUrl::fromLocalFile(Q(target.target))))
                Unopened(target.target);
            break;
        case WizardLink::Refused:
            env_.box->Show("This link is not opened:\r\n" + link +
                               "\r\nA wizard may link to web pages (http, https), mail addresses (mailto) and "
                               "documents in the wizard folder.",
                           "Wizard Link", mb::OKOnly | mb::Exclamation);
            break;
    }
}

WizardSelectionDialog::WizardSelectionDialog(const WizardEnv& env, QWidget* parent) : QDialog(parent), env_(env) {
    MORV_TRACE("Form_Load");
    setWindowTitle("Wizard Selection");
    setObjectName("frmWizHead");
    // Kept before it is overwritten; the destructor puts it back however the window was closed.
    savedHelp_ = CurrentHelpID;
    CurrentHelpID = kHelpWizardSelection;
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("Select one of the available wizards below or cancel to return.", this));
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Filter", this));
    txtWizFilter_ = new QLineEdit(this);
    txtWizFilter_->setObjectName("txtWizFilter");
    filterRow->addWidget(txtWizFilter_, 1);
    auto* clear = new QPushButton("Clear", this);
    clear->setObjectName("butFilterClear");
    filterRow->addWidget(clear);
    column->addLayout(filterRow);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("Picture1");
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(460, 420);
    picture1_ = new QWidget(scroll);
    list_ = new QVBoxLayout(picture1_);
    // This stretch stays the last item, as the buttons are inserted before it, and holds a short
    // list at the top.
    list_->addStretch(1);
    scroll->setWidget(picture1_);
    column->addWidget(scroll, 1);

    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("butWizHCancel");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cancel);
    column->addLayout(bottom);

    connect(txtWizFilter_, &QLineEdit::textChanged, this, [this] { LoadWizardButtons(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        txtWizFilter_->clear();
        txtWizFilter_->setFocus();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Needs list_ and picture1_ from above. No textChanged has come yet, so the first list is
    // loaded by hand.
    LoadWizardButtons();
}

WizardSelectionDialog::~WizardSelectionDialog() { CurrentHelpID = savedHelp_; }

void WizardSelectionDialog::LoadWizardButtons() {
    // Deleting a button also takes it out of the layout, so only the stretch is left and the new
    // buttons can be inserted from index 0.
    for (QPushButton* b : buttons_) delete b;
    buttons_.clear();
    files_.clear();
    RunCommand([&] { files_ = ListWizards(env_.folder, txtWizFilter_->text().toStdString()); });
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (std::size_t k = 0; k < files_.size(); ++k) {
        auto* b = new QPushButton(Q(files_[k].caption), picture1_);
        b->setObjectName(QString("Command0_%1").arg(k + 1));
        b->setFont(fixed);
        b->setMinimumHeight(26);
        b->setStyleSheet("text-align: left; padding-left: 6px;");
        list_->insertWidget(static_cast<int>(k), b);
        buttons_.push_back(b);
        // k is captured by value and stays a valid index, since files_ and the buttons are rebuilt
        // together.
        connect(b, &QPushButton::clicked, this, [this, k] { OpenWizard(static_cast<int>(k)); });
    }
}

void WizardSelectionDialog::OpenWizard(int k) {
    MORV_TRACE("Command0_Click");
    WizardDetailDialog detail(env_, files_.at(static_cast<std::size_t>(k)).file, this);
    // exec() blocks until the parameter window closes. After a cancel this window stays open for
    // another choice.
    if (detail.exec() == QDialog::Accepted) accept();
}

}  // namespace morv
