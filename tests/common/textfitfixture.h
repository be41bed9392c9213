#pragma once

// The numbers table and its report, and the tools that read PDF files back:
// shared by the tests of texts that do not fit their box, on paper and on
// the screen.

#include "reportbuilder.h"
#include <tabulon/reportprinter.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Tabulon;

namespace textfit {

using namespace Qt::StringLiterals;

inline constexpr int cellWidth = 100; // a grid column's width
inline constexpr int magnitudes = 6;  // 1, 10^3 ... 10^15

inline double intValue(int k, bool negative)
{
    const double v = std::pow(10.0, 3 * k);
    return negative ? -v : v;
}

inline double floatValue(int k, bool negative)
{
    return intValue(k, negative) * 1.2345678;
}

/** Writes table "numbers" into dir: two equal records of i0..i5 (integer) and f0..f5 (float). */
inline void writeNumbers(const QString &dir, bool negative)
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
inline std::vector<Cell> buildNumbersReport(Report &report, DataSet *table, const QLocale &locale, bool separator,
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

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

/** The words of page 1 of a PDF with their boxes, in report pixels. */
inline QList<QPair<QRectF, QString>> pdfWordBoxes(const QString &file)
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

inline QString withoutBlanks(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

/** The words whose middle lies in box, joined; blanks of any kind left out. */
inline QString wordsIn(const QList<QPair<QRectF, QString>> &words, const QRect &box)
{
    QString text;
    for (const auto &w : words)
        if (QRectF(box).contains(w.first.center()))
            text += w.second;
    return withoutBlanks(text);
}

inline bool isMarks(const QString &text)
{
    static const QRegularExpression marks(u"^#+$"_s);
    return marks.match(text).hasMatch();
}

/** Width of text in font at size points, as Qt measures it at 96 dpi. */
inline double widthAt(QFont font, double points, const QString &text)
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

inline QImage pdfImage(const QString &file, double dpi, const QString &stem)
{
    runTool(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                            u"-singlefile"_s, file, stem});
    return QImage(stem + u".pgm"_s).convertToFormat(QImage::Format_RGB32);
}

/** Bounding box of the pixels of image within area darker than threshold; null when there are none. */
inline QRect inkIn(const QImage &image, const QRect &area, int threshold = 128)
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
inline int inkColumns(const QImage &image, const QRect &area, int threshold)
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

inline QString describe(const QRect &r)
{
    return u"(%1,%2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/** True when the PDF tools the tests read files back with are installed. */
inline bool havePoppler()
{
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty();
}

/** Opens the numbers table (negative values or not), written into a folder of base on first use, as a data set. */
inline std::unique_ptr<Table> numbersTable(const QString &base, bool negative)
{
    const QString dir = QDir(base).filePath(negative ? u"negative"_s : u"positive"_s);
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

} // namespace textfit
