// Reports with groups: a heading before each group, the group's totals after
// it, the grand totals at the end; over pages, on new pages, kept with rows.

#include "composer.h"
#include "enginetest.h"
#include "itemmodeldataset.h"
#include "page.h"
#include "reportbands.h"
#include "reportfixture.h"
#include "reportprinter_p.h"
#include <tabulon/dataset.h>
#include <tabulon/report.h>

#include <QAbstractTableModel>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Tabulon;

namespace {

constexpr int kRows = 300; // five categories of 60 rows: each group runs over pages

// Holds the pages by value, so a test can go over them several times without going back to the
// printer.
struct Produced
{
    std::vector<Page> pages;
    int footerTop = 0; // page pixels where the page footer begins
};

/** A host's model: a category a row, the categories taking turns, and a length. */
class TurnsModel : public QAbstractTableModel
{
public:
    // A valid parent gives no rows, here and in columnCount(): the model is a flat table whose
    // cells have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 120; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    // Both roles give the same value. Row 4 is 4 % 3 = 1, so "Deep", with length 10.0 + 4 = 14.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        // Not in alphabetical order, and a new category on every row: sorted groups cannot come
        // out of this model by chance.
        static const char *categories[] = {"Reef", "Deep", "Shore"};
        return index.column() == 0 ? QVariant(QString::fromLatin1(categories[index.row() % 3]))
                                   : QVariant(10.0 + index.row());
    }
    // Section 0's text is the name by which anItemModelsGroupsComeInOnePiece() groups.
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(section == 0 ? u"Category"_qs : u"Length"_qs) : QVariant();
    }
};

} // namespace

// Most tests go through produce(), which composes a fresh report over the one shared table, prints
// it and hands back the pages; the checks then read the texts drawn on them. Positions come from
// m_bands, which belongs to the latest report, so they have to be read after produce() and before
// its next call. The item model test builds its own data set and report instead.
class tst_Groups : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. The table it opens is shared, and produce() sets the view it
    // needs on it each time.
    void initTestCase();
    // Runs after every test function and every data row. Without it the German locale of the
    // subtotals test would stay the default, and texts such as "10.000" expected further down
    // would print with a comma.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void subtotalsAreThoseOfSql_data();
    void subtotalsAreThoseOfSql();
    void groupsStartOnNewPages();
    void nestedGroups();
    void withoutGroupsNoGroupBands();
    void anItemModelsGroupsComeInOnePiece();

private:
    /** Composes the report of the table sorted by sort, grouped by groups, and produces it. */
    Produced produce(const QStringList &groups, bool newPage, const QString &filter = {});
    /** The content of the pages in order (page headers, column headings and page footers left out). */
    QStringList contentTexts(const Produced &produced, int sumLeft, int averageLeft);

    // Declared before m_table, so it is destroyed after it: the folder goes only when the table
    // that reads from it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<Table> m_table;
    // A child of the test object, replaced by each produce() call. m_bands points into it and is
    // renewed together with it.
    Report *m_report = nullptr;
    ReportBands m_bands;
};

void tst_Groups::initTestCase()
{
    QVERIFY(m_dir.isValid());
    fixture::writeTable(m_dir.path(), kRows, true);
    m_table = fixture::openTable(m_dir.path());
}

