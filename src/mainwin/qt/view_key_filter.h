#pragma once
// The main view's keys (Ctrl+G, the element cursor, Delete) and the grid
// box txtGRID in the view's corner, whose double click asks for a new grid
// step. Watches the view's events; the view itself stays unaware of it.
#include <QObject>
#include <memory>

#include "mainwin/view_keys.h"
#include "platform/qt/qt_input_prompt.h"

class QLineEdit;

namespace morv {

class MainViewWidget;

class ViewKeyFilter : public QObject {
    Q_OBJECT
public:
    ViewKeyFilter(MainViewWidget* view, ISettingsStore& settings, IViewActions& actions, EditingChoices& choices);
    ~ViewKeyFilter() override;

    QLineEdit* GridBox() const { return txtGRID_; }
    ViewKeys& Keys() { return *keys_; }
    IInputPrompt& Prompt() { return *prompt_; }
    // Tests answer the grid prompt through their own prompt.
    void SetPrompt(IInputPrompt* prompt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainViewWidget* view_;
    QLineEdit* txtGRID_;
    std::unique_ptr<QtInputPrompt> qtPrompt_;
    IInputPrompt* prompt_;
    ISettingsStore& settings_;
    IViewActions& actions_;
    EditingChoices& choices_;
    std::unique_ptr<ViewKeys> keys_;
};

}  // namespace morv
