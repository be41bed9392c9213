/*
 * Works in two separate steps: generate() fills an SQLite file with rows computed from the row
 * number, and build() lays out bands on a Report that read such a table. They share columns(),
 * whose field names must match the columns that generate() creates, and whose widths place both
 * the headings and the detail cells. A caller first generates the file, opens it as a Table, then
 * passes that table to build() before previewing or preparing the report. The file is kept between
 * runs, while the layout is built anew for each Report.
 */
#pragma once

// A report over a table of the sample's shape, built through the engine's
// API: title and column headings on page 1, a page header with the headings
// and the page number from page 2 on, one detail line a record and a page
// footer. Shared by the preview benchmark and the screenshot tool.

#include <tabulon/band.h>
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/reportelement.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <vector>

using namespace Tabulon;

namespace samplereport {

// One printed column; the order in columns() is the order from left to right.
struct Column
{
    // Name in the database table, used as the detail cell's data field; it can differ from the
    // printed title, as Common_Name does.
    const char *field;
    const char *title;
    // Full column width including the margins; the text gets 8 less, 4 on each side.
    int width;
    // Right-aligns the heading and the cells, and lets the cells take a number mask.
    bool number;
};

inline const std::vector<Column> &columns()
{
    static const std::vector<Column> c{
        {"Species No", "Species No", 80, true},     {"Category", "Category", 100, false},
        {"Common_Name", "Common Name", 170, false}, {"Species Name", "Species Name", 190, false},
        {"Length (cm)", "Length (cm)", 80, true},   {"Length_In", "Length in", 80, true},
    };
    return c;
}

/**
 * Writes rows records of the sample's shape into path (table "name" of the
 * file name) unless the file already holds exactly that many; returns an
 * error text, empty on success.
 */
inline QString generate(const QString &path, const QString &table, qint64 rows)
{
    // The connection name is fixed, so two calls must not overlap.
    const QString connection = QStringLiteral("samplereport-generate");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        const QString quoted = QLatin1Char('"') + table + QLatin1Char('"');
        // A missing table makes the query fail and leads to the rebuild below. Only the row count
        // is compared, so after a change to the formulas or the table's columns an old file of the
        // same size is still reused until it is deleted.
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quoted) && q.next() && q.value(0).toLongLong() == rows) {
            db.close();
        } else {
            q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
            q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            if (!q.exec(QStringLiteral("CREATE TABLE %1 (\"Species No\" INTEGER, \"Category\" VARCHAR(15), "
                                       "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), "
                                       "\"Length (cm)\" FLOAT, \"Length_In\" FLOAT, \"Notes\" MEMO, "
                                       "\"Graphic\" GRAPHIC)")
                            .arg(quoted)))
                error = q.lastError().text();
            // The divisors 7, 8 and 7 used below are the lengths of these arrays and must change
            // with them.
            static const char *categories[] = {"Salmonid", "Pike", "Perch", "Carp", "Catfish", "Eel", "Sturgeon"};
            static const char *names[] = {"Trout", "Char", "Grayling", "Bream", "Roach", "Tench", "Barbel", "Chub"};
            static const char *genera[] = {"Salmo", "Esox", "Perca", "Cyprinus", "Silurus", "Anguilla", "Acipenser"};
            // One transaction around all inserts spares a commit for each row.
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, NULL)").arg(quoted));
            for (qint64 i = 0; i < rows && error.isEmpty(); ++i) {
                // Lengths run from 10.0 to 199.9 cm and repeat after 1900 rows. For i = 10 the
                // record is 10010, Carp, "Grayling 11", "Cyprinus sp. 10", 47.0 cm and about 18.5
                // in. SampleModel in bench_viewbutton.cpp repeats these formulas, so both must
                // change together for the comparison to hold.
                const double cm = 10 + double((i * 37) % 1900) / 10.0;
                // Values are bound by position: seven calls in the order of the table's columns,
                // with Graphic left to the literal NULL.
                q.addBindValue(10000 + i);
                q.addBindValue(QString::fromLatin1(categories[i % 7]));
                q.addBindValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(names[i % 8])).arg(i + 1));
                q.addBindValue(QStringLiteral("%1 sp. %2").arg(QString::fromLatin1(genera[(i / 3) % 7])).arg(i % 997));
                q.addBindValue(cm);
                q.addBindValue(cm / 2.54);
                q.addBindValue(QStringLiteral("Record %1 of the generated table.").arg(i + 1));
                if (!q.exec())
                    error = q.lastError().text();
            }
            db.commit();
            db.close();
        }
    }
    // Qt wants no open query or database object on a connection when it is removed, hence the
    // inner block that destroys q and db first.
    QSqlDatabase::removeDatabase(connection);
    return error;
}

