// The drawing panel's row of tabs, their panels and the selection frame.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

#include "core/globals.h"
#include "groups/groups.h"
#include "mainwin/qt/drawing_panel.h"
#include "view/view_state.h"

namespace morv {

namespace {

// A button whose command runs on the press, with the mouse button (1 left,
// 2 right) and the keys held.
template <class Base>
class Pressable : public Base {
public:
    using Base::Base;
    // Any button other than left or right is reported as 4. If no function is set, the widget
    // behaves like its base class.
    std::function<void(int button, Qt::KeyboardModifiers keys)> onPress;

protected:
    // The command and its refresh finish before Qt handles the press itself. Qt's default
    // double-click handler calls this method too, so a quick second press runs the command again.
    void mousePressEvent(QMouseEvent* e) override {
        if (onPress) onPress(e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4, e->modifiers());
        Base::mousePressEvent(e);
    }
};

// A text box that steps its value on a double click.
class CycleEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onDouble;

protected:
    // The command runs first and may replace the text through the panel's refresh; the base class
    // then makes its usual double-click selection in the new text.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (onDouble) onDouble();
        QLineEdit::mouseDoubleClickEvent(e);
    }
};

// The index is the tab's number, which also ends the object name: index 3 gives "fraDXFop3". The
// group box belongs to its parent until a layout moves it to another one.
QGroupBox* Panel(const char* caption, int index, QWidget* parent) {
    auto* p = new QGroupBox(caption, parent);
    p->setObjectName(QString("fraDXFop%1").arg(index));
    return p;
}

// Works for any widget class that can be built from a caption and a parent. Pressable qualifies
// because it inherits the constructors of its base.
template <class T = QPushButton>
T* Named(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new T(caption, parent);
    b->setObjectName(name);
    return b;
}

// A row of option buttons named name0, name1, ... in layout; choosing one
// runs chosen with its index.
template <std::size_t N>
void Options(QWidget* parent, QBoxLayout* layout, const char* const (&captions)[N], const char* name,
             std::array<QRadioButton*, N>& out, QObject* context, std::function<void(int)> chosen) {
    // N comes from both the captions and the output array, so a row with a different number of
    // buttons than its array does not compile. The buttons exclude one another through their
    // common parent; two such rows under one parent would need button groups of their own.
    for (std::size_t i = 0; i < N; ++i) {
        auto* r = Named<QRadioButton>(captions[i], QString("%1%2").arg(name).arg(i), parent);
        layout->addWidget(r);
        out[i] = r;
        // Uses clicked and not toggled: the refresh marks these buttons with setChecked, which
        // raises toggled and would run the command again. Each button keeps its own copy of the
        // function.
        QObject::connect(r, &QRadioButton::clicked, context, [chosen, i] { chosen(static_cast<int>(i)); });
    }
}

}  // namespace

