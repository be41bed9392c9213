#pragma once

#include <QPixmap>

/** The pictures of the options dialog's command buttons. */
enum class ButtonGlyph { Print, Preview, PageSetup, Exit };

/**
 * The picture of a command button, 20 x 20 pixels drawn in code, in its normal
 * or its disabled (greyed) state, with 4 transparent pixels at its right.
 */
QPixmap buttonGlyph(ButtonGlyph glyph, bool enabled);
