#include "systemprinter.h"

#include "report.h"

namespace Tabulon {

QPrinterInfo defaultOrFirstPrinter()
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        return QPrinterInfo();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QPrinterInfo::printerInfo(names.first()) : info;
}

bool SystemPrinter::printersInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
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
    if (!size.isValid())
        return PaperSize::Default;
    switch (size.id()) {
    case QPageSize::A4: return PaperSize::A4;
    case QPageSize::Letter: return PaperSize::Letter;
    case QPageSize::Legal: return PaperSize::Legal;
    case QPageSize::A3: return PaperSize::A3;
    case QPageSize::A5: return PaperSize::A5;
    case QPageSize::B5: return PaperSize::B5;
    case QPageSize::Executive: return PaperSize::Executive;
    default: return PaperSize::Default;
    }
}

void fitPaperToDefaultPrinter(Report &report)
{
    SystemPrinter printer;
    printer.selectDefaultPrinter();
    report.page().setPaperSize(printer.paperSize());
}

} // namespace Tabulon
