/*
 * Builds the contour window and keeps its controls in step with model_, which holds the state in
 * model_.st and carries out the commands. Most handlers go through Run, which executes a model
 * call, copies the state back with Show and closes the window if closeRequested_ was raised. Typed
 * text takes two stages: each keystroke goes through model_.Typing, and the end of the edit
 * reaches CommitTyped, which commits only while a refresh is pending. Refreshes asked for through
 * DeferRefresh are gathered into one Flush from the event loop. The destructor and done share
 * unloaded_, so that model_.Unload is called once however the window ends.
 */
#include "editors/qt/contour_dialog.h"

#include <algorithm>

#include <QApplication>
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
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/tracer.h"
#include "editors/contour_tabs.h"
#include "editors/qt/contour_preview.h"
#include "ops/machine_queue.h"
#include "ops/qt/ops_widgets.h"
#include "ops/qt/tool_panel_widget.h"
#include "view/qt/key_codes.h"
#include "view/display_lists.h"
#include "view/view_state.h"

namespace morv {

namespace {

// Red is the fallback: a FeatureColour value without a case of its own also comes out red. Show
// uses the style for enabled buttons only, so a disabled one keeps the greyed look of the
// platform.
QString ColourStyle(FeatureColour c) {
    switch (c) {
        case FeatureColour::Green: return "color: rgb(0,160,0);";
        case FeatureColour::Blue: return "color: rgb(0,0,255);";
        default: return "color: rgb(255,0,0);";
    }
}

// A label that reports a click.
class ClickLabel : public QLabel {
public:
    // The handler is taken by value and moved into the label, so it outlives the caller's lambda.
    // It may be empty; the press then does nothing.
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {}

protected:
    // Acts on the press, not the release, and for whichever mouse button it was.
    void mousePressEvent(QMouseEvent*) override {
        if (onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

// Writes only when the text differs. Show runs after each keystroke, and setText would put the
// cursor at the end: with "125" in the box and the cursor after the 1, an unconditional write
// would throw it behind the 5. Where the state holds the text just as typed, the box is left
// alone.
void SetText(QLineEdit* e, const std::string& text) {
    if (e->text().toStdString() != text) e->setText(Q(text));
}

}  // namespace

// model_ receives *this as the object it calls back while no widget exists yet. Draw, Flash and
// Show use pointers that are set in this body, so the state can be shown only once the body has
// finished; LoadDialog and LoadEntry do that.
ContourDialog::ContourDialog(ISettingsStore& settings, const ToolLibrary& lib, MachineQueue& queue,
                             const EditingChoices& choices, IMessageBox& box, QWidget* parent)
    : QDialog(parent), settings_(settings), box_(box), choices_(choices), model_(settings, lib, queue, *this, choices) {
    setObjectName("frmNewCL");
    setWindowTitle("Contour");
    setModal(true);
    auto* top = new QHBoxLayout(this);
    auto* leftWidget = new QWidget(this);
    auto* left = new QVBoxLayout(leftWidget);
    left->addWidget(BuildPasses());
    left->addWidget(BuildTool());
    left->addWidget(BuildGeometry());
    left->addWidget(BuildSelect());
    left->addWidget(BuildFeatures());
    left->addStretch(1);
    // The frames keep their size; the column scrolls when the window is low
    // and is as wide as its widest page needs.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("columnScroll");
    scroll->setWidget(leftWidget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must be set before the event filter is installed and before FitColumn is called, since both
    // reach the content through column_.
    column_ = scroll;
    CompactLayouts(leftWidget);
    // A page whose needs change, for instance by a longer unit text, posts a layout request to
    // this widget; the filter then fits the column's width again.
    leftWidget->installEventFilter(this);
    FitColumn();
    auto* column = new QVBoxLayout;
    column->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout;
    // Goes through reject() and so through done(), where the model is unloaded. Neither this
    // button nor the add buttons need to unload it themselves.
    auto* butClose = Button("Close", "butCanOP", this, [this] { reject(); });
    butAddOnly_ = Button("Add Only", "butAdd2Q_0", this, [this] { Run([&] { model_.AddToQueue(0); }); });
    butAddClose_ = Button(kAddAndClose, "butAdd2Q_1", this, [this] { Run([&] { model_.AddToQueue(1); }); });
    bottom->addWidget(butClose);
    bottom->addWidget(butAddOnly_);
    bottom->addWidget(butAddClose_);
    column->addLayout(bottom);
    top->addLayout(column);
    top->addWidget(BuildRight(), 1);
    resize(984, 623);
    setMinimumSize(984, 623);
    // Return commits the value typed in a box, and nothing more: no button
    // of the dialog is pressed by it (it opened the tool's unit window, or
    // whichever button came first).
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

// With a hint of 340 the content gets 368, with a hint of 410 it gets 410; a scroll bar 15 wide
// makes the column 383 or 425. The bar's width is added even while the bar is hidden, so its
// coming does not squeeze the frames. The width has to be enough because horizontal scrolling is
// switched off.
void ContourDialog::FitColumn() {
    // Never narrower than the designed 368 pixels, nor than the frames need.
    const int need = std::max(368, column_->widget()->minimumSizeHint().width());
    column_->setFixedWidth(need + column_->verticalScrollBar()->sizeHint().width());
}

// Only observes: the event is passed on to the base class, so the layout request still does its
// normal work after the width is set.
bool ContourDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::LayoutRequest && watched == column_->widget()) FitColumn();
    return QDialog::eventFilter(watched, e);
}

// Covers a dialog destroyed without passing through done(). The model is still alive here, because
// members are destroyed after this body.
ContourDialog::~ContourDialog() {
    if (!unloaded_) model_.Unload();
}

// Show runs even when the load fails, so the controls match whatever state the model was left in;
// the result tells the caller which it was. A close request is not looked at here, as it is in
// Run.
bool ContourDialog::LoadDialog(const ViewState& mainView) {
    const bool ok = RunCommand([&] { model_.Load(mainView); });
    Show();
    return ok;
}

// Works as LoadDialog does, but fills the model from a queue entry instead of the main window's
// view.
bool ContourDialog::LoadEntry(const MQEntry& e) {
    const bool ok = RunCommand([&] { model_.LoadEntry(e); });
    Show();
    return ok;
}

// accept() and reject() both end here. The flag is set before Unload, so a second call of done, or
// the destructor later, does not unload again. Unloading comes before QDialog::done, while the
// window is still up.
void ContourDialog::done(int r) {
    if (!unloaded_) {
        unloaded_ = true;
        RunCommand([&] { model_.Unload(); });
    }
    QDialog::done(r);
}

// The common path of the handlers. Show is not tied to the success of the command: after a failure
// the controls still go back to what the state says. The close request is cleared before accept(),
// which leads into done(), so it cannot be acted on twice. Code that skips Run and changes the
// state has to call Show itself if other controls depend on the change.
template <class F>
void ContourDialog::Run(F&& f) {
    RunCommand(std::forward<F>(f));
    Show();
    if (closeRequested_) {
        closeRequested_ = false;
        accept();
    }
}

void ContourDialog::Draw(const std::function<void(IGlSink&)>& f) { preview_->Draw(f); }

// Many requests in one handler cost one refresh: the first starts the timer, the others find
// flushPending_ set. The zero timer fires when control is back in the event loop, after the
// running handler. The flag is cleared before Flush, so a request made during Flush starts a new
// timer instead of being lost. With this as the timer's context, nothing fires after the dialog is
// destroyed.
bool ContourDialog::DeferRefresh() {
    if (!flushPending_) {
        flushPending_ = true;
        QTimer::singleShot(0, this, [this] {
            flushPending_ = false;
            Run([&] { model_.Flush(); });
        });
    }
    return true;
}

// Each call takes a new run number, and the timers compare theirs with flashRun_. When a second
// flash starts before the first has ended, the older timers find a different number and leave the
// label to the newer one.
void ContourDialog::Flash(bool success) {
    // Four blinks of the label's colours over 975 ms; its text stays.
    const int run = ++flashRun_;
    const QString on = success ? "background: rgb(0,255,0); color: white;" : "background: rgb(255,0,0); color: white;";
    msgPath_->setStyleSheet(on);
    // The first pass clears at 75 + 75 = 150 ms and colours again at 75 + 225 = 300. Each later
    // pass is 225 ms on, so the clears fall at 150, 375, 600 and 825. After four passes at is 75 +
    // 4 * 225 = 975, the time of the closing clear.
    int at = 75;
    for (int i = 0; i < 4; ++i) {
        QTimer::singleShot(at + 75, this, [this, run] {
            if (run == flashRun_) msgPath_->setStyleSheet("");
        });
        QTimer::singleShot(at + 225, this, [this, run, on] {
            if (run == flashRun_) msgPath_->setStyleSheet(on);
        });
        at += 225;
    }
    QTimer::singleShot(at, this, [this, run] {
        if (run == flashRun_) msgPath_->setStyleSheet("");
    });
}

// The label starts empty. Callers keep the pointer, and Show writes the unit's name into it, so a
// change of unit needs no rebuilding.
QLabel* ContourDialog::Unit(QWidget* parent, QGridLayout* grid, int row, int col) {
    auto* l = new QLabel(parent);
    grid->addWidget(l, row, col);
    return l;
}

// textEdited fires for the user's typing but not for setText, so the text that Show writes back
// does not come round as a new edit. onEdit is copied into the connection, which lives as long as
// the box.
QLineEdit* ContourDialog::Box(const char* name, QWidget* parent, std::function<void(const std::string&)> onEdit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // A keystroke changes the value; the preview waits for the commit.
    connect(e, &QLineEdit::textEdited, this,
            [this, onEdit](const QString& t) { Run([&] { model_.Typing([&] { onEdit(S(t)); }); }); });
    // editingFinished also comes when the box merely loses the focus, whether or not it was
    // edited.
    connect(e, &QLineEdit::editingFinished, this, &ContourDialog::CommitTyped);
    return e;
}

// The test for a pending refresh makes leaving an untouched box cost nothing. Show, at the end of
// Run, writes the state's message into msgPath_, the label that is lent to WorkingOutThePreview
// here.
void ContourDialog::CommitTyped() {
    if (!model_.RefreshPending()) return;
    WorkingOutThePreview(msgPath_, [&] { Run([&] { model_.Commit(); }); });
}

// ---- building ----

QWidget* ContourDialog::BuildPasses() {
    fraOP_ = new QGroupBox("Passes", this);
    fraOP_->setObjectName("fraOP");
    auto* g = new QGridLayout(fraOP_);
    // The row number is also the index given to SetOperationValue and the one BoxOf reads: 0 is
    // Depth, 1 Step, 2 Top. Reordering the captions alone would put a wrong name beside a value.
    const char* captions[3] = {"Full Depth", "Step", "Material Top"};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(captions[i], fraOP_), i, 0);
        // The string needs to live only until Box returns, since setObjectName makes its own
        // QString from the pointer.
        const std::string name = "txtopinput_" + std::to_string(i);
        txtopinput_[static_cast<std::size_t>(i)] =
            Box(name.c_str(), fraOP_, [this, i](const std::string& t) { model_.SetOperationValue(i, t); });
        g->addWidget(txtopinput_[static_cast<std::size_t>(i)], i, 1);
        passUnits_[static_cast<std::size_t>(i)] = Unit(fraOP_, g, i, 2);
        passUnits_[static_cast<std::size_t>(i)]->setObjectName(Q("labopunit_" + std::to_string(i)));
    }
    // The two lines of text take rows 3 and 4 under the boxes, across their three columns; the
    // option groups stand beside them in column 3.
    for (int i = 0; i < 2; ++i) {
        labStep_[static_cast<std::size_t>(i)] = new QLabel(fraOP_);
        labStep_[static_cast<std::size_t>(i)]->setObjectName(Q("labStepnaration_" + std::to_string(i)));
        g->addWidget(labStep_[static_cast<std::size_t>(i)], 3 + i, 0, 1, 3);
    }
    auto* step = OptionGroup("Step", "optStepType", {"Size", "Equal (set max)", "Nr. of steps"}, optStepType_, fraOP_);
    // clicked, unlike toggled, is not emitted when code checks a button. Show can therefore set
    // the choice without starting the command again; the other radio buttons and check boxes here
    // rely on the same thing.
    for (int i = 0; i < 3; ++i)
        connect(optStepType_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run([&] { model_.SetStepType(i); }); });
    g->addWidget(step, 0, 3, 3, 1);
    auto* seq = OptionGroup("Sequence", "optSequence", {"All chains per step", "Each chain to depth"}, optSequence_,
                            fraOP_);
    for (int i = 0; i < 2; ++i)
        connect(optSequence_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run([&] { model_.SetSequence(i); }); });
    chkBidirection_ = new QCheckBox("Bi-directional", seq);
    chkBidirection_->setObjectName("chkBidirection");
    chkBidirection_->hide();
    connect(chkBidirection_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { model_.SetBidirection(on); }); });
    seq->layout()->addWidget(chkBidirection_);
    g->addWidget(seq, 3, 3, 2, 1);
    return fraOP_;
}

