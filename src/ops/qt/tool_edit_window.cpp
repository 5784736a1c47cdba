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

ToolEditWindow::ToolEditWindow(Mode mode, ToolLibrary& lib, IMessageBox& box, const ToolRecord& tool,
                               QWidget* parent)
    : QDialog(parent), mode_(mode), lib_(lib), box_(box), editingId_(mode == Mode::Edit ? tool.id : 0) {
    setWindowTitle(mode == Mode::Add ? "Tool Table - Add" : "Tool Table - Edit");
    setObjectName(mode == Mode::Add ? "frmToolAdd" : "frmToolEdit");
    Text1 = Box("Text1", this);
    Text2 = Box("Text2", this);
    Text3 = Box("Text3", this);
    Text4 = Box("Text4", this);
    Text5 = Box("Text5", this);
    Text6 = Box("Text6", this);
    Text7 = Box("Text7", this);
    Text8 = Box("Text8", this);
    Check1 = new QCheckBox("Metric", this);
    Check1->setObjectName("Check1");
    // The user switching the unit converts the chip loads shown. Only a
    // click does: the boxes a window opens with are already in the unit it
    // ticks, and converting them again would store them 25.4 times off.
    connect(Check1, &QCheckBox::clicked, this, [this](bool metric) {
        ToolInput in = Input();
        in.metric = !metric;
        SetInput(SwitchToolUnit(in, metric));
    });

    auto* form = new QFormLayout;
    auto* nrRow = new QHBoxLayout;
    nrRow->addWidget(Text1);
    nrRow->addWidget(Check1);
    form->addRow("Tool Nr", nrRow);
    Text2->setMinimumWidth(260);
    form->addRow("Description", Text2);
    // The lengths with the unit the "Metric" box gives them.
    auto withUnit = [this](QLineEdit* e) {
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        auto* unit = new QLabel(this);
        unit->setObjectName(e->objectName() + "Unit");
        row->addWidget(unit);
        units_.push_back(unit);
        return row;
    };
    form->addRow("Diameter", withUnit(Text3));
    form->addRow("Cut Length", withUnit(Text5));
    form->addRow("Teeth", Text4);
    form->addRow("Min cut per tooth", withUnit(Text6));
    form->addRow("Max cut per tooth", withUnit(Text7));
    form->addRow("Plunge %", Text8);
    form->addRow(OptionGroup("Material", "optTool", {"HSS", "Carbide"}, material_, this));
    form->addRow(OptionGroup("Coating", "optCoat", {"Un-Coated", "Coated"}, coating_, this));
    material_[0]->setObjectName("optTool1");
    material_[1]->setObjectName("optTool2");
    coating_[0]->setObjectName("optCoat1");
    coating_[1]->setObjectName("optCoat2");

    std::vector<QString> types(std::begin(kToolTypeNames), std::end(kToolTypeNames));
    auto* typeBox = OptionGroup("Type", "Option1", types, Option1, this);

    auto* ok = Button("OK", "OKButton", this, [this] { OKButton_Click(); });
    ok->setDefault(true);
    auto* buttons = ButtonRow({Button("Cancel", "CancelButton", this, [this] { CancelButton_Click(); })}, {ok});

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(typeBox, 0, Qt::AlignTop);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    SetInput(mode == Mode::Add ? NewToolInput() : ToolInputOf(tool));
}

ToolInput ToolEditWindow::Input() const {
    ToolInput in;
    in.number = S(Text1->text());
    in.description = S(Text2->text());
    in.diameter = S(Text3->text());
    in.teeth = S(Text4->text());
    in.cutLength = S(Text5->text());
    in.loadMin = S(Text6->text());
    in.loadMax = S(Text7->text());
    in.plunge = S(Text8->text());
    in.metric = Check1->isChecked();
    in.material = CheckedIndex(material_) == 1 ? 1 : 0;
    in.coating = CheckedIndex(coating_) == 1 ? 1 : 0;
    in.type = CheckedIndex(Option1);
    return in;
}

void ToolEditWindow::SetInput(const ToolInput& in) {
    Text1->setText(Q(in.number));
    Text2->setText(Q(in.description));
    Text3->setText(Q(in.diameter));
    Text4->setText(Q(in.teeth));
    Text5->setText(Q(in.cutLength));
    Text6->setText(Q(in.loadMin));
    Text7->setText(Q(in.loadMax));
    Text8->setText(Q(in.plunge));
    Check1->setChecked(in.metric);
    for (QLabel* unit : units_) unit->setText(in.metric ? "mm" : "in");
    CheckIndex(material_, in.material);
    CheckIndex(coating_, in.coating);
    CheckIndex(Option1, in.type);
}

void ToolEditWindow::OKButton_Click() {
    bool done = false;
    RunCommand([&] {
        MORV_TRACE("OKButton_Click");
        ToolCheck c = CheckToolInput(Input(), lib_, editingId_);
        if (!c.message.empty()) {
            box_.Show(c.message, MessageTitle(), mb::OKOnly | mb::Exclamation);
            if (render_) render_();
            return;
        }
        if (mode_ == Mode::Add) {
            storedId_ = lib_.Add(c.record);
        } else {
            lib_.Update(c.record);
            storedId_ = c.record.id;
        }
        done = true;
    });
    if (done) accept();
}

}  // namespace morv
