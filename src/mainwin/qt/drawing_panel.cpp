#include "mainwin/qt/drawing_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/dxf_model.h"
#include "groups/groups.h"
#include "mainwin/cad_launch.h"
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

std::string Folder(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

template <class F>
void DrawingPanel::Run(F&& f) {
    if (refreshing_) return;
    RunCommand(std::forward<F>(f));
    Refresh();
}

DrawingPanel::DrawingPanel(IMessageBox& box, ISettingsStore* settings, QWidget* parent)
    : QWidget(parent), box_(box), settings_(settings), ed_(settings), qtDialog_(this), dialog_(&qtDialog_) {
    setObjectName("drawingPanel");
    auto* v = new QVBoxLayout(this);
    auto* strip = new QHBoxLayout;
    v->addLayout(strip);
    butImport_ = Button("Import DXF File", "butDXFimport", this, strip);
    butRestart_ = Button("Restart", "butDXFrestart", this, strip);
    connect(butImport_, &QPushButton::clicked, this, [this] { ImportClicked(); });
    connect(butRestart_, &QPushButton::clicked, this, [this] { Restart(); });
    butCADLaunch_ = Button("Launch CAD", "butCADLaunch", this, strip);
    connect(butCADLaunch_, &QPushButton::clicked, this, [this] {
        if (cadLaunch_) cadLaunch_();
    });

    filter_ = new QGroupBox("Elements            Layers            Scale", this);
    filter_->setObjectName("fraDXFfilter");
    auto* g = new QGridLayout(filter_);
    static const char* kKindCaptions[kKindBoxes] = {"Lines", "Arcs", "Points", "Circles",
                                                    "as center Point", "with center Point", "with center Point"};
    static const int kKindRows[kKindBoxes] = {0, 1, 3, 4, 5, 6, 2};
    for (int i = 0; i < kKindBoxes; ++i) {
        auto* c = new QCheckBox(kKindCaptions[i], filter_);
        c->setObjectName(QString("chkDXFeleType%1").arg(i));
        c->setTristate(true);
        g->addWidget(c, kKindRows[i], 0);
        kinds_[static_cast<std::size_t>(i)] = c;
        connect(c, &QCheckBox::clicked, this, [this, i, c] {
            Run([&] { ed_.SetKind(i, c->checkState() == Qt::Checked ? bsChecked : bsUnchecked); });
        });
    }
    layers_ = new QListWidget(filter_);
    layers_->setObjectName("listDXFlayer");
    g->addWidget(layers_, 0, 1, 7, 1);
    connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        Run([&] { ed_.SetLayer(layers_->row(it), it->checkState() == Qt::Checked); });
    });
    static const char* kScaleCaptions[3] = {"No scaling", "File is Metric", "Custom"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(kScaleCaptions[i], filter_);
        r->setObjectName(QString("optDXFscale%1").arg(i));
        g->addWidget(r, i, 2);
        scaleOpts_[static_cast<std::size_t>(i)] = r;
        connect(r, &QRadioButton::clicked, this, [this, i] { Run([&] { ed_.SetScaleOption(i); }); });
    }
    scaleText_ = new QLineEdit(filter_);
    scaleText_->setObjectName("txtDXFscale");
    g->addWidget(scaleText_, 3, 2);
    connect(scaleText_, &QLineEdit::editingFinished, this,
            [this] { Run([&] { ed_.SetScaleText(scaleText_->text().toStdString()); }); });
    butNext_ = new QPushButton("Next", filter_);
    butNext_->setObjectName("butDXFfilter");
    g->addWidget(butNext_, 6, 2);
    connect(butNext_, &QPushButton::clicked, this, [this] { Run([&] { ed_.Next(); }); });
    v->addWidget(filter_);

    editor_ = new QWidget(this);
    editor_->setObjectName("picDXFop");
    auto* ev = new QVBoxLayout(editor_);
    auto* select = new QGroupBox("Select", editor_);
    select->setObjectName("fraDXFselectmode");
    auto* sl = new QGridLayout(select);
    static const char* kSelect[8] = {"All", "None", "Rev", "Lines", "Arcs", "Points", "Open", "Close"};
    for (int i = 0; i < 8; ++i) {
        auto* b = new QPushButton(kSelect[i], select);
        b->setObjectName(QString("butDXFselect%1").arg(i));
        sl->addWidget(b, i / 4, i % 4);
        connect(b, &QPushButton::clicked, this, [this, i] { Run([&] { ed_.Select(i); }); });
    }
    ev->addWidget(select);
    auto* cmds = new QGridLayout;
    ev->addLayout(cmds);
    struct Cmd {
        const char* caption;
        const char* name;
        void (DrawingEditor::*fn)();
    };
    static const Cmd kCmds[] = {
        {"Close Chain Element", "butDXFjoin", &DrawingEditor::CloseChains},
        {"Points at center of all or selected Arcs/Circles", "butDXFconvarc", &DrawingEditor::AddCenterPoints},
        {"Reverse Cut Direction", "butDXFldirapply", &DrawingEditor::ReverseChains},
        {"Set All to Any", "butDXForderpin", &DrawingEditor::SetAllToAny},
    };
    int row = 0;
    auto* keep = new QPushButton("Keep Selection", editor_);
    keep->setObjectName("butDXFkeep0");
    auto* remove = new QPushButton("Remove Selection", editor_);
    remove->setObjectName("butDXFkeep1");
    cmds->addWidget(keep, row, 0);
    cmds->addWidget(remove, row++, 1);
    connect(keep, &QPushButton::clicked, this, [this] { Run([&] { ed_.KeepSelection(true); }); });
    connect(remove, &QPushButton::clicked, this, [this] { Run([&] { ed_.KeepSelection(false); }); });
    for (const Cmd& c : kCmds) {
        auto* b = new QPushButton(c.caption, editor_);
        b->setObjectName(c.name);
        cmds->addWidget(b, row++, 0, 1, 2);
        connect(b, &QPushButton::clicked, this, [this, fn = c.fn] { Run([&] { (ed_.*fn)(); }); });
    }
    butUndo_ = new QPushButton("Undo", editor_);
    butUndo_->setObjectName("butDXFundo");
    cmds->addWidget(butUndo_, row, 0, 1, 2);
    connect(butUndo_, &QPushButton::clicked, this, [this] { Run([&] { ed_.Undo(); }); });
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    undoKey->setContext(Qt::WindowShortcut);
    connect(undoKey, &QShortcut::activated, this, [this] {
        if (ed_.stage == dsEditing) Run([&] { ed_.Undo(); });
    });
    v->addWidget(editor_);
    v->addStretch(1);
    Refresh();
}