QWidget* ContourDialog::BuildTool() {
    // The panel gets two ways into the dialog: the first callback runs a command at once, the
    // second wraps it in model_.Typing. Together with valueCommitted below, a value typed in the
    // panel follows the same two stages as one typed in a box made by Box.
    fraTool_ = new ToolPanelWidget(
        model_.tool, settings_, box_, [this](const char*, const std::function<void()>& f) { Run(f); }, this,
        [this](const char*, const std::function<void()>& f) { Run([&] { model_.Typing(f); }); });
    connect(fraTool_, &ToolPanelWidget::valueCommitted, this, &ContourDialog::CommitTyped);
    fraTool_->setTitle("Tool Diameter");
    auto* options = new QGroupBox("Options", fraTool_);
    options->setObjectName("fraOptions");
    auto* ol = new QHBoxLayout(options);
    chkFlood_ = new QCheckBox("Flood", options);
    chkFlood_->setObjectName("chkFlood");
    chkMist_ = new QCheckBox("Mist", options);
    chkMist_->setObjectName("chkMist");
    // Flood and mist are written straight into the state, without Run: neither a model command nor
    // a Show follows, so nothing else in the window reacts to them.
    connect(chkFlood_, &QCheckBox::clicked, this, [this](bool on) { model_.st.flood = on; });
    connect(chkMist_, &QCheckBox::clicked, this, [this](bool on) { model_.st.mist = on; });
    ol->addWidget(chkFlood_);
    ol->addWidget(chkMist_);
    fraTool_->AddBelow(options);
    return fraTool_;
}

