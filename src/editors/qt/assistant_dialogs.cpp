/*
 * Builds the modal assistant windows over logic objects that hold the state, and opens the one
 * that fits an operation number. A widget's signal normally enters Run, which calls the logic and
 * then Show, and Show copies the state of the logic back into the widgets. Typed text takes the
 * same path inside logic_.Typing, and its checks wait for CommitTyped. The showing_ flag keeps
 * signals raised during Show from starting another round. OpenAssistant creates and loads the
 * logic before it builds the window, which merely refers to it and has to be destroyed first.
 */
#include "editors/qt/assistant_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "editors/cut_assistants.h"
#include "editors/thread_assistant.h"
#include "ops/machine_queue.h"
#include "ops/qt/ops_widgets.h"
#include "ops/qt/tool_panel_widget.h"
#include "platform/message_box.h"

namespace morv {

namespace {

// Show runs after each keystroke too, and QLineEdit::setText moves the cursor to the end and drops
// the selection and the undo history. Leaving an equal text alone lets the user go on typing in
// the middle of a box.
void SetText(QLineEdit* e, const std::string& text) {
    if (e->text() != Q(text)) e->setText(Q(text));
}

// The setup picture of the gear window: the blank on the rotary chuck, the
// cutter on the spindle and X0Y0 at the cutter's centre, seen in perspective
// or from above, for a conventional or a climbing cut.
class GearSetupPicture : public QWidget {
public:
    explicit GearSetupPicture(QWidget* parent) : QWidget(parent) {
        setMinimumSize(220, 160);
        setCursor(Qt::PointingHandCursor);
        setToolTip("Click for the other view");
    }
    // The picture holds no state of its own choosing: the owner sets climb and plan and then calls
    // update(). A click changes neither of them here, it is just passed on through clicked.
    bool climb = false;
    bool plan = false;
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (clicked) clicked();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const int w = width(), h = height();
        // From the top: the cutter over the blank for a conventional cut,
        // under it for a climbing one, so that all of it is inside.
        const int blankHeight = plan ? 50 : 60;
        // For a conventional cut the blank starts at 64, which leaves 8 to 64 for the cutter, 56
        // high. For a climbing cut the blank starts at 8 and the cutter comes below it.
        const int blankTop = climb ? 8 : 8 + 56;
        // Chuck and blank along the rotary axis (left to right).
        p.setBrush(QColor(150, 150, 150));
        // The chuck is 60 high and centred on the blank's axis. In perspective it is level with
        // the blank; in the plan view, where the blank is 50 high, it stands out by 5 on both
        // sides.
        p.drawRect(8, blankTop + blankHeight / 2 - 30, 30, 60);
        p.setBrush(QColor(200, 170, 90));
        p.drawRect(38, blankTop, w / 2 - 38, blankHeight);
        // The cutter touching the blank's outside diameter, on its side of
        // the blank for the cut type.
        const int cx = w / 2 + 20;
        // The centre lies one cutter radius, 28, away from the blank's edge. Conventional: 64 - 28
        // = 36, so the circle spans 8 to 64 and ends where the blank begins. Climbing in
        // perspective: 8 + 60 + 28 = 96, so it spans 68 to 124, which fits in the minimum height
        // of 160.
        const int cy = climb ? blankTop + blankHeight + 28 : blankTop - 28;
        p.setBrush(QColor(90, 120, 200));
        if (plan) p.drawRect(cx - 28, cy - 4, 56, 8);
        else p.drawEllipse(QPoint(cx, cy), 28, 28);
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(cx - 6, cy, cx + 6, cy);
        p.drawLine(cx, cy - 6, cx, cy + 6);
        p.setPen(Qt::black);
        p.drawText(cx + 8, cy - 8, "X0Y0");
        p.drawText(6, h - 6, Q(std::string(climb ? "Climb" : "Conv.") + (plan ? ", plan view" : ", perspective")));
    }
};

// What every assistant window has: the tool panel, the coolant options, the
// message label and the two buttons.
class AssistantDialog : public QDialog {
public:
    // Builds the common frame but does not call Show: ShowOwn is pure virtual here and the widgets
    // it fills do not exist yet. Each derived constructor therefore calls Show as its last step.
    // The logic, the queue and the settings are taken by reference and must outlive the window.
    AssistantDialog(Assistant& logic, MachineQueue& queue, ISettingsStore& settings, IMessageBox& box,
                    const char* name, const char* caption, QWidget* parent)
        : QDialog(parent), logic_(logic), queue_(queue) {
        setObjectName(name);
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        body_ = new QHBoxLayout;
        layout->addLayout(body_, 1);
        side_ = new QVBoxLayout;
        auto* side = side_;
        // The panel gets two ways to run its handlers. The first goes straight through Run; the
        // second wraps the handler in logic_.Typing as Box does, so that valueCommitted later
        // brings the commit.
        tool_ = new ToolPanelWidget(
            logic.tool, settings, box, [this](const char* n, const std::function<void()>& f) { Run(n, f); }, this,
            [this](const char* n, const std::function<void()>& f) { Run(n, [&] { logic_.Typing(f); }); });
        connect(tool_, &ToolPanelWidget::valueCommitted, this, [this] { CommitTyped(); });
        side->addWidget(tool_);
        auto* options = new QGroupBox("Options", this);
        options->setObjectName("fraOptions");
        auto* o = new QVBoxLayout(options);
        chkFlood_ = new QCheckBox("Flood", options);
        chkFlood_->setObjectName("chkFlood");
        chkMist_ = new QCheckBox("Mist", options);
        chkMist_->setObjectName("chkMist");
        o->addWidget(chkFlood_);
        o->addWidget(chkMist_);
        // toggled is also emitted when Show calls setChecked. Run ignores it then, because
        // showing_ is set.
        connect(chkFlood_, &QCheckBox::toggled, this, [this](bool on) { Run("chkFlood_Click", [&] { logic_.flood = on; }); });
        connect(chkMist_, &QCheckBox::toggled, this, [this](bool on) { Run("chkMist_Click", [&] { logic_.mist = on; }); });
        side->addWidget(options);
        side->addStretch();
        body_->addLayout(side);
        auto* bottom = new QHBoxLayout;
        MsgPath_ = new QLabel(this);
        MsgPath_->setWordWrap(true);
        // Room for two lines from the start: a long message moves nothing.
        MsgPath_->setMinimumHeight(2 * MsgPath_->fontMetrics().lineSpacing() + 4);
        MsgPath_->setObjectName("MsgPath");
        bottom->addWidget(MsgPath_, 1);
        bottom->addWidget(Button("Cancel", "butCanOP", this, [this] { reject(); }));
        butAdd2Q_ = Button("Add to Queue", "butAdd2Q", this, [this] { Add(); });
        bottom->addWidget(butAdd2Q_);
        layout->addLayout(bottom);
    }

