// Times the composition of a report with a long report header: Preview's
// composition of a two-column report whose page setup holds 1,000 to 6,000
// header lines, each a label of the title band. A composition linear in the
// lines keeps the time per line flat from the smallest size to the largest.
// Run: build/bench/header/bench_header [repeats [lines...]]   (default 3; 1000 2000 4000 6000)

#include "application.h"
#include "controls.h"
#include "printoptions.h"
#include "printunit.h"
#include "setup.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace Tabulon;

namespace {

// Makes a three-row table. The result is true only when the file opened and both statements ran;
// the && skips the INSERT if the CREATE fails.
bool createTable(const QString &path)
{
    bool ok = false;
    {
        // The inner block ends the lives of db and q before removeDatabase below, which Qt
        // requires: a connection still held by either would be reported as in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-setup"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE TABLE fish (\"Name\" VARCHAR(20), \"Qty\" INTEGER)"))
                 && q.exec(QStringLiteral("INSERT INTO fish VALUES ('Cod', 1), ('Ling', 2), ('Hake', 3)"));
            if (!ok)
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-setup"));
    return ok;
}

// Processor time of the calling thread in milliseconds: 2 s and 500,000,000 ns give 2500. Only the
// difference of two readings on the same thread means anything.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the Application, which loads the platform plugin as it is constructed; a
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QList<int> sizes;
    // At least 1, also for text atoi reads as 0, because the time per line is divided by this
    // count.
    for (int i = 2; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {1000, 2000, 4000, 6000};

    // The current directory holds no settings file: the header comes from the setup dialog's memo.
    QTemporaryDir dir;
    if (!dir.isValid() || !createTable(dir.filePath(QStringLiteral("fish.db"))))
        return 1;
    QDir::setCurrent(dir.path());
    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("fish.db"));
    table.open();
    DataSource source;
    source.setDataSet(&table);
    DBGrid grid;
    grid.columns()->add()->setFieldName(QStringLiteral("Name"));
    grid.columns()->add()->setFieldName(QStringLiteral("Qty"));
    grid.setDataSource(&source);

    Tprintform *form = app.createForm<Tprintform>();
    Tsetup *setup = app.createForm<Tsetup>();
    auto options = std::make_unique<Tprintoptions>();
    options->gridcolumns = grid.columns();
    options->gridsource = &source;
    options->copyPageSettings(setup->settings(), form->QuickRep1);
    options->show();
    // Looked up after show(), and used without a null check, so the row's check box must exist by
    // now.
    options->ScrollBox1->findControl<TCheckBox>(QStringLiteral("mycheckbox") + Tprintoptions::rowSuffix(1))
        ->setChecked(true);
    Tprintform::setPreviewOpener([](Tprintform *, ReportPrinter *) {}); // no window: production stops at once

    std::printf("composition with a report header, best of %d: milliseconds wall-clock (processor time of the "
                "GUI thread), and processor microseconds per header line\n",
                repeats);
    std::printf("%8s %24s %14s\n", "lines", "compose", "per line");
    double firstPerLine = 0;
    double lastPerLine = 0;
    for (int n : std::as_const(sizes)) {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("Header line %1").arg(i);
        setup->reportheader->setLines(lines);
        options->copyHeaderLines(setup->settings()); // as Page SetUp does when it returns
        // Larger than any real timing, so the first repeat replaces it. The two minima are kept
        // apart and may come from different repeats.
        double wall = 1e18;
        double cpu = 1e18;
        for (int r = 0; r < repeats; ++r) {
            // Composing grows the band, and the check below counts from 40, so each repeat has to
            // start from that height again.
            form->TitleBand1->setHeight(40); // as Preview does before composing
            QElapsedTimer t;
            const double c0 = threadCpuMs();
            t.start();
            options->composeReport(grid.columns(), &source, false);
            wall = std::min(wall, double(t.nsecsElapsed()) / 1e6);
            cpu = std::min(cpu, threadCpuMs() - c0);
            // Each header line adds 25 pixels: 1000 lines make 40 + 25000 = 25040. Any other
            // height ends the run, so that a composition lacking lines is not reported as a fast
            // one.
            if (form->TitleBand1->height() != 40 + 25 * n) {
                std::fprintf(stderr, "title band of %d pixels for %d lines\n", form->TitleBand1->height(), n);
                return 2;
            }
            // Pending events are handled here, outside the timed span.
            app.processEvents();
        }
        // Milliseconds to microseconds, then per line: 12 ms for 6000 lines is 2.0.
        const double perLine = cpu * 1000 / n;
        // Zero marks that no size has been measured yet. First and last follow the order of the
        // arguments, so sizes are to be given in ascending order.
        if (firstPerLine == 0)
            firstPerLine = perLine;
        lastPerLine = perLine;
        std::printf("%8d %24s %14.1f\n", n,
                    qPrintable(QStringLiteral("%1 (%2)").arg(wall, 0, 'f', 1).arg(cpu, 0, 'f', 1)), perLine);
        std::fflush(stdout);
    }
    // One size alone has nothing to compare with. From 1000 to 6000 lines, quadratic work would
    // show a ratio near 6.
    if (sizes.size() > 1)
        std::printf("time per line, largest size / smallest: %.2f (linear: about 1)\n", lastPerLine / firstPerLine);
    // Destroys the dialog while the grid, source and forms it was given still exist.
    options.reset();
    Tprintform::setPreviewOpener({});
    return 0;
}
