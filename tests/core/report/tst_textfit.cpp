// Texts that do not fit their box: numbers are drawn whole in a smaller size
// or as "#" marks, never in part; captions shrink before they are cut, and
// decorations stay with their text.

#include "enginetest.h"
#include "page.h"
#include "pagepainter.h"
#include "reportbuilder.h"
#include "textfitfixture.h"
#include <tabulon/reportprinter.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace Tabulon;

using namespace Qt::StringLiterals;

using namespace textfit;

class tst_TextFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void numbersAreWholeOrMarked_data();
    void numbersAreWholeOrMarked();
    void rowNumbersAreWholeOrMarked_data();
    void rowNumbersAreWholeOrMarked();
    void captionsShrinkBeforeTheyAreCut_data();
    void captionsShrinkBeforeTheyAreCut();
    void underlineStaysUnderItsText_data();
    void underlineStaysUnderItsText();
    void pageOfManyFonts();

private:
    std::unique_ptr<Table> numbersTable(bool negative) { return textfit::numbersTable(m_dir.path(), negative); }

    QTemporaryDir m_dir;
};

void tst_TextFit::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_TextFit::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void tst_TextFit::numbersAreWholeOrMarked_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("negative");
    for (const char *locale : {"en_US", "de_DE", "fr_FR"})
        for (bool separator : {true, false})
            for (int decimals = 0; decimals <= 5; ++decimals)
                for (bool negative : {false, true}) {
                    // fr_FR groups with a narrow no-break space: the full shaping path.
                    if (qstrcmp(locale, "fr_FR") == 0 && !separator)
                        continue;
                    QTest::addRow("%s, %s, %d decimals, %s", locale, separator ? "separator" : "no separator", decimals,
                                  negative ? "negative" : "positive")
                        << QString::fromLatin1(locale) << separator << decimals << negative;
                }
}

void tst_TextFit::numbersAreWholeOrMarked()
{
    QFETCH(QString, locale);
    QFETCH(bool, separator);
    QFETCH(int, decimals);
    QFETCH(bool, negative);
    if (!havePoppler())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QLocale::setDefault(QLocale(locale));
    auto table = numbersTable(negative);
    Report report;
    const std::vector<Cell> cells = buildNumbersReport(report, table.get(), QLocale(locale), separator, decimals,
                                                       negative);
    ReportPrinter *printer = report.prepare();
    const QString file = m_dir.filePath(u"numbers.pdf"_s);
    QVERIFY2(printer->exportPdf(file), qPrintable(printer->errorString()));
    QCOMPARE(printer->pageCount(), 1);

    const QList<PageText> texts = printer->page(1).texts();
    QCOMPARE(size_t(texts.size()), cells.size());
    const auto words = pdfWordBoxes(file);
    QVERIFY(!words.isEmpty());
    QImage image(printer->page(1).size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        PagePainter::paint(p, printer->page(1));
    }
    int marked = 0, shrunk = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const PageText &t = texts.at(qsizetype(i));
        marked += isMarks(t.text);
        shrunk += !isMarks(t.text) && t.font.pointSizeF() < 12;
        const QString expected = withoutBlanks(cells[i].expected);
        const QString inPdf = wordsIn(words, t.box);
        const QString where = u"cell %1 %2: expected %3, PDF %4"_s.arg(i).arg(describe(t.box), expected, inPdf);
        // The whole number or only marks, never a fragment.
        QVERIFY2(inPdf == expected || isMarks(inPdf), qPrintable(where));
        // What the page says it draws is what the PDF holds.
        QCOMPARE(withoutBlanks(t.lines.join(QString())), inPdf);
        // Drawn on the screen, the text stays within its cell.
        const QRect ink = inkIn(image, t.box.adjusted(-5, 0, 5, 0)); // cells stand 6 pixels apart
        QVERIFY2(t.box.adjusted(-1, -1, 1, 1).contains(ink), qPrintable(where + u", ink "_s + describe(ink)));
        // Marks only for a number too wide even in the smallest size (Qt's measure
        // may differ from the engine's by a few per cent); else the largest size that fits.
        const double floorWidth = widthAt(cells[i].font, PageBuilder::minimumPointSize, cells[i].expected);
        if (isMarks(inPdf)) {
            QVERIFY2(floorWidth > t.box.width() * 0.95, qPrintable(where));
            QVERIFY2(ink.width() > t.box.width() - widthAt(cells[i].font, 12, u"#"_s) - 1, qPrintable(where));
        } else {
            QVERIFY2(floorWidth < t.box.width() * 1.05, qPrintable(where));
            QVERIFY(t.font.pointSizeF() >= PageBuilder::minimumPointSize);
            QVERIFY(t.font.pointSizeF() <= 12);
            if (widthAt(cells[i].font, 12, cells[i].expected) < t.box.width() * 0.95)
                QCOMPARE(t.font.pointSizeF(), 12.0);
            else if (t.font.pointSizeF() < 12)
                QVERIFY2(widthAt(cells[i].font, t.font.pointSizeF() + 0.5, cells[i].expected) > t.box.width() * 0.95,
                         qPrintable(where));
        }
    }
    // Every row has numbers too wide for their cell; the widest cannot fit at all.
    QVERIFY(shrunk > 0);
    if (separator && decimals == 5)
        QVERIFY(marked > 0);
}

