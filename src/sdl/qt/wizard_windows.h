#pragma once
// The wizard windows: "Wizard Selection" lists the wizard files of the
// folder as buttons under a filter; a button opens "Wizard Parameter Entry"
// on its file, whose "OK" writes the shapes into slots and closes both.
#include <QDialog>
#include <QUrl>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "sdl/wizard.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace morv {

class IMessageBox;

// What the wizard windows need of the program.
struct WizardEnv {
    std::string folder;      // the wizard folder (WizardFolder)
    std::string programDir;  // replaces "[AppPath]" in links
    bool metric = false;     // the setting Metric
    int firstSlot = 0;       // the current slot
    IMessageBox* box = nullptr;
    std::function<void(int slot)> build;  // ProcessCAD of a written slot
    // Opens a checked link, true when a program took it; by default the
    // desktop's handler.
    std::function<bool(const QUrl&)> openUrl;
};

class WizardDetailDialog : public QDialog {
    Q_OBJECT
public:
    WizardDetailDialog(const WizardEnv& env, const std::string& fileName, QWidget* parent = nullptr);

    const WizardForm& Form() const { return form_; }
    // Command1 ("OK"): the values into the form, the shapes into slots.
    void AcceptWizard();
    void OpenLink(int index);
    // Shows picture `index`.
    void ShowPicture(int index);

private:
    void BuildRows(QVBoxLayout* column);
    // Tells that no program took a link.
    void Unopened(const std::string& target);

    WizardEnv env_;
    WizardForm form_;
    std::array<QLineEdit*, kWizardRows> text1_{};
    std::array<QComboBox*, kWizardComboRows> combo1_{};
    QLabel* imgTarget_ = nullptr;
    QSpinBox* udImage_ = nullptr;
    int pictureIndex_ = 0;
};

class WizardSelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit WizardSelectionDialog(const WizardEnv& env, QWidget* parent = nullptr);
    ~WizardSelectionDialog() override;

    // The listed files, in button order.
    const std::vector<WizardListEntry>& Files() const { return files_; }
    QPushButton* Button(int k) const { return buttons_.at(static_cast<std::size_t>(k)); }
    // Opens the parameter window on file k (Command0_Click with index k + 1).
    void OpenWizard(int k);
    void LoadWizardButtons();

private:
    WizardEnv env_;
    QLineEdit* txtWizFilter_ = nullptr;
    QWidget* picture1_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::vector<WizardListEntry> files_;
    std::vector<QPushButton*> buttons_;
    int savedHelp_ = 0;
};

}  // namespace morv
