// The report of a grid prints the rows its filter row leaves, in the grid's order, on both engines.

#include "gridfilterrow.h"
#include "pgtest.h"
#include "sqlfixture.h"
#include "tabulontest.h"
#include <tabulon/dbgrid.h>
#include <tabulon/printbutton.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Tabulon;

namespace {

const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");

// Returns the text of a PDF as pdftotext writes it to standard output, which is what the "-"
// argument asks for. The -layout option keeps the words of a printed row on one line, and the
// caller searches line by line. If the program fails or takes longer than a minute, the result is
// empty or cut short, so the comparison with the expected rows fails.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, u"-"_qs});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class tst_FilteredPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void reportPrintsTheFilteredRowsInTheGridsOrder_data();
    void reportPrintsTheFilteredRowsInTheGridsOrder();

private:
    QStringList run(const QString &backend, const QStringList &statements);

    QTemporaryDir m_dir;
    pgtest::Database m_pg;
    QSqlDatabase m_admin;
};

// Executes all statements but the last and returns the first column of the rows the last one
// selects. A failure comes back as a single entry starting with ERROR, so it shows up in the
// caller's QCOMPARE. The list must not be empty, since last() needs an element.
QStringList tst_FilteredPrint::run(const QString &backend, const QStringList &statements)
{
    if (backend == kSqlite) {
        const QString error = fixture::exec(m_dir.filePath(u"shop.db"_qs), statements.mid(0, statements.size() - 1));
        if (!error.isEmpty())
            return {u"ERROR "_qs + error};
        return fixture::rows(m_dir.filePath(u"shop.db"_qs), statements.last());
    }
    // The connection is opened on first use and kept in the fixture. Raising client_min_messages
    // silences the notice that DROP TABLE IF EXISTS gives when there is no table yet.
    if (!m_admin.isOpen()) {
        m_admin = m_pg.connection();
        QSqlQuery(m_admin).exec(u"SET client_min_messages = warning"_qs);
    }
    if (!pgtest::execAll(m_admin, statements.mid(0, statements.size() - 1)))
        return {u"ERROR"_qs};
    QStringList out;
    QSqlQuery q(m_admin);
    if (!q.exec(statements.last()))
        return {u"ERROR "_qs + statements.last()};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void tst_FilteredPrint::reportPrintsTheFilteredRowsInTheGridsOrder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgresql") << kPostgres;
}

void tst_FilteredPrint::reportPrintsTheFilteredRowsInTheGridsOrder()
{
    QFETCH(QString, backend);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    // Without pdftotext the printed rows can't be read back, so the test is skipped before any
    // table is made.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");

    // Lamps of a shop: prices tie, so that the key decides between them.
    QStringList statements{u"DROP TABLE IF EXISTS lamps"_qs,
                           u"CREATE TABLE lamps (id INTEGER PRIMARY KEY, name VARCHAR(30), price INTEGER)"_qs};
    const char *names[] = {"Arc floor",   "Desk clamp",   "Star pendant", "Bare bulb", "Harbour wall",
                           "Table swing", "Garden spike", "Reading arm",  "Wall up",   "Marine cage"};
    const int prices[] = {120, 35, 80, 12, 80, 45, 20, 80, 60, 45};
    // The id follows the array order, so lamps of equal price are expected in the order they are
    // listed here.
    for (int i = 0; i < 10; ++i)
        statements
            << u"INSERT INTO lamps VALUES (%1, '%2', %3)"_qs.arg(i + 1).arg(QLatin1String(names[i])).arg(prices[i]);
    // Seven names hold "ar"; Bare bulb at 12 then falls to the price limit, while Garden spike at
    // exactly 20 stays. Star pendant, Harbour wall and Reading arm all cost 80 and follow their
    // ids 3, 5 and 8.
    statements << u"SELECT name FROM lamps WHERE lower(name) LIKE '%ar%' AND price >= 20 ORDER BY price DESC, id"_qs;
    const QStringList expected = run(backend, statements);
    // Checked against literals first, so that a failed or empty query can't become the expectation
    // for the grid and the PDF.
    QCOMPARE(expected, (QStringList{u"Arc floor"_qs, u"Star pendant"_qs, u"Harbour wall"_qs, u"Reading arm"_qs,
                                    u"Marine cage"_qs, u"Garden spike"_qs}));

    TableName name;
    name.table = u"lamps"_qs;
    if (backend == kSqlite) {
        name.engine = TableName::Engine::SQLite;
        name.filePath = m_dir.filePath(u"shop.db"_qs);
        name.explicitTable = true;
    } else {
        name.engine = TableName::Engine::PostgreSQL;
        name.host = m_pg.url().host();
        name.port = m_pg.url().port();
        name.user = m_pg.url().userName();
        name.database = m_pg.name();
    }
    BoxRecorder boxes;
    // The window is declared before the grid and the button, its children on the stack. They are
    // destroyed first and leave its child list, so it doesn't delete them a second time.
    QWidget window;
    Table table;
    table.setSource(name);
    table.open();
    DataSource source;
    source.setDataSet(&table);
    DBGrid grid(&window);
    grid.setOptions(grid.options() | DBGrid::FilterRow);
    grid.resize(500, 300);
    grid.setDataSource(&source);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Typed under the titles: names holding "ar" in any case, prices from 20; then a click sorts by price, twice.
    auto *row = grid.findChild<GridFilterRow *>();
    // Column 0 is the id, 1 the name and 2 the price. Capitals are typed although most of the
    // names hold a small "ar", which tests that case is ignored.
    QTest::keyClicks(row->cell(1)->edit(), u"AR"_qs);
    QTest::keyClick(row->cell(1)->edit(), Qt::Key_Return);
    QTest::keyClicks(row->cell(2)->edit(), u">=20"_qs);
    QTest::keyClick(row->cell(2)->edit(), Qt::Key_Return);
    QHeaderView *titles = grid.horizontalHeader();
    // The middle of the price title, 8 pixels below the top edge of the header.
    const QPoint price(titles->sectionViewportPosition(2) + titles->sectionSize(2) / 2, 8);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, price);
    // The expected order has the highest price first, and it is compared only after this second
    // click.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, price);
    QStringList shown;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        shown << grid.model()->index(r, 1).data().toString();
    // The grid is checked before printing, so a later mismatch points to the report and not to the
    // filter or the sort.
    QCOMPARE(shown, expected);

    PrintButton button(&window);
    button.setGrid(&grid);
    const QString pdf = m_dir.filePath(backend + u".pdf"_qs);
    QVERIFY2(button.exportPdf(pdf, u"Lamps"_qs), qPrintable(button.errorString()));
    QStringList printed;
    // All ten names are searched for, not just the expected six: a lamp that should be filtered
    // out, or one printed twice, makes the list differ. No name is part of another, so a line
    // can't match the wrong lamp.
    for (const QString &line : pdfText(pdf).split(u'\n'))
        for (const char *lamp : names)
            if (line.contains(QLatin1String(lamp)))
                printed << QLatin1String(lamp);
    QCOMPARE(printed, expected);
    QCOMPARE(boxes.all, QStringList());
}

TABULON_TEST_MAIN(tst_FilteredPrint)
#include "tst_filteredprint.moc"