    // Runs a handler of the logic; a failure is reported, then the state shows.
    void Run(const char* name, const std::function<void()>& f) {
        // A signal that a widget emits while Show fills it is no user action. Without this test it
        // would write to the logic and start Show again from within Show.
        if (showing_) return;
        MORV_TRACE(name);
        // Show follows even when the handler failed, since the logic may have changed in part
        // before the failure and the widgets have to match what it holds now.
        RunCommand(f);
        Show();
    }

    // A typed value committed (Return, or the box left): the checks it
    // waits for.
    void CommitTyped() {
        // Return and leaving a box both end up here, so a box that was left without an edit, or
        // was committed before, usually has nothing pending and costs no refresh.
        if (logic_.RefreshPending()) Run("CommitTyped", [&] { logic_.Commit(); });
    }

    void Show() {
        showing_ = true;
        tool_->Show();
        if (chkFlood_->isChecked() != logic_.flood) chkFlood_->setChecked(logic_.flood);
        if (chkMist_->isChecked() != logic_.mist) chkMist_->setChecked(logic_.mist);
        MsgPath_->setText(Q(logic_.msgPath));
        // Ends the red of an earlier refusal at once when something else happens before its timer
        // has run out.
        MsgPath_->setStyleSheet("");
        butAdd2Q_->setText(Q(logic_.addCaption));
        // For whoever watches the window: how many refreshes have run.
        setProperty("refreshes", logic_.Refreshes());
        ShowOwn();
        showing_ = false;
    }

protected:
    // Called from within Show while showing_ is set, so an override may set its widgets freely:
    // handlers that go through Run do nothing meanwhile.
    virtual void ShowOwn() = 0;

