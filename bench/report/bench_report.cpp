// Speed and memory of the report engine on generated tables of 10,000,
// 100,000 and 1,000,000 rows of the sample's shape. Each size runs in a child
// process of its own, so that its peak memory is its own. Printed per size:
//   first page   time from the start of production until page 1 is available
//   production   time until the last page, rows and pages per second
//   PDF export   time to write the produced report to a PDF file, and the
//                processor cores it kept busy (processor time / wall time)
//   peak memory  the process's peak resident set after production and export
//   floor (a)    reading the rows and formatting the same cell texts, no layout
//   floor (b)    reading, formatting and drawing the texts and rules straight
//                onto QPdfWriter pages with QPainter
// and the ratios production / floor (a) (target at most 2) and PDF export /
// floor (b) (target at most 1).
//
// With --process it measures instead the whole program: tabulon-report --pdf
// on the same table (A4 landscape, the seven columns, sums of the two float
// columns), its wall and processor time (user and system) and peak memory as
// the kernel counts them for the child process, against floor (b) drawing
// the same number of pages in the same orientation, in the same run; then
// the ratio tabulon-report / floor (b) (target at most 0.25). With --sums it
// also checks the PDF's grand sums against SQL's (pdftotext).
//
// Usage: bench_report [--rows N]... [--keep DIR] [--production-only [--with-floor] | --floor-only]
//        bench_report --process [--rows N]... [--keep DIR] [--program PATH] [--repeats R] [--sums] [--no-floor]
//        bench_report --stop [--rows N] [--rounds R] [--keep DIR]
//        bench_report [--stop] [--production-only] --table NAME...
// --table runs on a table named as the programs name one (a SQLite file, a
// file and a table, a PostgreSQL URL) with the sample's columns instead of a
// generated one, each in a process of its own (with --stop, in turns).
// With --stop it measures instead how soon a running production has ended
// (every thread of it joined) after Report::stop(), after a new production
// replaces it, and after the report is destroyed: R rounds of each (9 by
// default) on a table of N rows (1,000,000 by default), each stop coming at a
// different moment of the production; it prints the median and the worst.
// The report is built with the engine's API alone; other report layouts can be
// added next to buildReport() and chosen by a flag.

#include "benchmeasure.h"
#include "numbermask.h"
#include "producer.h"
#include "recordreader.h"
#include "reportprinter_p.h"
#include <tabulon/pagesettings.h>
#include <tabulon/report.h>
#include <tabulon/tablename.h>
#include <tabulon/tabulonerror.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tabulon;

