/*
 * Checks the geometry and bookkeeping of a report built in memory, without a data set or any
 * printing. Page size, orientation and margins determine the band width in pixels at 96 per inch,
 * and that width in turn positions the elements aligned to their band. The tests change one end of
 * this chain and read the other, so expected values such as 718 are derived from millimetres
 * rather than stored anywhere. Further tests cover the defaults of new elements, name uniqueness
 * across a report, index errors and the measured width of auto-sized text. Each test builds its
 * own report or page, so none depends on another having run.
 */
#include "enginetest.h"
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>

#include <algorithm>
#include <cmath>

using namespace Tabulon;

// The data tables of bandWidth and paperFollowsOrientation carry these two enums as columns, which
// needs them known to Qt's meta-type system.
Q_DECLARE_METATYPE(PaperSize)
Q_DECLARE_METATYPE(Orientation)

class tst_ReportModel : public QObject
{
    Q_OBJECT
private slots:
    // A slot ending in _data fills the table for the slot of the same name, which Qt Test then
    // runs once for each row.
    void bandWidth_data();
    void bandWidth();
    void paperFollowsOrientation_data();
    void paperFollowsOrientation();
    void newElementDefaults();
    void alignToBandKeepsEdge_data();
    void alignToBandKeepsEdge();
    void alignToBandFollowsMargins();
    void namesAreUniqueWithinTheOwner();
    void elementIndexOutOfBounds();
    void autoSizeMeasuresEveryScript_data();
    void autoSizeMeasuresEveryScript();
};

void tst_ReportModel::bandWidth_data()
{
    QTest::addColumn<PaperSize>("paper");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("expected");
    // A4 is 210 mm wide; less two margins of 10 mm that leaves 190 mm, and 190 / 25.4 * 96 =
    // 718.11, so 718. Later tests on the default page rely on this same number.
    QTest::newRow("A4 portrait, 10 mm") << PaperSize::A4 << Orientation::Portrait << 10 << 10 << 718;
    // 277 mm at 96 per inch is 1046.93 pixels.
    QTest::newRow("A4 landscape, 10 mm") << PaperSize::A4 << Orientation::Landscape << 10 << 10 << 1047;
    // Unequal margins show that both sides count: 210 - 25 - 0 = 185 mm gives 699.21 pixels.
    QTest::newRow("A4 portrait, 25 and 0 mm") << PaperSize::A4 << Orientation::Portrait << 25 << 0 << 699;
    // Letter is 215.9 mm wide, so its tenths of a millimetre matter: 195.9 mm gives 740.41 pixels.
    QTest::newRow("Letter portrait, 10 mm") << PaperSize::Letter << Orientation::Portrait << 10 << 10 << 740;
    QTest::newRow("A3 landscape, 0 mm") << PaperSize::A3 << Orientation::Landscape << 0 << 0 << 1587;
}

void tst_ReportModel::bandWidth()
{
    QFETCH(PaperSize, paper);
    QFETCH(Orientation, orientation);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, expected);
    Report report;
    // The band is added before the page is set up, so its width has to follow later page changes
    // instead of keeping the value it had when it was created.
    Band *detail = report.addBand(BandType::Detail);
    report.page().setPaperSize(paper);
    report.page().setOrientation(orientation);
    report.page().setLeftMargin(left);
    report.page().setRightMargin(right);
    QCOMPARE(report.bandWidth(), expected);
    QCOMPARE(detail->width(), expected);
}

void tst_ReportModel::paperFollowsOrientation_data()
{
    QTest::addColumn<PaperSize>("paper");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<int>("lengthTenths");
    QTest::addColumn<int>("widthTenths");
    QTest::newRow("A4 portrait") << PaperSize::A4 << Orientation::Portrait << 2970 << 2100;
    QTest::newRow("A4 landscape") << PaperSize::A4 << Orientation::Landscape << 2100 << 2970;
    QTest::newRow("Letter portrait") << PaperSize::Letter << Orientation::Portrait << 2794 << 2159;
    QTest::newRow("Legal landscape") << PaperSize::Legal << Orientation::Landscape << 2159 << 3556;
    // The Default rows expect the dimensions a new page already has, in tenths of a millimetre;
    // only the orientation swaps them.
    QTest::newRow("Default keeps the designed size") << PaperSize::Default << Orientation::Portrait << 2970 << 2100;
    QTest::newRow("Default turns with the orientation") << PaperSize::Default << Orientation::Landscape << 2100 << 2970;
}

