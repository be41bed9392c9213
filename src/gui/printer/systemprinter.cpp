/*
 * Remembers one printer's name and default page size and translates that size to the engine's
 * paper; an empty m_name is what marks that none is selected.
 */
#include "systemprinter.h"

#include "papersizes.h"
#include <tabulon/report.h>

namespace Tabulon {

bool SystemPrinter::printersInstalled()
{
    return Tabulon::printersInstalled();
}

bool SystemPrinter::selectDefaultPrinter()
{
    const QPrinterInfo info = defaultOrFirstPrinter();
    if (info.isNull())
        return false;
    m_name = info.printerName();
    m_paper = info.defaultPageSize();
    return true;
}

PaperSize SystemPrinter::paperSize() const
{
    if (m_name.isEmpty())
        return PaperSize::A4;
    return paperSizeFor(m_paper);
}

PaperSize SystemPrinter::paperSizeFor(const QPageSize &size)
{
    return paperSizeOf(size);
}

void fitPaperToDefaultPrinter(Report &report)
{
    SystemPrinter printer;
    // The result can be ignored: on failure m_name stays empty and paperSize() answers A4.
    printer.selectDefaultPrinter();
    report.page().setPaperSize(printer.paperSize());
}

} // namespace Tabulon
