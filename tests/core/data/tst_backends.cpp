// The data set over both back ends: a SQLite file and the tests' PostgreSQL
// server (pgtest.h), one table of cases where they behave the same.

#include "coretest.h"
#include "pgtest.h"
#include "recordreader.h"
#include "serverconnection.h"
#include "sqlfixture.h"
#include "tablemodel.h"
#include <tabulon/dataset.h>
#include <tabulon/fieldtype.h>
#include <tabulon/tabulonerror.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace Tabulon;

namespace {

// The value of the "backend" column in the data-driven tests. Each test fetches it and compares it
// with kPostgres to choose its SQL, while exec() and tableName() compare it with kSqlite and take
// any other text for the server, so rows should carry one of these two constants and not a retyped
// name.
const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");
// A table large enough to be counted in the background, and rows deleted
// after the server's statistics were taken.
constexpr int kCounted = 110000;
// The rows makeCountedTable() deletes again: it stores 110000 + 40000 = 150000, takes the
// statistics, then deletes keys 110001 to 150000. The server's estimate is therefore 150000 while
// 110000 rows exist, and the count has 40000 to take away.
constexpr int kStale = 40000;

/** The error a table's open() throws, empty when it opens. */
QString openError(Table &table)
{
    // Turns the exception into text so that a test can show it with QVERIFY2 or search it for a
    // phrase. Only the library's Error is caught; an exception of another type passes through and
    // ends the test.
    try {
        table.open();
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

/** Every value of a table through its model, each row's display texts joined by '|'. */
QStringList modelRows(const Table &table)
{
    // The table must be open, since the model is used without a check and a table that failed to
    // open has none. Each field's own scale goes into the formatting, which is why a stored 3 in a
    // numeric(8,2) column reads 3.00 here.
    QStringList out;
    TableModel *model = table.model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < model->columnCount(); ++c)
            values << fieldDisplayText(table.fields().at(size_t(c))->dataType(), model->data(model->index(r, c)),
                                       table.fields().at(size_t(c))->scale());
        out << values.join(u'|');
    }
    return out;
}

/** Every value of a snapshot through a record reader, as modelRows() gives them. */
QStringList readerRows(const DataSetSnapshot &snapshot, QString *error = nullptr, const Table *table = nullptr)
{
    // Pass the table when the rows hold decimals: its fields supply the scale, matched to the
    // reader's columns by position, so the snapshot must be read with all its columns in the
    // table's order. Without a table the scale is given as -1.
    QStringList out;
    RecordReader reader(snapshot);
    while (reader.next()) {
        QStringList values;
        for (int c = 0; c < reader.fieldNames().size(); ++c)
            values << fieldDisplayText(reader.fieldType(c), reader.value(c),
                                       table ? table->fields().at(size_t(c))->scale() : -1);
        out << values.join(u'|');
    }
    // next() returns false both at the end of the rows and when reading fails, so the error text
    // is taken after the loop. A caller that leaves the pointer out sees a failure only as missing
    // rows.
    if (error)
        *error = reader.errorString();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once for every row its _data slot adds. The tests
// share one SQLite file, one server database and one fixture connection, so tables outlive the
// test that made them. That is why most setups begin with DROP TABLE IF EXISTS or use CREATE TABLE
// IF NOT EXISTS, and why a new test should take a table name of its own.
class tst_Backends : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void everyFieldType_data() { backends(); }
    void everyFieldType();
    void oddNamesAndKeyOrder_data();
    void oddNamesAndKeyOrder();
    void editsAreSeenAfterReopening_data() { backends(); }
    void editsAreSeenAfterReopening();
    void exactDecimalsAreWrittenAndReadAsTheirDigits_data() { backends(); }
    void exactDecimalsAreWrittenAndReadAsTheirDigits();
    void readerStreamsInKeyOrderOnAnotherThread_data() { backends(); }
    void readerStreamsInKeyOrderOnAnotherThread();
    void readerKeepsTheGridsOrderWhateverTheIndexes_data() { backends(); }
    void readerKeepsTheGridsOrderWhateverTheIndexes();
    void modelFindsEveryRowByItsKeyRange_data() { backends(); }
    void modelFindsEveryRowByItsKeyRange();
    void largeTableCountIsRightThroughout_data() { backends(); }
    void largeTableCountIsRightThroughout();

    void serverTableWithoutKeyIsReadOnly();
    void serverOpenFailures_data();
    void serverOpenFailures();
    void reasonOfALostConnection_data();
    void reasonOfALostConnection();
    void droppedConnectionEndsTheRead();
    void destroyingTheReaderEndsTheServersQuery();
    void closingWhileCountingEndsTheCount();

private:
    void backends();
    /** Runs statements on the back end (binds go to every statement holding '?'); fails the test on an error. */
    bool exec(const QString &backend, const QStringList &statements, const QVariantList &binds = {});
    /** A table "counted" of kCounted rows keyed 1..kCounted, its server statistics saying kCounted + kStale. */
    bool makeCountedTable(const QString &backend);
    /** Sessions of the test's database on the server with this application name, the fixture's own left out. */
    int serverSessions(const QString &applicationName, const QString &condition = {});
    /** The name of a table of the back end: a table of the SQLite file, or schema.table on the server. */
    TableName tableName(const QString &backend, const QString &table, const QString &schema = {});

    // Holds t.db, the one SQLite file that exec() writes and tableName() points to. The directory
    // is removed with the test object.
    QTemporaryDir m_dir;
    pgtest::Database m_pg;
    // Opened by the first exec() on the server and then kept, so a transaction begun in one exec()
    // call is still open in the next. Declared after m_pg, it is destroyed before it.
    QSqlDatabase m_admin; // the fixture's own connection to the server
};

void tst_Backends::initTestCase()
{
    // A failure here makes Qt Test leave out all the tests, which could not create their SQLite
    // file without the directory.
    QVERIFY(m_dir.isValid());
}

void tst_Backends::backends()
{
    // Shared by the _data slots of the tests that need no other column. The column's name and type
    // must match QFETCH(QString, backend) in those tests, as Qt Test looks the value up by name at
    // run time.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgresql") << kPostgres;
}

bool tst_Backends::exec(const QString &backend, const QStringList &statements, const QVariantList &binds)
{
    // fixture::exec() reports by text, empty for success, while the server's helper returns a
    // bool. The text is printed here because the caller's QVERIFY would show no more than that the
    // call was false.
    if (backend == kSqlite) {
        const QString error = fixture::exec(m_dir.filePath(QStringLiteral("t.db")), statements, binds);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return error.isEmpty();
    }
    // Connecting on first use lets the SQLite rows run with no server; the tests call
    // PGTEST_REQUIRE before they come here with the server's name. Raising client_min_messages to
    // warning silences notices such as the one DROP TABLE IF EXISTS gives for a table that does
    // not exist.
    if (!m_admin.isOpen()) {
        m_admin = m_pg.connection();
        QSqlQuery(m_admin).exec(QStringLiteral("SET client_min_messages = warning"));
    }
    return pgtest::execAll(m_admin, statements, binds);
}

TableName tst_Backends::tableName(const QString &backend, const QString &table, const QString &schema)
{
    TableName name;
    name.table = table;
    // A SQLite name is the file's path and the table; the schema argument is ignored. The path has
    // to be the same as in exec(), or the table would be looked for in a file the setup never
    // wrote.
    if (backend == kSqlite) {
        name.engine = TableName::Engine::SQLite;
        name.filePath = m_dir.filePath(QStringLiteral("t.db"));
        name.explicitTable = true;
        return name;
    }
    // Host, port and user come from the server's URL, but the database is the one made for the
    // tests. No password is put into the name.
    const QUrl url = m_pg.url();
    name.engine = TableName::Engine::PostgreSQL;
    name.schema = schema;
    name.host = url.host();
    name.port = url.port();
    name.user = url.userName();
    name.database = m_pg.name();
    return name;
}

void tst_Backends::everyFieldType()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);

    struct Column
    {
        const char *name, *sqlite, *postgres;
        FieldType type;
    };
    // The order of this list is the order of the table's columns, and the checks below rely on it
    // by number: 1 is Int, 6 Decimal, 10 Bytes, 11 Picture and 15 Flag. A column put in the middle
    // shifts those numbers, the insert's placeholders and the expected text together.
    const Column columns[] = {
        {"Id", "INTEGER PRIMARY KEY AUTOINCREMENT", "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
         FieldType::AutoInc},
        {"Int", "INTEGER", "integer", FieldType::Integer},
        {"Small", "SMALLINT", "smallint", FieldType::SmallInt},
        {"Big", "BIGINT", "bigint", FieldType::LargeInt},
        {"Real", "REAL", "real", FieldType::Float},
        {"Double", "DOUBLE", "double precision", FieldType::Float},
        {"Decimal", "NUMERIC(12,2)", "numeric(12,2)", FieldType::Bcd},
        {"Text", "TEXT", "text", FieldType::String},
        {"Varchar", "VARCHAR(20)", "varchar(20)", FieldType::String},
        {"Memo", "MEMO", "memo", FieldType::Memo},
        {"Bytes", "BLOB", "bytea", FieldType::Blob},
        {"Picture", "GRAPHIC", "graphic", FieldType::Graphic},
        {"Date", "DATE", "date", FieldType::Date},
        {"Time", "TIME", "time", FieldType::Time},
        {"Stamp", "TIMESTAMP", "timestamp", FieldType::DateTime},
        {"Flag", "BOOLEAN", "boolean", FieldType::Boolean},
    };
    QStringList declarations;
    for (const Column &c : columns)
        declarations
            << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.name), QLatin1String(pg ? c.postgres : c.sqlite));
    QStringList setup;
    // PostgreSQL has no types called memo and graphic, so they are created as domains over text
    // and bytea. This must come before the CREATE TABLE that names them. SQLite accepts the
    // declared names as they are.
    if (pg)
        setup << QStringLiteral("CREATE DOMAIN memo AS text") << QStringLiteral("CREATE DOMAIN graphic AS bytea");
    setup << QStringLiteral("CREATE TABLE types (%1)").arg(declarations.join(QLatin1String(", ")));
    // Id is left out so that the database numbers the row itself, giving 1. The fifteen
    // placeholders stand for the other columns, in the order of the values below.
    const QString insert = QStringLiteral(
        "INSERT INTO types (\"Int\", \"Small\", \"Big\", \"Real\", \"Double\", \"Decimal\", "
        "\"Text\", \"Varchar\", \"Memo\", \"Bytes\", \"Picture\", \"Date\", \"Time\", "
        "\"Stamp\", \"Flag\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Values picked to show a loss: 9007199254740993 is 2^53 + 1, which a double would turn into
    // 9007199254740992, and the text holds quotes and letters outside ASCII. The byte array is
    // given its length because it starts with a zero byte, at which a plain C string would end.
    const QVariantList values{-7,
                              12,
                              QVariant(qlonglong(9007199254740993)),
                              1.5,
                              0.1,
                              QStringLiteral("1234567890.12"),
                              QStringLiteral("Grüße, \"quoted\""),
                              QStringLiteral("short"),
                              QStringLiteral("a long\ntext"),
                              QByteArray("\x00\x01\x02", 3),
                              fixture::pngBytes(Qt::red),
                              QDate(2024, 2, 29),
                              QTime(13, 45, 10),
                              QDateTime(QDate(2001, 12, 31), QTime(23, 59, 58)),
                              true};
    QVERIFY(exec(backend, setup));
    QVERIFY(exec(backend, {insert}, values));

    Table table;
    table.setSource(tableName(backend, QStringLiteral("types")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The sizes are compared first so that the loop below neither asks for a field that is not
    // there nor leaves an extra one unnoticed.
    QCOMPARE(table.fields().size(), std::size(columns));
    for (size_t i = 0; i < std::size(columns); ++i) {
        QCOMPARE(table.fields().at(i)->fieldName(), QLatin1String(columns[i].name));
        QCOMPARE(fieldTypeName(table.fields().at(i)->dataType()), fieldTypeName(columns[i].type));
    }
    QVERIFY(!table.isReadOnly());
    QCOMPARE(table.recordCount(), 1);

    // Shown alike by both back ends; exact decimals and 64-bit integers keep every digit.
    const QString expected = QStringLiteral("1|-7|12|9007199254740993|1.5|0.1|1234567890.12|Grüße, \"quoted\"|short|"
                                            "a long\ntext|(Blob)|(Graphic)|%1|%2|%3|True")
                                 .arg(QLocale().toString(QDate(2024, 2, 29), QLocale::ShortFormat),
                                      QLocale().toString(QTime(13, 45, 10), QLocale::ShortFormat),
                                      QLocale().toString(QDateTime(QDate(2001, 12, 31), QTime(23, 59, 58)),
                                                         QLocale::ShortFormat));
    QCOMPARE(modelRows(table), QStringList{expected});
    // Comparing the rows alone would not tell a reader that ended cleanly from one that failed
    // after the last row, so its error text is checked to be empty as well.
    QString readError;
    QCOMPARE(readerRows(table.snapshot(), &readError, &table), QStringList{expected});
    QCOMPARE(readError, QString());

    // The bytes come back as they were stored.
    QCOMPARE(table.model()->data(table.model()->index(0, 10)).toByteArray(), QByteArray("\x00\x01\x02", 3));
    QCOMPARE(table.model()->data(table.model()->index(0, 11)).toByteArray(), fixture::pngBytes(Qt::red));
    if (pg) {
        // The exact decimal arrives as its digits, never through a double.
        QCOMPARE(table.model()->data(table.model()->index(0, 6)).toString(), QStringLiteral("1234567890.12"));
    }

    // A new row left without its key gets the database's next number.
    TableModel *model = table.model();
    QVERIFY(model->insertRows(1, 1));
    // Only Int and Flag are filled in. Id stays empty until submitAll() has written the row;
    // reading it back as 2 shows that the model took over the number the database gave after the
    // first row's 1.
    QVERIFY(model->setData(model->index(1, 1), 99));
    QVERIFY(model->setData(model->index(1, 15), false));
    QVERIFY2(model->submitAll(), qPrintable(model->lastError().text()));
    QCOMPARE(table.recordCount(), 2);
    QCOMPARE(model->data(model->index(1, 0)).toInt(), 2);
    QCOMPARE(model->data(model->index(1, 1)).toInt(), 99);
    QCOMPARE(fieldDisplayText(FieldType::Boolean, model->data(model->index(1, 15))), QStringLiteral("False"));
}

void tst_Backends::oddNamesAndKeyOrder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyColumn");

    // Each name serves as both table and column name. The third closes its quotes and goes on as
    // SQL if the inner quote is not doubled, and would then drop the table victim; the second
    // would be split into schema and table if its dots were taken as separators.
    const QStringList names{QStringLiteral("Mixed Case"), QStringLiteral("dots.in.name"),
                            QStringLiteral("quote\"s; DROP TABLE victim; --"), QStringLiteral("plain")};
    // Two back ends with four names give eight rows with an empty schema. The ninth, below, is for
    // the server alone and puts dots, a space and quotes into the schema's name too.
    for (const QString &backend : {kSqlite, kPostgres})
        for (const QString &name : names)
            QTest::addRow("%s: %s", qPrintable(backend), qPrintable(name)) << backend << QString() << name << name;
    QTest::newRow("postgresql: another schema")
        << kPostgres << QStringLiteral("Other \"Schema\".x") << QStringLiteral("Mixed Case") << QStringLiteral("Key");
}

void tst_Backends::oddNamesAndKeyOrder()
{
    QFETCH(QString, backend);
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QString, keyColumn);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);

    // The quoted form is used only in the setup's SQL. The Table gets the bare names through
    // tableName(), so the quoting tested is the library's own and not that of the fixture.
    const QString t = schema.isEmpty() ? pgtest::ident(table) : pgtest::ident(schema, table);
    QStringList setup;
    if (!schema.isEmpty())
        setup << QStringLiteral("CREATE SCHEMA %1").arg(pgtest::ident(schema));
    // The table victim is made before the oddly named one, so that there is something to lose if
    // that name ever runs as SQL. The second column's doubled quotes stand for the name Name "x",
    // which is compared below.
    setup << QStringLiteral("CREATE TABLE IF NOT EXISTS victim (k integer)")
          << QStringLiteral("DROP TABLE IF EXISTS %1").arg(t)
          << QStringLiteral("CREATE TABLE %1 (%2 integer PRIMARY KEY, \"Name \"\"x\"\"\" varchar(20))")
                 .arg(t, pgtest::ident(keyColumn))
          // Keys stored out of order: they are read back in key order.
          << QStringLiteral("INSERT INTO %1 VALUES (30, 'c'), (10, 'a'), (20, 'b')").arg(t);
    QVERIFY(exec(backend, setup));

    Table data;
    data.setSource(tableName(backend, table, schema));
    const QString error = openError(data);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(data.fields().at(0)->fieldName(), keyColumn);
    QCOMPARE(data.fields().at(1)->fieldName(), QStringLiteral("Name \"x\""));
    const QStringList expected{QStringLiteral("10|a"), QStringLiteral("20|b"), QStringLiteral("30|c")};
    QCOMPARE(modelRows(data), expected);
    QCOMPARE(readerRows(data.snapshot()), expected);
    QCOMPARE(data.recordCount(), 3);
    data.close();
    // This statement fails if victim is gone, so it shows that the DROP TABLE inside the third
    // name was at no point run as a statement.
    QVERIFY(exec(backend, {QStringLiteral("SELECT k FROM victim")}));
}

