/*
 * Builds the tool frame's controls and binds them to a ToolPanelLogic, which holds the values.
 * Input travels from a control through run_ or type_ into the logic, and Show() copies the logic's
 * state back onto the controls. The two directions do not feed each other, because the handlers
 * listen to activated and textEdited, which Qt emits for the user's actions and not for
 * setCurrentIndex or setText. Whether the plunge row is visible is kept here in plungeShown_, not
 * in the logic.
 */
#include "ops/qt/tool_panel_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ops/qt/ops_widgets.h"
#include "ops/qt/tool_zero_window.h"

namespace morv {

// type_ falls back to the member run_, since the parameter run has been moved from by then. This
// relies on run_ being declared before type_ in the class.
ToolPanelWidget::ToolPanelWidget(ToolPanelLogic& logic, ISettingsStore& settings, IMessageBox& box, RunFn run,
                                 QWidget* parent, RunFn type)
    : QGroupBox("Tool", parent),
      logic_(logic),
      settings_(settings),
      box_(box),
      run_(std::move(run)),
      type_(type ? std::move(type) : run_) {
    setObjectName("fraTool");
    auto* g = grid_ = new QGridLayout(this);
    ComboTool_ = new QComboBox(this);
    ComboTool_->setObjectName("ComboTool");
    FitToolList(ComboTool_);
    connect(ComboTool_, &QComboBox::activated, this, [this](int i) {
        // The text is copied before run_ starts, so the command does not depend on a list that
        // Show() may clear and refill.
        const std::string item = S(ComboTool_->itemText(i));
        run_("ComboTool_Click", [this, item] { logic_.ChooseTool(item); });
    });
    g->addWidget(ComboTool_, 0, 0, 1, 6);
    g->addWidget(new QLabel("Diameter", this), 1, 0);
    txtTdia_ = Box("txtTdia", [this](const std::string& t) { logic_.SetToolDiameter(t); });
    g->addWidget(txtTdia_, 1, 1);
    labToolunit_ = new QLabel(this);
    labToolunit_->setObjectName("labToolunit");
    g->addWidget(labToolunit_, 1, 2);
    butToolUnit_ = Button("uu", "butToolUnit", this, [this] {
        run_("butToolUnit_Click", [this] {
            ToolZeroWindow w(settings_, box_, this);
            w.exec();
            // Runs however the dialog was closed, so a cancelled dialog reloads the unit as well.
            logic_.ReloadToolUnit();
        });
    });
    // Shares its cell with labToolunit_; Show() makes exactly one of the two visible.
    g->addWidget(butToolUnit_, 1, 2);
    g->addWidget(new QLabel("Description", this), 2, 0);
    txtToolDesc_ = Box("txtToolDesc", [this](const std::string& t) { logic_.SetToolDescription(t); });
    // Lifts the 90 pixel limit set by Box(), as this box spans five columns.
    txtToolDesc_->setMaximumWidth(QWIDGETSIZE_MAX);
    g->addWidget(txtToolDesc_, 2, 1, 1, 5);
    const char* captions[3] = {"Speed", "Feed", "Plunge"};
    const char* names[3][4] = {{"txtTspeed", "butspeeddec", "butspeedinc", "butCalcSpeed"},
                               {"txtTfeed", "butfeeddec", "butfeedinc", "butCalcFeed"},
                               {"txtTplunge", "butplungedec", "butplungeinc", "butCalcPlunge"}};
    // i is at once the ToolValue, the array index and the row offset, so the captions and names
    // must stay in the enum's order. For example, i = 1 is the feed, placed in grid row 4.
    for (int i = 0; i < 3; ++i) {
        const auto w = static_cast<ToolValue>(i);
        auto* label = new QLabel(captions[i], this);
        if (i == tvPlunge) label->setObjectName("labTplunge");
        g->addWidget(label, 3 + i, 0);
        auto* box = Box(names[i][0], [this, w](const std::string& t) { logic_.SetToolValue(w, t); });
        g->addWidget(box, 3 + i, 1);
        auto* dec = Button("--", names[i][1], this, [this, w] { run_("butdec_Click", [this, w] { logic_.StepToolValue(w, false); }); });
        auto* inc = Button("+", names[i][2], this, [this, w] { run_("butinc_Click", [this, w] { logic_.StepToolValue(w, true); }); });
        auto* calc = Button("Calc", names[i][3], this, [this, w] { run_("butCalc_Click", [this, w] { logic_.RecalculateToolValue(w); }); });
        for (QPushButton* b : {dec, inc, calc}) b->setMaximumWidth(40);
        auto* unit = new QLabel(i == tvSpeed ? "RPM" : "", this);
        if (i != tvSpeed) feedUnits_.push_back(unit);
        g->addWidget(unit, 3 + i, 2);
        g->addWidget(dec, 3 + i, 3);
        g->addWidget(inc, 3 + i, 4);
        g->addWidget(calc, 3 + i, 5);
        txtValue_[static_cast<std::size_t>(i)] = box;
        butCalc_[static_cast<std::size_t>(i)] = calc;
        // The Calc button is left out because its visibility also depends on CalcShown().
        if (i == tvPlunge) plungeRow_ = {label, box, unit, dec, inc};
    }
}

void ToolPanelWidget::ShowPlunge(bool shown) {
    plungeShown_ = shown;
    for (QWidget* w : plungeRow_) w->setVisible(shown);
    butCalc_[tvPlunge]->setVisible(shown && logic_.CalcShown(tvPlunge));
}

// rowCount() is the first free row: the constructor fills rows 0 to 5, so the first widget added
// lands in row 6 and the next in row 7.
void ToolPanelWidget::AddBelow(QWidget* w) { grid_->addWidget(w, grid_->rowCount(), 0, 1, grid_->columnCount()); }

QLineEdit* ToolPanelWidget::Box(const char* name, std::function<void(const std::string&)> onEdit) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMinimumWidth(60);
    e->setMaximumWidth(90);
    // The lambda keeps the bare pointer name, so callers must pass a string that outlives the box,
    // such as a literal.
    connect(e, &QLineEdit::textEdited, this, [this, name, onEdit = std::move(onEdit)](const QString& t) {
        const std::string text = S(t);
        type_(name, [&onEdit, text] { onEdit(text); });
    });
    connect(e, &QLineEdit::editingFinished, this, &ToolPanelWidget::valueCommitted);
    return e;
}