QWidget* ContourDialog::BuildGeometry() {
    frame2_ = OptionGroup("Shape Geometry", "optGeomSrc", {"Global Shape", "Local Shape"}, optGeomSrc_, this);
    frame2_->setObjectName("Frame2");
    for (int i = 0; i < 2; ++i)
        connect(optGeomSrc_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run([&] { model_.SetGeometrySource(i); }); });
    butReload_ = Button("Reload Source", "butRELOAD", frame2_, [this] { Run([&] { model_.ReloadGeometry(); }); });
    frame2_->layout()->addWidget(butReload_);
    return frame2_;
}

QWidget* ContourDialog::BuildSelect() {
    fraSelect_ = new QGroupBox("Select", this);
    fraSelect_->setObjectName("fraCLselectmode");
    auto* g = new QGridLayout(fraSelect_);
    // The first number is the code passed to SelectChains and part of the object name, not a
    // position. It skips 3 and 4, so the buttons must not be renumbered in sequence.
    const std::pair<int, const char*> buttons[] = {{0, "All"},  {1, "None"},  {2, "Rev"},   {5, "Point"},
                                                   {6, "Open"}, {7, "Close"}, {8, "Circle"}};
    int col = 0;
    for (const auto& [index, caption] : buttons) {
        const std::string name = "butCLselect_" + std::to_string(index);
        // The structured binding is copied into i by an init capture, because a lambda could not
        // capture the binding itself before C++20.
        auto* b = Button(caption, name.c_str(), fraSelect_,
                         [this, i = index] { Run([&] { model_.SelectChains(i); }); });
        // Four to a row: "Point" is the fourth, col 3, and lands in row 0, column 3; "Open" with
        // col 4 starts row 1; "Circle" with col 6 lands in row 1, column 2. That leaves row 2 for
        // the wide button.
        g->addWidget(b, col / 4, col % 4);
        ++col;
    }
    butLock_ = Button("Move Current Selection to Local Shape", "butCLlockselection", fraSelect_,
                      [this] { Run([&] { model_.LockSelection(); }); });
    g->addWidget(butLock_, 2, 0, 1, 4);
    return fraSelect_;
}

