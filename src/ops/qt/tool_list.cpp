/*
 * Fills the combo box with tool 0 and then the library's matching tools, adding "0" before the
 * read that may fail.
 */
#include "ops/qt/tool_list.h"

#include <QComboBox>

#include "core/tracer.h"
#include "ops/qt/ops_widgets.h"
#include "ops/tool_library.h"

namespace morv {

void FillToolList(QComboBox* list, const ToolLibrary& lib, int opType) {
    list->clear();
    list->addItem("0");
    RunCommand([&] {
        for (const auto& item : ToolSelect(lib, opType)) list->addItem(Q(item));
    });
    list->setCurrentIndex(-1);
}

}  // namespace morv