    QLineEdit* Box(const char* name, QWidget* parent, std::function<void(const std::string&)> onEdit) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setMaximumWidth(110);
        // A keystroke changes the value; the checks wait for the commit.
        connect(e, &QLineEdit::textEdited, this, [this, name, onEdit = std::move(onEdit)](const QString& t) {
            const std::string text = S(t);
            Run(name, [&] { logic_.Typing([&] { onEdit(text); }); });
        });
        connect(e, &QLineEdit::editingFinished, this, [this] { CommitTyped(); });
        return e;
    }
    // An option group whose clicks run f(index).
    QGroupBox* Options(const QString& caption, const QString& name, const std::vector<QString>& labels,
                       std::vector<QRadioButton*>& out, QWidget* parent, std::function<void(int)> f) {
        QGroupBox* g = OptionGroup(caption, name, labels, out, parent);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The position of a button in out is the index given to f, so the labels must be in
            // the order of the values the logic uses. clicked, unlike toggled, is not emitted when
            // a button is checked by code.
            connect(out[i], &QRadioButton::clicked, this, [this, i, f] { Run("opt_Click", [&] { f(static_cast<int>(i)); }); });
        }
        return g;
    }

    Assistant& logic_;
    QHBoxLayout* body_ = nullptr;  // the window's own frames go in front of the tool frame
    QVBoxLayout* side_ = nullptr;  // the tool frame and the options, from the top

private:
    void Add() {
        MORV_TRACE("butAdd2Q_Click");
        // Stays NotWritten when logic_.Add fails with an error. The window then remains open
        // without the red blink, as RunCommand has already dealt with the failure.
        Assistant::AddResult r = Assistant::AddResult::NotWritten;
        RunCommand([&] { r = logic_.Add(queue_); });
        // Has to come before the result is handled: Show clears the style sheet of the message
        // label, so a later call would wipe out the red set below.
        Show();
        if (r == Assistant::AddResult::Written) {
            accept();
        } else if (r == Assistant::AddResult::Refused) {
            // The refusal blinks red.
            MsgPath_->setStyleSheet("background-color: rgb(255, 0, 0);");
            // The label is the context object of the timer. If the window is closed and destroyed
            // within the 400 ms, Qt drops the call and the pointer in the lambda is not used.
            QTimer::singleShot(400, MsgPath_, [l = MsgPath_] { l->setStyleSheet(""); });
        }
    }

    MachineQueue& queue_;
    ToolPanelWidget* tool_ = nullptr;
    QCheckBox *chkFlood_ = nullptr, *chkMist_ = nullptr;
    QLabel* MsgPath_ = nullptr;
    QPushButton* butAdd2Q_ = nullptr;
    bool showing_ = false;
};

