// A PostgreSQL server that stops answering (its processes stopped with
// SIGSTOP) while a report reads it: a stop returns at once, and the batch
// program gives up after --timeout naming the statement that waited.
//
// The server is this program's own, started by scripts/pgserver.sh in a
// temporary folder of its own (never the shared test server), and always
// continued (SIGCONT) and stopped, whatever the test's outcome.

#include "enginetest.h"
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/reportprinter.h>
#include <tabulon/tablename.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>

using namespace Tabulon;

namespace {

// Wide rows: the connection's buffers hold few of them, so that a report
// soon runs dry once the server stops, also on a busy machine.
const int kRows = 60000;

/** The postmaster's pid and its children's, read from /proc. */
QList<pid_t> serverProcesses(const QString &folder)
{
    QFile pidFile(folder + u"/data/postmaster.pid"_qs);
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    if (postmaster <= 0)
        return {};
    QList<pid_t> pids{postmaster};
    const QStringList entries = QDir(u"/proc"_qs).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(u"/proc/%1/stat"_qs.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks, the fields after its ')' do not.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == postmaster)
            pids.append(pid);
    }
    return pids;
}

} // namespace

class tst_ServerStop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { resume(); }

    void stopReturnsAtOnce_data();
    void stopReturnsAtOnce();
    void stopEndsTheServersStatement_data() { stopReturnsAtOnce_data(); }
    void stopEndsTheServersStatement();
    void batchTimeoutNamesTheStatement();

private:
    void suspend();
    void resume();
    bool run(const QString &script, const QStringList &arguments, int timeoutMs, QString *output = nullptr);
    /** Waits until the report's reader is blocked on the stopped server: no new page for a second. */
    static bool waitForStall(ReportPrinter *printer);
    /** The report's reading sessions on the server that run a statement (and wait for that event), or -1. */
    int activeReaders(const QString &waitEvent = {});
    /** A report of the table "big", a line a row. */
    static std::unique_ptr<Report> bigReport(Table *table);

    QTemporaryDir m_dir;
    QString m_folder; // the server's
    bool m_started = false;
    QString m_url; // postgresql://... of the server's database, without a table
    std::mutex m_mutex;
    QList<pid_t> m_suspended;
};

bool tst_ServerStop::run(const QString &script, const QStringList &arguments, int timeoutMs, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"bash"_qs, QStringList{script} + arguments);
    const bool ok = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return ok;
}

void tst_ServerStop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString why;
    if (!run(QStringLiteral(PGSERVER_SCRIPT), {u"available"_qs}, 30000, &why)) {
        if (qEnvironmentVariable("CI") == u"true"_qs)
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_qs))
        QSKIP("Qt's PostgreSQL driver QPSQL is not installed (Debian package libqt6sql6-psql)");
    // The server's user must reach the folder it runs in.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    m_folder = m_dir.filePath(u"pg"_qs);
    QString log;
    m_started = true; // the stop is harmless when the start did not get far
    QVERIFY2(run(QStringLiteral(PGSERVER_SCRIPT), {u"start"_qs, m_folder}, 120000, &log), qPrintable(log));

    // This program's clients reach this server only (the shared one's settings give way).
    QFile env(m_folder + u"/env"_qs);
    QVERIFY(env.open(QIODevice::ReadOnly));
    for (const QByteArray &line : env.readAll().split('\n')) {
        if (!line.startsWith("export "))
            continue;
        const QByteArray assignment = line.mid(7);
        const qsizetype equals = assignment.indexOf('=');
        qputenv(assignment.left(equals).constData(), assignment.mid(equals + 1));
    }
    m_url = qEnvironmentVariable("TABULON_TEST_PG");
    QVERIFY(!m_url.isEmpty());

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_qs, u"fixture"_qs);
    db.setHostName(qEnvironmentVariable("PGHOST"));
    db.setPort(qEnvironmentVariableIntValue("PGPORT"));
    db.setUserName(qEnvironmentVariable("PGUSER"));
    db.setDatabaseName(u"postgres"_qs);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    for (const QString &sql :
         {u"CREATE TABLE big (k integer PRIMARY KEY, name text)"_qs,
          u"INSERT INTO big SELECT x, 'row ' || x || repeat('x', 1000) FROM generate_series(1, %1) AS x"_qs.arg(kRows),
          u"VACUUM ANALYZE big"_qs})
        QVERIFY2(q.exec(sql), qPrintable(sql + u": "_qs + q.lastError().text()));
    db.close();
}

void tst_ServerStop::cleanupTestCase()
{
    resume();
    QSqlDatabase::removeDatabase(u"fixture"_qs);
    if (m_started) {
        QString log;
        if (!run(QStringLiteral(PGSERVER_SCRIPT), {u"stop"_qs, m_folder}, 60000, &log))
            qWarning("the test's server did not stop: %s", qPrintable(log));
    }
}

void tst_ServerStop::suspend()
{
    std::lock_guard lock(m_mutex);
    m_suspended = serverProcesses(m_folder);
    for (pid_t pid : std::as_const(m_suspended))
        kill(pid, SIGSTOP);
}

void tst_ServerStop::resume()
{
    std::lock_guard lock(m_mutex);
    for (pid_t pid : std::as_const(m_suspended))
        kill(pid, SIGCONT);
    m_suspended.clear();
}

bool tst_ServerStop::waitForStall(ReportPrinter *printer)
{
    int last = -1;
    QElapsedTimer still;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(50)) {
        const int pages = printer->pageCount();
        if (pages != last) {
            last = pages;
            still.start();
        } else if (still.elapsed() > 1000) {
            return printer->status() == PrinterStatus::Busy;
        }
    }
    return false;
}

