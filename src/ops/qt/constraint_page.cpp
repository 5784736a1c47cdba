/*
 * Builds the constraint page and keeps its controls and the stored settings in step. Typing in a
 * box goes through its handler to StoreBox, which lets logic_ filter and store the text and then
 * marks the box; clicks on options go to logic_ directly. The constructor first makes the
 * controls, then connects them, then calls ChangeUnits and LoadPage to fill them. Boxes react to
 * text set by code as well as to typing, while options react to real clicks alone, and several
 * steps below depend on that difference.
 */
#include "ops/qt/constraint_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/tracer.h"
#include "ops/materials.h"
#include "ops/qt/ops_widgets.h"
#include "ops/qt/tool_table_window.h"

namespace morv {

ConstraintPage::ConstraintPage(ISettingsStore& settings, ToolLibrary& lib, IMessageBox& box, QWidget* parent)
    : QWidget(parent), settings_(settings), lib_(lib), box_(box), logic_(settings) {
    setObjectName("ConstraintPage");
    // The page is only the first parent: adding a label to a group's layout moves it into that
    // group.
    auto label = [this](const char* text, const char* name = nullptr) {
        auto* l = new QLabel(text, this);
        if (name) l->setObjectName(name);
        return l;
    };
    txtSafeZ = Box("txtSafeZ", &ConstraintPage::SafeZEdited);
    txtMaxFeed = Box("txtMaxFeed", &ConstraintPage::MaxFeedEdited);
    txtMaxRPM = Box("txtMaxRPM", &ConstraintPage::MaxRpmEdited);
    txtUPM = Box("txtUPM", &ConstraintPage::UnitsPerMinuteEdited);
    txtTransitPlane = Box("txtTransitPlane", &ConstraintPage::TransitPlaneEdited);
    lab_upm1 = label("", "lab_upm1");
    lab_upm2 = label("", "lab_upm2");
    lab_upm3 = label("", "lab_upm3");
    lab_upm4 = label("", "lab_upm4");

    // Equipment.
    auto* equip = OptionGroup("Equipment", "optMachType", {"Mill/Router", "Plasma/Laser/WaterJet/Oxy-fuel"},
                              optMachType, this);
    equip->setObjectName("fra_equip");
    auto* equipGrid = new QGridLayout;
    equipGrid->addWidget(label("Safe Z"), 0, 0);
    equipGrid->addWidget(txtSafeZ, 0, 1);
    equipGrid->addWidget(lab_upm3, 0, 2);
    equipGrid->addWidget(label("Max Feed"), 1, 0);
    equipGrid->addWidget(txtMaxFeed, 1, 1);
    equipGrid->addWidget(lab_upm2, 1, 2);
    equipGrid->addWidget(label("Max Spindle"), 2, 0);
    equipGrid->addWidget(txtMaxRPM, 2, 1);
    equipGrid->addWidget(label("RPM"), 2, 2);
    // The cast is unchecked and relies on OptionGroup having given the group a QVBoxLayout.
    static_cast<QVBoxLayout*>(equip->layout())->addLayout(equipGrid);

    // Material: nine options, the surface speed below them.
    std::vector<QString> names(kMaterialRows + 1);
    // The other names stay blank until LoadPage fills them in from the settings; this last one is
    // fixed.
    names[kCustomMaterial] = "Custom Material Setting";
    // In two columns, so that the page stays low.
    auto* mat = OptionGroup("Material", "radMat", names, radMat, this);
    mat->setObjectName("fra_mat");
    auto* matColumns = new QGridLayout;
    // With 8 table rows and the custom option, half is 5: options 0 to 4 fill the first column and
    // 5 to 8 the second.
    const int half = (kMaterialRows + 2) / 2;
    for (int i = 0; i <= kMaterialRows; ++i) {
        // A widget belongs to one layout at a time, so each button leaves the group's own layout
        // before it enters the grid.
        mat->layout()->removeWidget(radMat[i]);
        matColumns->addWidget(radMat[i], i % half, i / half);
    }
    auto* upmRow = new QHBoxLayout;
    upmRow->addWidget(txtUPM);
    upmRow->addWidget(lab_upm1);
    // With 8 rows this is row 8 % 5 + 1 = 4 in column 1, directly below the last option.
    matColumns->addLayout(upmRow, kMaterialRows % half + 1, kMaterialRows / half);
    static_cast<QVBoxLayout*>(mat->layout())->addLayout(matColumns);

    // Tooling.
    auto* tooling = new QGroupBox("Tooling", this);
    tooling->setObjectName("fra_setup");
    chkTPprogressive = new QCheckBox("Progressive transition", tooling);
    chkTPprogressive->setObjectName("chkTPprogressive");
    auto* toolButton = new QPushButton("Add or Change Tooling in the Tool Table", tooling);
    toolButton->setObjectName("butModToolTab");
    auto* toolingGrid = new QGridLayout(tooling);
    toolingGrid->addWidget(label("Rapid/Feed transition"), 0, 0);
    toolingGrid->addWidget(txtTransitPlane, 0, 1);
    toolingGrid->addWidget(lab_upm4, 0, 2);
    toolingGrid->addWidget(chkTPprogressive, 1, 0, 1, 3);
    toolingGrid->addWidget(toolButton, 2, 0, 1, 3);

    // clicked is not emitted by setChecked, so LoadPage can tick an option without storing it
    // again. The index is captured by value because i is gone when the click comes.
    for (int i = 0; i < static_cast<int>(optMachType.size()); ++i)
        connect(optMachType[i], &QRadioButton::clicked, this, [this, i] { ChooseMachineType(i); });
    for (int i = 0; i < static_cast<int>(radMat.size()); ++i)
        connect(radMat[i], &QRadioButton::clicked, this, [this, i] { ChooseMaterial(i); });
    connect(chkTPprogressive, &QCheckBox::clicked, this, [this] { ProgressiveSwitched(); });
    connect(toolButton, &QPushButton::clicked, this, [this] { ShowToolTable(); });

    auto* all = new QHBoxLayout(this);
    all->addWidget(equip, 0, Qt::AlignTop);
    all->addWidget(tooling, 0, Qt::AlignTop);
    all->addWidget(mat, 0, Qt::AlignTop);
    all->addStretch();

    // Units go first, so that the captions and the active-unit keys are in place before the boxes
    // are filled. The unitsChanged signal sent from here reaches no outside listener, as none can
    // be connected yet; UnitsText gives the text afterwards.
    ChangeUnits();
    LoadPage();
}

QLineEdit* ConstraintPage::Box(const char* name, void (ConstraintPage::*handler)()) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMaximumWidth(100);
    // textChanged also fires on setText. No text may be set inside this function, because the
    // handlers read the member pointer that is assigned only when it returns.
    connect(e, &QLineEdit::textChanged, this, [this, handler] { (this->*handler)(); });
    return e;
}

