#include "reportpdf.h"

#include <tabulon/report.h>
#include <tabulon/reportprinter.h>

namespace Tabulon {

bool writeReportPdf(Report &report, QIODevice *out, QString *error)
{
    ReportPrinter *printer = report.prepare();
    // The export starts with the production and follows it.
    const bool exported = printer->exportPdf(out, ReportPrinter::BlockWhileWaiting);
    const QString why = printer->errorString(); // the production's error before the export's
    printer->stopProduction();
    const bool written = exported && why.isEmpty();
    if (!written)
        *error = why.isEmpty() ? QStringLiteral("The report was not produced.") : why;
    return written;
}

} // namespace Tabulon
