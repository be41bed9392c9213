// The report's and the printer object's print operations: the engine's only
// use of the system's printers, so that the rest of it needs no print support.

#include "productionthreads.h"
#include "report.h"
#include "report_p.h"
#include "reportprinter.h"
#include "systemprinter.h"

#include <QPrinter>

namespace Tabulon {

namespace {

/** A print job on printer for pages of layout, named title; copies are drawn by the engine, collated. */
std::shared_ptr<QPrinter> makePrinter(const QPrinterInfo &printer, const QString &title, const QPageLayout &layout)
{
    auto device = std::make_shared<QPrinter>(printer, QPrinter::HighResolution);
    device->setDocName(title);
    device->setFullPage(true);
    device->setPageLayout(layout);
    device->setCopyCount(1); // so that every printer makes as many
    return device;
}

} // namespace

void Report::print()
{
    const QPrinterInfo info = defaultOrFirstPrinter();
    if (info.isNull())
        return; // no printer installed: nothing is produced
    std::shared_ptr<QPrinter> device = makePrinter(info, d->m_title, d->m_page.paperLayout());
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
    std::shared_ptr<QPrinter> device = makePrinter(info, title(), pageLayout());
    QPrinter *job = device.get();
    return renderTo(job, copies(), {}, [job] { job->abort(); });
}

} // namespace Tabulon
