// tabulon-report on the same rows in a SQLite file and on the tests'
// PostgreSQL server: the same report byte for byte, and the server's failures
// told plainly with nothing written.

#include "clirun.h"
#include "pgtest.h"
#include "sqlfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <map>

namespace {

const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");

/** One column of the table, declared for either engine. */
struct Column
{
    const char *name, *sqlite, *postgres;
};

// Every field type the report prints, under the same names on both engines.
const Column kColumns[] = {
    {"No", "INTEGER PRIMARY KEY", "integer PRIMARY KEY"},
    {"Count", "INTEGER", "integer"},
    {"Small", "SMALLINT", "smallint"},
    {"Big", "BIGINT", "bigint"},
    {"Ratio", "REAL", "real"},
    {"Weight", "DOUBLE", "double precision"},
    {"Price", "NUMERIC(12,2)", "numeric(12,2)"},
    {"Name", "VARCHAR(20)", "varchar(20)"},
    {"Text", "TEXT", "text"},
    {"Note", "MEMO", "memo"},
    {"Day", "DATE", "date"},
    {"At", "TIME", "time"},
    {"Stamp", "TIMESTAMP", "timestamp"},
    {"Flag", "BOOLEAN", "boolean"},
};

/** The rows, stored out of key order; values a 4-byte real holds exactly. */
QList<QVariantList> rows()
{
    const QVariant null;
    return {
        {4, 7, 3, QVariant(qlonglong(9007199254740993)), 1.5, 0.1, QStringLiteral("1234567890.12"),
         QStringLiteral("pike"), QStringLiteral("Grüße, \"quoted\""), QStringLiteral("a long note\nits second line"),
         QDate(2024, 2, 29), QTime(13, 45, 10), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 58)), true},
        {1, -2, -1, QVariant(qlonglong(-5)), -0.25, 2.675, QStringLiteral("0.05"), QStringLiteral("roach"),
         QStringLiteral("x"), QStringLiteral("n"), QDate(2000, 1, 1), QTime(0, 0, 0),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), false},
        {3, null, null, null, null, null, null, null, null, null, null, null, null, null},
        {2, 100000, 0, QVariant(qlonglong(1)), 3.75, 1e6, QStringLiteral("-99.99"), QStringLiteral("perch"),
         QStringLiteral(""), QStringLiteral(""), QDate(1999, 12, 31), QTime(23, 59, 59),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), true},
        {6, 0, 32767, QVariant(qlonglong(0)), 0.0, -0.5, QStringLiteral("0.00"), QStringLiteral("a,b; c"),
         QStringLiteral("tab\there"), QStringLiteral("memo"), QDate(2100, 12, 31), QTime(12, 0, 1),
         QDateTime(QDate(2100, 12, 31), QTime(12, 0, 1)), false},
    };
}

/** What one report made: the layout and the PDF's text. */
struct Output
{
    QByteArray layout;
    QByteArray text;
};

/** The first line where two outputs part, for a failure's message. */
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QByteArray x = la.value(i), y = lb.value(i);
        if (x != y)
            return QStringLiteral("line %1:\n  sqlite:     %2\n  postgresql: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(x), QString::fromUtf8(y));
    }
    return {};
}

/** The folder's entries, hidden ones included. */
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class tst_CliBackends : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameReportFromEitherEngine_data();
    void sameReportFromEitherEngine();
    void serverFailuresAreToldAndWriteNothing_data();
    void serverFailuresAreToldAndWriteNothing();
    void droppedConnectionEndsTheReportWithNothingWritten();

private:
    /** Makes the table of every type on the back end, once; false on an error. */
    bool fillTable(const QString &backend);
    bool execOnServer(const QStringList &statements, const QVariantList &binds = {});
    /** The name tabulon-report is given for the table on the back end. */
    QString tableName(const QString &backend, const QString &table = QStringLiteral("Catch")) const;

    QTemporaryDir m_dir;
    pgtest::Database m_pg;
    QSqlDatabase m_admin;
    QStringList m_filled;
    std::map<QString, Output> m_sqliteOutputs; // by case, made by the SQLite rows
};

void tst_CliBackends::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

bool tst_CliBackends::execOnServer(const QStringList &statements, const QVariantList &binds)
{
    if (!m_admin.isOpen()) {
        m_admin = m_pg.connection();
        QSqlQuery(m_admin).exec(QStringLiteral("SET client_min_messages = warning"));
    }
    return pgtest::execAll(m_admin, statements, binds);
}

