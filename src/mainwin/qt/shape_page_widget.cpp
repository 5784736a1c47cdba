/*
 * Builds the page on which a slot's shape is edited, either as SDL text or in the drawing panel,
 * and links its controls to ShapePageLogic. User actions go to the logic object, which acts back
 * on the page and the main window through the small methods further down. Runs go through a short
 * single-shot timer whose tick returns to the logic. The text panel, the drawing panel and two
 * help panes share one row, and ShowSdlPanel and ShowDrawingPanel decide which are visible.
 */
#include "mainwin/qt/shape_page_widget.h"

#include "mainwin/qt/drawing_panel.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/globals.h"
#include "groups/groups.h"
#include "view/qt/key_codes.h"
#include "core/tracer.h"
#include "mainwin/help.h"
#include "mainwin/qt/main_window.h"
#include "mainwin/qt/text_tool_panel.h"
#include "view/qt/main_view_widget.h"
#include "sdl/sdl_parser.h"

namespace morv {

namespace {

// The command summaries of the two help panes (labHelp 0 to 19); the row
// of three (14 to 16) shares one line.
const char* const kHelpLabels[] = {
    "H [=] heading",
    "D distance[,heading]",
    "J distance[,heading][ ! | @]",
    "A degrees,radius[,heading]",
    "W degrees,radius[,heading][ ! | @]",
    "B block nr{commands} [[,]occur]",
    "N block nr{commands} [[,]occur]",
    "R block nr | {commands} [[,]occur]",
    "T radius1,radius2,heading,distance[ ! | @]",
    "M Xcoord,Ycoord",
    "E Xcoord,Ycoord",
    "I \"library item\"[[,]scale]",
    "C distance,+-offset[,heading]",
    "V distance,+-offset[,heading]",
    "[ & ]",
    "[ %]",
    "[ ^ ]",
    "<...> parser variable definition / assignment",
    "(....) math function / variable substitution",
    ": variable = | < | > value ; true block ; false block ; ",
};

QString ToQt(const std::string& s) { return QString::fromStdString(s); }

// Red is in the lowest byte, green in the next and blue in the third: 255 gives pure red and 65280
// pure green.
QColor ToColor(int32_t c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

// kButtonFace is not painted as a colour; it clears the style sheet, so the button gets its normal
// look back. Other values become a hex name, for example 255 becomes #ff0000.
void Paint(QPushButton* b, int32_t colour) {
    if (colour == kButtonFace) b->setStyleSheet(QString());
    else b->setStyleSheet(QString("background-color: %1;").arg(ToColor(colour).name()));
}

}  // namespace

// The base class handles the key first. A held key produces repeated releases, which are skipped,
// so the signal comes once, when the key is really let go.
void ShapeTextEdit::keyReleaseEvent(QKeyEvent* e) {
    QPlainTextEdit::keyReleaseEvent(e);
    if (!e->isAutoRepeat()) emit keyReleased(ClassicKeyCode(e->key()), ClassicShift(e->modifiers()));
}

// The base class finishes the caret and selection work before the signal goes out, so listeners
// read the final position.
void ShapeTextEdit::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    emit clicked();
}

// The slot and option buttons are connected before logic_ exists. That works because their
// handlers read logic_ only when a click arrives, and no click can arrive before the constructor
// returns.
ShapePage::ShapePage(MainWindow& window, IMessageBox& box, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("ShapePage");
    timer1_.setObjectName("Timer1");
    timer1_.setSingleShot(true);
    // With a single shot, one start gives one TimerTick; a further run needs another start.
    timer1_.setInterval(100);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(BuildSlotColumn());
    picSDL_ = BuildSdlPanel();
    layout->addWidget(picSDL_, 1);
    picDXF_ = new QWidget(this);
    picDXF_->setObjectName("picDXF");
    auto* dxfLayout = new QVBoxLayout(picDXF_);
    drawing_ = new class DrawingPanel(box, &window_.Settings(), window_, window_.MainView(), window_.Choices(), *this,
                                      picDXF_);
    dxfLayout->addWidget(drawing_);
    picDXF_->hide();
    layout->addWidget(picDXF_, 1);
    // The first pane holds labels 0 to 8 and its button leads to pane 1; the second holds 9 to 19
    // and leads back to pane 0. Only the first starts visible.
    fraShapeHelp_ = BuildHelpPane(0, 8, "More Shape Help", 1);
    fraShapeHelp_->setObjectName("fraShapeHelp");
    fraShapeHelp2_ = BuildHelpPane(9, 19, "Shape Help", 0);
    fraShapeHelp2_->setObjectName("fraShapeHelp2");
    fraShapeHelp2_->hide();
    layout->addWidget(fraShapeHelp_);
    layout->addWidget(fraShapeHelp2_);

    // The page is passed twice because it plays two roles for the logic: the host that reaches the
    // main window, and the controls being shown.
    logic_ = std::make_unique<ShapePageLogic>(*this, *this, box);
    textTool_ = new TextToolPanel(window_);
    drawing_->SetTextTool(textTool_);
    // Clicks and rectangles in the main view go through the drawing editor,
    // which picks only while its tab asks for it.
    window_.SetGroupActions(drawing_);
    drawing_->Refresh();

    connect(&timer1_, &QTimer::timeout, this, [this] { logic_->TimerTick(); });
    connect(txtCAD_, &ShapeTextEdit::keyReleased, this, [this](int k, int s) { logic_->ShapeTextKeyUp(k, s); });
    connect(txtCAD_, &ShapeTextEdit::clicked, this, [this] { logic_->RestartRunTimer(); });
}

ShapePage::~ShapePage() {
    // Deleting the dialog here, not later in the base destructor, lets its destroyed handler write
    // traceList_ while that member still exists.
    if (trace_) delete trace_;
}

// Fills a frame with one radio button per caption and passes the button's index to onClick. Radio
// buttons exclude each other within one parent, so each group needs a frame of its own. The array
// behind out must have room for all captions, and the list must not be empty because the first
// button gets checked.
void ShapePage::AddOptions(QWidget* frame, const char* name, std::initializer_list<const char*> captions,
                           QRadioButton** out, int margin, std::function<void(int)> onClick) {
    auto* l = new QHBoxLayout(frame);
    l->setContentsMargins(margin, 0, margin, 0);
    int i = 0;
    for (const char* caption : captions) {
        auto* o = new QRadioButton(caption, frame);
        o->setObjectName(QString("%1%2").arg(name).arg(i));
        l->addWidget(o);
        out[i] = o;
        connect(o, &QRadioButton::clicked, this, [onClick, i] { onClick(i); });
        ++i;
    }
    // setChecked does not emit clicked, so this preselection never calls onClick.
    out[0]->setChecked(true);
}

QWidget* ShapePage::BuildSlotColumn() {
    auto* col = new QWidget(this);
    auto* grid = new QGridLayout(col);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    grid->setHorizontalSpacing(2);
    auto* label = new QLabel("Source  : ", col);
    label->setObjectName("Label30");
    auto* sources = new QWidget(col);
    AddOptions(sources, "optsource", {"SDL", "CAD"}, optsource_.data(), 0, [this](int i) { logic_->ChooseSource(i); });
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(sources, 1, 0, 1, 2);
    for (int i = 0; i < kUserSlotCount; ++i) {
        auto* sel = new QPushButton(QString::number(i), col);
        sel->setObjectName(QString("butSelShape%1").arg(i));
        sel->setFixedSize(40, 18);
        auto* disp = new QPushButton(col);
        disp->setObjectName(QString("butDispShape%1").arg(i));
        disp->setFixedSize(14, 18);
        disp->setToolTip("Show or hide this slot's shape");
        // The label and the source options take rows 0 and 1, so slot 0 sits in row 2 and slot i
        // in row i + 2.
        grid->addWidget(sel, i + 2, 0);
        grid->addWidget(disp, i + 2, 1);
        butSelShape_[static_cast<std::size_t>(i)] = sel;
        butDispShape_[static_cast<std::size_t>(i)] = disp;
        connect(sel, &QPushButton::clicked, this, [this, i] { logic_->SelectSlot(i); });
        connect(disp, &QPushButton::clicked, this, [this, i] { logic_->ToggleSlotDisplay(i); });
    }
    // The empty row after the last slot takes the spare height and keeps the buttons packed at the
    // top.
    grid->setRowStretch(kUserSlotCount + 2, 1);
    return col;
}

QWidget* ShapePage::BuildSdlPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("picSDL");
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    fraType_ = new QGroupBox(panel);
    fraType_->setObjectName("fraType");
    AddOptions(fraType_, "optrange", {"Full", "Caret", "Line"}, optrange_.data(), 4,
               [this](int i) { logic_->SetRange(i); });
    auto* mode = new QGroupBox(panel);
    mode->setObjectName("fraMode");
    AddOptions(mode, "optprocess", {"Auto", "Man"}, optprocess_.data(), 4,
               [this](int i) { logic_->SetProcessMode(i); });
    butDraw_ = new QPushButton("Draw!", panel);
    butDraw_->setObjectName("butDraw");
    // Disabled to begin with, while "Auto" is the preselected mode; SetDrawEnabled changes it
    // later.
    butDraw_->setEnabled(false);
    connect(butDraw_, &QPushButton::clicked, this, [this] { logic_->ScheduleRun(); });
    butFormat_ = new QPushButton("Format", panel);
    butFormat_->setObjectName("butFormat");
    connect(butFormat_, &QPushButton::clicked, this, [this] { logic_->FormatText(); });
    row->addWidget(fraType_);
    row->addWidget(mode);
    row->addWidget(butDraw_);
    row->addWidget(butFormat_);
    row->addStretch(1);
    v->addLayout(row);

