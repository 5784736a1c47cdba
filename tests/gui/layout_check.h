#pragma once
// A window's layout as a user meets it on a laptop screen: every visible
// control lies inside the window and inside its parent (a scroll area's
// content may be larger than what shows: it scrolls), is as large as its
// text needs, and overlaps no other control; the window fits the screen
// with room for the desktop's panels and the title bar. Problems come back
// as lines naming the controls.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <typeinfo>
#include <vector>

namespace morv::test {

// The screen the windows are made for: 1366 x 768, less a desktop panel of
// 40 pixels and a title bar of 30.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kClientHeight = kScreenHeight - 40 - 30;

inline std::string NameOf(const QWidget* w) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += " " + w->objectName().toStdString();
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    if (!text.isEmpty()) s += " \"" + text.left(40).toStdString() + "\"";
    return s;
}

class LayoutCheck {
public:
    explicit LayoutCheck(QWidget* window) : top_(window) {
        Collect(window, QRect(QPoint(0, 0), window->size()), nullptr);
    }

    // screenSize: also whether the window, and the least size it takes,
    // fit the screen.
    std::vector<std::string> Problems(bool screenSize = true) const {
        std::vector<std::string> out = frames_;
        const QSize size = top_->size();
        if (screenSize && (size.width() > kScreenWidth || size.height() > kClientHeight))
            out.push_back("the window is " + Size(size) + ", larger than the screen's " +
                          std::to_string(kScreenWidth) + "x" + std::to_string(kClientHeight));
        const QSize least = top_->minimumSize().expandedTo(top_->minimumSizeHint());
        if (screenSize && (least.width() > kScreenWidth || least.height() > kClientHeight))
            out.push_back("the window cannot be made smaller than " + Size(least));
        for (const Item& c : items_) {
            if (c.rect.isEmpty()) {
                out.push_back(c.name + " has no room (" + Size(c.rect.size()) + ")");
                continue;
            }
            if (!c.parentRect.contains(c.rect)) out.push_back(c.name + " is cut by its parent");
            if (!c.visible.isEmpty() && !QRect(QPoint(0, 0), size).contains(c.visible))
                out.push_back(c.name + " lies outside the window");
            if (!c.short_.empty()) out.push_back(c.name + c.short_);
        }
        for (std::size_t i = 0; i < items_.size(); ++i)
            for (std::size_t j = i + 1; j < items_.size(); ++j) {
                const Item& a = items_[i];
                const Item& b = items_[j];
                // Controls in the same scrolled content are compared whole;
                // others by what shows of them.
                const bool sameScroll = a.scroll == b.scroll;
                const QRect ra = sameScroll ? a.rect : a.visible;
                const QRect rb = sameScroll ? b.rect : b.visible;
                if (ra.intersects(rb)) out.push_back(a.name + " overlaps " + b.name);
            }
        return out;
    }

private:
    struct Item {
        std::string name;
        QRect rect;        // in the window's coordinates
        QRect visible;     // the part inside every scroll area's viewport
        QRect parentRect;  // the logical parent's rectangle
        const QWidget* scroll = nullptr;
        std::string short_;
    };

