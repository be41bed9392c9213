// A table's rows as a view shows them, over both back ends: the filter's rows
// only, in the sort's order with the key last, in the grid's model (read
// forwards, backwards and from the middle) and in a record reader alike.

#include "coretest.h"
#include "pgtest.h"
#include "recordreader.h"
#include "sqlfixture.h"
#include "tablemodel.h"
#include <tabulon/dataset.h>
#include <tabulon/rowview.h>
#include <tabulon/tabulonerror.h>

#include <QTemporaryDir>

using namespace Tabulon;

namespace {

// Checks the rows that a table's row view gives against what plain SQL returns from the same
// database. prepare() fills the shared tables once per back end, and sqlIds() reads the expected
// ids straight from the engine. A test then opens a Table, sets a RowView built by sortedBy() and
// filterOf(), and compares the ids read through the grid's model and through a RecordReader on the
// table's snapshot. Two tests need no database: one checks the messages for malformed filter
// conditions, the other how heading clicks change a sort. Data rows for PostgreSQL ask for the
// server before they touch it, so the SQLite rows do not depend on one.
const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");
constexpr int kRows = 2200; // several pages of the model, and more rows than a server reader's first statement reads

/** The ids of the model's rows, read from the first row on. */
QList<qlonglong> forwards(TableModel *model)
{
    // Column 0 is the id in the tables read here. The row count is asked for again on each turn,
    // so the loop follows the model if the count changes while rows are read.
    QList<qlonglong> ids;
    for (int r = 0; r < model->rowCount(); ++r)
        ids << model->data(model->index(r, 0)).toLongLong();
    return ids;
}

/** The same, read from the last row back to the first. */
QList<qlonglong> backwards(TableModel *model)
{
    // The list gets its full size first and is filled by row number, so the result is in row order
    // although the reading runs the other way. It can be compared with the same expected list as
    // forwards().
    QList<qlonglong> ids(model->rowCount());
    for (int r = model->rowCount() - 1; r >= 0; --r)
        ids[r] = model->data(model->index(r, 0)).toLongLong();
    return ids;
}

/** The same, read from the middle on both ways. */
QList<qlonglong> fromTheMiddle(TableModel *model)
{
    // With 2200 rows the reading starts at row 1100, runs to 2199, then goes from 1099 down to 0.
    // The model is thus asked first for rows far from both ends.
    const int rows = model->rowCount();
    QList<qlonglong> ids(rows);
    for (int r = rows / 2; r < rows; ++r)
        ids[r] = model->data(model->index(r, 0)).toLongLong();
    for (int r = rows / 2 - 1; r >= 0; --r)
        ids[r] = model->data(model->index(r, 0)).toLongLong();
    return ids;
}

// The ids a record reader gives for the snapshot, in its order. next() returning false ends the
// loop, at the last row or on a failure alike, so callers must look at the error text too: a read
// that broke off halfway still returns the ids it had.
QList<qlonglong> readerIds(const DataSetSnapshot &snapshot, QString *error)
{
    QList<qlonglong> ids;
    RecordReader reader(snapshot, {QStringLiteral("id")});
    while (reader.next())
        ids << reader.value(0).toLongLong();
    *error = reader.errorString();
    return ids;
}

/** A filter condition as typed, parsed for the table's fields. */
FilterCondition filterOf(const Table &table, const QString &text)
{
    // Names and types are two lists matched by position, so both are filled in the same loop. The
    // fields come from the table, which the callers open first. A condition that does not parse
    // throws Error.
    QStringList names;
    std::vector<FieldType> types;
    for (const auto &f : table.fields()) {
        names << f->fieldName();
        types.push_back(f->dataType());
    }
    return parseFilterCondition(text, names, types);
}

// Builds a view with a sort and no filter from text such as "grp:desc,qty": grp descending, then
// qty ascending. The first part has the highest rank. Without ":desc" a column is ascending, and
// an empty text gives no sort columns.
RowView sortedBy(const QString &order)
{
    RowView view;
    for (const QString &part : order.split(u',', Qt::SkipEmptyParts)) {
        SortColumn s;
        s.field = part.section(u':', 0, 0);
        s.descending = part.section(u':', 1) == QLatin1String("desc");
        view.sort.push_back(s);
    }
    return view;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The last one changes rows of "items" for
// good, while the tests before it read the table as prepare() filled it. Expected ids are taken by
// SQL when a test runs, not written down, which keeps them in step with the table's contents.
class tst_RowView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void sortedRowsAreInTheOrderOfSql_data();
    void sortedRowsAreInTheOrderOfSql();
    void tiesOfATableWithoutAKeyReadAsTheGridShows_data();
    void tiesOfATableWithoutAKeyReadAsTheGridShows();
    void aServerReadSeesTheRowsAsWhenItBegan();
    void aSortedViewReadsEveryRow();
    void filteredRowsAreThoseOfSql_data();
    void filteredRowsAreThoseOfSql();
    void typedValuesNeverBecomeSql_data();
    void typedValuesNeverBecomeSql();
    void badFiltersSayWhatIsWrong_data();
    void badFiltersSayWhatIsWrong();
    void headingClicksSort_data();
    void headingClicksSort();
    void anEditedRowLeavesTheFilter_data();
    void anEditedRowLeavesTheFilter();

private:
    void backends();
    bool prepare(const QString &backend);
    /** The ids of SQL's rows: SELECT id FROM table WHERE where ORDER BY order (table "items" unless given). */
    QList<qlonglong> sqlIds(const QString &backend, const QString &where, const QString &order,
                            const QString &table = QStringLiteral("items"));
    TableName tableName(const QString &backend, const QString &table);

    QTemporaryDir m_dir;
    // Declared before m_admin, so the connection handle is destroyed before the database object it
    // came from.
    pgtest::Database m_pg;
    // Set by prepare() for PostgreSQL. sqlIds() and the statements run directly on the server use
    // it, so prepare() has to come first.
    QSqlDatabase m_admin;
    // The back ends whose tables are already made; prepare() returns at once for these.
    QStringList m_ready;
};

void tst_RowView::initTestCase()
{
    // The SQLite file lives in this directory, so nothing can run without it. PostgreSQL is left
    // alone here: each data row that needs the server asks for it.
    QVERIFY(m_dir.isValid());
}

void tst_RowView::backends()
{
    QTest::addColumn<QString>("backend");
}

// Names one table on either back end. SQLite is reached by file path, and the function returns
// before it touches m_pg, so it works with no server. For PostgreSQL the host, port and user come
// from the server's URL, while the database is the one m_pg made.
TableName tst_RowView::tableName(const QString &backend, const QString &table)
{
    TableName name;
    name.table = table;
    if (backend == kSqlite) {
        name.engine = TableName::Engine::SQLite;
        name.filePath = m_dir.filePath(QStringLiteral("t.db"));
        name.explicitTable = true;
        return name;
    }
    const QUrl url = m_pg.url();
    name.engine = TableName::Engine::PostgreSQL;
    name.host = url.host();
    name.port = url.port();
    name.user = url.userName();
    name.database = m_pg.name();
    return name;
}

/**
 * The table "items" (and a "canary" beside it), made once per back end: ties
 * and NULLs in every sorted column, names in several scripts.
 */
bool tst_RowView::prepare(const QString &backend)
{
    // The tables outlive a single test, and a second CREATE TABLE would fail, so the work is done
    // once per back end.
    if (m_ready.contains(backend))
        return true;
    const bool pg = backend == kPostgres;
    QStringList statements{
        pg ? QStringLiteral(
            "CREATE TABLE items (id integer PRIMARY KEY, name text, qty integer, price double precision, "
            "cost numeric(10,2), day date, grp text)")
           : QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, "
                            "cost NUMERIC(10,2), day DATE, grp TEXT)"),
        QStringLiteral("CREATE TABLE canary (x integer)"),
        QStringLiteral("INSERT INTO canary VALUES (1)"),
    };
    // 13 names. They hold pairs that differ in case in Greek, Cyrillic and Latin, the characters
    // special to LIKE (percent, underscore, backslash), a single quote, and an empty text to set
    // beside NULL.
    const QStringList names{QStringLiteral("Ωμέγα"),
                            QStringLiteral("ωμέγα φίλος"),
                            QStringLiteral("Щука"),
                            QStringLiteral("щука речная"),
                            QStringLiteral("سمك"),
                            QStringLiteral("鯉"),
                            QStringLiteral("Shark"),
                            QStringLiteral("shark fin"),
                            QStringLiteral("50% off"),
                            QStringLiteral("under_score"),
                            QStringLiteral("back\\slash"),
                            QStringLiteral("O'Brien"),
                            QStringLiteral("")};
    const QStringList groups{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // Stays empty: the values go into the statement text as literals.
    QVariantList binds;
    QStringList rows;
    // Ids not in insertion order, so that key order is not insertion order.
    for (int i = 0; i < kRows; ++i) {
        // As 389 and 2503 have no common factor and i stays below 2503, no id repeats. Rows 0, 1
        // and 7 get the ids 1, 390 and 221 (7 * 389 = 2723, less 2503, plus 1). The ids lie
        // between 1 and 2503 with gaps, since 2200 of them are used.
        const int id = (i * 389) % 2503 + 1; // 2503 is prime: every id once
        // qty and price are NULL in the same rows: 3, 14, 25 and so on. The other columns use
        // other divisors, so their NULLs fall on different sets of rows. The small cycles make the
        // ties: qty runs from -2 to 4, price from 0 to 3 in quarters.
        const bool nulls = i % 11 == 3;
        // Each arg() replaces the lowest marker left in the text, including one brought in by an
        // earlier value. "50% off" passes because a space follows its percent sign; a name holding
        // a percent sign and a digit would be taken for a marker. Quotes are doubled, so O'Brien
        // is written as 'O''Brien'.
        rows << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7)")
                    .arg(id)
                    .arg(i % 17 == 5
                             ? QStringLiteral("NULL")
                             : u'\'' + QString(names.at(i % names.size())).replace(u'\'', QLatin1String("''")) + u'\'')
                    .arg(nulls ? QStringLiteral("NULL") : QString::number(i % 7 - 2))
                    .arg(nulls ? QStringLiteral("NULL") : QString::number((i % 13) * 0.25))
                    .arg(i % 19 == 0 ? QStringLiteral("NULL") : QString::number((i % 23) * 1.5, 'f', 2))
                    .arg(i % 9 == 4 ? QStringLiteral("NULL")
                                    : u'\'' + QDate(2024, 3, 1).addDays(i % 40).toString(Qt::ISODate) + u'\'')
                    .arg(i % 29 == 0 ? QStringLiteral("NULL") : u'\'' + groups.at(i % 3) + u'\'');
    }
    statements << QStringLiteral("INSERT INTO items VALUES ") + rows.join(QLatin1String(", "));
    // The same rows without a key, some of them moved by an update: ties are broken by where the rows are stored.
    statements << QStringLiteral("CREATE TABLE nokey AS SELECT * FROM items")
               << QStringLiteral("UPDATE nokey SET name = name WHERE id % 3 = 0");
    // Both branches set it: execAll() reports success directly, while fixture::exec() returns an
    // error text that is empty on success.
    bool ok;
    if (pg) {
        m_admin = m_pg.connection();
        ok = pgtest::execAll(m_admin, statements, binds);
    } else {
        const QString error = fixture::exec(m_dir.filePath(QStringLiteral("t.db")), statements);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        ok = error.isEmpty();
    }
    // A back end is noted only after success, so a failed preparation is not taken for a finished
    // one by the next test.
    if (ok)
        m_ready << backend;
    return ok;
}

