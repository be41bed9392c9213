#pragma once

#include <QFont>
#include <QString>

namespace Tabulon {

namespace ui {

/** A font of the family at a character height in pixels (16 px is 12 pt at 96 dpi). Needs only Qt Gui. */
inline QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace ui

} // namespace Tabulon