void tst_TextFit::rowNumbersAreWholeOrMarked_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("room to spare") << 40;
    QTest::newRow("one digit too wide") << 6;
    QTest::newRow("narrower than a digit in 6 points") << 3;
}

void tst_TextFit::rowNumbersAreWholeOrMarked()
{
    QFETCH(int, width);
    if (!havePoppler())
        QSKIP("pdftotext (poppler-utils) is not installed");
    auto table = numbersTable(false);
    Report report;
    fixture::ReportBands b = fixture::addBands(report);
    report.setDataSet(table.get());
    // The row number as the composer lays it out, with the next column right beside it.
    ReportElement *number = fixture::addText(b.detail, ElementKind::SysData, 6, 1, width, 28, fixture::arial(12),
                                             TextAlignment::Left);
    number->setSysData(SysDataKind::DetailNo);
    ReportElement *next = fixture::addText(b.detail, ElementKind::DBText, 12 + width, 1, 100, 28, fixture::arial(12),
                                           TextAlignment::Left);
    next->setDataField(u"i0"_s);
    ReportPrinter *printer = report.prepare();
    const QString file = m_dir.filePath(u"rownumbers.pdf"_s);
    QVERIFY2(printer->exportPdf(file), qPrintable(printer->errorString()));
    const auto words = pdfWordBoxes(file);
    const QList<PageText> texts = printer->page(1).texts();
    int row = 0;
    for (const PageText &t : texts) {
        if (t.box.width() != width)
            continue;
        ++row;
        const QString inPdf = wordsIn(words, t.box.adjusted(-3, 0, 3, 0));
        QVERIFY2(inPdf == QString::number(row) || isMarks(inPdf) || inPdf.isEmpty(),
                 qPrintable(u"row %1 prints \"%2\""_s.arg(row).arg(inPdf)));
        // Nothing of it reaches the next column.
        for (const auto &w : words)
            if (w.first.center().y() > t.box.top() && w.first.center().y() < t.box.bottom()
                && w.first.left() < t.box.right() + 6 - 0.5)
                QVERIFY2(w.first.right() <= t.box.right() + 1,
                         qPrintable(u"row %1: \"%2\" ends at %3, its box at %4"_s.arg(row)
                                        .arg(w.second)
                                        .arg(w.first.right())
                                        .arg(t.box.right())));
    }
    // A box narrower than a mark in the smallest size stays empty.
    QCOMPARE(row, width > 4 ? 2 : 0);
}

void tst_TextFit::captionsShrinkBeforeTheyAreCut_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<bool>("whole");
    QTest::newRow("fits as designed") << u"Name"_s << 100 << false << true;
    QTest::newRow("two words, narrow column") << u"Species No"_s << 70 << true << true;
    QTest::newRow("parentheses, narrow column") << u"Length (cm)"_s << 64 << true << true;
    QTest::newRow("one long word") << u"Measurement"_s << 60 << true << true;
    QTest::newRow("too long even at the smallest size") << u"Length (cm) of the fish"_s << 30 << true << false;
}