// The gear, spline and tap head windows.
class CutDialog : public AssistantDialog {
public:
    CutDialog(CutAssistant& logic, MachineQueue& queue, ISettingsStore& settings, IMessageBox& box, const char* name,
              const char* caption, const char* frame, QWidget* parent)
        : AssistantDialog(logic, queue, settings, box, name, caption, parent), cut_(logic) {
        // Null for the spline and tap head windows. The rest of the class tells the gear window
        // from the others by this pointer, which refers to the same object as cut_.
        gear_ = dynamic_cast<GearAssistant*>(&logic);
        auto* fra = new QGroupBox(frame, this);
        fra->setObjectName("fraCut");
        auto* g = new QGridLayout(fra);
        static const char* names[5] = {"txtopinput_0", "txtopinput_1", "txtopinput_2", "txtopinput_3", "txtopinput_4"};
        for (int i = 0; i < 5; ++i) {
            g->addWidget(new QLabel(CutAssistant::kCaptions[static_cast<std::size_t>(i)], fra), i, 0);
            // The call goes through the virtual SetOperationValue, so in the gear window the
            // override also copies the number of teeth and makes the calculation due.
            input_[static_cast<std::size_t>(i)] =
                Box(names[i], fra, [this, i](const std::string& t) { cut_.SetOperationValue(i, t); });
            g->addWidget(input_[static_cast<std::size_t>(i)], i, 1);
            g->addWidget(new QLabel(Q(cut_.InputUnit(CutAssistant::kCaptions[static_cast<std::size_t>(i)])), fra), i,
                         2);
        }
        // The position in the list is the passType value. The third entry has the value 2, which
        // LoadFields accepts for a gear entry and refuses for the other two operations.
        std::vector<QString> passes{"Equal Depth", "Const. Volume"};
        if (gear_) passes.push_back("C Vol (modified)");
        g->addWidget(Options(gear_ ? "Pass type          " : "Pass type", "optPT", passes, optPT_, fra,
                             [this](int i) {
                                 // The gear setter also rebuilds the pass-depth table. The other
                                 // windows have no table, so setting the field is enough.
                                 if (gear_) gear_->SetPassType(i);
                                 else cut_.passType = i;
                             }),
                     5, 0, 1, 3);
        g->addWidget(Options(gear_ ? "Cut type         " : "Cut side", "optMillingtype", {"Conv.", "Climb"},
                             optMillingtype_, fra,
                             [this](int i) {
                                 // The gear setter also returns the picture to the perspective
                                 // view.
                                 if (gear_) gear_->SetMillType(i);
                                 else cut_.millType = i;
                             }),
                     6, 0, 1, 3);
        if (gear_) {
            lstdepthtable_ = new QListWidget(fra);
            lstdepthtable_->setObjectName("lstdepthtable");
            lstdepthtable_->setMaximumWidth(110);
            // Spans rows 0 to 6, beside the five boxes and the two option groups.
            g->addWidget(lstdepthtable_, 0, 3, 7, 1);
        }
        if (!gear_) {
            body_->insertWidget(0, fra, 1);
        } else {
            // The calculator under the cut frame: its teeth box copies "Nr.
            // Teeth" above it. The setup picture under the tool.
            auto* left = new QVBoxLayout;
            left->addWidget(fra);
            left->addWidget(BuildCalculator());
            left->addStretch();
            body_->insertLayout(0, left, 1);
            picture_ = new GearSetupPicture(this);
            picture_->setObjectName("picSetup");
            // The click changes planView in the logic; the Show at the end of Run then hands the
            // new value to the picture and repaints it.
            picture_->clicked = [this] { Run("picConv_Click", [&] { gear_->TogglePlanView(); }); };
            // The last item of side_ is the stretch added by the base constructor. Inserting at
            // count() - 1 puts the picture, and then the note, above it, so the free space stays
            // at the bottom.
            side_->insertWidget(side_->count() - 1, picture_);
            auto* note = new QLabel(
                "Setup as follows: X0Y0 in-line with the front face of the gear blank and the cutter perimeter "
                "touching the OD of the blank. ",
                this);
            note->setWordWrap(true);
            side_->insertWidget(side_->count() - 1, note);
        }
        // Comes last because ShowOwn uses all the widgets built above. Within this constructor the
        // virtual call already reaches CutDialog::ShowOwn.
        Show();
    }

private:
    // Called for the gear window alone, as its handlers use gear_ without a test.
    QGroupBox* BuildCalculator() {
        auto* fra = new QGroupBox("Involute Gear Calculator", this);
        fra->setObjectName("fraCalculator");
        auto* g = new QGridLayout(fra);
        QGroupBox* pitchType = Options("Gear pitch type", "optgctype", {"Diametrical Pitch", "Module"}, optgctype_,
                                       fra, [this](int i) { gear_->SetPitchType(i); });
        // The two options in one row.
        auto* row = new QHBoxLayout;
        for (QRadioButton* b : optgctype_) row->addWidget(b);
        // A widget takes a new layout only when it has none, so the old one must go first. Qt
        // layouts do not own the widgets they arrange, so the buttons survive the deletion.
        delete pitchType->layout();
        pitchType->setLayout(row);
        g->addWidget(pitchType, 0, 0, 1, 3);
        labPitch_ = new QLabel(fra);
        g->addWidget(labPitch_, 1, 0);
        // Box runs this inside Typing, where SetPitch just notes the text. The sizes follow when
        // Return is pressed or the box is left.
        igd_dp_ = Box("igd_dp", fra, [this](const std::string& t) { gear_->SetPitch(t); });
        g->addWidget(igd_dp_, 1, 1);
        g->addWidget(new QLabel("Nr. Teeth (as entered above)", fra), 2, 0);
        igd_nt_ = Result("igd_nt", fra);
        igd_nt_->setToolTip("Copied from \"Nr. Teeth\" of \"Gear cutting\"");
        g->addWidget(igd_nt_, 2, 1);
        labOd_ = new QLabel(fra);
        labRoot_ = new QLabel(fra);
        g->addWidget(labOd_, 3, 0);
        g->addWidget(labRoot_, 4, 0);
        g->addWidget(new QLabel("Depth (current units)", fra), 5, 0);
        // Each entry pairs the address of a member with its object name and grid row, so the loop
        // fills the three members themselves. The rows 3 to 5 match the labels added above.
        for (auto [box, name, gridRow] : {std::tuple{&igd_od_, "igd_od", 3}, std::tuple{&igd_rdp_, "igd_rdp", 4},
                                          std::tuple{&igd_pd_, "igd_pd", 5}}) {
            *box = Result(name, fra);
            g->addWidget(*box, gridRow, 1);
        }
        // Puts the calculated depth into the "Depth" box of the cut frame. It goes through the
        // same setter as a typed depth, and Show then displays it.
        g->addWidget(Button("Transfer", "Command", fra, [this] { Run("Command_Click", [&] { gear_->TransferDepth(); }); }),
                     5, 2);
        return fra;
    }