void tst_Backends::editsAreSeenAfterReopening()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(
        exec(backend, {QStringLiteral("DROP TABLE IF EXISTS edits"),
                       QStringLiteral("CREATE TABLE edits (\"No\" integer PRIMARY KEY, \"Name\" varchar(20), "
                                      "\"Size\" numeric(8,2))"),
                       QStringLiteral("INSERT INTO edits VALUES (1, 'one', 1.25), (2, 'two', 2.5), (3, 'three', 3)")}));
    Table table;
    table.setSource(tableName(backend, QStringLiteral("edits")));
    QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TableModel *model = table.model();
    // One row is changed and one added, and a single submitAll() has to write both. The new row
    // goes in at index 3, after the three stored ones, and its Size is never set.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("uno")));
    QVERIFY(model->setData(model->index(0, 2), QStringLiteral("10.75")));
    QVERIFY(model->insertRows(3, 1));
    QVERIFY(model->setData(model->index(3, 0), 4));
    QVERIFY(model->setData(model->index(3, 1), QStringLiteral("four")));
    QVERIFY2(model->submitAll(), qPrintable(model->lastError().text()));
    QCOMPARE(table.recordCount(), 4);
    // A removal needs no submitAll(): the count is 3 directly after it. Row 1 is the one with key
    // 2.
    QVERIFY2(model->removeRows(1, 1), qPrintable(model->lastError().text()));
    QCOMPARE(table.recordCount(), 3);
    table.close();

    // A second Table reads the result, so the values must come from the database and cannot be
    // left over in the first one's model. Row 4 ends in an empty text because its Size is NULL.
    Table again;
    again.setSource(tableName(backend, QStringLiteral("edits")));
    error = openError(again);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A decimal shows its declared scale on either engine.
    const QStringList expected{QStringLiteral("1|uno|10.75"), QStringLiteral("3|three|3.00"),
                               QStringLiteral("4|four|")};
    QCOMPARE(modelRows(again), expected);
    QCOMPARE(readerRows(again.snapshot(), nullptr, &again), expected);
    QCOMPARE(again.recordCount(), 3);
}

