/*
 * Builds the settings dialog and moves values between its controls and model_, the staged copy of
 * the settings. The constructor makes the pages, loads the model and fills the controls through
 * ShowValues; Gather later carries the controls back into the staged values before a save, a unit
 * change or a tolerance default. Colours take another path: their buttons write straight into the
 * staged values. OK and Apply both save through UpdReg, which tells the host once the model has
 * accepted the values, while Cancel leaves without saving.
 */
#include "mainwin/qt/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "platform/color_chooser.h"
#include "platform/message_box.h"

namespace morv {

namespace {

constexpr const char* kTitle = "Settings";

// A caption that wraps and ticks its check box when clicked.
class CheckCaption : public QLabel {
public:
    CheckCaption(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // click() is used rather than setChecked() so that the box also emits clicked(), as if it
        // had been pressed itself.
        if (e->button() == Qt::LeftButton && box_->isEnabled()) box_->click();
    }

private:
    // Not owned: the box and this caption are both children of the page.
    QCheckBox* box_;
};

// A check box with a long caption that wraps beside it.
QCheckBox* WrappedCheck(const QString& caption, const char* name, QWidget* parent, QBoxLayout* into) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    // The box itself has no text, so the caption is given to it as its accessible name.
    box->setAccessibleName(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(new CheckCaption(caption, box, parent), 1);
    into->addLayout(row);
    return box;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    // The object name does more than label the control: UpdReg finds the box of a refused value by
    // it.
    e->setObjectName(name);
    return e;
}

QCheckBox* Check(const QString& caption, const QString& name, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QString ColourStyle(int32_t c) {
    // Red sits in the lowest byte, then green, then blue: 255 gives rgb(255, 0, 0) and 16711680
    // (0xFF0000) gives rgb(0, 0, 255).
    return QString("background-color: rgb(%1, %2, %3); border: 1px solid gray;")
        .arg(c & 0xFF)
        .arg((c >> 8) & 0xFF)
        .arg((c >> 16) & 0xFF);
}

// The text boxes show line breaks as "\n"; the store keeps CR LF.
QString BlockShown(const std::string& stored) {
    QString t = Q(stored);
    // The pairs go first. Were lone CRs replaced before them, "a\r\nb" would become "a\n\nb" and
    // show an extra blank line.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}
std::string BlockStored(const QString& shown) {
    QString t = shown;
    // Expects bare "\n" breaks, as QPlainTextEdit hands them out; a CR LF already in the text
    // would gain a second CR. A lone CR that BlockShown turned into a line break is therefore
    // stored as CR LF.
    t.replace("\n", "\r\n");
    return S(t);
}

// Calls onClick with the button's position in the group. clicked() comes from a press and not from
// setChecked(), so ShowValues can fill the groups without setting off the handlers.
void Connect(const std::vector<QRadioButton*>& group, QObject* owner, std::function<void(int)> onClick) {
    for (std::size_t i = 0; i < group.size(); ++i)
        QObject::connect(group[i], &QRadioButton::clicked, owner, [onClick, i] { onClick(static_cast<int>(i)); });
}

}  // namespace

SettingsDialog::SettingsDialog(ISettingsStore& settings, IMessageBox& box, IColorChooser& colours, ISettingsDialogHost& host,
                               QWidget* parent)
    : QDialog(parent), box_(box), colours_(colours), host_(host),
      model_(settings) {
    setObjectName("frmOptions");
    setWindowTitle(kTitle);
    setModal(true);

    tabOption = new QTabWidget(this);
    tabOption->setObjectName("tabOption");
    // Every page's tab in sight: the dialog is as wide as the nine tabs.
    tabOption->setUsesScrollButtons(false);
    tabOption->setElideMode(Qt::ElideNone);
    // The order here must follow both kSettingsPageNames and the sp... page numbers, because tabs
    // are named, selected and disabled by index.
    QWidget* pages[kSettingsPages] = {SetupPage(),  InterfacePage(), GcodePage(),     ColorsPage(),  DxfPage(),
                                      RotaryPage(), MiscPage(),      FeedSpeedPage(), BackPlotPage()};
    for (int i = 0; i < kSettingsPages; ++i) tabOption->addTab(pages[i], kSettingsPageNames[i]);
    // The feed and speed classes are not edited here yet.
    tabOption->setTabEnabled(spFeedSpeed, false);

    cmdOK = Button("OK", "cmdOK", this, [this] { AcceptSettings(); });
    auto* cmdCancel = Button("Cancel", "cmdCancel", this, [this] { CancelSettings(); });
    auto* cmdApply = Button("Apply", "cmdApply", this, [this] { ApplySettings(); });
    for (QPushButton* b : {cmdOK, cmdCancel, cmdApply}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // box would then press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* all = new QVBoxLayout(this);
    all->addWidget(tabOption, 1);
    all->addLayout(ButtonRow({}, {cmdOK, cmdCancel, cmdApply}));

    // The pages already exist at this point, and their colour buttons refer to the arrays inside
    // model_.Values(); loading has to fill those same arrays, and ShowValues then paints the
    // buttons.
    RunCommand([&] { model_.Load(); });
    ShowValues();
    tabOption->setCurrentIndex(spSetup);
    // Load problems are reported after the controls are filled, from within the constructor, so
    // the message comes up before the dialog is run.
    const std::string problems = model_.LoadProblemText();
    if (!problems.empty()) box_.Show(problems, kTitle, mb::OKOnly | mb::Exclamation);
}

// ---- pages ----

QWidget* SettingsDialog::SetupPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    // The position of a choice is the value stored: Gather takes the checked index as
    // v.controller. Reordering the captions would change the meaning of settings already saved.
    row->addWidget(OptionGroup("Controller", "optController",
                               {"Mach3/4", "LinuxCNC (EMC)", "Generic (NIST standard)", "GBRL"}, optController,
                               page),
                   0, Qt::AlignTop);
    row->addWidget(OptionGroup("Units", "Option1", {"Metric", "Inch"}, unitOptions, page), 0, Qt::AlignTop);
    row->addStretch();
    // Index 0 must remain Metric, since ChooseUnit and ShowValues both rely on it.
    Connect(unitOptions, this, [this](int i) { ChooseUnit(i); });
    return page;
}

QWidget* SettingsDialog::InterfacePage() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(OptionGroup("Machine Queue description", "optMQdesc",
                               {"Operation with Shape and Tool number",
                                "Description as entered (Operation, Shape and Tool if left blank)"},
                               optMQdesc, page));
    auto* reload = new QGroupBox(page);
    auto* reloadCol = new QVBoxLayout(reload);
    chkreload = Check("Load previous Morv program at startup", "chkreload", reload);
    // Runs on the user's click only; ShowValues calls ReloadSwitched itself after setting the box.
    connect(chkreload, &QCheckBox::clicked, this, [this] { ReloadSwitched(); });
    reloadCol->addWidget(chkreload);
    auto* choice = new QButtonGroup(reload);
    const char* captions[2] = {"Prompt for choice (SHIFT at startup = NO)", "Always (SHIFT at startup = Never)"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(captions[i], reload);
        b->setObjectName(QString("optreload_%1").arg(i));
        choice->addButton(b, i);
        auto* indent = new QHBoxLayout;
        indent->addSpacing(20);
        indent->addWidget(b);
        reloadCol->addLayout(indent);
        // Filled in caption order, so index 1 is "Always", which Gather stores as reloadChoice 1.
        optreload.push_back(b);
    }
    col->addWidget(reload);
    auto* label = new QLabel("Fully qualified path and file name for interface with the machine controller.", page);
    label->setWordWrap(true);
    col->addWidget(label);
    machinePathBox = Edit("Text1", page);
    col->addWidget(machinePathBox);
    col->addStretch();
    return page;
}

QWidget* SettingsDialog::GcodePage() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(new QLabel("Custom Gcode blocks:", page));
    auto* grid = new QGridLayout;
    const char* captions[4] = {"Program Start", "Program End", "Queue Entry Start", "Queue Entry End"};
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(new QLabel(captions[i], page));
        txtGblock[i] = new QPlainTextEdit(page);
        txtGblock[i]->setObjectName(QString("txtGblock_%1").arg(i));
        txtGblock[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        txtGblock[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
        txtGblock[i]->setMinimumHeight(70);
        cell->addWidget(txtGblock[i]);
        // Blocks 0 and 1 fill the top row, 2 and 3 the second: i = 3 lands in row 1, column 1. The
        // index is also the one used in gblock, so the captions must keep this order.
        grid->addLayout(cell, i < 2 ? 0 : 1, i % 2);
    }
    chkhomebefore = Check("Move to X0 Y0 (A0)", "chkhomebefore", page);
    chkhomebefore->setToolTip("A home move at the start of each queue entry");
    chkhomeafter = Check("Move to X0 Y0 (A0)", "chkhomeafter", page);
    chkhomeafter->setToolTip("A home move at the end of each queue entry");
    grid->addWidget(chkhomebefore, 2, 0);
    grid->addWidget(chkhomeafter, 2, 1);
    col->addLayout(grid, 1);
    auto* modes = new QHBoxLayout;
    // The first button of each pair stands for true in the staged values: Absolute sets absIJ, G98
    // sets canG98.
    modes->addWidget(OptionGroup("Arc IJ mode", "Option2", {"Absolute", "Incremental"}, arcModeOptions, page));
    modes->addWidget(OptionGroup("Can Cycle Retract", "Option3", {"G98", "G99"}, cycleRetractOptions, page));
    modes->addStretch();
    col->addLayout(modes);
    return page;
}

QPushButton* SettingsDialog::ColourButton(const QString& name, int32_t& colour, const char* caption) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setFixedSize(48, 24);
    b->setAutoDefault(false);
    b->setAccessibleName(caption);
    // The handler keeps a reference to the colour and a bare pointer to the caption, so both must
    // live as long as the button. The callers pass elements of the staged values, and captions
    // from key tables or string literals.
    connect(b, &QPushButton::clicked, this, [this, b, &colour, caption] { ChooseColour(b, colour, caption); });
    // Listed so that ShowColours can repaint the button when its colour changes other than through
    // a click on it.
    colourButtons_.emplace_back(b, &colour);
    return b;
}

QWidget* SettingsDialog::ColourPage(const ColourKey* keys, int32_t* colours, int count,
                                    const std::function<QString(int)>& buttonName, const char* labelName,
                                    const char* defaultName, void (SettingsDialog::*onDefault)()) {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    // Rounded up, so that an odd count puts the extra entry in the left half. The grid fills
    // downwards: with 10 colours there are 5 rows, and i = 7 goes to row 2 with its button in grid
    // column 2 and its label in column 3.
    const int rows = (count + 1) / 2;
    for (int i = 0; i < count; ++i) {
        const char* caption = keys[i].caption;
        grid->addWidget(ColourButton(buttonName(i), colours[i], caption), i % rows, (i / rows) * 2);
        auto* label = new QLabel(caption, page);
        // A null labelName leaves the labels without object names, as the view colours page does.
        if (labelName) label->setObjectName(QString("%1_%2").arg(labelName).arg(i));
        grid->addWidget(label, i % rows, (i / rows) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    col->addLayout(grid);
    auto* def = Button("Default Colors", defaultName, page, [this, onDefault] { (this->*onDefault)(); });
    def->setAutoDefault(false);
    col->addLayout(ButtonRow({def}, {}));
    col->addStretch();
    return page;
}

QWidget* SettingsDialog::ColorsPage() {
    // The count must not exceed the length of either array, as ColourPage walks keys and colours
    // in parallel. Object names start at one here, Command1 to Command10, but at zero on the back
    // plot page.
    return ColourPage(
        kViewColourKeys.data(), model_.Values().viewColour.data(), 10,
        [](int i) { return QString("Command%1").arg(i + 1); }, nullptr, "butDefaultColors",
        &SettingsDialog::DefaultViewColours);
}

QWidget* SettingsDialog::DxfPage() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(new QLabel("Tolerance for discriminating open and closed chains", page));
    txtDXFCOU = Edit("txtDXFCOU", page);
    txtDXFCOU->setMaximumWidth(160);
    auto* def = Button("Default", "butDXFDefault", page, [this] { DefaultDxfSettings(); });
    def->setAutoDefault(false);
    col->addLayout(ButtonRow({txtDXFCOU, def}, {}));
    auto* hint = new QLabel("Recomendation is to set a tolerance of around 0.0003 for inch or 0.01 for metric.", page);
    hint->setWordWrap(true);
    col->addWidget(hint);
    col->addSpacing(8);
    chkDXFjoin = WrappedCheck(
        "For elements that do not meet but are within tolerance, join them by adjusting the next elements start "
        "coordinate to match the current elements end coordinate. Unchecking this option will cause a new element "
        "to be added that joins the two elements together.",
        "chkDXFjoin", page, col);
    chkDXFremove = WrappedCheck(
        "Remove elements equal or smaller than tolerance during import by setting the start point of the next "
        "element to the start point of the removed element.",
        "chkDXFremove", page, col);
    col->addStretch();
    return page;
}

QWidget* SettingsDialog::RotaryPage() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    auto* setups = new QHBoxLayout;
    // The group is exclusive by default, which makes the six checkable push buttons behave like
    // radio buttons: checking one releases the last.
    auto* group = new QButtonGroup(page);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(kRotarySetupCaptions[i], page);
        b->setObjectName(QString("opt4thsetup_%1").arg(i));
        b->setCheckable(true);
        b->setAutoDefault(false);
        group->addButton(b, i);
        connect(b, &QPushButton::clicked, this, [this, i] { ChooseRotarySetup(i); });
        setups->addWidget(b);
        opt4thsetup.push_back(b);
    }
    setups->addStretch();
    col->addLayout(setups);
    labRotdesc = new QLabel(page);
    labRotdesc->setObjectName("labRotdesc");
    labRotdesc->setWordWrap(true);
    labRotdesc->setFrameShape(QFrame::StyledPanel);
    labRotdesc->setMargin(6);
    labRotdesc->setMinimumHeight(70);
    labRotdesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(labRotdesc);
    auto* row = new QHBoxLayout;
    row->addWidget(OptionGroup("Rotation Direction", "opt4thRot", {"CW - Clockwise", "CCW - CounterCW"}, opt4thRot,
                               page),
                   0, Qt::AlignTop);
    // The index is not used by the handler; it reads the direction from the buttons again through
    // ChooseRotarySetup.
    Connect(opt4thRot, this, [this](int i) { ChooseRotaryDirection(i); });
    auto* arcs = new QGroupBox("Arc conversion", page);
    auto* form = new QFormLayout(arcs);
    txtMaxAngle = Edit("txtMaxAngle", arcs);
    txtMaxLen = Edit("txtMaxLen", arcs);
    form->addRow("Max Angle", txtMaxAngle);
    form->addRow("Max Length", txtMaxLen);
    row->addWidget(arcs, 0, Qt::AlignTop);
    row->addStretch();
    col->addLayout(row);
    col->addStretch();
    return page;
}

