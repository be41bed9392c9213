// The data set on a large table, in a SQLite file and on a PostgreSQL server
// side by side: opening the table (time and resident memory), the exact
// count known (from the start of the open; a large server table is counted in
// the background), reaching the
// model's last and middle rows, reading every record with a record reader,
// and stopping a reader mid-way. Tables of the sample's shape with a primary
// key (default 1,000,000 rows) are made once and reused.
//
// Usage: bench_tables [--rows N] [--repeats R] [--keep DIR] [--server URL]
// The server defaults to TABULON_TEST_PG (scripts/pgserver.sh writes it);
// without one only SQLite is measured.

#include "benchmeasure.h"
#include "recordreader.h"
#include "tablemodel.h"
#include <tabulon/dataset.h>
#include <tabulon/tabulonerror.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Tabulon;

namespace {

// The same rows from the same expressions in both engines' SQL: x is 0-based.
const char *kColumns = "\"Species No\" INTEGER PRIMARY KEY, \"Category\" VARCHAR(15), \"Common_Name\" VARCHAR(30), "
                       "\"Species Name\" VARCHAR(40), \"Length (cm)\" %1, \"Length_In\" %1, \"Notes\" %2";
const char *kValues = "10000 + x, (ARRAY['Salmonid','Pike','Perch','Carp','Catfish','Eel','Sturgeon'])[x %% 7 + 1], "
                      "'Fish ' || (x + 1), 'Genus sp. ' || (x %% 997), 10 + ((x * 37) %% 1900) / 10.0, "
                      "(10 + ((x * 37) %% 1900) / 10.0) / 2.54, 'Record ' || (x + 1) || ' of the generated table.'";

QString makeSqlite(const QString &path, qint64 rows)
{
    const QString connection = QStringLiteral("bench-make-sqlite");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        if (!(q.exec(QStringLiteral("SELECT COUNT(*) FROM fish")) && q.next() && q.value(0).toLongLong() == rows)) {
            q.exec(QStringLiteral("DROP TABLE IF EXISTS fish"));
            q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            const QString values =
                QString::fromLatin1(kValues)
                    .replace(QLatin1String("%%"), QLatin1String("%"))
                    .replace(QLatin1String(
                                 "(ARRAY['Salmonid','Pike','Perch','Carp','Catfish','Eel','Sturgeon'])[x % 7 + 1]"),
                             QLatin1String(
                                 "CASE x % 7 WHEN 0 THEN 'Salmonid' WHEN 1 THEN 'Pike' WHEN 2 THEN 'Perch' "
                                 "WHEN 3 THEN 'Carp' WHEN 4 THEN 'Catfish' WHEN 5 THEN 'Eel' ELSE 'Sturgeon' END"));
            if (!q.exec(QStringLiteral("CREATE TABLE fish (%1)")
                            .arg(QString::fromLatin1(kColumns).arg(QLatin1String("FLOAT"), QLatin1String("MEMO"))))
                || !q.exec(
                    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x + 1 < %1) "
                                   "INSERT INTO fish SELECT %2 FROM c")
                        .arg(rows)
                        .arg(values)))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

QString makeServer(const TableName &name, qint64 rows)
{
    const QString connection = QStringLiteral("bench-make-pg");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(name.host);
        db.setPort(name.port);
        db.setUserName(name.user);
        db.setDatabaseName(name.database);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages = warning"));
        if (!(q.exec(QStringLiteral("SELECT COUNT(*) FROM fish")) && q.next() && q.value(0).toLongLong() == rows)) {
            const QString values = QString::fromLatin1(kValues).replace(QLatin1String("%%"), QLatin1String("%"));
            if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS fish"))
                || !q.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_type WHERE typname = 'memo') "
                                          "THEN CREATE DOMAIN memo AS text; END IF; END $$"))
                || !q.exec(QStringLiteral("CREATE TABLE fish (%1)")
                               .arg(QString::fromLatin1(kColumns).arg(QLatin1String("double precision"),
                                                                      QLatin1String("memo"))))
                || !q.exec(QStringLiteral("INSERT INTO fish SELECT %1 FROM generate_series(0, %2) AS x")
                               .arg(values)
                               .arg(rows - 1))
                || !q.exec(QStringLiteral("VACUUM ANALYZE fish")))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

struct Figures
{
    std::vector<double> open, memory, count, last, middle, walk, read, stop;
};

