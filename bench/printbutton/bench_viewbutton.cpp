// The print button's report of a table view over an item model against the
// same report of a data grid over a table of the same rows, each in a
// process of its own (peak memory is per process):
//   first drawn   Preview pressed (the button's columns and data set made,
//                 the report composed) until page 1 is painted in the window
//   all pages     the same until the window's caption says "Finished"
//   longest gap   the longest time between two turns of the event loop while
//                 the window shows the production (a 2 ms heartbeat)
//   peak memory   the process's peak resident memory (VmHWM)
// The model computes its values from the row number, as the table generator
// writes them: the figures are those of the data set and the engine.

#include "application.h"
#include "benchmeasure.h"
#include "composer.h"
#include "myprev.h"
#include "printoptions.h"
#include "reportbands.h"
#include "reportcolumns.h"
#include "samplereport.h"
#include "viewprintsource.h"
#include <tabulon/dataset.h>
#include <tabulon/dbgrid.h>
#include <tabulon/report.h>
#include <tabulon/reportpreview.h>

#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <cstdio>

using namespace Tabulon;

namespace {

double ms(qint64 ns)
{
    return ns / 1e6;
}

/** Peak resident memory of this process in MiB. */
/** The generated sample table's rows, computed from the row number. */
class SampleModel : public QAbstractTableModel
{
public:
    explicit SampleModel(qint64 rows)
        : m_rows(int(rows))
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        static const char *categories[] = {"Salmonid", "Pike", "Perch", "Carp", "Catfish", "Eel", "Sturgeon"};
        static const char *names[] = {"Trout", "Char", "Grayling", "Bream", "Roach", "Tench", "Barbel", "Chub"};
        static const char *genera[] = {"Salmo", "Esox", "Perca", "Cyprinus", "Silurus", "Anguilla", "Acipenser"};
        const qint64 i = index.row();
        const double cm = 10 + double((i * 37) % 1900) / 10.0;
        switch (index.column()) {
        case 0: return 10000 + i;
        case 1: return QString::fromLatin1(categories[i % 7]);
        case 2: return QStringLiteral("%1 %2").arg(QString::fromLatin1(names[i % 8])).arg(i + 1);
        case 3: return QStringLiteral("%1 sp. %2").arg(QString::fromLatin1(genera[(i / 3) % 7])).arg(i % 997);
        case 4: return cm;
        default: return cm / 2.54;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *titles[] = {"Species No",   "Category",    "Common_Name",
                                       "Species Name", "Length (cm)", "Length_In"};
        return QString::fromLatin1(titles[section]);
    }

private:
    int m_rows;
};

/** Beats on the user-interface thread and keeps the longest time between two beats. */
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            longest = std::max(longest, now - m_last);
            m_last = now;
            if (onBeat)
                onBeat();
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longest = 0;
    std::function<void()> onBeat;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

/** The Print Options dialog's report with every row chosen and sums on the float columns. */
void compose(Report &report, DBGridColumns *columns, DataSet *dataSet)
{
    const ReportBands bands = setUpReportBands(report);
    Composition c;
    c.page = report.page();
    c.title = QStringLiteral("Sample");
    c.columns.append(Tprintoptions::compositionColumn(columns, dataSet, -1, TotalKind::None));
    QList<bool> visible;
    for (int i = 0; i < columns->count(); ++i)
        visible << columns->items(i)->visible();
    for (const int i : reportableColumns(visible)) {
        CompositionColumn column = Tprintoptions::compositionColumn(columns, dataSet, i, TotalKind::None);
        if (column.fieldType == FieldType::Float)
            column.total = TotalKind::Sum;
        c.columns.append(column);
    }
    c.totalRows = true;
    ComposerState state;
    composeReport(c, bands, dataSet, state);
}

struct Figures
{
    std::vector<double> firstDrawn;
    double allPages = -1;
    double longestGap = -1;
    int pages = 0;
};

/** One way (the view or the grid) in this process; prints one line of figures. */
int measure(bool view, qint64 rows, int runs, const QString &dir)
{
    const QString name = QStringLiteral("sample%1.db").arg(rows);
    std::unique_ptr<SampleModel> model;
    std::unique_ptr<QTableView> tableView;
    Table table;
    DataSource source;
    DBGrid grid;
    if (view) {
        model = std::make_unique<SampleModel>(rows);
        tableView = std::make_unique<QTableView>();
        tableView->setModel(model.get());
    } else {
        table.setDatabaseName(dir);
        table.setTableName(name);
        table.open();
        source.setDataSet(&table);
        grid.setDataSource(&source);
    }

    Figures f;
    for (int run = 0; run <= runs; ++run) {
        const bool whole = run == runs; // the last run watches the whole production
        QElapsedTimer timer;
        timer.start();
        // What a press of Preview does: the button's columns and data set, then the composition.
        std::unique_ptr<ViewPrintSource> viewSource;
        DBGridColumns *columns = grid.columns();
        DataSet *dataSet = &table;
        if (view) {
            viewSource = std::make_unique<ViewPrintSource>(tableView.get());
            columns = viewSource->columns();
            dataSet = viewSource->dataSet();
        }
        Report report;
        compose(report, columns, dataSet);
        qint64 painted = -1;
        QObject::connect(&report, &Report::previewRequested, [&](ReportPrinter *printer) {
            TfrmPreview *window = createPreviewWindow(printer);
            QObject::connect(window->QRPreview, &ReportPreview::pagePainted, window, [&, window] {
                if (painted >= 0)
                    return;
                painted = timer.nsecsElapsed();
                if (!whole)
                    QTimer::singleShot(0, window, &QWidget::close);
            });
            std::unique_ptr<Heartbeat> beat;
            if (whole) {
                beat = std::make_unique<Heartbeat>();
                beat->onBeat = [&, window, printer] {
                    if (f.allPages < 0 && window->windowTitle().endsWith(QLatin1String(" Finished"))) {
                        f.allPages = ms(timer.nsecsElapsed());
                        f.longestGap = ms(beat->longest);
                        f.pages = printer->pageCount();
                        window->close();
                    }
                };
            }
            window->showModal();
        });
        report.preview();
        if (!whole)
            f.firstDrawn.push_back(ms(painted));
    }
    std::printf("%-6s %10lld %14.1f %14.0f %14.1f %8d %12.0f\n", view ? "view" : "grid", rows, median(f.firstDrawn),
                f.allPages, f.longestGap, f.pages, peakMiB());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);