QWidget* SettingsDialog::MiscPage() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    auto* frame = new QGroupBox(page);
    auto* inner = new QVBoxLayout(frame);
    chkLaunch = Check("Enable CAD program launch button on DXF import screen", "chkLaunch", frame);
    connect(chkLaunch, &QCheckBox::clicked, this, [this] { LaunchSwitched(); });
    inner->addWidget(chkLaunch);
    auto* form = new QFormLayout;
    txtLaunchbutname = Edit("txtLaunchbutname", frame);
    txtLaunchprogpath = Edit("txtLaunchprogpath", frame);
    // Both boxes start disabled to match the unchecked box; LaunchSwitched sets them again once
    // the stored value is shown.
    txtLaunchbutname->setEnabled(false);
    txtLaunchprogpath->setEnabled(false);
    form->addRow("Name", txtLaunchbutname);
    form->addRow("Path", txtLaunchprogpath);
    inner->addLayout(form);
    col->addWidget(frame);
    col->addStretch();
    return page;
}

QWidget* SettingsDialog::FeedSpeedPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    // A reference to the staged values, not a copy: the colour buttons made below keep pointing
    // into it after this method returns.
    SettingsValues& v = model_.Values();
    struct Column {
        const char* caption;
        const char* box;
        const char* button;
        std::array<QLineEdit*, 7>& edits;
        std::array<int32_t, 7>& colours;
    };
    // The two columns differ only in their names and in the arrays they fill. The page must be
    // built even while its tab is disabled, because ShowValues and Gather go through all these
    // boxes.
    Column columns[2] = {{"Feed Adjustment Percent", "txtfeedpct", "butfeedcolor", txtfeedpct, v.feedColour},
                         {"Speed Adjustment Percent", "txtspeedpct", "butspeedcolor", txtspeedpct, v.speedColour}};
    for (Column& c : columns) {
        auto* frame = new QGroupBox(c.caption, page);
        auto* grid = new QGridLayout(frame);
        for (int i = 0; i < 7; ++i) {
            c.edits[i] = Edit("", frame);
            c.edits[i]->setObjectName(QString("%1_%2").arg(c.box).arg(i));
            c.edits[i]->setMaximumWidth(60);
            grid->addWidget(c.edits[i], i, 0);
            grid->addWidget(ColourButton(QString("%1_%2").arg(c.button).arg(i), c.colours[i], c.caption), i, 1);
        }
        row->addWidget(frame, 0, Qt::AlignTop);
    }
    row->addStretch();
    return page;
}

