/*
 * Exercises opening a Table on SQLite files and reading its records through RecordReader. Most
 * tests build a database in a fresh QTemporaryDir, point a Table at it, open it, and then check
 * the table itself or pass its snapshot to a reader. Failures surface in two ways: open() and
 * fieldByName() throw Error, whose message is compared, while a reader that cannot open reports
 * through isOpen() and errorString(). The snapshot links the two classes and is taken after
 * open().
 */
#include "coretest.h"
#include "recordreader.h"
#include "sqlfixture.h"
#include <tabulon/dataset.h>
#include <tabulon/tabulonerror.h>

#include "tablemodel.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace Tabulon;

// Qt Test finds the tests through the private slots, so a function declared outside that section
// would not run. A slot whose name ends in _data runs first and fills the rows for the slot of the
// same name, which is then called once per row.
class tst_Table : public QObject
{
    Q_OBJECT
private slots:
    void openFindsTheTableInTheDatabaseDirectory();
    void openFailures_data();
    void openFailures();
    void fieldTypeFromDeclaredType_data();
    void fieldTypeFromDeclaredType();
    void unknownFieldNamesTheDataSet();
    void namesAreQuotedAsIdentifiers();
    void readerReadsOnAnotherThreadWithItsOwnConnection();
    void readerRejectsUnknownField();
    void fieldWithAnEmptyNameIsReadByName();
    void fileNamedWithoutItsTable_data();
    void fileNamedWithoutItsTable();
};

// Follows one table through its whole life: closed, opened, closed again. A closed table can still
// be asked for its count, which is 0, both before the first open and after close().
void tst_Table::openFindsTheTableInTheDatabaseDirectory()
{
    QTemporaryDir dir;
    fixture::makeFish(QDir(dir.path()));
    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    table.setDatabaseName(dir.path() + QLatin1Char('/'));
    // The one name carries both parts: fish.db is the file in the database directory and fish,
    // without the suffix, is the table looked up inside it.
    table.setTableName(QStringLiteral("fish.db"));
    QCOMPARE(table.state(), DataSet::State::Closed);
    QCOMPARE(table.recordCount(), 0);

    QList<DataSet::State> states;
    // Connected before open() because the Opening state is passed through during that call. Once
    // open() returns, only Active could be seen.
    connect(&table, &DataSet::stateChanged, this, [&](DataSet::State s) { states << s; });
    table.open();
    QCOMPARE(states, (QList<DataSet::State>{DataSet::State::Opening, DataSet::State::Active}));
    QVERIFY(table.active());
    QCOMPARE(table.recordCount(), 3);
    QCOMPARE(table.fields().size(), size_t(5));
    QCOMPARE(table.fields().at(2)->fieldName(), QStringLiteral("Length (cm)"));
    QCOMPARE(table.recNo(), 0);
    QVERIFY(table.model());
    QCOMPARE(table.model()->rowCount(), 3);

    table.close();
    // Closing drops the fields and the model along with the records, so field or model pointers
    // taken while the table was open must not be kept past this point.
    QCOMPARE(table.state(), DataSet::State::Closed);
    QVERIFY(table.fields().empty());
    QVERIFY(!table.model());
    QCOMPARE(table.recordCount(), 0);
}

void tst_Table::openFailures_data()
{
    QTest::addColumn<QString>("setup"); // what to put in the database directory
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("message"); // a part of the error's message

    QTest::newRow("missing file") << ""
                                  << "fish.db"
                                  << "Table does not exist";
    QTest::newRow("not a database") << "garbage"
                                    << "fish.db"
                                    << "fish.db is not a readable database";
    QTest::newRow("truncated") << "truncated"
                               << "fish.db"
                               << "fish.db is not a readable database";
    QTest::newRow("header only") << "header only"
                                 << "fish.db"
                                 << "fish.db is not a readable database";
    // The file is a sound database, but it holds only a table called other. The name fish.db asks
    // for fish, and the single table present is not taken in its place.
    QTest::newRow("no such table in the file") << "other table"
                                               << "fish.db"
                                               << "Table fish not found";
    QTest::newRow("no table name") << ""
                                   << ""
                                   << "Missing TableName";
}

