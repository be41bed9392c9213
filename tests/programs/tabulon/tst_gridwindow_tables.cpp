// The grid window on a table the user names (a SQLite file, a table in one,
// a table on the tests' PostgreSQL server) instead of the sample.

#include "dbgrid_p.h"
#include "pgtest.h"
#include "printbutton_p.h"
#include "sqlfixture.h"
#include "tablemodel.h"
#include "tabulontest.h"
#include "unit1.h"

#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>

#include <optional>

using namespace Tabulon;

namespace {

const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");
const QString kCaption = QStringLiteral("Tabulon Example");

/** Sets an environment variable while alive, and puts the old value back. */
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name),
          m_old(qgetenv(name)),
          m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

/** The display texts of the grid's rows, cells joined by '|'. */
QStringList gridRows(const QAbstractItemModel *m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c)).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

class tst_GridWindowTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void opensTheNamedTable_data();
    void opensTheNamedTable();
    void tableThatDoesNotOpenGivesOneErrorAndAnEmptyGrid_data();
    void tableThatDoesNotOpenGivesOneErrorAndAnEmptyGrid();
    void serverTableWithoutKeyIsReadOnly();

private:
    /** Runs statements on the test server's database; fails the test on an error. */
    bool execOnServer(const QStringList &statements);
    /** The test database's URL naming table (written as the user writes it). */
    QString serverName(const QString &table) const;
    TForm1 *createWindow(const QString &name);

    QString m_startDir;
    QTemporaryDir m_dir;
    pgtest::Database m_pg;
    QSqlDatabase m_admin;
    BoxRecorder *m_boxes = nullptr;
    QList<TForm1 *> m_forms;
};

void tst_GridWindowTables::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_startDir = QDir::currentPath();
    // Relative names are the current directory's, as in a shell.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const QStringList rows{QStringLiteral("INSERT INTO %1 VALUES (3, 'perch', 21.5)"),
                           QStringLiteral("INSERT INTO %1 VALUES (1, 'pike', 80)"),
                           QStringLiteral("INSERT INTO %1 VALUES (2, 'roach', NULL)")};
    QStringList make{QStringLiteral("CREATE TABLE fish (\"No\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(20), "
                                    "\"Length\" FLOAT)")};
    for (const QString &r : rows)
        make << r.arg(QStringLiteral("fish"));
    QCOMPARE(fixture::exec(m_dir.filePath(QStringLiteral("fish.db")), make), QString());
    make = {QStringLiteral("CREATE TABLE \"Parts List\" (\"No\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(20), "
                           "\"Length\" FLOAT)")};
    for (const QString &r : rows)
        make << r.arg(QStringLiteral("\"Parts List\""));
    QCOMPARE(fixture::exec(m_dir.filePath(QStringLiteral("stock.db")), make), QString());
    QFile garbage(m_dir.filePath(QStringLiteral("garbage.db")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(2048, '#'));
}

void tst_GridWindowTables::cleanup()
{
    qDeleteAll(m_forms);
    m_forms.clear();
    delete m_boxes;
    m_boxes = nullptr;
}

