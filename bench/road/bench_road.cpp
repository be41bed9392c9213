// The whole road on the composed report, on generated tables of the sample's
// shape (default 10,000 and 1,000,000 rows). Every column and the row number
// are chosen, with sums on both float columns. Printed per size:
//   preview      from Preview pressed in the options dialog until the
//                preview window has drawn its first page (target < 150 ms,
//                whatever the size)
//   engine       production of the composed report and its PDF export, in
//                this process, with the engine's API (prepare, exportPdf)
//   command      tabulon-report --pdf of the same report, as a process, from
//                start to exit (target: within 10 % of the engine figure)
//   loaded       the preview figure again while other processes keep every
//                core busy (`yes > /dev/null`, one per core unless --load N
//                says otherwise), median of --runs R previews (default 3;
//                target < 150 ms as well)
//
//
// With --grouped it measures instead, on each --table (the tables bench_tables
// makes: the columns Category, "Species Name" and "Length (cm)"), each without
// and with an index on the columns the report's rows sort by:
//   view preview    Preview pressed to the first page drawn, the grid sorted
//                   by "Length (cm)" and filtered to "Length (cm)" >= 50, the
//                   report grouped by Category (target < 300 ms with the index
//                   on Category, "Length (cm)")
//   production      the whole production of the same filter grouped by
//                   Category and "Species Name" (two levels), against the
//                   same rows in the same order without groups, in turns;
//                   the ratio grouped / ungrouped (target at most 1.3); the
//                   index is on Category, "Species Name", "Length (cm)"
//
// Usage: bench_road [--rows N]... [--keep DIR] [--no-command] [--load N] [--runs R] [--table NAME]...
//                   [--preview-only]
//        bench_road --grouped [--runs R] --table NAME...
// --table runs the road on a table named as the programs name one (a SQLite
// file, a file and a table, a PostgreSQL URL) of the sample's columns instead
// of generated ones; the command is run for SQLite files only.
// With --keep the generated tables are kept in DIR and used again; --load 0
// leaves out the loaded run.

#include "application.h"
#include "benchindex.h"
#include "benchmeasure.h"
#include "myprev.h"
#include "printjob.h"
#include "printoptions.h"
#include "printunit.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>
#include <tabulon/reportpreview.h>
#include <tabulon/rowview.h>
#include <tabulon/tablename.h>
#include <tabulon/tabulonerror.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPaintEvent>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace Tabulon;

namespace {

void write(QSqlDatabase &db, const QString &table, int rows);

/** Writes rows records of the sample's shape into path, unless it already holds them. */
void generate(const QString &path, int rows)
{
    const QString connection = QStringLiteral("bench-road");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery q(db);
        const QString table = QFileInfo(path).completeBaseName();
        const bool ready = q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) && q.next()
                           && q.value(0).toInt() == rows;
        if (!ready)
            write(db, table, rows);
    }
    QSqlDatabase::removeDatabase(connection);
}

void write(QSqlDatabase &db, const QString &table, int rows)
{
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.exec(QStringLiteral("CREATE TABLE \"%1\" (\"Species No\" INTEGER, \"Category\" VARCHAR(15), "
                              "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), \"Length (cm)\" FLOAT, "
                              "\"Length_In\" FLOAT, \"Notes\" MEMO)")
                   .arg(table));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (?, ?, ?, ?, ?, ?, ?)").arg(table));
        static const char *kinds[] = {"Shark", "Ray", "Eel", "Cod", "Perch", "Wrasse", "Goby"};
        for (int i = 1; i <= rows; ++i) {
            const double cm = 4 + (i * 6007 % 25000) / 100.0;
            q.addBindValue(10000 + i);
            q.addBindValue(QString::fromLatin1(kinds[i % 7]));
            q.addBindValue(QStringLiteral("Spotted %1 %2").arg(QLatin1String(kinds[(i / 7) % 7])).arg(i % 433));
            q.addBindValue(QStringLiteral("Species %1").arg(i));
            q.addBindValue(cm);
            q.addBindValue(std::round(cm / 2.54 * 100) / 100);
            q.addBindValue(QStringLiteral("Seen near the coast %1 times.").arg(i % 53));
            q.exec();
        }
        db.commit();
    }
}

