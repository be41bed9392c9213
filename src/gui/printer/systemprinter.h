#pragma once

#include "printdevice.h"
#include <tabulon/pagesettings.h>

#include <QPageSize>
#include <QPrinterInfo>
#include <QString>

namespace Tabulon {

class Report;

/**
 * The engine's view of the system's printers and of one printer's settings.
 * Made alone, it has no printer selected; selectDefaultPrinter() loads the
 * default printer's settings when a printer is installed.
 */
class SystemPrinter
{
public:
    SystemPrinter() = default;

    /** True when at least one printer is installed. */
    static bool printersInstalled();

    /** Selects the system's default printer (the first installed one when none is marked default); false with none installed. */
    bool selectDefaultPrinter();
    /** Name of the selected printer; empty when none is selected. */
    QString printerName() const { return m_name; }

    /** Paper of the selected printer's settings: one of the engine's papers, Default when unknown, A4 when none is selected. */
    PaperSize paperSize() const;

    /** The engine's paper for a system paper size; Default when the engine does not know it. */
    static PaperSize paperSizeFor(const QPageSize &size);

private:
    QString m_name;
    QPageSize m_paper;
};

/** Gives the report the paper of the default printer: A4 when no printer is installed. */
void fitPaperToDefaultPrinter(Report &report);

} // namespace Tabulon