// The expected ids, in the order the engine gives them. The condition and the order are put into
// the statement as they are, so they must be SQL written in this file. A failed statement on the
// server gives a warning and an empty list, which is why several tests check the expected list's
// size before comparing.
QList<qlonglong> tst_RowView::sqlIds(const QString &backend, const QString &where, const QString &order,
                                     const QString &table)
{
    const QString sql = QStringLiteral("SELECT id FROM %1%2 ORDER BY %3")
                            .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, order);
    QList<qlonglong> ids;
    if (backend == kSqlite) {
        // The fixture returns rows as text, one column here, so each row is the id itself.
        for (const QString &row : fixture::rows(m_dir.filePath(QStringLiteral("t.db")), sql))
            ids << row.toLongLong();
        return ids;
    }
    QSqlQuery q(m_admin);
    if (!q.exec(sql))
        qWarning("%s", qPrintable(q.lastError().text()));
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

void tst_RowView::sortedRowsAreInTheOrderOfSql_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("filter"); // a condition as typed, or empty
    QTest::addColumn<QString>("where");  // the same as SQL, written here
    QTest::addColumn<QString>("order");  // the expected ORDER BY, NULLs where the engine puts them
    struct Case
    {
        const char *tag, *sort, *filter, *where, *order;
    };
    // The expected order carries no NULLS FIRST or LAST. SQLite takes NULL as the smallest value
    // and PostgreSQL as the largest, so "qty DESC" ends with the NULLs on one and starts with them
    // on the other; the view must agree with its own engine. The id comes last and ascending even
    // after a descending column, as it settles the ties.
    const Case cases[] = {
        {"key order", "", "", "", "id"},
        {"integer with ties and nulls", "qty", "", "", "qty, id"},
        {"integer descending", "qty:desc", "", "", "qty DESC, id"},
        {"two columns, mixed directions", "grp,price:desc", "", "", "grp, price DESC, id"},
        {"three columns", "day:desc,qty,grp:desc", "", "", "day DESC, qty, grp DESC, id"},
        {"decimal", "cost", "", "", "cost, id"},
        {"text in several scripts", "name:desc", "", "", "name DESC, id"},
        {"sorted and filtered", "qty:desc,name", "grp = b", "grp = 'B'", "qty DESC, name, id"},
        {"filter only", "", "qty > 1", "qty > 1", "id"},
        {"filter only, most rows", "", "qty >= 0", "qty >= 0", "id"},
        {"sorted and filtered, most rows", "grp:desc,day", "qty >= 0", "qty >= 0", "grp DESC, day, id"},
    };
    // The back end is part of the row's name, so the same case has a distinct name on each. The
    // tag goes in as an argument, not as the format, so a percent sign in it would do no harm.
    for (const QString &backend : {kSqlite, kPostgres})
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(backend), c.tag)
                << backend << QString::fromUtf8(c.sort) << QString::fromUtf8(c.filter) << QString::fromUtf8(c.where)
                << QString::fromUtf8(c.order);
}