    txtCAD_ = new ShapeTextEdit(panel);
    txtCAD_->setObjectName("txtCAD");
    txtCAD_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtCAD_->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(txtCAD_, 1);
    txtCSstat_ = new QLineEdit(panel);
    txtCSstat_->setObjectName("txtCSstat");
    txtCSstat_->setReadOnly(true);
    txtCSstat_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(txtCSstat_);
    return panel;
}

// Shows the labels from first to last, both included, so both must lie within kHelpLabels. The
// number in other is the pane that the button at the bottom switches to, and it also selects that
// button's object name.
QFrame* ShapePage::BuildHelpPane(int first, int last, const char* button, int other) {
    auto* pane = new QFrame(this);
    pane->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(1);
    QFont arial("Arial");
    arial.setPointSize(8);
    QHBoxLayout* row = nullptr;
    for (int i = first; i <= last; ++i) {
        auto* l = new QLabel(kHelpLabels[i], pane);
        l->setObjectName(QString("labHelp%1").arg(i));
        l->setProperty("labHelp", i);
        // Only labels with a topic get the hand cursor and the event filter; clicks on the others
        // never reach eventFilter.
        if (LabelTopic(i)) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        l->setFont(arial);
        if (i >= 14 && i <= 16) {
            // Label 14 creates the shared row, and 15 and 16 then join it.
            if (!row) {
                row = new QHBoxLayout;
                v->addLayout(row);
            }
            row->addWidget(l);
        } else {
            v->addWidget(l);
        }
    }
    v->addStretch(1);
    auto* b = new QPushButton(button, pane);
    b->setObjectName(other == 1 ? "butShapeHelp2Select" : "butShapeHelpSelect");
    connect(b, &QPushButton::clicked, this, [this, other] { ShowSdlPanel(other); });
    v->addWidget(b);
    return pane;
}

