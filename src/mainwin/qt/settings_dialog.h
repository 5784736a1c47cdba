#pragma once
// The "Settings" dialog: nine pages of program options over SettingsModel.
// The controls edit the model's staged copy; "OK" and "Apply" check and
// store it, "Cancel" (also Esc and the close box) stores nothing.
#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "mainwin/qt/settings_dialog_host.h"
#include "mainwin/settings_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace morv {

class IColorChooser;
class IMessageBox;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(ISettingsStore& settings, IMessageBox& box, IColorChooser& colours, ISettingsDialogHost& host,
                   QWidget* parent = nullptr);

    SettingsModel& Model() { return model_; }
    QTabWidget* Pages() const { return tabOption; }

    // Handlers.
    void AcceptSettings();
    void ApplySettings();
    void CancelSettings();
    void ChooseUnit(int index);
    void ReloadSwitched();
    void LaunchSwitched();
    void DefaultDxfSettings();
    void DefaultViewColours();
    void DefaultBackPlotColours();
    void ChooseRotarySetup(int index);
    void ChooseRotaryDirection(int index);

protected:
    // Esc and the close box cancel.
    void reject() override;

private:
    QWidget* SetupPage();
    QWidget* InterfacePage();
    QWidget* GcodePage();
    QWidget* ColorsPage();
    QWidget* DxfPage();
    QWidget* RotaryPage();
    QWidget* MiscPage();
    QWidget* FeedSpeedPage();
    QWidget* BackPlotPage();
    // A page of colour buttons with their captions in two columns, and its
    // "Default Colors" button.
    QWidget* ColourPage(const ColourKey* keys, int32_t* colours, int count,
                        const std::function<QString(int)>& buttonName, const char* labelName,
                        const char* defaultName, void (SettingsDialog::*onDefault)());
    QPushButton* ColourButton(const QString& name, int32_t& colour, const char* caption);
    void ChooseColour(QPushButton* button, int32_t& colour, const char* caption);
    void ShowColours();
    // Controls -> staged copy, and back.
    void Gather();
    void ShowValues();
    // Checks and stores; false when refused or failed (the user was told).
    bool UpdReg();

    IMessageBox& box_;
    IColorChooser& colours_;
    ISettingsDialogHost& host_;
    SettingsModel model_;

    QTabWidget* tabOption = nullptr;
    QPushButton* cmdOK = nullptr;
    std::vector<QRadioButton*> optController, unitOptions, optMQdesc, optreload, arcModeOptions, cycleRetractOptions, opt4thRot;
    std::vector<QPushButton*> opt4thsetup;
    QCheckBox* chkreload = nullptr;
    QLineEdit* machinePathBox = nullptr;
    std::array<QPlainTextEdit*, 4> txtGblock{};
    QCheckBox* chkhomebefore = nullptr;
    QCheckBox* chkhomeafter = nullptr;
    QLineEdit* txtDXFCOU = nullptr;
    QCheckBox* chkDXFjoin = nullptr;
    QCheckBox* chkDXFremove = nullptr;
    QLabel* labRotdesc = nullptr;
    QLineEdit* txtMaxAngle = nullptr;
    QLineEdit* txtMaxLen = nullptr;
    QCheckBox* chkLaunch = nullptr;
    QLineEdit* txtLaunchbutname = nullptr;
    QLineEdit* txtLaunchprogpath = nullptr;
    std::array<QLineEdit*, 7> txtfeedpct{}, txtspeedpct{};
    // Every colour button with the staged colour it shows.
    std::vector<std::pair<QPushButton*, int32_t*>> colourButtons_;
};

}  // namespace morv
