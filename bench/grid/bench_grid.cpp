// The grid on a large table: time from Ctrl+End to the last row drawn, and
// from the scroll bar put at the bottom (and the middle) to the rows drawn,
// with the process's resident memory before and after. Tables of the sample's
// shape (default 1,000,000 rows) are generated in the temporary folder and
// reused.
//
// Usage: bench_grid [--rows N]... [--repeats R] [--keep DIR] [--table NAME]...
// --table measures a table named as the programs name one (a SQLite file, a
// file and a table, a PostgreSQL URL) instead of generated ones. "open MiB" is
// the resident memory the first open added (the table closed before it).

#include "application.h"
#include "benchmeasure.h"
#include "samplereport.h"
#include <tabulon/dbgrid.h>
#include <tabulon/tablename.h>
#include <tabulon/tabulonerror.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Tabulon;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    std::vector<qint64> sizes;
    QStringList tableNames;
    int repeats = 5;
    QString dir = QDir::tempPath() + QStringLiteral("/tabulon-bench-grid");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            sizes.push_back(args[++i].toLongLong());
        else if (args[i] == QLatin1String("--repeats"))
            repeats = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep"))
            dir = args[++i];
        else if (args[i] == QLatin1String("--table"))
            tableNames.append(args[++i]);
    }
    if (sizes.empty() && tableNames.isEmpty())
        sizes = {1000000};
    QDir().mkpath(dir);

    std::printf("load average %s; median of %d\n", qPrintable(loadAverage()), repeats);
    std::printf("%10s %10s %12s %12s %12s %10s %10s %10s  %s\n", "rows", "open ms", "Ctrl+End ms", "bottom ms",
                "middle ms", "open MiB", "RSS MiB", "after MiB", "table");
    // Generated tables first, then the named ones.
    std::vector<TableName> tables;
    for (qint64 rows : sizes) {
        const QString name = QStringLiteral("fish%1").arg(rows);
        const QString file = QDir(dir).filePath(name + QStringLiteral(".db"));
        const QString error = samplereport::generate(file, name, rows);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_grid: %s\n", qPrintable(error));
            return 1;
        }
        tables.push_back(parseTableName(file));
    }
    for (const QString &text : tableNames) {
        QString error;
        tables.push_back(parseTableName(text, &error));
        if (!tables.back().isValid()) {
            std::fprintf(stderr, "bench_grid: %s\n", qPrintable(error));
            return 1;
        }
    }
    for (const TableName &name : tables) {
        QWidget window;
        window.resize(800, 600);
        auto *table = new Table(&window);
        table->setSource(name);
        auto *source = new DataSource(&window);
        source->setDataSet(table);
        auto *grid = new DBGrid(&window);
        grid->resize(800, 600);
        grid->setDataSource(source);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;

        std::vector<double> open, end, bottom, middle;
        double closed = residentMiB(), before = 0, after = 0;
        qint64 rows = 0;
        for (int r = 0; r < repeats; ++r) {
            // Every round starts on a freshly opened table: nothing read yet.
            table->close();
            QElapsedTimer t;
            t.start();
            try {
                table->open();
            } catch (const Error &e) {
                std::fprintf(stderr, "bench_grid: %s\n", qPrintable(e.message()));
                return 1;
            }
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 0));
            grid->viewport()->repaint();
            open.push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            if (r == 0)
                before = residentMiB();
            // A server table's rows may be an estimate until its count arrives.
            rows = table->recordCount();
            QCoreApplication::processEvents();

            t.restart();
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            grid->viewport()->repaint();
            end.push_back(t.nsecsElapsed() / 1e6);
            if (grid->currentIndex().row() != rows - 1) {
                std::fprintf(stderr, "bench_grid: Ctrl+End reached row %d of %lld\n", grid->currentIndex().row() + 1,
                             rows);
                return 1;
            }

            QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
            grid->viewport()->repaint();
            QScrollBar *bar = grid->verticalScrollBar();
            t.restart();
            bar->setValue(bar->maximum());
            grid->viewport()->repaint();
            bottom.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            bar->setValue(bar->maximum() / 2);
            grid->viewport()->repaint();
            middle.push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            after = std::max(after, residentMiB());
        }
        std::printf("%10lld %10.1f %12.1f %12.1f %12.1f %10.1f %10.1f %10.1f  %s\n", rows, median(open), median(end),
                    median(bottom), median(middle), before - closed, before, after, qPrintable(name.displayName()));
        std::fflush(stdout);
    }
    return 0;
}
