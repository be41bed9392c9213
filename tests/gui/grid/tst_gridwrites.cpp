// The grid's writes against other writers and against a server that ends its
// connection: a SQLite file and the tests' PostgreSQL server alike.

#include "dbgrid_p.h"
#include "pgtest.h"
#include "sqlfixture.h"
#include "tablemodel.h"
#include "tabulontest.h"
#include <tabulon/dbgrid.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

using namespace Tabulon;

namespace {

const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");

/** A window with a grid over the table t (id, a, b): one column a field. */
struct Grid
{
    explicit Grid(const TableName &name)
    {
        table = new Table(&window);
        table->setObjectName(QStringLiteral("Table1"));
        table->setSource(name);
        table->open();
        source = new DataSource(&window);
        source->setDataSet(table);
        grid = new DBGrid(&window);
        grid->resize(500, 300);
        window.resize(500, 300);
        grid->setDataSource(source);
    }
    QModelIndex at(int row, int col) const { return grid->model()->index(row, col); }
    QString shown(int row, int col) const { return at(row, col).data(Qt::EditRole).toString(); }
    TableModel *model() const { return table->model(); }

    BoxRecorder boxes; // no test may hang on a box
    QWidget window;
    Table *table;
    DataSource *source;
    DBGrid *grid;
};

} // namespace

class tst_GridWrites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanupTestCase()
    {
        if (m_server.isValid()) {
            m_server.close();
            m_server = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"gridwrites-server"_qs);
        }
    }
    void init() { setGridConfirmFunction({}); }
    void cleanup()
    {
        setGridConfirmFunction({});
        if (m_server.isOpen())
            allowConnections(true);
    }

    void rowChangedMeanwhileIsNeverOverwrittenSilently_data();
    void rowChangedMeanwhileIsNeverOverwrittenSilently();
    void lostConnectionIsToldAndMadeAgain();
    void editIsKeptWhileTheServerCannotBeReached();

private:
    bool prepare(const QString &backend, int rows);
    bool exec(const QString &backend, const QStringList &statements);
    QStringList stored(const QString &backend, const QString &select);
    TableName tableName(const QString &backend) const;
    /** Ends every session of the test's database but the fixture's own, as an administrator would. */
    bool terminateOthers();
    /** Lets new sessions into the test's database, or keeps them all out. */
    bool allowConnections(bool allow);

    QTemporaryDir m_dir;
    pgtest::Database m_pg;
    QSqlDatabase m_admin;  // the fixture's own connection to the server: the "someone else"
    QSqlDatabase m_server; // a connection to the server's own database, which may close the test's to new sessions
};

bool tst_GridWrites::allowConnections(bool allow)
{
    if (!m_server.isValid()) {
        const QUrl url = m_pg.url();
        m_server = QSqlDatabase::addDatabase(u"QPSQL"_qs, u"gridwrites-server"_qs);
        m_server.setHostName(url.host());
        m_server.setPort(url.port());
        m_server.setUserName(url.userName());
        m_server.setDatabaseName(u"postgres"_qs);
    }
    if (!m_server.isOpen() && !m_server.open())
        return false;
    return pgtest::execAll(m_server,
                           {u"ALTER DATABASE %1 ALLOW_CONNECTIONS %2"_qs.arg(pgtest::ident(m_pg.name()),
                                                                             QLatin1String(allow ? "true" : "false"))});
}

bool tst_GridWrites::exec(const QString &backend, const QStringList &statements)
{
    if (backend == kSqlite) {
        const QString error = fixture::exec(m_dir.filePath(u"t.db"_qs), statements);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return error.isEmpty();
    }
    if (!m_admin.isOpen()) {
        m_admin = m_pg.connection();
        QSqlQuery(m_admin).exec(u"SET client_min_messages = warning"_qs);
    }
    return pgtest::execAll(m_admin, statements);
}

bool tst_GridWrites::prepare(const QString &backend, int rows)
{
    const bool pg = backend == kPostgres;
    return exec(backend,
                {u"DROP TABLE IF EXISTS t"_qs, u"CREATE TABLE t (id integer PRIMARY KEY, a text, b text)"_qs,
                 pg ? u"INSERT INTO t SELECT x, 'a' || x, 'b' || x FROM generate_series(1, %1) AS x"_qs.arg(rows)
                    : u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                      "INSERT INTO t SELECT x, 'a' || x, 'b' || x FROM c"_qs.arg(rows)});
}