// Sets the table's view, composes four columns on a new report, waits for the printer and collects
// its pages.
Produced tst_Groups::produce(const QStringList &groups, bool newPage, const QString &filter)
{
    RowView view;
    // Sorted by the group fields, outermost first. {"Category", "Count"} gives rising counts
    // within each category, the order nestedGroups() expects.
    for (const QString &g : groups)
        view.sort.push_back({g, false});
    if (!filter.isEmpty()) {
        // Two parallel lists: names[i] and types[i] describe the same field, so that the
        // condition's text can be matched to a field and its type.
        QStringList names;
        std::vector<FieldType> types;
        for (const auto &f : m_table->fields()) {
            names << f->fieldName();
            types.push_back(f->dataType());
        }
        view.filter.push_back(parseFilterCondition(filter, names, types));
    }
    // Set on every call, also with no filter, so a filter from an earlier call does not linger on
    // the shared table.
    m_table->setRowView(view);

    // Deleting null on the first call does nothing. From here until setUpReportBands() returns,
    // m_bands points at bands that no longer exist.
    delete m_report;
    m_report = new Report(this);
    m_bands = setUpReportBands(*m_report);
    Composition c;
    c.page = m_report->page();
    const struct
    {
        const char *field;
        int width;
        TotalKind total;
    } columns[] = {
        {"Category", 100, TotalKind::None},
        {"Common_Name", 120, TotalKind::None},
        {"Length (cm)", 110, TotalKind::Sum},
        {"Count", 90, TotalKind::Average},
    };
    for (const auto &col : columns) {
        CompositionColumn cc;
        cc.fieldName = QString::fromLatin1(col.field);
        cc.title = cc.fieldName;
        cc.gridIndex = m_table->fieldByName(cc.fieldName)->index();
        cc.fieldType = m_table->fieldByName(cc.fieldName)->dataType();
        cc.width = col.width;
        cc.alignment = TextAlignment::Right;
        cc.total = col.total;
        c.columns.append(cc);
    }
    c.totalRows = true;
    c.title = QStringLiteral("Fish by category");
    // The field name serves as the group's title too, hence headings such as "Category: Deep" and
    // "Count: 0".
    for (const QString &g : groups)
        c.groups.append({g, g});
    c.groupNewPage = newPage;
    ComposerState state;
    composeReport(c, m_bands, m_table.get(), state);

    ReportPrinter *printer = m_report->prepare();
    // The page count is read only after this wait, when it can no longer grow. Pages are numbered
    // from 1.
    printer->waitForFinished();
    Produced p;
    for (int n = 1; n <= printer->pageCount(); ++n)
        p.pages.push_back(ReportPrinterFeed::page(printer, n));
    // bottom() is the last pixel row inside the rectangle, so the edge lies one below it. With a
    // last row of 1083 and a footer 40 high, the footer begins at 1083 + 1 - 40 = 1044.
    p.footerTop = m_report->page().printableRect().bottom() + 1 - m_bands.PageFooterBand1->height();
    return p;
}

// Picks texts by place and look, since a page does not tell which band a text came from. The order
// is that of drawing, page after page, so the result compares directly with a list of expected
// texts.
QStringList tst_Groups::contentTexts(const Produced &produced, int sumLeft, int averageLeft)
{
    // Headings, and the totals (bold, in the total columns) of group footers and the summary.
    QStringList out;
    for (const Page &page : produced.pages)
        for (const PageText &t : page.texts()) {
            // The page footer is left out by position alone, whatever it prints.
            if (t.box.top() >= produced.footerTop)
                continue;
            // The colon and blank mark a group heading of any level. Totals have to be bold, start
            // at one of the two given left edges and begin with a digit; the digit keeps out the
            // column titles above them, which begin with a letter.
            if (t.text.contains(QLatin1String(": ")))
                out << t.text;
            else if (t.font.bold() && (t.box.left() == sumLeft || t.box.left() == averageLeft)
                     && t.text.at(0).isDigit())
                out << t.text;
        }
    return out;
}

// German swaps the decimal and grouping signs, which shows that totals follow the locale. The
// filtered row shows that they count only the records the view lets through.
void tst_Groups::subtotalsAreThoseOfSql_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("filter");
    QTest::newRow("en_US") << "en_US" << QString();
    QTest::newRow("de_DE") << "de_DE" << QString();
    QTest::newRow("de_DE, filtered") << "de_DE"
                                     << "Count >= 2";
}