void tst_TextFit::captionsShrinkBeforeTheyAreCut()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(bool, shrunk);
    QFETCH(bool, whole);
    const QFont bold = fixture::arial(12, true);
    const QFont plain = fixture::arial(12);
    PageBuilder builder(QSize(794, 1123));
    // A heading as composed (word wrap on, one line high), the same in a box
    // that holds it, and a data cell of text, which keeps its first line.
    const QRect box(100, 10, width, 28);
    const QRect wide(300, 10, 400, 28);
    builder.addText(box, caption, bold, Qt::AlignHCenter, true, PageBuilder::Fit::Shrink);
    builder.addText(wide, caption, bold, Qt::AlignHCenter, true, PageBuilder::Fit::Shrink);
    builder.addText(QRect(100, 50, width, 28), caption, plain, Qt::AlignLeft, true, PageBuilder::Fit::Clip);
    const Page page = builder.take();
    const QList<PageText> texts = page.texts();
    QCOMPARE(texts.size(), 3);
    const PageText &heading = texts.at(0);
    QCOMPARE(heading.box, box);
    QCOMPARE(heading.text, caption);
    QCOMPARE(heading.font.pointSizeF() < 12, shrunk);
    QVERIFY(heading.font.pointSizeF() >= PageBuilder::minimumPointSize);
    QVERIFY(heading.font.bold());
    QCOMPARE(heading.lines.size(), 1); // on its one line
    QCOMPARE(heading.lines.first() == caption, whole);
    if (whole)
        QVERIFY(widthAt(bold, heading.font.pointSizeF(), caption) <= width + 1);
    else
        QCOMPARE(heading.font.pointSizeF(), PageBuilder::minimumPointSize);
    // The data cell of text is drawn as before: designed size, first line.
    const PageText &cell = texts.at(2);
    QCOMPARE(cell.font.pointSizeF(), 12.0);
    QCOMPARE(cell.lines.size(), 1);
    QVERIFY(caption.startsWith(cell.lines.first()));

    QCOMPARE(texts.at(1).font.pointSizeF(), 12.0);
    QCOMPARE(texts.at(1).lines, QStringList{caption});

    // Drawn, a shrunk heading stays in its box, on the baseline of the designed size.
    QImage image(794, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        PagePainter::paint(p, page);
    }
    const QRect a = inkIn(image, box.adjusted(-5, 0, 5, 0)), b = inkIn(image, wide);
    QVERIFY(!a.isNull() && !b.isNull());
    QVERIFY2(std::abs(a.bottom() - b.bottom()) <= 1, qPrintable(describe(a) + describe(b)));
    if (whole)
        QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(a), qPrintable(describe(a)));
}

void tst_TextFit::underlineStaysUnderItsText_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("origin");
    QTest::newRow("fit zoom, page in the middle") << 0.42 << QPointF(183, 8);
    QTest::newRow("50 %") << 0.5 << QPointF(8, 8);
    QTest::newRow("100 %, at the corner") << 1.0 << QPointF(0, 0);
    QTest::newRow("100 %, moved") << 1.0 << QPointF(8, 8);
    QTest::newRow("200 %") << 2.0 << QPointF(8, 8);
}

void tst_TextFit::underlineStaysUnderItsText()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, origin);
    QFont font = fixture::arial(14);
    font.setUnderline(true);
    PageBuilder builder(QSize(794, 1123));
    const QRect box(338, 50, 118, 21); // the title, centred on an A4 page
    builder.addText(box, u"Fish list"_s, font, Qt::AlignHCenter);
    const Page page = builder.take();

    const QSize size = (QSizeF(page.size()) * zoom).toSize() + QSize(int(origin.x()) * 2, int(origin.y()) * 2);
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setClipRect(QRectF(origin, QSizeF(page.size()) * zoom)); // as the preview control paints
        PagePainter::paint(p, page, zoom, origin);
    }
    const QRect expected = QRectF(origin + QPointF(box.topLeft()) * zoom, QSizeF(box.size()) * zoom).toAlignedRect();
    const QRect ink = inkIn(image, image.rect());
    QVERIFY2(expected.adjusted(-1, -1, 1, 1).contains(ink),
             qPrintable(describe(ink) + u" outside "_s + describe(expected)));
    // The underline: the row with the longest run of ink spans the text.
    int longest = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        int run = 0;
        for (int x = ink.left(); x <= ink.right(); ++x) {
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    const double textWidth = widthAt(font, 14, u"Fish list"_s) * zoom;
    QVERIFY2(longest >= textWidth - 2 * std::max(1.0, zoom),
             qPrintable(u"longest run %1 of %2"_s.arg(longest).arg(textWidth)));
}

void tst_TextFit::pageOfManyFonts()
{
    // Fitted texts bring sizes of their own: a page may use more fonts than the
    // painter keeps metrics for, and draws every text all the same.
    PageBuilder builder(QSize(794, 1123));
    const QRect first(10, 10, 300, 30);
    builder.addText(first, u"First"_s, fixture::arial(14));
    for (int i = 0; i < 600; ++i) {
        QFont font = fixture::arial(8);
        font.setPointSizeF(6 + i / 100.0);
        builder.addText(QRect(10 + i % 20 * 38, 60 + i / 20 * 30, 38, 30), u"1"_s, font);
    }
    const QRect last(400, 10, 300, 30);
    builder.addText(last, u"Last"_s, fixture::arial(14));
    const Page page = builder.take();
    QVERIFY(page.fontTable()->count() > 600);
    for (int round = 0; round < 2; ++round) {
        QImage image(page.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            PagePainter::paint(p, page);
        }
        QVERIFY(!inkIn(image, first).isNull());
        QVERIFY(!inkIn(image, last).isNull());
        QVERIFY(!inkIn(image, QRect(10, 60, 760, 900)).isNull());
    }
}

TABULON_ENGINE_TEST_MAIN(tst_TextFit)
#include "tst_textfit.moc"
