// Time from the start of a preview to the first page drawn in the preview
// window, on generated tables of the sample's shape; and how the window
// answers while the pages are produced:
//   longest gap   the longest time between two turns of the user-interface
//                 thread's event loop during the whole production in the
//                 window, until its caption says "Finished" (target < 50 ms)
//   exit          a click on Exit posted to the window's queue half-way
//                 through the production, until the window is gone and until
//                 the preview has returned to its caller (target < 100 ms)
//
//   page turns    after the whole production, a page shown for the first
//                 time (the first, the last, 20 pages picked at random, read
//                 back from the page store's file where it keeps them): from
//                 the page asked until it is drawn (target < 100 ms), and the
//                 process's peak memory
//
//   bench_preview [--rows N,N,...] [--runs R] [--dir DIR] [--paging-only]
//
// With --paging-only it makes only the whole production and the page turns
// (for 10,000,000 rows).
// Tables are kept in DIR (default: the system's temporary folder) and reused
// when they already hold the asked number of rows.

#include "application.h"
#include "benchmeasure.h"
#include "myprev.h"
#include "samplereport.h"
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/reportpreview.h>
#include <tabulon/speedbutton.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <utility>

using namespace Tabulon;

namespace {

double ms(qint64 ns)
{
    return ns / 1e6;
}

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
            if (now - m_last > 50000000)
                ++over50;
            if (now - m_last > longest) {
                longest = now - m_last;
                longestAt = m_last;
            }
            m_last = now;
            if (onBeat)
                onBeat();
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longest = 0;   // ns
    qint64 longestAt = 0; // ns after the start, where it began
    int over50 = 0;       // gaps longer than 50 ms
    std::function<void()> onBeat;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

/** Calls back when the widget it watches is hidden. */
class HideWatch : public QObject
{
public:
    explicit HideWatch(std::function<void()> hidden)
        : m_hidden(std::move(hidden))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && m_hidden)
            std::exchange(m_hidden, nullptr)();
        return false;
    }

private:
    std::function<void()> m_hidden;
};

struct Responsiveness
{
    double longestGap = -1;   // ms, during the whole production in the window
    double gapAt = -1;        // ms after the preview started, where the longest gap began
    int over50 = 0;           // gaps longer than 50 ms
    double allPages = -1;     // ms, preview started until the caption says "Finished"
    int notices = 0;          // page notices the window handled
    double exitGone = -1;     // ms, Exit posted half-way until the window was hidden
    double exitReturned = -1; // ms, the same until the preview returned
};