// Adds a text of fixed width on one line, so that the alignment works within the given width and
// not around the text.
inline ReportElement *label(Band *band, const QString &text, int left, int top, int width, const QFont &font,
                            TextAlignment alignment = TextAlignment::Left)
{
    ReportElement *e = band->addElement(ElementKind::Label);
    e->setAutoSize(false);
    e->setWordWrap(false);
    e->setFont(font);
    e->setCaption(text);
    e->setLeft(left);
    e->setTop(top);
    e->setWidth(width);
    e->setAlignment(alignment);
    return e;
}

inline void rule(Band *band, int left, int top, int width)
{
    ReportElement *e = band->addElement(ElementKind::Shape);
    e->setShape(ShapeKind::HorzLine);
    e->setLeft(left);
    e->setTop(top);
    e->setWidth(width);
    e->setHeight(1);
}

/** Column headings of every column at top, with a rule below; returns the total width. */
inline int headings(Band *band, int top, const QFont &font)
{
    int left = 0;
    for (const Column &c : columns()) {
        // With the first width of 80, the second heading starts at 84 and is 92 wide.
        label(band, QString::fromLatin1(c.title), left + 4, top, c.width - 8, font,
              c.number ? TextAlignment::Right : TextAlignment::Left);
        left += c.width;
    }
    rule(band, 0, top + 20, left);
    return left;
}

/** Fills report with the sample report's bands over table. */
inline void build(Report &report, DataSet *table, const QString &title)
{
    report.setReportTitle(title);
    report.setDataSet(table);
    const QFont body(QStringLiteral("Arial"), 9);
    QFont bold = body;
    bold.setBold(true);
    QFont big(QStringLiteral("Arial"), 16, QFont::Bold);

    Band *titleBand = report.addBand(BandType::Title, QStringLiteral("TitleBand1"));
    // Headings at 48 put their rule at 68, inside the height of 76; in the page header below, 26
    // puts it at 46 of 52. Moving the headings means checking these heights.
    titleBand->setHeight(76);
    label(titleBand, title, 0, 4, report.bandWidth(), big, TextAlignment::Center);
    headings(titleBand, 48, bold);

    Band *header = report.addBand(BandType::PageHeader, QStringLiteral("PageHeaderBand1"));
    header->setHeight(52);
    label(header, title + QStringLiteral(" (continued)"), 0, 2, 400, bold);
    ReportElement *page = header->addElement(ElementKind::SysData);
    page->setSysData(SysDataKind::PageNumber);
    page->setAutoSize(false);
    page->setFont(bold);
    page->setLeft(report.bandWidth() - 60);
    page->setWidth(60);
    page->setAlignment(TextAlignment::Right);
    headings(header, 26, bold);

    Band *detail = report.addBand(BandType::Detail, QStringLiteral("DetailBand1"));
    detail->setHeight(20);
    int left = 0;
    // Repeats the steps and margins of headings(), which keeps each cell under its title.
    for (const Column &c : columns()) {
        ReportElement *e = detail->addElement(ElementKind::DBText);
        e->setAutoSize(false);
        e->setWordWrap(false);
        e->setFont(body);
        e->setDataSet(table);
        e->setDataField(QString::fromLatin1(c.field));
        e->setLeft(left + 4);
        e->setTop(3);
        e->setWidth(c.width - 8);
        if (c.number) {
            e->setAlignment(TextAlignment::Right);
            // The QByteArray compares the text, where two plain char pointers would compare
            // addresses. The species number stays a whole number, and the two lengths get two
            // decimals.
            if (QByteArray(c.field) != "Species No")
                e->setMask(QStringLiteral(",#0.00"));
        }
        left += c.width;
    }

    Band *footer = report.addBand(BandType::PageFooter, QStringLiteral("PageFooterBand1"));
    footer->setHeight(30);
    // After the loop left holds the sum of the widths, 700, so the footer's rule is as long as the
    // one under the headings.
    rule(footer, 0, 4, left);
    label(footer, QStringLiteral("Generated by Tabulon"), 0, 10, 300, body);
}

} // namespace samplereport
