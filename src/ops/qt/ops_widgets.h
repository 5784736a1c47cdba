#pragma once
// Small helpers shared by the tool, material and constraint windows.
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace morv {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// The title of the program's message boxes.
std::string MessageTitle();

// A push button named name that runs onClick.
QPushButton* Button(const QString& caption, const char* name, QWidget* parent, std::function<void()> onClick);
// Runs work (a preview, which may take a while on a large outline) with
// "Working out the preview..." on the label and the cursor waiting.
void WorkingOutThePreview(QLabel* label, const std::function<void()>& work);
// A row of buttons: `left` at the left edge, `right` at the right edge.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right);

// A label for texts of any length (status and messages): it shows what
// fits, ending in "...", and never widens its window; the whole text of
// one cut short is its tool tip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Shows a text that comes from the user (a material or tool name) on a
// button, shortened with "..." past `chars` average characters; the whole
// text is the button's tool tip.
void SetElidedText(QAbstractButton* button, const QString& text, int chars = 40);

// A list of tools whose long descriptions do not widen the window: it is as
// wide as `chars` characters (or its layout's room), longer items ending in
// "...".
void FitToolList(QComboBox* combo, int chars = 24);

// Tightens every layout under root: at most `spacing` pixels between rows
// and `margin` around controls, so that a page fits a low window; push
// buttons may narrow to their captions.
void CompactLayouts(QWidget* root, int spacing = 3, int margin = 4);

// A framed group of option buttons named name_0, name_1, ... (index = code).
QGroupBox* OptionGroup(const QString& caption, const QString& name, const std::vector<QString>& labels,
                       std::vector<QRadioButton*>& out, QWidget* parent);
// The index of the checked option, -1 when none is.
int CheckedIndex(const std::vector<QRadioButton*>& options);
// Checks option index (none when it is out of range).
void CheckIndex(const std::vector<QRadioButton*>& options, int index);

}  // namespace morv