// Creates two separate widgets: the tab row, kept in tabRow_ for the constructor to place in the
// button strip, and the area below it, which is returned. It must run once, before the first
// ShowState, because RefreshTabs uses every widget built here without a null test.
QWidget* DrawingPanel::BuildTabs() {
    // The row of tabs stands beside Restart; under it the "Select" frame and
    // Undo at the left, the chosen tab's panel at the right, each from the
    // top: a panel that changes moves nothing else.
    tabRow_ = new QWidget(this);
    tabRow_->setObjectName("picDXFtabs");
    auto* row = new QHBoxLayout(tabRow_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget(this);
    area->setObjectName("picDXFop");
    auto* columns = new QHBoxLayout(area);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* v = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The left column gets two parts of the width and the panels three.
    columns->addLayout(v, 2);
    columns->addLayout(right, 3);
    // The tabs from the left, by their index.
    static const std::pair<int, const char*> kTabs[7] = {{tabOrigin, "Origin"}, {tabArrange, "Arrange"},
                                                         {tabModify, "Modify"}, {tabOffset, "Offset"},
                                                         {tabManage, "Manage"}, {tabNest, "Nest"},
                                                         {tabText, "Text"}};
    for (const auto& [index, caption] : kTabs) {
        auto* b = Named(caption, QString("optop%1").arg(index), tabRow_);
        // A click flips the mark by itself, even on the tab already chosen. The refresh after
        // ChooseTab sets every mark from the editor's tab again, so the current tab cannot be left
        // unmarked.
        b->setCheckable(true);
        row->addWidget(b);
        // Stored under the tab's own number, not its place in the row, because RefreshTabs
        // compares the array index with ed_.tab. The same numbers index panels_.
        tabs_[static_cast<std::size_t>(index)] = b;
        // The number is copied under a new name, since a structured binding cannot be captured
        // directly before C++20.
        connect(b, &QPushButton::clicked, this, [this, i = index] { ChooseTab(i); });
    }

    select_ = new QGroupBox("Select", area);
    select_->setObjectName("fraDXFselectmode");
    // Its room stays on the tabs that pick nothing: Undo below does not move.
    QSizePolicy keepRoom = select_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    select_->setSizePolicy(keepRoom);
    auto* sl = new QGridLayout(select_);
    // The position is the number given to Select, so a new order here would change what the
    // buttons do.
    static const char* kSelect[8] = {"All", "None", "Rev", "Lines", "Arcs", "Points", "Open", "Close"};
    for (int i = 0; i < 8; ++i) {
        auto* b = Named(kSelect[i], QString("butDXFselect%1").arg(i), select_);
        // Four buttons to a row: "Points" has number 5 and stands in row 1, column 1.
        sl->addWidget(b, i / 4, i % 4);
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.Select(i); }); });
    }
    shapeBox_ = Named<QCheckBox>("Shape boundary", "chkbboxshape", select_);
    selectionBox_ = Named<QCheckBox>("Selection boundary", "chkbboxselection", select_);
    sl->addWidget(shapeBox_, 2, 0, 1, 2);
    sl->addWidget(selectionBox_, 2, 2, 1, 2);
    // The first argument picks the box: 0 for the shape's boundary, 1 for the selection's. The new
    // state comes from the click and is then shown again from the editor.
    connect(shapeBox_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { ed_.SetBoundaryBox(0, on); }); });
    connect(selectionBox_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { ed_.SetBoundaryBox(1, on); }); });
    static const char* kGranularity[2] = {"Elements", "Chains"};
    for (int i = 0; i < 2; ++i) {
        auto* r = Named<QRadioButton>(kGranularity[i], QString("optDXFselect%1").arg(i), select_);
        // Their row stays while they are hidden: Undo below does not move.
        QSizePolicy keep = r->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        r->setSizePolicy(keep);
        // Each option covers two of the four columns: "Elements" starts at column 0, "Chains" at
        // column 2.
        sl->addWidget(r, 3, i * 2, 1, 2);
        granularity_[static_cast<std::size_t>(i)] = r;
        connect(r, &QRadioButton::clicked, this, [this, i] { Run([&] { ed_.SetPickGranularity(i); }); });
    }
    v->addWidget(select_);

    // The casts rely on each build method returning the group box it got from Panel. These panels
    // start as children of the drawing panel and move to the area when they are added to the right
    // column below.
    panels_[tabOrigin] = static_cast<QGroupBox*>(BuildOrigin());
    panels_[tabArrange] = static_cast<QGroupBox*>(BuildArrange());
    panels_[tabModify] = static_cast<QGroupBox*>(BuildModify());
    panels_[tabOffset] = static_cast<QGroupBox*>(BuildOffset());
    panels_[tabManage] = static_cast<QGroupBox*>(BuildManage());
    panels_[tabNest] = static_cast<QGroupBox*>(BuildNest());
    // The Text tab's panel holds the text tool (SetTextTool).
    panels_[tabText] = Panel("Text", tabText, area);
    // No pointer is kept because the panel owns its layout; SetTextTool finds it again through
    // layout() and would fail without it.
    new QVBoxLayout(panels_[tabText]);
    // All panels share one column. RefreshTabs hides those not chosen, and a hidden widget takes
    // no room, so the visible one stands at the top.
    for (std::size_t i = 0; i < panels_.size(); ++i)
        right->addWidget(panels_[i]);
    right->addStretch(1);

    butUndo_ = Named("Undo", "butDXFundo", area);
    v->addWidget(butUndo_);
    v->addStretch(1);
    // Runs the same editor command as the Undo buttons on the Offset and Nest tabs.
    connect(butUndo_, &QPushButton::clicked, this, [this] { Run([&] { ed_.Undo(); }); });
    return area;
}