std::unique_ptr<Report> tst_ServerStop::bigReport(Table *table)
{
    auto report = std::make_unique<Report>();
    Band *detail = report->addBand(BandType::Detail, u"DetailBand1"_qs);
    detail->setHeight(20);
    ReportElement *cell = detail->addElement(ElementKind::DBText);
    cell->setLeft(0);
    cell->setTop(0);
    cell->setWidth(200);
    cell->setHeight(18);
    cell->setDataSet(table);
    cell->setDataField(u"name"_qs);
    report->setDataSet(table);
    return report;
}

int tst_ServerStop::activeReaders(const QString &waitEvent)
{
    QSqlDatabase db = QSqlDatabase::database(u"fixture"_qs);
    QSqlQuery q(db);
    q.prepare(u"SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tabulon-reader' "
              "AND state = 'active' AND wait_event IS NOT DISTINCT FROM coalesce(?, wait_event)"_qs);
    q.addBindValue(waitEvent.isEmpty() ? QVariant() : QVariant(waitEvent));
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

void tst_ServerStop::stopReturnsAtOnce_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("Stop") << false;
    QTest::newRow("closing the preview") << true; // the report goes with its window
}

void tst_ServerStop::stopReturnsAtOnce()
{
    QFETCH(bool, destroy);
    Table table;
    table.setSource(parseTableName(m_url + u"?table=big"_qs));
    table.open();
    auto report = bigReport(&table);
    ReportPrinter *printer = report->prepare();
    QSignalSpy first(printer, &ReportPrinter::pageAvailable);
    QVERIFY(first.wait(30000));

    // The server stops answering; the production runs dry on what it had.
    suspend();
    QVERIFY(waitForStall(printer));

    // Should the stop wait for the server, the server goes on after 10 s: the test ends, failing.
    std::condition_variable returned;
    bool done = false;
    std::thread rescue([&] {
        std::unique_lock lock(m_mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
            for (pid_t pid : std::as_const(m_suspended))
                kill(pid, SIGCONT);
    });
    QElapsedTimer took;
    took.start();
    if (destroy)
        report.reset();
    else
        report->stop();
    const qint64 ms = took.elapsed();
    {
        std::lock_guard lock(m_mutex);
        done = true;
    }
    returned.notify_all();
    rescue.join();
    QVERIFY2(ms < 2000, qPrintable(u"the stop took %1 ms"_qs.arg(ms)));
    if (!destroy)
        QCOMPARE(printer->status(), PrinterStatus::Ready);
    resume();
}

void tst_ServerStop::stopEndsTheServersStatement()
{
    // A stopped report's statement ends on the server within moments: it
    // holds its table's lock while it runs (a DROP INDEX waits behind it).
    QFETCH(bool, destroy);
    // The statements of the reports stopped before (on a server that stood
    // still) end first: each as it next sends.
    QDeadlineTimer before(60000);
    while (activeReaders() != 0 && !before.hasExpired())
        QThread::msleep(20);
    QCOMPARE(activeReaders(), 0);
    Table table;
    table.setSource(parseTableName(m_url + u"?table=big"_qs));
    table.open();
    auto report = bigReport(&table);
    ReportPrinter *printer = report->prepare();
    QSignalSpy first(printer, &ReportPrinter::pageAvailable);
    QVERIFY(first.wait(30000));
    // Stopped while the server waits to send more: what it sends then finds no one.
    QDeadlineTimer sending(30000);
    while (activeReaders(u"ClientWrite"_qs) != 1 && !sending.hasExpired())
        QThread::msleep(5);
    QVERIFY2(!sending.hasExpired(), "the server never waited to send");
    if (destroy)
        report.reset();
    else
        report->stop();
    QDeadlineTimer deadline(15000);
    while (activeReaders() != 0 && !deadline.hasExpired())
        QThread::msleep(20);
    QCOMPARE(activeReaders(), 0);
}

void tst_ServerStop::batchTimeoutNamesTheStatement()
{
    QTemporaryDir out;
    QProcess report;
    report.setProgram(QStringLiteral(TABULON_REPORT));
    report.setArguments({m_url + u"?table=big"_qs, u"-c"_qs, u"k"_qs, u"-c"_qs, u"name"_qs, u"--timeout"_qs, u"3"_qs,
                         u"--pdf"_qs, u"big.pdf"_qs});
    report.setWorkingDirectory(out.path());
    report.start();
    QVERIFY(report.waitForStarted());

    // Once the report reads, the server stops answering.
    QSqlDatabase db = QSqlDatabase::database(u"fixture"_qs);
    QVERIFY(db.open());
    bool reading = false;
    for (QDeadlineTimer deadline(60000); !reading && !deadline.hasExpired();) {
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tabulon-reader' "
                       "AND state = 'active'"_qs));
        reading = q.next() && q.value(0).toInt() > 0;
        if (!reading) {
            QVERIFY2(report.state() == QProcess::Running, "the report ended before it read");
            QThread::msleep(5);
        }
    }
    QVERIFY(reading);
    suspend();
    QElapsedTimer took;
    took.start();
    const bool finished = report.waitForFinished(60000);
    if (!finished) {
        report.kill();
        report.waitForFinished();
    }
    resume();
    db.close();
    QVERIFY2(finished, "the report waited on the stopped server");
    const QString err = QString::fromUtf8(report.readAllStandardError());
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), 1);
    QVERIFY2(err.startsWith(u"tabulon-report: The server gave no answer for 3 s while reading the rows (SELECT "
                            "\"k\", \"name\" FROM \"public\".\"big\" ORDER BY \"k\" ASC)."_qs),
             qPrintable(err));
    QVERIFY2(err.contains(u"--timeout"_qs), qPrintable(err));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TABULON_ENGINE_TEST_MAIN(tst_ServerStop)
#include "tst_serverstop.moc"
