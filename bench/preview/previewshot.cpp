// Opens a preview of a table in the preview window, for looking at it and for
// screenshots:
//
//   previewshot <file.db> [--report-title TEXT] [--page N] [--zoom PERCENT] [--quit-after MS]
//
// The table is the one named after the file ("biolife" in biolife.db). With
// --page or --zoom the window goes there once the first page is shown; with
// --quit-after the window closes itself after that many milliseconds.

#include "application.h"
#include "myprev.h"
#include "samplereport.h"
#include "spinedit.h"
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/reportpreview.h>
#include <tabulon/speedbutton.h>

#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace Tabulon;

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(
            stderr,
            "usage: previewshot <file.db> [--report-title TEXT] [--page N] [--zoom PERCENT] [--quit-after MS]\n");
        return 2;
    }
    const QFileInfo file(args.at(1));
    QString title = QStringLiteral("Biolife");
    int page = 0, zoom = 0, quitAfter = 0;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--report-title"))
            title = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--page"))
            page = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--zoom"))
            zoom = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--quit-after"))
            quitAfter = args.at(i + 1).toInt();
    }

    Table table;
    table.setDatabaseName(file.absolutePath());
    table.setTableName(file.fileName());
    table.open();

    Report report;
    samplereport::build(report, &table, title);
    QObject::connect(&report, &Report::previewRequested, [&](ReportPrinter *printer) {
        TfrmPreview *window = createPreviewWindow(printer);
        // A bare X server has no window manager to carry out the maximising:
        // give the window the screen's working area as a manager would.
        window->setWindowState(Qt::WindowNoState);
        window->setGeometry(window->screen()->availableGeometry());
        bool done = false;
        QObject::connect(window->QRPreview, &ReportPreview::pageAvailable, window, [&, window] {
            if (done)
                return;
            done = true;
            QTimer::singleShot(300, window, [window, page, zoom] {
                if (zoom > 0)
                    window->seZoom->setValue(zoom);
                if (page > 0)
                    window->sePage->setValue(page);
            });
        });
        if (quitAfter > 0)
            QTimer::singleShot(quitAfter, window, &QWidget::close);
        window->showModal();
    });
    report.preview();
    return 0;
}