// Lays out five preset origins like the points they stand for, with the custom offset in a row
// beneath. A button passes its position in the table to SetOrigin, so the captions and places must
// keep the same order.
QWidget* DrawingPanel::BuildOrigin() {
    QGroupBox* p = Panel("Origin", tabOrigin, this);
    auto* g = new QGridLayout(p);
    static const char* kOrig[6] = {"Top Left", "Top Right", "Center", "Bottom Left", "Bottom Right", "Custom Offset"};
    static const int kPlace[6][2] = {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}, {3, 0}};
    for (int i = 0; i < 6; ++i) {
        // A Pressable, because clicked tells neither the mouse button nor the keys held, and
        // SetOrigin takes both.
        auto* b = Named<Pressable<QPushButton>>(kOrig[i], QString("butOrig%1").arg(i), p);
        b->onPress = [this, i](int button, Qt::KeyboardModifiers keys) {
            Run([&] { ed_.SetOrigin(i, button, keys & Qt::ControlModifier); });
        };
        g->addWidget(b, kPlace[i][0], kPlace[i][1]);
    }
    // The custom offset's X and Y beside its button.
    for (int i = 0; i < 2; ++i) {
        auto* xy = new QHBoxLayout;
        xy->addWidget(new QLabel(i == 0 ? "X:" : "Y:", p));
        // Typing here only stores the text in the editor; the origin changes when a button is
        // pressed.
        xy->addWidget(i == 0 ? Edit(p, "txtDXForigcustomX", &DrawingEditor::originX)
                             : Edit(p, "txtDXForigcustomY", &DrawingEditor::originY));
        xy->addWidget(LengthUnitLabel(p));
        // Row 3 already holds the "Custom Offset" button in column 0, so X goes to column 1 and Y
        // to column 2.
        g->addLayout(xy, 3, 1 + i);
    }
    auto* hint = new QLabel("Click to apply to Shape boundary, or CTRL click to apply to Selection boundary", p);
    hint->setWordWrap(true);
    g->addWidget(hint, 4, 0, 1, 3);
    // Equal stretch keeps "Center" between the left and right buttons, however wide the boxes in
    // the last row are.
    for (int c = 0; c < 3; ++c) g->setColumnStretch(c, 1);
    return p;
}

