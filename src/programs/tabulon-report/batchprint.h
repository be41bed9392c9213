#pragma once

// The batch program's way to the system's printers. Printing needs Qt Print
// Support, which brings Qt Widgets; the program links neither and loads a
// small module for them when it asks about the printers. The module exports
// these C functions; batchPrinting() finds and loads it.

#include <QString>

namespace Tabulon {
class Report;
} // namespace Tabulon

using namespace Tabulon;

extern "C" {
/** Whether a printer is installed. */
using TabulonPrintersInstalled = bool (*)();
/** The default printer's paper as the engine's PaperSize (A4 without a printer). */
using TabulonDefaultPaper = int (*)();
/** Prints a composed report on the default printer and waits for the print; false with the reason in error. */
using TabulonPrintReport = bool (*)(Report *report, QString *error);
}

/** The printing module's functions, or why there are none. */
struct BatchPrinting
{
    TabulonPrintersInstalled printersInstalled = nullptr;
    TabulonDefaultPaper defaultPaper = nullptr;
    TabulonPrintReport printReport = nullptr;
    /** Why the module could not be loaded; empty when it was. */
    QString error;

    bool isLoaded() const { return printReport != nullptr; }
};

/**
 * The printing module, loaded on first use from the folder of the program's
 * libraries (or linked into the program where the libraries are static).
 * Needs a QCoreApplication.
 */
const BatchPrinting &batchPrinting();