// Every row must make open() throw and leave the table as if it had never been opened. The setup
// column selects what is written to fish.db; a value that matches no branch leaves the directory
// without the file.
void tst_Table::openFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, tableName);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fish.db"));
    if (setup == QLatin1String("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' do not begin with the SQLite header string, so the file exists and has
        // a plausible size but is no database.
        f.write(QByteArray(4096, 'x'));
    } else if (setup == QLatin1String("truncated") || setup == QLatin1String("header only")) {
        // A table of some size cut short, as a broken copy leaves it.
        QStringList statements{QStringLiteral("CREATE TABLE fish (\"No\" INTEGER, \"Name\" VARCHAR(40))"),
                               QStringLiteral(
                                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 5000) "
                                   "INSERT INTO fish SELECT x, 'fish number ' || x FROM c")};
        // The LIMIT inside the recursive query is what ends it: x counts 1, 2, 3 up to 5000,
        // giving 5000 rows to insert.
        QCOMPARE(fixture::exec(path, statements), QString());
        QFile f(path);
        // Makes sure the rows really spread over many pages, so that cutting the file in half
        // loses pages of content.
        QVERIFY(f.size() > 16384);
        // Half the file keeps the 100-byte SQLite header intact but loses later pages. 60 bytes
        // end within the header itself. Both must give the same message.
        QVERIFY(f.resize(setup == QLatin1String("truncated") ? f.size() / 2 : 60));
    } else if (setup == QLatin1String("other table")) {
        QCOMPARE(fixture::exec(path, {QStringLiteral("CREATE TABLE other (a INTEGER)")}), QString());
    }

    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    table.setDatabaseName(dir.path());
    table.setTableName(tableName);
    // Stays empty if open() does not throw. No expected message is empty, so a wrongly successful
    // open fails the contains() check below.
    QString error;
    try {
        table.open();
    } catch (const Error &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(message), qPrintable(error));
    // A failed open must return to Closed, not stay in Opening, and must leave no model or fields
    // half built.
    QCOMPARE(table.state(), DataSet::State::Closed);
    QVERIFY(!table.model());
    QVERIFY(table.fields().empty());
    // Opening never creates a missing file.
    if (setup.isEmpty())
        QVERIFY(!QFile::exists(path));
}

// Each row pairs a column declaration, as written in CREATE TABLE, with the field type expected
// for it. Sizes in brackets do not alter the type: VARCHAR(30) gives String and DECIMAL(10,2)
// gives Bcd.
void tst_Table::fieldTypeFromDeclaredType_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<int>("type");

    QTest::newRow("INTEGER") << "INTEGER" << int(FieldType::Integer);
    QTest::newRow("INT") << "INT" << int(FieldType::Integer);
    QTest::newRow("SMALLINT") << "SMALLINT" << int(FieldType::SmallInt);
    QTest::newRow("BIGINT") << "BIGINT" << int(FieldType::LargeInt);
    // Differs from the plain INTEGER row only by the key clause, so the declared type alone cannot
    // tell AutoInc from Integer.
    QTest::newRow("autoincrement key") << "INTEGER PRIMARY KEY AUTOINCREMENT" << int(FieldType::AutoInc);
    QTest::newRow("REAL") << "REAL" << int(FieldType::Float);
    QTest::newRow("FLOAT") << "FLOAT" << int(FieldType::Float);
    QTest::newRow("DOUBLE PRECISION") << "DOUBLE PRECISION" << int(FieldType::Float);
    QTest::newRow("MONEY") << "MONEY" << int(FieldType::Currency);
    QTest::newRow("DECIMAL(10,2)") << "DECIMAL(10,2)" << int(FieldType::Bcd);
    QTest::newRow("NUMERIC") << "NUMERIC" << int(FieldType::Bcd);
    QTest::newRow("VARCHAR(30)") << "VARCHAR(30)" << int(FieldType::String);
    QTest::newRow("TEXT") << "TEXT" << int(FieldType::String);
    QTest::newRow("MEMO") << "MEMO" << int(FieldType::Memo);
    QTest::newRow("GRAPHIC") << "GRAPHIC" << int(FieldType::Graphic);
    QTest::newRow("BLOB") << "BLOB" << int(FieldType::Blob);
    QTest::newRow("no declared type") << "" << int(FieldType::Blob);
    QTest::newRow("DATE") << "DATE" << int(FieldType::Date);
    QTest::newRow("DATETIME") << "DATETIME" << int(FieldType::DateTime);
    QTest::newRow("BOOLEAN") << "BOOLEAN" << int(FieldType::Boolean);
    // Declared types match without regard to case, unlike field names, which are exact.
    QTest::newRow("lower case varchar") << "varchar(10)" << int(FieldType::String);
}