void tst_RowView::sortedRowsAreInTheOrderOfSql()
{
    QFETCH(QString, backend);
    QFETCH(QString, sort);
    QFETCH(QString, filter);
    QFETCH(QString, where);
    QFETCH(QString, order);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(backend));

    // The same collation on both sides: the server's order of text is its own.
    const QList<qlonglong> expected = sqlIds(backend, where, order);
    // Two empty lists would compare as equal and prove nothing.
    QVERIFY(!expected.isEmpty());

    // The table is opened before the filter is parsed, because filterOf() takes the field names
    // and types from it.
    Table table;
    table.setSource(tableName(backend, QStringLiteral("items")));
    table.open();
    RowView view = sortedBy(sort);
    if (!filter.isEmpty())
        view.filter.push_back(filterOf(table, filter));
    table.setRowView(view);
    TableModel *model = table.model();
    QCOMPARE(model->rowCount(), expected.size());
    QCOMPARE(table.recordCount(), int(expected.size()));
    const QList<qlonglong> read = forwards(model);
    // Checked before the ids, so a page that could not be read is reported with its own message
    // and not as a difference between lists.
    QVERIFY2(!model->readError().isValid(), qPrintable(model->readError().text()));
    QCOMPARE(read, expected);
    table.setRowView(view); // forgets the pages read
    QCOMPARE(backwards(model), expected);
    table.setRowView(view);
    QCOMPARE(fromTheMiddle(model), expected);

    QString error;
    // The snapshot is taken after the view is set, so the reader has to give the view's rows and
    // order, not the table's.
    QCOMPARE(readerIds(table.snapshot(), &error), expected);
    QCOMPARE(error, QString());

    // The view stays over a reopening.
    table.close();
    table.open();
    QCOMPARE(forwards(table.model()), expected);
}

