/*
 * Shows Qt's colour dialog and converts colours to and from a number with red in the lowest byte:
 * 255 is red, 65280 green, 16711680 blue.
 */
#include "platform/qt/qt_color_chooser.h"

#include <QColor>
#include <QColorDialog>

namespace morv {

std::optional<int32_t> QtColorChooser::Choose(int32_t current, const std::string& title) {
    const QColor start(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(start, owner_, QString::fromStdString(title));
    if (!c.isValid()) return std::nullopt;
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

}  // namespace morv