bool tst_GridWindowTables::execOnServer(const QStringList &statements)
{
    if (!m_admin.isOpen()) {
        m_admin = m_pg.connection();
        QSqlQuery(m_admin).exec(QStringLiteral("SET client_min_messages = warning"));
    }
    for (const QString &s : statements) {
        QSqlQuery q(m_admin);
        if (!q.exec(s)) {
            qWarning("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

QString tst_GridWindowTables::serverName(const QString &table) const
{
    return m_pg.url().toString() + QStringLiteral("?table=") + table;
}

TForm1 *tst_GridWindowTables::createWindow(const QString &name)
{
    delete m_boxes;
    m_boxes = new BoxRecorder;
    auto *form = Application::instance()->createForm<TForm1>(name);
    m_forms << form;
    return form;
}

void tst_GridWindowTables::opensTheNamedTable_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("name"); // {} stands for the test database's URL
    QTest::addColumn<QString>("shown");
    QTest::newRow("sqlite file") << kSqlite << "fish.db"
                                 << "fish.db";
    QTest::newRow("sqlite table named in a file") << kSqlite << "./stock.db?table=Parts List"
                                                  << "./stock.db?table=Parts List";
    // Quotes only where the name needs them to read back.
    QTest::newRow("postgresql") << kPostgres << "{}?table=\"Sea\".\"Fish List\""
                                << "{}?table=Sea.Fish List";
}

void tst_GridWindowTables::opensTheNamedTable()
{
    QFETCH(QString, backend);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    if (backend == kPostgres) {
        PGTEST_REQUIRE(m_pg);
        QVERIFY(execOnServer({QStringLiteral("DROP SCHEMA IF EXISTS \"Sea\" CASCADE"),
                              QStringLiteral("CREATE SCHEMA \"Sea\""),
                              QStringLiteral("CREATE TABLE \"Sea\".\"Fish List\" (\"No\" integer PRIMARY KEY, "
                                             "\"Name\" varchar(20), \"Length\" double precision)"),
                              QStringLiteral("INSERT INTO \"Sea\".\"Fish List\" VALUES (3, 'perch', 21.5), "
                                             "(1, 'pike', 80), (2, 'roach', NULL)")}));
        const QString url = m_pg.url().toString();
        name.replace(QLatin1String("{}"), url);
        shown.replace(QLatin1String("{}"), url);
    }

    TForm1 *form = createWindow(name);
    QCOMPARE(m_boxes->all, QStringList());
    QVERIFY(form->Table1->active());
    QVERIFY(!form->Table1->isReadOnly());
    QCOMPARE(form->windowTitle(), shown + QStringLiteral(" - ") + kCaption);

    // One column a field in place of the sample's, coloured as the sample's are.
    DBGridColumns *columns = form->DBGrid1->columns();
    QCOMPARE(columns->count(), 3);
    QStringList titles;
    for (int i = 0; i < columns->count(); ++i) {
        titles << columns->items(i)->title();
        QCOMPARE(columns->items(i)->titleColor(), QColor(139, 130, 109));
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Length")}));
    QCOMPARE(columns->items(1)->color(), QColor(255, 255, 234));

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QAbstractItemModel *m = form->DBGrid1->model();
    QCOMPARE(gridRows(m),
             (QStringList{QStringLiteral("1|pike|80"), QStringLiteral("2|roach|"), QStringLiteral("3|perch|21.5")}));
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    // The print-grid button starts a job on this table's grid.
    int jobs = 0;
    setPrintJobStarter([&](DBGridColumns *cols, DataSource *source) {
        ++jobs;
        QCOMPARE(cols, columns);
        QCOMPARE(source->dataSet(), form->Table1);
    });
    QTest::mouseClick(form->TabulonButton1, Qt::LeftButton);
    setPrintJobStarter({});
    QCOMPARE(jobs, 1);
    QCOMPARE(m_boxes->all, QStringList());
}

void tst_GridWindowTables::tableThatDoesNotOpenGivesOneErrorAndAnEmptyGrid_data()
{
    QTest::addColumn<QString>("name");     // {} stands for the test database's URL
    QTest::addColumn<QString>("password"); // PGPASSWORD while opening, when not empty
    QTest::addColumn<QString>("title");    // {} stands for the name as given
    QTest::addColumn<QString>("message");  // a part of the one error box
    QTest::addColumn<QString>("needs");    // "server", "driver" (QPSQL) or nothing

    QTest::newRow("missing file") << "none.db"
                                  << ""
                                  << "{} - Tabulon Example"
                                  << "Table does not exist"
                                  << "";
    QTest::newRow("no such table in the file") << "fish.db?table=trout"
                                               << ""
                                               << "{} - Tabulon Example"
                                               << "Table trout not found"
                                               << "";
    QTest::newRow("file that is no database") << "garbage.db"
                                              << ""
                                              << "{} - Tabulon Example"
                                              << "is not a readable database"
                                              << "";
    QTest::newRow("empty name") << ""
                                << ""
                                << "Tabulon Example"
                                << "No table named."
                                << "";
    QTest::newRow("name without a table") << "fish.db?table="
                                          << ""
                                          << "Tabulon Example"
                                          << "No table named after ?table="
                                          << "";
    // Refused before anything is tried: the secret is in no box and no title.
    QTest::newRow("password in the name") << "postgresql://ann:pw-in-url-77@127.0.0.1:1/x?table=t"
                                          << ""
                                          << "Tabulon Example"
                                          << "must not hold a password"
                                          << "";
    QTest::newRow("nobody listening") << "postgresql://127.0.0.1:1/x?table=t&connect_timeout=5"
                                      << ""
                                      << "postgresql://127.0.0.1:1/x?table=t - Tabulon Example"
                                      << "Cannot open table postgresql://127.0.0.1:1/x?table=t"
                                      << "driver";
    QTest::newRow("server: unknown table") << "{}?table=nosuch"
                                           << ""
                                           << "{} - Tabulon Example"
                                           << "Table nosuch not found"
                                           << "server";
    QTest::newRow("server: wrong password") << "{}?table=t"
                                            << "s3cret-wrong-91"
                                            << "{} - Tabulon Example"
                                            << "password authentication failed"
                                            << "server";
}

void tst_GridWindowTables::tableThatDoesNotOpenGivesOneErrorAndAnEmptyGrid()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, needs);
    if (needs == QLatin1String("driver") && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))
        && !pgtest::required())
        QSKIP("Qt's PostgreSQL driver QPSQL is not installed (Debian package libqt6sql6-psql)");
    if (needs == QLatin1String("server")) {
        PGTEST_REQUIRE(m_pg);
        QVERIFY(execOnServer({QStringLiteral("CREATE TABLE IF NOT EXISTS t (k integer PRIMARY KEY)")}));
        name.replace(QLatin1String("{}"), m_pg.url().toString());
    }
    title.replace(QLatin1String("{}"), name);

    TForm1 *form;
    {
        // No password file: the server's port asks for the password, and gets the wrong one.
        std::optional<ScopedEnv> pass, file;
        if (!password.isEmpty()) {
            pass.emplace("PGPASSWORD", password.toUtf8());
            file.emplace("PGPASSFILE", QByteArray("/nonexistent/pgpass"));
        }
        form = createWindow(name);
    }
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.at(0).contains(message), qPrintable(m_boxes->errors.at(0)));
    QCOMPARE(m_boxes->messages, QStringList());
    QCOMPARE(form->windowTitle(), title);
    for (const QString &secret : {password, QStringLiteral("pw-in-url-77")}) {
        if (secret.isEmpty())
            continue;
        QVERIFY2(!m_boxes->errors.at(0).contains(secret), qPrintable(m_boxes->errors.at(0)));
        QVERIFY(!form->windowTitle().contains(secret));
    }
    QCOMPARE(form->Table1->state(), DataSet::State::Closed);

    // The window opens with an empty grid; the print-grid button answers that
    // the table must be active and starts nothing.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(m_boxes->errors.size(), 1);
    QCOMPARE(form->DBGrid1->model()->rowCount(), 0);
    int jobs = 0;
    setPrintJobStarter([&](DBGridColumns *, DataSource *) { ++jobs; });
    QTest::mouseClick(form->TabulonButton1, Qt::LeftButton);
    setPrintJobStarter({});
    QCOMPARE(m_boxes->messages, QStringList{QStringLiteral("The table of the data set must be active!")});
    QCOMPARE(jobs, 0);
}

