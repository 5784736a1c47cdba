/*
 * Creates and tunes the small Qt parts that windows are put together from: captioned buttons,
 * button rows, option groups, and labels or buttons whose text is cut to fit. New widgets get a Qt
 * parent that owns them, so the plain pointers handed back are not for the caller to delete.
 * OptionGroup fills a vector of radio buttons that CheckedIndex and CheckIndex then read and set,
 * so a position in that vector is the option's code. CompactLayouts works on a finished widget
 * tree and reaches only what already exists when it is called.
 */
#include "ops/qt/ops_widgets.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/tracer.h"

namespace morv {

std::string MessageTitle() { return ErrH.AppTitle().empty() ? "Morv" : ErrH.AppTitle(); }

QPushButton* Button(const QString& caption, const char* name, QWidget* parent, std::function<void()> onClick) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // The parent is also the connection's context, so onClick is dropped when the parent dies and
    // cannot run on a dead window. It must not be null, or Qt refuses the connection.
    QObject::connect(b, &QPushButton::clicked, parent, std::move(onClick));
    return b;
}

void WorkingOutThePreview(QLabel* label, const std::function<void()>& work) {
    if (label) {
        label->setText("Working out the preview...");
        // The event loop stands still during work(), so the text is painted at once; a scheduled
        // update would only show afterwards.
        label->repaint();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so each set needs one restore. The destructor gives it even when
    // work() throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    work();
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored makes layouts disregard the width hint, so a long text cannot push the window wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Whatever it shows is whole: the window checks need not measure it.
    setProperty("elided", true);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }
QSize ElidedLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent* e) {
    // Skips QLabel's own painting, which would draw the uncut text under the shortened one.
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Only the first line is drawn. A text of several lines therefore differs from what is shown
    // and goes to the tool tip even when its first line fits.
    const QString first = text().section('\n', 0, 0);
    const QString shown = fontMetrics().elidedText(first, Qt::ElideRight, r.width());
    p.drawText(r, static_cast<int>(alignment()), shown);
    // What is cut short is read whole in the tool tip.
    const QString tip = shown == text() ? QString() : text();
    // Setting a tool tip sends a change event, so it is not repeated on every paint.
    if (toolTip() != tip) setToolTip(tip);
}

void SetElidedText(QAbstractButton* button, const QString& text, int chars) {
    const QFontMetrics fm = button->fontMetrics();
    // The limit is a width in pixels, not a count: at an average of 7 pixels, 40 characters give
    // 280, which holds more narrow letters and fewer wide ones.
    const QString shown = fm.elidedText(text, Qt::ElideRight, fm.averageCharWidth() * chars);
    button->setText(shown);
    button->setToolTip(shown == text ? QString() : text);
}

void FitToolList(QComboBox* combo, int chars) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(chars);
}

void CompactLayouts(QWidget* root, int spacing, int margin) {
    // A negative spacing is the style's (larger) one.
    auto tight = [spacing](int now) { return now < 0 || now > spacing; };
    for (QLayout* l : root->findChildren<QLayout*>()) {
        if (auto* grid = qobject_cast<QGridLayout*>(l)) {
            // With spacing 3, a gap of 6 or -1 becomes 3 and a gap of 2 stays. Only gaps between
            // rows are touched; side-by-side controls keep theirs.
            if (tight(grid->verticalSpacing())) grid->setVerticalSpacing(spacing);
        } else if (auto* box = qobject_cast<QBoxLayout*>(l)) {
            const bool vertical = box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop;
            if (vertical && tight(box->spacing())) box->setSpacing(spacing);
        }
        const QMargins m = l->contentsMargins();
        // Margins only shrink: with a limit of 4, 9 becomes 4 and 0 stays 0.
        l->setContentsMargins(std::min(m.left(), margin), std::min(m.top(), margin), std::min(m.right(), margin),
                              std::min(m.bottom(), margin));
    }
    // Push buttons may narrow to their captions (the style asks for more)
    // when the window is narrow.
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        // A minimum set earlier is respected, including one from a previous call, so a button
        // whose caption changes later keeps its old minimum.
        if (b->minimumWidth() > 0 || b->text().isEmpty()) continue;
        // An explicit minimum overrides the style's hint. The '&' that marks a shortcut key is not
        // drawn, so it is not measured; text() returns a copy, and the caption itself stays
        // intact.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text().remove('&')) + 12);
    }
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
    auto* row = new QHBoxLayout;
    for (auto* w : left) row->addWidget(w);
    row->addStretch();
    for (auto* w : right) row->addWidget(w);
    return row;
}

QGroupBox* OptionGroup(const QString& caption, const QString& name, const std::vector<QString>& labels,
                       std::vector<QRadioButton*>& out, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(box);
    // The group is exclusive by default and gives each button its index as id. As a child of the
    // box it is destroyed with it.
    auto* group = new QButtonGroup(box);
    out.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* b = new QRadioButton(labels[i], box);
        b->setObjectName(name + "_" + QString::number(i));
        group->addButton(b, static_cast<int>(i));
        layout->addWidget(b);
        out.push_back(b);
    }
    return box;
}

int CheckedIndex(const std::vector<QRadioButton*>& options) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

void CheckIndex(const std::vector<QRadioButton*>& options, int index) {
    if (index >= 0 && index < static_cast<int>(options.size())) {
        // The exclusive group unchecks the previous option by itself.
        options[index]->setChecked(true);
        return;
    }
    // Exclusive groups cannot uncheck their last button directly.
    for (auto* b : options) {
        auto* g = b->group();
        bool exclusive = g && g->exclusive();
        if (g) g->setExclusive(false);
        b->setChecked(false);
        // Puts back the group's former setting rather than a plain true, so a group that was not
        // exclusive stays so.
        if (g) g->setExclusive(exclusive);
    }
}

}  // namespace morv