// The labHelp property both marks a help label and carries its index. Returning true consumes the
// release; all other events go on to the base class.
bool ShapePage::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease && watched->property("labHelp").isValid()) {
        const int index = watched->property("labHelp").toInt();
        RunCommand([&] { window_.Help().ShowCommandHelp(index); });
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- host

CadHooks ShapePage::ShapeHooks() { return window_.ShapeHooks(); }
void ShapePage::SetStatusText(const std::string& text) { window_.SetStatusText(text); }
void ShapePage::AdjCaption() { window_.AdjCaption(); }
void ShapePage::NewProject() { window_.NewProject(); }
void ShapePage::EnableWizards(bool on) { window_.EnableWizards(on); }
void ShapePage::CloseDrawingEditor() { drawing_->CloseEditor(); }
void ShapePage::OpenDrawing() { drawing_->ShowEditing(); }
void ShapePage::RestartDrawing() { drawing_->Restart(); }

void ShapePage::SetViewPicking(bool on) {
    MainViewNavigator& nav = window_.View()->Navigator();
    nav.PickEnabled = on;
    // Switching picking off also clears both cursor ids, so no earlier pick remains in the
    // navigator.
    if (!on) nav.CursorIdFirst = nav.CursorIdLast = 0;
}

void ShapePage::PlotGroup(int slot) { window_.PlotGroup(slot); }
void ShapePage::ShowScaleButton(bool pressed) { window_.ShowScaleButton(pressed); }
void ShapePage::LaunchCadProgram() { window_.LaunchCad(); }

void ShapePage::DrawingChanged() {
    logic_->SetButCol();
    window_.AdjCaption();
}

void ShapePage::ExplodeSlot(int slot) {
    ExplodeChain(slot, false, false);
    window_.UpdateGroupShape(slot);
}

void ShapePage::ShowTraceVars(const SdlVarTable& vars) {
    // Until ShowTrace has built the window there is no list, and the values are simply dropped.
    // Otherwise each call replaces the whole list.
    if (!traceList_) return;
    traceList_->clear();
    for (const SdlVar& v : vars) traceList_->addItem(ToQt(v.name + " = " + v.value));
}

void ShapePage::ShowTrace() {
    // The dialog is built on first use and kept: closing it only hides it, and the next call shows
    // the same one.
    if (!trace_) {
        trace_ = new QDialog(this, Qt::Tool);
        trace_->setWindowTitle("SDL Variable Values");
        auto* v = new QVBoxLayout(trace_);
        traceList_ = new QListWidget(trace_);
        v->addWidget(traceList_);
        auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, trace_);
        v->addWidget(ok);
        connect(ok, &QDialogButtonBox::accepted, trace_, &QDialog::close);
        // Both the OK button and the close box end in finished, so closing the window either way
        // turns tracing off.
        connect(trace_, &QDialog::finished, this, [] { SDLTraceOn = false; });
        // The list is a child of the dialog and dies with it; clearing the pointer makes
        // ShowTraceVars skip its work from then on.
        connect(trace_, &QObject::destroyed, this, [this] { traceList_ = nullptr; });
    }
    trace_->show();
    trace_->raise();
}