QWidget* SettingsDialog::BackPlotPage() {
    return ColourPage(
        kBackPlotColourKeys.data(), model_.Values().backPlotColour.data(), 8,
        [](int i) { return QString("butBPcolor_%1").arg(i); }, "Label2", "butBPDefaultColors",
        &SettingsDialog::DefaultBackPlotColours);
}

// ---- controls and the staged copy ----

void SettingsDialog::Gather() {
    // Copies the controls into the staged values, leaving the unit and the colours alone. Nothing
    // is checked here: numbers are taken as typed, and model_.Save() may refuse them later.
    SettingsValues& v = model_.Values();
    v.controller = CheckedIndex(optController);
    // The unit is the model's own: ChooseUnit stages it with its
    // conversions.
    v.mqDesc = CheckedIndex(optMQdesc) == 1 ? 1 : 0;
    // The choice beneath is stored even when this box is off, so it is still there when the box is
    // ticked again.
    v.reload = chkreload->isChecked();
    v.reloadChoice = CheckedIndex(optreload) == 1 ? 1 : 0;
    v.machPath = S(machinePathBox->text());
    v.absIJ = CheckedIndex(arcModeOptions) == 0;
    v.canG98 = CheckedIndex(cycleRetractOptions) == 0;
    v.homeStart = chkhomebefore->isChecked();
    v.homeEnd = chkhomeafter->isChecked();
    for (int i = 0; i < 4; ++i) v.gblock[i] = BlockStored(txtGblock[i]->toPlainText());
    v.dxfCou = S(txtDXFCOU->text());
    v.dxfRemove = chkDXFremove->isChecked();
    v.dxfJoin = chkDXFjoin->isChecked();
    // With no setup button checked, the staged rotSetup keeps its value.
    for (int i = 0; i < 6; ++i)
        if (opt4thsetup[i]->isChecked()) v.rotSetup = i;
    v.maxAngle = S(txtMaxAngle->text());
    v.maxLen = S(txtMaxLen->text());
    v.rotDir = CheckedIndex(opt4thRot) == 1 ? 1 : 0;
    v.cadBut = chkLaunch->isChecked();
    v.cadName = S(txtLaunchbutname->text());
    v.cadPath = S(txtLaunchprogpath->text());
    for (int i = 0; i < 7; ++i) {
        v.feedPct[i] = S(txtfeedpct[i]->text());
        v.speedPct[i] = S(txtspeedpct[i]->text());
    }
}