void tst_RowView::tiesOfATableWithoutAKeyReadAsTheGridShows_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("order"); // after the sort, the stored order: SQLite's rowid, PostgreSQL's ctid
    for (const QString &backend : {kSqlite, kPostgres}) {
        // "nokey" has no primary key, as CREATE TABLE AS copies none. An update writes a new
        // version of a row in PostgreSQL, so the ctid of a row with an id divisible by 3 has
        // changed; in SQLite the rowid stays. The stored order therefore depends on the engine.
        const QString stored = backend == kSqlite ? QStringLiteral("rowid") : QStringLiteral("ctid");
        QTest::addRow("%s: few values", qPrintable(backend)) << backend << u"grp"_qs << u"grp, "_qs + stored;
        QTest::addRow("%s: descending", qPrintable(backend)) << backend << u"qty:desc"_qs << u"qty DESC, "_qs + stored;
        QTest::addRow("%s: two columns", qPrintable(backend))
            << backend << u"grp:desc,qty"_qs << u"grp DESC, qty, "_qs + stored;
    }
}

void tst_RowView::tiesOfATableWithoutAKeyReadAsTheGridShows()
{
    QFETCH(QString, backend);
    QFETCH(QString, sort);
    QFETCH(QString, order);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(backend));
    const QList<qlonglong> expected = sqlIds(backend, {}, order, QStringLiteral("nokey"));
    // No filter is set, so the list must hold each of the 2200 rows; a failed statement would show
    // here as size 0.
    QCOMPARE(expected.size(), kRows);

    Table table;
    table.setSource(tableName(backend, QStringLiteral("nokey")));
    table.open();
    table.setRowView(sortedBy(sort));
    QCOMPARE(forwards(table.model()), expected);
    QString error;
    QCOMPARE(readerIds(table.snapshot(), &error), expected);
    QCOMPARE(error, QString());
}