// Builds a row of four options over three sub-panels. The editor holds the chosen option and the
// visible sub-panel as two separate values, so there is no one-to-one match between them here.
QWidget* DrawingPanel::BuildArrange() {
    QGroupBox* p = Panel("Arrange", tabArrange, this);
    auto* v = new QVBoxLayout(p);
    // A widget of its own, so that the whole row can be hidden when arrangeOptionsShown is false,
    // with the slot choice still visible below.
    arrangeOptStrip_ = new QWidget(p);
    auto* strip = new QHBoxLayout(arrangeOptStrip_);
    static const char* const kOpts[4] = {"Move", "Rotate", "Pull from", "Push to"};
    Options(arrangeOptStrip_, strip, kOpts, "optDXFarange", arrangeOpts_, this,
            [this](int i) { Run([&] { ed_.SetArrangeOption(i); }); });
    v->addWidget(arrangeOptStrip_);

    auto* move = new QWidget(p);
    auto* mg = new QGridLayout(move);
    // Up, down, left and right; the position is the direction number given to Move. The arrows
    // stand around the centre cell, which holds the step size.
    static const char* kArrows[4] = {"\u2191", "\u2193", "\u2190", "\u2192"};
    static const int kArrowPlace[4][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
    for (int i = 0; i < 4; ++i) {
        auto* b = Named(kArrows[i], QString("butDXFmove%1").arg(i), move);
        mg->addWidget(b, kArrowPlace[i][0], kArrowPlace[i][1]);
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.Move(i); }); });
    }
    // Edit makes a plain QLineEdit, so this box repeats its two connections by hand: typed text
    // goes to the editor, and the entry in edits_ brings the editor's text back.
    auto* inc = new CycleEdit(move);
    inc->setObjectName("txtDXFmoveinc");
    connect(inc, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!refreshing_) ed_.moveIncText = t.toStdString();
    });
    edits_.emplace_back(inc, &DrawingEditor::moveIncText);
    // The editor picks the next step and changes moveIncText; the refresh after the command puts
    // it into the box.
    inc->onDouble = [this] { Run([&] { ed_.CycleMoveIncrement(); }); };
    mg->addWidget(inc, 1, 1);
    mg->addWidget(LengthUnitLabel(move), 2, 2);

    // The anchor points at the left, the turn and its angle at the right.
    auto* rotate = new QWidget(p);
    auto* rg = new QGridLayout(rotate);
    rg->addWidget(new QLabel("Anchor Point", rotate), 0, 0, 1, 3);
    static const char* kAnchor[5] = {"TL", "TR", "Center", "BL", "BR"};
    static const int kAnchorPlace[5][2] = {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}};
    for (int i = 0; i < 5; ++i) {
        auto* b = Named(kAnchor[i], QString("butDXFrotpoint%1").arg(i), rotate);
        // The heading fills row 0, so each anchor moves down by one: "Center" is listed at row 1,
        // column 1 and lands in row 2, column 1.
        rg->addWidget(b, kAnchorPlace[i][0] + 1, kAnchorPlace[i][1]);
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.SetAnchor(i); }); });
    }
    // The first arrow turns clockwise, the second the other way; Rotate gets true for the first.
    static const char* kTurn[2] = {"\u21bb", "\u21ba"};
    for (int i = 0; i < 2; ++i) {
        auto* b = Named(kTurn[i], QString("optDXFrotdir%1").arg(i), rotate);
        // Columns 4 and 6, which leaves column 5 between the arrows for the angle.
        rg->addWidget(b, 1, 4 + i * 2);
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.Rotate(i == 0); }); });
    }
    // Connected by hand like the step box of Move, and for the same reason: it needs the double
    // click.
    auto* ang = new CycleEdit(rotate);
    ang->setObjectName("txtDXFrotang");
    connect(ang, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!refreshing_) ed_.rotAngleText = t.toStdString();
    });
    edits_.emplace_back(ang, &DrawingEditor::rotAngleText);
    ang->onDouble = [this] { Run([&] { ed_.CycleRotationAngle(); }); };
    rg->addWidget(ang, 1, 5);
    rg->addWidget(new QLabel("Degrees", rotate), 2, 5);
    // Column 3 holds nothing; it separates the anchor buttons from the turn by at least 12 pixels.
    rg->setColumnMinimumWidth(3, 12);

    auto* slotStrip = new QWidget(p);
    auto* sg = new QGridLayout(slotStrip);
    for (int i = 0; i < 10; ++i) {
        auto* b = Named(QString::number(i), QString("optDXFshape%1").arg(i), slotStrip);
        // The width follows the font: room for two digits plus 8 pixels, and at most twice that.
        // Without these bounds ten buttons of the style's normal width would make the panel much
        // wider.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance("00") + 8);
        b->setMaximumWidth(b->minimumWidth() * 2);
        sg->addWidget(b, 0, i);
        slotButtons_[static_cast<std::size_t>(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.ChooseSlot(i); }); });
    }
    // The caption stays empty here because it comes from the editor: RefreshTabs sets the text,
    // the mark and the visibility.
    loadSelected_ = Named<QCheckBox>("", "chkDXFloadselected", slotStrip);
    sg->addWidget(loadSelected_, 1, 0, 1, 10);
    connect(loadSelected_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { ed_.SetLoadSelected(on); }); });

    // The order is the numbering of arrangeSubPanel: 0 the move arrows, 1 the rotation, 2 the
    // slots.
    arrangeSubs_ = {move, rotate, slotStrip};
    for (QWidget* w : arrangeSubs_) v->addWidget(w);
    return p;
}