void tst_Table::fieldTypeFromDeclaredType()
{
    QFETCH(QString, declaration);
    QFETCH(int, type);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    // The declaration is pasted in after the column name, so it may carry constraints too. The
    // autoincrement row becomes: "X" INTEGER PRIMARY KEY AUTOINCREMENT, "Y" INTEGER.
    QCOMPARE(fixture::exec(path, {QStringLiteral("CREATE TABLE t (\"X\" %1, \"Y\" INTEGER)").arg(declaration)}),
             QString());
    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("t.db"));
    table.open();
    // Compares type names instead of enum values so that a failure prints something readable.
    QCOMPARE(fieldTypeName(table.fieldByName(QStringLiteral("X"))->dataType()), fieldTypeName(FieldType(type)));
    // Y is a plain integer in every row, which shows that what X declares, a key included, does
    // not spill over to its neighbour.
    QCOMPARE(table.fieldByName(QStringLiteral("Y"))->dataType(), FieldType::Integer);
}

void tst_Table::unknownFieldNamesTheDataSet()
{
    QTemporaryDir dir;
    fixture::makeFish(QDir(dir.path()));
    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("fish.db"));
    table.open();
    // findField() answers an unknown name with null, while fieldByName() below throws for the same
    // name.
    QVERIFY(table.findField(QStringLiteral("X")) == nullptr);
    // Field names are exact: another case is another name.
    QVERIFY(table.findField(QStringLiteral("common_name")) == nullptr);
    QString error;
    try {
        table.fieldByName(QStringLiteral("X"));
    } catch (const Error &e) {
        error = e.message();
    }
    // The text before the colon is the object name set above, which tells the user which data set
    // lacks the field.
    QCOMPARE(error, QStringLiteral("Table1: Field 'X' not found"));
}

void tst_Table::namesAreQuotedAsIdentifiers()
{
    // A table and a field whose names hold quotes and SQL open, count and read
    // as names, nothing else.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("we\"ird.db"));
    // Within a quoted SQL identifier a double quote is written twice, so "we""ird" is the table
    // we"ird, matching the file's base name. The field's real name is a"; DROP TABLE x; -- with a
    // single quote mark.
    QCOMPARE(fixture::exec(path, {QStringLiteral("CREATE TABLE \"we\"\"ird\" (\"a\"\"; DROP TABLE x; --\" INTEGER)"),
                                  QStringLiteral("CREATE TABLE x (k INTEGER)"),
                                  QStringLiteral("INSERT INTO \"we\"\"ird\" VALUES (5)")}),
             QString());
    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("we\"ird.db"));
    table.open();
    QCOMPARE(table.recordCount(), 1);
    const QString field = QStringLiteral("a\"; DROP TABLE x; --");
    QVERIFY(table.findField(field));
    RecordReader reader(table.snapshot(), {field});
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    QVERIFY(reader.next());
    QCOMPARE(reader.value(0).toInt(), 5);
    table.close();
    // The table x was created empty, so a count of 0 shows it still exists. Had the field name run
    // as SQL, x would be gone and the query could not return that row.
    QCOMPARE(fixture::rows(path, QStringLiteral("SELECT count(*) FROM x")), QStringList{QStringLiteral("0")});
}