void tst_RowView::aServerReadSeesTheRowsAsWhenItBegan()
{
    // Rows written while a sorted read is under way, before and after the
    // place it has reached: the read gives the rows as they were when it
    // began, each once.
    PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(kPostgres));
    // Made afresh from "items", because the test changes its rows and the other tests need theirs
    // as they were. The key is added by hand: the copy has none, and the expected order ends with
    // id.
    QVERIFY(pgtest::execAll(m_admin, {QStringLiteral("DROP TABLE IF EXISTS moving"),
                                      QStringLiteral("CREATE TABLE moving AS SELECT * FROM items"),
                                      QStringLiteral("ALTER TABLE moving ADD PRIMARY KEY (id)")}));
    const QList<qlonglong> expected = sqlIds(kPostgres, {}, QStringLiteral("qty DESC, id"), QStringLiteral("moving"));
    QVERIFY(!expected.isEmpty());
    Table table;
    table.setSource(tableName(kPostgres, QStringLiteral("moving")));
    table.open();
    table.setRowView(sortedBy(QStringLiteral("qty:desc")));
    RecordReader reader(table.snapshot(), {QStringLiteral("id")});
    QList<qlonglong> ids;
    // One row is taken first, so the read is under way when the writes begin. The table has more
    // rows than the reader's first statement fetches, so later statements run after the changes
    // and must still see the old state.
    QVERIFY(reader.next());
    ids << reader.value(0).toLongLong();
    // Rows go from the end to the start of the order, others leave, new ones come.
    QVERIFY(pgtest::execAll(m_admin, {QStringLiteral("UPDATE moving SET qty = 100 WHERE qty IS NULL OR qty < 0"),
                                      QStringLiteral("DELETE FROM moving WHERE id % 5 = 0"),
                                      QStringLiteral("INSERT INTO moving (id, qty) SELECT x, 1 FROM "
                                                     "generate_series(5000, 5999) AS x")}));
    while (reader.next())
        ids << reader.value(0).toLongLong();
    QCOMPARE(reader.errorString(), QString());
    QCOMPARE(ids, expected);
}

void tst_RowView::aSortedViewReadsEveryRow()
{
    // A view has no key and no stored order: its sort has ties no read may
    // split, each row once whatever the order among them.
    PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(kPostgres));
    QVERIFY(pgtest::execAll(m_admin, {QStringLiteral("CREATE OR REPLACE VIEW itemsview AS SELECT * FROM items")}));
    // Taken from "items", as the view shows the same rows and its ids can be listed in a known
    // order there.
    QList<qlonglong> expected = sqlIds(kPostgres, {}, QStringLiteral("id"));
    Table table;
    table.setSource(tableName(kPostgres, QStringLiteral("itemsview")));
    table.open();
    // grp has three values and NULL for 2200 rows, so about 700 rows share each letter: far too
    // many ties to tell rows apart by the sort alone.
    table.setRowView(sortedBy(QStringLiteral("grp")));
    QString error;
    QList<qlonglong> ids = readerIds(table.snapshot(), &error);
    QCOMPARE(error, QString());
    // The order among ties is not fixed here, so both lists are compared in id order. A row read
    // twice or left out still shows, since the lists would differ.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, expected);
}

