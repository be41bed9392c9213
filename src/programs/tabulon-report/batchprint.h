#pragma once

// The batch program's way to the system's printers. Printing needs Qt Print
// Support, which brings Qt Widgets; the program links neither and loads a
// small module for them the first time it needs a printer. The module holds
// nothing of the report engine and is handed none of its objects: it answers
// about the printers and makes a print job on the default printer, a
// QPagedPaintDevice the program's engine draws the report onto.

#include "printmodule.h"
#include <tabulon/pagesettings.h>

#include <QString>

namespace Tabulon {
class Report;
} // namespace Tabulon

using namespace Tabulon;

/** The printing module's functions, or why there are none. */
struct BatchPrinting
{
    TabulonPrintersInstalled printersInstalled = nullptr;
    TabulonDefaultPageSize defaultPageSize = nullptr;
    TabulonCreatePrintJob createPrintJob = nullptr;
    TabulonAbortPrintJob abortPrintJob = nullptr;
    TabulonDeletePrintJob deletePrintJob = nullptr;
    /** Why the module could not be loaded; empty when it was. */
    QString error;

    bool isLoaded() const { return deletePrintJob != nullptr; }
};

/**
 * The printing module, loaded on first use from lib/tabulon/ beside the
 * program's bin folder, and kept until the program ends. Needs a
 * QCoreApplication.
 */
const BatchPrinting &batchPrinting();

/** The default printer's paper as the engine's: A4 without a printer or without the module. */
PaperSize defaultPrinterPaper(const BatchPrinting &printing);

/**
 * Prints report on the default printer through the module, as the print
 * button does: produces the pages, waits for them, then draws the printer
 * object's copies onto a print job the module makes. False with the reason
 * in error.
 */
bool printOnDefaultPrinter(const BatchPrinting &printing, Report &report, QString *error);