/** A click on button as the window system would deliver it: through the event queue. */
void postClick(QWidget *button)
{
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

/** The window through a whole production, then Exit pressed half-way through another. */
Responsiveness measureWindow(Table &table, qint64 rows, int pages)
{
    Responsiveness r;
    {
        Report report;
        samplereport::build(report, &table, QStringLiteral("Sample of %1 rows").arg(rows));
        QElapsedTimer clock;
        QObject::connect(&report, &Report::previewRequested, [&](ReportPrinter *printer) {
            TfrmPreview *window = createPreviewWindow(printer);
            QObject::connect(window->QRPreview, &ReportPreview::pageAvailable, window, [&] { ++r.notices; });
            Heartbeat beat;
            beat.onBeat = [&, window] {
                if (r.allPages < 0 && window->windowTitle().endsWith(QLatin1String(" Finished"))) {
                    r.allPages = ms(clock.nsecsElapsed());
                    r.longestGap = ms(beat.longest);
                    r.gapAt = ms(beat.longestAt);
                    r.over50 = beat.over50;
                    window->close();
                }
            };
            window->showModal();
        });
        clock.start();
        report.preview();
    }
    {
        Report report;
        samplereport::build(report, &table, QStringLiteral("Sample of %1 rows").arg(rows));
        QElapsedTimer clock;
        qint64 pressed = -1, gone = -1;
        QObject::connect(&report, &Report::previewRequested, [&](ReportPrinter *printer) {
            TfrmPreview *window = createPreviewWindow(printer);
            HideWatch watch([&] { gone = clock.nsecsElapsed(); });
            window->installEventFilter(&watch);
            Heartbeat beat;
            beat.onBeat = [&, window, printer] {
                if (pressed < 0 && printer->pageCount() >= std::max(1, pages / 2)) {
                    pressed = clock.nsecsElapsed();
                    postClick(window->Bitbtnexit);
                }
            };
            window->showModal();
        });
        clock.start();
        report.preview();
        const qint64 returned = clock.nsecsElapsed();
        if (pressed >= 0) {
            r.exitGone = gone >= 0 ? ms(gone - pressed) : -1;
            r.exitReturned = ms(returned - pressed);
        }
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    Application app(argc, argv);

    QList<qint64> sizes{10000, 100000, 1000000};
    int runs = 3;
    QString dir = QDir::temp().filePath(QStringLiteral("tabulon-bench-preview"));
    QStringList args = app.arguments();
    const bool pagingOnly = args.removeAll(QStringLiteral("--paging-only")) > 0;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rows")) {
            sizes.clear();
            for (const QString &s : args.at(i + 1).split(QLatin1Char(',')))
                sizes << s.toLongLong();
        } else if (args.at(i) == QLatin1String("--runs")) {
            runs = std::max(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--dir")) {
            dir = args.at(i + 1);
        }
    }
    QDir().mkpath(dir);

    std::printf("%10s %14s %14s %14s %8s %14s %14s\n", "rows", "first drawn ms", "first notice", "all pages ms",
                "pages", "draw page 1", "draw last");
    std::vector<std::pair<qint64, Responsiveness>> windowFigures;
    std::vector<std::pair<qint64, std::array<double, 5>>> turnFigures;
    for (qint64 rows : sizes) {
        const QString name = QStringLiteral("sample%1.db").arg(rows);
        QElapsedTimer gen;
        gen.start();
        const QString error = samplereport::generate(QDir(dir).filePath(name), name.chopped(3), rows);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "cannot make the table: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stderr, "table of %lld rows ready in %.0f ms\n", rows, ms(gen.nsecsElapsed()));

        Table table;
        table.setDatabaseName(dir);
        table.setTableName(name);
        table.open();

        std::vector<double> firstPaint, firstAvailable;
        for (int run = 0; run < (pagingOnly ? 0 : runs); ++run) {
            Report report;
            samplereport::build(report, &table, QStringLiteral("Sample of %1 rows").arg(rows));
            QElapsedTimer timer;
            qint64 painted = -1, available = -1;
            QObject::connect(&report, &Report::previewRequested, [&](ReportPrinter *printer) {
                TfrmPreview *window = createPreviewWindow(printer);
                QObject::connect(window->QRPreview, &ReportPreview::pageAvailable, window, [&] {
                    if (available < 0)
                        available = timer.nsecsElapsed();
                });
                QObject::connect(window->QRPreview, &ReportPreview::pagePainted, window, [&, window] {
                    if (painted >= 0)
                        return;
                    painted = timer.nsecsElapsed();
                    QTimer::singleShot(0, window, &QWidget::close);
                });
                window->showModal();
            });
            timer.start();
            report.preview();
            firstPaint.push_back(ms(painted));
            firstAvailable.push_back(ms(available));
        }

        // The whole production, and drawing its first and its last page.
        Report report;
        samplereport::build(report, &table, QStringLiteral("Sample of %1 rows").arg(rows));
        QElapsedTimer timer;
        timer.start();
        ReportPrinter *printer = report.prepare();
        printer->waitForFinished();
        const double all = ms(timer.nsecsElapsed());
        QCoreApplication::processEvents();

        ReportPreview preview;
        preview.resize(900, 1200);
        preview.setPrinter(printer);
        preview.show();
        QCoreApplication::processEvents();
        auto paintTime = [&](int page) {
            preview.setPageNumber(page);
            preview.refresh();
            std::vector<double> t;
            for (int i = 0; i < 5; ++i) {
                timer.start();
                preview.refresh();
                t.push_back(ms(timer.nsecsElapsed()));
            }
            return median(t);
        };
        // Pages shown for the first time: asked, read back, drawn.
        auto turnTime = [&](int page) {
            timer.start();
            preview.setPageNumber(page);
            preview.refresh();
            return ms(timer.nsecsElapsed());
        };
        const int pageCount = printer->pageCount();
        const double turnFirst = turnTime(1);
        const double turnLast = turnTime(pageCount);
        std::vector<double> turns;
        QRandomGenerator pick(22);
        for (int i = 0; i < 20; ++i)
            turns.push_back(turnTime(1 + int(pick.bounded(pageCount))));
        const double turnMax = *std::max_element(turns.begin(), turns.end());
        turnFigures.push_back({rows, {turnFirst, turnLast, median(turns), turnMax, peakMiB()}});

        const double paintFirst = paintTime(1);
        const double paintLast = paintTime(pageCount);

        std::printf("%10lld %14.1f %14.1f %14.0f %8d %14.2f %14.2f\n", rows, median(firstPaint), median(firstAvailable),
                    all, printer->pageCount(), paintFirst, paintLast);
        std::fflush(stdout);
        if (!pagingOnly)
            windowFigures.push_back({rows, measureWindow(table, rows, printer->pageCount())});
    }

    std::printf("\nPage turns after the whole production, a page drawn for the first time (target < 100 ms)\n");
    std::printf("%10s %14s %14s %14s %14s %10s\n", "rows", "first ms", "last ms", "random median", "random max",
                "peak MiB");
    for (const auto &[rows, t] : turnFigures)
        std::printf("%10lld %14.1f %14.1f %14.1f %14.1f %10.0f\n", rows, t[0], t[1], t[2], t[3], t[4]);
    if (pagingOnly)
        return 0;

    std::printf("\nThe window while pages are produced (targets: longest gap < 50 ms, exit < 100 ms)\n");
    std::printf("%10s %14s %14s %10s %10s %10s %14s %14s\n", "rows", "all pages ms", "longest gap", "at ms",
                "gaps>50ms", "notices", "exit: gone", "exit: returned");
    for (const auto &[rows, r] : windowFigures)
        std::printf("%10lld %14.0f %14.1f %10.0f %10d %10d %14.1f %14.1f\n", rows, r.allPages, r.longestGap, r.gapAt,
                    r.over50, r.notices, r.exitGone, r.exitReturned);
    return 0;
}
