#pragma once

// The C interface of tabulon-report's printing module, the functions it
// exports under these names. Only Qt types cross it: the module holds nothing
// of the report engine and is handed none of its objects.

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QString>

extern "C" {
/** Whether a printer is installed. */
using TabulonPrintersInstalled = bool (*)() noexcept;
/**
 * The default printer's paper as a QPageSize::PageSizeId, QPageSize::Custom
 * for a paper without one (or none known); -1 when no printer is installed.
 */
using TabulonDefaultPageSize = int (*)() noexcept;
/**
 * A print job on the default printer (else the first one installed) for
 * pages of *layout, named *title; null when no printer is installed. It
 * makes one copy; free it with the module's TabulonDeletePrintJob.
 */
using TabulonCreatePrintJob = QPagedPaintDevice *(*)(const QString *title, const QPageLayout *layout) noexcept;
/** Cancels a print job whose drawing was stopped halfway. */
using TabulonAbortPrintJob = void (*)(QPagedPaintDevice *job) noexcept;
/** Deletes a print job: a job that was drawn and ended goes to the printer. */
using TabulonDeletePrintJob = void (*)(QPagedPaintDevice *job) noexcept;
}