/** Runs fn once a modal window of class W is up, from inside its modal run. */
template<class W>
void whenModalOf(std::function<void(W *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start();
}

/** Notes the moment a widget has drawn a first page of its report. */
class FirstDraw : public QObject
{
public:
    FirstDraw(ReportPreview *preview, QElapsedTimer *clock)
        : m_preview(preview),
          m_clock(clock)
    {
    }
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || ms >= 0 || !m_preview->printer() || m_preview->printer()->pageCount() < 1)
            return false;
        // Draw it now, and take the time once it is drawn.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        ms = m_clock->nsecsElapsed() / 1e6;
        return true;
    }

private:
    ReportPreview *m_preview;
    QElapsedTimer *m_clock;
};

/** Processor seconds of the children that have ended. */
double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

struct Figures
{
    double compose = -1;    // Preview pressed until the production started, ms
    double firstPage = -1;  // Preview pressed until the first page was drawn, ms
    double production = -1; // production of the composed report, s
    double engine = -1;     // production and PDF export of the composed report, s
    double engineCpu = -1;  // the same in processor seconds
    int pages = 0;
};

/** Processes that keep the processor busy while this object lives; stopped by their process ids. */
class BusyLoad
{
public:
    explicit BusyLoad(int processes)
    {
        const QString yes = QStandardPaths::findExecutable(QStringLiteral("yes"));
        if (yes.isEmpty())
            qFatal("no 'yes' program for the loaded run");
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setStandardOutputFile(QProcess::nullDevice());
            p->start(yes, {});
            if (!p->waitForStarted())
                qFatal("cannot start %s", qPrintable(yes));
            m_processes.push_back(std::move(p));
        }
        QThread::msleep(200); // let them take the processors
    }
    ~BusyLoad()
    {
        for (auto &p : m_processes) {
            p->kill(); // SIGKILL to its own process id
            p->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

/** What the grid shows and the report groups by, for the grouped road. */
struct RoadView
{
    RowView rows;
    QList<int> groups;  // grid column indices: the grid has a column a field, in the table's order
    bool noPdf = false; // the engine's production alone, without the PDF export
};

Figures runRoad(const TableName &name, bool previewOnly = false, const RoadView &view = {})
{
    Figures fig;
    Table table;
    table.setObjectName(QStringLiteral("Table1"));
    table.setSource(name);
    try {
        table.open();
    } catch (const Error &e) {
        qFatal("%s", qPrintable(e.message()));
    }
    // A large server table is counted in the background as it opens; by the
    // time a person has pressed Print and Preview the count is in.
    if (!view.rows.isEmpty())
        table.setRowView(view.rows);
    table.recordCount();
    DataSource source;
    source.setDataSet(&table);
    DBGrid grid;
    grid.setDataSource(&source);
    for (const auto &field : table.fields())
        grid.columns()->add()->setFieldName(field->fieldName());

    QElapsedTimer clock;
    FirstDraw *draw = nullptr;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        o->RadioGroup1->setItemIndex(0); // Select All, the row number included
        for (int i = 0; i < o->ScrollBox1->controlCount(); ++i) {
            auto *label = o->ScrollBox1->controls(i)->as<TLabel>();
            if (label
                && (label->Caption() == QLatin1String("Length (cm)") || label->Caption() == QLatin1String("Length_In")))
                o->ScrollBox1->findControl<TCheckBox>(QStringLiteral("checkbox") + label->name().right(3))
                    ->setChecked(true);
        }
        o->reporttitle->setText(QStringLiteral("Fish"));
        o->groupChoices.columns = view.groups;

        whenModalOf<TfrmPreview>([&](TfrmPreview *w) {
            QElapsedTimer wait;
            wait.start();
            while (draw->ms < 0 && wait.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            fig.firstPage = draw->ms;
            w->Bitbtnexit->click();
        });
        // The window is made inside the press; the filter goes on its preview control as it shows.
        Tprintform *form = Application::instance()->current<Tprintform>();
        Tprintform::setPreviewOpener([&](Tprintform *, ReportPrinter *printer) {
            fig.compose = clock.nsecsElapsed() / 1e6;
            TfrmPreview *w = createPreviewWindow(printer);
            draw = new FirstDraw(w->QRPreview, &clock);
            w->QRPreview->viewport()->installEventFilter(draw);
            w->showModal();
        });
        clock.start();
        o->Preview->click();
        Tprintform::setPreviewOpener({});
        if (previewOnly) {
            o->Exit->click();
            return;
        }

        // The engine alone on the same composition: production and PDF export.
        QTemporaryDir out;
        QElapsedTimer engine;
        engine.start();
        const double cpu0 = cpuSeconds();
        ReportPrinter *printer = form->QuickRep1->prepare();
        printer->waitForFinished();
        fig.production = engine.nsecsElapsed() / 1e9;
        fig.pages = printer->pageCount();
        if (view.noPdf) {
            form->QuickRep1->releasePrinter();
            o->Exit->click();
            return;
        }
        if (!printer->exportPdf(out.filePath(QStringLiteral("engine.pdf"))))
            std::fprintf(stderr, "export failed: %s\n", qPrintable(printer->errorString()));
        fig.engine = engine.nsecsElapsed() / 1e9;
        fig.engineCpu = cpuSeconds() - cpu0;
        form->QuickRep1->releasePrinter();
        o->Exit->click();
    });
    startPrintJob(grid.columns(), &source);
    delete draw;
    return fig;
}

/** Wall and processor seconds of tabulon-report --pdf on the table. */
QPair<double, double> runCommand(const QString &tablePath)
{
    QTemporaryDir out;
    QStringList args{tablePath,
                     QStringLiteral("--pdf"),
                     out.filePath(QStringLiteral("command.pdf")),
                     QStringLiteral("-t"),
                     QStringLiteral("Fish"),
                     QStringLiteral("-c"),
                     QStringLiteral("No.")};
    for (const char *title :
         {"Species No", "Category", "Common_Name", "Species Name", "Length (cm)", "Length_In", "Notes"})
        args << QStringLiteral("-c") << QLatin1String(title);
    args << QStringLiteral("--sum") << QStringLiteral("Length (cm)") << QStringLiteral("--sum")
         << QStringLiteral("Length_In");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setWorkingDirectory(out.path());
    QElapsedTimer t;
    t.start();
    const double cpu0 = childCpuSeconds();
    p.start(QStringLiteral(TABULON_REPORT), args);
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "tabulon-report failed (%d)\n", p.exitCode());
    return {s, childCpuSeconds() - cpu0};
}