void tst_ReportModel::paperFollowsOrientation()
{
    QFETCH(PaperSize, paper);
    QFETCH(Orientation, orientation);
    QFETCH(int, lengthTenths);
    QFETCH(int, widthTenths);
    ReportPage page;
    // The Default rows are only meaningful if a fresh page starts at 297 mm long, so that is
    // checked before anything is set.
    QCOMPARE(page.lengthTenths(), 2970);
    QCOMPARE(page.leftMarginTenths(), 100);
    page.setPaperSize(paper);
    page.setOrientation(orientation);
    QCOMPARE(page.paperSize(), paper);
    QCOMPARE(page.lengthTenths(), lengthTenths);
    QCOMPARE(page.widthTenths(), widthTenths);
    // Back and forth gives the first dimensions again.
    page.setOrientation(orientation == Orientation::Portrait ? Orientation::Landscape : Orientation::Portrait);
    // Turning swaps length and width, so the second turn must restore the first pair: 2794 by 2159
    // becomes 2159 by 2794 and then 2794 by 2159 again.
    page.setOrientation(orientation);
    QCOMPARE(page.lengthTenths(), lengthTenths);
    // The setter takes millimetres while the page also reports tenths: 12 reads back as 120 tenths
    // and as 12.0.
    page.setLeftMargin(12);
    QCOMPARE(page.leftMarginTenths(), 120);
    QCOMPARE(page.leftMargin(), 12.0);
}

void tst_ReportModel::newElementDefaults()
{
    Report report;
    Band *band = report.addBand(BandType::Title);
    ReportElement *shape = band->addElement(ElementKind::Shape);
    QCOMPARE(shape->shape(), ShapeKind::Rectangle);
    QCOMPARE(shape->top(), 0);
    QCOMPARE(shape->band(), band);
    // The three text kinds share their defaults. They follow the shape in the band, so they take
    // indexes 1 to 3.
    for (ElementKind kind : {ElementKind::Label, ElementKind::DBText, ElementKind::Expr}) {
        ReportElement *e = band->addElement(kind);
        QCOMPARE(e->top(), 0);
        QVERIFY(e->autoSize());
        QVERIFY(e->wordWrap());
        QVERIFY(!e->autoStretch());
        QVERIFY(!e->resetAfterPrint());
    }
    QCOMPARE(band->elementCount(), 4);
    // Destroying index 0 removes the shape and moves the rest down by one, which puts the label,
    // formerly at 1, at index 0.
    band->destroyElement(0);
    QCOMPARE(band->elementCount(), 3);
    QCOMPARE(band->element(0)->kind(), ElementKind::Label);
}

void tst_ReportModel::alignToBandKeepsEdge_data()
{
    QTest::addColumn<TextAlignment>("alignment");
    QTest::newRow("right") << TextAlignment::Right;
    QTest::newRow("centre") << TextAlignment::Center;
    QTest::newRow("left") << TextAlignment::Left;
}

