/*
 * Lets the user fill in one tool and stores it in the library, either as a new row or over an
 * existing one. ToolInput carries the data both ways: SetInput spreads it over the boxes and Input
 * gathers it again as typed text, without checking it. CheckToolInput judges it on OK and supplies
 * the record that is stored. The unit belongs to that same data, so switching "Metric" reads the
 * boxes, converts and writes them back.
 */
#include "ops/qt/tool_edit_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "ops/tool_library.h"
#include "platform/message_box.h"

namespace morv {

namespace {
QLineEdit* Box(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}
}  // namespace

// editingId_ is 0 when adding, even if a tool is passed in; only an edit carries the tool's own
// key into the check.
ToolEditWindow::ToolEditWindow(Mode mode, ToolLibrary& lib, IMessageBox& box, const ToolRecord& tool,
                               QWidget* parent)
    : QDialog(parent), mode_(mode), lib_(lib), box_(box), editingId_(mode == Mode::Edit ? tool.id : 0) {
    setWindowTitle(mode == Mode::Add ? "Tool Table - Add" : "Tool Table - Edit");
    setObjectName(mode == Mode::Add ? "frmToolAdd" : "frmToolEdit");
    toolNumber_ = Box("Text1", this);
    description_ = Box("Text2", this);
    diameter_ = Box("Text3", this);
    teeth_ = Box("Text4", this);
    cutLength_ = Box("Text5", this);
    minChip_ = Box("Text6", this);
    maxChip_ = Box("Text7", this);
    plunge_ = Box("Text8", this);
    metric_ = new QCheckBox("Metric", this);
    metric_->setObjectName("Check1");
    // The user switching the unit converts the chip loads shown. Only a
    // click does: the boxes a window opens with are already in the unit it
    // ticks, and converting them again would store them 25.4 times off.
    connect(metric_, &QCheckBox::clicked, this, [this](bool metric) {
        ToolInput in = Input();
        // The box has already flipped when clicked arrives, but the texts are still in the old
        // unit. On ticking "Metric", metric is true, so the input is marked as inches before it is
        // converted to millimetres.
        in.metric = !metric;
        // SetInput sets the check box again, but setChecked emits no clicked, so this does not
        // call itself.
        SetInput(SwitchToolUnit(in, metric));
    });

    auto* form = new QFormLayout;
    auto* nrRow = new QHBoxLayout;
    nrRow->addWidget(toolNumber_);
    nrRow->addWidget(metric_);
    form->addRow("Tool Nr", nrRow);
    description_->setMinimumWidth(260);
    form->addRow("Description", description_);
    // The lengths with the unit the "Metric" box gives them.
    auto withUnit = [this](QLineEdit* e) {
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        auto* unit = new QLabel(this);
        // Gives names such as "Text3Unit" for the diameter's label. The label stays empty until
        // SetInput writes the unit.
        unit->setObjectName(e->objectName() + "Unit");
        row->addWidget(unit);
        units_.push_back(unit);
        return row;
    };
    form->addRow("Diameter", withUnit(diameter_));
    form->addRow("Cut Length", withUnit(cutLength_));
    form->addRow("Teeth", teeth_);
    form->addRow("Min cut per tooth", withUnit(minChip_));
    form->addRow("Max cut per tooth", withUnit(maxChip_));
    form->addRow("Plunge %", plunge_);
    form->addRow(OptionGroup("Material", "optTool", {"HSS", "Carbide"}, material_, this));
    form->addRow(OptionGroup("Coating", "optCoat", {"Un-Coated", "Coated"}, coating_, this));
    // Replaces the names OptionGroup gave, optTool_0 and so on, with ones that count from 1. The
    // codes still count from 0: HSS is 0 and Carbide is 1.
    material_[0]->setObjectName("optTool1");
    material_[1]->setObjectName("optTool2");
    coating_[0]->setObjectName("optCoat1");
    coating_[1]->setObjectName("optCoat2");

    // The order of kToolTypeNames sets the type codes, since a button's position is what Input
    // returns and SetInput expects.
    std::vector<QString> types(std::begin(kToolTypeNames), std::end(kToolTypeNames));
    auto* typeBox = OptionGroup("Type", "Option1", types, type_, this);

    auto* ok = Button("OK", "OKButton", this, [this] { AcceptTool(); });
    // Makes Enter act as OK.
    ok->setDefault(true);
    auto* buttons = ButtonRow({Button("Cancel", "CancelButton", this, [this] { CancelTool(); })}, {ok});

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(typeBox, 0, Qt::AlignTop);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    // Fills every box, option and unit label, so all of them must have been created first.
    SetInput(mode == Mode::Add ? NewToolInput() : ToolInputOf(tool));
}

ToolInput ToolEditWindow::Input() const {
    ToolInput in;
    in.number = S(toolNumber_->text());
    in.description = S(description_->text());
    in.diameter = S(diameter_->text());
    in.teeth = S(teeth_->text());
    in.cutLength = S(cutLength_->text());
    in.loadMin = S(minChip_->text());
    in.loadMax = S(maxChip_->text());
    in.plunge = S(plunge_->text());
    in.metric = metric_->isChecked();
    // With nothing checked CheckedIndex gives -1, which becomes 0 here and for the coating.
    in.material = CheckedIndex(material_) == 1 ? 1 : 0;
    in.coating = CheckedIndex(coating_) == 1 ? 1 : 0;
    // The type keeps -1 when no option is checked, so that case reaches CheckToolInput.
    in.type = CheckedIndex(type_);
    return in;
}

void ToolEditWindow::SetInput(const ToolInput& in) {
    toolNumber_->setText(Q(in.number));
    description_->setText(Q(in.description));
    diameter_->setText(Q(in.diameter));
    teeth_->setText(Q(in.teeth));
    cutLength_->setText(Q(in.cutLength));
    minChip_->setText(Q(in.loadMin));
    maxChip_->setText(Q(in.loadMax));
    plunge_->setText(Q(in.plunge));
    metric_->setChecked(in.metric);
    // The unit labels change together with the check box, so the two agree after each call.
    for (QLabel* unit : units_) unit->setText(in.metric ? "mm" : "in");
    CheckIndex(material_, in.material);
    CheckIndex(coating_, in.coating);
    // An index outside the list leaves no type checked.
    CheckIndex(type_, in.type);
}

// Checks the boxes and stores the tool; the window closes only if both went through. A refusal
// shows its message and leaves the boxes as they are for another try.
void ToolEditWindow::AcceptTool() {
    bool done = false;
    RunCommand([&] {
        MORV_TRACE("OKButton_Click");
        ToolCheck c = CheckToolInput(Input(), lib_, editingId_);
        // A message means refusal: the return leaves before anything is stored, and done stays
        // false.
        if (!c.message.empty()) {
            box_.Show(c.message, MessageTitle(), mb::OKOnly | mb::Exclamation);
            // The hook is optional, and calling an empty std::function would throw.
            if (render_) render_();
            return;
        }
        if (mode_ == Mode::Add) {
            // A new row has no key beforehand, so the one Add returns is kept for StoredId(). An
            // update keeps the key already in the record.
            storedId_ = lib_.Add(c.record);
        } else {
            lib_.Update(c.record);
            storedId_ = c.record.id;
        }
        done = true;
    });
    // Comes after RunCommand has returned, so the dialog is not closed from inside the command.
    if (done) accept();
}

}  // namespace morv
