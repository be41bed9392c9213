// A table's rows sorted and filtered by the database, as the grid shows them:
// a click on a title to the first screen (40 rows) sorted, a filter typed to
// the first screen, Ctrl+End after a sort and a filter, and a screen of rows
// at a time down from the middle of the sorted rows. Each with and without an
// index on the sorted column (the benchmark makes the index and drops it
// again). Tables as bench_tables makes them (its --keep folder, or any table
// named by --table).
//
// Usage: bench_view --table NAME [--table NAME ...] [--repeats R]

#include "benchindex.h"
#include "benchmeasure.h"
#include "tablemodel.h"
#include <tabulon/dataset.h>
#include <tabulon/rowview.h>
#include <tabulon/tabulonerror.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Tabulon;

namespace {

struct Figures
{
    std::vector<double> sorted, filtered, last, walk;
};

const QString kSorted = QStringLiteral("Length (cm)");

double screen(TableModel *model, int first)
{
    QElapsedTimer t;
    t.start();
    for (int row = first; row < first + 40 && row < model->rowCount(); ++row)
        model->data(model->index(row, 2));
    return t.nsecsElapsed() / 1e6;
}

void measure(const TableName &name, int repeats, Figures &f)
{
    for (int r = 0; r < repeats; ++r) {
        Table table;
        table.setSource(name);
        table.open();
        table.recordCount();
        TableModel *model = table.model();

        QElapsedTimer t;
        t.start();
        RowView view;
        view.sort.push_back({kSorted, false});
        table.setRowView(view);
        screen(model, 0);
        f.sorted.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        view.filter.push_back({QStringLiteral("Category"), FilterCondition::Op::Equals, QStringLiteral("pike"), {}});
        table.setRowView(view);
        screen(model, 0);
        f.filtered.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        model->data(model->index(model->rowCount() - 1, 0));
        f.last.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        const int middle = model->rowCount() / 2;
        for (int row = middle; row < middle + 50 * TableModel::kPageRows && row < model->rowCount(); row += 30)
            model->data(model->index(row, 3));
        f.walk.push_back(t.nsecsElapsed() / 1e6);
    }
}

bool setIndex(const TableName &name, bool on)
{
    return setBenchIndex(name, QStringLiteral("bench_view_length"), {kSorted}, on);
}

void print(const QString &label, const Figures &f)
{
    std::printf("%-40s %9.1f %9.1f %9.1f %9.1f\n", qPrintable(label.right(40)), median(f.sorted), median(f.filtered),
                median(f.last), median(f.walk));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int repeats = 5;
    QStringList tables;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeats"))
            repeats = args[++i].toInt();
        else if (args[i] == QLatin1String("--table"))
            tables << args[++i];
    }
    if (tables.isEmpty()) {
        std::fprintf(stderr, "usage: bench_view --table NAME [--table NAME ...] [--repeats R]\n");
        return 2;
    }
    std::printf("load average %s; median of %d\n", qPrintable(loadAverage()), repeats);
    std::printf("%-40s %9s %9s %9s %9s\n", "table (index)", "sort ms", "filter ms", "end ms", "walk ms");
    try {
        for (const QString &text : std::as_const(tables)) {
            QString error;
            const TableName name = parseTableName(text, &error);
            if (!name.isValid()) {
                std::fprintf(stderr, "bench_view: %s\n", qPrintable(error));
                return 1;
            }
            for (const bool indexed : {false, true}) {
                if (!setIndex(name, indexed)) {
                    std::fprintf(stderr, "bench_view: cannot %s the index\n", indexed ? "make" : "drop");
                    return 1;
                }
                Figures f;
                measure(name, repeats, f);
                print(name.displayName() + (indexed ? QStringLiteral(" (index)") : QStringLiteral(" (none)")), f);
            }
            setIndex(name, false);
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "bench_view: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