void tst_RowView::filteredRowsAreThoseOfSql_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("filters"); // conditions as typed, combined with AND
    QTest::addColumn<QString>("where");       // the same as SQL, written here
    struct Case
    {
        const char *tag;
        QStringList filters;
        const char *where;
    };
    // The SQL side lists the matching names in full instead of folding case itself: SQLite's own
    // LIKE folds ASCII letters only, which would miss the Cyrillic and Greek pairs. "grp <> a" has
    // to add IS NULL, because in SQL a comparison with NULL is not true and would drop those rows.
    const Case cases[] = {
        {"text contains, any case", {QStringLiteral("name contains SHARK")}, "name IN ('Shark', 'shark fin')"},
        {"text starts with", {QStringLiteral("name starts shark")}, "name IN ('Shark', 'shark fin')"},
        {"text equals, any case", {QStringLiteral("name = shark")}, "name = 'Shark'"},
        {"Cyrillic, any case", {QStringLiteral("name contains ЩУКА")}, "name IN ('Щука', 'щука речная')"},
        {"Greek, any case", {QStringLiteral("name starts ΩΜΈΓΑ")}, "name IN ('Ωμέγα', 'ωμέγα φίλος')"},
        {"non-Latin text, other script", {QStringLiteral("name starts 鯉")}, "name = '鯉'"},
        {"text empty: NULL or nothing", {QStringLiteral("name empty")}, "name IS NULL OR name = ''"},
        {"text not empty", {QStringLiteral("name notempty")}, "name IS NOT NULL AND name <> ''"},
        {"text not equal keeps NULLs", {QStringLiteral("grp <> a")}, "grp IS NULL OR grp <> 'A'"},
        {"integer less", {QStringLiteral("qty < 0")}, "qty < 0"},
        {"integer between", {QStringLiteral("qty between -1 and 2")}, "qty BETWEEN -1 AND 2"},
        {"integer empty", {QStringLiteral("qty empty")}, "qty IS NULL"},
        {"float greater or equal", {QStringLiteral("price >= 2.5")}, "price >= 2.5"},
        {"decimal equal", {QStringLiteral("cost = 4.50")}, "cost = 4.5"},
        {"date between",
         {QStringLiteral("day between 2024-03-05 and 2024-03-10")},
         "day BETWEEN '2024-03-05' AND '2024-03-10'"},
        {"date after", {QStringLiteral("day > 2024-04-01")}, "day > '2024-04-01'"},
        {"conditions combine with AND",
         {QStringLiteral("grp = c"), QStringLiteral("qty >= 1"), QStringLiteral("day notempty")},
         "grp = 'C' AND qty >= 1 AND day IS NOT NULL"},
    };
    for (const QString &backend : {kSqlite, kPostgres})
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(backend), c.tag) << backend << c.filters << QString::fromUtf8(c.where);
}

void tst_RowView::filteredRowsAreThoseOfSql()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, filters);
    QFETCH(QString, where);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(backend));
    const QList<qlonglong> expected = sqlIds(backend, where, QStringLiteral("id"));

    Table table;
    table.setSource(tableName(backend, QStringLiteral("items")));
    table.open();
    // Each condition is parsed by itself and added to the list; a row must meet them all.
    RowView view;
    for (const QString &f : filters)
        view.filter.push_back(filterOf(table, f));
    table.setRowView(view);
    QCOMPARE(table.recordCount(), int(expected.size()));
    QCOMPARE(backwards(table.model()), expected);
    QString error;
    QCOMPARE(readerIds(table.snapshot(), &error), expected);
    QCOMPARE(error, QString());
}