// ---------------------------------------------------------------- controls

std::string ShapePage::ShapeText() const {
    QString t = txtCAD_->toPlainText();
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return t.toStdString();
}

void ShapePage::SetShapeText(const std::string& text) {
    QString t = ToQt(text);
    // The CR LF pairs must go first. If single CRs were replaced before them, each pair would turn
    // into two line ends and add a blank line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    txtCAD_->setPlainText(t);
}

namespace {

// The offset in ShapeText() (UTF-8, CR LF line ends) of a position in the
// box's own text (LF line ends).
std::size_t TextOffset(const QPlainTextEdit* box, int position) {
    // Positions in the box count a line end as one character, while ShapeText() uses two bytes.
    // For "AB", a line end and "C", the caret before "C" is at position 3 but at offset 4.
    // Non-ASCII characters also take more than one byte, hence the UTF-8 size.
    QString before = box->toPlainText().left(position);
    before.replace(QChar('\n'), QStringLiteral("\r\n"));
    return static_cast<std::size_t>(before.toUtf8().size());
}

}  // namespace

std::size_t ShapePage::CaretPos() const { return TextOffset(txtCAD_, txtCAD_->textCursor().position()); }

// Without a selection this equals CaretPos(). With one, it is the later end, even if the caret
// stands at the start.
std::size_t ShapePage::SelectionEnd() const { return TextOffset(txtCAD_, txtCAD_->textCursor().selectionEnd()); }

// Setting the text alone starts no run, because the page listens to key releases and clicks, not
// to text changes. The timer is therefore restarted here.
void ShapePage::ReplaceShapeProgram(const std::string& text) {
    SetShapeText(text);
    logic_->RestartRunTimer();
}

void ShapePage::RepaintMainView() { window_.RepaintView(); }

void ShapePage::SelectAllShapeText() { txtCAD_->selectAll(); }
void ShapePage::FocusShapeText() {
    // Focus is left where it is while the text panel is hidden, for instance behind the drawing
    // panel.
    if (picSDL_->isVisible()) txtCAD_->setFocus();
}
void ShapePage::SetSummary(const std::string& text) { txtCSstat_->setText(ToQt(text)); }
void ShapePage::EnableTimer(bool on) {
    // Starting a timer that is already running begins its 100 ms again, so quick successive calls
    // end in a single tick after the last one.
    if (on) timer1_.start();
    else timer1_.stop();
}
// Any index other than 1 selects the first button. As only the check mark is set, the logic gets
// no click back.
void ShapePage::ShowProcessMode(int index) { optprocess_[index == 1 ? 1u : 0u]->setChecked(true); }
void ShapePage::ShowRange(int index) {
    if (index >= 0 && index < 3) optrange_[static_cast<std::size_t>(index)]->setChecked(true);
}
void ShapePage::SetDrawEnabled(bool on) { butDraw_->setEnabled(on); }
void ShapePage::SetRangeEnabled(bool on) { fraType_->setEnabled(on); }
void ShapePage::ShowSource(int index) { optsource_[index == 1 ? 1u : 0u]->setChecked(true); }

// The help pane buttons come through here too. Pane 0 shows the first set of labels, and any other
// number the second.
void ShapePage::ShowSdlPanel(int helpPane) {
    picDXF_->hide();
    picSDL_->show();
    fraShapeHelp_->setVisible(helpPane == 0);
    fraShapeHelp2_->setVisible(helpPane != 0);
}

// Both help panes are hidden as they describe the text commands; ShowSdlPanel chooses one again on
// the way back.
void ShapePage::ShowDrawingPanel(bool) {
    picSDL_->hide();
    fraShapeHelp_->hide();
    fraShapeHelp2_->hide();
    picDXF_->show();
}

void ShapePage::SetSlotColour(int slot, const SlotButtonColour& c) {
    // Slots without buttons are ignored, so a caller may pass a number outside the user slots.
    if (slot < 0 || slot >= kUserSlotCount) return;
    Paint(butSelShape_[static_cast<std::size_t>(slot)], c.selector);
    Paint(butDispShape_[static_cast<std::size_t>(slot)], c.display);
}

}  // namespace morv
