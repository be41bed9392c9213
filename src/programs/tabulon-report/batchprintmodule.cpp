// The batch program's printing module: the system's printers through Qt
// Print Support, for a program that links no widgets.

#include "batchprint.h"

#include "report.h"
#include "reportprinter.h"
#include "systemprinter.h"

#ifdef TABULON_BATCHPRINT_LINKED
#define TABULON_BATCHPRINT_EXPORT
#else
#define TABULON_BATCHPRINT_EXPORT Q_DECL_EXPORT
#endif

using namespace Tabulon;

extern "C" TABULON_BATCHPRINT_EXPORT bool tabulonPrintersInstalled()
{
    return SystemPrinter::printersInstalled();
}

extern "C" TABULON_BATCHPRINT_EXPORT int tabulonDefaultPaper()
{
    SystemPrinter printer;
    printer.selectDefaultPrinter();
    return int(printer.paperSize());
}

extern "C" TABULON_BATCHPRINT_EXPORT bool tabulonPrintReport(Report *report, QString *error)
{
    report->print();
    ReportPrinter *printer = report->printer();
    if (!printer) {
        *error = QStringLiteral("The report was not printed.");
        return false;
    }
    // The print goes on after the composition; the program waits for it.
    printer->waitForFinished();
    if (!printer->errorString().isEmpty()) {
        *error = printer->errorString();
        return false;
    }
    if (printer->status() != PrinterStatus::Finished) {
        *error = QStringLiteral("The report was not printed completely.");
        return false;
    }
    return true;
}