void SettingsDialog::ShowValues() {
    // The reverse of Gather, plus the unit and the colours. Setting a control does not emit
    // clicked(), so whatever depends on one is refreshed by explicit calls: ReloadSwitched,
    // LaunchSwitched and ChooseRotarySetup.
    const SettingsValues& v = model_.Values();
    CheckIndex(optController, v.controller);
    CheckIndex(unitOptions, v.metric ? 0 : 1);
    CheckIndex(optMQdesc, v.mqDesc);
    chkreload->setChecked(v.reload);
    CheckIndex(optreload, v.reloadChoice);
    ReloadSwitched();
    machinePathBox->setText(Q(v.machPath));
    CheckIndex(arcModeOptions, v.absIJ ? 0 : 1);
    CheckIndex(cycleRetractOptions, v.canG98 ? 0 : 1);
    chkhomebefore->setChecked(v.homeStart);
    chkhomeafter->setChecked(v.homeEnd);
    for (int i = 0; i < 4; ++i) txtGblock[i]->setPlainText(BlockShown(v.gblock[i]));
    txtDXFCOU->setText(Q(v.dxfCou));
    chkDXFremove->setChecked(v.dxfRemove);
    chkDXFjoin->setChecked(v.dxfJoin);
    // rotSetup indexes the six buttons directly, so it has to be within 0 to 5 by now.
    opt4thsetup[v.rotSetup]->setChecked(true);
    CheckIndex(opt4thRot, v.rotDir);
    txtMaxAngle->setText(Q(v.maxAngle));
    txtMaxLen->setText(Q(v.maxLen));
    chkLaunch->setChecked(v.cadBut);
    LaunchSwitched();
    txtLaunchbutname->setText(Q(v.cadName));
    txtLaunchprogpath->setText(Q(v.cadPath));
    for (int i = 0; i < 7; ++i) {
        txtfeedpct[i]->setText(Q(v.feedPct[i]));
        txtspeedpct[i]->setText(Q(v.speedPct[i]));
    }
    ShowColours();
    // Must come after opt4thRot is set, because the description is chosen by setup and direction
    // together.
    ChooseRotarySetup(v.rotSetup);
}