    static std::string Size(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

    static bool IsControl(const QWidget* w) {
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
            qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QProgressBar*>(w) ||
            qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w) ||
            qobject_cast<const QOpenGLWidget*>(w) || qobject_cast<const QMenuBar*>(w))
            return true;
        if (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w)) return true;
        // A widget of its own kind that draws itself (a picture).
        return typeid(*w) != typeid(QWidget) && w->findChildren<QWidget*>().isEmpty() &&
               !w->inherits("QSizeGrip") && !w->inherits("QSplitterHandle") && !w->inherits("QToolBarSeparator") &&
               !w->inherits("QStackedWidget") && !w->inherits("QFrame") && !w->inherits("QDialogButtonBox");
    }

    std::string TooSmall(const QWidget* w) const {
        const QSize s = w->size();
        if (auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->text().isEmpty() || l->property("elided").toBool()) return {};
            if (l->wordWrap()) {
                const int need = l->heightForWidth(s.width());
                return need > s.height() ? " shows part of its text (needs " + std::to_string(need) + " px high)" : "";
            }
        } else if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QTabBar*>(w)) {
            // Boxes and lists scroll or elide: they need only their height.
            const int need = qobject_cast<const QAbstractScrollArea*>(w) ? 0 : w->minimumSizeHint().height();
            return s.height() < need ? " is cut (" + Size(s) + ")" : "";
        }
        QSize need = w->minimumSizeHint();
        if (auto* b = qobject_cast<const QAbstractButton*>(w);
            b && (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w))) {
            // Push and tool buttons: their caption and icon, not the style's
            // preferred width.
            need = b->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, b->text()).size() + QSize(6, 0);
            if (!b->icon().isNull()) need.rwidth() += b->iconSize().width();
            if (b->text().isEmpty()) need = QSize(1, 1);
        }
        if (s.width() < need.width() || s.height() < need.height())
            return " is too small for its text (" + Size(s) + ", needs " + Size(need) + ")";
        return {};
    }

    // Walks the visible widgets: rect is the widget's rectangle, clip what
    // shows of the window through the scroll areas above it.
    void Collect(QWidget* w, QRect clip, const QWidget* scroll) {
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isWindow() || !c->isVisible()) continue;
            if (c->objectName() == "qt_toolbar_ext_button") {
                Item it{"the tool bar's extension button (buttons hidden)", Rect(c), {}, Rect(w), scroll, {}};
                it.visible = it.rect;
                it.short_ = " shows: some tool-bar buttons do not fit";
                items_.push_back(it);
                continue;
            }
            const QRect r = Rect(c);
            QRect parent = Rect(w);
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
                area && area->viewport() == w) {
                // The content of a scroll area: larger than its viewport
                // when it scrolls.
                parent = r;
            }
            if (IsControl(c)) {
                Item it{NameOf(c), r, r & clip, parent, scroll, TooSmall(c)};
                items_.push_back(it);
                continue;
            }
            if (auto* g = qobject_cast<QGroupBox*>(c); g && !g->title().isEmpty()) {
                // The title is part of the frame: nothing may cover it.
                QStyleOptionGroupBox opt;
                opt.initFrom(g);
                opt.text = g->title();
                opt.subControls = QStyle::SC_GroupBoxLabel;
                if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
                opt.lineWidth = 1;
                const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
                const QRect t(g->mapTo(top_, label.topLeft()), label.size());
                Item it{"the title of " + NameOf(g), t, t & clip, r, scroll, {}};
                items_.push_back(it);
                if (!r.contains(t)) items_.back().short_ = " is cut";
            }
            if (!parent.contains(r)) frames_.push_back(NameOf(c) + " (a frame) is cut by its parent");
            if (auto* area = qobject_cast<QScrollArea*>(c)) {
                // Its scroll bars show whole; its content through the viewport.
                for (QObject* part : area->children())
                    if (auto* pw = qobject_cast<QWidget*>(part); pw && pw != area->viewport() && pw->isVisible())
                        Collect(pw, clip, scroll);
                QWidget* content = area->widget();
                const QSize view = area->viewport()->size();
                if (content && ((area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                 content->width() > view.width()) ||
                                (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                 content->height() > view.height())))
                    frames_.push_back(NameOf(area) + " cuts its content (" + Size(content->size()) + " in " +
                                      Size(view) + ", no scroll bar)");
                Collect(area->viewport(), clip & Rect(area->viewport()), area);
                continue;
            }
            Collect(c, clip, scroll);
        }
    }

    QRect Rect(const QWidget* w) const { return QRect(w->mapTo(top_, QPoint(0, 0)), w->size()); }

    QWidget* top_;
    std::vector<Item> items_;
    std::vector<std::string> frames_;
};

// Saves a picture of the window for a person to look at, beside the test
// program's other output.
inline void SaveShot(QWidget* window, const std::string& name) {
    const QString dir = QString(MORV_SHOT_DIR);
    QDir().mkpath(dir);
    window->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
    // What scrolls out of sight, whole.
    int k = 0;
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        QWidget* content = area->widget();
        if (!area->isVisible() || !content || content->height() <= area->viewport()->height()) continue;
        content->grab().save(dir + "/" + QString::fromStdString(name) + "-scrolled" + QString::number(k++) + ".png");
    }
}

}  // namespace morv::test
