#pragma once
// The contour operation dialog ("Contour"): a thin window over
// ContourModel. Every control calls a handler of the model; Show() puts the
// model's state back on the controls. The preview is the dialog's own
// OpenGL view. Refreshes of the preview are coalesced: one per turn of the
// event loop, and none for a keystroke in a box, whose value waits for its
// commit (Return, or the box left).
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editors/contour_model.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QWidget;

namespace morv {

class ContourPreview;
class IMessageBox;
class ISettingsStore;
class MachineQueue;
class ToolLibrary;
class ToolPanelWidget;

class ContourDialog : public QDialog, public IContourHost {
    Q_OBJECT
public:
    // choices: the main window's; the contour is made on its operation slot.
    ContourDialog(ISettingsStore& settings, const ToolLibrary& lib, MachineQueue& queue, const EditingChoices& choices,
                  IMessageBox& box, QWidget* parent = nullptr);
    ~ContourDialog() override;

    ContourModel& Model() { return model_; }
    ContourPreview* Preview() { return preview_; }
    // Loads the dialog (Form_Load), its preview showing what the main view
    // (`mainView`) shows; false when loading failed (reported).
    bool LoadDialog(const ViewState& mainView);
    // Loads a queue entry for re-editing (update mode); false when it could
    // not be loaded (reported).
    bool LoadEntry(const MQEntry& e);
    // Puts the model's state on the controls.
    void Show();

    // IContourHost
    void Draw(const std::function<void(IGlSink&)>& f) override;
    bool DeferRefresh() override;
    void Flash(bool success) override;
    void Close() override { closeRequested_ = true; }

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The left column as wide as its frames need.
    void FitColumn();
    // The control of a box a check message is about (none for None).
    QWidget* BoxOf(ContourBox box) const;
    template <class F>
    void Run(F&& f);
    QLineEdit* Box(const char* name, QWidget* parent, std::function<void(const std::string&)> onEdit);
    // A typed value committed (Return, or the box left): the refresh it
    // waits for, with "Working out the preview..." while it runs.
    void CommitTyped();
    // A label for a box's unit at (row, col) of grid.
    static QLabel* Unit(QWidget* parent, QGridLayout* grid, int row, int col);
    QWidget* BuildPasses();
    QWidget* BuildTool();
    QWidget* BuildGeometry();
    QWidget* BuildSelect();
    QWidget* BuildFeatures();
    QWidget* BuildTabs(QWidget* parent);
    QWidget* BuildRight();

    ISettingsStore& settings_;
    IMessageBox& box_;
    const EditingChoices& choices_;
    ContourModel model_;
    bool flushPending_ = false;
    bool closeRequested_ = false;
    bool unloaded_ = false;
    int flashRun_ = 0;

    ContourPreview* preview_ = nullptr;
    QScrollArea* column_ = nullptr;
    QGroupBox *fraOP_ = nullptr, *frame2_ = nullptr, *fraSelect_ = nullptr, *fraFeature_ = nullptr;
    ToolPanelWidget* fraTool_ = nullptr;
    std::array<QLineEdit*, 3> txtopinput_{};
    std::array<QLabel*, 2> labStep_{};
    std::array<QLabel*, 3> passUnits_{};
    std::vector<QLabel*> lengthUnits_;  // ramp distance, tab length and height, allowances
    std::vector<QRadioButton*> optStepType_, optSequence_, optGeomSrc_, optOffside_, optPocketdir_;
    QCheckBox *chkBidirection_ = nullptr, *chkFlood_ = nullptr, *chkMist_ = nullptr;
    QPushButton *butReload_ = nullptr, *butLock_ = nullptr;
    std::array<QRadioButton*, kFeatureButtons> optFeatSel_{};
    std::array<QWidget*, 4> pages_{};
    QStackedWidget* pageStack_ = nullptr;
    QCheckBox *chkRamp_ = nullptr, *chkOffset_ = nullptr, *chkPocket_ = nullptr;
    QLineEdit *txtRampDist_ = nullptr, *txtOffsetAllow_ = nullptr, *txtPocketAllow_ = nullptr;
    QLabel *labMaxRamp_ = nullptr, *labRampAng_ = nullptr;
    QCheckBox* chkTabs_ = nullptr;
    QLineEdit *txtNrTabs_ = nullptr, *txtTabLen_ = nullptr, *txtTabHeight_ = nullptr;
    std::vector<QLabel*> tabLabels_;
    QWidget* tabsPosition_ = nullptr;
    QSpinBox *tabLocalGrp_ = nullptr, *tabLocalTab_ = nullptr;
    std::array<QLabel*, 2> tabSelect_{};
    QLabel* tabPos_ = nullptr;
    QLabel* msgPath_ = nullptr;
    QPushButton *butAddOnly_ = nullptr, *butAddClose_ = nullptr;
};

}  // namespace morv