    // A box the calculator fills: it looks read-only (its text can be
    // selected and copied) and the Tab key passes it by.
    QLineEdit* Result(const char* name, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setMaximumWidth(110);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
        return e;
    }

    // Copies one way, from the logic to the widgets. The part after the test for gear_ uses
    // widgets that exist in the gear window alone and are null otherwise.
    void ShowOwn() override {
        for (std::size_t i = 0; i < 5; ++i) SetText(input_[i], cut_.input[i]);
        CheckIndex(optPT_, cut_.passType);
        CheckIndex(optMillingtype_, cut_.millType);
        if (!gear_) return;
        CheckIndex(optgctype_, gear_->pitchType);
        labPitch_->setText(Q(gear_->PitchCaption()));
        labOd_->setText(Q(gear_->OutsideCaption()));
        labRoot_->setText(Q(gear_->RootCaption()));
        SetText(igd_dp_, gear_->pitch);
        SetText(igd_nt_, gear_->teethCopy);
        SetText(igd_od_, gear_->sizes.outside);
        SetText(igd_rdp_, gear_->sizes.root);
        SetText(igd_pd_, gear_->sizes.depth);
        QStringList lines;
        for (const std::string& s : gear_->depthTable) lines << Q(s);
        // The list is filled afresh at each Show, so a selection made in it does not last.
        lstdepthtable_->clear();
        lstdepthtable_->addItems(lines);
        picture_->climb = gear_->millType == 1;
        picture_->plan = gear_->planView;
        picture_->update();
    }

    CutAssistant& cut_;
    GearAssistant* gear_ = nullptr;
    std::array<QLineEdit*, 5> input_{};
    std::vector<QRadioButton*> optPT_, optMillingtype_, optgctype_;
    QLineEdit *igd_dp_ = nullptr, *igd_nt_ = nullptr, *igd_od_ = nullptr, *igd_rdp_ = nullptr, *igd_pd_ = nullptr;
    QLabel *labPitch_ = nullptr, *labOd_ = nullptr, *labRoot_ = nullptr;
    QListWidget* lstdepthtable_ = nullptr;
    GearSetupPicture* picture_ = nullptr;
};

