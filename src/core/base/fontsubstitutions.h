#pragma once

#include <QFont>
#include <QString>

namespace Tabulon {

namespace ui {

/**
 * Maps the font names the program's layouts use onto installed faces with
 * stable metrics. Needs only Qt Gui, so the batch program and the engine's
 * tests map fonts exactly as the application does.
 */
inline void installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Traditional Arabic"), QStringLiteral("Amiri"));
}

} // namespace ui

} // namespace Tabulon