// Four options but three sub-panels: "Reflow", number 3, has no panel of its own, so choosing it
// hides all three. The options are children of the group box itself, where no other radio buttons
// stand.
QWidget* DrawingPanel::BuildModify() {
    QGroupBox* p = Panel("Modify", tabModify, this);
    auto* v = new QVBoxLayout(p);
    auto* strip = new QHBoxLayout;
    v->addLayout(strip);
    static const char* const kOpts[4] = {"Delete", "Add", "Scale", "Reflow"};
    Options(p, strip, kOpts, "optDXFmodify", modifyOpts_, this, [this](int i) { Run([&] { ed_.SetModifyOption(i); }); });
    auto* del = new QWidget(p);
    auto* dl = new QHBoxLayout(del);
    auto* keep = Named("Keep Selection", "butDXFkeep0", del);
    auto* remove = Named("Remove Selection", "butDXFkeep1", del);
    dl->addWidget(keep);
    dl->addWidget(remove);
    // Both buttons use one editor command; true keeps the selection and false removes it.
    connect(keep, &QPushButton::clicked, this, [this] { Run([&] { ed_.KeepSelection(true); }); });
    connect(remove, &QPushButton::clicked, this, [this] { Run([&] { ed_.KeepSelection(false); }); });

    auto* add = new QWidget(p);
    auto* al = new QVBoxLayout(add);
    auto* points = Named("Points at center of all or selected Arcs/Circles", "butDXFconvarc", add);
    auto* close = Named("Close Chain Element", "butDXFjoin", add);
    al->addWidget(points);
    al->addWidget(close);
    connect(points, &QPushButton::clicked, this, [this] { Run([&] { ed_.AddCenterPoints(); }); });
    connect(close, &QPushButton::clicked, this, [this] { Run([&] { ed_.CloseChains(); }); });

    auto* scale = new QWidget(p);
    auto* sg = new QGridLayout(scale);
    sg->addWidget(new QLabel("Scaling factor", scale), 0, 0);
    // The factor is stored as it is typed and has no effect until "Apply factor" is pressed.
    sg->addWidget(Edit(scale, "txtDXFmodscale0", &DrawingEditor::factorText), 0, 1);
    // "Apply factor" beside the factor, the flips in a row under it.
    static const char* kScale[4] = {"Apply factor", "Flip Horiz.", "Flip Vert.", "Flip Both."};
    // Row and column of each button. Number 0 applies the factor, while 1 to 3 are the flips, all
    // through ScaleOrFlip.
    static const int kScalePlace[4][2] = {{0, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (int i = 0; i < 4; ++i) {
        auto* b = Named(kScale[i], QString("butDXFmodscale%1").arg(i), scale);
        sg->addWidget(b, kScalePlace[i][0], kScalePlace[i][1]);
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.ScaleOrFlip(i); }); });
    }
    // The order must follow the option numbers, since RefreshTabs shows the sub-panel whose index
    // equals modifyOption.
    modifySubs_ = {del, add, scale};
    for (QWidget* w : modifySubs_) v->addWidget(w);
    return p;
}