void SettingsDialog::ShowColours() {
    // Reads each colour through its stored pointer, so the buttons show the staged values as they
    // are now, saved or not.
    for (auto& [button, colour] : colourButtons_) button->setStyleSheet(ColourStyle(*colour));
}

// ---- handlers ----

bool SettingsDialog::UpdReg() {
    // Stays false unless the model accepts the values, so that a refusal keeps the dialog open in
    // AcceptSettings.
    bool saved = false;
    RunCommand([&] {
        Gather();
        // Save returns a refusal naming the page and the box at fault, or nothing when the values
        // were stored.
        if (auto refused = model_.Save()) {
            box_.Show(refused->message, kTitle, mb::OKOnly | mb::Exclamation);
            // The page is brought forward before the focus is set, as the box may be on a hidden
            // tab. It is looked up by object name; if no line edit has that name, only the page
            // changes.
            tabOption->setCurrentIndex(refused->page);
            if (auto* w = findChild<QLineEdit*>(Q(refused->box))) {
                w->setFocus();
                w->selectAll();
            }
            return;
        }
        saved = true;
        // Called after the save because the main window refreshes its captions and constraint
        // values from the stored unit.
        host_.SettingsApplied();
    });
    return saved;
}

void SettingsDialog::AcceptSettings() {
    MORV_TRACE("cmdOK_Click");
    // On a refusal nothing further happens: the dialog stays open with the message given and the
    // box selected.
    if (!UpdReg()) return;
    model_.RestoreHelp();
    host_.RestartShapeTimer();
    QDialog::accept();
}

