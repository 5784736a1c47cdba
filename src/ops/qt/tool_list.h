#pragma once
// Filling a tool list (combo box) for an operation type.
class QComboBox;

namespace morv {

class ToolLibrary;

// Empties the list, adds "0" for tool 0, then one item per library tool that
// suits opType ("number  description"). A library that cannot be read is
// reported and leaves "0" alone. Chooses no item.
void FillToolList(QComboBox* list, const ToolLibrary& lib, int opType);

}  // namespace morv