void tst_RowView::typedValuesNeverBecomeSql_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("where"); // the rows it must find, as SQL
    const struct
    {
        const char *tag, *filter, *where;
    } cases[] = {
        {"a quote ends nothing", "name contains x' OR '1'='1", "1 = 0"},
        {"a statement after a quote", "name = '; DROP TABLE canary; --", "1 = 0"},
        {"a quote in a name", "name contains O'Brien", "name = 'O''Brien'"},
        {"percent is a character", "name contains %", "name = '50% off'"},
        {"underscore is a character", "name contains _", "name = 'under_score'"},
        {"backslash is a character", "name contains \\", "name LIKE 'back%slash'"},
        {"a comment", "grp starts --", "1 = 0"},
    };
    for (const QString &backend : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(backend), c.tag)
                << backend << QString::fromUtf8(c.filter) << QString::fromUtf8(c.where);
}

void tst_RowView::typedValuesNeverBecomeSql()
{
    QFETCH(QString, backend);
    QFETCH(QString, filter);
    QFETCH(QString, where);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(backend));
    const QList<qlonglong> expected = sqlIds(backend, where, QStringLiteral("id"));
    {
        // The inner block destroys the table and its reader before the canary is read.
        Table table;
        table.setSource(tableName(backend, QStringLiteral("items")));
        table.open();
        RowView view;
        view.filter.push_back(filterOf(table, filter));
        table.setRowView(view);
        QCOMPARE(forwards(table.model()), expected);
        QString error;
        QCOMPARE(readerIds(table.snapshot(), &error), expected);
    }
    // The canary is alive and unchanged.
    QStringList canary;
    if (backend == kSqlite) {
        canary = fixture::rows(m_dir.filePath(QStringLiteral("t.db")), QStringLiteral("SELECT x FROM canary"));
    } else {
        QSqlQuery q(m_admin);
        QVERIFY(q.exec(QStringLiteral("SELECT x FROM canary")));
        while (q.next())
            canary << q.value(0).toString();
    }
    // One row with the value 1 is what prepare() inserted; a dropped table would give no rows or a
    // failed query.
    QCOMPARE(canary, QStringList{QStringLiteral("1")});
}

void tst_RowView::badFiltersSayWhatIsWrong_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such field") << "colour = red"
                                   << "Filter \"colour = red\": no field 'colour'";
    QTest::newRow("no operator") << "qty 5"
                                 << "Filter \"qty 5\": no operator after field 'qty' (one of =, <>, <, <=, >, >=, "
                                    "between, empty, notempty)";
    QTest::newRow("operator not for numbers") << "qty contains 5"
                                              << "Filter \"qty contains 5\": field 'qty' of type ftInteger takes no "
                                                 "'contains'";
    // The remaining rows have a known field and an operator that fits its type, so the fault lies
    // in the values. 2024-02-30 has the right shape but is no day of the calendar, as February
    // 2024 has 29 days.
    QTest::newRow("not a number") << "qty > many"
                                  << "Filter \"qty > many\": 'many' is not a whole number for field 'qty'";
    QTest::newRow("not a decimal") << "cost = 1e5"
                                   << "Filter \"cost = 1e5\": '1e5' is not a number for field 'cost'";
    QTest::newRow("not a date")
        << "day = 2024-02-30"
        << "Filter \"day = 2024-02-30\": '2024-02-30' is not a date (YYYY-MM-DD) for field 'day'";
    QTest::newRow("between needs two") << "qty between 1"
                                       << "Filter \"qty between 1\": between takes two values, \"between A and B\"";
    QTest::newRow("empty takes none") << "qty empty 3"
                                      << "Filter \"qty empty 3\": 'empty' takes no value";
    QTest::newRow("value missing") << "price >"
                                   << "Filter \"price >\": a value is missing";
}

void tst_RowView::badFiltersSayWhatIsWrong()
{
    QFETCH(QString, filter);
    QFETCH(QString, message);
    // The parser needs just names and types, matched by position, so no table is opened and no
    // back end is involved.
    const QStringList names{QStringLiteral("id"),    QStringLiteral("name"), QStringLiteral("qty"),
                            QStringLiteral("price"), QStringLiteral("cost"), QStringLiteral("day")};
    const std::vector<FieldType> types{FieldType::Integer, FieldType::String, FieldType::Integer,
                                       FieldType::Float,   FieldType::Bcd,    FieldType::Date};
    // Stays empty if nothing is thrown, so a condition that is wrongly accepted fails the
    // comparison as well.
    QString error;
    try {
        parseFilterCondition(filter, names, types);
    } catch (const Error &e) {
        error = e.message();
    }
    QCOMPARE(error, message);
}

