// The report's and the printer object's print operations: the engine's only
// use of the system's printers, so that the rest of it needs no print support.

#include "printdevice.h"
#include "productionthreads.h"
#include "report_p.h"
#include <tabulon/report.h>
#include <tabulon/reportprinter.h>

namespace Tabulon {

void Report::print()
{
    const QPrinterInfo info = defaultOrFirstPrinter();
    if (info.isNull())
        return; // no printer installed: nothing is produced
    std::shared_ptr<QPrinter> device = makePrintJob(info, d->m_title, d->m_page.paperLayout());
    QPrinter *job = device.get();
    startProduction(PrintJob{device, [job] { job->abort(); }});
}

bool ReportPrinter::print()
{
    if (!waitWithEvents())
        return false;
    const QPrinterInfo info = defaultOrFirstPrinter();
    if (info.isNull())
        return fail(QStringLiteral("No printer is installed."));
    std::unique_ptr<QPrinter> device = makePrintJob(info, title(), pageLayout());
    QPrinter *job = device.get();
    return renderTo(job, copies(), {}, [job] { job->abort(); });
}

} // namespace Tabulon