void ConstraintPage::StoreBox(QLineEdit* box, ConstraintBox which) {
    RunCommand([&] {
        morv::BoxChange result = logic_.BoxChanged(which, S(box->text()));
        // Setting the filtered text calls this function again before setText returns, and that
        // inner call does the marking, so the outer one stops. The filter must leave its own
        // output unchanged, or the calls would not end.
        if (Q(result.text) != box->text()) {
            box->setText(Q(result.text));  // runs this handler again on the filtered text
            return;
        }
        // The property, the tooltip and the colour change together, so a box that becomes usable
        // again loses all three marks.
        box->setProperty("invalid", !result.Stored());
        box->setToolTip(Q(result.message));
        box->setStyleSheet(result.Stored() ? "" : "background-color: #ffc8c8;");
    });
}

void ConstraintPage::UnitsPerMinuteEdited() {
    // Only the custom material's speed is typed here.
    if (txtUPM->isEnabled()) StoreBox(txtUPM, ConstraintBox::UPM);
}

void ConstraintPage::ChooseMachineType(int index) {
    RunCommand([&] { logic_.MachTypeClicked(index); });
}

void ConstraintPage::ChooseMaterial(int index) {
    RunCommand([&] {
        MaterialChoice m = logic_.MaterialClicked(index);
        // Enabling comes before the text: UnitsPerMinuteEdited looks at this state to decide
        // whether the new text is stored, and a table material's speed must not be stored as the
        // custom one.
        txtUPM->setEnabled(m.upmEnabled);
        txtUPM->setText(Q(m.upm));
        if (!m.upmEnabled) {
            // StoreBox does not run for a disabled box, so a mark left from a bad custom speed has
            // to be removed here.
            txtUPM->setProperty("invalid", false);
            txtUPM->setToolTip("");
            txtUPM->setStyleSheet("");
        }
    });
}

void ConstraintPage::ProgressiveSwitched() {
    RunCommand([&] { logic_.ProgressiveClicked(chkTPprogressive->isChecked()); });
}

void ConstraintPage::ShowToolTable() {
    // The window lives on the stack and exec blocks until it is closed, so the render hook must be
    // handed over before that call.
    ToolTableWindow w(lib_, box_, window());
    w.SetRenderHook(render_);
    w.exec();
}

void ConstraintPage::ChangeUnits() {
    RunCommand([&] {
        UnitCaptions c = logic_.ChangeUnits();
        unitsText_ = Q(c.units);
        lab_upm1->setText(Q(c.speed));
        lab_upm2->setText(Q(c.feed));
        lab_upm3->setText(Q(c.safeZ));
        lab_upm4->setText(Q(c.tplane));
        emit unitsChanged(unitsText_);
    });
    // Choosing the checked material again refreshes its surface speed after the unit change.
    int chosen = CheckedIndex(radMat);
    if (chosen >= 0) ChooseMaterial(chosen);
}

void ConstraintPage::LoadPage() {
    RunCommand([&] {
        MORV_TRACE("ConstraintPage.LoadPage");
        ConstraintPageValues v = logic_.LoadPage();
        // Filling these boxes runs their handlers, so each loaded value passes through the filter
        // and is marked if it is not usable.
        txtMaxFeed->setText(Q(v.maxFeed));
        txtMaxRPM->setText(Q(v.maxRPM));
        txtSafeZ->setText(Q(v.safeZ));
        // The loaded numbers are used as indexes without a check, here and for the material, so
        // logic_ has to deliver values within the option lists.
        optMachType[v.machType]->setChecked(true);
        for (int i = 0; i < kMaterialRows; ++i) SetElidedText(radMat[i], Q(v.materialNames[i]));
        radMat[v.material]->setChecked(true);
        // Called by hand because setChecked emits no click; without it the speed box would keep
        // its old text and enabled state.
        ChooseMaterial(v.material);
        txtTransitPlane->setText(Q(v.transitPlane));
        chkTPprogressive->setChecked(v.progressive);
    });
}

}  // namespace morv