void tst_Table::readerReadsOnAnotherThreadWithItsOwnConnection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.db"));
    QStringList statements{QStringLiteral("CREATE TABLE many (\"No\" INTEGER, \"Name\" VARCHAR(20), \"Size\" FLOAT)")};
    // arg() replaces every %1 at once, so for i = 7 the values are 7, 'n7' and 7.5.
    for (int i = 1; i <= 500; ++i)
        statements << QStringLiteral("INSERT INTO many VALUES (%1, 'n%1', %1.5)").arg(i);
    QCOMPARE(fixture::exec(path, statements), QString());

    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("many.db"));
    table.open();
    // Taken on the GUI thread before the worker starts. The worker touches only this snapshot,
    // never the Table, because Qt ties a database connection to the thread that uses it.
    const DataSetSnapshot snapshot = table.snapshot();
    QVERIFY(snapshot.isValid());

    // Counted while the table is open, so its own connection is already included and any increase
    // comes from the reader.
    const QStringList before = QSqlDatabase::connectionNames();
    QStringList readerConnections;
    qlonglong sum = 0;
    double sizes = 0;
    int count = 0;
    QString error;
    FieldType sizeType = FieldType::Unknown;
    QThread *gui = QThread::currentThread();
    bool ranElsewhere = false;
    QThread *worker = QThread::create([&] {
        ranElsewhere = QThread::currentThread() != gui;
        // Values are indexed by this list, not by the table's column order: value(0) is Size and
        // value(1) is No, although No is declared first.
        RecordReader reader(snapshot, {QStringLiteral("Size"), QStringLiteral("No")});
        if (!reader.isOpen()) {
            error = reader.errorString();
            return;
        }
        readerConnections = QSqlDatabase::connectionNames();
        sizeType = reader.fieldType(0);
        while (reader.next()) {
            sizes += reader.value(0).toDouble();
            sum += reader.value(1).toLongLong();
            ++count;
        }
    });
    worker->start();
    // The GUI thread keeps using the table's own connection meanwhile.
    for (int i = 0; i < 20; ++i)
        QCOMPARE(table.recordCount(), 500);
    // The worker writes to local variables by reference and without a lock. They may be read only
    // after this wait has succeeded, and the thread object may be deleted only then.
    QVERIFY(worker->wait(30000));
    delete worker;

    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(ranElsewhere);
    QCOMPARE(count, 500);
    QCOMPARE(sum, 500LL * 501 / 2);
    // Each Size is its No plus 0.5, so the total is 125250 + 500 * 0.5 = 125500.
    QCOMPARE(sizes, 500.0 * 501 / 2 + 250);
    QCOMPARE(sizeType, FieldType::Float);
    // The reader had a connection of its own, and it is gone again.
    QCOMPARE(readerConnections.size(), before.size() + 1);
    // The reader was local to the worker's function, so its connection has to be removed by the
    // time the thread ends.
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size());
}

void tst_Table::readerRejectsUnknownField()
{
    QTemporaryDir dir;
    fixture::makeFish(QDir(dir.path()));
    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("fish.db"));
    table.open();
    RecordReader reader(table.snapshot(), {QStringLiteral("Nope")});
    // The constructor does not throw for an unknown field. Callers must check isOpen(), and next()
    // on such a reader just returns false.
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.errorString(), QStringLiteral("Field 'Nope' not found"));
    QVERIFY(!reader.next());
}

void tst_Table::fieldWithAnEmptyNameIsReadByName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blank.db"));
    QCOMPARE(fixture::exec(path, {QStringLiteral("CREATE TABLE blank (\"\" TEXT, \"N\" INTEGER)"),
                                  QStringLiteral("INSERT INTO blank VALUES ('one', 1)")}),
             QString());
    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("blank.db"));
    table.open();
    QCOMPARE(table.recordCount(), 1);
    // Qt treats a null QString as equal to an empty one, so QString() works here as an ordinary
    // field name.
    QVERIFY(table.findField(QString()));
    QCOMPARE(table.findField(QString())->dataType(), FieldType::String);
    // The fields are requested in the reverse of their declared order, so a mix-up between list
    // position and column position would show in the values below.
    RecordReader reader(table.snapshot(), {QStringLiteral("N"), QString()});
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    QVERIFY(reader.next());
    QCOMPARE(reader.value(0).toInt(), 1);
    QCOMPARE(reader.value(1).toString(), QStringLiteral("one"));
}

