#pragma once
// Small helpers shared by the tool, material and constraint windows.
#include <QGroupBox>
#include <QHBoxLayout>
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
// A row of buttons: `left` at the left edge, `right` at the right edge.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right);

// A framed group of option buttons named name_0, name_1, ... (index = code).
QGroupBox* OptionGroup(const QString& caption, const QString& name, const std::vector<QString>& labels,
                       std::vector<QRadioButton*>& out, QWidget* parent);
// The index of the checked option, -1 when none is.
int CheckedIndex(const std::vector<QRadioButton*>& options);
// Checks option index (none when it is out of range).
void CheckIndex(const std::vector<QRadioButton*>& options, int index);

}  // namespace morv