bool tst_CliBackends::fillTable(const QString &backend)
{
    if (m_filled.contains(backend))
        return true;
    const bool pg = backend == kPostgres;
    QStringList declarations, marks;
    for (const Column &c : kColumns) {
        declarations
            << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.name), QLatin1String(pg ? c.postgres : c.sqlite));
        marks << QStringLiteral("?");
    }
    QStringList setup;
    if (pg)
        setup << QStringLiteral("CREATE DOMAIN memo AS text");
    setup << QStringLiteral("CREATE TABLE \"Catch\" (%1)").arg(declarations.join(QLatin1String(", ")));
    if (pg ? !execOnServer(setup) : !fixture::exec(m_dir.filePath(QStringLiteral("catch.db")), setup).isEmpty())
        return false;
    const QString insert = QStringLiteral("INSERT INTO \"Catch\" VALUES (%1)").arg(marks.join(QLatin1String(", ")));
    for (const QVariantList &row : rows()) {
        if (pg ? !execOnServer({insert}, row)
               : !fixture::exec(m_dir.filePath(QStringLiteral("catch.db")), {insert}, row).isEmpty())
            return false;
    }
    m_filled << backend;
    return true;
}

QString tst_CliBackends::tableName(const QString &backend, const QString &table) const
{
    if (backend == kSqlite)
        return m_dir.filePath(QStringLiteral("catch.db")) + QStringLiteral("?table=") + table;
    return m_pg.url().toString() + QStringLiteral("?table=") + table;
}

void tst_CliBackends::sameReportFromEitherEngine_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("reportCase");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("settings");

    const auto words = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // The totals the options dialog offers: a sum or an average of an integer or floating column.
    const QStringList numbers = words("-c No. -c No -c Count -c Small -c Big -c Ratio -c Weight -c Price -c Flag "
                                      "--sum Count --average Ratio --sum Weight -t Numbers");
    const QStringList numbers2 = words("-c Weight -c Price -c Big -c Count -c Ratio -c No. "
                                       "--average Count --sum Ratio --average Weight -t Numbers");
    const QStringList texts = words("-c Name -c Text -c Note -c Day -c At -c Stamp -c Count --average Count -t Texts");
    const struct
    {
        const char *name;
        QStringList args;
        QByteArray settings;
    } cases[] = {
        {"numbers, 3 decimals", numbers, "[0]\nop0=0\nop1=1\nleftmargin=5\nrightmargin=5\n"},
        {"numbers, 5 decimals without separator", numbers2, "[0]\ndigitno=5\nfasela=0\nop0=0\nop1=1\n"},
        {"texts and times, 0 decimals", texts, "[0]\ndigitno=0\nop0=0\nop1=1\n"},
    };
    // The SQLite row of a case comes first: the server's row is held to it.
    for (const auto &c : cases)
        for (const QString &backend : {kSqlite, kPostgres})
            QTest::addRow("%s/%s", c.name, qPrintable(backend))
                << backend << QString::fromLatin1(c.name) << c.args << c.settings;
}

void tst_CliBackends::sameReportFromEitherEngine()
{
    QFETCH(QString, backend);
    QFETCH(QString, reportCase);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(fillTable(backend));

    QTemporaryDir out;
    QFile settingsFile(out.filePath(u"prsetup.ini"_qs));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(settings);
    settingsFile.close();
    const QStringList common = QStringList{tableName(backend)} + args;

    // The settings file of the working folder is read, and the program says so in one line.
    const QString notice =
        u"tabulon-report: reading the page settings of ./prsetup.ini (--no-settings ignores it)\n"_qs;
    const clirun::Run layout = clirun::run(common + QStringList{u"--layout"_qs, u"-"_qs}, out.path());
    QVERIFY2(layout.exitCode == 0, qPrintable(layout.err));
    QCOMPARE(layout.err, notice);
    const clirun::Run pdf = clirun::run(common + QStringList{u"--pdf"_qs, u"report.pdf"_qs}, out.path());
    QVERIFY2(pdf.exitCode == 0, qPrintable(pdf.err));
    QCOMPARE(pdf.err, notice);
    QProcess toText;
    toText.start(QStandardPaths::findExecutable(u"pdftotext"_qs),
                 {u"-layout"_qs, out.filePath(u"report.pdf"_qs), u"-"_qs});
    QVERIFY(toText.waitForFinished(30000));
    const Output made{layout.out.toUtf8(), toText.readAllStandardOutput()};

    if (backend == kSqlite) {
        // A report of every row, in key order, and no empty output taken for a match.
        QVERIFY(made.layout.contains("\"Count\""));
        if (args.contains(u"Name"_qs)) {
            const QString text = QString::fromUtf8(made.text);
            qsizetype at = -1;
            for (const char *name : {"roach", "perch", "pike", "a,b; c"}) {
                const qsizetype next = text.indexOf(QLatin1String(name));
                QVERIFY2(next > at, qPrintable(text));
                at = next;
            }
        }
        m_sqliteOutputs[reportCase] = made;
        return;
    }
    const auto reference = m_sqliteOutputs.find(reportCase);
    if (reference == m_sqliteOutputs.end())
        QFAIL("the SQLite row of this case made no report to compare with");
    QVERIFY2(made.layout == reference->second.layout,
             qPrintable(u"layout: "_qs + firstDifference(reference->second.layout, made.layout)));
    QVERIFY2(made.text == reference->second.text,
             qPrintable(u"PDF text: "_qs + firstDifference(reference->second.text, made.text)));
}