void DrawingPanel::OpenFile(const std::string& path) {
    Run([&] {
        ed_.Open(path);
        const DxfSummary s = ImportSummary(ed_.report);
        if (!s.text.empty()) box_.Show(s.text, s.title, mb::OKOnly | mb::Exclamation);
    });
}

void DrawingPanel::ImportClicked() {
    MORV_TRACE("butDXFimport_Click");
    FileDialogRequest r;
    r.title = "Import DXF File";
    r.filter = "DXF Files (*.dxf)|*dxf|All Files (*.*)|*.*";
    if (settings_) r.folder = Folder(settings_->GetSetting("Setup", "RecentDXFFile", ""));
    const std::optional<std::string> path = dialog_->ShowOpen(r);
    if (path && !path->empty())
        OpenFile(*path);
    else
        Restart();
}

void DrawingPanel::Restart() {
    Run([&] { ed_.Restart(); });
}

void DrawingPanel::ShowEditing() {
    Run([&] {
        ed_.stage = dsFiltering;
        ed_.Next();
    });
}

void DrawingPanel::Refresh() {
    refreshing_ = true;
    const bool filtering = ed_.stage == dsFiltering;
    butImport_->setVisible(ed_.stage == dsEmpty);
    butRestart_->setVisible(ed_.stage != dsEmpty);
    if (settings_) {
        const CadButton cad = CadButtonFor(*settings_, ed_.stage == dsEmpty);
        butCADLaunch_->setVisible(cad.visible && cadLaunch_);
        butCADLaunch_->setText(QString::fromStdString(cad.caption));
    } else {
        butCADLaunch_->setVisible(false);
    }
    filter_->setVisible(filtering);
    editor_->setVisible(ed_.stage == dsEditing);
    for (int i = 0; i < kKindBoxes; ++i) {
        const int s = ed_.kinds[static_cast<std::size_t>(i)];
        kinds_[static_cast<std::size_t>(i)]->setCheckState(s == bsChecked ? Qt::Checked
                                                           : s == bsGrey ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
    }
    if (layers_->count() != static_cast<int>(ed_.layers.size())) {
        layers_->clear();
        for (const auto& [name, on] : ed_.layers) {
            auto* it = new QListWidgetItem(QString::fromStdString(name), layers_);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    scaleOpts_[1]->setText(QString::fromStdString(ed_.fileIsCaption));
    scaleOpts_[static_cast<std::size_t>(ed_.scaleOption)]->setChecked(true);
    scaleText_->setText(QString::fromStdString(ed_.scaleText));
    scaleText_->setEnabled(ed_.scaleTextEnabled);
    butNext_->setEnabled(ed_.nextEnabled);
    butUndo_->setEnabled(!UndoStack.Empty());
    butUndo_->setText(UndoStack.Empty() ? QString(kUndoDisabled)
                                        : QString::fromStdString("Undo " + UndoLabel(UndoStack.Entry(0).desc)));
    refreshing_ = false;
}

}  // namespace morv