// The window for thread milling: a table of standard threads to pick from, six number boxes, five
// option groups and the place of the thread, which is either a single point or a shape number.
class ThreadDialog : public AssistantDialog {
public:
    ThreadDialog(ThreadAssistant& logic, MachineQueue& queue, ISettingsStore& settings, IMessageBox& box,
                 QWidget* parent)
        : AssistantDialog(logic, queue, settings, box, "frmAssThread", "Thread Milling Generator", parent),
          t_(logic),
          box_(box) {
        auto* left = new QVBoxLayout;
        auto* fraGrid = new QGroupBox("Thread TPI/Pitch Tables", this);
        auto* gl = new QVBoxLayout(fraGrid);
        grid_ = new QTableWidget(fraGrid);
        grid_->setObjectName("MSFlexGrid");
        grid_->setColumnCount(5);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        grid_->setMinimumHeight(180);
        // The row number goes to PickRow as it is. It fits the logic's table because ShowOwn fills
        // the grid in the order of table.rows and sorting is not switched on; a sorted grid would
        // pick the wrong thread.
        connect(grid_, &QTableWidget::cellClicked, this,
                [this](int row, int) { Run("MSFlexGrid_Click", [&] { t_.PickRow(row); }); });
        gl->addWidget(grid_);
        left->addWidget(fraGrid);

        auto* fra = new QGroupBox("Thread Milling", this);
        auto* g = new QGridLayout(fra);
        static const char* names[6] = {"txtopinput_0", "txtopinput_1", "txtopinput_2",
                                       "txtopinput_3", "txtopinput_4", "txtopinput_5"};
        const char* captions[6] = {"TPI/Pitch", "Major Dia.", "Minor Dia.", "Depth", "Nr. Passes ", "Cutter Width"};
        for (int i = 0; i < 6; ++i) {
            auto* l = new QLabel(captions[i], fra);
            // This caption is kept because ShowOwn changes it with the thread unit; the other five
            // stay as built.
            if (i == 0) labPitch_ = l;
            g->addWidget(l, i, 0);
            input_[static_cast<std::size_t>(i)] =
                Box(names[i], fra, [this, i](const std::string& text) { t_.SetOperationValue(i, text); });
            g->addWidget(input_[static_cast<std::size_t>(i)], i, 1);
            units_[static_cast<std::size_t>(i)] = new QLabel(Q(t_.InputUnit(captions[i])), fra);
            g->addWidget(units_[static_cast<std::size_t>(i)], i, 2);
        }
        // Replaces the unit text set in the loop, since box 4 is a count of passes and not a
        // length.
        units_[4]->setText("(at full depth)");
        auto* opts = new QGridLayout;
        opts->addWidget(Options("Thread Units", "optThreadType", {"Inch", "Metric"}, optThreadType_, fra,
                                [this](int i) {
                                    // Both calls run inside Run, so a message about the table
                                    // comes up before Show refills the grid. If SetUnits fails,
                                    // ReportTable is skipped.
                                    t_.SetUnits(i);
                                    ReportTable();
                                }),
                        0, 0);
        opts->addWidget(Options("Type", "optThreadSide", {"Internal", "External"}, optThreadSide_, fra,
                                [this](int i) { t_.SetSide(i); }),
                        0, 1);
        opts->addWidget(Options("Hand", "optThreadHand", {"Right", "Left"}, optThreadHand_, fra,
                                [this](int i) { t_.hand = i; }),
                        1, 0);
        opts->addWidget(Options("Cut Direction", "optMillingtype", {"Conv.", "Climb"}, optMillingtype_, fra,
                                [this](int i) { t_.millType = i; }),
                        1, 1);
        opts->addWidget(Options("Location", "optThreadLoc", {"Single position", "Shape based"}, optThreadLoc_, fra,
                                [this](int i) { t_.SetLocation(i); }),
                        2, 0);
        frasingle_ = new QGroupBox("XY Center Point", fra);
        frasingle_->setObjectName("frasingle");
        auto* s = new QGridLayout(frasingle_);
        s->addWidget(new QLabel("X", frasingle_), 0, 0);
        // singleX is a plain field without a setter, so the lambda calls Touch itself, as
        // SetOperationValue does in the cut assistants. The same holds for singleY and shapeNr.
        txtSingleX_ = Box("txtSingleX", frasingle_, [this](const std::string& text) { t_.singleX = text; t_.Touch(); });
        s->addWidget(txtSingleX_, 0, 1);
        s->addWidget(new QLabel("Y", frasingle_), 1, 0);
        txtSingleY_ = Box("txtSingleY", frasingle_, [this](const std::string& text) { t_.singleY = text; t_.Touch(); });
        s->addWidget(txtSingleY_, 1, 1);
        for (int row = 0; row < 2; ++row) s->addWidget(new QLabel(Q(t_.InputUnit("Depth")), frasingle_), row, 2);
        fraShape_ = new QGroupBox("Shape Nr.", fra);
        fraShape_->setObjectName("fraShape");
        auto* sh = new QHBoxLayout(fraShape_);
        txtTMShape_ = Box("txtTMShape", fraShape_, [this](const std::string& text) { t_.shapeNr = text; t_.Touch(); });
        sh->addWidget(txtTMShape_);
        auto* place = new QVBoxLayout;
        place->addWidget(frasingle_);
        place->addWidget(fraShape_);
        // Both frames share one grid cell, stacked. ShowOwn makes the one visible that fits the
        // chosen location.
        opts->addLayout(place, 2, 1);
        g->addLayout(opts, 0, 4, 6, 1);
        left->addWidget(fra);
        body_->insertLayout(0, left, 1);
        Show();
    }