QStringList tst_GridWrites::stored(const QString &backend, const QString &select)
{
    if (backend == kSqlite)
        return fixture::rows(m_dir.filePath(u"t.db"_qs), select);
    QStringList out;
    QSqlQuery q(m_admin);
    if (!q.exec(select))
        return {u"ERROR "_qs + q.lastError().text()};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? u"NULL"_qs : q.value(i).toString());
        out << values.join(u'|');
    }
    return out;
}

TableName tst_GridWrites::tableName(const QString &backend) const
{
    TableName name;
    name.table = u"t"_qs;
    if (backend == kSqlite) {
        name.engine = TableName::Engine::SQLite;
        name.filePath = m_dir.filePath(u"t.db"_qs);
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

bool tst_GridWrites::terminateOthers()
{
    QSqlQuery kill(m_admin);
    if (!kill.exec(u"SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                   "WHERE datname = current_database() AND pid <> pg_backend_pid()"_qs)
        || !kill.next() || kill.value(0).toInt() == 0)
        return false;
    // Gone once the server has let go of them.
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(10)) {
        QSqlQuery left(m_admin);
        if (left.exec(u"SELECT count(*) FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> pg_backend_pid()"_qs)
            && left.next() && left.value(0).toInt() == 0)
            return true;
    }
    return false;
}

void tst_GridWrites::rowChangedMeanwhileIsNeverOverwrittenSilently_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("otherSets"); // what someone else writes to row 3 while the grid edits its a
    QTest::addColumn<bool>("overwrite");    // the user's answer
    QTest::addColumn<QString>("expected");  // row 3 in the table at the end
    for (const QString &backend : {kSqlite, kPostgres}) {
        const QByteArray b = backend.toLatin1();
        QTest::newRow(b + "/overwrite") << backend << u"a = 'OTHER', b = 'OTHERB'"_qs << true << u"GRID|OTHERB"_qs;
        QTest::newRow(b + "/keep mine aside")
            << backend << u"a = 'OTHER', b = 'OTHERB'"_qs << false << u"OTHER|OTHERB"_qs;
        // Only a column the user left alone: both changes stand, nobody is asked.
        QTest::newRow(b + "/other column") << backend << u"b = 'OTHERB'"_qs << false << u"GRID|OTHERB"_qs;
    }
}

void tst_GridWrites::rowChangedMeanwhileIsNeverOverwrittenSilently()
{
    QFETCH(QString, backend);
    QFETCH(QString, otherSets);
    QFETCH(bool, overwrite);
    QFETCH(QString, expected);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(backend, 5));
    Grid g(tableName(backend));
    QStringList questions;
    setGridConfirmFunction([&](const QString &question) {
        questions << question;
        return overwrite;
    });
    QGuiApplication::clipboard()->clear();

    // Row 3 open, its a typed into; someone else changes the row meanwhile.
    g.grid->setCurrentIndex(g.at(2, 1));
    QVERIFY(g.grid->model()->setData(g.at(2, 1), u"GRID"_qs));
    QVERIFY(exec(backend, {u"UPDATE t SET %1 WHERE id = 3"_qs.arg(otherSets)}));
    g.grid->setCurrentIndex(g.at(0, 1)); // leaves the row: it is written

    QCOMPARE(g.boxes.errors, QStringList());
    QCOMPARE(stored(backend, u"SELECT a, b FROM t WHERE id = 3"_qs), QStringList{expected});
    QVERIFY(!g.model()->isDirty());
    const bool asked = otherSets.contains(u"a ="_qs);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (!asked)
        return;
    // The question shows the row as it is now and the user's change.
    const QString question = questions.constFirst();
    QVERIFY2(question.contains(u"Someone else changed this record"_qs), qPrintable(question));
    QVERIFY2(question.contains(u"a: OTHER\n"_qs) && question.contains(u"b: OTHERB"_qs), qPrintable(question));
    QVERIFY2(question.contains(u"Your changes:\n    a: GRID"_qs), qPrintable(question));
    QCOMPARE(g.shown(2, 1), overwrite ? u"GRID"_qs : u"OTHER"_qs);
    QCOMPARE(g.shown(2, 2), u"OTHERB"_qs);
    // Kept aside, the user's values wait on the clipboard.
    if (!overwrite)
        QCOMPARE(QGuiApplication::clipboard()->text(), u"a\tGRID"_qs);
}

