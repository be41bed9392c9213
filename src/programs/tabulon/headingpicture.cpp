/*
 * Paints the picture in memory from back to front: gradient, weave, translucent plate, then two
 * lines of text with a rule between them. Each step draws over the earlier ones with the painter's
 * current pen, brush and font, so the order of the calls decides what shows.
 */
#include "headingpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage headingPicture()
{
    const int w = 192, h = 550;
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Light orange under the heading, deepening downwards so that the light
    // captions of the buttons read well.
    QLinearGradient ground(0, 0, 0, h);
    ground.setColorAt(0.0, QColor(255, 196, 110));
    ground.setColorAt(0.22, QColor(246, 150, 48));
    ground.setColorAt(0.55, QColor(196, 92, 18));
    ground.setColorAt(1.0, QColor(120, 48, 10));
    // Covers every pixel, as it must: a new QImage of a given size starts with uninitialised
    // memory.
    p.fillRect(img.rect(), ground);

    // A woven pattern: two sets of thin diagonal bands and a dot at each crossing.
    p.setPen(QPen(QColor(255, 230, 180, 60), 3));
    // Starts at -h because a band moves h to the right on its way down: the one from x = -550 ends
    // in the bottom left corner.
    for (int x = -h; x < w + h; x += 16)
        p.drawLine(x, 0, x + h, h);
    p.setPen(QPen(QColor(110, 40, 0, 45), 3));
    for (int x = -h; x < w + h; x += 16)
        p.drawLine(x, h, x + h, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 210, 70));
    // Odd rows are shifted by half a step: dots at x = 0, 16, 32 for y = 0, but at 8, 24, 40 for y
    // = 16.
    for (int y = 0; y < h; y += 16)
        for (int x = (y / 16) % 2 ? 8 : 0; x < w; x += 16)
            p.drawEllipse(QPointF(x, y), 1.6, 1.6);

    // Heading plate.
    QPainterPath plate;
    plate.addRoundedRect(QRectF(10, 14, w - 20, 106), 10, 10);
    p.setBrush(QColor(255, 226, 170, 150));
    p.setPen(QPen(QColor(90, 36, 4), 1.5));
    p.drawPath(plate);

    QFont big(QStringLiteral("Times New Roman"));
    big.setBold(true);
    big.setPixelSize(40);
    // Copied after setBold(), so the second line is bold too.
    QFont small = big;
    small.setPixelSize(26);
    small.setItalic(true);
    p.setPen(QColor(46, 22, 4));
    p.setFont(big);
    p.drawText(QRectF(10, 18, w - 20, 52), Qt::AlignCenter, QStringLiteral("Tabulon"));
    p.setPen(QPen(QColor(46, 22, 4), 1.2));
    p.drawLine(QPointF(36, 73), QPointF(w - 36, 73));
    p.setFont(small);
    p.drawText(QRectF(10, 76, w - 20, 40), Qt::AlignCenter, QStringLiteral("Example"));
    p.end();
    return img;
}
