#pragma once

#include <QPixmap>

namespace Tabulon {

/** The pictures of a preview window's buttons. */
enum class PreviewGlyph {
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    ZoomToFit,
    ZoomTo100,
    ZoomToWidth,
    Print,
    SavePdf,
};

/**
 * Draws the picture of glyph, size by size logical pixels, at the given
 * device pixel ratio (the application's highest when 0), so that it stays
 * sharp on high-density screens.
 */
QPixmap previewGlyph(PreviewGlyph glyph, int size = 18, qreal devicePixelRatio = 0);

} // namespace Tabulon
