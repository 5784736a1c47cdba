/*
 * Edits the properties of tool 0, with the settings store as source and destination. LoadToolZero
 * fills a ToolZeroProps that SetProps() puts on the controls; Props() collects it again, and
 * AcceptToolZero() checks and saves it. Between these steps the controls hold the only copy of the
 * user's changes. shownUnit_ records the unit of the cuts per tooth on display, which a change of
 * unit needs for converting them.
 */
#include "ops/qt/tool_zero_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings.h"
#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "platform/message_box.h"

namespace morv {

ToolZeroWindow::ToolZeroWindow(ISettingsStore& settings, IMessageBox& box, QWidget* parent)
    : QDialog(parent), settings_(settings), box_(box) {
    setWindowTitle("Properties of Tool 0");
    setObjectName("frmPropT0");
    auto* left = new QVBoxLayout;
    left->addWidget(OptionGroup("Units", "optToolUnit", {"Inch", "Metric"}, optToolUnit, this));
    left->addWidget(OptionGroup("Material", "optToolMat", {"HSS", "Carbide"}, optToolMat, this));
    left->addWidget(OptionGroup("Coating", "optToolCoat", {"Un-coated", "Coated"}, optToolCoat, this));
    left->addStretch();

    auto box4 = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    txtTeeth = box4("txtTeeth");
    txtTLmin = box4("txtTLmin");
    txtTLmax = box4("txtTLmax");
    txtPlunge = box4("txtPlunge");
    auto* form = new QFormLayout;
    form->addRow("Teeth", txtTeeth);
    // The cuts per tooth with the unit they are in.
    auto withUnit = [this](QLineEdit* e, const char* name) {
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        auto* unit = new QLabel(this);
        unit->setObjectName(name);
        row->addWidget(unit);
        // Both labels are collected here so that SetProps() can change their captions together.
        loadUnits_.push_back(unit);
        return row;
    };
    form->addRow("Min cut per tooth", withUnit(txtTLmin, "labTLminUnit"));
    form->addRow("Max cut per tooth", withUnit(txtTLmax, "labTLmaxUnit"));
    form->addRow("Plunge %", txtPlunge);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(OptionGroup("Type", "optToolType", {"Drill", "Endmill", "Ball Endmill", "V bit "},
                                 optToolType, this));

    auto* ok = Button("OK", "OKButton", this, [this] { AcceptToolZero(); });
    ok->setDefault(true);
    auto* buttons = ButtonRow({Button("Default", "butDefault", this, [this] { ResetToolZero(); })},
                              {Button("Cancel", "CancelButton", this, [this] { CancelToolZero(); }), ok});

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    // The cuts per tooth follow the unit.
    for (int i = 0; i < static_cast<int>(optToolUnit.size()); ++i)
        connect(optToolUnit[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            // When clicked arrives, the new button is already checked, so Props() reports the new
            // unit while the texts are still in the old one. Putting shownUnit_ back names the
            // unit to convert from. Going from inch to metric, Props() gives unit 1, the next line
            // restores 0, and ToolZeroInUnit gets 1 as its target.
            ToolZeroProps p = Props();
            p.unit = shownUnit_;
            SetProps(ToolZeroInUnit(p, i));
        });

    // Form_Load: a bad stored code is reported; what was read before it shows.
    ToolZeroProps p;
    RunCommand([&] { LoadToolZero(settings_, p); });
    // Stands outside RunCommand so that it runs after a failed load too. It also gives shownUnit_
    // its first value from the loaded properties.
    SetProps(p);
}

// The four choices are button positions in their groups, for example unit 0 for Inch and 1 for
// Metric, so the order of the captions in the constructor must not change. The texts are returned
// as typed, unchecked.
ToolZeroProps ToolZeroWindow::Props() const {
    ToolZeroProps p;
    p.unit = CheckedIndex(optToolUnit);
    p.material = CheckedIndex(optToolMat);
    p.coating = CheckedIndex(optToolCoat);
    p.type = CheckedIndex(optToolType);
    p.teeth = S(txtTeeth->text());
    p.loadMin = S(txtTLmin->text());
    p.loadMax = S(txtTLmax->text());
    p.plunge = S(txtPlunge->text());
    return p;
}

void ToolZeroWindow::SetProps(const ToolZeroProps& p) {
    // Must change together with the texts below; otherwise the next click on a unit would convert
    // from the wrong one.
    shownUnit_ = p.unit;
    // A unit code other than 0 or 1 leaves the labels blank.
    for (QLabel* l : loadUnits_) l->setText(p.unit == 1 ? "mm" : p.unit == 0 ? "in" : "");
    CheckIndex(optToolUnit, p.unit);
    CheckIndex(optToolMat, p.material);
    CheckIndex(optToolCoat, p.coating);
    CheckIndex(optToolType, p.type);
    txtTeeth->setText(Q(p.teeth));
    txtTLmin->setText(Q(p.loadMin));
    txtTLmax->setText(Q(p.loadMax));
    txtPlunge->setText(Q(p.plunge));
}

// The defaults depend on the program's Metric option, not on the unit chosen here. They only reach
// the controls; the settings stay as they are until OK.
void ToolZeroWindow::ResetToolZero() { SetProps(DefaultToolZero(SettingFlag(settings_, "Options", "Metric"))); }

void ToolZeroWindow::AcceptToolZero() {
    // Stays false when the check refuses the values or saving fails, so the window remains open
    // with the user's input.
    bool done = false;
    RunCommand([&] {
        MORV_TRACE("frmPropT0.OKButton_Click");
        ToolZeroProps p = Props();
        std::string msg = CheckToolZero(p);
        if (!msg.empty()) {
            box_.Show(msg, "Properties of Tool 0", mb::OKOnly | mb::Exclamation);
            // Returns from the lambda only; done is what keeps accept() from running.
            return;
        }
        SaveToolZero(settings_, p);
        done = true;
    });
    if (done) accept();
}

}  // namespace morv