void SettingsDialog::ApplySettings() {
    MORV_TRACE("cmdApply_Click");
    // The dialog remains open, so the help is not restored here as it is by OK and Cancel.
    if (UpdReg()) host_.RestartShapeTimer();
}

void SettingsDialog::CancelSettings() {
    MORV_TRACE("cmdCancel_Click");
    // Only changes since the last Apply are dropped; what Apply saved stays saved.
    model_.RestoreHelp();
    host_.RestartShapeTimer();
    // The base class is named on purpose: reject() is overridden to call this method, and an
    // unqualified call would recurse without end.
    QDialog::reject();
}

// Escape and the window's close button arrive here, so they do the same clean-up as Cancel.
void SettingsDialog::reject() { CancelSettings(); }

void SettingsDialog::ChooseUnit(int index) {
    RunCommand([&] {
        // Takes in what has been typed first, so that the model works on the text in the boxes and
        // not on older staged values.
        Gather();
        model_.ChooseUnit(index == 0);
        // Only the tolerance and the maximum arc length are written back to their boxes. The new
        // unit itself is merely staged until OK or Apply.
        txtDXFCOU->setText(Q(model_.Values().dxfCou));
        txtMaxLen->setText(Q(model_.Values().maxLen));
    });
}

void SettingsDialog::ReloadSwitched() {
    for (QRadioButton* b : optreload) b->setEnabled(chkreload->isChecked());
}

