#pragma once
// The drawing panel of a "CAD" slot: import buttons, the import filter
// (element kinds, layers, scale, "Next") and the editor's tabs with the
// selection and chain commands. A thin face of DrawingEditor.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "mainwin/drawing_editor.h"
#include "platform/qt/qt_file_dialog.h"

class QCheckBox;
class QListWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace morv {

class IMessageBox;
class ISettingsStore;

class DrawingPanel : public QWidget {
public:
    DrawingPanel(IMessageBox& box, ISettingsStore* settings, QWidget* parent = nullptr);

    DrawingEditor& Editor() { return ed_; }
    // Opens the drawing at path into the current slot; a file that cannot
    // be read is reported and changes nothing.
    void OpenFile(const std::string& path);
    // "Import DXF File": the file dialog, then OpenFile.
    void ImportClicked();
    void Restart();
    // A slot with an edited drawing became current: show it in the tabs.
    void ShowEditing();
    void SetFileDialog(IFileDialog& d) { dialog_ = &d; }
    // What the button that starts the external CAD program does (shown on an
    // empty slot when the settings ask for it).
    void SetCadLaunch(std::function<void()> launch) {
        cadLaunch_ = std::move(launch);
        Refresh();
    }

private:
    void Refresh();
    template <class F>
    void Run(F&& f);

    IMessageBox& box_;
    ISettingsStore* settings_;
    DrawingEditor ed_;
    QtFileDialog qtDialog_;
    IFileDialog* dialog_;
    bool refreshing_ = false;
    QPushButton* butImport_ = nullptr;
    QPushButton* butRestart_ = nullptr;
    QGroupBox* filter_ = nullptr;
    std::array<QCheckBox*, kKindBoxes> kinds_{};
    QListWidget* layers_ = nullptr;
    std::array<QRadioButton*, 3> scaleOpts_{};
    QLineEdit* scaleText_ = nullptr;
    QPushButton* butNext_ = nullptr;
    QWidget* editor_ = nullptr;
    QPushButton* butUndo_ = nullptr;
    QPushButton* butCADLaunch_ = nullptr;
    std::function<void()> cadLaunch_;
};

}  // namespace morv