// Holds three independent radio choices: side, pocket direction and stage. The first two are
// children of the same group box and need button groups; the stage options are kept apart by the
// parent widget of their strip.
QWidget* DrawingPanel::BuildOffset() {
    QGroupBox* p = Panel("Offset", tabOffset, this);
    auto* g = new QGridLayout(p);
    auto* sizes = new QHBoxLayout;
    g->addLayout(sizes, 0, 0, 1, 3);
    sizes->addWidget(new QLabel("Tool Dia.", p));
    sizes->addWidget(Edit(p, "txtDXFoffset", &DrawingEditor::offsetDiaText));
    sizes->addWidget(LengthUnitLabel(p));
    sizes->addSpacing(12);  // the unit stays with its box, apart from the next label
    // Label and box are kept as members because RefreshTabs shows or hides them together,
    // according to stepoverShown.
    stepLabel_ = new QLabel("Step over %", p);
    stepLabel_->setObjectName("Label21");
    sizes->addWidget(stepLabel_);
    stepEdit_ = Edit(p, "txtDXFstepover", &DrawingEditor::stepoverText);
    sizes->addWidget(stepEdit_);
    auto* sides = new QHBoxLayout;
    g->addLayout(sides, 1, 0, 1, 3);
    static const char* kSides[5] = {"Out", "In", "Pocket", "Left", "Right"};
    // A group of their own: left to the panel, the options of the stage
    // strip below would share their choice, and the click that follows the
    // press would take the mark the press gave.
    auto* sideGroup = new QButtonGroup(p);
    for (int i = 0; i < 5; ++i) {
        auto* r = Named<Pressable<QRadioButton>>(kSides[i], QString("optDXFside%1").arg(i), p);
        // The side is chosen on the press because Ctrl and Alt belong to the command. The mouse
        // button is ignored.
        r->onPress = [this, i](int, Qt::KeyboardModifiers keys) {
            Run([&] { ed_.PressSide(i, keys & Qt::ControlModifier, keys & Qt::AltModifier); });
        };
        sideGroup->addButton(r, i);
        sides->addWidget(r);
        sides_[static_cast<std::size_t>(i)] = r;
    }
    auto* dir = new QHBoxLayout;
    g->addLayout(dir, 2, 0, 1, 3);
    // The order of a pocket's passes: a choice of its own beside the side.
    auto* dirGroup = new QButtonGroup(p);
    for (int i = 0; i < 2; ++i) {
        auto* r = Named<QRadioButton>(i == 0 ? "In to Out" : "Out to In", QString("optPocketDir%1").arg(i), p);
        dirGroup->addButton(r, i);
        dir->addWidget(r);
        pocketDirs_[static_cast<std::size_t>(i)] = r;
        // Sets the field without Run: Qt has already moved the mark, and the panel has nothing
        // else to update. The same holds for the stage option below.
        connect(r, &QRadioButton::clicked, this, [this, i] { ed_.pocketDirection = i; });
    }
    // The strip is hidden as a whole unless the editor sets stageOptionsShown.
    stageStrip_ = new QWidget(p);
    stageStrip_->setObjectName("Picture16");
    auto* stages = new QHBoxLayout(stageStrip_);
    static const char* const kStages[5] = {"Full", "S1", "S2", "S3", "IFIDX"};
    Options(stageStrip_, stages, kStages, "optcompdebug", stages_, this, [this](int i) { ed_.offsetStage = i; });
    g->addWidget(stageStrip_, 3, 0, 1, 3);
    static const char* kApply[2] = {"Offset", "Undo"};
    for (int i = 0; i < 2; ++i) {
        auto* b = Named<Pressable<QPushButton>>(kApply[i], QString("butDXFapplyoff%1").arg(i), p);
        // Shift is read at the press and passed on to ApplyOffset. Both buttons go through Run, so
        // the undo caption and the view are brought up to date afterwards.
        b->onPress = [this, i](int, Qt::KeyboardModifiers keys) {
            Run([&] {
                if (i == 1) ed_.Undo();
                else ed_.ApplyOffset(keys & Qt::ShiftModifier);
            });
        };
        g->addWidget(b, 4, i);
    }
    return p;
}

// Each of the two options has its own sub-panel, and one index serves both arrays in RefreshTabs.
QWidget* DrawingPanel::BuildManage() {
    QGroupBox* p = Panel("Manage", tabManage, this);
    auto* v = new QVBoxLayout(p);
    auto* strip = new QHBoxLayout;
    v->addLayout(strip);
    static const char* const kOpts[2] = {"Direction", "Order"};
    Options(p, strip, kOpts, "optDXFmanage", manageOpts_, this, [this](int i) { Run([&] { ed_.SetManageOption(i); }); });
    auto* direction = new QWidget(p);
    auto* dl = new QVBoxLayout(direction);
    auto* reverse = Named("Reverse Cut Direction", "butDXFldirapply", direction);
    dl->addWidget(reverse);
    auto* hint = new QLabel("ALT-click on an element to set it as the first element in the chain", direction);
    hint->setWordWrap(true);
    dl->addWidget(hint);
    // Calls ReverseChains without an argument: what is reversed is decided by the editor's own
    // state, not by this panel.
    connect(reverse, &QPushButton::clicked, this, [this] { Run([&] { ed_.ReverseChains(); }); });
    auto* order = new QWidget(p);
    auto* ol = new QHBoxLayout(order);
    static const char* const kOrder[3] = {"First Group", "Any Group", "Last Group"};
    // These options have the `order` widget as parent, not the group box. Under the same parent as
    // "Direction" and "Order", choosing one here would clear the mark there.
    Options(order, ol, kOrder, "optDXForder", orderOpts_, this, [this](int i) { Run([&] { ed_.SetOrderOption(i); }); });
    auto* pin = Named("Set All to Any", "butDXForderpin", order);
    ol->addWidget(pin);
    connect(pin, &QPushButton::clicked, this, [this] { Run([&] { ed_.SetAllToAny(); }); });
    manageSubs_ = {direction, order};
    for (QWidget* w : manageSubs_) v->addWidget(w);
    return p;
}