void tst_Backends::exactDecimalsAreWrittenAndReadAsTheirDigits()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    // The second value is the smallest step a scale of 10 can hold. Printed as a double it would
    // tend to appear with an exponent, and the first would read 0.1 and not 0.10 without the
    // column's scale.
    QVERIFY(exec(backend, {QStringLiteral("DROP TABLE IF EXISTS money"),
                           QStringLiteral("CREATE TABLE money (\"No\" integer PRIMARY KEY, \"A\" numeric(20,2), "
                                          "\"B\" numeric(38,10))"),
                           QStringLiteral("INSERT INTO money VALUES (1, 0.1, -0.0000000001)")}));
    Table table;
    table.setSource(tableName(backend, QStringLiteral("money")));
    QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(table.fields().at(1)->precision(), 20);
    QCOMPARE(table.fields().at(1)->scale(), 2);
    QCOMPARE(table.fields().at(2)->scale(), 10);
    QCOMPARE(modelRows(table), QStringList{QStringLiteral("1|0.10|-0.0000000001")});
    // What the grid sends for a typed decimal: its digits as text.
    TableModel *model = table.model();
    // Nineteen digits, more than the 15 to 17 a double carries, so a detour through a double
    // anywhere between the model and the server would show in the last places.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("12345678901234567.89")));
    QVERIFY(model->setData(model->index(0, 2), QStringLiteral("9999999999999999999999999999.9999999999")));
    QVERIFY2(model->submitAll(), qPrintable(model->lastError().text()));
    table.close();
    // Opened again so that the rows come from storage. The model pointer taken above belongs to
    // the time before close(), which is why it is fetched anew further down.
    QVERIFY(openError(table).isEmpty());
    // The server keeps every digit; SQLite keeps a double's fifteen and more, never an exponent.
    const QString expected = pg ? QStringLiteral("1|12345678901234567.89|9999999999999999999999999999.9999999999")
                                : QStringLiteral("1|12345678901234568.00|10000000000000000000000000000.0000000000");
    // Near 12345678901234567.89 neighbouring doubles are 2 apart, so SQLite gives
    // 12345678901234568, shown as .00 by the scale. The 28 nines round up to 10 to the power of
    // 28, which must be written out in full.
    QCOMPARE(modelRows(table), QStringList{expected});
    QCOMPARE(readerRows(table.snapshot(), nullptr, &table), QStringList{expected});
    if (!pg)
        return;
    // A value the column cannot hold is refused with the server's own message.
    model = table.model();
    // numeric(20,2) leaves 18 digits before the point and this value has 21. The model accepts the
    // text; the refusal comes when submitAll() sends it to the server.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("123456789012345678901.5")));
    QVERIFY(!model->submitAll());
    QVERIFY2(model->lastError().text().contains(QLatin1String("numeric field overflow")),
             qPrintable(model->lastError().text()));
}

