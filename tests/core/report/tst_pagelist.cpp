// A page's display list read back: what the builder put on a page comes back
// from texts() and shapes() in drawing order, the same from a compressed page,
// and a stamp reads and paints exactly as its items added in place.

#include "page.h"
#include "pagepainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

using Build = std::function<void(PageBuilder &)>;

// The line breaks expected in the data rows hang on this family's letter widths: another family or
// size could move a break in the box 70 pixels wide.
QFont sans(double points = 10)
{
    QFont f(u"DejaVu Sans"_s);
    f.setPointSizeF(points);
    return f;
}

// HexArgb puts the alpha first, so a see-through fill is told from an opaque one: QColor(1, 2, 3,
// 4) reads #04010203.
QString rgb(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

/** A shape as one line of text: kind, place, pen and fill. */
QString describe(const PageShape &s)
{
    // The style is asked first because a QPen made from Qt::NoPen still carries a width and a
    // colour, which would read like a pen that draws.
    QString pen = s.pen.style() == Qt::NoPen ? u"no pen"_s : u"pen %1 %2"_s.arg(s.pen.widthF()).arg(rgb(s.pen.color()));
    if (s.kind == PageShape::Line) {
        // Taken from exactLine, so that half pixels such as 10.5 come through.
        const QLineF &l = s.exactLine;
        return u"line %1,%2 %3,%4 %5"_s.arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2()).arg(pen);
    }
    const QString fill = s.brush.style() == Qt::NoBrush ? u"no fill"_s : u"fill %1"_s.arg(rgb(s.brush.color()));
    // The last call gives pen and fill together and so fills %5 and %6 in one pass.
    return u"rect %1,%2 %3x%4 %5, %6"_s.arg(s.rect.x())
        .arg(s.rect.y())
        .arg(s.rect.width())
        .arg(s.rect.height())
        .arg(pen, fill);
}

/** A text as one line: its string, then the lines drawn between bars. */
QString describe(const PageText &t)
{
    // Both arguments go in with one call, so a text that itself holds %2 is not filled in again.
    // An empty text without lines gives " ||".
    return u"%1 |%2|"_s.arg(t.text, t.lines.join(u'|'));
}

// The item type picks the describe() overload. Lists of strings let a failed QCOMPARE name the
// first index that differs and show both readings.
template<class T>
QStringList describeAll(const QList<T> &items)
{
    QStringList out;
    for (const T &item : items)
        out.append(describe(item));
    return out;
}

// The page size times zoom gives the image size: 400 x 300 at 2.5 becomes 1000 x 750.
QImage painted(const Page &page, double zoom)
{
    QImage image((QSizeF(page.size()) * zoom).toSize(), QImage::Format_RGB32);
    // QImage counts dots per metre: 96 / 0.0254 rounds to 3780, which ties point sizes to 96 dpi
    // and not to the screen of the machine.
    image.setDotsPerMeterX(qRound(96 / 0.0254));
    image.setDotsPerMeterY(qRound(96 / 0.0254));
    // A new QImage has undefined pixels; without the fill, two equal pages could compare as
    // different.
    image.fill(Qt::white);
    QPainter p(&image);
    PagePainter::paint(p, page, zoom);
    return image;
}

/** The rules of one row of a table: a filled cell, two rules, a frame. */
void addRowRules(PageBuilder &b, QPoint at)
{
    b.addRect(QRect(at + QPoint(40, 2), QSize(60, 16)), QPen(Qt::NoPen), QColor(220, 230, 255));
    // The point is turned into a QPointF before the half pixel is added: at (10, 15) this rule
    // runs from 10.5,15 to 10.5,35.
    b.addLine(QLineF(QPointF(at) + QPointF(0.5, 0), QPointF(at) + QPointF(0.5, 20)));
    b.addLine(QLineF(QPointF(at) + QPointF(0, 20), QPointF(at) + QPointF(200, 20)), QPen(Qt::gray, 1.5));
    b.addRect(QRect(at + QPoint(120, 4), QSize(30, 12)), QPen(Qt::red, 1), Qt::NoBrush);
}

} // namespace

// The first test holds pages against written-out strings; the second holds two builders against
// each other, so no expected pixels need storing.
class tst_PageList : public QObject
{
    Q_OBJECT

private slots:
    void itemsComeBackInOrder_data();
    void itemsComeBackInOrder();
    void stampReadsAndPaintsAsItsItems();
};