// The row, column and gap boxes come from a table, two to a grid row; the offset of alternate
// lines and the two commands follow below.
QWidget* DrawingPanel::BuildNest() {
    QGroupBox* p = Panel("Nest", tabNest, this);
    auto* g = new QGridLayout(p);
    struct Box {
        const char* label;
        const char* name;
        // A pointer to the editor's string member, so that one loop can connect four different
        // texts through Edit.
        std::string DrawingEditor::*field;
    };
    static const Box kBoxes[4] = {{"Rows", "txtnestrows", &DrawingEditor::nestRows},
                                  {"Cols", "txtnestcols", &DrawingEditor::nestCols},
                                  {"Row Gap", "txtnestrowgap", &DrawingEditor::nestRowGap},
                                  {"Col Gap", "txtnestcolgap", &DrawingEditor::nestColGap}};
    for (int i = 0; i < 4; ++i) {
        // Labels take the even columns and boxes the odd ones: "Col Gap", number 3, has its label
        // in row 1, column 2 and its box in row 1, column 3.
        g->addWidget(new QLabel(kBoxes[i].label, p), i / 2, (i % 2) * 2);
        auto* box = new QHBoxLayout;
        box->addWidget(Edit(p, kBoxes[i].name, kBoxes[i].field));
        // The gaps are lengths; rows and columns are counts.
        if (i >= 2) box->addWidget(LengthUnitLabel(p));
        g->addLayout(box, i / 2, (i % 2) * 2 + 1);
    }
    g->addWidget(new QLabel("Offset", p), 2, 0);
    static const char* kSkew[2] = {"Col", "Row"};
    for (int i = 0; i < 2; ++i) {
        auto* r = Named<QRadioButton>(kSkew[i], QString("optnestskew%1").arg(i), p);
        g->addWidget(r, 2, 1 + i);
        skewOpts_[static_cast<std::size_t>(i)] = r;
        // Stored directly like the pocket direction: the choice runs no command and changes
        // nothing else on the panel.
        connect(r, &QRadioButton::clicked, this, [this, i] { ed_.nestSkewOption = i; });
    }
    auto* by = new QHBoxLayout;
    by->addWidget(new QLabel("by", p));
    by->addWidget(Edit(p, "txtnestskew", &DrawingEditor::nestSkew));
    by->addWidget(LengthUnitLabel(p));
    // Column 3 places this box under those of "Cols" and "Col Gap"; columns 1 and 2 are taken by
    // the two options.
    g->addLayout(by, 2, 3);
    static const char* kApply[2] = {"Nest", "Undo"};
    for (int i = 0; i < 2; ++i) {
        auto* b = Named<Pressable<QPushButton>>(kApply[i], QString("butnestapply%1").arg(i), p);
        // Neither the mouse button nor the keys matter here. Nest reads its numbers from the texts
        // the boxes have already stored in the editor.
        b->onPress = [this, i](int, Qt::KeyboardModifiers) {
            Run([&] {
                if (i == 1) ed_.Undo();
                else ed_.Nest();
            });
        };
        g->addWidget(b, 3, i);
    }
    return p;
}

// The label starts empty and gets its text from RefreshTabs. Its pointer stays in the list for
// good, so a label made here must live as long as the panel.
QLabel* DrawingPanel::LengthUnitLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    lengthUnits_.push_back(l);
    return l;
}