void tst_Backends::readerStreamsInKeyOrderOnAnotherThread()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    // Keys stored backwards.
    const int rows = 5017;
    // Both statements count from 5017 down to 1 and derive the name from the key, such as n5017. A
    // reader that followed the stored order would begin with 5017, and any row can be checked from
    // its number alone.
    const QString fill = pg ? QStringLiteral("INSERT INTO many SELECT x, 'n' || x FROM generate_series(%1, 1, -1) AS x")
                            : QStringLiteral(
                                "WITH RECURSIVE c(x) AS (SELECT %1 UNION ALL SELECT x - 1 FROM c WHERE x > 1) "
                                "INSERT INTO many SELECT x, 'n' || x FROM c");
    QVERIFY(exec(backend, {QStringLiteral("DROP TABLE IF EXISTS many"),
                           QStringLiteral("CREATE TABLE many (\"No\" integer PRIMARY KEY, \"Name\" varchar(20))"),
                           fill.arg(rows)}));
    Table table;
    table.setSource(tableName(backend, QStringLiteral("many")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(table.recordCount(), rows);
    // Taken on this thread, where the table lives. The worker below uses the snapshot and never
    // touches the Table or its model.
    const DataSetSnapshot snapshot = table.snapshot();
    QVERIFY(snapshot.password.isEmpty());

    int count = 0;
    bool ordered = true;
    QString readError;
    // The reader is created, read and destroyed inside the worker, as a Qt SQL connection may be
    // used only by the thread that made it. The lambda writes the locals by reference, so they
    // must not be looked at before wait() has returned.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The fields are asked for in the reverse of the table's order, so value(0) is the name
        // and value(1) the key. This shows that columns follow the request and that the key order
        // holds all the same.
        RecordReader reader(snapshot, {QStringLiteral("Name"), QStringLiteral("No")});
        if (!reader.isOpen()) {
            readError = reader.errorString();
            return;
        }
        while (reader.next()) {
            // Raised before the comparison, the count is also the key expected in this row: the
            // first row must be 1 with n1. A missing, repeated or misplaced row makes ordered
            // false, and it stays false.
            ++count;
            ordered = ordered && reader.value(1).toInt() == count
                      && reader.value(0).toString() == QStringLiteral("n%1").arg(count);
        }
        readError = reader.errorString();
    }));
    worker->start();
    QVERIFY(worker->wait(60000));
    QCOMPARE(readError, QString());
    QCOMPARE(count, rows);
    QVERIFY(ordered);
    // The grid's model reads any row, the last one included, in the same order.
    QCOMPARE(table.model()->data(table.model()->index(rows - 1, 0)).toInt(), rows);
    // Rows are numbered from 0 and keys from 1: row 2508 holds n2509.
    QCOMPARE(table.model()->data(table.model()->index(rows / 2, 1)).toString(),
             QStringLiteral("n%1").arg(rows / 2 + 1));
}

