#pragma once
// The drawing editor's "Text" panel (the editor's "Text" tab): the text,
// the font with its size, "Single Stroke", the start point and "Place",
// "+ LF", "Undo". The widgets only show; TextToolLogic acts.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "mainwin/text_tool.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morv {

class MainWindow;

class TextToolPanel : public QWidget, public ITextToolControls {
    Q_OBJECT
public:
    TextToolPanel(MainWindow& window, QWidget* parent = nullptr);

    TextToolLogic& Logic() { return logic_; }
    // The font chooser; by default Qt's font dialog of scalable fonts.
    using FontChooser = std::function<std::optional<FontDesc>(const FontDesc& current)>;
    void SetFontChooser(FontChooser f) { chooser_ = std::move(f); }

    void ChooseFont();
    void PlaceText();
    void NewTextLine();
    void UndoText();
    // The drawing's Restart: start point (0, 0) and no text.
    void ResetPlacement();
    // The labels beside the start point's boxes that name their unit; the
    // drawing panel keeps them showing the program's unit.
    std::array<QLabel*, 2> CoordUnitLabels() const { return coordUnits_; }

    // ITextToolControls
    std::string TextToPlace() const override;
    void SetTextToPlace(const std::string& text) override;
    void FocusText() override;
    std::string StartX() const override;
    std::string StartY() const override;
    void SetStartY(const std::string& text) override;
    bool SingleStroke() const override;
    void SetSingleStroke(bool on) override;
    void ShowFont(const FontDesc& font, const std::string& sizeText) override;
    void SetStatus(const std::string& text) override;

private:
    MainWindow& window_;
    TextToolLogic logic_;
    FontChooser chooser_;
    QLineEdit* txtDXFfontstring_ = nullptr;
    QLabel* labFontSelected_ = nullptr;
    QLabel* labFontSize_ = nullptr;
    QCheckBox* chkFontSS_ = nullptr;
    QLineEdit* txtDXFFontCoord_[2] = {nullptr, nullptr};
    std::array<QLabel*, 2> coordUnits_{};
};

}  // namespace morv