// The second half of ShowState, which calls it while refreshing_ is set. Values go one way, from
// the editor to the widgets; calling it without the flag would let the text boxes write back.
void DrawingPanel::RefreshTabs() {
    const QString unit = QString::fromStdString(ed_.LengthUnit());
    // One pass changes every unit label, those of the text tool included, so a new unit of length
    // shows at the next refresh.
    for (QLabel* l : lengthUnits_) l->setText(unit);
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // The tab buttons are not exclusive in Qt's sense, so each one is set or cleared
        // explicitly.
        tabs_[i]->setChecked(ed_.tab == static_cast<int>(i));
        const bool shown = ed_.stage == dsEditing && ed_.tab == static_cast<int>(i);
        // The second condition shows the Arrange panel for a pending Import Shape, when the slot
        // is not yet being edited and no panel would be visible otherwise.
        panels_[i]->setVisible(shown || (i == tabArrange && ed_.importShapePending));
    }
    // The title changes with the editor's state, so the caption given in BuildArrange lasts only
    // until the first refresh.
    panels_[tabArrange]->setTitle(QString::fromStdString(ed_.arrangeCaption));
    select_->setVisible(ed_.selectFrameShown);
    for (std::size_t i = 0; i < 2; ++i) {
        granularity_[i]->setVisible(ed_.granularityShown);
        granularity_[i]->setChecked(ed_.pickGranularity == static_cast<int>(i));
    }
    shapeBox_->setChecked(ed_.shapeBoxChecked);
    selectionBox_->setChecked(ed_.selectionBoxChecked);
    // Qt ignores setChecked(false) on the marked button of an exclusive group; the mark moves when
    // its successor is checked. Going from option 0 to 1, the first call does nothing and the
    // second clears 0. A value outside the range would leave the old mark in place.
    for (std::size_t i = 0; i < modifyOpts_.size(); ++i) modifyOpts_[i]->setChecked(ed_.modifyOption == static_cast<int>(i));
    // A loop of its own because the array is shorter: with modifyOption at 3 no index matches and
    // every sub-panel is hidden.
    for (std::size_t i = 0; i < modifySubs_.size(); ++i) modifySubs_[i]->setVisible(ed_.modifyOption == static_cast<int>(i));
    for (std::size_t i = 0; i < manageOpts_.size(); ++i) {
        manageOpts_[i]->setChecked(ed_.manageOption == static_cast<int>(i));
        manageSubs_[i]->setVisible(ed_.manageOption == static_cast<int>(i));
    }
    for (std::size_t i = 0; i < orderOpts_.size(); ++i) orderOpts_[i]->setChecked(ed_.orderOption == static_cast<int>(i));
    for (std::size_t i = 0; i < arrangeOpts_.size(); ++i)
        arrangeOpts_[i]->setChecked(ed_.arrangeOption == static_cast<int>(i));
    arrangeOptStrip_->setVisible(ed_.arrangeOptionsShown);
    for (std::size_t i = 0; i < arrangeSubs_.size(); ++i)
        arrangeSubs_[i]->setVisible(ed_.arrangeSubPanel == static_cast<int>(i));
    // The editor's array must have an entry for each of the ten slots. A disabled button cannot be
    // clicked, so ChooseSlot gets only slots the editor has allowed.
    for (std::size_t i = 0; i < slotButtons_.size(); ++i) slotButtons_[i]->setEnabled(ed_.slotEnabled[i]);
    loadSelected_->setVisible(ed_.loadSelectedShown);
    loadSelected_->setChecked(ed_.loadSelected);
    loadSelected_->setText(QString::fromStdString(ed_.loadSelectedCaption));
    // Also confirms the choice made on a press: the mark follows offsetSide as PressSide left it,
    // not the button that was pressed.
    for (std::size_t i = 0; i < sides_.size(); ++i) sides_[i]->setChecked(ed_.offsetSide == static_cast<int>(i));
    for (std::size_t i = 0; i < pocketDirs_.size(); ++i)
        pocketDirs_[i]->setChecked(ed_.pocketDirection == static_cast<int>(i));
    stageStrip_->setVisible(ed_.stageOptionsShown);
    for (std::size_t i = 0; i < stages_.size(); ++i) stages_[i]->setChecked(ed_.offsetStage == static_cast<int>(i));
    stepLabel_->setVisible(ed_.stepoverShown);
    stepEdit_->setVisible(ed_.stepoverShown);
    for (std::size_t i = 0; i < skewOpts_.size(); ++i) skewOpts_[i]->setChecked(ed_.nestSkewOption == static_cast<int>(i));
    for (const auto& [edit, field] : edits_) {
        const QString t = QString::fromStdString(ed_.*field);
        // setText moves the cursor to the end and drops the selection. A refresh can come while
        // the user is in the box, so a box that already shows the right text is left alone.
        if (edit->text() != t) edit->setText(t);
    }
}

}  // namespace morv