void tst_Backends::readerKeepsTheGridsOrderWhateverTheIndexes()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    // Reading only an indexed column, an engine would rather scan the smaller
    // index, in the index's order: the report must still follow the grid.
    QStringList setup{QStringLiteral("DROP TABLE IF EXISTS indexed"),
                      QStringLiteral("CREATE TABLE indexed (\"No\" integer%1, \"Name\" varchar(20), \"Wide\" text)")
                          .arg(QLatin1String(pg ? " PRIMARY KEY" : ""))};
    // The first letter runs backwards as the number grows: 1 gives y1, 2 gives x2, 25 gives a25
    // and 26 gives z26. The index on Name therefore has an order quite unlike the stored one. The
    // 60 letters in Wide make the table much larger than the index, which makes scanning the index
    // tempting.
    for (int i = 1; i <= 200; ++i)
        setup << QStringLiteral("INSERT INTO indexed VALUES (%1, '%2', '%3')")
                     .arg(i)
                     .arg(QChar(u'z' - i % 26) + QString::number(i), QString(60, u'w'));
    // The statistics are taken after the rows and the index exist, so that the engine's planner
    // knows their sizes when it chooses between the two.
    setup << QStringLiteral("CREATE INDEX indexed_name ON indexed (\"Name\")")
          << QString::fromLatin1(pg ? "ANALYZE indexed" : "ANALYZE");
    QVERIFY(exec(backend, setup));
    Table table;
    table.setSource(tableName(backend, QStringLiteral("indexed")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList grid;
    for (int r = 0; r < table.model()->rowCount(); ++r)
        grid << table.model()->data(table.model()->index(r, 1)).toString();
    QStringList report;
    // Only Name is requested, so the index alone could answer the query. The grid reads the same
    // table with all its columns.
    RecordReader reader(table.snapshot(), {QStringLiteral("Name")});
    while (reader.next())
        report << reader.value(0).toString();
    QCOMPARE(report.size(), 200);
    QCOMPARE(report, grid);
    // Pins the shared order to that of No. Without this line the test would also pass if grid and
    // report both followed the index, which puts the names starting with a first.
    QCOMPARE(grid.first(), QStringLiteral("y1"));
}

void tst_Backends::modelFindsEveryRowByItsKeyRange()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    // A key of two columns, the second running against the order the rows
    // were stored in; more pages than the model keeps.
    const int rows = 20000;
    // Row x gets a = x / 100 and b = 100 - x % 100, so within each hundred the key falls while x
    // rises. For x from 0 to 99, a is 0 and b goes from 100 down to 1.
    const QString fill = pg ? QStringLiteral("INSERT INTO pairs SELECT x / 100, 100 - x % 100, 'v' || x "
                                             "FROM generate_series(0, %1) AS x")
                            : QStringLiteral(
                                "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                "INSERT INTO pairs SELECT x / 100, 100 - x % 100, 'v' || x FROM c");
    // WITHOUT ROWID makes SQLite store the rows by the primary key itself, leaving no hidden row
    // number to find them by. Both columns of the key are then needed to reach a row.
    QVERIFY(
        exec(backend, {QStringLiteral("DROP TABLE IF EXISTS pairs"),
                       QStringLiteral("CREATE TABLE pairs (a integer, b integer, v varchar(10), PRIMARY KEY (a, b))%1")
                           .arg(QLatin1String(pg ? "" : " WITHOUT ROWID")),
                       fill.arg(rows - 1)}));
    Table table;
    table.setSource(tableName(backend, QStringLiteral("pairs")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TableModel *model = table.model();
    QCOMPARE(model->rowCount(), rows);
    // Gives the value at a row in key order by undoing the reversal within its hundred: row 0 is
    // v99, and row 250 gives 200 + 99 - 50, so v249.
    auto expected = [](int row) { return QStringLiteral("v%1").arg(row / 100 * 100 + 99 - row % 100); };

    // Down from the middle, up from near the start, jumps, and back up from the end.
    std::vector<int> visits;
    // The visits start at row 10000, where no neighbouring page has been read yet, and run to the
    // end. Going up from row 1000 then asks for pages in the opposite direction.
    for (int r = rows / 2; r < rows; ++r)
        visits.push_back(r);
    for (int r = 1000; r >= 0; --r)
        visits.push_back(r);
    quint32 seed = 12345;
    for (int i = 0; i < 300; ++i) {
        // The fixed seed gives the same jumps on every run, so a failure can be repeated. The
        // unsigned arithmetic wraps at 2^32 by definition, and the shift drops the low bits, which
        // repeat in short cycles in a generator of this kind.
        seed = seed * 1103515245u + 12345u;
        visits.push_back(int((seed >> 8) % rows));
    }
    // Steps of 37 land at changing places within the pages on the way up.
    for (int r = rows - 1; r >= 0; r -= 37)
        visits.push_back(r);
    for (int r : visits) {
        const QString v = model->data(model->index(r, 2)).toString();
        if (v != expected(r))
            QFAIL(qPrintable(QStringLiteral("row %1: %2, not %3").arg(r).arg(v, expected(r))));
    }
    // Checked after more than eleven thousand reads over the whole table: the cache must have let
    // go of old pages and not kept all 20000 rows.
    QVERIFY(model->cachedRowCount() <= TableModel::kPageRows * TableModel::kPagesKept);
    QVERIFY(!model->readError().isValid());

    // After a deletion the rows below move up; reads by key range still agree.
    QVERIFY2(model->removeRows(5000, 1), qPrintable(model->lastError().text()));
    // Row 4999 lies above the removed one and keeps its value. Row 5000 was v5099 and now shows
    // v5098, which stood at 5001, and the last row is now 19998. The check one page further down
    // covers rows outside the page where the deletion took place.
    QCOMPARE(model->data(model->index(4999, 2)).toString(), expected(4999));
    QCOMPARE(model->data(model->index(5000, 2)).toString(), expected(5001));
    QCOMPARE(model->data(model->index(rows - 2, 2)).toString(), expected(rows - 1));
    QCOMPARE(model->data(model->index(5000 + TableModel::kPageRows, 2)).toString(),
             expected(5001 + TableModel::kPageRows));
}

void tst_Backends::serverTableWithoutKeyIsReadOnly()
{
    PGTEST_REQUIRE(m_pg);
    // Two of the rows are identical, so without a key no condition could single out one of them
    // for a change. Opening still succeeds; it is the writes that are refused.
    QVERIFY(exec(kPostgres, {QStringLiteral("CREATE TABLE loose (a integer, b text)"),
                             QStringLiteral("INSERT INTO loose VALUES (2, 'x'), (1, 'y'), (2, 'x')")}));
    Table table;
    table.setSource(tableName(kPostgres, QStringLiteral("loose")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(table.isReadOnly());
    TableModel *model = table.model();
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(model->index(0, 1), QStringLiteral("z")));
    QVERIFY(model->lastError().text().contains(QLatin1String("no primary key")));
    QVERIFY(!model->insertRows(0, 1));
    QVERIFY(!model->removeRows(0, 1));
    // Read in the server's (stored) order, the same in the grid and the report.
    const QStringList stored{QStringLiteral("2|x"), QStringLiteral("1|y"), QStringLiteral("2|x")};
    QCOMPARE(modelRows(table), stored);
    QCOMPARE(readerRows(table.snapshot()), stored);
    // Closed before the drop, because DROP TABLE needs an exclusive lock and waits for any
    // transaction that still holds one on the table.
    table.close();
    QVERIFY(exec(kPostgres, {QStringLiteral("DROP TABLE loose")}));
}

void tst_Backends::serverOpenFailures_data()
{
    QTest::addColumn<QString>("url");      // the name, {} standing for the test database's URL
    QTest::addColumn<QString>("password"); // PGPASSWORD while opening, when not empty
    QTest::addColumn<QString>("message");  // a part of the error

    QTest::newRow("wrong password") << "{}?table=t"
                                    << "s3cret-wrong"
                                    << "password authentication failed";
    // Names under .invalid are reserved and never resolve, so this fails on any network. The
    // timeout keeps the attempt short.
    QTest::newRow("unknown host") << "postgresql://no-such-host.invalid/x?table=t&connect_timeout=5"
                                  << ""
                                  << "no-such-host.invalid";
    QTest::newRow("nobody listening") << "postgresql://127.0.0.1:1/x?table=t&connect_timeout=5"
                                      << ""
                                      << "Cannot open table postgresql://127.0.0.1:1/x?table=t";
    QTest::newRow("unknown table") << "{}?table=nosuch"
                                   << ""
                                   << "Table nosuch not found";
    QTest::newRow("unknown schema") << "{}?table=nosuch.t"
                                    << ""
                                    << "Table nosuch.t not found";
    // Within the quoted name the doubled quote stands for one quote, so the table looked for is
    // called t"; DROP TABLE t; --. It has to be reported as not found, with t itself untouched.
    QTest::newRow("injection as a name") << "{}?table=\"t\"\"; DROP TABLE t; --\""
                                         << ""
                                         << "not found";
    // {host} becomes the URL's authority, that is user, host and port without the database, so the
    // server is reached and it is the database that is missing.
    QTest::newRow("unknown database") << "postgresql://{host}/no_such_db?table=t"
                                      << ""
                                      << "no_such_db";
    QTest::newRow("money") << "{}?table=prices"
                           << ""
                           << "type money";
}

void tst_Backends::serverOpenFailures()
{
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(QString, message);
    PGTEST_REQUIRE(m_pg);
    // The function runs once for every data row on the same database, hence IF NOT EXISTS.
    QVERIFY(exec(kPostgres, {QStringLiteral("CREATE TABLE IF NOT EXISTS t (k integer PRIMARY KEY)"),
                             QStringLiteral("CREATE TABLE IF NOT EXISTS prices (k integer PRIMARY KEY, p money)")}));

    const QUrl server = m_pg.url();
    url.replace(QLatin1String("{}"), server.toString());
    url.replace(QLatin1String("{host}"), server.authority());
    QString parseError;
    // Every name has to parse, the odd ones too, so that the error examined below comes from
    // open() and not from reading the URL.
    const TableName name = parseTableName(url, &parseError);
    QVERIFY2(name.isValid(), qPrintable(parseError));

    const QByteArray oldPassword = qgetenv("PGPASSWORD");
    if (!password.isEmpty())
        qputenv("PGPASSWORD", password.toUtf8());
    Table table;
    table.setSource(name);
    const QString error = openError(table);
    // The environment is put back before the first check, because a failing QVERIFY returns at
    // once and would leave the wrong password to the tests that follow. A null old value means the
    // variable was not set, so it is removed and not left behind empty.
    if (!password.isEmpty()) {
        if (oldPassword.isNull())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", oldPassword);
    }
    QVERIFY2(error.contains(message), qPrintable(error));
    // The message may end up on a screen or in a log, so it must not repeat the password that was
    // tried.
    if (!password.isEmpty())
        QVERIFY2(!error.contains(password), qPrintable(error));
    // After a failed open the table must look as if it had never been opened: closed, with no
    // model and no fields.
    QCOMPARE(table.state(), DataSet::State::Closed);
    QVERIFY(!table.model());
    QVERIFY(table.fields().empty());
    QVERIFY(exec(kPostgres, {QStringLiteral("SELECT k FROM t")}));
}

void tst_Backends::reasonOfALostConnection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // These are the client library's own words for a connection that broke. They say nothing about
    // the cause, so each case expects them to be left out of the reason.
    const QString general = QStringLiteral(
        "server closed the connection unexpectedly\n\tThis probably means the server "
        "terminated abnormally\n\tbefore or while processing the request.\n");
    QTest::newRow("libpq's words only") << general + QStringLiteral("(08006)") << QString();
    QTest::newRow("the server's") << QStringLiteral(
        "FATAL:  terminating connection due to administrator command\n(57P01)")
                                  << QStringLiteral("terminating connection due to administrator command");
    QTest::newRow("the server's, then libpq's")
        << QStringLiteral("FATAL:  terminating connection due to administrator command\n") + general
        << QStringLiteral("terminating connection due to administrator command");
    QTest::newRow("where in the statement") << QStringLiteral(
        "FATAL:  terminating connection due to administrator command\nLINE 1: SELECT \"k\" FROM \"big\"\n"
        "                ^\n(57P01)") << QStringLiteral("terminating connection due to administrator command");
    QTest::newRow("in a function of the server's")
        << QStringLiteral("FATAL:  terminating connection due to administrator command\nCONTEXT:  SQL statement "
                          "\"SELECT pg_sleep(0.001)\"\nPL/pgSQL function paced(boolean) line 1 at PERFORM\n(57P01)")
        << QStringLiteral("terminating connection due to administrator command");
    // Two server messages with a context between them: the context covers several lines and ends
    // only where the next FATAL begins. Both messages are kept and joined by a semicolon, without
    // their severity.
    QTest::newRow("the context ends at the next message")
        << QStringLiteral("ERROR:  canceling statement due to statement timeout\nCONTEXT:  PL/pgSQL function f()\n"
                          "SQL statement \"SELECT 1\"\nFATAL:  the database system is shutting down\n")
               + general
        << QStringLiteral("canceling statement due to statement timeout; the database system is shutting down");
}

void tst_Backends::reasonOfALostConnection()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    // The second argument of QSqlError is the database's text, the part searched for the reason.
    // The first is the driver's text and must not appear in the result.
    QCOMPARE(serverReason(QSqlError(QStringLiteral("QPSQL: Unable to get result"), text)), reason);
}

void tst_Backends::droppedConnectionEndsTheRead()
{
    PGTEST_REQUIRE(m_pg);
    // More than the connection's buffers hold: the server is still sending.
    // The reader's session takes the rows through a view that gives them
    // slowly, so that the server is busy in the statement when it ends the
    // session, and says why. A session ended while it waits to send more
    // (its buffers full, the reader not reading) may send no word at all, so
    // as not to break a message half sent: the reader can then only say that
    // the connection went. The grid takes the rows at once.
    QVERIFY(
        exec(kPostgres,
             {QStringLiteral("DROP VIEW IF EXISTS paced_rows"), QStringLiteral("DROP TABLE IF EXISTS all_rows"),
              QStringLiteral("CREATE TABLE all_rows (k integer PRIMARY KEY, filler text)"),
              QStringLiteral("INSERT INTO all_rows SELECT x, repeat('x', 200) FROM generate_series(1, 200000) AS x"),
              QStringLiteral("CREATE OR REPLACE FUNCTION paced() RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$ "
                             "BEGIN IF current_setting('application_name') = 'tabulon-reader' THEN "
                             "PERFORM pg_sleep(0.005); END IF; RETURN true; END $$"),
              QStringLiteral("CREATE VIEW paced_rows AS SELECT k, filler FROM all_rows WHERE paced() ORDER BY k")}));
    Table table;
    table.setSource(tableName(kPostgres, QStringLiteral("paced_rows")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    RecordReader reader(table.snapshot());
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    int count = 0;
    // The count is tested first so that no eleventh row is requested. At 5 ms a row the whole view
    // would take 200000 x 0.005 = 1000 seconds, so getting ten rows promptly shows that they are
    // passed on while the query is still running.
    while (count < 10 && reader.next())
        ++count;
    QCOMPARE(count, 10);
    QSqlQuery wait(m_admin);
    QVERIFY(wait.exec(QStringLiteral("SELECT coalesce(wait_event, '') FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND application_name = 'tabulon-reader'")));
    QVERIFY(wait.next());
    // Makes sure of the precondition described above: a session waiting in ClientWrite might end
    // without giving its reason, and the message compared below would then differ. A session that
    // waits for nothing has a NULL event, which coalesce turns into an empty text.
    QCOMPARE_NE(wait.value(0).toString(), QStringLiteral("ClientWrite"));
    // The server ends the reader's session, as an administrator or a restart would.
    QSqlQuery kill(m_admin);
    QVERIFY(kill.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                     "AND application_name = 'tabulon-reader'")));
    // No row would mean that no session carried the reader's name. The value is true once the
    // signal has been sent, which is not yet the end of the session.
    QVERIFY(kill.next());
    QVERIFY(kill.value(0).toBool());
    // Rows already on their way may still arrive after the signal, so reading goes on until next()
    // gives up. The count then has to be short of the full table, or the read would have finished
    // before the session ended.
    while (reader.next())
        ++count;
    QVERIFY2(count < 200000, qPrintable(QString::number(count)));
    // One sentence: the connection is lost, the server's reason, what to do; none of the driver's words.
    QCOMPARE(reader.errorString(),
             QStringLiteral("The connection to the server was lost (the server said: terminating connection due to "
                            "administrator command); make the report again once the server can be reached."));
    // The grid's own connection is not the one that was lost.
    QCOMPARE(table.model()->data(table.model()->index(199999, 0)).toInt(), 200000);
}

bool tst_Backends::makeCountedTable(const QString &backend)
{
    const bool pg = backend == kPostgres;
    const int all = kCounted + kStale;
    // The server's statistics are taken on every row; the rows deleted after
    // them leave the table's pages as they were: the estimate stays high.
    const QString fill = pg ? QStringLiteral("INSERT INTO counted SELECT x, 'n' || x FROM generate_series(1, %1) AS x")
                            : QStringLiteral(
                                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                "INSERT INTO counted SELECT x, 'n' || x FROM c");
    // The order of the statements makes the estimate wrong: fill, take the statistics, then
    // delete. Automatic vacuuming is off for this table, as it could renew the statistics at any
    // moment and bring the estimate close to the truth.
    QStringList setup{QStringLiteral("DROP TABLE IF EXISTS counted"),
                      QStringLiteral("CREATE TABLE counted (\"No\" integer PRIMARY KEY, \"Name\" varchar(20))%1")
                          .arg(QLatin1String(pg ? " WITH (autovacuum_enabled = false)" : "")),
                      fill.arg(all)};
    // VACUUM cannot run inside a transaction block, so this list of statements must not be wrapped
    // in one.
    if (pg)
        setup << QStringLiteral("VACUUM ANALYZE counted");
    setup << QStringLiteral("DELETE FROM counted WHERE \"No\" > %1").arg(kCounted);
    return exec(backend, setup);
}

int tst_Backends::serverSessions(const QString &applicationName, const QString &condition)
{
    QSqlQuery q(m_admin);
    // Inside a transaction the server would show the sessions as first read.
    q.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    // The name is bound as a value, but the condition is pasted into the SQL as it stands and must
    // be a fixed text from the tests, such as wait_event_type = 'Lock'.
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                             "AND application_name = ? AND pid <> pg_backend_pid()%1")
                  .arg(condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition));
    q.addBindValue(applicationName);
    // -1 stands for a query that failed, so that it cannot be mistaken for the 0 a caller waits
    // for when a session should be gone.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

void tst_Backends::largeTableCountIsRightThroughout()
{
    QFETCH(QString, backend);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(makeCountedTable(backend));
    auto key = [](TableModel *model, int row) { return model->data(model->index(row, 0)).toInt(); };

    Table table;
    table.setSource(tableName(backend, QStringLiteral("counted")));
    QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TableModel *model = table.model();
    // A large server table opens with the server's estimate, counted meanwhile.
    QCOMPARE(model->isCountExact(), !pg);
    QCOMPARE(model->rowCount(), pg ? kCounted + kStale : kCounted);
    QCOMPARE(table.recNo(), 0);
    // The first and the last rows are right whatever the count.
    QCOMPARE(key(model, 0), 1);
    // On the server this asks for row 149999 of a table with 110000 rows and must still get key
    // 110000, so the last rows have to be found from the table's end and not by skipping forward.
    QCOMPARE(key(model, model->rowCount() - 1), kCounted);

    // The count arrives: the rows in excess go from the middle, the ends stay.
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QTRY_VERIFY_WITH_TIMEOUT(model->isCountExact(), 20000);
    // QTRY_VERIFY runs the event loop, and it is there that the count's result reaches the model.
    // On the server the 40000 surplus rows must go in a single rowsRemoved signal; SQLite was
    // exact from the start and sends none.
    QCOMPARE(model->rowCount(), kCounted);
    QCOMPARE(removed.count(), pg ? 1 : 0);
    QCOMPARE(key(model, 0), 1);
    QCOMPARE(key(model, kCounted - 1), kCounted);
    // The surplus was taken from the middle, so this is where a wrong shift would show: row 55000
    // must hold key 55001.
    QCOMPARE(key(model, kCounted / 2), kCounted / 2 + 1);
    QCOMPARE(table.recordCount(), kCounted);
    table.close();

    // Written before the count arrives: the count that counts is taken after the writes.
    Table again;
    again.setSource(tableName(backend, QStringLiteral("counted")));
    error = openError(again);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    model = again.model();
    QVERIFY2(model->removeRows(0, 2), qPrintable(model->lastError().text()));
    QVERIFY(model->insertRows(0, 1));
    QVERIFY(model->setData(model->index(0, 0), kCounted + 1));
    QVERIFY2(model->submitAll(), qPrintable(model->lastError().text()));
    // Keys 1 and 2 are gone and 110001 is new: 110000 - 2 + 1 = 109999. The row was inserted at
    // the top, but once written it belongs where its key puts it, so row 0 is key 3 and the last
    // row, 109998, is 110001.
    QCOMPARE(again.recordCount(), kCounted - 1);
    QCOMPARE(model->rowCount(), kCounted - 1);
    QCOMPARE(key(model, 0), 3);
    QCOMPARE(key(model, kCounted - 2), kCounted + 1);
    // And once it is exact, the model's writes keep it.
    QVERIFY2(model->removeRows(kCounted - 2, 1), qPrintable(model->lastError().text()));
    QCOMPARE(again.recordCount(), kCounted - 2);
    QCoreApplication::processEvents(); // a count of an older generation changes nothing
    QCOMPARE(model->rowCount(), kCounted - 2);
    again.close();

    Table third;
    third.setSource(tableName(backend, QStringLiteral("counted")));
    error = openError(third);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The table was opened a moment ago, and on the server its model may still hold an estimate.
    // recordCount() must give the exact 109998 all the same, and the model's row count must agree
    // with it afterwards.
    QCOMPARE(third.recordCount(), kCounted - 2);
    QCOMPARE(third.model()->rowCount(), kCounted - 2);
}

void tst_Backends::destroyingTheReaderEndsTheServersQuery()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(exec(kPostgres,
                 {QStringLiteral("DROP TABLE IF EXISTS long"),
                  QStringLiteral("CREATE TABLE long (k integer PRIMARY KEY, filler text)"),
                  // More than the connection's buffers hold: the server is still sending.
                  QStringLiteral("INSERT INTO long SELECT x, repeat('x', 200) FROM generate_series(1, 200000) AS x")}));
    Table table;
    table.setSource(tableName(kPostgres, QStringLiteral("long")));
    const QString error = openError(table);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    auto sessions = [this] {
        QSqlQuery q(m_admin);
        q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND application_name = 'tabulon-reader' AND pid <> pg_backend_pid()"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    {
        // One row is read and then the block ends, destroying the reader with nearly 200000 rows
        // still to come. Seeing exactly one session before that proves that the later 0 is a
        // change and not a name that never matched.
        RecordReader reader(table.snapshot());
        QVERIFY(reader.next());
        QCOMPARE(sessions(), 1);
    }
    // The session ends with the reader, the rest of the rows never read.
    QDeadlineTimer deadline(10000);
    // The server needs a moment to notice that its client has gone, so the number is polled for up
    // to ten seconds. A failing query gives -1, which keeps the loop going and fails the
    // comparison after it.
    while (sessions() != 0 && !deadline.hasExpired())
        QThread::msleep(10);
    QCOMPARE(sessions(), 0);
}

