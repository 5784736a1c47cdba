/*
 * Shows the material table as a grid of text boxes and moves whole tables between those boxes and
 * the settings store. The constructor builds and connects the boxes, then loads a table and puts
 * it in. While the window is open, a change in the speed column of the unit in use refills the
 * other speed column. OK reads the boxes back as text, has the table checked, and saves and closes
 * only when the check returns no message. metric_, set at construction, decides which speed column
 * leads.
 */
#include "ops/qt/material_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "platform/message_box.h"

namespace morv {

MaterialWindow::MaterialWindow(ISettingsStore& settings, IMessageBox& box, QWidget* parent)
    : QDialog(parent), settings_(settings), box_(box), metric_(MaterialUnitMetric(settings)) {
    setWindowTitle("Material Settings");
    setObjectName("frmMaterial");
    auto* grid = new QGridLayout;
    struct Col {
        Column* boxes;
        const char* name;
        const char* heading;
    } cols[] = {
        {&txtMatdesc, "txtMatdesc", "Material Description"},
        {&txtFPM, "txtFPM", "HSS   Surface feet/min"},
        {&txtMPM, "txtMPM", "HSS   Surface meters/min"},
        {&txtfactorHC, "txtfactorHC", "Factor HSS Coated"},
        {&txtFactorC, "txtFactorC", "Factor Carbide Uncoated"},
        {&txtFactorCC, "txtFactorCC", "Factor Carbide Coated"},
    };
    for (int c = 0; c < 6; ++c) {
        // Each heading on one line, whole: its column is as wide as it.
        auto* head = new QLabel(cols[c].heading, this);
        head->setObjectName(QString("labHead_%1").arg(c));
        grid->addWidget(head, 0, c);
        for (int r = 0; r < kMaterialRows; ++r) {
            auto* e = new QLineEdit(this);
            // The name joins column and row: column 1 with r = 3 gives "txtFPM_3". That box sits
            // in grid row 4, because row 0 holds the headings.
            e->setObjectName(QString("%1_%2").arg(cols[c].name).arg(r));
            e->setMinimumWidth(c == 0 ? 260 : 60);
            (*cols[c].boxes)[r] = e;
            grid->addWidget(e, r + 1, c);
        }
    }
    for (int r = 0; r < kMaterialRows; ++r) {
        // textChanged also fires for setText, so writing the derived box calls its handler too.
        // The metric_ tests in the two handlers end the chain there; without them the columns
        // would keep rewriting each other.
        connect(txtMPM[r], &QLineEdit::textChanged, this, [this, r] { SpeedEdited(r); });
        connect(txtFPM[r], &QLineEdit::textChanged, this, [this, r] { SurfaceSpeedEdited(r); });
    }
    // The derived column cannot be typed into.
    for (auto* e : metric_ ? txtFPM : txtMPM) {
        // Disabling stops only the user: Derive and SetTable still write these boxes, and Table
        // still reads them.
        e->setEnabled(false);
        e->setStyleSheet("background-color: palette(window);");
    }

    auto* ok = Button("OK", "butOK", this, [this] { AcceptMaterials(); });
    ok->setDefault(true);
    auto* buttons = ButtonRow({Button("Metal Defaults", "butDefault", this, [this] { DefaultMaterials(); })},
                              {Button("Cancel", "butCancel", this, [this] { CancelMaterials(); }), ok});
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);

    MaterialTable t;
    RunCommand([&] { t = LoadMaterialTable(settings_, metric_); });
    SetTable(t);
}

// Returns the raw text with nothing parsed, so it has to pass CheckMaterialTable before it is
// saved.
MaterialTable MaterialWindow::Table() const {
    MaterialTable t;
    for (int r = 0; r < kMaterialRows; ++r)
        t[r] = {S(txtMatdesc[r]->text()), S(txtFPM[r]->text()),    S(txtMPM[r]->text()),
                S(txtfactorHC[r]->text()), S(txtFactorC[r]->text()), S(txtFactorCC[r]->text())};
    return t;
}

void MaterialWindow::SetTable(const MaterialTable& t) {
    // The derived column last: it shows the table's speed, not the
    // conversion that writing the master runs.
    for (int r = 0; r < kMaterialRows; ++r) {
        txtMatdesc[r]->setText(Q(t[r].desc));
        (metric_ ? txtMPM : txtFPM)[r]->setText(Q(metric_ ? t[r].mpm : t[r].fpm));
        (metric_ ? txtFPM : txtMPM)[r]->setText(Q(metric_ ? t[r].fpm : t[r].mpm));
        txtfactorHC[r]->setText(Q(t[r].factHC));
        txtFactorC[r]->setText(Q(t[r].factC));
        txtFactorCC[r]->setText(Q(t[r].factCC));
    }
}

void MaterialWindow::Derive(int index) {
    QLineEdit* master = (metric_ ? txtMPM : txtFPM)[index];
    QLineEdit* derived = (metric_ ? txtFPM : txtMPM)[index];
    // A master that is no number leaves the derived box as it was.
    if (auto d = ConvertSpeedText(S(master->text()), metric_)) derived->setText(Q(*d));
}

void MaterialWindow::SpeedEdited(int index) {
    if (metric_) Derive(index);
}

void MaterialWindow::SurfaceSpeedEdited(int index) {
    if (!metric_) Derive(index);
}

void MaterialWindow::AcceptMaterials() {
    // The return after a message leaves only the lambda. done carries the outcome out, so a
    // refused table keeps the window open with its text intact.
    bool done = false;
    RunCommand([&] {
        MORV_TRACE("frmMaterial.butOK_Click");
        MaterialTable t = Table();
        std::string msg = CheckMaterialTable(t, metric_);
        if (!msg.empty()) {
            box_.Show(msg, "Material Settings", mb::OKOnly | mb::Exclamation);
            return;
        }
        SaveMaterialTable(settings_, t);
        done = true;
    });
    if (done) accept();
}

}  // namespace morv
