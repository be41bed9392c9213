/*
 * Loads the printing module at run time and prints a report through the functions it exports. The
 * table of functions is made once and passed to the other two functions, which do no loading of
 * their own. Printing produces all pages first and asks for a print job after that, so a report
 * that fails on the way reaches no printer.
 */
#include "batchprint.h"

#include "papersizes.h"
#include <tabulon/report.h>
#include <tabulon/reportprinter.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QPageSize>

#include <memory>

using namespace Tabulon;

namespace {

BatchPrinting loadBatchPrinting()
{
    BatchPrinting p;
    // Beside the program's libraries, as the build and the install place it.
    const QString path = QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(TABULON_BATCHPRINT_DIR "/" TABULON_BATCHPRINT_FILE)));
    // Loaded once and never unloaded: the print support it brings stays. A
    // static object rather than a heap one, so that nothing is left to the
    // leak checkers at exit; QLibrary's destructor does not unload.
    static QLibrary library;
    QLibrary *module = &library;
    module->setFileName(path);
    if (!module->load()) {
        p.error = QStringLiteral("Printing is not available: %1").arg(module->errorString());
        return p;
    }
    p.printersInstalled = reinterpret_cast<TabulonPrintersInstalled>(module->resolve("tabulonPrintersInstalled"));
    p.defaultPageSize = reinterpret_cast<TabulonDefaultPageSize>(module->resolve("tabulonDefaultPageSize"));
    p.createPrintJob = reinterpret_cast<TabulonCreatePrintJob>(module->resolve("tabulonCreatePrintJob"));
    p.abortPrintJob = reinterpret_cast<TabulonAbortPrintJob>(module->resolve("tabulonAbortPrintJob"));
    p.deletePrintJob = reinterpret_cast<TabulonDeletePrintJob>(module->resolve("tabulonDeletePrintJob"));
    if (!p.printersInstalled || !p.defaultPageSize || !p.createPrintJob || !p.abortPrintJob || !p.deletePrintJob) {
        // Clears the functions that were found, since isLoaded tests deletePrintJob alone: a
        // module lacking just tabulonAbortPrintJob would otherwise count as loaded.
        p = BatchPrinting();
        p.error = QStringLiteral("Printing is not available: %1 is not the program's printing module.").arg(path);
    }
    return p;
}

} // namespace

const BatchPrinting &batchPrinting()
{
    // A failed load is kept as well: later calls return the same error without trying again.
    static const BatchPrinting printing = loadBatchPrinting();
    return printing;
}

PaperSize defaultPrinterPaper(const BatchPrinting &printing)
{
    if (!printing.isLoaded())
        return PaperSize::A4;
    const int id = printing.defaultPageSize();
    // The module answers -1 without a printer. The upper bound keeps an unknown number from being
    // cast to a page size.
    if (id < 0 || id > int(QPageSize::LastPageSize))
        return PaperSize::A4; // no printer
    return paperSizeOf(QPageSize(QPageSize::PageSizeId(id)));
}

bool printOnDefaultPrinter(const BatchPrinting &printing, Report &report, QString *error)
{
    // The functions in printing are called unchecked below, so the caller must have seen isLoaded
    // return true.
    ReportPrinter *printer = report.prepare();
    printer->waitForFinished();
    if (!printer->errorString().isEmpty()) {
        *error = printer->errorString();
        return false;
    }
    if (printer->status() != PrinterStatus::Finished) {
        *error = QStringLiteral("The report was not printed completely.");
        return false;
    }
    const QString title = printer->title();
    const QPageLayout layout = printer->pageLayout();
    const auto deleteJob = printing.deletePrintJob;
    // The module made the job as a QPrinter and deletes it as one. The pointer does this on every
    // return below, after a failed drawing too.
    const std::unique_ptr<QPagedPaintDevice, TabulonDeletePrintJob> job(printing.createPrintJob(&title, &layout),
                                                                        deleteJob);
    if (!job) {
        *error = QStringLiteral("No printer is installed.");
        return false;
    }
    QPagedPaintDevice *device = job.get();
    const auto abortJob = printing.abortPrintJob;
    if (!printer->renderTo(device, printer->copies(), {}, [abortJob, device] { abortJob(device); })) {
        *error = printer->errorString();
        return false;
    }
    return true;
}
