/*
 * Builds the controls of a drawing slot and keeps them in step with the DrawingEditor behind them.
 * A handler passes its action to the editor, usually through Run, which reports a failure and then
 * calls Refresh. Refresh copies the editor's state into the widgets (ShowState), switches picking
 * in the main view and tells the host. The widgets mirror the editor, so a change belongs in the
 * editor first and reaches the screen by the next refresh. While ShowState writes, refreshing_ is
 * set, and Run and the mirrored text boxes ignore the signals this causes.
 */
#include "mainwin/qt/drawing_panel.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "dxf/dxf_model.h"
#include "groups/groups.h"
#include "mainwin/cad_launch.h"
#include "mainwin/qt/text_tool_panel.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

QPushButton* Button(const char* caption, const char* name, QWidget* parent, QLayout* layout) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

// Cuts after the last slash of either kind and keeps that slash: "C:\dxf\a.dxf" gives "C:\dxf\". A
// bare file name or an empty path gives an empty string.
std::string Folder(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Lets the window paint while long work runs, at most every 50 ms; user
// input waits, so nothing can start a second import or offset meanwhile.
void PaintNow() {
    // One clock for all callers, so the steps of an import and of an offset share the same 50 ms
    // limit. It is not valid before the first call, which therefore paints at once.
    static QElapsedTimer last;
    if (last.isValid() && last.elapsed() < 50) return;
    last.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// The import filter's layers, read straight from the editor's list: the
// view asks only for the rows it shows, so a drawing of a million layers
// fills it at once. A tick is handed to `toggled` (the row and its state).
class LayerListModel : public QAbstractListModel {
public:
    // Keeps a reference to the editor's vector, not a copy: the vector must stay the same object
    // while the model is in use. Its contents may change freely as long as Sync follows.
    LayerListModel(const std::vector<std::pair<std::string, bool>>& layers, QObject* parent)
        : QAbstractListModel(parent), layers_(layers) {}
    std::function<void(int, bool)> toggled;

    // Answers with the count last announced by Sync, not the list's present length, because a Qt
    // view must not see the row count change outside a reset. A valid parent has no rows, since
    // the list is flat.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is checked against the live list, which may already be shorter than the count
        // the view knows when Sync has not run yet.
        const auto row = static_cast<std::size_t>(index.row());
        if (!index.isValid() || row >= layers_.size()) return {};
        if (role == Qt::DisplayRole) return QString::fromStdString(layers_[row].first);
        if (role == Qt::CheckStateRole) return layers_[row].second ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }
    // The model never changes the list itself. The tick goes to the editor through `toggled`, and
    // the repaint comes from the Sync of the refresh that follows, so no dataChanged is sent here.
    // With no handler set the edit is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid() || !toggled) return false;
        toggled(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    // The editor's list may have changed wholly: a new length resets the
    // view, the same length repaints the rows it shows.
    void Sync() {
        if (shown_ != layers_.size()) {
            // The count must change between the begin and end calls: the view drops its old rows
            // at the first and asks for the new count after the second.
            beginResetModel();
            shown_ = layers_.size();
            endResetModel();
        } else if (shown_ > 0) {
            // Another file can have just as many layers, so an equal length still needs a repaint.
            // An empty list is skipped because it has no first and last row to name.
            emit dataChanged(index(0), index(static_cast<int>(shown_) - 1));
        }
    }

private:
    const std::vector<std::pair<std::string, bool>>& layers_;
    std::size_t shown_ = 0;
};

// Connects the editor's callbacks first, then builds the widgets from top to bottom: button strip,
// progress bar, filter, editor. ShowState at the end needs all of them to exist, including those
// made by BuildTabs.
DrawingPanel::DrawingPanel(IMessageBox& box, ISettingsStore* settings, IDrawingEditorWindow& window, ViewState& view,
                           EditingChoices& choices, IDrawingPanelHost& host, QWidget* parent)
    : QWidget(parent),
      box_(box),
      settings_(settings),
      ed_(settings, window, view, choices),
      qtDialog_(this),
      dialog_(&qtDialog_),
      host_(host) {
    setObjectName("drawingPanel");
    ed_.SetMessageBox(&box_);
    ed_.progress = [this](std::size_t done, std::size_t total) { Progress(done, total); };
    ed_.offsetProgress = this;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    v->addLayout(strip);
    butImport_ = Button("Import DXF File", "butDXFimport", this, strip);
    butLoadShape_ = Button("Import Shape", "butDXFloadshape", this, strip);
    butRestart_ = Button("Restart", "butDXFrestart", this, strip);
    connect(butImport_, &QPushButton::clicked, this, [this] { ImportClicked(); });
    connect(butLoadShape_, &QPushButton::clicked, this, [this] { Run([&] { ed_.ImportShape(); }); });
    connect(butRestart_, &QPushButton::clicked, this, [this] { RestartClicked(); });
    butCreateText_ = Button("Create Text", "butCreateText", this, strip);
    connect(butCreateText_, &QPushButton::clicked, this, [this] { CreateText(); });
    butCADLaunch_ = Button("Launch CAD", "butCADLaunch", this, strip);
    connect(butCADLaunch_, &QPushButton::clicked, this, [this] { host_.LaunchCadProgram(); });
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progressDXF");
    progress_->hide();
    v->addWidget(progress_);

    filter_ = new QGroupBox(this);
    filter_->setObjectName("fraDXFfilter");
    auto* g = new QGridLayout(filter_);
    // Each heading over its column (the element kinds take two).
    static const char* kHeadings[3] = {"Elements", "Layers", "Scale"};
    // First grid column and number of columns: "Elements" covers columns 0 and 1, "Layers" column
    // 2, "Scale" column 3.
    static const int kHeadingPlace[3][2] = {{0, 2}, {2, 1}, {3, 1}};
    for (int i = 0; i < 3; ++i) {
        auto* h = new QLabel(kHeadings[i], filter_);
        h->setObjectName(QString("labDXFfilter%1").arg(i));
        g->addWidget(h, 0, kHeadingPlace[i][0], 1, kHeadingPlace[i][1]);
    }
    // The position in this table is the kind number given to SetKind and the index into ed_.kinds,
    // so captions, places and the editor's array must keep the same order.
    static const char* kKindCaptions[kKindBoxes] = {"Lines", "Arcs", "Points", "Circles",
                                                    "as center Point", "with center Point", "with center Point"};
    // Each kind with its options beside it: Arcs "with center Point",
    // Circles "as center Point" and "with center Point".
    static const int kKindPlace[kKindBoxes][2] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {5, 1}, {2, 1}};
    for (int i = 0; i < kKindBoxes; ++i) {
        auto* c = new QCheckBox(kKindCaptions[i], filter_);
        c->setObjectName(QString("chkDXFeleType%1").arg(i));
        // Needed to show grey at all; the price is that Qt's own click also steps through grey,
        // which the refresh after the click overwrites.
        c->setTristate(true);
        g->addWidget(c, kKindPlace[i][0], kKindPlace[i][1]);
        kinds_[static_cast<std::size_t>(i)] = c;
        // A click ticks a box that is not ticked (grey or clear) and clears
        // a ticked one: grey is the panel's to set, never a click's, so the
        // state the box shows after a click is not what the click meant.
        connect(c, &QCheckBox::clicked, this, [this, i] {
            // Read from the editor before the command changes it. A grey kind is not bsChecked, so
            // a click on it asks for bsChecked.
            const bool ticked = ed_.kinds[static_cast<std::size_t>(i)] == bsChecked;
            Run([&] { ed_.SetKind(i, ticked ? bsUnchecked : bsChecked); });
        });
    }
    layers_ = new QListView(filter_);
    layers_->setObjectName("listDXFlayer");
    // Lets the view measure one row and use its size for the rest; otherwise it would ask the
    // model for each row's size and lose the gain of the lazy model.
    layers_->setUniformItemSizes(true);
    layerModel_ = new LayerListModel(ed_.layers, layers_);
    layerModel_->toggled = [this](int row, bool on) { Run([&] { ed_.SetLayer(row, on); }); };
    layers_->setModel(layerModel_);
    g->addWidget(layers_, 1, 2, 5, 1);
    static const char* kScaleCaptions[3] = {"No scaling", "File is Metric", "Custom"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(kScaleCaptions[i], filter_);
        r->setObjectName(QString("optDXFscale%1").arg(i));
        g->addWidget(r, i + 1, 3);
        scaleOpts_[static_cast<std::size_t>(i)] = r;
        connect(r, &QRadioButton::clicked, this, [this, i] { Run([&] { ed_.SetScaleOption(i); }); });
    }
    scaleText_ = new QLineEdit(filter_);
    scaleText_->setObjectName("txtDXFscale");
    g->addWidget(scaleText_, 4, 3);
    // Waits for Enter or the loss of focus, so a half-typed number such as "2." is not taken as
    // the scale. ShowState's setText does not raise this signal.
    connect(scaleText_, &QLineEdit::editingFinished, this,
            [this] { Run([&] { ed_.SetScaleText(scaleText_->text().toStdString()); }); });
    butNext_ = new QPushButton("Next", filter_);
    butNext_->setObjectName("butDXFfilter");
    g->addWidget(butNext_, 5, 3);
    connect(butNext_, &QPushButton::clicked, this, [this] { Run([&] { ed_.Next(); }); });
    v->addWidget(filter_);

    // The editor; Import Shape's slot choice (the Arrange panel) shows in it
    // while the slot is still empty.
    editor_ = BuildTabs();
    // The row exists only once BuildTabs has run, which creates it apart from the widget it
    // returns.
    strip->addWidget(tabRow_, 1);
    v->addWidget(editor_);
    v->addStretch(1);
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    // Works wherever the focus is in the window, so the stage is tested in the handler: outside
    // editing the key does nothing, just as the Undo button is hidden then.
    undoKey->setContext(Qt::WindowShortcut);
    connect(undoKey, &QShortcut::activated, this, [this] {
        if (ed_.stage == dsEditing) Run([&] { ed_.Undo(); });
    });
    // ShowState and not Refresh, so the host is not called while the panel is still being
    // constructed.
    ShowState();
}

// Ties a text box to one string of the editor in both directions. Each change of the text is
// stored at once, without a command or refresh, so a later command finds the current text; edits_
// lets RefreshTabs write the string back.
QLineEdit* DrawingPanel::Edit(QWidget* parent, const char* name, std::string DrawingEditor::*field) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    connect(e, &QLineEdit::textChanged, this, [this, field](const QString& t) {
        if (!refreshing_) ed_.*field = t.toStdString();
    });
    edits_.emplace_back(e, field);
    return e;
}