    // The table's problems, said once after it was read.
    void ReportTable() {
        // An empty text means there is nothing to report. Called when the user changes the unit,
        // and once by OpenAssistant for the table read while loading.
        if (t_.tableProblem.empty()) return;
        box_.Show(t_.tableProblem, "Thread tables", mb::OKOnly | mb::Exclamation);
    }

private:
    void ShowOwn() override {
        for (std::size_t i = 0; i < 6; ++i) SetText(input_[i], t_.input[i]);
        // Units below 0 mean that neither inch nor metric is chosen. The caption then names both
        // kinds of pitch, and the unit labels beside the first three boxes stay empty.
        labPitch_->setText(Q(t_.units < 0 ? "TPI/Pitch" : t_.PitchCaption()));
        // The table's values are in the thread's unit; a pitch in mm, TPI a count.
        const QString threadUnit = t_.units == 1 ? "mm" : t_.units == 0 ? "in" : "";
        units_[0]->setText(t_.units == 1 ? "mm" : "");
        units_[1]->setText(threadUnit);
        units_[2]->setText(threadUnit);
        CheckIndex(optThreadType_, t_.units);
        CheckIndex(optThreadSide_, t_.side);
        CheckIndex(optThreadHand_, t_.hand);
        CheckIndex(optMillingtype_, t_.millType);
        CheckIndex(optThreadLoc_, t_.location);
        frasingle_->setVisible(t_.location == 0);
        fraShape_->setVisible(t_.location == 1);
        SetText(txtSingleX_, t_.singleX);
        SetText(txtSingleY_, t_.singleY);
        SetText(txtTMShape_, t_.shapeNr);
        // The grid is refilled when the unit or the number of rows has changed, not at each Show.
        // Otherwise every keystroke in a box would clear the picked row and build all the cells
        // again.
        if (shownUnits_ != t_.units || grid_->rowCount() != static_cast<int>(t_.table.rows.size())) {
            shownUnits_ = t_.units;
            // clear() removes the header texts along with the cells, so both headers are set again
            // below.
            grid_->clear();
            grid_->setColumnCount(5);
            grid_->setHorizontalHeaderLabels(
                {"Type", Q(t_.PitchCaption()), "Major Dia.", " Minor ext.", "Minor int."});
            grid_->setRowCount(static_cast<int>(t_.table.rows.size()));
            QStringList threads;
            for (std::size_t r = 0; r < t_.table.rows.size(); ++r) {
                const ThreadRow& row = t_.table.rows[r];
                threads << Q(row.thread);
                // The order must match the horizontal header labels above.
                const std::string* cells[5] = {&row.type, &row.pitch, &row.major, &row.minorExt, &row.minorInt};
                for (int c = 0; c < 5; ++c) {
                    auto* item = new QTableWidgetItem(Q(*cells[c]));
                    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                    // The grid takes ownership of the item, so nothing here deletes it.
                    grid_->setItem(static_cast<int>(r), c, item);
                }
            }
            // The designation is the fixed first column.
            grid_->setVerticalHeaderLabels(threads);
        }
    }

