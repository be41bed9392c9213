// Time from the start of a preview to the first page drawn in the preview
// window, on generated tables of the sample's shape.
//
//   bench_preview [--rows N,N,...] [--runs R] [--dir DIR]
//
// Tables are kept in DIR (default: the system's temporary folder) and reused
// when they already hold the asked number of rows.

#include "application.h"
#include "dataset.h"
#include "myprev.h"
#include "report.h"
#include "reportpreview.h"
#include "samplereport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

double ms(qint64 ns)
{
    return ns / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
    const QStringList args = app.arguments();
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
        for (int run = 0; run < runs; ++run) {
            Report report;
            samplereport::build(report, &table, QStringLiteral("Sample of %1 rows").arg(rows));
            QElapsedTimer timer;
            qint64 painted = -1, available = -1;
            report.OnPreview = [&](ReportPrinter *printer) {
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
            };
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
        const double paintFirst = paintTime(1);
        const double paintLast = paintTime(printer->pageCount());

        std::printf("%10lld %14.1f %14.1f %14.0f %8d %14.2f %14.2f\n", rows, median(firstPaint),
                    median(firstAvailable), all, printer->pageCount(), paintFirst, paintLast);
        std::fflush(stdout);
    }
    return 0;
}