// The summary is shown inside the command, so the panel is refreshed after the user closes the
// box. An empty summary text means no box.
void DrawingPanel::OpenFile(const std::string& path) {
    Run([&] {
        if (!ed_.Open(path)) return;
        const DxfSummary s = ImportSummary(ed_.report);
        if (!s.text.empty()) box_.Show(s.text, s.title, mb::OKOnly | mb::Exclamation);
    });
}

void DrawingPanel::ImportClicked() {
    MORV_TRACE("butDXFimport_Click");
    if (ed_.Busy()) return;
    FileDialogRequest r;
    r.title = "Import DXF File";
    r.filter = "DXF Files (*.dxf)|*dxf|All Files (*.*)|*.*";
    // Starts the dialog in the folder of the last used drawing. Without settings the request keeps
    // its own default folder.
    if (settings_) r.folder = Folder(settings_->GetSetting("Setup", "RecentDXFFile", ""));
    const std::optional<std::string> path = dialog_->ShowOpen(r);
    // A cancelled dialog or an empty path goes to Restart, the way without a question.
    if (path && !path->empty())
        OpenFile(*path);
    else
        Restart();
}

void DrawingPanel::Restart() {
    Run([&] { ed_.Restart(); });
}

void DrawingPanel::RestartClicked() {
    Run([&] { ed_.RestartAsked(); });
}