void ToolPanelWidget::Show() {
    auto set = [](QLineEdit* e, const std::string& text) {
        // setText moves the cursor to the end, so an equal text is left alone to keep the user's
        // place while typing.
        if (e->text() != Q(text)) e->setText(Q(text));
    };
    QStringList items;
    for (const std::string& s : logic_.items) items << Q(s);
    QStringList have;
    for (int i = 0; i < ComboTool_->count(); ++i) have << ComboTool_->itemText(i);
    if (have != items) {
        ComboTool_->clear();
        ComboTool_->addItems(items);
    }
    // findText gives -1 for a tool that is not in the list, which leaves the combo box without a
    // choice.
    ComboTool_->setCurrentIndex(ComboTool_->findText(Q(logic_.st.tool)));
    set(txtTdia_, logic_.st.diameter);
    txtTdia_->setEnabled(logic_.diaEnabled);
    set(txtToolDesc_, logic_.st.description);
    txtToolDesc_->setEnabled(logic_.descEnabled);
    labToolunit_->setText(Q(logic_.st.unit));
    butToolUnit_->setText(Q(logic_.st.unit));
    labToolunit_->setVisible(!logic_.unitButtonShown);
    butToolUnit_->setVisible(logic_.unitButtonShown);
    for (QLabel* l : feedUnits_) l->setText(Q(logic_.FeedUnit()));
    const std::string* values[3] = {&logic_.st.speed, &logic_.st.feed, &logic_.st.plunge};
    for (std::size_t i = 0; i < 3; ++i) {
        set(txtValue_[i], *values[i]);
        const bool user = logic_.CalcShown(static_cast<ToolValue>(i));
        txtValue_[i]->setStyleSheet(user ? "color: rgb(255, 0, 0);" : "color: rgb(0, 0, 0);");
        // The plunge row needs plungeShown_ too, or a refresh would bring its Calc button back
        // while the rest of the row is hidden.
        butCalc_[i]->setVisible(user && (i != tvPlunge || plungeShown_));
    }
}

}  // namespace morv