QWidget* ContourDialog::BuildFeatures() {
    fraFeature_ = new QGroupBox("Path Features", this);
    fraFeature_->setObjectName("fraFeature");
    auto* v = new QVBoxLayout(fraFeature_);
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(fraFeature_);
    // The position is the feature number used by ShowFeaturePage and by the arrays featShown,
    // featEnabled, featColour and featWhy. The first four have a page in the stack below; Lead,
    // Speed and Feed have none.
    const char* captions[kFeatureButtons] = {"Ramping", "Tabs", "Offset", "Pocket", "Lead", "Speed", "Feed"};
    for (int i = 0; i < kFeatureButtons; ++i) {
        auto* b = new QRadioButton(captions[i], fraFeature_);
        b->setObjectName(Q("optFeatSel_" + std::to_string(i)));
        group->addButton(b);
        connect(b, &QRadioButton::clicked, this, [this, i] { Run([&] { model_.ShowFeaturePage(i); }); });
        row->addWidget(b);
        optFeatSel_[static_cast<std::size_t>(i)] = b;
    }
    v->addLayout(row);

    // Ramping.
    auto* ramp = new QWidget(fraFeature_);
    ramp->setObjectName("fraRamping");
    auto* rg = new QGridLayout(ramp);
    chkRamp_ = new QCheckBox(ramp);
    chkRamp_->setObjectName("chkCLactiveramp");
    connect(chkRamp_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { model_.EnableRamp(on); }); });
    rg->addWidget(chkRamp_, 0, 0);
    rg->addWidget(new QLabel("Ramp Distance", ramp), 0, 1);
    txtRampDist_ = Box("txtCLrampdist", ramp, [this](const std::string& t) { model_.SetRampDistance(t); });
    rg->addWidget(txtRampDist_, 0, 2);
    // The labels in lengthUnits_ all show the same length unit, so any new box that holds a length
    // needs only to add its label here for Show to keep it current.
    lengthUnits_.push_back(Unit(ramp, rg, 0, 3));
    // The long text wraps, its value stands after it.
    auto* maxText = new QLabel("Length of shortest chain and maximum ramp distance is", ramp);
    maxText->setWordWrap(true);
    rg->addWidget(maxText, 1, 0, 1, 3);
    labMaxRamp_ = new ClickLabel("0.0", ramp, [this] { Run([&] { model_.UseMaxRampDistance(); }); });
    labMaxRamp_->setObjectName("labCLMaxRampDist");
    labMaxRamp_->setCursor(Qt::PointingHandCursor);
    labMaxRamp_->setToolTip("Click to use it as the ramp distance");
    rg->addWidget(labMaxRamp_, 1, 3);
    labRampAng_ = new QLabel(ramp);
    labRampAng_->setObjectName("labrampang");
    labRampAng_->setWordWrap(true);
    rg->addWidget(labRampAng_, 2, 0, 1, 4);
    rg->setColumnStretch(1, 1);
    // The empty row below takes the spare height, which keeps the controls together at the top
    // although the stack is as high as its highest page.
    rg->setRowStretch(3, 1);

    QWidget* tabs = BuildTabs(fraFeature_);

    // Offset and pocket (reached by re-editing an entry that has them on).
    auto allowancePage = [&](const char* name, const char* chkName, const char* boxName, QCheckBox*& chk,
                             QLineEdit*& box, const QString& frame, const QString& optName,
                             const std::vector<QString>& labels, std::vector<QRadioButton*>& opts) {
        // Serves both pages, whose layout is the same. The check box, the text box and the option
        // buttons are handed back through the reference parameters into the dialog's own members.
        auto* page = new QWidget(fraFeature_);
        page->setObjectName(name);
        auto* pg = new QGridLayout(page);
        chk = new QCheckBox(page);
        chk->setObjectName(chkName);
        pg->addWidget(chk, 0, 0);
        pg->addWidget(new QLabel("Stock allowance", page), 0, 1);
        box = new QLineEdit(page);
        box->setObjectName(boxName);
        pg->addWidget(box, 0, 2);
        lengthUnits_.push_back(Unit(page, pg, 0, 3));
        pg->addWidget(OptionGroup(frame, optName, labels, opts, page), 1, 0, 1, 4);
        pg->setRowStretch(2, 1);
        return page;
    };
    auto* offset = allowancePage("picOffset", "chkCLactiveoffset", "txtCLoffsetallow", chkOffset_, txtOffsetAllow_,
                                 "Type", "optCLoffside", {"Outside", "Inside"}, optOffside_);
    auto* pocket = allowancePage("picPocket", "chkCLactivepocket", "txtCLpocketallow", chkPocket_, txtPocketAllow_,
                                 "Direction", "optCLpocketdir", {"In to Out", "Out to In"}, optPocketdir_);
    // These connections read the members that allowancePage fills in, so they have to stand after
    // both calls.
    connect(chkOffset_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { model_.EnableOffset(on); }); });
    connect(chkPocket_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { model_.EnablePocket(on); }); });
    // The allowance boxes are not made by Box, so its wiring is repeated here: Typing for a
    // keystroke, CommitTyped at the end of the edit.
    connect(txtOffsetAllow_, &QLineEdit::textEdited, this,
            [this](const QString& t) { Run([&] { model_.Typing([&] { model_.SetOffsetAllowance(S(t)); }); }); });
    connect(txtPocketAllow_, &QLineEdit::textEdited, this,
            [this](const QString& t) { Run([&] { model_.Typing([&] { model_.SetPocketAllowance(S(t)); }); }); });
    connect(txtOffsetAllow_, &QLineEdit::editingFinished, this, &ContourDialog::CommitTyped);
    connect(txtPocketAllow_, &QLineEdit::editingFinished, this, &ContourDialog::CommitTyped);
    for (int i = 0; i < 2; ++i) {
        connect(optOffside_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run([&] { model_.SetOffsetSide(i); }); });
        connect(optPocketdir_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Run([&] { model_.SetPocketDirection(i); }); });
    }
    // The pages one over the other in a room as high as the highest: a page
    // that comes or goes moves nothing else.
    pages_ = {ramp, tabs, offset, pocket};
    pageStack_ = new QStackedWidget(fraFeature_);
    pageStack_->setObjectName("featurePages");
    // The order of adding gives the page numbers 0 to 3, which must agree with the feature numbers
    // of the buttons. The blank page added last becomes number 4.
    for (QWidget* p : pages_) pageStack_->addWidget(p);
    pageStack_->addWidget(new QWidget(pageStack_));  // no page
    v->addWidget(pageStack_);
    return fraFeature_;
}