// Alignment and align-to-band are set before the first caption, so each setCaption has to measure
// the text anew and then move the element, in that order: placing it by the old width would shift
// the right edge away from 718.
void tst_ReportModel::alignToBandKeepsEdge()
{
    QFETCH(TextAlignment, alignment);
    Report report;
    Band *band = report.addBand(BandType::PageHeader);
    ReportElement *label = band->addElement(ElementKind::Label);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setAlignToBand(true);
    int lastWidth = 0;
    for (const QString &caption : {QStringLiteral("[ 2 ]"), QStringLiteral("[ 12 ]"), QStringLiteral("[ 12345 ]")}) {
        label->setCaption(caption);
        // Each caption is longer than the one before, so a width that fails to grow means
        // auto-size did not run.
        QVERIFY2(label->width() > lastWidth, qPrintable(caption));
        lastWidth = label->width();
        switch (alignment) {
        case TextAlignment::Right: QCOMPARE(label->left() + label->width(), 718); break;
        // Integer division drops the half pixel: a label 101 wide stands at (718 - 101) / 2 = 308.
        case TextAlignment::Center: QCOMPARE(label->left(), (718 - label->width()) / 2); break;
        case TextAlignment::Left: QCOMPARE(label->left(), 0); break;
        }
    }
    // Without auto-size the width set stays and the element still follows the band.
    label->setAutoSize(false);
    label->setWidth(100);
    // The right edge stays at 718, so a width of 100 gives 718 - 100 = 618.
    if (alignment == TextAlignment::Right)
        QCOMPARE(label->left(), 618);
}

void tst_ReportModel::alignToBandFollowsMargins()
{
    Report report;
    Band *band = report.addBand(BandType::PageHeader);
    ReportElement *label = band->addElement(ElementKind::Label);
    label->setAutoSize(false);
    label->setWidth(18);
    label->setAlignment(TextAlignment::Right);
    label->setAlignToBand(true);
    // The default page gives a band of 718 pixels, and 718 - 18 = 700.
    QCOMPARE(label->left(), 700);
    report.page().setOrientation(Orientation::Landscape);
    // The band is now 1047 pixels wide, so the right-aligned label belongs at 1047 - 47 = 1000.
    // Its position is read only after this new width is set.
    label->setWidth(47);
    QCOMPARE(label->left(), 1000);
}

void tst_ReportModel::namesAreUniqueWithinTheOwner()
{
    QObject form;
    form.setObjectName(QStringLiteral("printform"));
    // The form is the report's parent and deletes it when the test ends, so the report must not be
    // deleted here as well.
    auto *report = new Report(&form);
    Band *detail = report->addBand(BandType::Detail, QStringLiteral("DetailBand1"));
    Band *footer = report->addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"));
    ReportElement *a = detail->addElement(ElementKind::DBText);
    a->setCaption(QStringLiteral("shown"));
    a->setName(QStringLiteral("fielddata3"));
    // Giving an element a name leaves the caption set earlier as it was.
    QCOMPARE(a->caption(), QStringLiteral("shown"));
    QCOMPARE(a->name(), QStringLiteral("fielddata3"));

    ReportElement *b = footer->addElement(ElementKind::Expr);
    // Names are shared by the whole report, not kept per band: the first name belongs to an
    // element of another band, the second to a band itself.
    QVERIFY_THROWS_EXCEPTION(Error, b->setName(QStringLiteral("fielddata3")));
    QVERIFY_THROWS_EXCEPTION(Error, b->setName(QStringLiteral("DetailBand1")));
    // A refused name must leave the element as it was, here still unnamed.
    QVERIFY(b->name().isEmpty());
    b->setName(QStringLiteral("columnfooter3"));
    // Unnamed elements may be many; a name freed by destruction can be used again.
    detail->addElement(ElementKind::Shape);
    detail->addElement(ElementKind::Shape);
    // This frees "fielddata3" and ends the life of the element, so the pointer a must not be used
    // from here on.
    detail->destroyElement(a);
    // The rename takes "fielddata3" and at the same time gives up "columnfooter3", which c can
    // take below.
    b->setName(QStringLiteral("fielddata3"));
    QCOMPARE(b->name(), QStringLiteral("fielddata3"));
    // So can a name given up by a rename; the new name is taken.
    ReportElement *c = detail->addElement(ElementKind::Label);
    QVERIFY_THROWS_EXCEPTION(Error, c->setName(QStringLiteral("fielddata3")));
    c->setName(QStringLiteral("columnfooter3"));
    // The lookup covers only the band it is called on: "columnfooter3" now belongs to c in the
    // detail band, so the footer no longer finds it.
    QCOMPARE(footer->namedElement(QStringLiteral("fielddata3")), b);
    QCOMPARE(footer->namedElement(QStringLiteral("columnfooter3")), nullptr);
    QCOMPARE(detail->namedElement(QStringLiteral("columnfooter3")), c);
}