namespace {

struct Column
{
    const char *field;
    int width;
    bool number;
};

// The seven data columns of the sample's shape and their widths in report pixels.
const Column kColumns[] = {{"Species No", 80, true},     {"Category", 80, false},   {"Common_Name", 110, false},
                           {"Species Name", 120, false}, {"Length (cm)", 70, true}, {"Length_In", 60, true},
                           {"Notes", 80, false}};
const char *kMask = ",#0.000";
constexpr int kNumberWidth = 40;

QFont arial(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void generate(const QString &path, int rows)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.exec(QStringLiteral("CREATE TABLE biolife (\"Species No\" FLOAT, \"Category\" VARCHAR(15), "
                              "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), \"Length (cm)\" FLOAT, "
                              "\"Length_In\" FLOAT, \"Notes\" MEMO, \"Graphic\" GRAPHIC)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO biolife VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        static const char *categories[] = {"Reef", "Deep sea", "Shore", "Open water", "Lagoon", "River mouth"};
        for (int i = 1; i <= rows; ++i) {
            const double cm = 5 + (i * 7919 % 20000) / 100.0;
            q.addBindValue(90000.0 + i);
            q.addBindValue(QString::fromLatin1(categories[i % 6]));
            q.addBindValue(QStringLiteral("Fish number %1").arg(i % 977));
            q.addBindValue(QStringLiteral("Piscis %1").arg(i));
            q.addBindValue(cm);
            q.addBindValue(std::round(cm / 2.54 * 100) / 100);
            q.addBindValue(
                QStringLiteral("Lives in %1 water, seen %2 times.").arg(QLatin1String(categories[i % 6])).arg(i % 31));
            q.addBindValue(QVariant(QMetaType(QMetaType::QByteArray)));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
}

/** The composed report's shape, built with the engine's API. */
void buildReport(Report &report, DataSet *table)
{
    report.setDataSet(table);
    report.setCompression(true);
    report.setReportTitle(QStringLiteral("Fish"));
    Band *pageHeader = report.addBand(BandType::PageHeader);
    Band *detail = report.addBand(BandType::Detail);
    Band *title = report.addBand(BandType::Title);
    Band *columnHeader = report.addBand(BandType::ColumnHeader);
    Band *summary = report.addBand(BandType::Summary);
    Band *footer = report.addBand(BandType::PageFooter);
    detail->setHeight(32);
    title->setHeight(40);
    columnHeader->setHeight(32);
    pageHeader->setHeight(42);
    summary->setHeight(32);
    footer->setHeight(74);

    auto text = [](Band *band, ElementKind kind, int left, int top, int width, const QFont &font, TextAlignment a) {
        ReportElement *e = band->addElement(kind);
        e->setAutoSize(false);
        e->setLeft(left);
        e->setTop(top);
        e->setWidth(width);
        e->setHeight(28);
        e->setFont(font);
        e->setAlignment(a);
        return e;
    };
    auto rule = [](Band *band, ShapeKind kind, int left, int top, int width, int height) {
        ReportElement *e = band->addElement(ElementKind::Shape);
        e->setShape(kind);
        e->setLeft(left);
        e->setTop(top);
        e->setWidth(width);
        e->setHeight(height);
    };
    for (Band *b : {detail, title, columnHeader, footer, summary})
        rule(b, ShapeKind::VertLine, 0, b == title ? 8 : 0, 1, 32);
    ReportElement *no = text(detail, ElementKind::SysData, 6, 1, kNumberWidth, arial(12), TextAlignment::Left);
    no->setSysData(SysDataKind::DetailNo);
    rule(detail, ShapeKind::VertLine, kNumberWidth + 9, 0, 1, 32);
    int x = kNumberWidth + 6;
    for (const Column &c : kColumns) {
        const QString field = QString::fromLatin1(c.field);
        ReportElement *d = text(detail, ElementKind::DBText, x + 6, 1, c.width, arial(12),
                                c.number ? TextAlignment::Right : TextAlignment::Left);
        d->setDataField(field);
        if (c.number)
            d->setMask(QString::fromLatin1(kMask));
        const int rx = x + c.width + 9;
        rule(detail, ShapeKind::VertLine, rx, 0, 1, 32);
        text(columnHeader, ElementKind::Label, x + 6, 2, c.width, arial(12, true), TextAlignment::Center)
            ->setCaption(field);
        rule(columnHeader, ShapeKind::VertLine, rx, 2, 1, 32);
        text(title, ElementKind::Label, x + 6, 10, c.width, arial(12, true), TextAlignment::Center)->setCaption(field);
        rule(title, ShapeKind::VertLine, rx, 8, 1, 32);
        for (Band *b : {footer, summary}) {
            ReportElement *e = text(b, ElementKind::Expr, x + 6, 2, c.width, arial(12, true), TextAlignment::Center);
            if (c.number && field != QLatin1String("Species No")) {
                e->setExpression(QStringLiteral("sum(%1)").arg(field));
                e->setMask(QString::fromLatin1(kMask));
            }
            rule(b, ShapeKind::VertLine, rx, 0, 1, 32);
        }
        x += c.width + 6;
    }
    const int span = x + 3;
    rule(detail, ShapeKind::HorzLine, 0, 30, span + 1, 2);
    for (Band *b : {footer, summary}) {
        rule(b, ShapeKind::Rectangle, 0, 30, span + 1, 3);
        rule(b, ShapeKind::Rectangle, 0, 0, span + 1, 3);
    }
    rule(title, ShapeKind::Rectangle, -1, 36, span + 2, 3);
    rule(title, ShapeKind::Rectangle, -1, 8, span + 2, 3);
    rule(columnHeader, ShapeKind::Rectangle, -1, 28, span + 2, 3);
    rule(columnHeader, ShapeKind::Rectangle, -1, 0, span + 2, 3);
    rule(footer, ShapeKind::Rectangle, 0, 37, span + 3, 2);
    ReportElement *qrpage = footer->addElement(ElementKind::Label);
    qrpage->setTop(39);
    qrpage->setFont(arial(12, true));
    qrpage->setPrintHandler(
        [&report](ReportElement *, QString &v) { v = QStringLiteral("F.b.Page [ %1 ]").arg(report.pageNumber() + 1); });
    ReportElement *header = pageHeader->addElement(ElementKind::Label);
    header->setTop(2);
    header->setFont(arial(14, true));
    header->setCaption(QStringLiteral(" Continue - Fish"));
    ReportElement *number = pageHeader->addElement(ElementKind::Label);
    number->setTop(2);
    number->setFont(arial(12, true));
    number->setAlignment(TextAlignment::Right);
    number->setAlignToBand(true);
    number->setPrintHandler(
        [&report](ReportElement *, QString &v) { v = QStringLiteral("[ %1 ]").arg(report.pageNumber()); });
    rule(pageHeader, ShapeKind::Rectangle, 0, 37, span + 1, 2);
    pageHeader->setBeforePrintHandler([&report](Band *, bool &p) { p = report.pageNumber() >= 2; });
    columnHeader->setBeforePrintHandler([&report](Band *, bool &p) { p = report.pageNumber() >= 2; });
    title->setBeforePrintHandler([&report](Band *, bool &p) { p = report.pageNumber() < 2; });
}

/** Reads every row and formats the cells the report prints, as the engine does: the texts, no layout. */
struct Formatter
{
    explicit Formatter(const DataSetSnapshot &s)
    {
        for (const Column &c : kColumns)
            fields.append(QString::fromLatin1(c.field));
        reader = std::make_unique<RecordReader>(s, fields);
        for (int i = 0; i < fields.size(); ++i)
            types.push_back(reader->fieldType(i));
    }
    /** Formats the next row into cells; false after the last. */
    bool next(QStringList &cells)
    {
        if (!reader->next())
            return false;
        ++row;
        cells.resize(fields.size() + 1);
        cells[0] = QString::number(row);
        for (int i = 0; i < fields.size(); ++i) {
            cells[i + 1] = producer::cellText(types[size_t(i)], reader->value(i), kColumns[i].number ? mask : none,
                                              locale);
        }
        return true;
    }
    QStringList fields;
    std::vector<FieldType> types;
    std::unique_ptr<RecordReader> reader;
    NumberMask mask{QString::fromLatin1(kMask)};
    NumberMask none;
    QLocale locale;
    qint64 row = 0;
};

Timing floorA(const DataSetSnapshot &s)
{
    QElapsedTimer t;
    t.start();
    const double c0 = cpuSeconds();
    Formatter f(s);
    QStringList cells;
    qint64 chars = 0;
    while (f.next(cells))
        for (const QString &c : cells)
            chars += c.size();
    if (chars == 0)
        std::fprintf(stderr, "no rows read\n");
    return {t.nsecsElapsed() / 1e9, cpuSeconds() - c0};
}

Timing floorB(const DataSetSnapshot &s, const QString &file, int rowsPerPage,
              QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QElapsedTimer t;
    t.start();
    const double c0 = cpuSeconds();
    Formatter f(s);
    QPdfWriter writer(file);
    setUpPdfWriter(writer, QStringLiteral("Fish"), QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF()));
    QPainter p(&writer);
    const double scale = 1200 / 96.0;
    p.scale(scale, scale);
    QFont font = arial(12);
    font.setPointSizeF(12 * 96.0 / 1200); // points at the writer's resolution, drawn in report pixels
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    QStringList cells;
    int onPage = 0;
    int y = 40;
    while (f.next(cells)) {
        if (onPage == rowsPerPage) {
            writer.newPage();
            onPage = 0;
            y = 40;
        }
        int x = 44;
        p.drawText(QRect(x, y + 1, kNumberWidth, 28), Qt::AlignLeft | Qt::AlignTop, cells[0]);
        p.drawLine(QLineF(x + 0.5, y, x + 0.5, y + 32));
        x += kNumberWidth + 6;
        for (int i = 0; i < int(std::size(kColumns)); ++i) {
            p.drawText(QRect(x + 6, y + 1, kColumns[i].width, 28),
                       (kColumns[i].number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap,
                       cells[i + 1]);
            p.drawLine(QLineF(x + kColumns[i].width + 9.5, y, x + kColumns[i].width + 9.5, y + 32));
            x += kColumns[i].width + 6;
        }
        p.drawLine(QLineF(44, y + 31, x + 3, y + 31));
        y += 32;
        ++onPage;
    }
    p.end();
    return {t.nsecsElapsed() / 1e9, cpuSeconds() - c0};
}

/** Threads of this process now. */
int threadCount()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

/** Opens the generated table of rows rows in dir (made on the first run), renamed to its file's name. */
void openTable(Table &table, const QString &dir, int rows)
{
    QDir().mkpath(dir);
    const QString name = QStringLiteral("bench%1.db").arg(rows);
    const QString db = QDir(dir).filePath(name);
    if (!QFile::exists(db))
        generate(db, rows);
    {
        QSqlDatabase sdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rename"));
        sdb.setDatabaseName(db);
        sdb.open();
        QSqlQuery q(sdb);
        q.exec(QStringLiteral("ALTER TABLE biolife RENAME TO \"bench%1\"").arg(rows));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rename"));
    table.setObjectName(QStringLiteral("Table1"));
    table.setDatabaseName(dir);
    table.setTableName(name);
    table.open();
}

void openNamedTable(Table &table, const QString &text)
{
    QString error;
    const TableName name = parseTableName(text, &error);
    if (!name.isValid())
        qFatal("%s", qPrintable(error));
    table.setObjectName(QStringLiteral("Table1"));
    table.setSource(name);
    try {
        table.open();
    } catch (const Error &e) {
        qFatal("%s", qPrintable(e.message()));
    }
}

bool g_productionOnly = false;
bool g_floorOnly = false; // floor (a) alone, on the table --production-only reads, to set the two side by side
bool g_withFloor = false; // --production-only followed by floor (a) in the same process, and their ratio

int runOne(int rows, const QString &keep, const QString &tableName = {})
{
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    Table table;
    if (tableName.isEmpty()) {
        openTable(table, dir, rows);
    } else {
        openNamedTable(table, tableName);
        rows = table.recordCount();
        std::printf("%s, load average %s\n", qPrintable(table.source().displayName()), qPrintable(loadAverage()));
    }
    const DataSetSnapshot snapshot = table.snapshot();

    Report report;
    buildReport(report, &table);
    if (g_floorOnly) {
        const Timing a = floorA(snapshot);
        std::printf("%d rows: floor (a) read+format %.2f s (cpu %.2f s)\n", rows, a.wall, a.cpu);
        return 0;
    }

    QElapsedTimer t;
    t.start();
    double c0 = cpuSeconds();
    ReportPrinter *printer = report.prepare();
    while (printer->pageCount() < 1 && printer->status() == PrinterStatus::Busy)
        QThread::usleep(100);
    const double first = t.nsecsElapsed() / 1e6;
    printer->waitForFinished();
    const Timing production{t.nsecsElapsed() / 1e9, cpuSeconds() - c0};
    const int pages = printer->pageCount();
    if (g_productionOnly) {
        std::printf("%d rows, %d pages: first page %.1f ms, production %.2f s (cpu %.2f s)\n", rows, pages, first,
                    production.wall, production.cpu);
        if (g_withFloor) {
            report.releasePrinter();
            const Timing a = floorA(snapshot);
            std::printf(
                "  floor (a) read+format %.2f s (cpu %.2f s); production / (a) %.2f (cpu %.2f), load average %s\n",
                a.wall, a.cpu, production.wall / a.wall, production.cpu / a.cpu, qPrintable(loadAverage()));
        }
        return 0;
    }
    const QString pdf = QDir(dir).filePath(QStringLiteral("report%1.pdf").arg(rows));
    t.restart();
    c0 = cpuSeconds();
    if (!printer->exportPdf(pdf))
        std::fprintf(stderr, "export failed: %s\n", qPrintable(printer->errorString()));
    const Timing exportTime{t.nsecsElapsed() / 1e9, cpuSeconds() - c0};
    const qint64 peak = peakKiB();
    qint64 stored = 0;
    for (int n = 1; n <= pages; ++n)
        stored += ReportPrinterFeed::page(printer, n).byteSize();
    const int rowsPerPage = 28;
    report.releasePrinter();

    const Timing a = floorA(snapshot);
    const Timing b = floorB(snapshot, QDir(dir).filePath(QStringLiteral("floor%1.pdf").arg(rows)), rowsPerPage);

    std::printf("%d rows, %d pages\n"
                "  first page available  %8.1f ms\n"
                "  production            %8.2f s  (cpu %6.2f s)  %9.0f rows/s  %7.0f pages/s\n"
                "  PDF export            %8.2f s  (cpu %6.2f s; %4.2f cores)\n"
                "  peak memory           %8.1f MB  (pages kept: %.1f MB)\n"
                "  floor (a) read+format %8.2f s  (cpu %6.2f s)\n"
                "  floor (b) bare PDF    %8.2f s  (cpu %6.2f s)\n"
                "  production / (a)      %8.2f    (cpu %6.2f)   target <= 2\n"
                "  PDF export / (b)      %8.2f    (cpu %6.2f)   target <= 1\n",
                rows, pages, first, production.wall, production.cpu, rows / production.wall, pages / production.wall,
                exportTime.wall, exportTime.cpu, exportTime.cpu / exportTime.wall, peak / 1024.0, stored / 1048576.0,
                a.wall, a.cpu, b.wall, b.cpu, production.wall / a.wall, production.cpu / a.cpu,
                exportTime.wall / b.wall, exportTime.cpu / b.cpu);
    std::fflush(stdout);
    return 0;
}

/**
 * How long after a stop the production's threads have ended: the time the
 * stopping call takes (it returns once every thread is joined), checked
 * against the process's thread count, which must be back where it was
 * before the production started.
 */
int runStop(int rows, int rounds, const QString &keep, const QString &tableName = {})
{
    QTemporaryDir tmp;
    Table table;
    if (tableName.isEmpty()) {
        openTable(table, keep.isEmpty() ? tmp.path() : keep, rows);
    } else {
        openNamedTable(table, tableName);
        rows = table.recordCount();
        std::printf("%s, load average %s\n", qPrintable(table.source().displayName()), qPrintable(loadAverage()));
    }
    const int idle = threadCount();
    struct Way
    {
        const char *name;
        std::vector<double> ms;
        int leftOver = 0;
    };
    Way ways[] = {{"Report::stop()", {}, 0}, {"a new production", {}, 0}, {"report destroyed", {}, 0}};
    for (int round = 0; round < rounds; ++round) {
        for (int w = 0; w < 3; ++w) {
            auto report = std::make_unique<Report>();
            buildReport(*report, &table);
            ReportPrinter *printer = report->prepare();
            while (printer->pageCount() < 1 && printer->status() == PrinterStatus::Busy)
                QThread::usleep(200);
            // A different moment of the production each round: 40 to 520 ms past page 1.
            QThread::usleep(useconds_t(40000 + 60000 * ((round * 3 + w) % 9)));
            if (printer->status() != PrinterStatus::Busy)
                qFatal("the production ended before the stop: use more rows");
            QElapsedTimer t;
            t.start();
            if (w == 0) {
                report->stop();
            } else if (w == 1) {
                // The new production is stopped at once, outside the measure.
                report->prepare();
            } else {
                report.reset();
            }
            const double ms = t.nsecsElapsed() / 1e6;
            if (w == 1) {
                report->stop();
            }
            report.reset();
            QCoreApplication::processEvents(); // printers let go of are deleted later
            ways[w].ms.push_back(ms);
            if (threadCount() > idle)
                ++ways[w].leftOver;
        }
    }
    std::printf("%d rows, %d rounds: time from the stop until the production's threads have ended\n", rows, rounds);
    for (const Way &w : ways)
        std::printf("  %-18s median %7.2f ms   worst %7.2f ms%s\n", w.name, median(w.ms),
                    *std::max_element(w.ms.begin(), w.ms.end()),
                    w.leftOver ? qPrintable(QStringLiteral("   (%1 rounds left threads running)").arg(w.leftOver))
                               : "");
    std::printf("  target: within 50 ms\n");
    std::fflush(stdout);
    return 0;
}

/** What the kernel counted for a finished child process. */
struct ChildRun
{
    int status = -1;
    double wall = 0;
    double user = 0;
    double system = 0;
    double peakMiB = 0;
};

/** Runs program with args, its output to the terminal; waits and takes its usage from wait4(). */
ChildRun runChild(const QString &program, const QStringList &args)
{
    QList<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString &a : args)
        bytes.append(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ChildRun run;
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    rusage usage{};
    if (pid < 0 || wait4(pid, &run.status, 0, &usage) != pid)
        return run;
    run.wall = t.nsecsElapsed() / 1e9;
    run.user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    run.system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(-1);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

/** The last two numbers of the PDF's last line that holds numbers: the summary's grand sums. */
QStringList pdfGrandSums(const QString &file, int pages)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(pages), QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(-1);
    const QStringList lines = QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression number(QStringLiteral("-?[0-9][0-9,]*\\.[0-9]+"));
    QStringList last;
    for (const QString &line : lines) {
        QStringList found;
        for (auto it = number.globalMatch(line); it.hasNext();)
            found << it.next().captured();
        if (found.size() == 2)
            last = found;
    }
    return last;
}

/** The two grand sums as SQL adds them, formatted as the report's mask formats them. */
QStringList sqlGrandSums(const QString &db, const QString &table)
{
    QStringList sums;
    {
        QSqlDatabase sdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sums"));
        sdb.setDatabaseName(db);
        sdb.open();
        QSqlQuery q(sdb);
        q.exec(QStringLiteral("SELECT SUM(\"Length (cm)\"), SUM(\"Length_In\") FROM \"%1\"").arg(table));
        if (q.next()) {
            const NumberMask mask(QString::fromLatin1(kMask));
            for (int i = 0; i < 2; ++i)
                sums << mask.format(q.value(i).toDouble(), QLocale::c());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sums"));
    return sums;
}

/** tabulon-report --pdf as a whole process against floor (b) of the same pages, in one run. */
int runProcess(int rows, const QString &keep, const QString &program, int repeats, bool checkSums, bool floor)
{
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    Table table;
    openTable(table, dir, rows);
    const DataSetSnapshot snapshot = table.snapshot();
    const QString settings = QDir(tmp.path()).filePath(QStringLiteral("landscape.ini"));
    {
        QFile f(settings);
        f.open(QIODevice::WriteOnly);
        f.write("[0]\nop0=0\nop1=1\n"); // landscape
    }
    const QString pdf = QDir(tmp.path()).filePath(QStringLiteral("report.pdf"));
    QStringList args{QDir(dir).filePath(QStringLiteral("bench%1.db").arg(rows)), QStringLiteral("-s"), settings};
    for (const Column &c : kColumns)
        args << QStringLiteral("-c") << QString::fromLatin1(c.field);
    args << QStringLiteral("--sum") << QStringLiteral("Length (cm)") << QStringLiteral("--sum")
         << QStringLiteral("Length_In") << QStringLiteral("-t") << QStringLiteral("Fish") << QStringLiteral("--pdf")
         << pdf;
    std::vector<double> walls, cpus, systems, peaks, floorWalls, floorCpus;
    int pages = 0;
    for (int r = 0; r < repeats; ++r) {
        const ChildRun run = runChild(program, args);
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            return 1;
        }
        pages = pdfPages(pdf);
        const Timing b = floor ? floorB(snapshot, QDir(tmp.path()).filePath(QStringLiteral("floor.pdf")),
                                        int((rows + pages - 1) / std::max(1, pages)), QPageLayout::Landscape)
                               : Timing{1, 1};
        walls.push_back(run.wall);
        cpus.push_back(run.user + run.system);
        systems.push_back(run.system);
        peaks.push_back(run.peakMiB);
        floorWalls.push_back(b.wall);
        floorCpus.push_back(b.cpu);
    }
    const double wall = median(walls), cpu = median(cpus), fw = median(floorWalls), fc = median(floorCpus);
    std::printf("%d rows, %d pages: tabulon-report --pdf, median of %d, load average %s\n"
                "  tabulon-report --pdf  %8.2f s  (cpu %6.2f s, of it system %5.2f s; %4.2f cores)  peak %7.1f MB\n",
                rows, pages, repeats, qPrintable(loadAverage()), wall, cpu, median(systems), cpu / wall, median(peaks));
    if (floor)
        std::printf("  floor (b) same pages  %8.2f s  (cpu %6.2f s)\n"
                    "  tabulon-report / (b)  %8.2f    (cpu %6.2f)   target <= 0.25\n",
                    fw, fc, wall / fw, cpu / fc);
    if (checkSums) {
        const QStringList printed = pdfGrandSums(pdf, pages);
        const QStringList sql = sqlGrandSums(QDir(dir).filePath(QStringLiteral("bench%1.db").arg(rows)),
                                             QStringLiteral("bench%1").arg(rows));
        std::printf("  grand sums            PDF %s  SQL %s  %s\n", qPrintable(printed.join(QLatin1Char(' '))),
                    qPrintable(sql.join(QLatin1Char(' '))), printed == sql ? "equal" : "DIFFERENT");
        if (printed != sql)
            return 1;
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QLocale::setDefault(QLocale::c());
    QList<int> sizes;
    QStringList tableNames;
    QString keep;
    bool child = false;
    bool stop = false;
    bool process = false;
    bool sums = false;
    bool floor = true;
    int repeats = 1;
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../bin/tabulon-report"));
    int rounds = 9;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            sizes.append(args[++i].toInt());
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--child"))
            child = true;
        else if (args[i] == QLatin1String("--production-only"))
            g_productionOnly = true;
        else if (args[i] == QLatin1String("--floor-only"))
            g_floorOnly = true;
        else if (args[i] == QLatin1String("--with-floor"))
            g_withFloor = true;
        else if (args[i] == QLatin1String("--stop"))
            stop = true;
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--table") && i + 1 < args.size())
            tableNames.append(args[++i]);
        else if (args[i] == QLatin1String("--process"))
            process = true;
        else if (args[i] == QLatin1String("--sums"))
            sums = true;
        else if (args[i] == QLatin1String("--no-floor"))
            floor = false;
        else if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            program = args[++i];
        else if (args[i] == QLatin1String("--repeats") && i + 1 < args.size())
            repeats = std::max(1, args[++i].toInt());
    }
    if (process) {
        for (int rows : sizes.isEmpty() ? QList<int>{100000, 1000000} : sizes)
            if (int failed = runProcess(rows, keep, QDir::cleanPath(program), repeats, sums, floor))
                return failed;
        return 0;
    }
    if (stop && !tableNames.isEmpty()) {
        for (const QString &name : tableNames)
            if (int failed = runStop(0, rounds, keep, name))
                return failed;
        return 0;
    }
    if (stop)
        return runStop(sizes.value(0, 1000000), rounds, keep);
    if (child && !tableNames.isEmpty())
        return runOne(0, keep, tableNames.first());
    for (const QString &name : tableNames) {
        // One process per table, as per size below.
        QStringList childArgs{QStringLiteral("--child"), QStringLiteral("--table"), name};
        if (g_productionOnly)
            childArgs << QStringLiteral("--production-only");
        if (g_floorOnly)
            childArgs << QStringLiteral("--floor-only");
        if (g_withFloor)
            childArgs << QStringLiteral("--with-floor");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), childArgs);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            return p.exitCode();
    }
    if (!tableNames.isEmpty())
        return 0;
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    if (child)
        return runOne(sizes.first(), keep);
    for (int rows : sizes) {
        // One process per size: each peak is the size's own.
        QStringList childArgs{QStringLiteral("--child"), QStringLiteral("--rows"), QString::number(rows)};
        if (!keep.isEmpty())
            childArgs << QStringLiteral("--keep") << keep;
        if (g_productionOnly)
            childArgs << QStringLiteral("--production-only");
        if (g_floorOnly)
            childArgs << QStringLiteral("--floor-only");
        if (g_withFloor)
            childArgs << QStringLiteral("--with-floor");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), childArgs);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            return p.exitCode();
    }
    return 0;
}