QWidget* ContourDialog::BuildTabs(QWidget* parent) {
    auto* tabs = new QWidget(parent);
    tabs->setObjectName("picTabs");
    auto* g = new QGridLayout(tabs);
    chkTabs_ = new QCheckBox(tabs);
    chkTabs_->setObjectName("chkCLactivetabs");
    connect(chkTabs_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { model_.EnableTabs(on); }); });
    g->addWidget(chkTabs_, 0, 0);
    const char* captions[3] = {"Nr. of Tabs", "Tab Top  Len", "Tab Height"};
    txtNrTabs_ = Box("txtCLnrtabs", tabs, [this](const std::string& t) { model_.SetTabCount(t); });
    txtTabLen_ = Box("txtCLtablen", tabs, [this](const std::string& t) { model_.SetTabLength(t); });
    txtTabHeight_ = Box("txtCLtabheight", tabs, [this](const std::string& t) { model_.SetTabHeight(t); });
    QLineEdit* boxes[3] = {txtNrTabs_, txtTabLen_, txtTabHeight_};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(captions[i], tabs);
        tabLabels_.push_back(label);
        g->addWidget(label, i, 1);
        g->addWidget(boxes[i], i, 2);
        // Row 0 is a count and gets no unit; the length and height in rows 1 and 2 do.
        if (i > 0) lengthUnits_.push_back(Unit(tabs, g, i, 3));
    }
    tabsPosition_ = new QWidget(tabs);
    tabsPosition_->setObjectName("tabsposition");
    // Its room is kept while it is hidden: showing it moves nothing.
    QSizePolicy keep = tabsPosition_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    tabsPosition_->setSizePolicy(keep);
    auto* pg = new QGridLayout(tabsPosition_);
    pg->addWidget(Button("Reset All", "butTabPosReset", tabsPosition_,
                         [this] { Run([&] { model_.ResetTabPositions(); }); }),
                  0, 0, 1, 2);
    // The move arrows act with the modifier keys held at the press.
    auto arrows = [&](const char* name, int row, std::function<void(int, bool)> act) {
        for (int up = 0; up < 2; ++up) {
            const std::string n = std::string(name) + (up ? "_up" : "_down");
            // act is captured by value because the handler runs long after arrows has returned.
            // The modifier keys are read first, before the command runs, and handed on as a
            // number.
            auto* b = Button(up ? ">" : "<", n.c_str(), tabsPosition_, [this, act, up] {
                const int shift = ClassicShift(QApplication::keyboardModifiers());
                Run([&] { act(shift, up != 0); });
            });
            b->setMaximumWidth(30);
            // The down arrow (up = 0) goes to column 2 and the up arrow to column 3.
            pg->addWidget(b, row, 2 + up);
        }
    };
    pg->addWidget(new QLabel("Global", tabsPosition_), 1, 0);
    arrows("tabglobalpos", 1, [this](int shift, bool up) {
        // The step is set first, since ShiftAllTabs is told only the direction.
        model_.SetAllTabsStep(1, shift);
        model_.ShiftAllTabs(up);
    });
    pg->addWidget(new QLabel("Local", tabsPosition_), 2, 0);
    pg->addWidget(new QLabel("ChainNr", tabsPosition_), 3, 0);
    tabLocalGrp_ = new QSpinBox(tabsPosition_);
    tabLocalGrp_->setObjectName("tablocalgrp");
    // setValue emits valueChanged even when Show is the one calling it. A value equal to the
    // state's is therefore ignored, and writing the chain back does not select it anew.
    connect(tabLocalGrp_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != model_.st.tabChain) Run([&] { model_.SelectTabChain(v); });
    });
    pg->addWidget(tabLocalGrp_, 3, 1);
    pg->addWidget(new QLabel("Tab Nr.", tabsPosition_), 4, 0);
    tabLocalTab_ = new QSpinBox(tabsPosition_);
    tabLocalTab_->setObjectName("tablocaltab");
    // Guarded like the chain number, against the value that Show writes back.
    connect(tabLocalTab_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != model_.st.tabTab) Run([&] { model_.SelectTab(v); });
    });
    pg->addWidget(tabLocalTab_, 4, 1);
    // Rows 3 and 4 put these labels beside the spin boxes for chain and tab.
    for (int i = 0; i < 2; ++i) {
        tabSelect_[static_cast<std::size_t>(i)] = new QLabel("1", tabsPosition_);
        tabSelect_[static_cast<std::size_t>(i)]->setObjectName(Q("tabselect_" + std::to_string(i)));
        pg->addWidget(tabSelect_[static_cast<std::size_t>(i)], 3 + i, 2);
    }
    pg->addWidget(new QLabel("Move", tabsPosition_), 5, 0);
    tabPos_ = new QLabel(tabsPosition_);
    pg->addWidget(tabPos_, 5, 1);
    // Moves one tab with the same order of calls as the global arrows: first the step, then the
    // direction.
    arrows("tablocalpos", 5, [this](int shift, bool up) {
        model_.SetTabStep(1, shift);
        model_.ShiftTab(up);
    });
    g->addWidget(tabsPosition_, 3, 0, 1, 4);
    g->setRowStretch(4, 1);
    return tabs;
}

