// Texts that do not fit their box: numbers are drawn whole in a smaller size
// or as "#" marks, never in part; captions shrink before they are cut; and the
// screen draws what the PDF holds, decorations included.

#include "page.h"
#include "pagepainter.h"
#include "reportbuilder.h"
#include "reportpreview.h"
#include "reportprinter.h"
#include "tabulontest.h"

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

using namespace Qt::StringLiterals;

namespace {

constexpr int cellWidth = 100; // a grid column's width
constexpr int magnitudes = 6;  // 1, 10^3 ... 10^15

double intValue(int k, bool negative)
{
    const double v = std::pow(10.0, 3 * k);
    return negative ? -v : v;
}

double floatValue(int k, bool negative)
{
    return intValue(k, negative) * 1.2345678;
}

/** Writes table "numbers" into dir: two equal records of i0..i5 (integer) and f0..f5 (float). */
void writeNumbers(const QString &dir, bool negative)
{
    const QString connection = u"numbers"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(QDir(dir).filePath(u"numbers.db"_s));
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.exec(u"DROP TABLE IF EXISTS numbers"_s);
        QStringList columns;
        for (int k = 0; k < magnitudes; ++k)
            columns << u"i%1 INTEGER"_s.arg(k);
        for (int k = 0; k < magnitudes; ++k)
            columns << u"f%1 FLOAT"_s.arg(k);
        QVERIFY2(q.exec(u"CREATE TABLE numbers (%1)"_s.arg(columns.join(u", "_s))), qPrintable(q.lastError().text()));
        for (int row = 0; row < 2; ++row) {
            QStringList values;
            for (int k = 0; k < magnitudes; ++k)
                values << QString::number(qint64(intValue(k, negative)));
            for (int k = 0; k < magnitudes; ++k)
                values << QString::number(floatValue(k, negative), 'g', 17);
            QVERIFY(q.exec(u"INSERT INTO numbers VALUES (%1)"_s.arg(values.join(u", "_s))));
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

/** One number cell of the report: what it should print and in which font. */
struct Cell
{
    QString expected;
    QFont font;
};

/**
 * The report of the numbers table as the composer lays out a column: data cells
 * (Arial 12, right aligned) in the detail band, sums and averages (Arial 12
 * bold, centred) in the summary, every box cellWidth wide. Masks by the
 * composer's rules; the expected texts are the locale's own formatting.
 */
std::vector<Cell> buildNumbersReport(Report &report, DataSet *table, const QLocale &locale, bool separator,
                                     int decimals, bool negative)
{
    fixture::ReportBands b = fixture::addBands(report);
    report.setDataSet(table);
    b.detail->setHeight(64);
    b.summary->setHeight(128);
    const QString sep = separator ? u","_s : QString();
    const QString integerMask = sep + u"#0"_s;
    const QString decimalMask = sep + u"#0"_s + (decimals > 0 ? u"."_s + QString(decimals, u'0') : QString());
    QLocale out = locale;
    out.setNumberOptions(separator ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    auto text = [&](double v, int places) { return out.toString(v, 'f', places); };

    std::vector<Cell> detail, summary;
    const QFont plain = fixture::arial(12);
    const QFont bold = fixture::arial(12, true);
    for (int column = 0; column < 2 * magnitudes; ++column) {
        const bool isFloat = column >= magnitudes;
        const int k = column % magnitudes;
        const QString field = (isFloat ? u"f%1"_s : u"i%1"_s).arg(k);
        const double v = isFloat ? floatValue(k, negative) : intValue(k, negative);
        const int left = 6 + k * (cellWidth + 6);
        ReportElement *d = fixture::addText(b.detail, ElementKind::DBText, left, 1 + (isFloat ? 32 : 0), cellWidth, 28,
                                            plain, TextAlignment::Right);
        d->setDataField(field);
        d->setMask(isFloat ? decimalMask : integerMask);
        detail.push_back({text(v, isFloat ? decimals : 0), plain});

        // Sum and average rows, integer columns first.
        const int top = 2 + (isFloat ? 64 : 0);
        ReportElement *sum = fixture::addText(b.summary, ElementKind::Expr, left, top, cellWidth, 28, bold,
                                              TextAlignment::Center);
        sum->setExpression(u"sum(%1)"_s.arg(field));
        sum->setMask(isFloat ? decimalMask : integerMask);
        ReportElement *average = fixture::addText(b.summary, ElementKind::Expr, left, top + 32, cellWidth, 28, bold,
                                                  TextAlignment::Center);
        average->setExpression(u"average(%1)"_s.arg(field));
        average->setMask(decimalMask);
        summary.push_back({text(2 * v, isFloat ? decimals : 0), bold});
        summary.push_back({text(v, decimals), bold});
    }
    // Texts in drawing order: the detail cells of both records, then the
    // summary's in the order they were added (sum, average per column).
    std::vector<Cell> cells = detail;
    cells.insert(cells.end(), detail.begin(), detail.end());
    cells.insert(cells.end(), summary.begin(), summary.end());
    return cells;
}

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

/** The words of page 1 of a PDF with their boxes, in report pixels. */
QList<QPair<QRectF, QString>> pdfWordBoxes(const QString &file)
{
    QList<QPair<QRectF, QString>> words;
    const QString html = runTool(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, file, u"-"_s});
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    const double px = 96.0 / 72.0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QRectF box(QPointF(m.captured(1).toDouble() * px, m.captured(2).toDouble() * px),
                         QPointF(m.captured(3).toDouble() * px, m.captured(4).toDouble() * px));
        QString text = m.captured(5);
        text.replace(u"&amp;"_s, u"&"_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
        words.append({box, text});
    }
    return words;
}

QString withoutBlanks(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

/** The words whose middle lies in box, joined; blanks of any kind left out. */
QString wordsIn(const QList<QPair<QRectF, QString>> &words, const QRect &box)
{
    QString text;
    for (const auto &w : words)
        if (QRectF(box).contains(w.first.center()))
            text += w.second;
    return withoutBlanks(text);
}

bool isMarks(const QString &text)
{
    static const QRegularExpression marks(u"^#+$"_s);
    return marks.match(text).hasMatch();
}

/** Width of text in font at size points, as Qt measures it at 96 dpi. */
double widthAt(QFont font, double points, const QString &text)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    font.setPointSizeF(points);
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

QImage pdfImage(const QString &file, double dpi, const QString &stem)
{
    runTool(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                             u"-singlefile"_s, file, stem});
    return QImage(stem + u".pgm"_s).convertToFormat(QImage::Format_RGB32);
}

/** Bounding box of the pixels of image within area darker than threshold; null when there are none. */
QRect inkIn(const QImage &image, const QRect &area, int threshold = 128)
{
    QRect ink;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

/** Columns of area that hold a pixel darker than threshold. */
int inkColumns(const QImage &image, const QRect &area, int threshold)
{
    int n = 0;
    const QRect r = area & image.rect();
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < threshold) {
                ++n;
                break;
            }
    return n;
}

QString describe(const QRect &r)
{
    return u"(%1,%2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class tst_TextFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void numbersAreWholeOrMarked_data();
    void numbersAreWholeOrMarked();
    void previewDrawsWhatThePdfHolds_data();
    void previewDrawsWhatThePdfHolds();
    void captionsShrinkBeforeTheyAreCut_data();
    void captionsShrinkBeforeTheyAreCut();
    void underlineStaysUnderItsText_data();
    void underlineStaysUnderItsText();
    void pageOfManyFonts();

private:
    bool havePoppler() const;
    /** Opens the numbers table (negative values or not) as a data set. */
    std::unique_ptr<Table> numbersTable(bool negative);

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

bool tst_TextFit::havePoppler() const
{
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty();
}

std::unique_ptr<Table> tst_TextFit::numbersTable(bool negative)
{
    const QString dir = m_dir.filePath(negative ? u"negative"_s : u"positive"_s);
    if (!QFile::exists(QDir(dir).filePath(u"numbers.db"_s))) {
        QDir().mkpath(dir);
        writeNumbers(dir, negative);
    }
    auto t = std::make_unique<Table>();
    t->setObjectName(u"Table1"_s);
    t->setDatabaseName(dir);
    t->setTableName(u"numbers.db"_s);
    t->open();
    return t;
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
                    QTest::addRow("%s, %s, %d decimals, %s", locale, separator ? "separator" : "no separator",
                                  decimals, negative ? "negative" : "positive")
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
    const std::vector<Cell> cells = buildNumbersReport(report, table.get(), QLocale(locale), separator, decimals, negative);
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

void tst_TextFit::previewDrawsWhatThePdfHolds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("negative");
    QTest::newRow("en_US, separator, 3 decimals") << u"en_US"_s << true << 3 << false;
    QTest::newRow("de_DE, no separator, 5 decimals, negative") << u"de_DE"_s << false << 5 << true;
    QTest::newRow("en_US, separator, no decimals, negative") << u"en_US"_s << true << 0 << true;
}

void tst_TextFit::previewDrawsWhatThePdfHolds()
{
    QFETCH(QString, locale);
    QFETCH(bool, separator);
    QFETCH(int, decimals);
    QFETCH(bool, negative);
    if (!havePoppler())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    QLocale::setDefault(QLocale(locale));
    auto table = numbersTable(negative);
    Report report;
    buildNumbersReport(report, table.get(), QLocale(locale), separator, decimals, negative);
    // An underlined title, as the composer puts it on page 1.
    Band *title = nullptr;
    for (Band *band : report.bands())
        if (band->bandType() == BandType::Title)
            title = band;
    QVERIFY(title);
    QFont underlined = fixture::arial(14);
    underlined.setUnderline(true);
    ReportElement *caption = title->addElement(ElementKind::Label);
    caption->setFont(underlined);
    caption->setAlignment(TextAlignment::Center);
    caption->setAlignToBand(true);
    caption->setTop(2);
    caption->setAutoSize(true);
    caption->setCaption(u"Fish list"_s);

    ReportPrinter *printer = report.prepare();
    const QString file = m_dir.filePath(u"preview.pdf"_s);
    QVERIFY2(printer->exportPdf(file), qPrintable(printer->errorString()));
    const QList<PageText> texts = printer->page(1).texts();

    ReportPreview control;
    control.resize(900, 1250);
    control.setPrinter(printer);
    control.setZoom(100);
    control.show();
    QTRY_COMPARE(control.pageNumber(), 1);
    for (int zoom : {100, 0}) {
        if (zoom == 0)
            control.zoomToFit();
        const double scale = control.zoom() / 100.0;
        QImage shown(control.viewport()->size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        control.viewport()->render(&shown);
        const QImage pdf = pdfImage(file, 96 * scale, m_dir.filePath(u"page"_s));
        QVERIFY(!pdf.isNull());
        const QPoint origin = control.pageOrigin();
        for (const PageText &t : texts) {
            if (zoom == 0 && !t.font.underline())
                continue; // at the fit zoom, the title
            // The box, a little larger: the drawn text may reach a pixel beyond it.
            const QRect area = QRectF(QPointF(t.box.topLeft()) * scale, QSizeF(t.box.size()) * scale)
                                   .toAlignedRect()
                                   .adjusted(-2, -2, 2, 2);
            // Light grey counts too: the two rasterisers smooth thin strokes differently.
            const int light = 208;
            const QRect inPdf = inkIn(pdf, area, light);
            const QRect onScreen = inkIn(shown, area.translated(origin), light).translated(-origin);
            const QString where = u"%1 at %2%: PDF %3, screen %4"_s.arg(t.text).arg(control.zoom())
                                      .arg(describe(inPdf), describe(onScreen));
            QVERIFY2(!inPdf.isNull() && !onScreen.isNull(), qPrintable(where));
            const int tolerance = 2;
            QVERIFY2(std::abs(inPdf.left() - onScreen.left()) <= tolerance
                         && std::abs(inPdf.right() - onScreen.right()) <= tolerance
                         && std::abs(inPdf.top() - onScreen.top()) <= tolerance
                         && std::abs(inPdf.bottom() - onScreen.bottom()) <= tolerance,
                     qPrintable(where));
            const int a = inkColumns(pdf, area, light), c = inkColumns(shown, area.translated(origin), light);
            QVERIFY2(std::abs(a - c) <= std::max(3, a / 8), qPrintable(where + u" ink columns %1, %2"_s.arg(a).arg(c)));
        }
    }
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
    QVERIFY2(expected.adjusted(-1, -1, 1, 1).contains(ink), qPrintable(describe(ink) + u" outside "_s + describe(expected)));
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
    QVERIFY2(longest >= textWidth - 2 * std::max(1.0, zoom), qPrintable(u"longest run %1 of %2"_s.arg(longest).arg(textWidth)));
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

TABULON_TEST_MAIN(tst_TextFit)
#include "tst_textfit.moc"