// The focus can move to the text only after Run has refreshed the panel and made the tab visible.
// ShowTextTab checks the tab again, so nothing happens if the command did not reach it.
void DrawingPanel::CreateText() {
    Run([&] { ed_.CreateText(); });
    ShowTextTab();
}

void DrawingPanel::ChooseTab(int tab) {
    Run([&] { ed_.SelectTab(tab); });
    if (tab == tabText) ShowTextTab();
}

void DrawingPanel::ShowTextTab() {
    // The text tool is missing until SetTextTool has been called, and the editor may have stayed
    // on another tab.
    if (!textTool_ || ed_.tab != tabText) return;
    RunCommand([&] { textTool_->Logic().LoadFont(); });
    textTool_->FocusText();
}

// Adding the tool to the Text panel's layout also gives it that panel as parent. Its unit labels
// join the panel's own list, and ShowState then fills them in.
void DrawingPanel::SetTextTool(TextToolPanel* tool) {
    textTool_ = tool;
    panels_[tabText]->layout()->addWidget(tool);
    for (QLabel* unit : tool->CoordUnitLabels()) lengthUnits_.push_back(unit);
    ShowState();
    // Reaches the buttons the tool has at this moment. Qt runs handlers in the order they were
    // connected, so those the tool connected earlier finish before this refresh reads the result.
    for (QPushButton* b : tool->findChildren<QPushButton*>())
        connect(b, &QPushButton::clicked, this, [this] { Refresh(); });
}

void DrawingPanel::CloseEditor() {
    Run([&] { ed_.Close(); });
}

// Puts the editor back to the filter stage and takes the same step as the "Next" button. Both
// happen in one Run, so its refresh comes after the step and not between the two.
void DrawingPanel::ShowEditing() {
    Run([&] {
        ed_.stage = dsFiltering;
        ed_.Next();
    });
}

// Scales the counts to 0..1000 in floating point, so large counts do not overflow the bar's int:
// 250000 of 1000000 gives 250. Reaching the total hides the bar, as this callback has no separate
// end call.
void DrawingPanel::Progress(std::size_t done, std::size_t total) {
    if (total == 0) return;
    if (done >= total) {
        progress_->hide();
        return;
    }
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total)));
    progress_->show();
    PaintNow();
}