void tst_ReportModel::elementIndexOutOfBounds()
{
    Report report;
    Band *band = report.addBand(BandType::Summary);
    band->addElement(ElementKind::Label);
    try {
        // With one element, 1 is the first index past the end. The error is caught by hand because
        // its message, which repeats the index, is compared too.
        band->element(1);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("List index out of bounds (1)"));
    }
    QVERIFY_THROWS_EXCEPTION(Error, band->destroyElement(-1));
}

void tst_ReportModel::autoSizeMeasuresEveryScript_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Latin-1") << u"Fish list: Größe ½, Año £"_qs << false;
    QTest::newRow("Latin-1, bold, two lines") << u"Fish list:\nGröße ½, Año £"_qs << true;
    QTest::newRow("en dash") << u"Fish list \u2013 lengths"_qs << false;
    // The leading blank counts towards the expected width, so the label may not trim it.
    QTest::newRow("en dash, bold") << u" Continue - Fish list \u2013 lengths"_qs << true;
    QTest::newRow("euro sign") << u"Price 12 \u20ac"_qs << true;
    QTest::newRow("Greek")
        << u"\u039a\u03b1\u03c4\u03ac\u03bb\u03bf\u03b3\u03bf\u03c2 \u03c8\u03b1\u03c1\u03b9\u03ce\u03bd"_qs << false;
    QTest::newRow("Arabic") << u"\u0642\u0627\u0626\u0645\u0629 \u0627\u0644\u0623\u0633\u0645\u0627\u0643"_qs << true;
    QTest::newRow("Chinese") << u"\u9c7c\u7c7b\u6e05\u5355"_qs << false;
    // Each of these characters takes two UTF-16 units, and the pair has to be measured as one
    // glyph.
    QTest::newRow("emoji") << u"Fish \U0001f41f\U0001f420"_qs << false;
    QTest::newRow("combining accents") << u"Cafe\u0301 Re\u0301sume\u0301"_qs << true;
    // The first line is the narrower one, so measuring only that line would give too small a
    // width.
    QTest::newRow("two lines, the second wider") << u"Fish\nlist \u2013 lengths"_qs << false;
}

// Here the caption comes before alignment and align-to-band, so switching the latter on has to
// place a label that is already measured.
void tst_ReportModel::autoSizeMeasuresEveryScript()
{
    QFETCH(QString, caption);
    QFETCH(bool, bold);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(14);
    font.setBold(bold);

    Report report;
    Band *title = report.addBand(BandType::Title);
    ReportElement *label = title->addElement(ElementKind::Label);
    label->setFont(font);
    label->setCaption(caption);
    label->setAlignment(TextAlignment::Center);
    label->setAlignToBand(true);

    // Qt's own measure of the widest line at 96 pixels per inch. Texts of
    // Latin-1 characters are set with the font's advances at its exact size
    // (14 points are 18.67 pixels), everything else through Qt's shaping.
    const bool latin1 = std::all_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() < 0x100; });
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 3780 dots per metre are 96 per inch, which keeps the expected width independent of the
    // screen the test runs on.
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    const QFontMetricsF metrics(font, &device);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(14 * 96.0 / 72.0);
    qreal widest = 0;
    for (const QString &line : caption.split(QLatin1Char('\n'))) {
        qreal width = 0;
        if (latin1) {
            for (const QPointF &advance : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(line)))
                width += advance.x();
        } else {
            width = metrics.horizontalAdvance(line);
        }
        widest = std::max(widest, width);
    }
    // Guards against a font that yields no advances: a width of 0 on both sides would otherwise
    // pass the comparison.
    QVERIFY(widest > 20);
    // Widths round up so that the text fits, and the 0.01 absorbs floating-point noise: 100.005
    // gives 100, while 100.02 gives 101.
    QCOMPARE(label->width(), int(std::ceil(widest - 0.01)));
    QCOMPARE(label->left(), (718 - label->width()) / 2);
}

TABULON_ENGINE_TEST_MAIN(tst_ReportModel)
#include "tst_reportmodel.moc"