void measure(const TableName &name, int repeats, Figures &f)
{
    for (int r = 0; r < repeats; ++r) {
        const double before = residentMiB();
        QElapsedTimer t;
        t.start();
        Table table;
        table.setSource(name);
        table.open();
        // What the grid asks for as it shows the table: the rows (on a large
        // server table an estimate, counted meanwhile) and the first row.
        table.model()->rowCount();
        table.model()->data(table.model()->index(0, 0));
        f.open.push_back(t.nsecsElapsed() / 1e6);
        f.memory.push_back(residentMiB() - before);
        // The exact count (waits for one still running).
        const int count = table.recordCount();
        f.count.push_back(t.nsecsElapsed() / 1e6);

        TableModel *model = table.model();
        t.restart();
        model->data(model->index(count - 1, 0));
        f.last.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        model->data(model->index(count / 2, 0));
        f.middle.push_back(t.nsecsElapsed() / 1e6);
        // A screen of rows at a time down from the middle, as scrolling reads them.
        t.restart();
        for (int row = count / 2; row < count / 2 + 50 * TableModel::kPageRows; row += 30)
            model->data(model->index(row, 3));
        f.walk.push_back(t.nsecsElapsed() / 1e6);

        const DataSetSnapshot snapshot = table.snapshot();
        t.restart();
        qint64 rows = 0;
        {
            RecordReader reader(snapshot);
            while (reader.next()) {
                for (int c = 0; c < reader.fieldNames().size(); ++c)
                    reader.value(c);
                ++rows;
            }
            if (!reader.errorString().isEmpty())
                std::fprintf(stderr, "bench_tables: %s\n", qPrintable(reader.errorString()));
        }
        f.read.push_back(t.nsecsElapsed() / 1e6);
        if (rows != count)
            std::fprintf(stderr, "bench_tables: read %lld of %d rows\n", rows, count);

        // A reader thread stopped a tenth of the way: from the stop to the thread's end.
        std::atomic<bool> stop{false};
        std::atomic<qint64> seen{0};
        std::unique_ptr<QThread> worker(QThread::create([&] {
            RecordReader reader(snapshot);
            while (!stop.load(std::memory_order_relaxed) && reader.next())
                seen.fetch_add(1, std::memory_order_relaxed);
        }));
        worker->start();
        while (seen.load() < count / 10 && !worker->isFinished())
            QThread::usleep(200);
        t.restart();
        stop = true;
        worker->wait();
        f.stop.push_back(t.nsecsElapsed() / 1e6);
    }
}

void print(const char *engine, const Figures &f)
{
    std::printf("%-11s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.0f %9.1f\n", engine, median(f.open), median(f.memory),
                median(f.count), median(f.last), median(f.middle), median(f.walk), median(f.read), median(f.stop));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    int repeats = 5;
    QString dir = QDir::tempPath() + QStringLiteral("/tabulon-bench-tables");
    QString server = qEnvironmentVariable("TABULON_TEST_PG");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--repeats"))
            repeats = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep"))
            dir = args[++i];
        else if (args[i] == QLatin1String("--server"))
            server = args[++i];
    }
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("fish%1.db").arg(rows));
    QString error = makeSqlite(file, rows);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_tables: %s\n", qPrintable(error));
        return 1;
    }
    TableName pg;
    if (!server.isEmpty()) {
        pg = parseTableName(server + QStringLiteral("?table=fish"), &error);
        if (pg.isValid())
            error = makeServer(pg, rows);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_tables: %s\n", qPrintable(error));
            return 1;
        }
    }

    std::printf("%lld rows; load average %s; median of %d\n", rows, qPrintable(loadAverage()), repeats);
    std::printf("%-11s %9s %9s %9s %9s %9s %9s %9s %9s\n", "engine", "open ms", "open MiB", "count ms", "last ms",
                "middle ms", "scroll ms", "read ms", "stop ms");
    try {
        Figures sqlite, server;
        // Taken in turns, so that a change of the machine's load hits both.
        for (int r = 0; r < repeats; ++r) {
            measure(parseTableName(file + QStringLiteral("?table=fish")), 1, sqlite);
            if (pg.isValid())
                measure(pg, 1, server);
        }
        print("sqlite", sqlite);
        if (pg.isValid())
            print("postgresql", server);
    } catch (const Error &e) {
        std::fprintf(stderr, "bench_tables: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