QWidget* ContourDialog::BuildRight() {
    auto* right = new QWidget(this);
    auto* v = new QVBoxLayout(right);
    auto* row = new QHBoxLayout;
    const std::tuple<const char*, const char*, ContourView> views[] = {
        {"ChainNrs", "butCLcnrs", ContourView::ChainNrs}, {"SegNrs", "butCLnrs", ContourView::SegNrs},
        {"Direction", "butCLdir", ContourView::Direction}, {"Grid", "butCLgrid", ContourView::Grid},
        {"Axis", "butCLaxis", ContourView::Axis}};
    // The buttons are made before preview_ exists. That works because the handler captures this
    // and reads preview_ at the click, after BuildRight has set it.
    for (const auto& [caption, name, which] : views)
        row->addWidget(Button(caption, name, right, [this, w = which] {
            Run([&] { model_.ToggleView(w); });
            preview_->update();
        }));
    row->addStretch(1);
    v->addLayout(row);
    preview_ = new ContourPreview(model_.preview, choices_, right);
    preview_->rebuildLists = [this](IGlSink& gl) {
        // The slot is read at each rebuild, because choices_ is a reference and its value can
        // change while the window is open. A slot outside 0 to kSlotCount - 1 draws nothing rather
        // than index past the slots.
        const int slot = choices_.pathShape;
        if (slot < 0 || slot >= kSlotCount) return;
        PlotGroup(gl, model_.preview, slot);
        PlotCLChain(gl, slot, model_.tabGroup);
    };
    preview_->mouseDown = [this](int b, int s, double x, double y) {
        Run([&] { model_.PressButton(b, s, x, y, *preview_); });
    };
    preview_->mouseMove = [this](int b, int s, double x, double y) {
        // Moves arrive in quick succession, so this uses RunCommand and not Run: the controls are
        // not rewritten for each one. Press and release do go through Run and bring them up to
        // date.
        RunCommand([&] { model_.MovePointer(b, s, x, y, preview_->width(), preview_->height()); });
    };
    preview_->mouseUp = [this](int b, int s, double x, double y) { Run([&] { model_.ReleaseButton(b, s, x, y); }); };
    preview_->doubleClick = [this] { model_.EnableAutoScale(); };
    v->addWidget(preview_, 1);
    msgPath_ = new QLabel(right);
    msgPath_->setWordWrap(true);
    // Room for two lines from the start: a long message moves nothing.
    msgPath_->setMinimumHeight(2 * msgPath_->fontMetrics().lineSpacing() + 4);
    msgPath_->setObjectName("MsgPath");
    msgPath_->setAutoFillBackground(true);
    v->addWidget(msgPath_);
    return right;
}