/** The grouped road on one table: first page with a view and a group, and grouped against ungrouped production. */
void runGrouped(const TableName &name, int runs)
{
    const QString length = QStringLiteral("Length (cm)");
    const QString category = QStringLiteral("Category");
    const QString species = QStringLiteral("Species Name");
    const FilterCondition filter{length, FilterCondition::Op::GreaterOrEqual, 50.0, {}};
    // Grid columns: Species No, Category, Common_Name, Species Name, Length (cm), Length_In, Notes.
    constexpr int kCategory = 1, kSpecies = 3;
    for (const bool indexed : {false, true}) {
        RoadView preview;
        preview.rows.sort = {{length, false}};
        preview.rows.filter = {filter};
        preview.groups = {kCategory};
        RoadView ungrouped;
        ungrouped.rows.sort = {{category, false}, {species, false}, {length, false}};
        ungrouped.rows.filter = {filter};
        ungrouped.noPdf = true;
        RoadView grouped = ungrouped;
        grouped.rows.sort = {{length, false}};
        grouped.groups = {kCategory, kSpecies};

        // Each measure with the one index that serves its order, so that the
        // server cannot take the other one's.
        const auto index = [&](bool forPreview) {
            const bool a = setBenchIndex(name, QStringLiteral("bench_road_first"), {category, length},
                                         indexed && forPreview);
            const bool b = setBenchIndex(name, QStringLiteral("bench_road_groups"), {category, species, length},
                                         indexed && !forPreview);
            if (!a || !b)
                qFatal("cannot make or drop the indexes");
        };
        std::vector<double> firsts, plain, groups;
        QStringList each;
        int plainPages = 0, groupPages = 0;
        for (int run = 0; run < runs; ++run) {
            index(true);
            firsts.push_back(runRoad(name, true, preview).firstPage);
            each << QString::number(firsts.back(), 'f', 1);
            index(false);
            const Figures u = runRoad(name, false, ungrouped);
            const Figures g = runRoad(name, false, grouped);
            plain.push_back(u.production);
            groups.push_back(g.production);
            plainPages = u.pages;
            groupPages = g.pages;
        }
        std::printf("%s, %s (load average %s)\n"
                    "  view preview: first page drawn  %8.1f ms   target < 300 ms with the index   (%s)\n"
                    "  production ungrouped          %8.2f s  (%d pages)\n"
                    "  production two group levels   %8.2f s  (%d pages)   %.2f x ungrouped, target <= 1.30\n",
                    qPrintable(name.displayName()), indexed ? "with an index" : "without an index",
                    qPrintable(loadAverage()), median(firsts), qPrintable(each.join(QStringLiteral(", "))),
                    median(plain), plainPages, median(groups), groupPages, median(groups) / median(plain));
        std::fflush(stdout);
    }
    setBenchIndex(name, QStringLiteral("bench_road_groups"), {}, false);
    setBenchIndex(name, QStringLiteral("bench_road_first"), {}, false);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);
    ui::setBoxObserver([](ui::BoxKind, const QString &text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); });

    QList<int> sizes;
    QStringList tableNames;
    QString keep;
    bool command = true;
    bool previewOnly = false; // leaves out the engine's production and PDF export
    bool groupedRoad = false;
    int load = std::max(1, QThread::idealThreadCount());
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            sizes << args[++i].toInt();
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--no-command"))
            command = false;
        else if (args[i] == QLatin1String("--preview-only"))
            previewOnly = true;
        else if (args[i] == QLatin1String("--grouped"))
            groupedRoad = true;
        else if (args[i] == QLatin1String("--load") && i + 1 < args.size())
            load = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--table") && i + 1 < args.size())
            tableNames << args[++i];
    }
    if (groupedRoad) {
        if (tableNames.isEmpty())
            qFatal("--grouped needs --table NAME");
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        for (const QString &text : std::as_const(tableNames)) {
            QString error;
            const TableName name = parseTableName(text, &error);
            if (!name.isValid())
                qFatal("%s", qPrintable(error));
            runGrouped(name, runs);
        }
        return 0;
    }
    if (sizes.isEmpty() && tableNames.isEmpty())
        sizes = {10000, 1000000};

    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    // The page settings are the built-in ones: no settings file where the job looks.
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // Generated tables first, then the named ones.
    std::vector<TableName> tables;
    for (int rows : sizes) {
        const QString file = QDir(dir).filePath(QStringLiteral("road%1.db").arg(rows));
        generate(file, rows);
        tables.push_back(parseTableName(file));
    }
    for (const QString &text : tableNames) {
        QString error;
        tables.push_back(parseTableName(text, &error));
        if (!tables.back().isValid())
            qFatal("%s", qPrintable(error));
    }
    for (const TableName &name : tables) {
        const Figures fig = runRoad(name, previewOnly);
        std::printf("%s (load average %s)\n"
                    "  preview: composed and started %8.1f ms\n"
                    "  preview: first page drawn     %8.1f ms   target < 150 ms\n",
                    qPrintable(name.displayName()), qPrintable(loadAverage()), fig.compose, fig.firstPage);
        if (fig.engine >= 0)
            std::printf("  engine: %d pages\n"
                        "  engine: production            %8.2f s\n"
                        "  engine: production + PDF      %8.2f s  (cpu %7.2f s)\n",
                        fig.pages, fig.production, fig.engine, fig.engineCpu);
        if (command && name.isSqlite() && !previewOnly) {
            const auto [wall, cpu] = runCommand(name.filePath);
            std::printf("  command: tabulon-report --pdf %8.2f s  (cpu %7.2f s)   %.2f x engine (cpu %.2f x), "
                        "target <= 1.10\n",
                        wall, cpu, wall / fig.engine, cpu / fig.engineCpu);
        }
        if (load > 0) {
            std::fflush(stdout);
            BusyLoad busy(load);
            std::vector<double> firsts;
            QStringList each;
            for (int run = 0; run < runs; ++run) {
                firsts.push_back(runRoad(name, true).firstPage);
                each << QString::number(firsts.back(), 'f', 1);
            }
            std::sort(firsts.begin(), firsts.end());
            std::printf("  loaded (%d busy processes): first page drawn %8.1f ms   target < 150 ms   (median of %s)\n",
                        load, firsts[firsts.size() / 2], qPrintable(each.join(QStringLiteral(", "))));
        } else if (runs > 1) {
            // The first page again, as many times as asked, without a load.
            std::vector<double> firsts{fig.firstPage};
            QStringList each{QString::number(fig.firstPage, 'f', 1)};
            for (int run = 1; run < runs; ++run) {
                firsts.push_back(runRoad(name, true).firstPage);
                each << QString::number(firsts.back(), 'f', 1);
            }
            std::sort(firsts.begin(), firsts.end());
            std::printf("  first page drawn, median of %d: %8.1f ms   (%s)\n", runs, firsts[firsts.size() / 2],
                        qPrintable(each.join(QStringLiteral(", "))));
        }
        std::fflush(stdout);
    }
    return 0;
}