    qint64 rows = 1000000;
    int runs = 5;
    int rounds = 3;
    QString one;
    QString dir = QDir::temp().filePath(QStringLiteral("tabulon-bench-preview"));
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(i + 1).toLongLong();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--dir"))
            dir = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--one"))
            one = args.at(i + 1);
    }
    if (!one.isEmpty())
        return measure(one == QLatin1String("view"), rows, runs, dir);

    QDir().mkpath(dir);
    const QString name = QStringLiteral("sample%1.db").arg(rows);
    const QString error = samplereport::generate(QDir(dir).filePath(name), name.chopped(3), rows);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot make the table: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("load before: %s\n", qPrintable(loadAverage()));
    std::printf("%-6s %10s %14s %14s %14s %8s %12s\n", "way", "rows", "first drawn ms", "all pages ms",
                "longest gap ms", "pages", "peak MiB");
    std::fflush(stdout);
    // The two ways alternate, each round in fresh processes.
    for (int round = 0; round < rounds; ++round) {
        for (const char *way : {"view", "grid"}) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one"), QString::fromLatin1(way), QStringLiteral("--rows"), QString::number(rows),
                     QStringLiteral("--runs"), QString::number(runs), QStringLiteral("--dir"), dir});
            p.waitForFinished(-1);
        }
    }
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    return 0;
}