// ---- showing the state ----

QWidget* ContourDialog::BoxOf(ContourBox box) const {
    // None falls out of the switch to nullptr, and so would a new value without a case; the caller
    // has to test for it, as Show does.
    switch (box) {
        case ContourBox::Depth: return txtopinput_[0];
        case ContourBox::Step: return txtopinput_[1];
        case ContourBox::Top: return txtopinput_[2];
        case ContourBox::Diameter: return fraTool_->DiameterBox();
        case ContourBox::Speed: return fraTool_->ValueBox(tvSpeed);
        case ContourBox::Feed: return fraTool_->ValueBox(tvFeed);
        case ContourBox::Plunge: return fraTool_->ValueBox(tvPlunge);
        case ContourBox::RampDistance: return txtRampDist_;
        case ContourBox::TabCount: return txtNrTabs_;
        case ContourBox::TabLength: return txtTabLen_;
        case ContourBox::TabHeight: return txtTabHeight_;
        case ContourBox::OffsetAllowance: return txtOffsetAllow_;
        case ContourBox::PocketAllowance: return txtPocketAllow_;
        case ContourBox::None: break;
    }
    return nullptr;
}

void ContourDialog::Show() {
    // Runs after practically each command, so it must only read the state. The test of fraFeature_
    // has to come before setVisible below, or the moment when the frame first appears would go
    // unnoticed.
    const ContourState& s = model_.st;
    // The features, once the local shape is set, are scrolled into sight
    // when the column is laid out, as far as the box the message then asks
    // for stays in sight: that box comes first.
    if (s.featuresShown && !fraFeature_->isVisibleTo(this))
        QTimer::singleShot(0, this, [this] {
            // The timer fires later, by which time another command may have hidden the frame
            // again.
            if (!fraFeature_->isVisible()) return;
            // Delivers the waiting layout requests now, so that the column already has its new
            // height. Otherwise the scrolling would be worked out from positions in which the
            // frame has no room yet.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            column_->ensureWidgetVisible(fraFeature_, 0, 0);
            if (QWidget* box = BoxOf(model_.st.msgBox); box && box->isVisible())
                column_->ensureWidgetVisible(box, 0, 8);
        });
    fraOP_->setVisible(s.passesShown);
    fraTool_->setVisible(s.toolShown);
    fraSelect_->setVisible(s.selectShown);
    fraFeature_->setVisible(s.featuresShown);
    for (std::size_t i = 0; i < 3; ++i) SetText(txtopinput_[i], s.opinput[i]);
    for (std::size_t i = 0; i < 2; ++i) labStep_[i]->setText(Q(s.narration[i]));
    const QString length = Q(model_.LengthUnit());
    passUnits_[0]->setText(length);
    passUnits_[1]->setText(Q(model_.StepUnit()));
    passUnits_[2]->setText(length);
    for (QLabel* l : lengthUnits_) l->setText(length);
    CheckIndex(optStepType_, s.stepType);
    CheckIndex(optSequence_, s.sequence);
    chkBidirection_->setEnabled(s.bidirectionEnabled);
    chkBidirection_->setChecked(s.bidirection);
    chkFlood_->setChecked(s.flood);
    chkMist_->setChecked(s.mist);

    fraTool_->Show();

    CheckIndex(optGeomSrc_, s.geomSrc);
    butReload_->setVisible(s.reloadShown);
    butLock_->setEnabled(s.lockEnabled);
    for (std::size_t i = 0; i < kFeatureButtons; ++i) {
        optFeatSel_[i]->setVisible(s.featShown[i]);
        optFeatSel_[i]->setEnabled(s.featEnabled[i]);
        // A feature that cannot be had looks disabled and says why.
        optFeatSel_[i]->setStyleSheet(s.featEnabled[i] ? ColourStyle(s.featColour[i]) : QString());
        optFeatSel_[i]->setToolTip(Q(s.featWhy[i]));
    }
    // Page 2 shows Offset; 5, which is Speed, or -1 fall outside 0 to 3 and show the blank page 4.
    pageStack_->setCurrentIndex(s.page >= 0 && s.page < 4 ? s.page : 4);
    for (std::size_t i = 0; i < kFeatureButtons; ++i) {
        QButtonGroup* g = optFeatSel_[i]->group();
        // An exclusive group does not let its checked button be unchecked. Lifting the rule for a
        // moment allows all of them to be off, as when the page goes from 0 to -1.
        g->setExclusive(false);
        optFeatSel_[i]->setChecked(static_cast<int>(i) == s.page);
        g->setExclusive(true);
    }
    chkRamp_->setChecked(s.rampOn);
    SetText(txtRampDist_, s.rampDist);
    txtRampDist_->setEnabled(s.rampEnabled);
    labMaxRamp_->setText(Q(s.maxRampDist));
    labRampAng_->setText(Q(s.rampAngle));
    chkTabs_->setChecked(s.tabsOn);
    SetText(txtNrTabs_, s.nrTabs);
    SetText(txtTabLen_, s.tabLen);
    SetText(txtTabHeight_, s.tabHeight);
    txtNrTabs_->setEnabled(s.tabBoxesEnabled);
    txtTabLen_->setEnabled(s.tabBoxesEnabled);
    for (QLabel* l : tabLabels_) l->setEnabled(s.tabBoxesEnabled);
    tabsPosition_->setVisible(s.tabsPositionShown);
    // The range comes before the value, since setValue clamps to the range in force: with an old
    // maximum of 2, a chain number of 5 would end as 2. The tab number below needs the same order.
    tabLocalGrp_->setRange(1, s.tabChainMax);
    tabLocalGrp_->setValue(s.tabChain);
    tabLocalTab_->setRange(1, s.tabTabMax);
    tabLocalTab_->setValue(s.tabTab);
    for (std::size_t i = 0; i < 2; ++i) tabSelect_[i]->setText(Q(s.tabSelect[i]));
    // The position is kept in thousandths: 1250 shows as "1.250". The cast before the division
    // keeps the fraction, so 250 gives "0.250" and not zero.
    tabPos_->setText(QString::number(static_cast<double>(s.tabPos) / 1000, 'f', 3));
    chkOffset_->setChecked(s.offsetOn);
    SetText(txtOffsetAllow_, s.offsetAllow);
    txtOffsetAllow_->setEnabled(s.offsetEnabled);
    CheckIndex(optOffside_, s.offSide);
    chkPocket_->setChecked(s.pocketOn);
    SetText(txtPocketAllow_, s.pocketAllow);
    txtPocketAllow_->setEnabled(s.pocketEnabled);
    CheckIndex(optPocketdir_, s.pocketDir);

    msgPath_->setText(Q(s.msgPath));
    butAddOnly_->setVisible(s.addOnlyShown);
    // The caption comes from the state and replaces the one given when the button was built.
    butAddClose_->setText(Q(s.addCaption));
    preview_->update();
}

}  // namespace morv
