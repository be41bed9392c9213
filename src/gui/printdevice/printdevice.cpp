/*
 * Picks the printer a print goes to and sets up the QPrinter for it; makePrintJob takes its
 * printer as given, so callers test for a null one first.
 */
#include "printdevice.h"

#include <QStringList>

namespace Tabulon {

bool printersInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QPrinterInfo defaultOrFirstPrinter()
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        return QPrinterInfo();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Printers can be installed without one being marked default; the first name then stands in.
    return info.isNull() ? QPrinterInfo::printerInfo(names.first()) : info;
}

std::unique_ptr<QPrinter> makePrintJob(const QPrinterInfo &printer, const QString &title, const QPageLayout &layout)
{
    auto job = std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
    job->setDocName(title);
    job->setFullPage(true);
    job->setPageLayout(layout);
    job->setCopyCount(1);
    return job;
}

} // namespace Tabulon
