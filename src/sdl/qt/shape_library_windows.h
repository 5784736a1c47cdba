#pragma once
// The shape library windows: "Shape Library", a grid over the library's
// shapes with Add, Edit, Delete, Close and the two insert commands, and
// its add and edit windows.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sdl/qt/shape_text_host.h"
#include "sdl/shape_library.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace morv {

class IMessageBox;

// frmShapeAdd and frmShapeEdit: the four fields of a row.
class ShapeEditDialog : public QDialog {
    Q_OBJECT
public:
    // Without a row: the add window; with one: the edit window on it.
    ShapeEditDialog(IShapeStore& store, IMessageBox& box, const LibraryShape* row,
                    std::function<void()> repaint, QWidget* parent = nullptr);
    void AcceptShape();

    QLineEdit* name_ = nullptr;        // Name
    QLineEdit* description_ = nullptr;        // Description
    QCheckBox* metric_ = nullptr;       // Metric
    QPlainTextEdit* shape_ = nullptr;   // Shape

private:
    IShapeStore& store_;
    IMessageBox& box_;
    std::function<void()> repaint_;
    LibraryShape row_;
    bool edit_;
};

// frmShapes.
class ShapeLibraryDialog : public QDialog {
    Q_OBJECT
public:
    ShapeLibraryDialog(IShapeStore& store, IMessageBox& box, IShapeTextHost& shapeText, QWidget* parent = nullptr);
    ~ShapeLibraryDialog() override;

    QTableWidget* Grid() const { return grid_; }
    // The rows shown, in grid order.
    const std::vector<LibraryShape>& Rows() const { return rows_; }

    void AddShape();  // Add
    void EditShape();  // Edit
    void DeleteShape();  // Delete
    void InsertBlock();  // Insert Block into Shape Def.
    void InsertCode();  // Insert Code into Shape Def.

    // Reads the table again, keeping the row of key `select` current.
    void Reload(std::int64_t select = 0);

private:
    const LibraryShape* Current() const;
    // The I command (block) or the program (code) into the shape text.
    void Insert(bool code);
    void Repaint();

    IShapeStore& store_;
    IMessageBox& box_;
    IShapeTextHost& shapeText_;
    QTableWidget* grid_ = nullptr;
    std::vector<LibraryShape> rows_;
    int savedHelp_ = 0;
};

}  // namespace morv
