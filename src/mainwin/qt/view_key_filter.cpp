/*
 * Watches the main view and its grid box through one event filter. A key press on the view goes to
 * ViewKeys as a classic key code, with the navigator's pick state and cursor ids; a double click
 * on the box asks for a grid step. ViewKeys hands text back through a callback that fills the box.
 */
#include "mainwin/qt/view_key_filter.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "view/qt/key_codes.h"
#include "view/qt/main_view_widget.h"

namespace morv {

ViewKeyFilter::ViewKeyFilter(MainViewWidget* view, ISettingsStore& settings, IViewActions& actions)
    : QObject(view), view_(view), settings_(settings), actions_(actions) {
    txtGRID_ = new QLineEdit(view);
    txtGRID_->setObjectName("txtGRID");
    txtGRID_->setReadOnly(true);
    txtGRID_->setFrame(false);
    txtGRID_->setFocusPolicy(Qt::NoFocus);
    txtGRID_->setFixedWidth(90);
    txtGRID_->move(2, 2);
    txtGRID_->setToolTip("Double click to change the grid step");
    txtGRID_->installEventFilter(this);
    qtPrompt_ = std::make_unique<QtInputPrompt>(view->window());
    prompt_ = qtPrompt_.get();
    SetPrompt(prompt_);
    view->installEventFilter(this);
    keys_->SetGridStep(0);
}

ViewKeyFilter::~ViewKeyFilter() = default;

void ViewKeyFilter::SetPrompt(IInputPrompt* prompt) {
    prompt_ = prompt ? prompt : qtPrompt_.get();
    // ViewKeys is bound to its prompt when built, so changing the prompt means building a new one;
    // null goes back to the Qt prompt.
    keys_ = std::make_unique<ViewKeys>(settings_, *prompt_, actions_, [this](const std::string& text) {
        txtGRID_->setText(QString::fromStdString(text));
    });
}

bool ViewKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        MainViewNavigator& nav = view_->Navigator();
        keys_->HandleKey(ClassicKeyCode(k->key()), ClassicShift(k->modifiers()), nav.PickEnabled,
                         {nav.CursorIdLast, nav.CursorIdFirst}, view_->State().maxElementId);
        // Not consumed, so the view still gets the key itself.
        return false;
    }
    if (watched == txtGRID_ && event->type() == QEvent::MouseButtonDblClick) {
        keys_->AskGridStep();
        // Consumed, so the line edit does not select a word.
        return true;
    }
    return false;
}

}  // namespace morv