void tst_Groups::subtotalsAreThoseOfSql()
{
    QFETCH(QString, locale);
    QFETCH(QString, filter);
    // Set before produce(), so the report is composed and printed under the same locale that
    // formats the expected texts.
    QLocale::setDefault(QLocale(locale));
    const QLocale l(locale);

    const Produced produced = produce({QStringLiteral("Category")}, false, filter);
    // Even the filtered report must fill six pages or more, so that groups do run over page ends.
    QVERIFY(produced.pages.size() > 5);
    // An element's left counts from the printable area, a printed text's box from the page's edge;
    // x0 converts one to the other.
    const int x0 = m_report->page().printableRect().left();
    // -1 stands for not found and fails the check below. The edges are taken from the summary, and
    // the group footers' totals are looked for at the same ones.
    int sumLeft = -1, averageLeft = -1;
    for (int i = 0; i < m_bands.SummaryBand1->elementCount(); ++i) {
        const ReportElement *e = m_bands.SummaryBand1->element(i);
        if (e->expression().startsWith(QLatin1String("sum(")))
            sumLeft = x0 + e->left();
        if (e->expression().startsWith(QLatin1String("average(")))
            averageLeft = x0 + e->left();
    }
    QVERIFY(sumLeft > 0 && averageLeft > 0);

    // What SQL says: the groups in order, each with its sum and average, then the grand totals.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("expected"));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("fish.db")));
    QVERIFY(db.open());
    // The filter of the data row written once more as SQL. A data row with another condition needs
    // its own clause here.
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" WHERE \"Count\" >= 2");
    QStringList expected;
    {
        // The braces end the query before the connection is removed; Qt warns when a connection is
        // removed while a query or handle still uses it.
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT \"Category\", SUM(\"Length (cm)\"), AVG(\"Count\") FROM fish%1 "
                                      "GROUP BY \"Category\" ORDER BY \"Category\"")
                           .arg(where)));
        // Three texts a group, in the order they are printed: heading, sum, average.
        while (q.next())
            expected << QStringLiteral("Category: ") + q.value(0).toString()
                     << l.toString(q.value(1).toDouble(), 'f', 3) << l.toString(q.value(2).toDouble(), 'f', 3);
        // The grand average is taken over all records, not over the five group averages.
        QVERIFY(q.exec(QStringLiteral("SELECT SUM(\"Length (cm)\"), AVG(\"Count\") FROM fish%1").arg(where)));
        QVERIFY(q.next());
        expected << l.toString(q.value(0).toDouble(), 'f', 3) << l.toString(q.value(1).toDouble(), 'f', 3);
    }
    db.close();
    // Lets go of the last handle to the connection, for the same reason as the braces above.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("expected"));
    // 17 texts: all five categories must also survive the filter, or the comparison would cover
    // less than it seems to.
    QCOMPARE(expected.size(), 5 * 3 + 2);
    QCOMPARE(contentTexts(produced, sumLeft, averageLeft), expected);

    // No heading stands alone at the foot of a page: the last content of a page is never a heading.
    for (const Page &page : produced.pages) {
        QString last;
        for (const PageText &t : page.texts())
            if (t.box.top() < produced.footerTop && t.box.top() > 0)
                last = t.text;
        QVERIFY2(!last.startsWith(QLatin1String("Category: ")), qPrintable(last));
    }
}

void tst_Groups::groupsStartOnNewPages()
{
    const Produced produced = produce({QStringLiteral("Category")}, true);
    // Each group begins a page: the first heading on the page is its first content after the headings.
    int groupsSeen = 0;
    QStringList firsts;
    for (const Page &page : produced.pages) {
        const QStringList texts = page.textStrings();
        QStringList headings;
        for (const QString &t : texts)
            if (t.startsWith(QLatin1String("Category: ")))
                headings << t;
        // Two headings on one page would mean that a group began below another.
        QVERIFY2(headings.size() <= 1, qPrintable(headings.join(u'|')));
        groupsSeen += int(headings.size());
        // A page without a heading is one that continues a long group.
        if (!headings.isEmpty()) {
            // Nothing of the group before on this page: only headings, titles and rules precede it.
            const qsizetype at = texts.indexOf(headings.first());
            // Matches a record's name such as "Fish 12". The digit is needed because the report's
            // title, "Fish by category", stands above the heading on the first page.
            static const QRegularExpression row(QStringLiteral("^Fish \\d"));
            for (qsizetype i = 0; i < at; ++i)
                QVERIFY2(!row.match(texts.at(i)).hasMatch(), qPrintable(texts.at(i)));
            firsts << headings.first();
        }
    }
    // Five headings in all, so none is repeated on the pages a group runs on to.
    QCOMPARE(groupsSeen, 5);
    QCOMPARE(firsts, (QStringList{QStringLiteral("Category: Deep"), QStringLiteral("Category: Open sea"),
                                  QStringLiteral("Category: Reef"), QStringLiteral("Category: River"),
                                  QStringLiteral("Category: Shore")}));
}

// The loop takes the headings of both levels, 5 * (1 + 4) = 25. The inner group has to start anew
// in every category, although its values are the same four each time.
void tst_Groups::nestedGroups()
{
    const Produced produced = produce({QStringLiteral("Category"), QStringLiteral("Count")}, false);
    QStringList headings;
    for (const Page &page : produced.pages)
        for (const QString &t : page.textStrings())
            if (t.contains(QLatin1String(": ")))
                headings << t;
    // Every category, and within each the counts 0 to 3 (the fixture's Count is i % 4).
    QStringList expected;
    for (const char *category : {"Deep", "Open sea", "Reef", "River", "Shore"}) {
        expected << QStringLiteral("Category: ") + QLatin1String(category);
        for (int count = 0; count < 4; ++count)
            expected << QStringLiteral("Count: %1").arg(count);
    }
    QCOMPARE(headings, expected);
}