void tst_CliBackends::serverFailuresAreToldAndWriteNothing_data()
{
    QTest::addColumn<QString>("name");     // {} stands for the test database's URL
    QTest::addColumn<QString>("password"); // PGPASSWORD for the run, with no password file, when not empty
    QTest::addColumn<QString>("message");  // a part of the message

    QTest::newRow("wrong password") << "{}?table=Catch"
                                    << "s3cret-wrong-17"
                                    << "password authentication failed";
    QTest::newRow("unknown host") << "postgresql://no-such-host.invalid/x?table=t&connect_timeout=5"
                                  << ""
                                  << "no-such-host.invalid";
    QTest::newRow("nobody listening") << "postgresql://127.0.0.1:1/x?table=t&connect_timeout=5"
                                      << ""
                                      << "Cannot open table postgresql://127.0.0.1:1/x?table=t";
    QTest::newRow("unknown table") << "{}?table=nosuch"
                                   << ""
                                   << "Table nosuch not found";
    QTest::newRow("password in the name") << "postgresql://ann:pw-in-url-55@127.0.0.1:1/x?table=t"
                                          << ""
                                          << "must not hold a password";
}

void tst_CliBackends::serverFailuresAreToldAndWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    PGTEST_REQUIRE(m_pg);
    QVERIFY(fillTable(kPostgres));
    name.replace(u"{}"_qs, m_pg.url().toString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty()) {
        env.insert(u"PGPASSWORD"_qs, password);
        env.insert(u"PGPASSFILE"_qs, u"/nonexistent/pgpass"_qs);
    }
    for (const QString &output : {u"--pdf"_qs, u"--layout"_qs}) {
        QTemporaryDir out;
        const clirun::Run r = clirun::run({name, u"-c"_qs, u"Name"_qs, output, u"report.out"_qs}, out.path(), env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(u"tabulon-report: "_qs), qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        for (const QString &secret : {password, u"pw-in-url-55"_qs})
            if (!secret.isEmpty())
                QVERIFY2(!r.err.contains(secret), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(entries(out.path()), QStringList());
    }
}

void tst_CliBackends::droppedConnectionEndsTheReportWithNothingWritten()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(execOnServer({u"DROP TABLE IF EXISTS long"_qs,
                          u"CREATE TABLE long (k integer PRIMARY KEY, name text, n integer)"_qs,
                          // Thousands of pages: the report is still reading when its session ends.
                          u"INSERT INTO long SELECT x, 'row ' || x, x % 97 FROM generate_series(1, 300000) AS x"_qs}));
    QTemporaryDir out;
    QProcess report;
    report.setProgram(QStringLiteral(TABULON_REPORT));
    report.setArguments({tableName(kPostgres, u"long"_qs), u"-c"_qs, u"k"_qs, u"-c"_qs, u"name"_qs, u"-c"_qs, u"n"_qs,
                         u"--sum"_qs, u"n"_qs, u"--pdf"_qs, u"long.pdf"_qs});
    report.setWorkingDirectory(out.path());
    report.start();
    QVERIFY(report.waitForStarted());

    // The server ends the reader's session once it reads, as an administrator or a restart would.
    QSqlQuery kill(m_admin);
    bool killed = false;
    for (QDeadlineTimer deadline(60000); !killed && !deadline.hasExpired();) {
        QVERIFY(kill.exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                          "AND application_name = 'tabulon-reader' AND state = 'active'"_qs));
        killed = kill.next() && kill.value(0).toBool();
        if (!killed) {
            QVERIFY2(report.state() == QProcess::Running, "the report ended before its session could be ended");
            QThread::msleep(5);
        }
    }
    QVERIFY(killed);
    QVERIFY(report.waitForFinished(60000));
    const QString err = QString::fromUtf8(report.readAllStandardError());
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), 1);
    QVERIFY2(err.startsWith(u"tabulon-report: "_qs), qPrintable(err));
    QVERIFY2(err.contains(u"terminat"_qs), qPrintable(err));
    QCOMPARE(entries(out.path()), QStringList());
}

QTEST_GUILESS_MAIN(tst_CliBackends)
#include "tst_cli_backends.moc"
