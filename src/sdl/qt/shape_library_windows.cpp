/*
 * Runs the shape library's windows: a grid over the stored shapes, and one dialog class that
 * serves for both adding and editing. The grid shows rows_, a copy of the store's list, and Reload
 * fetches it again after an accepted add or edit or a confirmed delete. Store calls run inside
 * RunCommand, so a failing one ends that step and the window carries on. The insert commands write
 * into the shape text through the host interface and then close the library window.
 */
#include "sdl/qt/shape_library_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/message_box.h"

namespace morv {

namespace {

constexpr int kHelpShapeLibrary = 1110;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Lines of the text box end in CR LF in the table.
std::string StoredText(const QPlainTextEdit* box) {
    // Pairs are first reduced to a single LF, otherwise the second replace would turn an existing
    // CR LF into CR CR LF. "a", LF, "b" is stored as "a", CR LF, "b".
    QString t = box->toPlainText();
    t.replace("\r\n", "\n");
    t.replace("\n", "\r\n");
    return t.toStdString();
}

// The parent owns the button and deletes it with the window.
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// A null row means add and leaves row_ at its defaults; otherwise the row is copied, so the dialog
// does not depend on the caller's list afterwards. The store and the message box are held by
// reference and must outlive the dialog.
ShapeEditDialog::ShapeEditDialog(IShapeStore& store, IMessageBox& box, const LibraryShape* row,
                                 std::function<void()> repaint, QWidget* parent)
    : QDialog(parent), store_(store), box_(box), repaint_(std::move(repaint)), edit_(row != nullptr) {
    MORV_TRACE("Form_Load");
    if (row) row_ = *row;
    setWindowTitle(edit_ ? "Shape Library - Edit" : "Shape Library - Add");
    setObjectName(edit_ ? "frmShapeEdit" : "frmShapeAdd");
    auto* form = new QFormLayout(this);
    name_ = new QLineEdit(Q(row_.Name), this);
    name_->setObjectName("Text1");
    // The name is fixed while editing; AcceptShape then keeps the one in row_.
    name_->setEnabled(!edit_);
    description_ = new QLineEdit(Q(row_.Description), this);
    description_->setObjectName("Text2");
    metric_ = new QCheckBox(this);
    metric_->setObjectName("Check1");
    metric_->setChecked(row_.IsMetric());
    shape_ = new QPlainTextEdit(this);
    shape_->setObjectName("Text3");
    shape_->setPlainText(Q(row_.shape));
    shape_->setMinimumSize(360, 200);
    form->addRow("Name", name_);
    form->addRow("Description", description_);
    form->addRow("Metric", metric_);
    form->addRow("Shape", shape_);
    auto* buttons = new QHBoxLayout;
    auto* ok = Button("OK", "OKButton", this);
    auto* cancel = Button("Cancel", "CancelButton", this);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { AcceptShape(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Collects the fields into a copy and takes it over into row_ after the store has accepted it. If
// the store call throws, accept() is not reached and the window stays open with the user's
// entries.
void ShapeEditDialog::AcceptShape() {
    MORV_TRACE("OKButton_Click");
    LibraryShape s = row_;
    if (!edit_) s.Name = name_->text().toStdString();
    s.Description = description_->text().toStdString();
    s.ismetric = metric_->isChecked() ? 1 : 0;
    s.shape = StoredText(shape_);
    const bool stored = RunCommand([&] {
        if (!edit_) {
            // An empty refusal means the name may be used. Edits skip the check, as their name
            // cannot change.
            const std::string refusal = CheckNewShapeName(store_, s.Name);
            if (!refusal.empty()) {
                box_.Show(refusal, QApplication::applicationName().toStdString(),
                          mb::OKOnly | mb::Exclamation | mb::DefaultButton2);
                if (repaint_) repaint_();
                // Leaves the lambda without accept(), so the user can correct the name and press
                // OK again.
                return;
            }
            // The key comes from the store; it is set in s before s becomes row_.
            s.id = store_.Add(s);
        } else {
            store_.Update(s);
        }
        row_ = s;
        accept();
    });
    (void)stored;
}

ShapeLibraryDialog::ShapeLibraryDialog(IShapeStore& store, IMessageBox& box, IShapeTextHost& shapeText,
                                       QWidget* parent)
    : QDialog(parent), store_(store), box_(box), shapeText_(shapeText) {
    MORV_TRACE("Form_Load");
    setWindowTitle("Shape Library");
    setObjectName("frmShapes");
    // The opener's help id is kept here and put back by the destructor, so help is right again
    // once this window is gone.
    savedHelp_ = CurrentHelpID;
    CurrentHelpID = kHelpShapeLibrary;
    auto* column = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName("DataGrid1");
    grid_->setHorizontalHeaderLabels({"Name", "Description", "Metric", "Shape"});
    // Whole-row, single selection lets Current treat the current row as the chosen shape. Cell
    // editing is switched off because changes go through ShapeEditDialog, which writes them to the
    // store.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumSize(560, 280);
    column->addWidget(grid_, 1);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    auto* add = Button("Add", "Command1", this);
    auto* edit = Button("Edit", "Command2", this);
    auto* del = Button("Delete", "Command3", this);
    auto* close = Button("Close", "Command4", this);
    auto* block = Button("Insert Block into Shape Def.", "Command5", this);
    auto* code = Button("Insert Code into Shape Def.", "Command6", this);
    for (QPushButton* b : {add, edit, del, close}) row1->addWidget(b);
    row2->addWidget(block);
    row2->addWidget(code);
    column->addLayout(row1);
    column->addLayout(row2);
    connect(add, &QPushButton::clicked, this, [this] { AddShape(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditShape(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteShape(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(block, &QPushButton::clicked, this, [this] { InsertBlock(); });
    connect(code, &QPushButton::clicked, this, [this] { InsertCode(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { EditShape(); });
    // Comes last because it fills grid_ and selects a row in it.
    Reload();
}

ShapeLibraryDialog::~ShapeLibraryDialog() { CurrentHelpID = savedHelp_; }

// Emptying rows_ first means that a failing List leaves an empty grid instead of outdated rows.
// The row whose id equals select becomes current; when none matches, as after a delete, the first
// row does, and an empty list selects nothing.
void ShapeLibraryDialog::Reload(std::int64_t select) {
    rows_.clear();
    RunCommand([&] { rows_ = store_.List(); });
    grid_->setRowCount(static_cast<int>(rows_.size()));
    int current = rows_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const LibraryShape& s = rows_[i];
        const int r = static_cast<int>(i);
        QString shape = Q(s.shape);
        // The pair is replaced before the lone LF, so a line end shows as one blank with no CR
        // left over. This changes the cell text alone; rows_ keeps the line ends for editing and
        // inserting.
        shape.replace("\r\n", " ").replace('\n', ' ');
        const QString cells[4] = {Q(s.Name), Q(s.Description), s.IsMetric() ? "True" : "False", shape};
        // The grid takes ownership of the item and deletes the one it replaces.
        for (int c = 0; c < 4; ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (s.id == select) current = r;
    }
    if (current >= 0) grid_->selectRow(current);
}

// Grid row r stands for rows_[r], so the two must keep the same order. The selection is tested as
// well, since a grid can have a current row with nothing selected. The pointer is valid until the
// next Reload.
const LibraryShape* ShapeLibraryDialog::Current() const {
    const int r = grid_->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size()) || grid_->selectedItems().isEmpty()) return nullptr;
    return &rows_[static_cast<std::size_t>(r)];
}

void ShapeLibraryDialog::Repaint() { shapeText_.RepaintMainView(); }

void ShapeLibraryDialog::AddShape() {
    MORV_TRACE("Command1_Click");
    ShapeEditDialog add(store_, box_, nullptr, [this] { Repaint(); }, this);
    if (add.exec() == QDialog::Accepted) {
        std::int64_t id = 0;
        RunCommand([&] {
            // The new key sits in the add window's private row_, so the shape is looked up by the
            // name just entered. If that fails, id stays 0 and Reload falls back to the first row.
            if (auto s = store_.FindByName(add.name_->text().toStdString())) id = s->id;
        });
        Reload(id);
    }
}

void ShapeLibraryDialog::EditShape() {
    MORV_TRACE("Command2_Click");
    const LibraryShape* row = Current();
    if (!row) return;
    // Copied out because Reload clears rows_, which row points into.
    const std::int64_t id = row->id;
    ShapeEditDialog edit(store_, box_, row, [this] { Repaint(); }, this);
    if (edit.exec() == QDialog::Accepted) Reload(id);
}

void ShapeLibraryDialog::DeleteShape() {
    MORV_TRACE("Command3_Click");
    const LibraryShape* row = Current();
    // Without a current row no question is asked. The main view is repainted in every case, also
    // after a No.
    if (row && box_.Show(DeleteShapeQuestion(row->Name), "Delete Shape From Library",
                         mb::YesNo | mb::Question | mb::DefaultButton2) == mb::Yes) {
        const std::int64_t id = row->id;
        RunCommand([&] { store_.Delete(id); });
        Reload();
    }
    Repaint();
}

void ShapeLibraryDialog::InsertBlock() {
    MORV_TRACE("Command5_Click");
    Insert(false);
}

void ShapeLibraryDialog::InsertCode() {
    MORV_TRACE("Command6_Click");
    Insert(true);
}

// Text and position are read together before the replacement, since the position counts in the old
// text. Code inserts the stored program itself, block just passes the shape's name. Without a
// current row nothing happens and the window stays open.
void ShapeLibraryDialog::Insert(bool code) {
    const LibraryShape* row = Current();
    if (!row) return;
    const std::string text = shapeText_.ShapeText();
    const std::size_t pos = shapeText_.SelectionEnd();
    shapeText_.ReplaceShapeProgram(code ? InsertCodeText(text, pos, row->shape) : InsertBlockText(text, pos, row->Name));
    accept();
}

}  // namespace morv