void tst_PageList::itemsComeBackInOrder_data()
{
    // The column holds a function rather than a page; the test runs it on a fresh builder.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("shapes");

    QTest::newRow("texts of each kind") << Build([](PageBuilder &b) {
        b.addText(QRect(10, 10, 200, 20), u"Plain"_s, sans(), Qt::AlignRight);
        b.addText(QRect(10, 40, 70, 60), u"Wrapped over three lines"_s, sans(), Qt::AlignLeft, true);
        b.addText(QRect(10, 110, 200, 20), u"Größe € ∑"_s, sans());
        // The line feed breaks the text although wrapping is not asked for; the text reads back
        // with it, the drawn lines without it.
        b.addText(QRect(10, 140, 200, 40), u"Two\nlines ✓"_s, sans(), Qt::AlignHCenter);
        b.addText(QRect(10, 190, 200, 20), QString(), sans());
    })
                                        << QStringList{u"Plain |Plain|"_s,
                                                       u"Wrapped over three lines |Wrapped|over three|lines|"_s,
                                                       u"Größe € ∑ |Größe € ∑|"_s, u"Two\nlines ✓ |Two|lines ✓|"_s,
                                                       u" ||"_s}
                                        << QStringList();
    QTest::newRow("shapes of each kind") << Build([](PageBuilder &b) {
        b.addLine(QLineF(10.5, 20, 300.5, 20), QPen(QColor(10, 20, 30), 0.25));
        b.addLine(QLine(5, 5, 5, 50), QPen(Qt::NoPen));
        // Pen and brush are left out here, so the expected string fixes the defaults: a black pen
        // of width 1 and an opaque white fill.
        b.addRect(QRect(20, 30, 40, 50));
        b.addRect(QRect(70, 30, 40, 50), QPen(Qt::blue, 2), Qt::NoBrush);
        b.addRect(QRect(120, 30, 40, 50), QPen(Qt::NoPen), QColor(1, 2, 3, 4));
    }) << QStringList()
                                         << QStringList{u"line 10.5,20 300.5,20 pen 0.25 #ff0a141e"_s,
                                                        u"line 5,5 5,50 no pen"_s,
                                                        u"rect 20,30 40x50 pen 1 #ff000000, fill #ffffffff"_s,
                                                        u"rect 70,30 40x50 pen 2 #ff0000ff, no fill"_s,
                                                        u"rect 120,30 40x50 no pen, fill #04010203"_s};
    QTest::newRow("stamps among texts; an unknown stamp is passed over")
        << Build([](PageBuilder &b) {
               // What is added up to endStamp() is recorded for the stamp and not put on the page,
               // and its coordinates count from the stamp's own origin. Placed at (100, 200), the
               // line at 0.5,0 reads back as 100.5,200 to 100.5,220.
               b.beginStamp();
               b.addLine(QLineF(0.5, 0, 0.5, 20));
               b.addRect(QRect(10, 2, 30, 16), QPen(Qt::NoPen), Qt::white);
               const int stamp = b.endStamp();
               b.addText(QRect(10, 10, 100, 20), u"before"_s, sans());
               b.addStamp(stamp, QPoint(100, 200));
               b.addStamp(stamp + 1, QPoint(0, 0));
               b.addText(QRect(10, 40, 100, 20), u"after"_s, sans());
               // A place left of the page is allowed: 0.5 - 10 gives -9.5 for the line, 10 - 10
               // gives 0 for the rectangle.
               b.addStamp(stamp, QPoint(-10, 300));
           })
        << QStringList{u"before |before|"_s, u"after |after|"_s}
        << QStringList{u"line 100.5,200 100.5,220 pen 1 #ff000000"_s, u"rect 110,202 30x16 no pen, fill #ffffffff"_s,
                       u"line -9.5,300 -9.5,320 pen 1 #ff000000"_s, u"rect 0,302 30x16 no pen, fill #ffffffff"_s};
}

void tst_PageList::itemsComeBackInOrder()
{
    QFETCH(Build, build);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shapes);
    PageBuilder builder(QSize(794, 1123));
    build(builder);
    const Page page = builder.take();
    QCOMPARE(describeAll(page.texts()), texts);
    QCOMPARE(describeAll(page.shapes()), shapes);
    const Page packed = page.compressed(true);
    QVERIFY(packed.isCompressed());
    QCOMPARE(describeAll(packed.texts()), texts);
    QCOMPARE(describeAll(packed.shapes()), shapes);
    QCOMPARE(painted(packed, 1.0), painted(page, 1.0));
}

void tst_PageList::stampReadsAndPaintsAsItsItems()
{
    // The same rows once through a stamp and once item by item; the stamp is
    // made before the first page and drawn on the second too.
    PageBuilder stamped(QSize(400, 300));
    stamped.beginStamp();
    addRowRules(stamped, QPoint(0, 0));
    const int stamp = stamped.endStamp();
    PageBuilder direct(QSize(400, 300));
    for (int pageNo = 0; pageNo < 2; ++pageNo) {
        for (int row = 0; row < 5; ++row) {
            // Rows step by 20, the height of the stamp; row 2 of the first page lies at (10, 55).
            // The second page is shifted by 7, so the stamp is also tried at other places.
            const QPoint at(10 + pageNo * 7, 15 + row * 20);
            stamped.addStamp(stamp, at);
            addRowRules(direct, at);
            // The text differs from row to row and so is added beside the stamp, in both builders
            // alike.
            stamped.addText(QRect(at + QPoint(42, 2), QSize(56, 16)), u"Row %1"_s.arg(row), sans(8));
            direct.addText(QRect(at + QPoint(42, 2), QSize(56, 16)), u"Row %1"_s.arg(row), sans(8));
        }
        const Page a = stamped.take(pageNo == 1);
        const Page b = direct.take();
        QVERIFY(a.byteSize() < b.byteSize());
        QCOMPARE(describeAll(a.shapes()), describeAll(b.shapes()));
        // Five rows of four shapes; this also rules out two lists that agree because both are
        // empty.
        QCOMPARE(a.shapes().size(), 20);
        QCOMPARE(a.textStrings(), b.textStrings());
        // At 0.5 and 2.5 many edges fall between pixels, where an offset rounded differently for a
        // stamp would show.
        for (double zoom : {1.0, 0.5, 2.5})
            QCOMPARE(painted(a, zoom), painted(b, zoom));
    }
}

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept. This has to come before the application object,
    // which loads the platform plugin as it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to be set before the application object as well.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QGuiApplication app(argc, argv);
    tst_PageList tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_pagelist.moc"