void tst_Backends::closingWhileCountingEndsTheCount()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(makeCountedTable(kPostgres));
    {
        Table table;
        table.setSource(tableName(kPostgres, QStringLiteral("counted")));
        const QString error = openError(table);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The stale statistics make the table open with an estimate, so a count is under way. Were
        // it exact already, there would be nothing for close() to interrupt.
        QVERIFY(!table.model()->isCountExact());
        // The table locked by another session: the count waits for it.
        QVERIFY(
            exec(kPostgres, {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE counted IN ACCESS EXCLUSIVE MODE")}));
        QDeadlineTimer deadline(10000);
        // Waits until the counting session is seen blocked on the lock, since a close() before
        // that could meet a count that had not started. The polling runs inside the transaction
        // just begun on the same connection, the case for which serverSessions() clears the
        // statistics snapshot.
        while (serverSessions(QStringLiteral("tabulon-count"), QStringLiteral("wait_event_type = 'Lock'")) != 1
               && !deadline.hasExpired())
            QThread::msleep(10);
        QCOMPARE(serverSessions(QStringLiteral("tabulon-count"), QStringLiteral("wait_event_type = 'Lock'")), 1);
        QElapsedTimer closing;
        closing.start();
        // The lock is still held here and is released only by the COMMIT below, so the count
        // cannot finish by itself. A close() that waited for it would hang; returning within five
        // seconds shows that the count is abandoned.
        table.close();
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
        QCOMPARE(table.recordCount(), 0);
        QVERIFY(exec(kPostgres, {QStringLiteral("COMMIT")}));
        // Delivers whatever the abandoned count may have queued for this thread while the closed
        // Table still exists, so that a late result would show its effect here.
        QCoreApplication::processEvents();
    }
    // The counting session is gone, the lock released without it.
    QDeadlineTimer deadline(10000);
    // Polled because the session's end on the server follows the close with some delay. Reaching 0
    // shows that the count was ended together with its connection and not just ignored.
    while (serverSessions(QStringLiteral("tabulon-count")) != 0 && !deadline.hasExpired())
        QThread::msleep(10);
    QCOMPARE(serverSessions(QStringLiteral("tabulon-count")), 0);
}

// Supplies main() for this test class. The .moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
TABULON_CORE_TEST_MAIN(tst_Backends)
#include "tst_backends.moc"
