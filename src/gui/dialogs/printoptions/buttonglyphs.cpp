/*
 * Paints small command-button pictures with QPainter calls instead of loading image files. The
 * public function picks one drawing routine by enum value and lets it paint on a transparent
 * image. For a disabled button it then recolours the finished pixels, so the routines know nothing
 * of button state. Three of the four pictures start from the same page shape and paint their own
 * details over it.
 */
#include "buttonglyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The drawing routines use fixed coordinates up to 19.5, so changing this resizes the canvas but
// does not scale the pictures.
constexpr int Side = 20;
// Qt's tool button leaves 4 pixels between picture and caption; the picture
// carries 4 more so that the caption stands 8 pixels from the drawing.
constexpr int Gap = 4;

// Text lines start 5 below the top and repeat every 3 while more than 2 above the bottom: a page 8
// high from 0.5 gets one, at y = 6. The painter's pen and brush stay changed, so callers set their
// own afterwards.
void drawPage(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - 4, r.top());
    page.lineTo(r.right(), r.top() + 4);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(120, 120, 160), 1));
    for (qreal y = r.top() + 5; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y + 0.5), QPointF(r.right() - 2.5, y + 0.5));
}

void drawPrint(QPainter &p)
{
    drawPage(p, QRectF(5.5, 0.5, 9, 8));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(1.5, 7.5, 17, 8), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 13.5, 11, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 170, 60));
    p.drawEllipse(QRectF(14.5, 9.5, 2, 2));
}

void drawPreview(QPainter &p)
{
    drawPage(p, QRectF(0.5, 0.5, 13, 17));
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    // Alpha 200 lets the page's lines show faintly through the lens.
    p.setBrush(QColor(200, 225, 255, 200));
    p.drawEllipse(QRectF(7.5, 7.5, 8, 8));
    p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 14.5), QPointF(18.5, 18.5));
}

void drawPageSetup(QPainter &p)
{
    drawPage(p, QRectF(0.5, 0.5, 14, 18));
    // Margin marks on the page, and a ruler below it.
    p.setPen(QPen(QColor(200, 40, 40), 1, Qt::DashLine));
    p.drawLine(QPointF(3.5, 1), QPointF(3.5, 18.5));
    p.drawLine(QPointF(11.5, 1), QPointF(11.5, 18.5));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(240, 210, 90));
    p.drawRect(QRectF(8.5, 14.5, 11, 5));
    for (int x = 10; x < 20; x += 2)
        p.drawLine(QPointF(x + 0.5, 14.5), QPointF(x + 0.5, 16.5));
}

void drawExit(QPainter &p)
{
    p.setPen(QPen(QColor(60, 40, 20), 1));
    p.setBrush(QColor(150, 100, 50));
    p.drawRect(QRectF(2.5, 0.5, 10, 19));
    p.setBrush(QColor(230, 190, 60));
    p.drawEllipse(QRectF(9.5, 9.5, 2, 2));
    p.setPen(QPen(QColor(30, 130, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(10, 5), QPointF(18.5, 5));
    p.drawLine(QPointF(15.5, 2), QPointF(18.5, 5));
    p.drawLine(QPointF(15.5, 8), QPointF(18.5, 5));
}

} // namespace

QPixmap buttonGlyph(ButtonGlyph glyph, bool enabled)
{
    QImage image(Side + Gap, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are rewritten or converted.
        QPainter p(&image);
        // With antialiasing, a 1-pixel pen stays sharp only when centred on half coordinates,
        // hence the many .5 values.
        p.setRenderHint(QPainter::Antialiasing);
        switch (glyph) {
        case ButtonGlyph::Print: drawPrint(p); break;
        case ButtonGlyph::Preview: drawPreview(p); break;
        case ButtonGlyph::PageSetup: drawPageSetup(p); break;
        case ButtonGlyph::Exit: drawExit(p); break;
        }
    }
    if (!enabled) {
        // Grey and faint, like an engraved picture.
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Colours are stored multiplied by alpha; without undoing that, smoothed edges
                // would turn too dark.
                const QRgb px = qUnpremultiply(line[x]);
                const int a = qAlpha(px) / 2;
                // Black becomes 128 and white 213, so the result cannot overflow a byte.
                const int g = 128 + qGray(px) / 3;
                line[x] = qPremultiply(qRgba(g, g, g, a));
            }
        }
    }
    return QPixmap::fromImage(image);
}