    ThreadAssistant& t_;
    IMessageBox& box_;
    QTableWidget* grid_ = nullptr;
    // The unit the grid was last filled for. It starts at -2, which differs from the -1 to 1 range
    // ShowOwn distinguishes, so the first Show sets the headers even when the table has no rows.
    int shownUnits_ = -2;
    QLabel* labPitch_ = nullptr;
    std::array<QLineEdit*, 6> input_{};
    std::array<QLabel*, 6> units_{};
    std::vector<QRadioButton*> optThreadType_, optThreadSide_, optThreadHand_, optMillingtype_, optThreadLoc_;
    QGroupBox *frasingle_ = nullptr, *fraShape_ = nullptr;
    QLineEdit *txtSingleX_ = nullptr, *txtSingleY_ = nullptr, *txtTMShape_ = nullptr;
};

}  // namespace

// Returns false just for an operation that has no assistant here. True means the operation was
// recognised, even if loading failed or the user cancelled, so it does not tell whether an entry
// was written.
bool OpenAssistant(int op, bool reEdit, MachineQueue& queue, ISettingsStore& settings, const ToolLibrary& lib,
                   EditingChoices& choices, IMessageBox& box, const std::string& programDir, QWidget* parent) {
    MORV_TRACE("OpenAssistant");
    // Declared before dialog and therefore destroyed after it, which matters because the window
    // holds references into the logic.
    std::unique_ptr<Assistant> logic;
    std::unique_ptr<AssistantDialog> dialog;
    if (op == opThreadMill) {
        auto t = std::make_unique<ThreadAssistant>(settings, lib, choices, programDir,
#ifdef MORV_BUILD_BIN_DIR
                                                   MORV_BUILD_BIN_DIR
#else
                                                   ""
#endif
        );
        logic = std::move(t);
    } else if (op == opGearCut) {
        logic = std::make_unique<GearAssistant>(settings, lib, choices);
    } else if (op == opTapHead || op == opSpline) {
        logic = std::make_unique<CutAssistant>(settings, lib, choices, op);
    } else {
        return false;
    }
    // Load and re-edit run before the window shows; a failure leaves it unopened.
    const bool loaded = RunCommand([&] {
        // Open comes first to set up the starting values; LoadEntry then puts those of the
        // highlighted entry over them. In the other order Open could undo what was loaded.
        logic->Open();
        if (reEdit) {
            // Tested before the index is used on MQ. Fail throws inside RunCommand, so loaded
            // becomes false and no window is built.
            if (MQList.index < 0 || MQList.index >= kQueueSize) Fail(err::SubscriptOutOfRange, "No queue entry is highlighted");
            logic->LoadEntry(MQ[static_cast<std::size_t>(MQList.index)]);
        }
    });
    if (!loaded) return true;
    if (auto* t = dynamic_cast<ThreadAssistant*>(logic.get())) {
        auto* d = new ThreadDialog(*t, queue, settings, box, parent);
        // The pointer owns the window before ReportTable may show its message, which therefore
        // appears ahead of the window itself.
        dialog.reset(d);
        d->ReportTable();
    } else {
        // The cast holds because the logic created above is either a ThreadAssistant, handled in
        // the other branch, or a CutAssistant or a class derived from it.
        auto* c = static_cast<CutAssistant*>(logic.get());
        if (op == opGearCut)
            dialog = std::make_unique<CutDialog>(*c, queue, settings, box, "frmAssGear", "Gear Cutting Generator",
                                                 "Gear cutting", parent);
        else if (op == opTapHead)
            dialog = std::make_unique<CutDialog>(*c, queue, settings, box, "frmAssTap", "Tap Head Cutting Generator",
                                                 "Tapping Head", parent);
        else
            dialog = std::make_unique<CutDialog>(*c, queue, settings, box, "frmAssSpline", "Spline Generator",
                                                 "Spline cutting", parent);
    }
    CompactLayouts(dialog.get());
    // Return commits the value typed in a box, and nothing more: no button
    // of the window is pressed by it.
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) b->setAutoDefault(false);
    // Blocks until the window is accepted or rejected, so the local logic and the references
    // passed in stay valid for as long as the window is in use.
    dialog->exec();
    return true;
}

}  // namespace morv
