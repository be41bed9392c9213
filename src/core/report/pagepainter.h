#pragma once

#include <QPointF>

class QPainter;

namespace Tabulon {

class Page;

/**
 * The one routine that draws a produced page, for the preview, the printer and
 * the PDF export alike. The page is laid out in report pixels (96 per inch); the
 * painter's device may have any resolution, and the scale is applied once here.
 */
class PagePainter
{
public:
    enum Option {
        NoOption = 0,
        PaintBackground = 0x1, // fill the paper white before drawing
    };

    /**
     * Draws page with its top left corner at origin (device coordinates of the
     * painter as it comes) at zoom times the device's resolution, so that zoom 1
     * is the paper's true size. The painter's state is restored afterwards.
     */
    static void paint(QPainter &painter, const Page &page, double zoom = 1.0, QPointF origin = QPointF(),
                      int options = NoOption);

    /** Report pixels per inch: the resolution pages are laid out in. */
    static constexpr double reportDpi = 96.0;
};

} // namespace Tabulon
