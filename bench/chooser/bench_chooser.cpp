// Times the column chooser of the Print Options dialog: building it for 50,
// 200 and 999 visible columns, then Select All and UnSelect All on each.
// Run: build/bench/chooser/bench_chooser [repeats [columns...]]   (default 3 repeats; 50 200 999)

#include "application.h"
#include "printoptions.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>

#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace Tabulon;

namespace {

// A table of `fields` columns of mixed types, so that about half the rows
// offer totals.
bool createTable(const QString &path, int fields)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-setup"));
        db.setDatabaseName(path);
        if (db.open()) {
            static const char *types[] = {"VARCHAR(20)", "INTEGER", "REAL", "MONEY", "SMALLINT"};
            QStringList decl;
            for (int i = 0; i < fields; ++i)
                decl << QStringLiteral("\"F%1\" %2").arg(i).arg(QLatin1String(types[i % 5]));
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE TABLE wide (%1)").arg(decl.join(QStringLiteral(", "))));
            if (!ok)
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-setup"));
    return ok;
}

// Wall-clock and this thread's processor time; on a busy machine the second
// tells what the chooser itself costs.
struct Stopwatch
{
    QElapsedTimer wall;
    double cpuStart = 0;
    static double cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    void start()
    {
        cpuStart = cpuMs();
        wall.start();
    }
    double wallMs() const { return double(wall.nsecsElapsed()) / 1e6; }
    double cpuElapsedMs() const { return cpuMs() - cpuStart; }
};

struct Best
{
    double wall = 1e18;
    double cpu = 1e18;
    void take(const Stopwatch &s)
    {
        wall = std::min(wall, s.wallMs());
        cpu = std::min(cpu, s.cpuElapsedMs());
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::clamp(atoi(argv[i]), 1, 999);
    if (sizes.isEmpty())
        sizes = {50, 200, 999};

    QTemporaryDir dir;
    if (!dir.isValid() || !createTable(dir.filePath(QStringLiteral("wide.db")), 999))
        return 1;
    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("wide.db"));
    table.open();
    DataSource source;
    source.setDataSet(&table);

    std::printf("milliseconds, best of %d: wall-clock (processor time of the GUI thread)\n", repeats);
    std::printf("%8s %22s %22s %22s\n", "columns", "build", "Select All", "UnSelect All");
    for (int n : std::as_const(sizes)) {
        // A grid showing the first n fields; the best of the repeats counts.
        // The columns are set before the grid is bound, as a form loads them.
        DBGrid grid;
        for (int i = 0; i < n; ++i)
            grid.columns()->add()->setFieldName(QStringLiteral("F%1").arg(i));
        grid.setDataSource(&source);

        Best build, select, unselect;
        for (int r = 0; r < repeats; ++r) {
            auto dialog = std::make_unique<Tprintoptions>();
            dialog->gridcolumns = grid.columns();
            dialog->gridsource = &source;
            Stopwatch t;
            t.start();
            dialog->show();
            build.take(t);
            app.processEvents();

            t.start();
            dialog->RadioGroup1->button(0)->click();
            select.take(t);
            if (dialog->RadioGroup1->ItemIndex() != 0)
                return 2;

            t.start();
            dialog->RadioGroup1->button(1)->click();
            unselect.take(t);
            if (dialog->RadioGroup1->ItemIndex() != 1)
                return 3;
            app.processEvents();
        }
        const auto cell = [](const Best &b) {
            return QStringLiteral("%1 (%2)").arg(b.wall, 0, 'f', 1).arg(b.cpu, 0, 'f', 1);
        };
        std::printf("%8d %22s %22s %22s\n", n, qPrintable(cell(build)), qPrintable(cell(select)),
                    qPrintable(cell(unselect)));
        std::fflush(stdout);
    }
    return 0;
}