void tst_RowView::headingClicksSort_data()
{
    QTest::addColumn<QString>("before"); // sort as "field[:desc],..."
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("after");
    // A plain click leaves at most the clicked column: alone in the sort it goes from ascending to
    // descending to none, otherwise it starts again as ascending. With add set the other columns
    // stay: a new column goes last, an ascending one turns in its place, and a descending one is
    // taken out.
    QTest::newRow("a click sorts ascending") << ""
                                             << "qty" << false << "qty";
    QTest::newRow("again: descending") << "qty"
                                       << "qty" << false << "qty:desc";
    QTest::newRow("a third time: key order") << "qty:desc"
                                             << "qty" << false << "";
    QTest::newRow("another column replaces the sort") << "qty:desc,name"
                                                      << "day" << false << "day";
    QTest::newRow("a sort column among others starts over") << "qty,name"
                                                            << "name" << false << "name";
    QTest::newRow("shift adds a column") << "qty"
                                         << "name" << true << "qty,name";
    QTest::newRow("shift turns a column, its rank kept") << "qty,name"
                                                         << "qty" << true << "qty:desc,name";
    QTest::newRow("shift takes a descending column out") << "qty:desc,name"
                                                         << "qty" << true << "name";
    QTest::newRow("shift on no sort") << ""
                                      << "name" << true << "name";
}

void tst_RowView::headingClicksSort()
{
    QFETCH(QString, before);
    QFETCH(QString, field);
    QFETCH(bool, add);
    QFETCH(QString, after);
    RowView view = sortedBy(before);
    // The comparison below covers the whole view, so a filter is set to show that a click leaves
    // it as it was.
    view.filter.push_back({QStringLiteral("grp"), FilterCondition::Op::Equals, QStringLiteral("A"), {}});
    RowView expected = sortedBy(after);
    expected.filter = view.filter; // the filter stays
    QVERIFY(rowViewAfterHeadingClick(view, field, add) == expected);
}

void tst_RowView::anEditedRowLeavesTheFilter_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgresql") << kPostgres;
}

void tst_RowView::anEditedRowLeavesTheFilter()
{
    QFETCH(QString, backend);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(backend));
    // Read before the table is opened, as the list to compare with before the edit and to work out
    // the list after it. More than three rows are needed so that rows remain to compare once one
    // has left.
    const QList<qlonglong> before = sqlIds(backend, QStringLiteral("grp = 'A'"), QStringLiteral("qty, id"));
    QVERIFY(before.size() > 3);

    Table table;
    table.setSource(tableName(backend, QStringLiteral("items")));
    table.open();
    RowView view = sortedBy(QStringLiteral("qty"));
    // Typed in lower case while the rows hold 'A': equality of texts ignores case here too.
    view.filter.push_back({QStringLiteral("grp"), FilterCondition::Op::Equals, QStringLiteral("a"), {}});
    table.setRowView(view);
    TableModel *model = table.model();
    QCOMPARE(forwards(model), before);

    // The second row leaves the filter when written: the edit is kept, the row goes.
    const qlonglong leaving = before.at(1);
    // Column 6 is grp and column 2, edited further on, is qty, counting from id as 0.
    QVERIFY(model->setData(model->index(1, 6), QStringLiteral("Z")));
    QCOMPARE(model->rowCount(), before.size()); // still there while edited
    QVERIFY2(model->submitAll(), qPrintable(model->lastError().text()));
    QList<qlonglong> after = before;
    after.removeAt(1);
    QCOMPARE(model->rowCount(), after.size());
    QCOMPARE(forwards(model), after);
    QCOMPARE(sqlIds(backend, QStringLiteral("grp = 'Z'"), QStringLiteral("id")), QList<qlonglong>{leaving});

    // A row whose sorted value changes moves to its place.
    QVERIFY(model->setData(model->index(0, 2), 1000));
    QVERIFY(model->submitAll());
    QCOMPARE(forwards(model), sqlIds(backend, QStringLiteral("grp = 'A'"), QStringLiteral("qty, id")));
    // The second edit moved a row without touching grp, so the count stays at one less than before
    // the edits.
    QCOMPARE(table.recordCount(), int(after.size()));
}

QTEST_GUILESS_MAIN(tst_RowView)
#include "tst_rowview.moc"