TABULON_CORE_TEST_MAIN(tst_Table)
void tst_Table::fileNamedWithoutItsTable_data()
{
    QTest::addColumn<QStringList>("tables"); // the tables the file "shop.sqlite" holds
    QTest::addColumn<QString>("name");       // as given to the program
    QTest::addColumn<QString>("opened");     // the table opened, empty: the open fails
    QTest::addColumn<QString>("message");    // a part of the error's message

    QTest::newRow("its only table") << QStringList{QStringLiteral("Orders")} << "shop.sqlite"
                                    << "Orders"
                                    << "";
    QTest::newRow("a table of its name first")
        << QStringList{QStringLiteral("shop"), QStringLiteral("Orders")} << "shop.sqlite?table=shop"
        << "shop"
        << "";
    QTest::newRow("several tables: they are named")
        << QStringList{QStringLiteral("Orders"), QStringLiteral("Parts")} << "shop.sqlite"
        << ""
        << "Orders, Parts";
    // The only table is Orders, yet asking for Order fails. Falling back to a file's single table
    // applies only when the name gives no table.
    QTest::newRow("a named table is never guessed")
        << QStringList{QStringLiteral("Orders")} << "shop.sqlite?table=Order"
        << ""
        << "Table Order not found";
    // With nothing to fall back on, the error quotes the file name, suffix included, as the table
    // that was not found.
    QTest::newRow("no table at all") << QStringList{} << "shop.sqlite"
                                     << ""
                                     << "Table shop.sqlite not found";
}

// Runs the path a user's file name takes: parseTableName() splits it, setSource() hands the result
// to the table, and open() settles which table is meant.
void tst_Table::fileNamedWithoutItsTable()
{
    QFETCH(QStringList, tables);
    QFETCH(QString, name);
    QFETCH(QString, opened);
    QFETCH(QString, message);

    QTemporaryDir dir;
    // Creating and later dropping a table makes SQLite write a real database file even when the
    // row lists no tables, so that row tests an empty database and not a missing file.
    QStringList statements{QStringLiteral("CREATE TABLE IF NOT EXISTS keep (a INTEGER)")};
    // Each table gets one record whose Name is the table's own name, for example (1, 'Orders') in
    // Orders. Reading it back identifies the table that was opened.
    for (const QString &t : tables)
        statements << QStringLiteral("CREATE TABLE \"%1\" (\"No\" INTEGER PRIMARY KEY, \"Name\" TEXT)").arg(t)
                   << QStringLiteral("INSERT INTO \"%1\" VALUES (1, '%1')").arg(t);
    statements << QStringLiteral("DROP TABLE keep");
    QCOMPARE(fixture::exec(dir.filePath(QStringLiteral("shop.sqlite")), statements), QString());

    QString parseError;
    const TableName tableName = parseTableName(dir.filePath(name), &parseError);
    // Parsing must succeed in the failing rows too, since it does not decide whether the table
    // exists. That error has to come from open().
    QVERIFY2(tableName.isValid(), qPrintable(parseError));
    Table table;
    table.setSource(tableName);
    QString error;
    try {
        table.open();
    } catch (const Error &e) {
        error = e.message();
    }
    if (opened.isEmpty()) {
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!table.active());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(table.sqlTableName(), opened);
    QCOMPARE(table.recordCount(), 1);
    // No field list is given here, and value(1) is then Name, the second column of the table.
    RecordReader reader(table.snapshot());
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    QVERIFY(reader.next());
    QCOMPARE(reader.value(1).toString(), opened);
}

#include "tst_table.moc"
