/*
 * Draws the button pictures from vector shapes at whatever size is asked for. previewGlyph()
 * prepares a transparent pixmap and a painter scaled to the grid, then drawGlyph() draws the
 * shapes of the chosen picture in grid units. triangle() uses the pen and brush it finds, while
 * sheet() sets its own and leaves them set, so pen and brush are chosen again after a sheet before
 * other shapes follow.
 */
#include "previewglyphs.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace Tabulon {

namespace {

const QColor ink(31, 42, 90);
const QColor paper(255, 255, 255);
const QColor paperEdge(70, 74, 96);
const QColor accent(200, 40, 40);

// All glyphs are drawn on an 18 by 18 grid and scaled to the size asked for.
constexpr double grid = 18.0;

void triangle(QPainter &p, double tipX, double baseX)
{
    // The tip sits on the middle line, y = 9. A tip left of the base points back, as with 4.5 and
    // 13; a tip right of it points forward, as with 13.5 and 5.
    QPolygonF t;
    t << QPointF(tipX, 9) << QPointF(baseX, 3.5) << QPointF(baseX, 14.5);
    p.drawPolygon(t);
}

void sheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(paperEdge, 1.0));
    p.setBrush(paper);
    p.drawRect(r);
}

void drawGlyph(QPainter &p, PreviewGlyph glyph)
{
    // The page arrows and their bars rely on this solid, unoutlined ink; the other pictures set
    // what they need themselves.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (glyph) {
    case PreviewGlyph::FirstPage:
        p.drawRect(QRectF(3, 3.5, 2, 11));
        triangle(p, 5.5, 14);
        break;
    case PreviewGlyph::PreviousPage: triangle(p, 4.5, 13); break;
    case PreviewGlyph::NextPage: triangle(p, 13.5, 5); break;
    case PreviewGlyph::LastPage:
        p.drawRect(QRectF(13, 3.5, 2, 11));
        triangle(p, 12.5, 4);
        break;
    case PreviewGlyph::ZoomToFit: {
        // A whole page inside four corner marks.
        sheet(p, QRectF(6.5, 4.5, 5, 9));
        QPen pen(ink, 1.5);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // a and b add up to 18, which keeps the marks symmetric. The pen reaches 0.75 to either
        // side, so their outer edges lie at 1 and 17, inside the picture.
        const double a = 1.75, b = 16.25, l = 4;
        p.drawPolyline(QPolygonF{QPointF(a, a + l), QPointF(a, a), QPointF(a + l, a)});
        p.drawPolyline(QPolygonF{QPointF(b - l, a), QPointF(b, a), QPointF(b, a + l)});
        p.drawPolyline(QPolygonF{QPointF(a, b - l), QPointF(a, b), QPointF(a + l, b)});
        p.drawPolyline(QPolygonF{QPointF(b - l, b), QPointF(b, b), QPointF(b, b - l)});
        break;
    }
    case PreviewGlyph::ZoomTo100: {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        // The box runs from -2 to 20, wider than the grid but still centred on 9, to give the text
        // more room.
        p.drawText(QRectF(-2, 0, grid + 4, grid), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case PreviewGlyph::ZoomToWidth: {
        // A page as wide as the picture with an arrow from edge to edge.
        sheet(p, QRectF(1.5, 3.5, 15, 11));
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(5, 9), QPointF(13, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF{QPointF(2.5, 9), QPointF(6, 5.5), QPointF(6, 12.5)});
        p.drawPolygon(QPolygonF{QPointF(15.5, 9), QPointF(12, 5.5), QPointF(12, 12.5)});
        break;
    }
    case PreviewGlyph::Print: {
        // Paper going in at the top, the body, paper coming out below.
        sheet(p, QRectF(5.5, 1.5, 7, 5));
        p.setPen(QPen(paperEdge, 1.0));
        p.setBrush(QColor(150, 154, 176));
        p.drawRoundedRect(QRectF(1.5, 6.5, 15, 7), 1.5, 1.5);
        // Drawn after the body, because it overlaps the body from 11.5 to 13.5 and has to cover it
        // there.
        sheet(p, QRectF(4.5, 11.5, 9, 5));
        p.setPen(QPen(ink, 1.0));
        p.drawLine(QPointF(6, 13.5), QPointF(12, 13.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 190, 80));
        p.drawRect(QRectF(13, 8, 2, 1.5));
        break;
    }
    case PreviewGlyph::SavePdf: {
        // A page with a folded corner and a red band.
        QPainterPath page;
        page.moveTo(3.5, 1.5);
        page.lineTo(11, 1.5);
        page.lineTo(14.5, 5);
        page.lineTo(14.5, 16.5);
        page.lineTo(3.5, 16.5);
        page.closeSubpath();
        p.setPen(QPen(paperEdge, 1.0));
        p.setBrush(paper);
        p.drawPath(page);
        // A polyline is not filled: these two edges only close the cut corner into the fold.
        p.drawPolyline(QPolygonF{QPointF(11, 1.5), QPointF(11, 5), QPointF(14.5, 5)});
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRect(QRectF(1, 8, 16, 6));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(6);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 8, 16, 6), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    }
}

} // namespace

QPixmap previewGlyph(PreviewGlyph glyph, int size, qreal devicePixelRatio)
{
    qreal dpr = devicePixelRatio;
    // Without a QGuiApplication there is no screen ratio to ask for, so 1.0 is used.
    if (dpr <= 0)
        dpr = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    // Size 18 at ratio 2 gives 36 by 36 device pixels. The ratio is set before the painter starts,
    // so that painting is in logical pixels and the scale below only has to map the grid to size:
    // 24 gives 24 / 18, about 1.33.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(size / grid, size / grid);
    drawGlyph(p, glyph);
    return pixmap;
}

} // namespace Tabulon