void tst_Groups::withoutGroupsNoGroupBands()
{
    produce({QStringLiteral("Category")}, false);
    int groupBands = 0;
    // Each comparison adds 0 or 1. One group makes one header and one footer, so two.
    for (const Band *b : m_report->bands())
        groupBands += b->bandType() == BandType::GroupHeader || b->bandType() == BandType::GroupFooter;
    QCOMPARE(groupBands, 2);
    // Composed again without groups, the report has none left.
    Composition c;
    c.page = m_report->page();
    CompositionColumn cc;
    cc.fieldName = QStringLiteral("Common_Name");
    cc.title = cc.fieldName;
    cc.gridIndex = 2;
    cc.fieldType = FieldType::String;
    cc.width = 120;
    c.columns.append(cc);
    // A new state, while the report still holds the old group bands: their removal cannot rest on
    // anything remembered from the last composition.
    ComposerState state;
    composeReport(c, m_bands, m_table.get(), state);
    for (const Band *b : m_report->bands())
        QVERIFY(b->bandType() != BandType::GroupHeader && b->bandType() != BandType::GroupFooter);
}

void tst_Groups::anItemModelsGroupsComeInOnePiece()
{
    // A view's rows are not sorted by the database: the report sorts them by
    // the group first, each group's rows in the view's order.
    TurnsModel model;
    // Model, data set and report are declared in this order and so destroyed in reverse, each
    // before the one it reads from.
    ItemModelDataSet data(&model, {0, 1});
    data.open();
    Report report;
    const ReportBands bands = setUpReportBands(report);
    Composition c;
    c.page = report.page();
    for (int i = 0; i < 2; ++i) {
        CompositionColumn cc;
        cc.fieldName = data.fields().at(size_t(i))->fieldName();
        cc.title = cc.fieldName;
        cc.gridIndex = i;
        cc.fieldType = data.fields().at(size_t(i))->dataType();
        cc.width = 120;
        c.columns.append(cc);
    }
    c.groups.append({u"Category"_qs, u"Category"_qs});
    ComposerState state;
    composeReport(c, bands, &data, state);
    ReportPrinter *printer = report.prepare();
    printer->waitForFinished();
    QStringList headings, lengths;
    for (int n = 1; n <= printer->pageCount(); ++n)
        for (const QString &t : ReportPrinterFeed::page(printer, n).textStrings()) {
            // Each length is noted with the latest heading. The lists live outside the page loop,
            // so a group that runs over a page end keeps its heading.
            if (t.startsWith(u"Category: "_qs))
                headings << t;
            else if (!headings.isEmpty() && t.endsWith(u".000"_qs))
                lengths << headings.constLast() + u' ' + t;
        }
    // Unsorted, the category would change on every row and give far more than three headings.
    QCOMPARE(headings, (QStringList{u"Category: Deep"_qs, u"Category: Reef"_qs, u"Category: Shore"_qs}));
    // Deep's rows are the model's rows 1, 4, 7, ...: lengths 11, 14, 17, ...
    QCOMPARE(lengths.size(), 120);
    QCOMPARE(lengths.at(0), u"Category: Deep 11.000"_qs);
    QCOMPARE(lengths.at(1), u"Category: Deep 14.000"_qs);
    // Deep has 120 / 3 = 40 rows, at 0 to 39, so 40 is the first of Reef: the model's row 0,
    // length 10.
    QCOMPARE(lengths.at(40), u"Category: Reef 10.000"_qs);

    // Composed again without the group, the rows are the model's again.
    c.groups.clear();
    // This time the state of the grouped composition is passed on, so the sort made for the group
    // has to be undone.
    composeReport(c, bands, &data, state);
    printer = report.prepare();
    printer->waitForFinished();
    // Needed before the order is compared: indexOf() gives -1 for a missing text, which would
    // count as coming first.
    QVERIFY(ReportPrinterFeed::page(printer, 1).textStrings().contains(u"10.000"_qs));
    const QStringList first = ReportPrinterFeed::page(printer, 1).textStrings();
    // Rows 0 (Reef) and 1 (Deep) in the model's order. Grouped, Deep's 11.000 came before Reef's
    // 10.000.
    QVERIFY(first.indexOf(u"10.000"_qs) < first.indexOf(u"11.000"_qs));
}

// The moc file has to be included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
TABULON_ENGINE_TEST_MAIN(tst_Groups)
#include "tst_groups.moc"
