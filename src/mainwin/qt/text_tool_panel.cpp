/*
 * Builds the text tool's widgets in code and joins them to TextToolLogic in both directions.
 * Button clicks and text changes run through RunCommand into the logic; the logic reads the boxes
 * and writes back through the ITextToolControls overrides, which just pass strings and flags to
 * the widgets. The font choice is a replaceable function, so the dialog opens outside the logic
 * and its answer alone is handed in. The constructor creates the widgets before it calls LoadFont,
 * because the logic's controls are those widgets and their pointers are null until then.
 */
#include "mainwin/qt/text_tool_panel.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/tracer.h"
#include "mainwin/qt/main_window.h"

namespace morv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Typing replaces the whole text once the box has the focus.
class SelectAllLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // The selection waits for the next turn of the event loop: a mouse press that gives the
        // focus is handled after this event and would place the caret, dropping a selection made
        // here. With this as the timer's context, the call is dropped if the box is deleted first.
        QTimer::singleShot(0, this, [this] { selectAll(); });
    }
};

// The button is a child of owner, and owner is also the connection's context, so f, which captures
// the panel, cannot run once the panel is gone.
QPushButton* AddButton(QWidget* owner, const char* text, const char* name, std::function<void()> f) {
    auto* b = new QPushButton(text, owner);
    b->setObjectName(name);
    QObject::connect(b, &QPushButton::clicked, owner, [f = std::move(f)] { RunCommand(f); });
    return b;
}

}  // namespace

TextToolPanel::TextToolPanel(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), logic_(*this, window.Settings(), window.Choices()) {
    setObjectName("TextTool");
    chooser_ = [this](const FontDesc& current) -> std::optional<FontDesc> {
        QFont f(Q(current.family));
        f.setPointSizeF(current.pointSize);
        f.setBold(current.bold);
        f.setItalic(current.italic);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, this, "Font", QFontDialog::ScalableFonts);
        if (!ok) return std::nullopt;
        FontDesc d;
        d.family = chosen.family().toStdString();
        d.bold = chosen.bold();
        d.italic = chosen.italic();
        // A QFont sized in pixels reports a point size of -1; the current size is then kept, so -1
        // with a current 12 gives 12.
        d.pointSize = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : current.pointSize;
        return d;
    };

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    QWidget* frame = this;
    txtDXFfontstring_ = new SelectAllLineEdit(frame);
    txtDXFfontstring_->setObjectName("txtDXFfontstring");
    // Not the box's own bound of 32,767: the drawing's, said when reached.
    txtDXFfontstring_->setMaxLength(static_cast<int>(kTextBoxMaxChars));
    // textChanged also fires for changes made by code, so SetTextToPlace and ResetPlacement report
    // the new length too. The length counts QString's UTF-16 units, not the bytes of the UTF-8
    // string that TextToPlace returns.
    connect(txtDXFfontstring_, &QLineEdit::textChanged, this, [this](const QString& t) {
        RunCommand([&] { logic_.TextChanged(static_cast<std::size_t>(t.size())); });
    });
    grid->addWidget(txtDXFfontstring_, 0, 0, 1, 4);
    grid->addWidget(AddButton(frame, "Choose Font ...", "butDXFfont", [this] { ChooseFont(); }), 1, 0, 1, 2);
    labFontSelected_ = new QLabel(frame);
    labFontSelected_->setObjectName("labFontSelected");
    grid->addWidget(labFontSelected_, 1, 2, 1, 2);
    grid->addWidget(new QLabel("Size:", frame), 2, 0);
    labFontSize_ = new QLabel(frame);
    labFontSize_->setObjectName("labFontSize");
    grid->addWidget(labFontSize_, 2, 1);
    chkFontSS_ = new QCheckBox("Single Stroke", frame);
    chkFontSS_->setObjectName("chkFontSS");
    grid->addWidget(chkFontSS_, 2, 2, 1, 2);
    for (int i = 0; i < 2; ++i) {
        // The label goes to column i * 2 and the box with its unit to i * 2 + 1: X takes columns 0
        // and 1, Y takes 2 and 3.
        grid->addWidget(new QLabel(i == 0 ? "X:" : "Y:", frame), 3, i * 2);
        txtDXFFontCoord_[i] = new QLineEdit("0", frame);
        txtDXFFontCoord_[i]->setObjectName(QString("txtDXFFontCoord%1").arg(i));
        // The start point is in the program's unit, named beside each box.
        auto* box = new QHBoxLayout;
        box->addWidget(txtDXFFontCoord_[i]);
        coordUnits_[i] = new QLabel(frame);
        coordUnits_[i]->setObjectName(QString("labFontCoordUnit%1").arg(i));
        box->addWidget(coordUnits_[i]);
        grid->addLayout(box, 3, i * 2 + 1);
    }
    grid->addWidget(AddButton(frame, "Place", "butDXFFontPlace", [this] { PlaceText(); }), 4, 0);
    grid->addWidget(AddButton(frame, "+ LF", "butFontLF", [this] { NewTextLine(); }), 4, 1);
    grid->addWidget(AddButton(frame, "Undo", "butFontUndo", [this] { UndoText(); }), 4, 3);
    logic_.LoadFont();
}

// The chooser starts from the logic's current font and finishes before the logic is called; a
// cancelled choice arrives there as an empty optional. chooser_ must hold a callable, as calling
// an empty std::function throws.
void TextToolPanel::ChooseFont() { logic_.ChooseFont(chooser_(logic_.Font())); }
void TextToolPanel::PlaceText() { logic_.Place(); }
void TextToolPanel::NewTextLine() { logic_.PlaceLF(); }
void TextToolPanel::UndoText() { logic_.Undo(); }
void TextToolPanel::ResetPlacement() {
    for (QLineEdit* e : txtDXFFontCoord_) e->setText("0");
    txtDXFfontstring_->clear();
}

std::string TextToolPanel::TextToPlace() const { return txtDXFfontstring_->text().toStdString(); }
void TextToolPanel::SetTextToPlace(const std::string& text) { txtDXFfontstring_->setText(Q(text)); }
void TextToolPanel::FocusText() { txtDXFfontstring_->setFocus(); }
std::string TextToolPanel::StartX() const { return txtDXFFontCoord_[0]->text().toStdString(); }
std::string TextToolPanel::StartY() const { return txtDXFFontCoord_[1]->text().toStdString(); }
void TextToolPanel::SetStartY(const std::string& text) { txtDXFFontCoord_[1]->setText(Q(text)); }
bool TextToolPanel::SingleStroke() const { return chkFontSS_->isChecked(); }
void TextToolPanel::SetSingleStroke(bool on) { chkFontSS_->setChecked(on); }

void TextToolPanel::ShowFont(const FontDesc& font, const std::string& sizeText) {
    // The sample is drawn at 18 points whatever size was chosen; the chosen size shows only as
    // sizeText in its own label.
    QFont f(Q(font.family), 18);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    labFontSelected_->setFont(f);
    labFontSelected_->setText(Q(font.family));
    labFontSize_->setText(Q(sizeText));
}

void TextToolPanel::SetStatus(const std::string& text) { window_.SetStatusText(text); }

}  // namespace morv