void tst_GridWrites::lostConnectionIsToldAndMadeAgain()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(kPostgres, 2000));
    Grid g(tableName(kPostgres));
    QCOMPARE(g.shown(0, 1), u"a1"_qs);

    // The server ends the grid's session; the next row read finds it gone.
    QVERIFY(terminateOthers());
    g.grid->setCurrentIndex(g.at(0, 1));
    QTest::keyClick(g.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(g.shown(1999, 1), QString()); // not read: nothing to read from
    QTRY_COMPARE(g.boxes.errors.size(), 1);
    const QString told = g.boxes.errors.constFirst();
    QVERIFY2(told.startsWith(u"The connection to the server was lost (the server said: terminating connection due to "
                             "administrator command); "_qs),
             qPrintable(told));
    QVERIFY2(told.contains(u"F5"_qs) && !told.contains(u"QPSQL"_qs), qPrintable(told));
    QVERIFY(g.model()->isConnectionLost());

    // Refresh connects again and reads the rows.
    QTest::keyClick(g.grid, Qt::Key_F5);
    QCOMPARE(g.boxes.errors, QStringList{told});
    QVERIFY(!g.model()->isConnectionLost());
    QCOMPARE(g.shown(1999, 1), u"a2000"_qs);

    // A write whose session was ended meanwhile is made on a new one.
    QCOMPARE(g.shown(4, 1), u"a5"_qs);
    QVERIFY(terminateOthers());
    g.grid->setCurrentIndex(g.at(4, 1));
    QVERIFY(g.grid->model()->setData(g.at(4, 1), u"AFTER"_qs));
    g.grid->setCurrentIndex(g.at(5, 1));
    QVERIFY2(g.boxes.errors == QStringList{told}, qPrintable(g.boxes.errors.join(u"\n--\n"_qs)));
    QCOMPARE(stored(kPostgres, u"SELECT a FROM t WHERE id = 5"_qs), QStringList{u"AFTER"_qs});
}

void tst_GridWrites::editIsKeptWhileTheServerCannotBeReached()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(prepare(kPostgres, 20));
    Grid g(tableName(kPostgres));
    QCOMPARE(g.shown(1, 1), u"a2"_qs);

    // The grid's session ends and no new one is let in.
    QVERIFY(allowConnections(false));
    QVERIFY(terminateOthers());
    g.grid->setCurrentIndex(g.at(1, 1));
    QVERIFY(g.grid->model()->setData(g.at(1, 1), u"KEPT"_qs));
    g.grid->setCurrentIndex(g.at(2, 1)); // the write fails: told, the edit stays
    QCOMPARE(g.boxes.errors.size(), 1);
    const QString told = g.boxes.errors.constFirst();
    QVERIFY2(told.startsWith(u"The connection to the server was lost (the server said: terminating connection due to "
                             "administrator command); connecting again failed ("_qs),
             qPrintable(told));
    QVERIFY2(told.contains(u"your changes are kept"_qs) || told.contains(u"changes not yet written are kept"_qs),
             qPrintable(told));
    QVERIFY(g.model()->isDirty());
    QTRY_COMPARE(g.grid->currentIndex().row(), 1); // back on the row, its edit shown
    QCOMPARE(g.shown(1, 1), u"KEPT"_qs);

    // The server lets sessions in again: Refresh connects, the edit is still there, leaving writes it.
    QVERIFY(allowConnections(true));
    QTest::keyClick(g.grid, Qt::Key_F5);
    QCOMPARE(g.boxes.errors.size(), 1);
    QCOMPARE(g.shown(1, 1), u"KEPT"_qs);
    QCOMPARE(g.shown(2, 1), u"a3"_qs);
    g.grid->setCurrentIndex(g.at(3, 1));
    QCOMPARE(g.boxes.errors.size(), 1);
    QCOMPARE(stored(kPostgres, u"SELECT a FROM t WHERE id = 2"_qs), QStringList{u"KEPT"_qs});
}

TABULON_TEST_MAIN(tst_GridWrites)
#include "tst_gridwrites.moc"