void SettingsDialog::LaunchSwitched() {
    // Disabling a box keeps its text, and Gather still stores it, so the name and path survive
    // switching the button off.
    txtLaunchbutname->setEnabled(chkLaunch->isChecked());
    txtLaunchprogpath->setEnabled(chkLaunch->isChecked());
}

void SettingsDialog::DefaultDxfSettings() {
    // Must run before the default is set: Gather copies the box into dxfCou and would otherwise
    // overwrite the default with the old text.
    Gather();
    model_.DefaultTolerance();
    txtDXFCOU->setText(Q(model_.Values().dxfCou));
}

void SettingsDialog::ChooseColour(QPushButton* button, int32_t& colour, const char* caption) {
    // colour refers to the staged value, so a new choice shows on the button at once but reaches
    // the store only with the next save.
    RunCommand([&] {
        MORV_TRACE("ChooseColour");
        // A cancelled choice keeps the colour.
        if (auto chosen = colours_.Choose(colour, caption)) colour = *chosen;
        button->setStyleSheet(ColourStyle(colour));
    });
}

void SettingsDialog::DefaultViewColours() {
    RunCommand([&] { model_.DefaultViewColours(); });
    // The model changes the values without knowing the buttons, so they are repainted here.
    ShowColours();
}

void SettingsDialog::DefaultBackPlotColours() {
    RunCommand([&] { model_.DefaultBackPlotColours(); });
    ShowColours();
}

void SettingsDialog::ChooseRotarySetup(int index) {
    RunCommand([&] {
        // The direction is read from the buttons and not from the staged values, which may be
        // older than the last click.
        labRotdesc->setText(Q(RotaryDescription(index, CheckedIndex(opt4thRot) == 1 ? 1 : 0)));
        // All six are restyled so that the setup chosen before loses its green.
        for (int i = 0; i < 6; ++i)
            opt4thsetup[i]->setStyleSheet(i == index ? "background-color: rgb(0, 255, 0); color: black;" : "");
        // The focus moves to OK only while the rotary page is in front; filling the controls from
        // another page leaves it where it was.
        if (tabOption->currentIndex() == sp4thAxis) cmdOK->setFocus();
    });
}

void SettingsDialog::ChooseRotaryDirection(int) {
    // The clicked direction is already checked by now, so running the current setup again picks
    // the description for the new direction.
    for (int i = 0; i < 6; ++i)
        if (opt4thsetup[i]->isChecked()) ChooseRotarySetup(i);
}

}  // namespace morv
