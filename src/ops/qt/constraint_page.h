#pragma once
// The "Constraint" page of the main window: machine type, safe Z, maximum
// feed and spindle speed, the workpiece material and its surface speed, the
// rapid/feed transition plane, and the button to the tool table. Every box
// stores its value as soon as it changes, when it is a usable number; a box
// that is not is marked and stores nothing.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "ops/constraint_settings.h"

namespace morv {

class IMessageBox;
class ToolLibrary;

class ConstraintPage : public QWidget {
    Q_OBJECT
public:
    ConstraintPage(ISettingsStore& settings, ToolLibrary& lib, IMessageBox& box, QWidget* parent = nullptr);

    // Loads the controls from the settings: the main window calls this each
    // time the page is shown.
    void LoadPage();
    // Rewrites the active-unit keys and the unit captions after the program
    // unit changed (and once at start-up).
    void ChangeUnits();
    // The main window's unit indicator text after the last ChangeUnits
    // ("Metric" or "Inch").
    QString UnitsText() const { return unitsText_; }
    // Redraws the main view after the tool table closes.
    void SetRenderHook(std::function<void()> hook) { render_ = std::move(hook); }

    // Handlers.
    void SafeZEdited() { StoreBox(txtSafeZ, ConstraintBox::SafeZ); }
    void TransitPlaneEdited() { StoreBox(txtTransitPlane, ConstraintBox::TransitPlane); }
    void MaxFeedEdited() { StoreBox(txtMaxFeed, ConstraintBox::MaxFeed); }
    void MaxRpmEdited() { StoreBox(txtMaxRPM, ConstraintBox::MaxRPM); }
    void UnitsPerMinuteEdited();
    void ChooseMachineType(int index);
    void ChooseMaterial(int index);
    void ProgressiveSwitched();
    void ShowToolTable();

signals:
    void unitsChanged(const QString& units);

private:
    void StoreBox(QLineEdit* box, ConstraintBox which);
    QLineEdit* Box(const char* name, void (ConstraintPage::*handler)());

    ISettingsStore& settings_;
    ToolLibrary& lib_;
    IMessageBox& box_;
    ConstraintSettings logic_;
    std::function<void()> render_;
    QString unitsText_;
    std::vector<QRadioButton*> optMachType, radMat;
    QLineEdit* txtSafeZ;
    QLineEdit* txtMaxFeed;
    QLineEdit* txtMaxRPM;
    QLineEdit* txtUPM;
    QLineEdit* txtTransitPlane;
    QCheckBox* chkTPprogressive;
    QLabel* lab_upm1;
    QLabel* lab_upm2;
    QLabel* lab_upm3;
    QLabel* lab_upm4;
};

}  // namespace morv
