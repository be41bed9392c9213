#pragma once

// The system's printers through Qt Print Support, without the report engine:
// the printer a print goes to and a print job on it.

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <memory>

namespace Tabulon {

/** True when at least one printer is installed. */
bool printersInstalled();

/** The system's default printer, else the first one installed; a null QPrinterInfo when none is installed. */
QPrinterInfo defaultOrFirstPrinter();

/**
 * A print job on printer for pages of layout, named title, at the printer's
 * high resolution, the whole sheet addressable. It makes one copy: the
 * engine draws the copies itself, collated, so that every printer makes as
 * many.
 */
std::unique_ptr<QPrinter> makePrintJob(const QPrinterInfo &printer, const QString &title, const QPageLayout &layout);

} // namespace Tabulon