void DrawingPanel::ShowProgress() {
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->show();
    PaintNow();
}
void DrawingPanel::SetProgress(int32_t done, int32_t total) {
    if (total <= 0) return;
    // The factor 1000.0 keeps the product out of 32-bit arithmetic, and the clamp keeps the value
    // in range: 30 of 120 gives 250, 130 of 120 gives 1000. A full bar stays visible until
    // HideProgress.
    progress_->setValue(static_cast<int>(1000.0 * std::clamp(done, 0, total) / total));
    PaintNow();
}
void DrawingPanel::HideProgress() { progress_->hide(); }

// --- the main view's clicks, in the editor's mode ---

void DrawingPanel::ToggleSelect(int32_t pickNumber, int32_t& last, int32_t& first) {
    // The steps of Run are taken apart here because the caller's two cursor values must be read
    // after the pick and before the refresh.
    RunCommand([&] { ed_.Pick(pickNumber, false); });
    last = ed_.cursorLast;
    first = ed_.cursorFirst;
    Refresh();
}
void DrawingPanel::SetOrder(int32_t pickNumber) { Run([&] { ed_.Pick(pickNumber, false); }); }
// The flag true makes the picked element the first of its chain; the other pick calls pass false.
void DrawingPanel::SetClosedChainFirstElement(int32_t pickNumber) { Run([&] { ed_.Pick(pickNumber, true); }); }
void DrawingPanel::MarqueeSelect(const Point3& a, const Point3& b) { Run([&] { ed_.Marquee(a, b); }); }
void DrawingPanel::UpdateGroupShape(int slot) {
    // The qualifier is needed: inside the class the bare name means this method, not the free
    // function of the groups.
    morv::UpdateGroupShape(slot, ed_.Mode());
    Refresh();
}
void DrawingPanel::PlotGroup(int slot) { host_.PlotGroup(slot); }
void DrawingPanel::ShowScaleButton(bool pressed) { host_.ShowScaleButton(pressed); }

// The panel is updated before the host is told. Picking is on only if a drawing is being edited
// and the editor allows selection, so leaving the editing stage switches it off.
void DrawingPanel::Refresh() {
    ShowState();
    host_.SetViewPicking(ed_.stage == dsEditing && ed_.selectionEnabled);
    host_.DrawingChanged();
}

void DrawingPanel::ShowState() {
    // Stays set until the last widget is written, RefreshTabs included. Without it, the setText
    // calls below would be stored back into the editor as if typed.
    refreshing_ = true;
    const bool filtering = ed_.stage == dsFiltering;
    const bool empty = ed_.stage == dsEmpty;
    butImport_->setVisible(empty);
    butLoadShape_->setVisible(empty);
    butRestart_->setVisible(!empty);
    butCreateText_->setVisible(empty);
    if (settings_) {
        // Asked anew at each refresh, so a changed setting shows without rebuilding the panel.
        const CadButton cad = CadButtonFor(*settings_, empty);
        butCADLaunch_->setVisible(cad.visible);
        butCADLaunch_->setText(QString::fromStdString(cad.caption));
    } else {
        butCADLaunch_->setVisible(false);
    }
    filter_->setVisible(filtering);
    // A pending Import Shape needs the slot choice before there is a drawing. The editor area then
    // shows alone, while the tab row and Undo stay hidden.
    editor_->setVisible(ed_.stage == dsEditing || ed_.importShapePending);
    tabRow_->setVisible(ed_.stage == dsEditing);
    butUndo_->setVisible(ed_.stage == dsEditing);
    for (int i = 0; i < kKindBoxes; ++i) {
        const int s = ed_.kinds[static_cast<std::size_t>(i)];
        kinds_[static_cast<std::size_t>(i)]->setCheckState(s == bsChecked ? Qt::Checked
                                                           : s == bsGrey ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
    }
    layerModel_->Sync();
    scaleOpts_[1]->setText(QString::fromStdString(ed_.fileIsCaption));
    // scaleOption must be 0, 1 or 2. Checking one option clears the other two, which share a
    // parent.
    scaleOpts_[static_cast<std::size_t>(ed_.scaleOption)]->setChecked(true);
    scaleText_->setText(QString::fromStdString(ed_.scaleText));
    scaleText_->setEnabled(ed_.scaleTextEnabled);
    butNext_->setEnabled(ed_.nextEnabled);
    butUndo_->setEnabled(!UndoStack.Empty());
    // Entry(0) may be read only when the stack holds something, so the empty case takes the fixed
    // text instead.
    butUndo_->setText(UndoStack.Empty() ? QString(kUndoDisabled)
                                        : QString::fromStdString("Undo " + UndoLabel(UndoStack.Entry(0).desc)));
    RefreshTabs();
    refreshing_ = false;
}

}  // namespace morv