void tst_GridWindowTables::serverTableWithoutKeyIsReadOnly()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(execOnServer({QStringLiteral("DROP TABLE IF EXISTS loose"),
                          QStringLiteral("CREATE TABLE loose (\"Name\" text, \"Count\" integer)"),
                          QStringLiteral("INSERT INTO loose VALUES ('a', 1), ('b', 2)")}));
    const QString name = serverName(QStringLiteral("loose"));
    int confirms = 0;
    setGridConfirmFunction([&](const QString &) {
        ++confirms;
        return true;
    });
    TForm1 *form = createWindow(name);
    QCOMPARE(m_boxes->all, QStringList());
    QVERIFY(form->Table1->isReadOnly());
    QCOMPARE(form->windowTitle(), name + QStringLiteral(" (read-only) - ") + kCaption);

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    DBGrid *grid = form->DBGrid1;
    const QAbstractItemModel *m = grid->model();
    QCOMPARE(m->rowCount(), 2);
    for (int c = 0; c < m->columnCount(); ++c)
        QVERIFY(!(m->flags(m->index(0, c)) & Qt::ItemIsEditable));

    // Typing opens no editor, Insert adds no row and Ctrl+Delete asks nothing
    // and deletes nothing: the grid offers no change the table would refuse.
    grid->setFocus();
    grid->setCurrentIndex(m->index(0, 0));
    QTest::keyClick(grid, Qt::Key_X);
    QVERIFY(!grid->indexWidget(m->index(0, 0)));
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(m->rowCount(), 2);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m->rowCount(), 2);
    setGridConfirmFunction({});
    QCOMPARE(confirms, 0);
    QCOMPARE(m_boxes->all, QStringList());
    QCOMPARE(gridRows(m), (QStringList{QStringLiteral("a|1"), QStringLiteral("b|2")}));
}

TABULON_TEST_MAIN(tst_GridWindowTables)
#include "tst_gridwindow_tables.moc"
